// What the event-trigger key activates on hand-filled depth and object-id buffers: nearest first,
// on to the next while a thing does not react, nothing beyond reach, hostile and dying actors, the
// collections of actors in view and in reach, and stale ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/PartyMovement.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/Keyboard.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "engine/system/Timer.h"
#include "engine/system/Viewport.h"
#include "interface/Interact.h"
#include "interface/KeyActions.h"
#include "interface/MouseHover.h"
#include "interface/UiActionQueue.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Events.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/backend.h"
#include "plat/keys.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

// Each test paints object ids and depths into a buffer of its own, triggers the code under test
// and reads event_activator, which holds the id of the thing whose event ran. The starting world
// is an indoor map with no actors and four decorations, of which decoration 1 alone has an event.
class InteractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Split the way at() packs a cell, this fill is depth 0xFFFF with id 0: the farthest depth and
    // no object. 640 * 480 cells match the row stride paint() uses.
    buffer_.assign(640 * 480, 0xFFFF0000u);
    saved_ = screen.zbuffer;
    screen.zbuffer = buffer_.data();
    viewport = CViewport{};
    view_settings = ViewSettings{};
    map_kind = MAP_KIND_INDOOR;
    ui_state = 0;
    actor_count = 0;
    // Decoration ids 0 to 3 are valid from here on; the stale-id test relies on a larger one being
    // out of range.
    decoration_count = 4;
    for (int i = 0; i < 4; ++i) decorations[i] = Decoration{};
    decorations[1].event_id = 7;  // the chest
    event_activator = 0;
    party = Party{};
  }
  void TearDown() override {
    // buffer_ goes away with the fixture, so the global pointer must stop referring to it here.
    screen.zbuffer = saved_;
    actor_count = 0;
    decoration_count = 0;
    map_kind = MAP_KIND_NONE;
    ui_state = UI_TITLE;
  }

  // Writes the value over a block of the scan window around the view's centre.
  void paint(uint32_t value, int x0, int x1, int y0 = 100, int y1 = 300) {
    // x1 and y1 are exclusive, and nothing is clipped: callers must stay inside 640 x 480. A later
    // paint overwrites an earlier one, so things meant to be seen together need separate columns
    // or rows.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) buffer_[size_t(y) * 640 + size_t(x)] = value;
  }
  // Depth goes in the high 16 bits and the id in the low 16: depth 300 (0x12C) gives 0x012C0000 |
  // id. An id wider than 16 bits would spill into the depth.
  static uint32_t at(int depth, int32_t id) { return (uint32_t(depth) << 16) | uint32_t(id); }

  // Appends a blank actor with only state and flags set and returns its index, for use with
  // actor_object_id(). Its name stays empty and its position is the default until the test fills
  // them in.
  int add_actor(int16_t state, uint32_t flags = 0) {
    actors[actor_count] = Actor{};
    actors[actor_count].ai_state = state;
    actors[actor_count].flags = flags;
    return actor_count++;
  }

  std::vector<uint32_t> buffer_;
  uint32_t* saved_ = nullptr;
};

TEST_F(InteractTest, TheNearestThingIsTriedFirstThenWhatLiesBehind) {
  // A barrel without an event 300 away beside a chest with one 400 away: the chest's event runs.
  paint(at(300, decoration_object_id(0)), 200, 240);
  // Both blocks lie within the scanned columns, so depth alone decides which is tried first.
  paint(at(400, decoration_object_id(1)), 240, 280);
  interact_with_object_in_front();
  EXPECT_EQ(event_activator, decoration_object_id(1));
  EXPECT_TRUE(decorations[1].flags & DECORATION_FLAG_TRIGGERED);
  EXPECT_FALSE(decorations[0].flags & DECORATION_FLAG_TRIGGERED);
}

// Reach includes depth 512 and ends before 513. The scan starts at column 188: a block ending at
// x1 = 186 has its last column at 185 and is missed, while x1 = 189 puts just column 188 inside
// and is enough.
TEST_F(InteractTest, ReachAndTheScanWindow) {
  struct Case {
    int depth, x0, x1;
    bool runs;
    const char* what;
  };
  const Case cases[] = {
      {512, 200, 240, true, "at 512"},
      {513, 200, 240, false, "at 513"},
      {300, 100, 186, false, "left of the window (centre 238 - 50)"},
      {300, 100, 189, true, "reaching into the window"},
      {300, 290, 400, false, "right of the window"},
  };
  for (const Case& c : cases) {
    buffer_.assign(640 * 480, 0xFFFF0000u);
    // Without these resets the chest id left by a case that ran would make the next case look as
    // if it had run too.
    decorations[1].flags = 0;
    event_activator = 0;
    paint(at(c.depth, decoration_object_id(1)), c.x0, c.x1);
    interact_with_object_in_front();
    EXPECT_EQ(event_activator == decoration_object_id(1), c.runs) << c.what;
  }
}

// The actor stands at 200 and the chest at 400, so the chest runs only when the actor lets the key
// pass. If it does not run, the actor has used up the key press.
TEST_F(InteractTest, ActorsInFront) {
  struct Case {
    int16_t state;
    uint32_t flags;
    bool chest_runs;
    const char* what;
  };
  const Case cases[] = {
      {ACTOR_STANDING, ACTOR_HOSTILE, false, "a hostile monster takes the key and nothing happens"},
      {ACTOR_DYING, 0, true, "a dying one is skipped for what lies behind"},
      {ACTOR_SUMMONED, 0, true, "one being summoned is skipped"},
      {ACTOR_DEAD, 0, false, "a dead one is searched"},
  };
  for (const Case& c : cases) {
    buffer_.assign(640 * 480, 0xFFFF0000u);
    // Every case starts from an empty table, so its actor takes index 0 again.
    actor_count = 0;
    decorations[1].flags = 0;
    event_activator = 0;
    const int a = add_actor(c.state, c.flags);
    paint(at(200, actor_object_id(a)), 200, 240);
    paint(at(400, decoration_object_id(1)), 240, 280);
    interact_with_object_in_front();
    EXPECT_EQ(event_activator == decoration_object_id(1), c.chest_runs) << c.what;
  }
}

TEST_F(InteractTest, StaleIdsAreSkipped) {
  // An actor and a decoration beyond their tables (last level's buffer), then the chest.
  paint(at(100, actor_object_id(3)), 200, 220);
  // Index 3000 is past the four decorations, as actor 3 is past an empty actor table.
  paint(at(150, decoration_object_id(3000)), 220, 240);
  paint(at(400, decoration_object_id(1)), 240, 280);
  interact_with_object_in_front();
  EXPECT_EQ(event_activator, decoration_object_id(1));
  // Ids of unknown kinds only warn.
  EXPECT_TRUE(interact_with_object(make_object_id(7, 1)));
  EXPECT_TRUE(interact_with_object(make_object_id(OBJECT_ID_WORLD_OBJECT, 1000)));
}

TEST_F(InteractTest, CollectionsStopBeforeTheCapacityAndSkipTheExcludedStates) {
  // The states alternate so that the even indices are living and 1, 3 and 5 are dead, removed and
  // disabled.
  for (int16_t s : {ACTOR_STANDING, ACTOR_DEAD, ACTOR_PURSUING, ACTOR_REMOVED, ACTOR_FLEEING, ACTOR_DISABLED,
                    ACTOR_WANDERING})
    add_actor(s);
  // Actor a gets depth 100 + a and a strip 50 columns wide every 60 columns, so no strip hides
  // another: actor 6 covers columns 370 to 419.
  for (int a = 0; a < actor_count; ++a) paint(at(100 + a, actor_object_id(a)), 10 + 60 * a, 60 + 60 * a, 20, 300);
  int32_t ids[8] = {};
  // Living: 0, 2, 4, 6; at most n - 1.
  EXPECT_EQ(collect_actors_in_view(ids, 8, 1000), 4);
  // With room for three only two ids are stored, and the checks below show they are the first
  // living ones.
  EXPECT_EQ(collect_actors_in_view(ids, 3, 1000), 2);
  EXPECT_EQ(ids[0], actor_object_id(0));
  EXPECT_EQ(ids[1], actor_object_id(2));
  EXPECT_EQ(collect_actors_in_view(ids, 8, 103), 2);  // deeper than 103: only 0 and 2
  // In reach of the party: by distance, in array order.
  for (int a = 0; a < actor_count; ++a) actors[a].x = int16_t(100 * a);
  // The living actors now stand at x 0, 200, 400 and 600, and all four are within 10000.
  EXPECT_EQ(collect_actors_in_range(ids, 8, 10000), 4);
  // A reach of 200 still takes actor 2 at x 200 and leaves out actor 4 at x 400.
  EXPECT_EQ(collect_actors_in_range(ids, 8, 200), 2);  // actors 0 and 2
  EXPECT_EQ(ids[1], actor_object_id(2));
  EXPECT_EQ(collect_actors_in_range(ids, 2, 10000), 1);
}

TEST_F(InteractTest, SpaceInTheGameViewActivatesWhatIsInFront) {
  plat::reset_key_state();
  key_bindings.set_defaults();
  CLockSet locks;
  CKeyboard keyboard{locks};
  // The facade points at a local object, so it is set back to null before the test returns.
  keyboard_facade = &keyboard;
  game_timer.paused = 0;
  party_move_queue.clear();
  paint(at(300, decoration_object_id(1)), 200, 280);
  // Key actions are processed after the release as well, so the key has been seen up before the
  // next press.
  const auto press_space = [] {
    plat::input_key(plat::VK_SPACE, true);
    process_key_actions();
    plat::input_key(plat::VK_SPACE, false);
    process_key_actions();
  };
  ui_state = UI_TITLE;  // a screen is up: nothing
  press_space();
  EXPECT_EQ(event_activator, 0);
  ui_state = 0;
  // The same press with only ui_state changed now reaches the chest.
  press_space();
  EXPECT_EQ(event_activator, decoration_object_id(1));
  keyboard_facade = nullptr;
  plat::reset_key_state();
}

TEST_F(InteractTest, OutdoorModelFacetsRunTheirEventsUnlessFluidOrMissing) {
  // Model 1 holds three facets: plain, with event 9, with event 9 but fluid (0x10). A facet that
  // does not react passes the key on to the chest behind it.
  ODMModel models[2] = {};
  ODMFacet facets[3] = {};
  facets[1].event_id = 9;
  facets[2].event_id = 9;
  facets[2].attributes = FACET_FLUID;
  // Model 0 keeps a facet count of zero, and model 1's valid facets are 0 to 2, which makes facet
  // 3 the first one out of range.
  models[1].facet_count = 3;
  ODMModel* kept_models = outdoor_map.models;
  const int32_t kept_count = outdoor_map.model_count;
  // The map is global while the models and facets here are local arrays, so its pointers and count
  // are kept and put back at the end.
  const ODMModelBuffers kept_buffers = outdoor_map.buffers(1);
  outdoor_map.models = models;
  outdoor_map.model_count = 2;
  outdoor_map.buffers(1) = ODMModelBuffers{};
  outdoor_map.buffers(1).facets = facets;
  map_kind = MAP_KIND_OUTDOOR;
  struct Case {
    int model, facet;
    bool runs;
    const char* what;
  };
  const Case cases[] = {
      {1, 1, true, "a facet with an event"},
      {1, 2, false, "a fluid facet"},
      {1, 0, false, "a facet without an event"},
      {1, 3, false, "a facet beyond the model's count"},
      {2, 1, false, "a model beyond the map's count"},
      {0, 1, false, "a model without facet buffers"},
  };
  for (const Case& c : cases) {
    buffer_.assign(640 * 480, 0xFFFF0000u);
    event_activator = 0;
    // The facet number takes the low six bits and the model number those above: model 1, facet 2
    // gives 66.
    const int32_t id = make_object_id(OBJECT_ID_FACET, (c.model << 6) | c.facet);
    paint(at(300, id), 200, 240);
    paint(at(400, decoration_object_id(1)), 240, 280);
    interact_with_object_in_front();
    // A facet that does not run hands the key to the chest, so something runs in every case and
    // the expected id tells which.
    EXPECT_EQ(event_activator, c.runs ? id : decoration_object_id(1)) << c.what;
  }
  outdoor_map.models = kept_models;
  outdoor_map.model_count = kept_count;
  outdoor_map.buffers(1) = kept_buffers;
}

TEST_F(InteractTest, TheNameOfWhatIsInFrontWithin512) {
  const int a = add_actor(ACTOR_STANDING);
  std::snprintf(actors[a].name, sizeof actors[a].name, "%s", "Goblin");
  const int nameless = add_actor(ACTOR_STANDING);
  struct Case {
    int depth;
    int32_t named;
  };
  // The window: columns 188-287 and rows 129-228 around the view's centre (238, 179).
  for (const Case& c : {Case{512, actor_object_id(a)}, Case{513, 0}}) {
    buffer_.assign(640 * 480, 0xFFFF0000u);
    // Cleared for each case, or the second would still see the name written by the first.
    hint_text[0] = 0;
    paint(at(100, actor_object_id(nameless)), 230, 240, 150, 160);  // nearer, but without a name
    paint(at(c.depth, actor_object_id(a)), 250, 260, 170, 180);
    EXPECT_EQ(name_of_object_in_front(), c.named) << c.depth;
    EXPECT_STREQ(hint_text, c.named ? "Goblin" : "") << c.depth;
  }
  // Outside the window nothing is seen.
  buffer_.assign(640 * 480, 0xFFFF0000u);
  // Column 288 and, in the next block, row 229 are the first ones past the window, so the blocks
  // touch its edges from outside.
  paint(at(100, actor_object_id(a)), 288, 300, 170, 180);
  paint(at(100, actor_object_id(a)), 250, 260, 229, 240);
  EXPECT_EQ(name_of_object_in_front(), 0);
}

TEST_F(InteractTest, HoveringThePanelNamesWhatIsInFrontAndButtonsShowTheirLabels) {
  CLockSet locks;
  CMouse pointer{locks};
  mouse = &pointer;
  status_text_expiry = 0;
  hint_text[0] = 0;
  mouse_hovered_object = 0;
  ui_action_queue.clear();
  const int a = add_actor(ACTOR_STANDING);
  std::snprintf(actors[a].name, sizeof actors[a].name, "%s", "Goblin");
  paint(at(300, actor_object_id(a)), 200, 280, 150, 200);
  // The main screen with a labelled button and one with a hover action on the panel.
  UiWindow screen_window;
  screen_window.x = 0, screen_window.y = 0, screen_window.width = 640, screen_window.height = 480;
  screen_window.right = 639, screen_window.bottom = 479;
  UiButton labelled, acting;
  labelled.x = 480, labelled.y = 400, labelled.width = 20, labelled.height = 20, labelled.right = 499,
  labelled.bottom = 419;
  std::snprintf(labelled.label, sizeof labelled.label, "%s", "Rest");
  // The copy is taken before the buttons are linked, so acting.next stays null and ends the list.
  // Copying after the link would make acting point to itself.
  acting = labelled;
  acting.x = 520, acting.right = 539;
  acting.hover_action = 92;
  labelled.next = &acting;
  screen_window.first_button = &labelled;
  UiWindow* kept = main_screen_window;
  main_screen_window = &screen_window;

  struct Step {
    int x, y;
    const char* hint;
    int32_t hovered;
    bool cleared;
    const char* what;
  };
  // The steps run in order and build on each other: the hint carries over, so "Rest" on the second
  // button is what the first one left. The hint column is not compared where cleared is set, as an
  // empty hint is expected there.
  const Step steps[] = {
      {600, 100, "Goblin", actor_object_id(a), false, "right of the view: the thing in front"},
      {200, 200, "Goblin", 0, true, "over the view: nothing named, the hint cleared once"},
      {100, 400, "Goblin", actor_object_id(a), false, "below the view, off the buttons"},
      {490, 410, "Rest", 1, false, "on a labelled button"},
      {530, 410, "Rest", 1, false, "on a button with a hover action: posted, no label"},
      {467, 351, "Rest", 0, true, "the view's last pixel"},
  };
  for (const Step& s : steps) {
    // Reset before each step, so the check below sees only a redraw asked for by this step.
    status_redraw = false;
    pointer.set_position(s.x, s.y);
    update_mouse_hover();
    if (s.cleared) EXPECT_STREQ(hint_text, "") << s.what;
    else EXPECT_STREQ(hint_text, s.hint) << s.what;
    EXPECT_EQ(mouse_hovered_object, s.hovered) << s.what;
    EXPECT_EQ(status_redraw, s.cleared) << s.what;
  }
  // Of the six steps only the one on the second button posts an action.
  ASSERT_EQ(ui_action_queue.count, 1);
  EXPECT_EQ(ui_action_queue.entries[0].id, 92);
  // A screen over the game: nothing.
  ui_state = UI_TITLE;
  // This is the first step's position, which named the goblin while no screen was up.
  pointer.set_position(600, 100);
  update_mouse_hover();
  EXPECT_EQ(mouse_hovered_object, 0);
  // The window, its buttons and the pointer are locals, so the globals must let go of them before
  // the test ends.
  main_screen_window = kept;
  mouse = nullptr;
  ui_action_queue.clear();
}

}  // namespace
