// Fuzz target: the indoor frame over whatever level the level file reader takes. The input is a
// level body, or a packed entry holding one (when it starts with the header's number). A level
// that is taken is drawn for a few frames from eyes at the middle of its first two sectors, looking
// two ways: the software path whole (portal traversal, facets with one texture, sky and fluid
// facets, billboards) in the game's view rectangle and in the whole screen, and the hardware
// path's traversal (portal frustums). A level's frame must end, within its bounds, whatever the
// level holds. Then the world steps a few frames with the party walking, jumping and turning
// from the middle of the first sector, four actors walking, fleeing and flying from the middle of
// the first two sectors and every door moving: they end too (a door facet whose plane overflows
// ends the game with the door error, which the harness catches).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Doors.h"
#include "creatures/PartyMovement.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "fuzz_support.h"
#include "party/Party.h"
#include "plat/process.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "plat/clock.h"

namespace {

std::vector<uint16_t> frame(640 * 480);
std::vector<uint32_t> depth(640 * 480);

// One small texture with its palette, in a bitmaps archive of the scratch folder, also as
// "pending": every facet and facet extra is given it (their names are not in the archive).
int texture_slot() {
  static const int slot = [] {
    const datagen::Texture8 t = datagen::make_pattern_texture(datagen::TexturePattern::stone, 101, 16);
    std::vector<datagen::LodItem> items = {
        {"stone01", datagen::make_texture_entry("stone01", t, {true, datagen::Packing::raw, true}), 0, 0},
        {"pending", datagen::make_texture_entry("pending", t, {true, datagen::Packing::raw, true}), 0, 0},
        {datagen::palette_entry_name(101), datagen::make_palette_entry(101, t.palette), 0, 0}};
    datagen::write_file("bitmaps.lod", datagen::make_data_archive({{"bitmaps", items}}));
    if (!bitmaps_archive.open_bitmaps("bitmaps.lod")) return -1;
    palette_manager.reset();
    return bitmaps_archive.load_texture("stone01", LODTextureArchive::kNoPalette);
  }();
  return slot;
}

void draw_frames(const uint8_t* data, size_t size) {
  static plat::VirtualClock clock(1234);  // scrolling textures stand still
  plat::set_clock(&clock);
  // Yaw and pitch steps from the input's last bytes, so the fuzzer can steer them.
  const int32_t turn = size >= 2 ? data[size - 1] * 8 : 300;
  const int32_t tilt = size >= 2 ? int32_t(data[size - 2]) - 128 : 40;
  const int sectors = indoor_level.sector_count;
  for (int s = 1; s < sectors && s <= 2; ++s) {
    const BLVSector& sec = indoor_level.sectors[s];
    for (int k = 0; k < 2; ++k) {
      IndoorViewParams p;
      p.eye_x = (sec.min_x + sec.max_x) / 2;
      p.eye_y = (sec.min_y + sec.max_y) / 2;
      p.eye_z = sec.min_z + 64;
      p.yaw = (turn + k * 350) & 2047;
      p.pitch = k == 1 ? tilt : 0;
      p.time = k * 100;
      p.frame_buffer = frame.data();
      p.depth_buffer = depth.data();
      if (k == 0) {
        p.x1 = 8, p.y1 = 8, p.x2 = 468, p.y2 = 351;  // the game's view; then the whole screen
      }
      viewport.set_rect(p.x1, p.y1, p.x2, p.y2);
      viewport.hardware_path = false;
      render_indoor_scene(p);
      viewport.hardware_path = true;
      prepare_indoor_scene(p);
      viewport.hardware_path = false;
    }
  }
}

void world_frames() {
  map_kind = MAP_KIND_INDOOR;
  fuzz_support::place_party_in_first_sector();
  actor_count = 0;
  active_actor_count = 0;
  for (int i = 0; i < 4 && indoor_level.sector_count > 1; ++i) {
    const BLVSector& s = indoor_level.sectors[1 + i % std::min(2, indoor_level.sector_count - 1)];
    Actor& a = actors[i];
    a = Actor{};
    a.x = int16_t((s.min_x + s.max_x) / 2 + i * 40), a.y = int16_t((s.min_y + s.max_y) / 2);
    a.z = int16_t(s.min_z + i * 30);
    a.yaw = uint16_t(i * 600);
    a.pitch = int16_t(i * 100 - 150);
    a.move_speed = int16_t(200 + i * 300);
    a.ai_state = i == 1 ? ACTOR_FLEEING : ACTOR_WANDERING;
    a.animation = ANIM_WALK;
    a.monster.flies = i == 3;
    a.sector = -1;
    active_actors[active_actor_count++] = i;
    actor_count = i + 1;
  }
  for (int d = 0; d < indoor_level.door_count; ++d) indoor_level.doors[d].state = DOOR_OPENING;
  const int32_t commands[] = {PARTY_RUN_FORWARD, PARTY_JUMP, PARTY_TURN_LEFT, PARTY_STRAFE_RIGHT, PARTY_WALK_BACK};
  fuzz_support::step_world(commands, 5, 20);
  actor_count = 0;
  active_actor_count = 0;
  map_kind = MAP_KIND_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  if (texture_slot() < 0) std::abort();
  int32_t first = 0;
  if (size >= 4) std::memcpy(&first, data, 4);
  std::vector<uint8_t> body;
  bool taken;
  if (first == PackedEntryHeader::kMagic)
    taken = read_packed_entry(data, size, body) == PackedRead::ok && indoor_level.parse_body(body.data(), body.size());
  else
    taken = indoor_level.parse_body(data, size);
  if (taken) {
    indoor_level.loaded = 1;
    draw_frames(data, size);
    world_frames();
    // The next input reuses the fixed buffers.
    indoor_level.loaded = 0;
  }
  return 0;
}
