/*
 * Applies event commands to the loaded level, choosing between indoor and outdoor data where both
 * exist. The facet commands share one walk that hides where each level type keeps a facet's group.
 * A map change takes two stages: request_map_change records the destination and start kind, and
 * after the load place_party_at_start puts the party at a start decoration, then lays the waiting
 * teleport_target over it. Doors just receive a new state and time here; their geometry is not
 * moved.
 */
#include "party/EventWorld.h"

#include <cstring>

#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/LoadSave.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/LoadingScreen.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

int32_t pending_start_kind = 0;

namespace {

constexpr int32_t kDoorTimeAtRest = 15360;  // a door's time once it has finished its travel

void mark_world_changed() { party.flags |= PARTY_FLAG_WORLD_CHANGED; }

bool indoors() { return map_kind == MAP_KIND_INDOOR && indoor_level.loaded; }
bool outdoors() { return map_kind == MAP_KIND_OUTDOOR; }

// Every facet of the group, indoors (through the facet's extra record) or outdoors (model facets).
template <typename Indoor, typename Outdoor>
void for_each_group_facet(int32_t group, Indoor indoor, Outdoor outdoor) {
  // An indoor map that is not loaded yet matches neither branch, so the walk visits nothing.
  if (indoors()) {
    for (int32_t i = 0; i < indoor_level.facet_count; ++i) {
      BLVFacet& f = indoor_level.facets[i];
      // An extra index below 1 means the facet has no extra record and so belongs to no group.
      if (f.extra < 1 || f.extra >= indoor_level.facet_extra_count) continue;
      if (indoor_level.facet_extras[f.extra].group == group) indoor(f);
    }
  } else if (outdoors()) {
    for (int32_t m = 0; m < outdoor_map.model_count; ++m) {
      const ODMModelBuffers& b = outdoor_map.buffers(m);
      if (!b.facets) continue;
      for (int32_t i = 0; i < outdoor_map.models[m].facet_count; ++i)
        if (b.facets[i].cog == group) outdoor(b.facets[i]);
    }
  }
}


template <typename T>
T read(const uint8_t* p, size_t at) {
  T v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}
template <typename T>
void write(uint8_t* p, size_t at, T v) {
  std::memcpy(p + at, &v, sizeof v);
}

// The door's time for the same point of its travel at the other speed: the whole travel at the
// new speed less the distance covered so far. A speed of 0 (data) keeps the time.
int32_t reversed_time(const BLVDoor& d, int32_t new_speed, int32_t old_speed) {
  if (d.time == kDoorTimeAtRest || new_speed == 0) return d.time;
  // With a length of 200, an old speed of 100 and a time of 128, the door has covered 100. At a
  // new speed of 50 the result is 512 - 256 = 256, the time at which the return trip has also
  // covered 100. The 64-bit products avoid overflow.
  const int64_t covered = int64_t(old_speed) * d.time / 128;
  return int32_t(int64_t(d.move_length) * 128 / new_speed - covered * 128 / new_speed);
}

}  // namespace

void set_facet_texture(int32_t group, const char* name) {
  if (group == 0 || !name) return;
  const int slot = bitmaps_archive.load_texture(name, LODTextureArchive::kNoPalette);
  if (slot >= 0 && slot < LODTextureArchive::kMaxTextures) {
    LODTexture& t = bitmaps_archive.texture(slot);
    // The texture was loaded without a palette, so its palette has to be loaded and linked
    // separately.
    t.palette_slot = static_cast<int16_t>(palette_manager.load_palette(t.palette_id));
  }
  auto apply = [&](auto& facet) {
    if (facet.attributes & FACET_ANIMATED) {
      const int animation = texture_frame_table.find(name);
      if (animation > 0) {
        // On an animated facet the bitmap field holds a frame table index instead of a texture
        // slot, so the field and the animated bit must agree.
        facet.bitmap = static_cast<int16_t>(animation);
        texture_frame_table.load_group_textures(animation);
        return;
      }
      facet.attributes &= ~FACET_ANIMATED;
    }
    facet.bitmap = static_cast<int16_t>(slot);
  };
  for_each_group_facet(group, [&](BLVFacet& f) { apply(f); }, [&](ODMFacet& f) { apply(f); });
  mark_world_changed();
}

void set_decoration_state(int32_t group, int visible, const char* kind_name) {
  const bool new_kind = kind_name && kind_name[0] && std::strcmp(kind_name, "0") != 0;
  for (int32_t i = 0; i < decoration_count; ++i) {
    Decoration& d = decorations[i];
    // Group 0 is not excluded here, unlike in the facet commands: it reaches decorations whose
    // event_id2 is 0.
    if (d.event_id2 != group) continue;
    if (new_kind) {
      d.kind = static_cast<int16_t>(decoration_descriptions.find_by_name(kind_name));
      decoration_descriptions.load_sprites(d.kind);
    }
    d.flags = visible ? uint16_t(d.flags & ~DECORATION_FLAG_HIDDEN) : uint16_t(d.flags | DECORATION_FLAG_HIDDEN);
  }
  mark_world_changed();
}

void set_light_state(int32_t light, int on) {
  if (!indoors() || light < 0 || light >= indoor_level.light_count) return;
  BLVLight& l = indoor_level.lights[light];
  l.flags = on ? uint16_t(l.flags & ~LIGHT_OFF) : uint16_t(l.flags | LIGHT_OFF);
  mark_world_changed();
}

void set_facet_flags(int32_t group, uint32_t bits, int on) {
  if (group == 0) return;
  auto apply = [&](auto& facet) {
    if (on)
      facet.attributes |= bits;
    else
      facet.attributes &= ~bits;
  };
  for_each_group_facet(group, [&](BLVFacet& f) { apply(f); }, [&](ODMFacet& f) { apply(f); });
  mark_world_changed();
}

void set_door_state(int door_id, int action) {
  if (!indoor_level.doors || indoor_level.door_count <= 0) return;
  BLVDoor* door = nullptr;
  for (int32_t i = 0; i < indoor_level.door_count && i < CIndoorLevel::kMaxDoors; ++i) {
    if (indoor_level.doors[i].door_id == uint32_t(door_id)) {
      door = &indoor_level.doors[i];
      break;
    }
  }
  // The pointer is used below without another check because fatal_error does not return.
  if (!door) fatal_error("Unable to find Door ID: %i!", door_id);
  // A toggle is settled into a plain direction first. A door already moving (state 1 or 3) ignores
  // it.
  if (action == 2) {
    if (door->state == 0)
      action = 1;
    else if (door->state == 2)
      action = 0;
    else
      return;
  }
  // States 0 and 2 are the ends of the travel, 1 is the way to 2 and 3 the way to 0. A door
  // already at or heading for the requested end is left alone; one heading the other way turns
  // round from where it is.
  if (action == 1) {
    if (door->state == 0) {
      door->state = 1;
      door->time = 0;
    } else if (door->state == 3) {
      door->time = reversed_time(*door, door->speed_out, door->speed_back);
      door->state = 1;
    }
  } else if (action == 0) {
    if (door->state == 2) {
      door->state = 3;
      door->time = 0;
    } else if (door->state == 1) {
      door->time = reversed_time(*door, door->speed_back, door->speed_out);
      door->state = 3;
    }
  }
}

void request_map_change(const char* map_name, int start_kind) {
  if (!map_name) return;
  // The loading screen comes up with the level change the game loop makes in this same frame,
  // in the kind set before (loading_screen.kind).
  sound_system.stop_all();
  // The save comes before the new name is set: both the comparison and the save concern the map
  // being left.
  if (lod_name_compare(map_name, current_map_name) != 0) save_game(1, 0);
  loop_request = LOOP_CHANGE_MAP;
  set_current_map_name(map_name);
  pending_start_kind = start_kind;
}

void place_party_at_start(int kind) {
  static constexpr const char* kNames[] = {"Party Start", "North Start", "South Start", "East Start", "West Start"};
  if (kind < 0 || kind > 4) return;
  const int start_kind = decoration_descriptions.find_by_name(kNames[kind]);
  // Kind 0 means the name was not found; going on would match decorations whose kind is 0.
  if (start_kind == 0) return;
  for (int32_t i = 0; i < decoration_count; ++i) {
    const Decoration& d = decorations[i];
    if (d.kind != start_kind) continue;
    party.x = d.x;
    party.y = d.y;
    party.z = party.fall_start_z = d.z;
    // A non-zero yaw takes precedence. Otherwise degrees are converted at 512 units per 90, so 270
    // becomes 1536.
    party.yaw = d.yaw != 0 ? d.yaw & 2047 : (d.direction_degrees * 512 / 90) & 2047;
    party.pitch = 0;
    party.speed_z = 0;
    break;
  }
  // This step runs even if the map has no matching start decoration. Zero fields keep the value
  // already set, and a yaw of -1 does too.
  const TeleportTarget& t = teleport_target;
  if (t.x) party.x = t.x;
  if (t.y) party.y = t.y;
  if (t.z) party.z = party.fall_start_z = t.z;
  if (t.pitch) party.pitch = t.pitch;
  if (t.speed_z) party.speed_z = t.speed_z;
  if (t.yaw != -1 && t.yaw) party.yaw = t.yaw & 2047;
  clear_teleport_target();
}

int enter_dqx_map() {
  if (lod_name_compare(current_map_name, "dqx.blv") == 0) return 0;
  // Coordinates left from an earlier move would otherwise override the start point on arrival.
  clear_teleport_target();
  loading_screen.kind = 1;
  request_map_change("dqx.blv", 0);
  return 1;
}
