// The generated level "d01" loaded for the movement, collision and door tests, with the demo
// decoration kinds, the party at its defaults in the hall and a frame of 4 ticks.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "creatures/Actor.h"
#include "creatures/Collision.h"
#include "creatures/Doors.h"
#include "creatures/PartyMovement.h"
#include "creatures/TriggerDecorations.h"
#include "datagen/blv.h"
#include "datagen/bytes.h"
#include "datagen/description_lists.h"
#include "datagen/events.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/pending_bitmaps.h"

namespace movement_test {

// Sectors and facts of the generated level.
constexpr int kHall = 1, kCorridor = 2, kLower = 3, kUpper = 4, kPit = 5;
constexpr int32_t kFrameTicks = 4;

class LevelTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    indoor_level.release();
    ASSERT_TRUE(world_test::open_pending_bitmaps());
    decoration_count = 0;
    const datagen::Bytes kinds = datagen::decoration_list_image(datagen::demo_decoration_kinds());
    ASSERT_TRUE(decoration_descriptions.load_bin(kinds.data(), kinds.size()));
    const datagen::BlvLevel level = datagen::make_demo_level();
    const datagen::Bytes body = datagen::make_blv_body(level);
    ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
    indoor_level.loaded = 1;
    // The pristine state after its 40-byte header: facet attributes, decorations' flags, doors.
    const datagen::Bytes state = datagen::make_dlv_body(level);
    ASSERT_TRUE(indoor_level.apply_state(state.data() + 40, state.size() - 40, nullptr));
    map_kind = MAP_KIND_INDOOR;
    use_script(datagen::demo_event_source("d01"));
    party = Party{};
    party.set_defaults();
    party.height = 192;
    party.eye_level = 160;
    party.x = 200, party.y = 512, party.z = 0;
    party.yaw = 0;
    game_timer.frame_delta = kFrameTicks;
    game_timer.frame_delta_fixed = kFrameTicks * 512;
    party_turn_step = 0;
    party_movement_flags = 0;
    actor_count = 0;
    event_trigger_decoration_count = 0;
    reset_party_movement();
  }
  void TearDown() override {
    indoor_level.release();
    world_test::close_pending_bitmaps();
    event_dialog_request = {};
    set_map_event_bytes(nullptr, 0, nullptr, 0, "");
    index_map_events();
    decoration_descriptions.release();
    map_kind = MAP_KIND_NONE;
    actor_count = 0;
    event_trigger_decoration_count = 0;
    ShellTest::TearDown();
  }

  void use_script(const std::string& source) {
    script_ = datagen::assemble_events(source, datagen::EventFileKind::map);
    set_map_event_bytes(script_.evt.data(), script_.evt.size(), script_.str.data(), script_.str.size(), "d01");
    index_map_events();
  }

  // Frames of the world update with the given command queued each frame (0 none).
  void frames(int n, int32_t command = 0) {
    for (int i = 0; i < n; ++i) {
      if (command) party_move_queue.push(command);
      update_world();
    }
  }

  datagen::EventScript script_;
};

}  // namespace movement_test
