// Fuzz target: the saved level state reader. The input is a level body (u32 length, then the
// body) followed by a saved state entry (packed header and body); the state is merged into the
// level when the level is taken, and the actors that came with it run a few frames: their choices
// and then the world update that moves them (and the party, from the first sector's middle).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/PartyMovement.h"
#include "datagen/description_lists.h"
#include "engine/system/Timer.h"
#include "fuzz_support.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/process.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

// World frames: the party walks from the first sector's middle, the actors move.
void world_frames() {
  fuzz_support::place_party_in_first_sector();
  const int32_t commands[] = {PARTY_TURN_LEFT, PARTY_RUN_FORWARD};
  fuzz_support::step_world(commands, 2, 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  // The actors of a state think in the frames below.
  fuzz_support::load_demo_races();
  fuzz_support::open_pending_bitmaps();
  // The global level: the actors taken from the state think in its sectors.
  CIndoorLevel& level = indoor_level;
  uint32_t length;
  if (size < 4) return 0;
  std::memcpy(&length, data, 4);
  if (length > size - 4) return 0;
  if (!level.parse_body(data + 4, length)) return 0;
  level.loaded = 1;
  std::vector<uint8_t> state;
  if (read_packed_entry(data + 4 + length, size - 4 - length, state) == PackedRead::ok &&
      state.size() >= sizeof(LevelStateHeader)) {
    static uint8_t seen[CIndoorLevel::kSeenBytes];
    const bool fresh = state.size() % 2 == 0;
    if (level.apply_state(state.data() + sizeof(LevelStateHeader), state.size() - sizeof(LevelStateHeader),
                          fresh ? seen : nullptr)) {
      // Walk what the doors now point at.
      for (int d = 0; d < level.door_count; ++d) {
        const BLVDoorLists& lists = level.door_lists(d);
        for (int k = 0; k < level.doors[d].vertex_count; ++k) level.vertices[lists.vertex_ids[k]].z += 1;
        for (int k = 0; k < level.doors[d].facet_count; ++k) level.facets[lists.facet_ids[k]].attributes ^= 1;
        for (int k = 0; k < level.doors[d].position_count; ++k) lists.z[k] += lists.x[k];
      }
      // A few frames of the actors that came with the state.
      map_kind = MAP_KIND_INDOOR;
      action_timer.frame_delta = 16;
      for (int frame = 0; frame < 4; ++frame) update_actors();
      world_frames();
      map_kind = MAP_KIND_NONE;
    }
  }
  level.loaded = 0;  // the next input reuses the fixed buffers
  actor_count = 0;
  return 0;
}
