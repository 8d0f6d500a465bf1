// Sight between things, the defeated counters, the loot roll and the level-start passes over the
// actors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/WorldObject.h"
#include "engine/data/FrameTables.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/TrigTables.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

bool valid(int slot) { return slot >= 0 && slot < actor_count && slot < kMaxActors; }

// Projects a point on the plane the attribute bits choose: (x, y), (x, z) or (y, z).
void project(uint32_t attributes, int32_t x, int32_t y, int32_t z, int64_t* u, int64_t* v) {
  // Bit 0x100 wins when both bits are set, and a facet with neither falls to (y, z). The outputs
  // are 64-bit so the shifted slope arithmetic in point_in_polygon has room.
  if (attributes & 0x100)
    *u = x, *v = y;
  else if (attributes & 0x200)
    *u = x, *v = z;
  else
    *u = y, *v = z;
}

// The crossing count of the polygon's edges right of the point (stops at 2).
template <typename VertexAt>
bool point_in_polygon(int count, uint32_t attributes, int32_t x, int32_t y, int32_t z, VertexAt vertex_at) {
  // An empty polygon contains nothing, and the modulo by count below needs a count above zero.
  if (count <= 0) return false;
  int64_t pu, pv;
  project(attributes, x, y, z, &pu, &pv);
  int crossings = 0;
  for (int i = 0; i < count && crossings < 2; ++i) {
    int32_t ax, ay, az, bx, by, bz;
    vertex_at(i, &ax, &ay, &az);
    vertex_at((i + 1) % count, &bx, &by, &bz);
    int64_t u1, v1, u2, v2;
    project(attributes, ax, ay, az, &u1, &v1);
    project(attributes, bx, by, bz, &u2, &v2);
    // An edge counts only when its ends lie on opposite sides of pv, a v equal to pv being taken
    // as the upper side. A corner shared by two edges is therefore not counted twice, level edges
    // drop out, and v2 - v1 below cannot be zero.
    if ((v1 >= pv) == (v2 >= pv)) continue;
    if (u1 >= pu && u2 >= pu) {
      ++crossings;
    } else if (u1 >= pu || u2 >= pu) {
      // The edge's u at pv, 16.16 slope, rounded.
      const int64_t slope = ((u2 - u1) << 16) / (v2 - v1);
      // For the edge (0, 0) to (10, 20) at pv = 10 the slope is 32768 and u comes to 5, so a point
      // at pu = 5 counts the crossing and one at pu = 6 does not.
      const int64_t u = u1 + ((slope * (pv - v1) + 0x8000) >> 16);
      if (u >= pu) ++crossings;
    }
  }
  return crossings == 1;
}

// End 1 is the start and end 2 the target, in whole world units. The order matters to
// plane_crossing, which measures from end 1.
struct Segment {
  int32_t x1, y1, z1, x2, y2, z2;
};

// A cheap rejection before the plane test. It compares the box round the segment, not the segment
// itself, so a pass proves nothing yet. The limits are inclusive because a flat facet can have the
// same minimum and maximum on an axis.
bool boxes_overlap(const Segment& s, int32_t min_x, int32_t max_x, int32_t min_y, int32_t max_y, int32_t min_z,
                   int32_t max_z) {
  return std::max(s.x1, s.x2) >= min_x && std::min(s.x1, s.x2) <= max_x && std::max(s.y1, s.y2) >= min_y &&
         std::min(s.y1, s.y2) <= max_y && std::max(s.z1, s.z2) >= min_z && std::min(s.z1, s.z2) <= max_z;
}

// Where the segment crosses a plane (16.16 normal and distance): false when parallel, behind the
// start, past the end or too far for the plane test.
bool plane_crossing(const Segment& s, int32_t nx, int32_t ny, int32_t nz, int32_t distance, int32_t* cx, int32_t* cy,
                    int32_t* cz) {
  const double dx = double(s.x2) - s.x1, dy = double(s.y2) - s.y1, dz = double(s.z2) - s.z1;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A segment shorter than one unit has no usable direction, so it crosses nothing; this also
  // keeps the divisions below away from zero.
  if (length < 1.0) return false;
  const int64_t ux = int64_t(dx / length * 65536.0), uy = int64_t(dy / length * 65536.0),
                uz = int64_t(dz / length * 65536.0);
  // Both factors are 16.16, so the shift brings the product back to 16.16: 65536 when the segment
  // runs straight along a unit normal, 0 when it runs within the plane.
  const int64_t dot = (nx * ux + ny * uy + nz * uz) >> 16;
  if (dot == 0) return false;
  const int64_t value = int64_t{nx} * s.x1 + int64_t{ny} * s.y1 + int64_t{nz} * s.z1 + distance;  // 16.16
  // Rejects planes more than about 16384 units away along the segment. Head on, dot is 65536: a
  // start 16384 units off gives 65536 and passes, one 16385 units off gives 65540 and fails.
  if ((std::llabs(value) >> 14) > std::llabs(dot)) return false;
  // Both values are 16.16, so the quotient is in whole units. With normal (65536, 0, 0), distance
  // -6553600 and a segment from x = 0 to x = 200, value is -6553600, dot is 65536 and t is 100,
  // which puts the crossing at x = 100.
  const int64_t t = -value / dot;  // world units along the segment
  // Touching the plane exactly at the start or the end still counts as a crossing.
  if (t < 0 || double(t) > length) return false;
  *cx = s.x1 + int32_t((ux * t) >> 16);
  *cy = s.y1 + int32_t((uy * t) >> 16);
  *cz = s.z1 + int32_t(((uz * t) + 0x8000) >> 16);
  return true;
}

// The tests run from cheap to costly: the box, then the plane, then the polygon. The polygon test
// needs the crossing point that plane_crossing fills in, and that point is only written on
// success.
bool indoor_facet_blocks(const Segment& s, int facet) {
  const CIndoorLevel& L = indoor_level;
  if (facet < 0 || facet >= L.facet_count) return false;
  const BLVFacet& f = L.facets[facet];
  if (f.is_portal()) return false;  // an opening never blocks
  if (!boxes_overlap(s, f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z)) return false;
  int32_t cx, cy, cz;
  if (!plane_crossing(s, f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed, f.distance_fixed, &cx, &cy, &cz))
    return false;
  return point_in_indoor_facet(cx, cy, cz, facet);
}

bool sector_blocks(const Segment& s, int sector) {
  const CIndoorLevel& L = indoor_level;
  // Sector 0 is treated like an out-of-range number: it contributes no blocking facets.
  if (sector <= 0 || sector >= L.sector_count) return false;
  const int16_t* ids = L.sector_lists(sector).facets;
  const int count = L.sectors[sector].facets.count;
  for (int i = 0; ids && i < count; ++i)
    if (indoor_facet_blocks(s, ids[i])) return true;
  return false;
}

// Outdoors only the facets of models are tested; the ground itself takes no part.
bool models_block(const Segment& s) {
  const COutdoorMap& M = outdoor_map;
  for (int m = 0; M.models && m < M.model_count; ++m) {
    const ODMModel& model = M.models[m];
    const ODMModelBuffers& b = M.buffers(m);
    if (!b.facets || !b.vertices) continue;
    if (distance_point_to_line(s.x1, s.y1, s.x2, s.y2, model.centre_x, model.centre_y) > model.radius + 128) continue;
    for (int i = 0; i < model.facet_count; ++i) {
      const ODMFacet& f = b.facets[i];
      if (!boxes_overlap(s, f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z)) continue;
      int32_t cx, cy, cz;
      if (!plane_crossing(s, f.normal_x, f.normal_y, f.normal_z, f.distance, &cx, &cy, &cz)) continue;
      if (point_in_model_facet(cx, cy, cz, i, m)) return true;
    }
  }
  return false;
}

// Indoors the facets of the two end sectors are searched, the target's first, and a shared sector
// is searched once. With no level data nothing blocks.
bool line_blocked(const Segment& s) {
  if (map_kind == MAP_KIND_OUTDOOR) return models_block(s);
  if (map_kind != MAP_KIND_INDOOR || !indoor_level.facets || !indoor_level.sectors) return false;
  const int end_sector = indoor_level.find_sector(s.x2, s.y2, s.z2);
  const int start_sector = indoor_level.find_sector(s.x1, s.y1, s.z1);
  return sector_blocks(s, end_sector) || (start_sector != end_sector && sector_blocks(s, start_sector));
}

// The point and sector of an object id for sight; false for a kind that has none.
bool sight_point(int32_t id, bool as_target, int32_t* x, int32_t* y, int32_t* z, int* sector) {
  const int32_t index = object_id_index(id);
  // Reads the coordinates through the output pointers, so it must run after they are set. The
  // sector is 0 outdoors or when no indoor level is present.
  auto find = [&] {
    *sector = map_kind == MAP_KIND_INDOOR && indoor_level.sectors ? indoor_level.find_sector(*x, *y, *z) : 0;
  };
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT:
      if (index < 0 || index >= kMaxWorldObjects) return false;
      *x = world_objects[index].x, *y = world_objects[index].y, *z = world_objects[index].z;
      *sector = world_objects[index].sector;
      return true;
    // The sight point of an actor is 70% of the way up its height: a height of 200 looks from z +
    // 140. The sector is the one stored in the actor, not one searched for here.
    case OBJECT_ID_ACTOR:
      if (index < 0 || index >= kMaxActors) return false;
      *x = actors[index].x, *y = actors[index].y;
      *z = actors[index].z + int32_t(std::lround(actors[index].height * 0.7));
      *sector = actors[index].sector;
      return true;
    case OBJECT_ID_DECORATION:
      if (index < 0 || index >= kDecorationSlots) return false;
      *x = decorations[index].x, *y = decorations[index].y, *z = decorations[index].z;
      // The sector is looked up from the position here, unlike for objects and actors, which carry
      // their own.
      find();
      return true;
    case OBJECT_ID_PARTY:
      // The party can be looked at but not looked from, so can_see fails when its first id is the
      // party.
      if (!as_target) return false;
      *x = party.x, *y = party.y, *z = party.z + party.eye_level;
      find();
      return true;
    default: return false;
  }
}

}  // namespace

// Tests only the projection of the point, so the caller must pass one that already lies on the
// facet's plane, as plane_crossing delivers.
bool point_in_indoor_facet(int32_t x, int32_t y, int32_t z, int facet) {
  const CIndoorLevel& L = indoor_level;
  if (!L.facets || facet < 0 || facet >= L.facet_count) return false;
  const BLVFacet& f = L.facets[facet];
  const int16_t* ids = L.facet_lists(facet).vertex_ids;
  if (!ids) return false;
  return point_in_polygon(f.vertex_count, f.attributes, x, y, z, [&](int i, int32_t* vx, int32_t* vy, int32_t* vz) {
    const int id = ids[i];
    // A vertex number outside the table is read as the origin instead of reaching past the array.
    if (id < 0 || id >= L.vertex_count) {
      *vx = *vy = *vz = 0;
      return;
    }
    *vx = L.vertices[id].x, *vy = L.vertices[id].y, *vz = L.vertices[id].z;
  });
}

bool point_in_model_facet(int32_t x, int32_t y, int32_t z, int facet, int model) {
  const COutdoorMap& M = outdoor_map;
  if (!M.models || model < 0 || model >= M.model_count) return false;
  const ODMModel& m = M.models[model];
  const ODMModelBuffers& b = M.buffers(model);
  if (!b.facets || !b.vertices || facet < 0 || facet >= m.facet_count) return false;
  const ODMFacet& f = b.facets[facet];
  // The count is capped at the size of the facet's own vertex array, since the lambda below
  // indexes it directly.
  const int count = std::min<int>(f.vertex_count, ODMFacet::kMaxVertices);
  return point_in_polygon(count, f.attributes, x, y, z, [&](int i, int32_t* vx, int32_t* vy, int32_t* vz) {
    const int id = f.vertex_ids[i];
    if (id >= m.vertex_count) {
      *vx = *vy = *vz = 0;
      return;
    }
    *vx = b.vertices[id].x, *vy = b.vertices[id].y, *vz = b.vertices[id].z;
  });
}

// Divides the cross product by the line's length. For the line (0, 0) to (100, 0) and the point
// (50, 30) that is 3000 / 100 = 30. The line is endless, not cut at its two points, and points
// less than one unit apart give 0. The length is rounded up and the result truncated, so it errs
// slightly low.
int32_t distance_point_to_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
  const int64_t lx = int64_t{x2} - x1, ly = int64_t{y2} - y1;
  const double length = std::sqrt(double(lx * lx + ly * ly));
  if (length < 1.0) return 0;
  const int64_t cross = std::llabs((int64_t{y1} - py) * lx - (int64_t{x1} - px) * ly);
  return int32_t(std::min(double(cross) / std::ceil(length), 2147483647.0));
}

// Tries two parallel lines, each shifted 32 units sideways, and one clear line is enough. Angles
// run 2048 to the circle, so 512 is a quarter turn; for yaw 0 the turns are 512 and 1536.
bool has_line_of_sight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
  const int32_t yaw = trig_tables.atan2(x2 - x1, y2 - y1);
  for (int side = 0; side < 2; ++side) {
    const int32_t turn = (yaw + (side == 0 ? 512 : -512)) & 2047;
    const int32_t ox = int32_t((int64_t{32} * trig_tables.cos(turn)) >> 16);
    const int32_t oy = int32_t((int64_t{32} * trig_tables.sin(turn)) >> 16);
    const Segment s{x1 + ox, y1 + oy, z1, x2 + ox, y2 + oy, z2};
    if (!line_blocked(s)) return true;
  }
  return false;
}

// Within range, outdoor sight needs nothing more. Indoors the straight line is followed from
// sector to sector through the portals it crosses, until it reaches the target's sector or finds
// no further portal. Walls are not tested as such: a line that meets one simply has no portal to
// continue through.
bool can_see(int32_t from_id, int32_t to_id) {
  int32_t fx, fy, fz, tx, ty, tz;
  int from_sector, to_sector;
  if (!sight_point(from_id, false, &fx, &fy, &fz, &from_sector)) return false;
  if (!sight_point(to_id, true, &tx, &ty, &tz, &to_sector)) return false;
  const double dx = double(tx) - fx, dy = double(ty) - fy, dz = double(tz) - fz;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (distance > 5120) return false;
  if (map_kind != MAP_KIND_INDOOR) return true;
  const CIndoorLevel& L = indoor_level;
  // Without sectors or facets there is nothing to walk through, so only things in the same sector
  // see each other.
  if (!L.sectors || !L.facets) return from_sector == to_sector;
  const Segment s{fx, fy, fz, tx, ty, tz};
  int current = from_sector;
  // The limit ends a walk that would otherwise circle through overlapping sectors for ever.
  for (int step = 0; step < 30; ++step) {
    if (current == to_sector) return true;
    if (current <= 0 || current >= L.sector_count) return false;
    const int16_t* portals = L.sector_lists(current).portals;
    const int count = L.sectors[current].portals.count;
    int next = -1;
    for (int i = 0; portals && i < count && next < 0; ++i) {
      const int id = portals[i];
      if (id < 0 || id >= L.facet_count) continue;
      const BLVFacet& f = L.facets[id];
      const int16_t* vids = L.facet_lists(id).vertex_ids;
      if (!vids || f.vertex_count == 0 || vids[0] < 0 || vids[0] >= L.vertex_count) continue;
      const BLVVertex& v = L.vertices[vids[0]];
      // The sign tells which side of the portal the start lies on, measured from the portal's
      // first vertex.
      int64_t side = (int64_t{v.x} - fx) * f.normal_x_fixed + (int64_t{v.y} - fy) * f.normal_y_fixed +
                     (int64_t{v.z} - fz) * f.normal_z_fixed;
      // Flipping the sign for the back sector makes a negative value mean that the line leaves the
      // current sector. With a portal at x = 100, normal +x and a start at x = 150, the value is
      // negative from the front sector and accepted; from the back sector it turns positive, so
      // the walk does not go back through the portal it just used.
      if (f.front_sector != current) side = -side;
      // A start that shares any coordinate with the portal's first vertex skips the side test, so
      // a start standing in the opening is not refused.
      if (!(side < 0 || fx == v.x || fy == v.y || fz == v.z)) continue;
      if (!boxes_overlap(s, f.min_x, f.max_x, f.min_y, f.max_y, f.min_z, f.max_z)) continue;
      int32_t cx, cy, cz;
      if (!plane_crossing(s, f.normal_x_fixed, f.normal_y_fixed, f.normal_z_fixed, f.distance_fixed, &cx, &cy, &cz))
        continue;
      if (!point_in_indoor_facet(cx, cy, cz, id)) continue;
      next = f.front_sector == current ? f.back_sector : f.front_sector;
    }
    if (next < 0) return current == to_sector;
    current = next;
  }
  // The thirtieth step may have just entered the target's sector, which the loop had no further
  // turn to notice.
  return current == to_sector;
}

// A slot out of range gives false here and in actor_is_defeated alike, so a false from one does
// not imply a true from the other.
bool actor_can_act(int slot) { return slot >= 0 && slot < kMaxActors && actors[slot].can_act(); }
bool actor_is_defeated(int slot) { return slot >= 0 && slot < kMaxActors && actors[slot].is_defeated(); }

namespace {

// The alternative set's actors belong to a level whose set value is non-zero, the others to one
// whose value is not 1.
bool in_actor_set(const Actor& a) {
  // With the set value 0 only the ordinary actors belong, with 1 only the alternative ones, and
  // with any other value both do.
  return (a.flags & ACTOR_IN_ACTOR_SET) ? current_map_actor_set != 0 : current_map_actor_set != 1;
}

// Returns the defeated count and writes the number of matching actors to total. When nothing
// matches both are 0, so a caller comparing them for "all defeated" must decide what an empty
// group means.
template <typename Pick>
int count_defeated(int* total, Pick pick) {
  *total = 0;
  int defeated = 0;
  for (int i = 0; i < actor_count; ++i) {
    const Actor& a = actors[i];
    if (!in_actor_set(a) || !pick(a)) continue;
    ++*total;
    if (a.is_defeated()) ++defeated;
  }
  return defeated;
}

}  // namespace

int count_defeated_actors(int* total) {
  return count_defeated(total, [](const Actor&) { return true; });
}

int count_defeated_actors_of_monster(int* total, int monster_index) {
  // Monster ids start at 1 and the index at 0, so index 0 matches id 1.
  return count_defeated(total, [&](const Actor& a) { return int(a.monster.id) - 1 == monster_index; });
}

int count_defeated_actors_in_group(int* total, uint32_t group) {
  return count_defeated(total, [&](const Actor& a) { return a.group == group; });
}

// Presence and defeat are separate answers: an actor outside the current set leaves present at 0
// yet may still return true.
bool is_actor_defeated(int* present, int slot) {
  *present = 0;
  if (!valid(slot)) return false;
  if (in_actor_set(actors[slot])) *present = 1;
  return actors[slot].is_defeated();
}

// Sets ACTOR_LOOT_ROLLED but does not test it, so keeping to one roll is up to the caller.
// reset_actors_to_start clears the flag again.
void actor_roll_loot(int slot) {
  if (slot < 0 || slot >= kMaxActors) return;
  Actor& a = actors[slot];
  // Gold goes into slot 3 only while that slot is empty, so an item already there survives.
  if (a.items[3].id == 0 && a.monster.gold_dice_count != 0) {
    int gold = 0;
    // Three dice of six sides give 3 to 18. Dice with no sides add nothing, which also avoids a
    // modulo by zero.
    for (int i = 0; i < a.monster.gold_dice_count; ++i)
      gold += a.monster.gold_dice_sides ? 1 + plat::crt_rand() % a.monster.gold_dice_sides : 0;
    if (gold != 0) {
      a.items[3].reset();
      a.items[3].id = 197;
      // The amount travels in the item's special_enchantment field.
      a.items[3].special_enchantment = gold;
    }
  }
  // The draw is 0 to 99, so a chance of 0 never succeeds and 100 always does. It is made before
  // the item level is checked, so the random sequence advances even for monsters without treasure.
  if (plat::crt_rand() % 100 < a.monster.treasure_chance && a.monster.treasure_item_level != 0)
    item_table.generate_item(a.monster.treasure_item_level, a.monster.treasure_item_class, &a.items[2]);
  a.flags |= ACTOR_LOOT_ROLLED;
}

void reset_actors_to_start() {
  const char* map = indoor_level.loaded ? indoor_level.file_name : "";
  const bool d25 = map_kind == MAP_KIND_INDOOR && strcasecmp(map, "d25.blv") == 0;
  const bool d26 = map_kind == MAP_KIND_INDOOR && strcasecmp(map, "d26.blv") == 0;
  // On d25 and d26 the pardon below depends on a quest bit, 99 or 100; on other levels it always
  // applies.
  const bool allegiance = d25 ? test_bit(party.quest_bits, 99) : d26 ? test_bit(party.quest_bits, 100) : true;
  // The shift by 8 gives minutes: a time of 460800 becomes 1800 minutes, then 30 hours, then hour
  // 6. A negative time counts as 0.
  const int hour = static_cast<int>(((party.game_time > 0 ? party.game_time : 0) >> 8) / 60 % 24);
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    // Actors that can neither act nor are disabled, such as the dead, stay where they are with
    // their hit points unchanged.
    if (a.can_act() || a.ai_state == ACTOR_DISABLED) {
      a.x = a.start_x, a.y = a.start_y, a.z = a.start_z;
      a.hit_points = static_cast<int16_t>(a.monster.hit_points);
      // Disabled actors are moved and healed but not told to stand, so they remain disabled.
      if (a.ai_state != ACTOR_DISABLED) actor_stand(i, actor_targets[i], a.monster.recovery, nullptr);
    }
    a.monster.hostility = 0;
    if (allegiance) {
      const int cls = actor_relation_class(&a);
      if ((cls >= 39 && cls <= 62) || (cls >= 78 && cls <= 83)) a.flags &= ~ACTOR_HOSTILE;
    }
    a.flags &= ~ACTOR_LOOT_ROLLED;
    // Comes after the start position is restored, so that restoring cannot undo what the schedule
    // sets.
    if (a.flags & ACTOR_FOLLOWS_SCHEDULE) apply_actor_schedule(i, hour, true);
  }
}

// ---- level set-up ----

void take_actors(int32_t count, const uint8_t* records) {
  // Cleared first and set only once the slots are filled, so absent or empty input leaves a level
  // with no actors.
  actor_count = 0;
  if (!records || count <= 0) return;
  count = std::min<int32_t>(count, kMaxActors);
  for (int i = 0; i < count; ++i) {
    Actor& a = actors[i];
    // The records are copied byte for byte, so they must match the layout of Actor exactly and
    // hold count of them.
    std::memcpy(static_cast<void*>(&a), records + size_t(i) * sizeof(Actor), sizeof(Actor));
    const bool bad_monster = a.monster.id == 0 || a.monster.id >= MonsterStats::kRows;
    const bool bad_race = !monster_races.at(int(a.monster.id) - 1) || a.race_id < 0;
    const bool bad_state = a.ai_state < 0 || a.ai_state > ACTOR_DISABLED || a.ai_state == 14 || a.ai_state == 15;
    // An unusable record keeps its slot and is marked removed; dropping it would shift the slot
    // numbers of the actors after it.
    if (bad_monster || bad_race || bad_state) a.ai_state = ACTOR_REMOVED;
    if (a.animation < 0 || a.animation > 7) a.animation = 0;
    if (a.npc_id < 0) a.npc_id = 0;
    actor_targets[i] = 0;
  }
  actor_count = count;
}

void preload_monster_sprites(int monster_id) {
  // A scratch actor lets sprites load for a monster that no slot holds. It is static, so it is
  // cleared on every call to carry nothing over from the last one.
  static Actor temporary;
  temporary = Actor();
  temporary.monster.id = static_cast<uint16_t>(monster_id);
  temporary.load_sprites(0);
}

void prepare_loaded_actors(const char* map_name, bool map_listed) {
  const bool d26 = map_name && strcasecmp(map_name, "d26.blv") == 0;
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    const bool alternative = (a.flags & ACTOR_IN_ACTOR_SET) != 0;
    // An unlisted map hides the alternative actors whatever the set value. Hidden actors skip the
    // rest of the loop, so no sprites are loaded for them.
    if ((alternative && (!map_listed || current_map_actor_set == 0)) || (!alternative && current_map_actor_set == 1)) {
      a.flags |= ACTOR_HIDDEN;
      a.ai_state = ACTOR_DISABLED;
      continue;
    }
    if (d26 && a.monster.id >= 73 && a.monster.id <= 75)
      a.ai_state = ACTOR_REMOVED;
    else
      a.load_sprites(0);
    a.flags &= ~ACTOR_ON_SCREEN;
    // Zero hit points in either the actor or its monster data makes it dead. Removed and disabled
    // actors are excluded, or they would come back as corpses.
    if (a.ai_state != ACTOR_REMOVED && a.ai_state != ACTOR_DISABLED && (a.hit_points == 0 || a.monster.hit_points == 0)) {
      a.ai_state = ACTOR_DEAD;
      a.update_animation();
    }
  }
  // Loaded whether or not an actor on the level has this monster id.
  preload_monster_sprites(45);
}

void fix_up_outdoor_actors(int map_row) {
  const int32_t set = current_map_actor_set;
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    const bool alternative = (a.flags & ACTOR_IN_ACTOR_SET) != 0;
    // Row 0 acts here as an unlisted map does in prepare_loaded_actors.
    if ((alternative && (map_row == 0 || set == 0)) || (!alternative && set == 1)) {
      a.flags |= ACTOR_HIDDEN;
      a.ai_state = ACTOR_DISABLED;
      continue;
    }
    a.action_length = 0;
    a.action_time = 0;
    // Must precede the hit point test, which passes over disabled actors; otherwise a hidden actor
    // without hit points would be marked dead.
    if (a.flags & ACTOR_HIDDEN) a.ai_state = ACTOR_DISABLED;
    if (a.ai_state != ACTOR_REMOVED && a.ai_state != ACTOR_DISABLED && (a.hit_points == 0 || a.monster.hit_points == 0))
      a.ai_state = ACTOR_DEAD;
    a.velocity_x = a.velocity_y = a.velocity_z = 0;
    // Called once the state is final and the action times and velocity are cleared.
    a.update_animation();
    a.monster.reserved_18 = 0;
    a.load_sprites(0);
  }
  preload_monster_sprites(45);
}

void list_event_trigger_decorations() {
  event_trigger_decoration_count = 0;
  const int kind = decoration_descriptions.find_by_name("Event Trigger");
  // Kind 0 is taken as "not found", and leaving here keeps the list empty instead of listing every
  // decoration of kind 0.
  if (kind == 0) return;
  for (int i = 0; i < decoration_count && i < kDecorationSlots; ++i)
    if (decorations[i].kind == kind) event_trigger_decorations[event_trigger_decoration_count++] = int16_t(i);
}

void clear_actor_fields() {
  // Covers the whole array, not just actor_count, so unused slots hold no stale values either.
  for (int i = 0; i < kMaxActors; ++i) {
    actors[i].monster.hostility = 0;
    actors[i].monster.reserved_18 = 0;
    actors[i].last_attacker = 0;
  }
}
