/*
 * Runs the two settings screens, from opening to clean-up. Opening loads the pictures, swaps the
 * current window for a new one and lays out buttons whose action and parameter come back to the
 * change functions here. Those write straight into the settings and apply sound or gamma at once,
 * while the draw functions read the same settings again and so need no notice of a change. Leaving
 * releases the pictures, stores the values in the registry and forgets the arrow buttons. Pictures
 * must be loaded before the buttons are added, because some buttons take their size from them.
 */
#include "interface/OptionsScreens.h"

#include <algorithm>
#include <initializer_list>

#include "creatures/PartyMovement.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/GammaControl.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/GameFlags.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiWindow.h"
#include "party/Party.h"

namespace {

constexpr int kGammaSound = 21;
constexpr int kSoundVolumeSound = 218;
constexpr int kMusicVolumeSound = 217;
constexpr int kVoiceVolumeSound = 5788;
// The left edge of the slider's click area, which slider_level measures from; it must agree with
// the x of the slider buttons, 263 in the controls and 42 in the video options.
constexpr int kSoundSliderLeft = 263;
constexpr int kGammaSliderLeft = 42;

// The slider pictures: level n shows the n-th ("convol10" for 0 ... "convol00" for 9).
constexpr const char* kSliderPictures[10] = {"convol10", "convol20", "convol30", "convol40", "convol50",
                                             "convol60", "convol70", "convol80", "convol90", "convol00"};
constexpr const char* kControlsPictures[] = {"ControlBG", "con_16x",  "con_32x",  "con_ArrL", "con_ArrR",
                                             "con_Smoo",  "option04", "option03", "option02", "option01"};
constexpr const char* kVideoPictures[] = {"optvid",   "opvdH-bs", "opvdH-cl", "opvdH-tn", "con_ArrL",
                                          "con_ArrR", "opvdG-bs", "opvdG-cl", "opvdG-tn"};

// The arrows of the three volume rows (sound, music, voices) and of the gamma row, for press
// feedback.
struct Arrows {
  // Points to a button of the open window and does not own it, so it is reset when the screen is
  // left; feedback accepts null.
  UiButton* left = nullptr;
  UiButton* right = nullptr;
};
Arrows volume_arrows[3];
Arrows gamma_arrows;

LODTexture* load(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// Looks up a picture without loading it, so drawing and measuring give nothing or 0 for a picture
// that the open function has not loaded.
LODTexture* loaded(const char* name) {
  const int slot = icons_archive.find(name);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

int width_of(const char* name) {
  const LODTexture* t = loaded(name);
  return t ? t->width : 0;
}
int height_of(const char* name) {
  const LODTexture* t = loaded(name);
  return t ? t->height : 0;
}

void draw_at(int x, int y, const char* name) {
  if (const LODTexture* t = loaded(name)) screen.DrawTexture(x, y, t);
}

// The in_use test lets a picture that is absent or already released pass without a second release.
void release(const char* name) {
  const int slot = icons_archive.find(name);
  if (slot >= 0 && icons_archive.texture(slot).in_use()) icons_archive.texture(slot).release();
}

// The screens open in the place of the one shown (the game menu, or each other).
UiWindow* open_screen(int mode, int kind) {
  ui_action_queue.cut();
  if (current_window && current_window->in_use()) close_window(current_window);
  current_window = nullptr;
  render_view_once = true;
  ui_state = mode;
  current_window = open_window(0, 0, 640, 480, kind, 0);
  return current_window;
}

int pointer_x() {
  int x = 0, y = 0;
  mouse_position(x, y);
  return x;
}

void feedback(UiButton* arrow, bool silent) {
  if (arrow) open_press_feedback(WINDOW_FEEDBACK, arrow, silent ? 1 : 0);
}

void play(int id, int volume = 0) { sound_system.play_sound(id, -1, 0, -1, 0, 0, volume, 0); }

// Gamma can be changed only in full screen with a supporting gamma control. Buttons and drawing
// both ask this, so the slider is shown under the same condition that makes it clickable.
bool gamma_offered() {
  return !screen.windowed && display_gamma && display_gamma->is_supported();
}

void apply_gamma() {
  if (display_gamma) display_gamma->set_gamma(gamma_of_position(user_options.gamma_position));
}

}  // namespace

// The clamp keeps a stored level outside 0-9 from giving a negative or excessive volume. Level 5
// gives 0.55 and level 9 gives 0.99, so full volume stays just under 1.
float volume_factor(int level) { return 0.11f * static_cast<float>(std::clamp(level, 0, 9)); }

int slider_level(int x, int left) {
  // Left of the slider's start counts as 0 (a plain division would round -16..-1 to 0 and give
  // negative levels further left).
  if (x < left) return 0;
  // Each level is 17 pixels wide. With left 263, x 300 gives 37 / 17 = 2; the last pixels of the
  // 172 wide slider, such as x 434, give 171 / 17 = 10 and are held at 9.
  return std::min((x - left) / 17, 9);
}

int32_t turn_delta_of_step(int32_t step) { return step == 0 ? 3 : step == 64 ? 2 : 1; }

// Positions 0-9 cover 0.6 to 1.5, and position 4 is the neutral 1.0.
float gamma_of_position(int position) { return 0.1f * static_cast<float>(position) + 0.6f; }

void open_controls_screen() {
  for (const char* name : kControlsPictures) load(name);
  for (const char* name : kSliderPictures) load(name);
  UiWindow* w = open_screen(UI_OPTIONS, WINDOW_OPTIONS);
  if (!w) return;
  // The turn buttons carry the step itself as their parameter: 128, 64 or 0 for smooth turning.
  // The same three values are tested in draw_controls_screen.
  add_button(w, 22, 270, width_of("con_16x"), height_of("con_16x"), BUTTON_RECTANGLE, 0, ACTION_TURN_SPEED, 128, 0, "");
  add_button(w, 93, 270, width_of("con_32x"), height_of("con_32x"), BUTTON_RECTANGLE, 0, ACTION_TURN_SPEED, 64, 0, "");
  add_button(w, 164, 270, width_of("con_Smoo"), height_of("con_Smoo"), BUTTON_RECTANGLE, 0, ACTION_TURN_SPEED, 0, 0,
             "");
  add_button(w, 20, 303, width_of("option01"), height_of("option01"), BUTTON_RECTANGLE, 0, ACTION_WALK_SOUNDS, 0, 0,
             "");
  add_button(w, 128, 303, width_of("option02"), height_of("option02"), BUTTON_RECTANGLE, 0, ACTION_SHOW_DAMAGE, 0, 0,
             "");
  add_button(w, 20, 325, width_of("option03"), height_of("option03"), BUTTON_RECTANGLE, 0, ACTION_ALWAYS_RUN, 0, 0,
             "");
  add_button(w, 128, 325, width_of("option04"), height_of("option04"), BUTTON_RECTANGLE, 0, ACTION_FLIP_ON_EXIT, 0, 0,
             "");
  const int actions[3] = {ACTION_SOUND_VOLUME, ACTION_MUSIC_VOLUME, ACTION_VOICE_VOLUME};
  const int rows[3] = {162, 216, 270};
  for (int k = 0; k < 3; ++k) {
    // The three buttons of a row share one action and differ by parameter: 4 for the left arrow, 5
    // for the right, 0 for the slider between them. The slider covers x 263 to 434 and so touches
    // the right arrow at 435 without overlapping it.
    volume_arrows[k].left =
        add_button(w, 243, rows[k], 16, 16, BUTTON_RECTANGLE, 0, actions[k], 4, 0, "", {loaded("con_ArrL")});
    volume_arrows[k].right =
        add_button(w, 435, rows[k], 16, 16, BUTTON_RECTANGLE, 0, actions[k], 5, 0, "", {loaded("con_ArrR")});
    add_button(w, 263, rows[k], 172, 17, BUTTON_RECTANGLE, 0, actions[k], 0, 0, "");
  }
  add_button(w, 241, 302, 214, 40, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, shell_game_text(619));
  add_button(w, 19, 140, 214, 40, BUTTON_RECTANGLE, 0, ACTION_KEY_BINDINGS, 0, 'K', "");
  add_button(w, 19, 194, 214, 40, BUTTON_RECTANGLE, 0, ACTION_VIDEO_OPTIONS, 0, 'V', "");
}

void draw_controls_screen(UiWindow&) {
  // This picture is not among those the screen loads or releases, so it appears only while the
  // archive already holds it.
  draw_at(8, 8, "options");
  draw_at(8, 132, "ControlBG");
  // ControlBG is the base; the pictures from here on mark the active choices, so an option that is
  // off simply leaves the base visible.
  if (party_turn_step == 0)
    draw_at(164, 270, "con_Smoo");
  else if (party_turn_step == 64)
    draw_at(93, 270, "con_32x");
  else if (party_turn_step == 128)
    draw_at(22, 270, "con_16x");
  if (user_options.walk_sound) draw_at(20, 303, "option01");
  if (user_options.show_damage) draw_at(128, 303, "option02");
  if (user_options.flip_on_exit) draw_at(128, 325, "option04");
  if (user_options.always_run) draw_at(20, 325, "option03");
  const int levels[3] = {user_options.sound_level, user_options.music_level, user_options.voice_level};
  const int rows[3] = {162, 216, 270};
  for (int k = 0; k < 3; ++k) {
    const int level = std::clamp(levels[k], 0, 9);
    // The knob picture moves with the level: level 0 at x 265, level 9 at 265 + 153 = 418. The 17
    // pixel step has to match slider_level, or the knob would not land where the player clicked.
    draw_at(265 + 17 * level, rows[k], kSliderPictures[level]);
  }
}

// The level is changed through a reference into user_options, so nothing has to be copied back. A
// param1 other than 0, 4 or 5 leaves the level alone but still applies it and plays the sample.
void change_volume(int action, int param1) {
  const int row = action == ACTION_SOUND_VOLUME ? 0 : action == ACTION_MUSIC_VOLUME ? 1 : 2;
  int32_t& level = row == 0 ? user_options.sound_level : row == 1 ? user_options.music_level : user_options.voice_level;
  if (param1 == 4) {
    level = std::max(level - 1, 0);
    feedback(volume_arrows[row].left, true);
  } else if (param1 == 5) {
    level = std::min(level + 1, 9);
    feedback(volume_arrows[row].right, false);
  } else if (param1 == 0) {
    level = slider_level(pointer_x(), kSoundSliderLeft);
  }
  const float factor = volume_factor(level);
  if (row == 0) {
    // The master volume is set before the sample plays, so the player hears the new level. Level 5
    // gives 0.55 x 128 = 70 after truncation.
    sound_system.set_master_volume(static_cast<int32_t>(factor * 128.0f));
    play(kSoundVolumeSound);
  } else if (row == 1) {
    // The music sample gets its volume as an argument on a scale of 64, the same value that
    // set_cd_volume receives. Level 0 plays no sample but still sets the volume to 0.
    if (level != 0) play(kMusicVolumeSound, static_cast<int32_t>(factor * 64.0f));
    sound_system.set_cd_volume(static_cast<int32_t>(factor * 64.0f));
  } else if (level != 0) {
    // For voices no volume is set in the sound system here; the level is just stored, and the
    // sample is played at the matching loudness.
    play(kVoiceVolumeSound, static_cast<int32_t>(factor * 128.0f));
  }
}

void set_turn_step(int step) {
  party_turn_step = step;
  // Yaw 200 becomes 192 with step 64 (200 % 64 = 8) and 128 with step 128 (200 % 128 = 72). The
  // test for a step above 0 also prevents a remainder by zero.
  if (step > 0) party.yaw -= party.yaw % step;
}

void flip_option(int action) {
  switch (action) {
    case ACTION_WALK_SOUNDS: user_options.walk_sound = !user_options.walk_sound; break;
    case ACTION_SHOW_DAMAGE: user_options.show_damage = !user_options.show_damage; break;
    case ACTION_ALWAYS_RUN: user_options.always_run = !user_options.always_run; break;
    case ACTION_FLIP_ON_EXIT: user_options.flip_on_exit = !user_options.flip_on_exit; break;
    default: break;
  }
}

void leave_controls_screen() {
  for (const char* name : kControlsPictures) release(name);
  for (const char* name : kSliderPictures) release(name);
  icons_archive.trim_free_tail();
  registry_write_dword("soundflag", user_options.sound_level);
  registry_write_dword("musicflag", user_options.music_level);
  registry_write_dword("CharVoices", user_options.voice_level);
  registry_write_dword("WalkSound", user_options.walk_sound);
  registry_write_dword("ShowDamage", user_options.show_damage);
  registry_write_dword("graphicsmode", user_options.graphics_mode);
  registry_write_dword("valAlwaysRun", user_options.always_run);
  registry_write_dword("FlipOnExit", user_options.flip_on_exit);
  // The step is stored as a code from 1 to 3, not as the angle itself.
  registry_write_dword("TurnDelta", turn_delta_of_step(party_turn_step));
  gamma_preview.release();
  for (Arrows& a : volume_arrows) a = {};
}

void open_video_options() {
  for (const char* name : kVideoPictures) load(name);
  for (const char* name : kSliderPictures) load(name);
  UiWindow* w = open_screen(UI_VIDEO_OPTIONS, WINDOW_VIDEO_OPTIONS);
  // Cleared before the null check and before gamma_offered is asked, so the arrows stay null when
  // no gamma buttons are made.
  gamma_arrows = {};
  if (!w) return;
  add_button(w, 241, 302, 214, 40, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, "");
  // The three switches get buttons only under Direct3D. Without it draw_video_options puts the
  // opvdG pictures in the same rows, and clicks there find no switch.
  if (screen.use_d3d) {
    const int actions[3] = {ACTION_BLOOD_SPLATS, ACTION_COLORED_LIGHTS, ACTION_TINTING};
    for (int i = 0; i < 3; ++i) add_button(w, 19, 280 + 22 * i, 214, 18, BUTTON_RECTANGLE, 0, actions[i], 0, 0, "");
  }
  if (gamma_offered()) {
    gamma_arrows.left = add_button(w, 21, 161, 16, 16, BUTTON_RECTANGLE, 0, ACTION_GAMMA, 4, 0, "", {loaded("con_ArrL")});
    gamma_arrows.right =
        add_button(w, 213, 161, 16, 16, BUTTON_RECTANGLE, 0, ACTION_GAMMA, 5, 0, "", {loaded("con_ArrR")});
    add_button(w, 42, 162, 170, 18, BUTTON_RECTANGLE, 0, ACTION_GAMMA, 0, 0, "");
  }
}

void draw_video_options(UiWindow&) {
  draw_at(8, 8, "optvid");
  if (gamma_offered()) {
    const int position = std::clamp(int(user_options.gamma_position), 0, 9);
    // The knob starts at the slider's left edge, 42, and moves 17 pixels per position; position 9
    // stands at 195.
    draw_at(17 * position + 42, 162, kSliderPictures[position]);
    if (gamma_preview.pixels) screen.DrawImage(274, 169, &gamma_preview);
    if (font_smallnum)
      font_smallnum->draw_centered(FontWindow::of(22, 190, 232 - 22, 268 - 190), 0, 0, rgb_to_pixel16(255, 255, 155),
                                   shell_game_text(226), 3);
  }
  const bool d3d = screen.use_d3d;
  if (d3d) {
    if (game_flag(GAME_BLOOD_SPLATS)) draw_at(20, 281, "opvdH-bs");
    if (screen.colored_lights) draw_at(20, 303, "opvdH-cl");
    if (screen.tinting) draw_at(20, 325, "opvdH-tn");
  } else {
    draw_at(20, 281, "opvdG-bs");
    draw_at(20, 303, "opvdG-cl");
    draw_at(20, 325, "opvdG-tn");
  }
}

void flip_video_option(int action) {
  switch (action) {
    case ACTION_BLOOD_SPLATS:
      // The splats are one bit among the game object's flags, so it is toggled with an exclusive
      // or that leaves the other bits as they are.
      if (game_flags) *game_flags ^= GAME_BLOOD_SPLATS;
      break;
    case ACTION_COLORED_LIGHTS: screen.colored_lights = !screen.colored_lights; break;
    case ACTION_TINTING: screen.tinting = !screen.tinting; break;
    default: break;
  }
}

void change_gamma(int param1) {
  int32_t& position = user_options.gamma_position;
  if (param1 == 4) {
    // At either end the gamma is not applied again, but the arrow feedback and the sound still
    // follow. The raise branch also pulls a stored position above 9 back to 9.
    if (position - 1 >= 0) {
      --position;
      apply_gamma();
    }
    feedback(gamma_arrows.left, true);
  } else if (param1 == 5) {
    if (position + 1 < 10) {
      ++position;
      apply_gamma();
    } else {
      position = 9;
    }
    feedback(gamma_arrows.right, false);
  } else if (param1 == 0) {
    position = slider_level(pointer_x(), kGammaSliderLeft);
    apply_gamma();
  }
  play(kGammaSound);
}

void leave_video_options() {
  // The three switches are written only under Direct3D, and the gamma position only in full
  // screen, so a session without them keeps the values stored earlier.
  if (screen.use_d3d) {
    registry_write_dword("Colored Lights", screen.colored_lights ? 1 : 0);
    registry_write_dword("Tinting", screen.tinting ? 1 : 0);
    registry_write_dword("Bloodsplats", game_flag(GAME_BLOOD_SPLATS) ? 1 : 0);
  }
  if (!screen.windowed) registry_write_dword("GammaPos", user_options.gamma_position);
  gamma_preview.release();
  for (const char* name : kVideoPictures) release(name);
  for (const char* name : kSliderPictures) release(name);
  icons_archive.trim_free_tail();
  gamma_arrows = {};
}

void register_options_screens() {
  set_window_kind_handlers(WINDOW_OPTIONS, {nullptr, nullptr, draw_controls_screen});
  set_window_kind_handlers(WINDOW_VIDEO_OPTIONS, {nullptr, nullptr, draw_video_options});
}
