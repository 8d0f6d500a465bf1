// The controls, video options and key-binding screens through the dispatcher: the sliders' ends,
// a volume lowered at 0, the turn step's snap, the options written on leaving (no gamma and no
// "GammaPos" in a window), a shared key keeping the key-binding screen open, a rebinding moving the
// hot keys of the buttons on screen, and the triggers the bindings take on leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "creatures/PartyMovement.h"
#include "datagen/options_art.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/GammaControl.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/system/Settings.h"
#include "interface/KeyBindingScreen.h"
#include "interface/OptionsScreens.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "ui_art_fixture.h"

namespace {

class OptionsScreensTest : public ui_test::UiArtTest {
 protected:
  void SetUp() override {
    UiArtTest::SetUp();
    std::vector<std::pair<std::string, ui_test::Bytes>> entries = {
        {"pending", ui_test::texture_entry("pending", 4, 4, 1)},
        {"options", ui_test::texture_entry("options", 460, 344, 2)},
        {"resume1", ui_test::texture_entry("resume1", 214, 40, 3)}};
    static const std::vector<datagen::NamedEntry> art = datagen::make_options_art();  // made once
    for (const datagen::NamedEntry& e : art) entries.push_back({e.name, e.entry});
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    datagen::write_file(dir_ / "icons.lod", ui_test::icons_lod(entries));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    user_options = UserOptions{};
    key_bindings.set_defaults();
    capture_slot = -1;
    saved_windowed_ = screen.windowed;
    display_gamma = &gamma_;
    party_turn_step = 0;
  }
  void TearDown() override {
    display_gamma = nullptr;
    screen.windowed = saved_windowed_;
    if (key_bindings.mode != TEXT_ENTRY_NONE) key_bindings.end_text_entry(0);
    capture_slot = -1;
    key_bindings.set_defaults();
    party_turn_step = 0;
    UiArtTest::TearDown();
  }

  static UiWindow* window_of_kind(int kind) {
    for (UiWindow& w : ui_windows)
      if (w.in_use() && w.kind == kind) return &w;
    return nullptr;
  }
  static int buttons_with_action(const UiWindow* w, int action) {
    int n = 0;
    for (int i = 0; w && w->button_at(i); ++i) n += w->button_at(i)->click_action == action;
    return n;
  }
  // Waits for one key on a row of the shown page and types it.
  void rebind(int row, uint32_t key) {
    press(ACTION_KEY_BINDINGS_ROW, row);
    ASSERT_EQ(capture_slot, row + (key_binding_screen.page == 2 ? 14 : 0));
    key_bindings.on_char(int32_t(key));
    draw_key_binding_screen(*current_window);
  }

  // A display whose gamma can be set, recording the values set.
  struct RecordingGamma : CGammaControl {
    std::vector<float> values;
    bool is_supported() override { return true; }
    void set_gamma(float value) override { values.push_back(value); }
  };
  RecordingGamma gamma_;
  std::vector<float>& gammas = gamma_.values;
  int32_t saved_windowed_ = 1;
};

TEST_F(OptionsScreensTest, SlidersGiveLevelsZeroToNine) {
  const struct {
    int x, left, level;
  } cases[] = {{263, 263, 0}, {279, 263, 0}, {280, 263, 1}, {434, 263, 9}, {450, 263, 9}, {250, 263, 0},
               {42, 42, 0}, {211, 42, 9}, {58, 42, 0}, {59, 42, 1}};
  for (const auto& c : cases) EXPECT_EQ(slider_level(c.x, c.left), c.level) << c.x;
  // Clicked at the slider's right end, the sound level is 9, never 10.
  press(ACTION_MENU_OPTIONS);
  ASSERT_EQ(ui_state, UI_OPTIONS);
  mouse_x = 434;
  press(ACTION_SOUND_VOLUME, 0);
  EXPECT_EQ(user_options.sound_level, 9);
  mouse_x = 280;
  press(ACTION_MUSIC_VOLUME, 0);
  EXPECT_EQ(user_options.music_level, 1);
}

TEST_F(OptionsScreensTest, LoweringAtZeroKeepsZeroWithFeedback) {
  press(ACTION_MENU_OPTIONS);
  user_options.sound_level = 0;
  press(ACTION_SOUND_VOLUME, 4);
  EXPECT_EQ(user_options.sound_level, 0);
  const UiWindow* feedback = window_of_kind(WINDOW_FEEDBACK);
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->x, 243);  // the sound row's left arrow
  EXPECT_EQ(feedback->y, 162);
  user_options.voice_level = 9;
  press(ACTION_VOICE_VOLUME, 5);
  EXPECT_EQ(user_options.voice_level, 9);
}

TEST_F(OptionsScreensTest, TurnStepSnapsTheYawAndIsWrittenOnLeaving) {
  press(ACTION_MENU_OPTIONS);
  party.yaw = 100;
  press(ACTION_TURN_SPEED, 64);
  EXPECT_EQ(party.yaw, 64);
  EXPECT_EQ(party_turn_step, 64);
  party.yaw = 100;
  press(ACTION_TURN_SPEED, 0);  // smooth: the yaw stays
  EXPECT_EQ(party.yaw, 100);
  press(ACTION_TURN_SPEED, 128);
  EXPECT_EQ(party.yaw, 0);
  press(ACTION_ALWAYS_RUN);
  press(ACTION_FLIP_ON_EXIT);
  press(ACTION_FLIP_ON_EXIT);
  press(ACTION_WALK_SOUNDS);
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(registry_read_dword("TurnDelta", 0), 1);
  EXPECT_EQ(registry_read_dword("valAlwaysRun", 0), 1);
  EXPECT_EQ(registry_read_dword("FlipOnExit", 1), 0);
  EXPECT_EQ(registry_read_dword("WalkSound", 1), 0);
  EXPECT_EQ(turn_delta_of_step(0), 3);
  EXPECT_EQ(turn_delta_of_step(64), 2);
}

TEST_F(OptionsScreensTest, WindowedVideoOptionsOfferNoGammaAndWriteNoGammaPos) {
  registry_write_dword("GammaPos", 7);
  screen.windowed = 1;
  press(ACTION_MENU_OPTIONS);
  press(ACTION_VIDEO_OPTIONS);
  ASSERT_EQ(ui_state, UI_VIDEO_OPTIONS);
  EXPECT_EQ(buttons_with_action(current_window, ACTION_GAMMA), 0);
  press(ACTION_ESCAPE);
  EXPECT_EQ(registry_read_dword("GammaPos", 0), 7);
  // Full screen: the arrows and the slider, the gamma applied, the position written.
  screen.windowed = 0;
  press(ACTION_MENU_OPTIONS);
  press(ACTION_VIDEO_OPTIONS);
  EXPECT_EQ(buttons_with_action(current_window, ACTION_GAMMA), 3);
  sounds.clear();
  press(ACTION_GAMMA, 5);
  EXPECT_EQ(user_options.gamma_position, 5);
  ASSERT_EQ(gammas.size(), 1u);
  EXPECT_FLOAT_EQ(gammas[0], 1.1f);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 21), sounds.end());
  user_options.gamma_position = 9;
  press(ACTION_GAMMA, 5);
  EXPECT_EQ(user_options.gamma_position, 9);
  press(ACTION_ESCAPE);
  EXPECT_EQ(registry_read_dword("GammaPos", 0), 9);
}

TEST_F(OptionsScreensTest, SharedKeyKeepsTheScreenThenRebindingMovesHotKeys) {
  // Two buttons below whose hot key is the quest key.
  UiWindow* below = open_window(0, 0, 100, 100, WINDOW_PLAIN, 0);
  UiButton* quest1 = add_button(below, 0, 0, 10, 10, BUTTON_RECTANGLE, 0, 1, 0, 'Q', "");
  UiButton* quest2 = add_button(below, 20, 0, 10, 10, BUTTON_RECTANGLE, 0, 1, 0, 'Q', "");
  press(ACTION_MENU_OPTIONS);
  press(ACTION_KEY_BINDINGS);
  ASSERT_EQ(ui_state, UI_KEY_BINDINGS);
  // Forward on "A", the attack's key: both rows are marked and Escape keeps the screen.
  rebind(0, 'A');
  EXPECT_TRUE(key_binding_screen.duplicate[0]);
  EXPECT_TRUE(key_binding_screen.duplicate[8]);
  sounds.clear();
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_KEY_BINDINGS);
  EXPECT_NE(window_of_kind(WINDOW_KEY_BINDINGS), nullptr);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 27), sounds.end());
  // A second row while one waits: sound 27.
  press(ACTION_KEY_BINDINGS_ROW, 1);
  sounds.clear();
  press(ACTION_KEY_BINDINGS_ROW, 2);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 27), sounds.end());
  key_bindings.on_char('K');
  draw_key_binding_screen(*current_window);
  // Forward on "W" clears the clash; the quest (row 13) moves to "J".
  rebind(0, 'W');
  rebind(13, 'J');
  EXPECT_FALSE(key_binding_screen.duplicate[0]);
  press(ACTION_ESCAPE);
  EXPECT_EQ(ui_state, UI_GAME);
  EXPECT_EQ(key_bindings.key(0), uint32_t('W'));
  EXPECT_EQ(key_bindings.key(13), uint32_t('J'));
  EXPECT_EQ(quest1->hot_key, 'J');
  EXPECT_EQ(quest2->hot_key, 'J');
  // Held: 0-3, 25, 26; pressed: the others.
  for (int a = 0; a < kBoundActionsShown; ++a)
    EXPECT_EQ(key_bindings.on_press[a], (a <= 3 || a == 25 || a == 26) ? 0u : 1u) << a;
}

TEST_F(OptionsScreensTest, RowColours) {
  KeyBindingScreenState& s = key_binding_screen;
  s = KeyBindingScreenState{};
  s.edited_row = 3;
  s.duplicate[5] = true;
  s.pulse = 120;
  EXPECT_EQ(key_row_colour(3, 1501), rgb_to_pixel16(225, 205, 35));  // the edited row blinks
  EXPECT_EQ(key_row_colour(3, 1500), rgb_to_pixel16(15, 0, 0));
  EXPECT_EQ(key_row_colour(5, 0), rgb_to_pixel16(120, 0, 0));        // a shared key pulses
  EXPECT_EQ(key_row_colour(4, 0), rgb_to_pixel16(255, 255, 255));
  // The pulse climbs by 15 to 255 and falls back to 15.
  UiWindow* w = open_window(0, 0, 640, 480, WINDOW_KEY_BINDINGS, 0);
  s = KeyBindingScreenState{};
  std::vector<int> pulses;
  for (int i = 0; i < 40; ++i) {
    draw_key_binding_screen(*w);
    pulses.push_back(s.pulse);
  }
  EXPECT_EQ(pulses[16], 255);
  EXPECT_EQ(pulses[17], 240);
  EXPECT_EQ(pulses[0], 15);
  EXPECT_EQ(pulses[32], 15);
  EXPECT_EQ(pulses[33], 30);
}

TEST_F(OptionsScreensTest, DefaultsMoveHotKeysBack) {
  key_bindings.set(13, 'J', 1);
  UiWindow* below = open_window(0, 0, 100, 100, WINDOW_PLAIN, 0);
  UiButton* quest = add_button(below, 0, 0, 10, 10, BUTTON_RECTANGLE, 0, 1, 0, 'J', "");
  press(ACTION_MENU_OPTIONS);
  press(ACTION_KEY_BINDINGS);
  sounds.clear();
  press(ACTION_KEY_BINDINGS_DEFAULTS);
  EXPECT_EQ(quest->hot_key, 'Q');
  EXPECT_EQ(key_binding_screen.edited_keys[13], uint32_t('Q'));
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 219), sounds.end());
}

}  // namespace
