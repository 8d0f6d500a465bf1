// Fuzz target: the outdoor map file readers over arbitrary bytes: as an archive entry (packed
// header and body) when the input starts with the header's number, as a loose map file when its
// first section offset is 384 (right after the section table), else as a bare body. A map that is
// taken is then walked the way the renderers, movement and collision walk it: every cell's run of
// the object map, every facet's vertices, heights and steepness across the grid, shades, tiles
// and reveal bits; it is drawn by the software outdoor view at a few poses (every view pixel
// must be drawn); and the world steps a few frames with the party and four actors (walking,
// fleeing, flying) moving among its models and over its terrain.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/PartyMovement.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "fuzz_support.h"
#include "party/Party.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/Terrain.h"

namespace {

void walk(COutdoorMap& map) {
  map.terrain.compute_shades(0, 0, 128, 128);
  uint32_t sum = 0;
  for (int cell = 0; cell < 16384; ++cell)
    for (uint32_t i = map.object_map[cell]; map.id_list[i] != 0; ++i) {
      const uint16_t id = map.id_list[i];
      if ((id & 7) == 5 && int(id >> 3) >= map.decoration_count()) std::abort();
      sum += id;
    }
  for (int m = 0; m < map.model_count; ++m) {
    const ODMModelBuffers& b = map.buffers(m);
    for (int f = 0; f < map.models[m].facet_count; ++f) {
      const ODMFacet& facet = b.facets[f];
      for (int k = 0; k < facet.vertex_count; ++k) sum += uint32_t(b.vertices[facet.vertex_ids[k]].z);
      sum += b.facets[b.facet_order[f]].attributes;
    }
  }
  for (int32_t y = -33000; y <= 33000; y += 1531)
    for (int32_t x = -33000; x <= 33000; x += 1531) {
      int water = 0;
      sum += uint32_t(terrain_height_at(x, y, &water, water)) + terrain_is_steep(x, y);
      sum += uint32_t(map.tile_attributes_at_world(x, y) + map.tile_bitmap_at_world(x, y));
      sum += uint32_t(map.ground_sound_at_cell(COutdoorMap::world_to_cell_x(x), COutdoorMap::world_to_cell_y(y), true));
    }
  for (int i = 0; i < 3; ++i) map.reveal_around(int(sum % 140) - 6, int((sum >> 8) % 140) - 6, 0);
  for (int i = 0; i < map.decoration_count(); ++i) sum += uint32_t(map.find_decoration(map.decoration_name(i)));
  for (int i = 0; i < terrain_normal_count && i < 64; ++i) sum += uint32_t(terrain_normals[3 * i] > 0.0f);
  volatile uint32_t sink = sum;
  (void)sink;
}

// The map drawn at three poses over the hills; no view pixel may keep the sentinel.
void draw(uint32_t seed) {
  static std::vector<uint16_t> pixels(640 * 480);
  static std::vector<uint32_t> depth(640 * 480);
  alloc_span_buffers(true);
  viewport.set_rect(8, 8, 468, 351);
  view_settings = {8, 8, 468, 351};
  outdoor_render_settings = OutdoorRenderSettings{};
  build_terrain_detail_rings(10, 15, 25);
  outdoor_renderer.setup_view();
  reset_outdoor_polygon_list();
  map_kind = MAP_KIND_OUTDOOR;
  for (int i = 0; i < 3; ++i) {
    seed = seed * 1103515245u + 12345u;
    outdoor_camera.x = int32_t(seed % 60000) - 30000;
    outdoor_camera.y = int32_t((seed >> 7) % 60000) - 30000;
    outdoor_camera.z = terrain_height_at(outdoor_camera.x, outdoor_camera.y, nullptr, 1) + 100 + int32_t(seed % 900);
    outdoor_camera.yaw = int32_t(seed >> 21) & 2047;
    outdoor_camera.pitch = int32_t(seed % 161) - 80;
    std::fill(depth.begin(), depth.end(), 0x5A5A1234u);
    render_outdoor_frame(true, {pixels.data(), 640, depth.data()});
    for (int y = viewport.clip_y1; y <= viewport.clip_y2; ++y)
      for (int x = viewport.clip_x1; x <= viewport.clip_x2; ++x)
        if (depth[size_t(y) * 640 + size_t(x)] == 0x5A5A1234u) std::abort();
  }
  map_kind = MAP_KIND_NONE;
}

// The world update over the map: the party and four actors start by the first model (or the
// middle) and move for a few frames.
void world_frames() {
  int32_t x = 0, y = 0;
  if (outdoor_map.model_count > 0 && outdoor_map.models) {
    const ODMModel& m = outdoor_map.models[0];
    x = int32_t(std::clamp((int64_t{m.min_x} + m.max_x) / 2, int64_t{-30000}, int64_t{30000}));
    y = int32_t(std::clamp((int64_t{m.min_y} + m.max_y) / 2, int64_t{-30000}, int64_t{30000}));
  }
  map_kind = MAP_KIND_OUTDOOR;
  party = Party{};
  party.set_defaults();
  party.height = 192;
  party.x = x - 200, party.y = y, party.z = terrain_height_at(party.x, party.y, nullptr, 0);
  reset_party_movement();
  actor_count = 0;
  active_actor_count = 0;
  for (int i = 0; i < 4; ++i) {
    Actor& a = actors[i];
    a = Actor{};
    a.x = int16_t(std::clamp(x + i * 60 - 90, -32768, 32767)), a.y = int16_t(std::clamp(y + 100, -32768, 32767));
    a.z = int16_t(std::clamp(terrain_height_at(a.x, a.y, nullptr, 0) + i * 40, -32768, 32767));
    a.yaw = uint16_t(i * 600);
    a.pitch = int16_t(i * 100 - 150);
    a.move_speed = int16_t(200 + i * 300);
    a.ai_state = i == 1 ? ACTOR_FLEEING : i == 2 ? ACTOR_DYING : ACTOR_WANDERING;
    a.animation = ANIM_WALK;
    a.monster.flies = i == 3;
    active_actors[active_actor_count++] = i;
    actor_count = i + 1;
  }
  const int32_t commands[] = {PARTY_RUN_FORWARD, PARTY_JUMP, PARTY_TURN_LEFT, PARTY_STRAFE_RIGHT, PARTY_WALK_BACK};
  fuzz_support::step_world(commands, 5, 12);
  actor_count = 0;
  active_actor_count = 0;
  map_kind = MAP_KIND_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  int32_t first = 0, second = 0;
  if (size >= 8) {
    std::memcpy(&first, data, 4);
    std::memcpy(&second, data + 4, 4);
  }
  OdmFile file;
  bool parsed = false;
  std::vector<uint8_t> body;
  if (first == PackedEntryHeader::kMagic)
    parsed = read_packed_entry(data, size, body) == PackedRead::ok && parse_odm_body(body.data(), body.size(), file);
  else if (second == 384)
    parsed = parse_odm_loose(data, size, file);
  else
    parsed = parse_odm_body(data, size, file);
  if (parsed && outdoor_map.take(file)) {
    walk(outdoor_map);
    draw(static_cast<uint32_t>(size));
    world_frames();
  }
  outdoor_map.reset();
  return 0;
}
