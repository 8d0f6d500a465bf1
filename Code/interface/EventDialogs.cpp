/*
 * Opens, draws and closes the full-screen dialogs for map changes, edge-of-map travel and script
 * questions. Requests wait in globals until open_requested_event_dialog takes them; the openers
 * pause the game timer and fill the state kept here, which the window kind's draw handler then
 * reads each frame. The two map dialogs share one window pointer and one pair of pictures, so
 * load_dialog_pictures drops the old pair before it loads a new one. The question window instead
 * ends from its own drawing: once the entry is finished it closes, runs the remembered event from
 * its step and takes up whatever that script requested.
 */
#include "interface/EventDialogs.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "creatures/PartyMovement.h"
#include "engine/data/Font.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "interface/GameFrame.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

TransitionState transition_state;

namespace {

constexpr int kBackgroundIndex = 2;  // "evt02"
constexpr int kPanelX = 477;
constexpr int kPanelWidth = 640 - kPanelX;
constexpr int kIconX = 521, kIconY = 38;
constexpr int kFrameX = 518, kFrameY = 35;
constexpr int kTextX = 483, kTextWidth = 152;
constexpr uint16_t kWhite = 0xFFFF;

// The order matters: dungeon_entry_index returns the position plus one, the open dialog keeps that
// number as its house value, and transition_text is looked up by it. Moving or inserting a name
// shifts the texts of those after it.
constexpr const char* kDungeons[] = {"mdt12.blv", "d18.blv",   "mdt14.blv", "d37.blv",   "mdk01.blv", "mdt01.blv",
                                     "mdr01.blv", "mdt10.blv", "mdt09.blv", "mdt15.blv", "mdt11.blv"};

// The pictures of the open map dialog: the background and the icon.
DialogPicture dialog_background, dialog_icon;
UiWindow* map_dialog = nullptr;

// The question window and what it resumes.
UiWindow* question_window = nullptr;
// Written by open_question and read back when the window closes; the source has to be kept because
// the global one is set to 0 after each resumed run.
int32_t question_event = 0, question_step = 0, question_source = 0;

void load_dialog_pictures(int icon) {
  release_dialog_picture(dialog_background);
  release_dialog_picture(dialog_icon);
  const int skin = current_skin();
  char name[32];
  // The skin picks the suffix: skin 0 gives "evt02-b", skin 2 gives "evt02-c", and any other skin
  // plain "evt02".
  std::snprintf(name, sizeof name, "evt%02d%s", kBackgroundIndex, skin == 0 ? "-b" : skin == 2 ? "-c" : "");
  dialog_background = load_dialog_picture(name);
  dialog_icon = load_dialog_picture(transition_icon_name(icon));
}

// The map table's name of a map file, null when the table does not list it.
const char* listed_map_name(const char* file_name) {
  // Row 0 counts as not found. A listed row without a name gives an empty string instead of null,
  // so callers can still tell it from an unlisted map.
  const int row = map_stats.find_by_file_name(file_name);
  return row ? (map_stats.maps[row].name ? map_stats.maps[row].name : "") : nullptr;
}

// A game text with one map name through the text library.
std::string map_text(int listed_text, int unlisted_text, const char* map_file) {
  const char* name = listed_map_name(map_file);
  // An unlisted map has no name to insert, so its text is returned as it stands and must not
  // expect an argument.
  if (!name) return game_text(unlisted_text);
  char line[400];
  _snprintfex(line, sizeof line, game_text(listed_text), name);
  return line;
}

// A map name beginning with '0' means the move stays on the current map; the opener stores "0" for
// a null name.
bool this_map(const char* name) { return name[0] == '0'; }

bool house_movie_open() { return video_player.is_open() && video_player.mode == 1; }
// The open transition dialog opened the house movie (one open before it stays when it closes).
bool movie_opened_here = false;

// The panel: background, the character frame with the icon, the two buttons' pictures, a map
// name at the top and a text centred in the box below the icon.
void draw_panel(const char* top_name, const char* text) {
  screen.DrawTexture(kPanelX, 0, dialog_background.texture);
  screen.DrawTextureTransparent(kFrameX, kFrameY, skin_texture(SKIN_PORTRAIT_FRAME));
  if (dialog_icon.texture) screen.DrawTexture(kIconX, kIconY, dialog_icon.texture);
  if (cancel_button && cancel_button->texture_count > 0) screen.DrawTexture(556, 451, cancel_button->textures[0]);
  if (confirm_button && confirm_button->texture_count > 0) screen.DrawTexture(476, 451, confirm_button->textures[0]);
  const FontWindow panel = FontWindow::of(kPanelX, 0, kPanelWidth, 480);
  if (top_name && top_name[0] && font_create) font_create->draw_centered(panel, 0, 6, kWhite, top_name, 3);
  if (text && text[0] && font_arrus) {
    const FontWindow box = FontWindow::of(kTextX, 0, kTextWidth, 480);
    const int height = font_arrus->text_height(text, box, 0);
    // Centres the text in the 212 rows from y 101: a height of 100 starts at 56 + 101 = 157. A
    // text taller than 212 rows starts above 101, for example at 91 for a height of 232.
    font_arrus->draw_centered(box, 0, (212 - height) / 2 + 101, kWhite, text, 3);
  }
}

}  // namespace

DialogPicture load_dialog_picture(const char* name) {
  if (!name || !name[0]) return {};
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  // The slot is loaded first and texture_was_resident read straight after, so the flag still
  // speaks of this picture. It decides whether release_dialog_picture may free the texture.
  return {&icons_archive.texture(slot), !texture_was_resident};
}

void release_dialog_picture(DialogPicture& picture) {
  if (picture.loaded_here && picture.texture) picture.texture->release();
  // Emptying the record makes a second release harmless, which load_dialog_pictures relies on when
  // nothing was open before.
  picture = {};
}

int dungeon_entry_index(const char* map_name) {
  if (!map_name) return 0;
  for (int i = 0; i < int(std::size(kDungeons)); ++i)
    if (lod_name_compare(map_name, kDungeons[i]) == 0) return i + 1;
  return 0;
}

// ---- the transition dialog ----

void open_transition_dialog(int house, int icon, int32_t x, int32_t y, int32_t z, int32_t yaw, int32_t pitch,
                            int32_t speed_z, const char* map_name) {
  TransitionState& t = transition_state;
  t = TransitionState{x, y, z, yaw, pitch, speed_z, {}, house, icon};
  // A name longer than 19 characters is cut to fit, and the cut name is what the dungeon lookup
  // and the drawing then see.
  std::snprintf(t.map_name, sizeof t.map_name, "%s", map_name ? map_name : "0");
  game_timer.pause();
  sound_system.stop_all();
  load_dialog_pictures(icon);
  const char* target = this_map(t.map_name) ? current_map_name : t.map_name;
  // Looked up by the stored name, not by the target: a move within the current map ("0") counts as
  // no special dungeon even when the party stands in one.
  const int dungeon = dungeon_entry_index(t.map_name);
  std::string title;
  // With no house and an ordinary current map the title names the map being left (text 410); in
  // the other cases it names the target (text 411).
  if (house == 0 && dungeon_entry_index(current_map_name) == 0)
    title = map_text(410, 79, current_map_name);
  else
    title = map_text(411, 73, target);
  // A house's movie shows in the view beside the dialog, its first frame at once.
  if (house != 0 && dungeon == 0) {
    const HouseMovie* row = house_movie_of(house);
    if (row && row->movie && row->movie[0]) movie_opened_here = video_player.open_house_movie(row->movie, 1) != 0;
  }
  map_dialog = open_window(0, 0, 640, 480, WINDOW_MAP_EXIT_VIDEO, 0, 0, title.c_str());
  if (house != 0) play_house_sound(house, 1);  // the owner's greeting, when the house has a voice
  if (map_kind == MAP_KIND_INDOOR && active_player >= 1 && active_player <= Party::kMembers &&
      (party.flags & 0x30) != 0)
    party.players[active_player - 1].play_reaction(47);
  // Replaced only at the end, because the movie and the greeting above need the real house number.
  // From here on the drawing finds the dungeon's text by its list position.
  if (dungeon) t.house = dungeon;
}

void draw_transition_dialog(UiWindow&) {
  const TransitionState& t = transition_state;
  const bool special = dungeon_entry_index(t.map_name) != 0;
  const char* target = this_map(t.map_name) ? current_map_name : t.map_name;
  // The heading is the target while a house movie plays or for a special dungeon on another map;
  // otherwise it is the map the party is on.
  const char* top = (house_movie_open() || (special && !this_map(t.map_name))) ? target : current_map_name;
  const char* top_name = listed_map_name(top);
  std::string text;
  if (t.house != 0) {
    const char* transition = transition_text(t.house);
    if (transition) {
      text = transition;
    } else {
      // Drawing runs every frame, so the last reported house is remembered and a missing text is
      // reported once, not once per frame.
      static int32_t reported_house = -1;
      if (reported_house != t.house) {
        reported_house = t.house;
        CFatalException::report("No transition text found!", "Events", __LINE__);
      }
    }
  } else if (top_name) {
    text = map_text(409, 409, top);
  }
  draw_panel(top_name, text.c_str());
}

// ---- the travel dialog ----

void open_travel_dialog() {
  game_timer.pause();
  load_dialog_pictures(8);
  map_dialog = open_window(0, 0, 640, 480, WINDOW_MAP_EXIT, 0, 0, map_text(410, 79, current_map_name).c_str());
}

// The deductions add up: 5 base days with professions 5 and 6 in the party give 5 - 1 - 2 = 2.
// With all four the sum is 7, so the same 5 days would give -2 and are raised to 1.
int travel_days() {
  int days = travel_base_days;
  if (party_has_npc_profession(5)) days -= 1;
  if (party_has_npc_profession(6)) days -= 2;
  if (party_has_npc_profession(7)) days -= 3;
  if (party_has_npc_profession(44)) days -= 1;
  return days < 1 ? 1 : days;
}

void draw_travel_dialog(UiWindow&) {
  char beyond[20] = {};
  // This call must come before travel_days, as it also leaves the base days of the journey.
  // Without a neighbouring map, or with one the map table does not list, nothing is drawn.
  if (!adjacent_outdoor_map(current_map_name, party.x, party.y, beyond, sizeof beyond)) return;
  const char* name = listed_map_name(beyond);
  if (!name) return;
  const int days = travel_days();
  char line[600];
  // One day has its own text (663) and more days share 128; both are given the days first and the
  // name second.
  _snprintfex(line, sizeof line, game_text(days == 1 ? 663 : 128), days, name);
  std::string text = line;
  text += "\n \n";
  text += map_text(126, 126, current_map_name);
  draw_panel(listed_map_name(current_map_name), text.c_str());
}

void close_map_dialog() {
  // The pointer may outlive its window, so its use and kind are checked before closing. When they
  // do not match, only the pointer is dropped and another window in that place is left alone.
  if (!map_dialog || !map_dialog->in_use() ||
      (map_dialog->kind != WINDOW_MAP_EXIT && map_dialog->kind != WINDOW_MAP_EXIT_VIDEO)) {
    map_dialog = nullptr;
    return;
  }
  close_window(map_dialog);
  map_dialog = nullptr;
  // A movie that was already playing when the dialog opened is left running.
  if (movie_opened_here && house_movie_open()) video_player.close();
  movie_opened_here = false;
  release_dialog_picture(dialog_background);
  release_dialog_picture(dialog_icon);
  game_timer.resume();
}

// ---- the question window ----

namespace {

// The question window with the script source it restores and whether the sounds stop, as the
// command found them (a request is carried out after its script has ended).
void open_question(int event_id, int step, int kind, int32_t source, bool stop_sounds) {
  // A second request while a question is open is dropped, so the event and step already remembered
  // are not overwritten.
  if (question_window && question_window->in_use() && question_window->kind == WINDOW_EVENT_QUESTION) return;
  if (party.flags & PARTY_FLAG_WORLD_CHANGED) draw_game_frame();
  if (stop_sounds) sound_system.stop_all();
  game_timer.pause();
  action_timer.pause();
  question_event = event_id;
  question_step = step;
  question_source = source;
  question_window = open_window(0, 0, 640, 480, WINDOW_EVENT_QUESTION, kind);
  static constexpr int kPortraitX[4] = {61, 177, 292, 407};
  // The four portraits stay clickable under the question; each button passes the 1-based member
  // and answers to the keys '1' to '4'.
  for (int i = 0; i < 4; ++i)
    add_button(question_window, kPortraitX[i], 424, 31, 40, BUTTON_ELLIPSE, ACTION_HINT_PORTRAIT,
               ACTION_SELECT_CHARACTER, i + 1, '1' + i, "");
}

}  // namespace

void open_event_question_window(int event_id, int step, int kind) {
  // Sounds stop only for an event started from its beginning. A resumed event runs with
  // event_start_step set to its step, so a question further down a chain lets them play on.
  open_question(event_id, step, kind, global_event_source, event_start_step == 0);
}

void draw_event_question_window(UiWindow& window) {
  if (!event_message_text[0]) {
    if (const char* text = house_screen.topic_text)
      std::snprintf(event_message_text, sizeof event_message_text, "%s", text);
  }
  if (event_message_text[0] && font_arrus) {
    Font* font = font_arrus;
    const FontWindow box = FontWindow::of(8, 0, 460, 480);
    int height = font->text_height(event_message_text, box, 0);
    // The box grows upward from a fixed bottom, so a height of 338 or more (345 - 338 = 7) would
    // reach the top of the view. Such a text is set in the other font and measured again, because
    // the box and the text position both depend on the height.
    if (345 - height <= 7 && font_create) {
      font = font_create;
      height = font->text_height(event_message_text, box, 0);
    }
    draw_framed_box(8, 347 - height, 460, height);
    font->draw_text(FontWindow::of(8, 354 - height, 460, height), 0, 0, kWhite, event_message_text);
  }
  screen.DrawImage(0, 352, skin_picture(SKIN_STATUS_BACKGROUND));
  switch (window.entry_state) {
    case ENTRY_STATE_EDITING:
      if (window.param == EVENT_ASK_QUESTION) {
        if (!font_lucida) return;
        // Room for both texts, the space between them and the terminating zero.
        char line[kStatusTextSize + KeyBindings::kTextCapacity + 2];
        std::snprintf(line, sizeof line, "%s %s", status_text, key_bindings.text);
        const FontWindow area = FontWindow::of(0, 0, 640, 480);
        font_lucida->draw_text(area, 13, 357, 0, line);
        key_bindings.draw_text_caret(font_lucida, 13 + font_lucida->text_width(line), 357, &area);
        return;
      }
      // Kinds that want no typed answer wait here until a key has put something into the entry;
      // then the status text is emptied and the window closes.
      if (key_bindings.length == 0) return;
      status_text[0] = 0;
      break;
    case ENTRY_STATE_ACCEPTED:
      // The typed text becomes the status text, where the resumed script finds its answer; a
      // cancelled entry leaves it empty.
      set_status_line_text(key_bindings.text);
      break;
    case ENTRY_STATE_CANCELLED:
      status_text[0] = 0;
      break;
    default:
      return;
  }
  // This closes the window being drawn and runs its script, so `window` must not be used
  // afterwards.
  close_event_question_window();
}

void close_event_question_window() {
  if (!question_window || !question_window->in_use() || question_window->kind != WINDOW_EVENT_QUESTION) {
    question_window = nullptr;
    return;
  }
  close_window(question_window);
  question_window = nullptr;
  // run_event picks up the source and the step from these globals. Both are set just before the
  // call and put back to 0 after it, so that the next event starts from its beginning.
  global_event_source = question_source;
  event_start_step = question_step;
  run_event(question_event, 0, 1);
  event_start_step = 0;
  global_event_source = 0;
  game_timer.resume();
  // A dialog the resumed script asked for (the next question of a chain) opens at once and keeps
  // the game paused.
  open_requested_event_dialog();
}

void register_event_dialogs() {
  set_window_kind_handlers(WINDOW_MAP_EXIT_VIDEO, {nullptr, nullptr, draw_transition_dialog});
  set_window_kind_handlers(WINDOW_MAP_EXIT, {nullptr, nullptr, draw_travel_dialog});
  set_window_kind_handlers(WINDOW_EVENT_QUESTION, {nullptr, nullptr, draw_event_question_window});
}

void open_requested_event_dialog() {
  // Skin 0 is a valid request, so -1 stands for none.
  if (requested_interface_skin >= 0) {
    load_interface_skin(requested_interface_skin, true);
    requested_interface_skin = -1;
  }
  if (travel_dialog_requested) {
    travel_dialog_requested = false;
    open_travel_dialog();
  }
  const EventDialogRequest d = event_dialog_request;
  // The request is copied and cleared before a dialog opens, so code that runs during the opening
  // cannot find it and carry it out twice.
  event_dialog_request = {};
  switch (d.kind) {
    case EVENT_DIALOG_TRANSITION:
      open_transition_dialog(d.house, d.icon, d.x, d.y, d.z, d.yaw, d.pitch, d.speed_z, d.map_name);
      return;
    case EVENT_DIALOG_QUESTION:
      open_question(d.event_id, d.step, d.question_kind, d.source, d.stop_sounds);
      return;
    default:
      return;
  }
}
