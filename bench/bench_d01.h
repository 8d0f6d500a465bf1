// The generated level "d01" loaded for the world benchmarks: its decoration and object kinds, the
// level and its saved state, 30 standing actors on a grid through the hall and the party in the
// hall, on 4-tick frames.
#pragma once
#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/files.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace bench {

inline bool load_demo_hall() {
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  // Every texture the level names loads as "pending", the one picture of this archive.
  static const datagen::Bytes bitmaps = datagen::make_pending_bitmaps_archive();
  plat::set_memory_file("pending-bitmaps.lod", bitmaps.data(), bitmaps.size());
  if (!bitmaps_archive.open_bitmaps("pending-bitmaps.lod")) return false;
  const datagen::Bytes decorations = datagen::decoration_list_image(datagen::demo_decoration_kinds());
  if (!decoration_descriptions.load_bin(decorations.data(), decorations.size())) return false;
  const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
  if (!object_descriptions.load_bin(kinds.data(), kinds.size())) return false;
  const datagen::BlvLevel level = datagen::make_demo_level();
  const datagen::Bytes body = datagen::make_blv_body(level);
  if (!indoor_level.parse_body(body.data(), body.size())) return false;
  indoor_level.loaded = 1;
  const datagen::Bytes state = datagen::make_dlv_body(level);
  if (!indoor_level.apply_state(state.data() + 40, state.size() - 40, nullptr)) return false;
  map_kind = MAP_KIND_INDOOR;
  actor_count = 30;
  for (int i = 0; i < 30; ++i) {
    actors[i] = Actor{};
    actors[i].x = static_cast<int16_t>(100 + (i % 6) * 160);
    actors[i].y = static_cast<int16_t>(100 + (i / 6) * 200);
    actors[i].radius = 30;
    actors[i].height = 120;
  }
  party.set_defaults();
  party.height = 192;
  party.x = 700, party.y = 200, party.z = 0;
  game_timer.frame_delta = 4;
  game_timer.frame_delta_fixed = 4 * 512;
  return true;
}

}  // namespace bench
