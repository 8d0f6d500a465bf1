// Fuzz target: the saved map state reader. The input is a map body (u32 length, then the body)
// followed by a saved state entry (packed header and body); the state is checked against the map
// and taken when it is usable, with and without kept reveal bits; its actors run a few frames:
// their choices and then the world update that moves them (and the party) among the models.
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
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

// World frames: the party walks from the first actor's place (or the middle), the actors move.
void world_frames() {
  party = Party{};
  party.set_defaults();
  party.height = 192;
  if (actor_count > 0) party.x = actors[0].x + 300, party.y = actors[0].y, party.z = actors[0].z;
  reset_party_movement();
  const int32_t commands[] = {PARTY_TURN_LEFT, PARTY_RUN_FORWARD};
  fuzz_support::step_world(commands, 2, 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  // The actors of a state think in the frames below.
  fuzz_support::load_demo_races();
  uint32_t length;
  if (size < 4) return 0;
  std::memcpy(&length, data, 4);
  if (length > size - 4) return 0;
  OdmFile file;
  if (!parse_odm_body(data + 4, length, file) || !outdoor_map.take(file)) {
    outdoor_map.reset();
    return 0;
  }
  std::vector<uint8_t> state;
  if (read_packed_entry(data + 4 + length, size - 4 - length, state) == PackedRead::ok &&
      state.size() >= sizeof(LevelStateHeader)) {
    OdmState checked;
    if (outdoor_map.check_state(state.data() + sizeof(LevelStateHeader), state.size() - sizeof(LevelStateHeader),
                                checked)) {
      static uint8_t kept[COutdoorMap::kRevealBytes];
      const bool keep = state.size() % 2 == 0;
      outdoor_map.take_state(checked, keep ? kept : nullptr, keep ? kept : nullptr);
      for (int i = 0; i < outdoor_map.decoration_count(); ++i) outdoor_map.decoration_record(i)[2] ^= 1;
      // A few frames of the actors that came with the state, among the map's models.
      map_kind = MAP_KIND_OUTDOOR;
      action_timer.frame_delta = 16;
      for (int frame = 0; frame < 4; ++frame) update_actors();
      world_frames();
      map_kind = MAP_KIND_NONE;
    }
  }
  actor_count = 0;
  outdoor_map.reset();
  return 0;
}
