/*
 * Moves the doors of the loaded indoor level and keeps their geometry, facet planes and textures
 * in step. prepare_doors has to run first for a map: it records the map row that picks the sounds
 * and puts resting doors into motion with a long elapsed time. The next update_doors then carries
 * them through the ordinary movement path to their end position. On each update a moving door's
 * elapsed time becomes an offset along its direction, and everything is rebuilt from stored base
 * values plus that offset, so rounding never accumulates.
 */
#include "creatures/Doors.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/Errors.h"
#include "engine/system/Timer.h"
#include "world/IndoorLevel.h"

namespace {

// The door sound base of each map-table row.
constexpr int16_t kDoorSounds[78] = {
    300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300,  // 0-15
    404, 302, 306, 308, 304, 308, 302, 400, 302, 300, 308, 308, 306, 308, 308, 304,  // 16-31
    300, 404, 406, 300, 400, 406, 404, 306, 302, 408, 304,                           // 32-42
    300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300,  // 43-58
    300, 300, 300, 300,                                                              // 59-62
    404, 304, 400, 300, 300, 404, 304, 400, 300, 300, 404, 304, 400, 300, 300,       // 63-77
};
// door_sound_for_map_row checks rows against a literal 78, so the table must keep that length.
static_assert(sizeof kDoorSounds / sizeof kDoorSounds[0] == 78);

// Ticks that carry a door from either rest position to the other at any speed the level allows.
constexpr int32_t kSetUpTime = 15360;

// Set by prepare_doors and read on each update_doors; row 0 until then.
int door_map_row = 0;

// The direction is 16.16, the offset whole units: 32768 x 100 gives 50. The shift rounds towards
// minus infinity, so -32768 x 101 gives -51, not -50.
int32_t fixed_mul_offset(int32_t direction, int32_t offset) {
  return static_cast<int32_t>((int64_t{direction} * offset) >> 16);
}

int32_t dot_fixed(const int32_t a[3], int32_t x, int32_t y, int32_t z) {
  return static_cast<int32_t>((int64_t{a[0]} * x + int64_t{a[1]} * y + int64_t{a[2]} * z) >> 16);
}

// The facet's planes from its first vertex; the floor-height constant when its normal has a z.
void rebuild_plane(const BLVDoor& door, int facet_id) {
  // The facet's vertices must already be at their new place, and it needs at least one. A door
  // only slides, so the normals stay valid and just the distance changes.
  BLVFacet& f = indoor_level.facets[facet_id];
  const BLVFacetLists& lists = indoor_level.facet_lists(facet_id);
  const BLVVertex& v = indoor_level.vertices[lists.vertex_ids[0]];
  const int64_t d = -(int64_t{f.normal_x_fixed} * v.x + int64_t{f.normal_y_fixed} * v.y + int64_t{f.normal_z_fixed} * v.z);
  f.distance_fixed = static_cast<int32_t>(d);
  f.distance = -(f.normal_x * v.x + f.normal_y * v.y + f.normal_z * v.z);
  const int32_t nz = f.normal_z_fixed;
  if (nz == 0) return;
  // The quotient leaves 32 bits once |d| reaches |nz| x 32768.
  if (std::llabs(d >> 15) > std::llabs(int64_t{nz}))
    fatal_error("Door Error\ndoor id: %i\nfacet no: %i\n\nOverflow dividing facet->d [%i] by facet->nz [%i]",
                static_cast<int>(door.door_id), facet_id, static_cast<int>(d), static_cast<int>(nz));
  // A 16.16 quotient: a level facet at z 100 with nz 65536 has d = -6553600 and gets 6553600,
  // which is 100.0.
  f.floor_c = static_cast<int32_t>(-(d * 65536) / nz);
}

// Texture alignment of a door facet: the hardware path's per-vertex coordinates with the edge
// alignment bits, and the sliding texture of FACET_MOVING_TEXTURE in both paths.
void align_texture(int index, int k, int32_t offset) {
  const BLVDoor& door = indoor_level.doors[index];
  const BLVDoorLists& dl = indoor_level.door_lists(index);
  const int facet_id = dl.facet_ids[k];
  BLVFacet& f = indoor_level.facets[facet_id];
  if (f.extra < 0 || f.extra >= indoor_level.facet_extra_count) return;
  BLVFacetExtra& extra = indoor_level.facet_extras[f.extra];
  int32_t u_axis[3], v_axis[3];
  f.texture_axes(u_axis, v_axis);
  const int32_t direction[3] = {door.direction_x, door.direction_y, door.direction_z};
  // The base shift is stored per door facet (index k) and reduced by the travel along each texture
  // axis. With base 10, offset 40 and the door moving straight along u, the result is -30; at
  // offset 0 it is 10 again.
  if (f.attributes & FACET_MOVING_TEXTURE) {
    extra.texture_u = static_cast<int16_t>(dl.texture_u[k] - ((int64_t{offset} * dot_fixed(direction, u_axis[0], u_axis[1], u_axis[2])) >> 16));
    extra.texture_v = static_cast<int16_t>(dl.texture_v[k] - ((int64_t{offset} * dot_fixed(direction, v_axis[0], v_axis[1], v_axis[2])) >> 16));
    return;
  }
  if (!screen.use_d3d) return;
  const BLVFacetLists& lists = indoor_level.facet_lists(facet_id);
  if (!lists.texture_u || !lists.texture_v) return;
  int32_t min_u = INT32_MAX, max_u = INT32_MIN, min_v = INT32_MAX, max_v = INT32_MIN;
  for (int i = 0; i < f.vertex_count; ++i) {
    const BLVVertex& p = indoor_level.vertices[lists.vertex_ids[i]];
    const int32_t u = dot_fixed(u_axis, p.x, p.y, p.z), v = dot_fixed(v_axis, p.x, p.y, p.z);
    lists.texture_u[i] = static_cast<int16_t>(u);
    lists.texture_v[i] = static_cast<int16_t>(v);
    min_u = std::min(min_u, u), max_u = std::max(max_u, u);
    min_v = std::min(min_v, v), max_v = std::max(max_v, v);
  }
  // Both stay 0 for an animated facet or a bitmap index out of range, so right and bottom
  // alignment then use the extent alone.
  int32_t width = 0, height = 0;
  if (f.bitmap >= 0 && !(f.attributes & FACET_ANIMATED) && f.bitmap < bitmaps_archive.count()) {
    width = bitmaps_archive.texture(f.bitmap).width;
    height = bitmaps_archive.texture(f.bitmap).height;
  }
  // Without alignment bits both shifts are reset to 0. For u from 100 to 356 and width 128, left
  // gives -100, bringing the smallest u to 0; right gives -484, bringing the largest to -128, a
  // whole texture width from 0.
  int32_t su = 0, sv = 0;
  if (f.attributes & FACET_ALIGN_LEFT) su -= min_u;
  if (f.attributes & FACET_ALIGN_RIGHT) su -= max_u + width;
  if (f.attributes & FACET_ALIGN_TOP) sv -= min_v;
  if (f.attributes & FACET_ALIGN_BOTTOM) sv -= max_v + height;
  extra.texture_u = static_cast<int16_t>(su);
  extra.texture_v = static_cast<int16_t>(sv);
}

}  // namespace

// A row outside the table falls back to row 0. The value is the moving sound; the next number up
// is the stopping sound.
int door_sound_for_map_row(int row) { return kDoorSounds[row >= 0 && row < 78 ? row : 0]; }

// Distance from the closed position, between 0 and move_length for a moving door. Speeds are units
// per 128 ticks: speed 64 after 256 ticks gives 128. Closing counts down from move_length, and a
// speed of zero or less jumps straight to the end. The product is taken in 64 bits because a long
// time times the speed may not fit in 32.
int32_t door_offset(int index) {
  const BLVDoor& d = indoor_level.doors[index];
  switch (d.state) {
    case DOOR_OPEN:
      return d.move_length;
    case DOOR_OPENING:
      if (d.speed_out <= 0) return d.move_length;
      return static_cast<int32_t>(std::min<int64_t>(int64_t{d.time} * d.speed_out / 128, d.move_length));
    case DOOR_CLOSING:
      if (d.speed_back <= 0) return 0;
      return static_cast<int32_t>(std::max<int64_t>(d.move_length - int64_t{d.time} * d.speed_back / 128, 0));
    default:
      return 0;
  }
}

void update_doors() {
  if (!indoor_level.loaded || !indoor_level.doors_ready()) return;
  const int sound = door_sound_for_map_row(door_map_row);
  for (int i = 0; i < indoor_level.door_count; ++i) {
    BLVDoor& d = indoor_level.doors[i];
    // A resting door keeps the geometry of its last moving frame. Clearing DOOR_MOVING here lets
    // its next movement be heard.
    if (d.state == DOOR_CLOSED || d.state == DOOR_OPEN) {
      d.flags &= ~DOOR_MOVING;
      continue;
    }
    d.time += game_timer.frame_delta;
    const int32_t offset = door_offset(i);
    bool stopped = false;
    if (d.state == DOOR_OPENING && offset >= d.move_length) {
      d.state = DOOR_OPEN;
      stopped = true;
    } else if (d.state == DOOR_CLOSING && offset <= 0) {
      d.state = DOOR_CLOSED;
      stopped = true;
    }
    // DOOR_MOVING mutes the door, despite its name; prepare_doors sets it so that placing the
    // doors makes no noise.
    if (!(d.flags & (DOOR_MOVING | DOOR_SILENT)) && d.vertex_count > 0) {
      if (stopped)
        sound_system.play_sound(sound + 1, i * 8 + 1, 0, -1, 0, 0, 0, 0);
      else
        sound_system.play_sound(sound, i * 8 + 1, 1, -1, 0, 0, 0, 0);
    }
    // This also runs on the frame the door stops, when the offset is already clamped, so it lands
    // exactly on its end position. The vertices come first because the planes and texture
    // coordinates are computed from them.
    const BLVDoorLists& lists = indoor_level.door_lists(i);
    for (int k = 0; k < d.vertex_count; ++k) {
      BLVVertex& v = indoor_level.vertices[lists.vertex_ids[k]];
      v.x = static_cast<int16_t>(lists.x[k] + fixed_mul_offset(d.direction_x, offset));
      v.y = static_cast<int16_t>(lists.y[k] + fixed_mul_offset(d.direction_y, offset));
      v.z = static_cast<int16_t>(lists.z[k] + fixed_mul_offset(d.direction_z, offset));
    }
    for (int k = 0; k < d.facet_count; ++k) {
      rebuild_plane(d, lists.facet_ids[k]);
      align_texture(i, k, offset);
    }
  }
}

void prepare_doors(int map_row) {
  door_map_row = map_row;
  const int sound = door_sound_for_map_row(map_row);
  sound_list.load_sound(sound, false);
  sound_list.load_sound(sound + 1, false);
  if (!indoor_level.loaded || !indoor_level.doors_ready()) return;
  for (int i = 0; i < indoor_level.door_count; ++i) {
    BLVDoor& d = indoor_level.doors[i];
    // Tested before the state, so this flag opens even a door stored as closed. Doors already in
    // motion without it keep their time and flags.
    if (d.flags & DOOR_START_OPENING) {
      d.state = DOOR_OPENING;
    } else if (d.state == DOOR_CLOSED) {
      d.state = DOOR_CLOSING;
    } else if (d.state == DOOR_OPEN) {
      d.state = DOOR_OPENING;
    } else {
      continue;
    }
    // 15360 / 128 is 120, so a door of speed 10 covers up to 1200 units in the first update.
    d.time = kSetUpTime;
    // Replaces the whole flag word, so DOOR_START_OPENING is used up here.
    d.flags = DOOR_MOVING;
  }
}
