/*
 * Runs the screen where the four party members are made, from opening its window to closing it.
 * Opening loads the pictures into one shared state object and lays invisible buttons over the
 * painted background; clicks and keys come back as actions that change the members directly, and
 * drawing reads the members afresh on each call. The chosen member and statistic are not stored
 * separately: both are decoded from the window's navigation index, so the order in which buttons
 * are added matters. A typed name is started by an action but taken over by the next draw. Closing
 * hands the pictures back and finishes the party.
 */
#include "interface/PartyCreation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/UiActionQueue.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/CreationRules.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/StatusLine.h"
#include "plat/clock.h"
#include "plat/keys.h"

// Kept outside the screen state because closing the screen does not free it: it lives until the
// next opening replaces it or release_party_creation_font() is called.
Font* font_cchar = nullptr;

namespace {

// Columns count from 0, while the party's player slots count from 1; member() does the conversion.
constexpr int kColumns = Party::kMembers;
constexpr int kStatLines = kColumns * kStatCount;
// Two more than the arrows can reach, so a member who arrives with face 20 or 21 is still drawn.
constexpr int kPortraitsShown = 22;  // faces 0-21 have a picture on this screen
constexpr int kPortraitChoices = 20;  // the arrows walk faces 0-19
constexpr int kArrowFrames = 19;
constexpr int kWarningMs = 4000;

// Sounds of the screen's actions.
constexpr int kSoundStatUp = 20, kSoundStatDown = 23, kSoundPick = 24, kSoundChange = 66;
constexpr int kReactionNewLook = 102;

// Indexed by player_class / 4, so the four classes of a group share one icon: classes 12 to 15 all
// show entry 3.
constexpr const char* kClassIcons[9] = {"IC_KNIGHT", "IC_THIEF", "IC_MONK",  "IC_PALAD", "IC_ARCH",
                                        "IC_RANGER", "IC_CLER",  "IC_DRUID", "IC_SORC"};
// The class chooser: three columns of three cells, by column.
constexpr int kClassCells[9] = {0, 12, 20, 24, 28, 32, 16, 8, 4};
constexpr int kClassColumnX[3] = {323, 388, 453};
constexpr int kMarkerX[kColumns] = {12, 171, 329, 488};
constexpr int kPreviousPortraitX[kColumns] = {10, 169, 327, 486};
constexpr int kNextPortraitX[kColumns] = {74, 233, 391, 549};
// Race words: human, elf, goblin, dwarf.
constexpr int kRaceTexts[4] = {99, 103, 106, 101};

// The texture pointers refer to entries of the icons archive and are not owned here. They are
// valid only inside the archive scope that opening begins and closing ends, which is why both
// reset the whole object.
struct Screen {
  UiWindow* window = nullptr;
  int sky_offset = 0;
  // Counts down from 18 to 0 and wraps; both arrow animations share it.
  int arrow_frame = 0;
  int stat_first = 0;  // list index of the first statistic line (the navigation's first)
  LODTexture* class_icons[9] = {};
  LODTexture* top = nullptr;
  LODTexture* sky = nullptr;
  LODTexture* portraits[kPortraitsShown] = {};
  LODTexture* face_mask = nullptr;
  LODTexture* minus = nullptr;
  LODTexture* plus = nullptr;
  LODTexture* next = nullptr;
  LODTexture* previous = nullptr;
  LODTexture* arrows_left[kArrowFrames] = {};
  LODTexture* arrows_right[kArrowFrames] = {};
};
Screen s;

// Gives null when the picture cannot be loaded, so a missing picture does not stop the screen from
// opening.
LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// Falls back to 16 while the font is absent, so the buttons can still be laid out.
int line_height() { return font_create ? font_create->line_height() : 16; }

void play(int id) { sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0); }

uint16_t white() { return rgb_to_pixel16(255, 255, 255); }
uint16_t cyan() { return rgb_to_pixel16(0, 247, 247); }
uint16_t gold() { return rgb_to_pixel16(209, 187, 97); }
uint16_t green() { return rgb_to_pixel16(0, 255, 0); }

// Does no range check: callers pass a column already known to be 0-3.
Player& member(int column) { return *player_slots[column + 1]; }

const char* or_empty(const char* text) { return text ? text : ""; }

// Actions and popups are refused unless the window is live and the interface is still in this
// state.
bool open() { return s.window && s.window->in_use() && ui_state == UI_PARTY_CREATION; }

// The highlighted statistic line's row (0-6).
int current_row() {
  if (!s.window) return 0;
  const int line = s.window->nav_current - s.stat_first;
  return line >= 0 && line < kStatLines ? line % kStatCount : 0;
}

void select_column(int column) {
  if (!s.window || column < 0 || column >= kColumns) return;
  s.window->nav_current = s.stat_first + column * kStatCount + current_row();
}

// Both values must match, since the four columns use the same actions and differ only in the
// parameter. The first match in the list wins.
UiButton* button_with(int32_t action, int32_t param) {
  if (!s.window) return nullptr;
  for (UiButton* b = s.window->first_button; b; b = b->next)
    if (b->click_action == action && b->action_param == param) return b;
  return nullptr;
}

// cp1251 upper case (Latin, Cyrillic and "ё").
std::string upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // In cp1251 the small letters 0xE0-0xFF lie 0x20 above their capitals, as in Latin, so 0xE0
    // becomes 0xC0. The letter at 0xB8 is outside that run and needs its own case.
    if ((u >= 'a' && u <= 'z') || u >= 0xE0)
      c = static_cast<char>(u - 0x20);
    else if (u == 0xB8)
      c = static_cast<char>(0xA8);
  }
  return out;
}

// Female voices among 0-19.
bool female_voice(int voice) {
  // A voice outside 0-19 falls to the default and counts as male.
  switch (voice) {
    case 4: case 5: case 6: case 7: case 10: case 11: case 14: case 15: case 18: case 19:
      return true;
    default:
      return false;
  }
}

FontWindow whole_screen() { return FontWindow::of(0, 0, 640, 480); }

// The text centred in a cell `width` pixels wide from x (window-relative, never the margin).
void centred(Font* font, int x, int y, int width, uint16_t colour, const char* text) {
  // center_x gives the offset inside the cell, so x is added to it; a text of null draws nothing.
  if (!font || !text) return;
  font->draw_text(whole_screen(), x + font->center_x(width, text), y, colour, text);
}

// The first word of a text (the offered skills show only that).
std::string first_word(const char* text) {
  std::string out = text ? text : "";
  const size_t blank = out.find(' ');
  if (blank != std::string::npos) out.resize(blank);
  return out;
}

// Needs a live window and a column in range, which draw_party_creation checks first. The entry
// state goes back to 0 on either outcome, so one entry is handled once.
void take_name_entry(int column) {
  UiWindow& w = *s.window;
  if (w.entry_state == ENTRY_STATE_ACCEPTED) {
    const char* typed = key_bindings.text;
    // An empty entry leaves this true as well, so a name of nothing but spaces, or no name, keeps
    // the old one.
    bool blank = true;
    for (const char* c = typed; *c; ++c) blank = blank && *c == ' ';
    if (!blank) {
      Player& p = member(column);
      // The entry takes at most 15 characters: the name field's size.
      std::memset(p.name, 0, sizeof p.name);
      // Copies at most one byte less than the field, which was just zeroed, so the name stays
      // terminated.
      std::memcpy(p.name, typed, std::min(std::strlen(typed), sizeof p.name - 1));
      p.expression_time = 1;  // a typed name: a later change of portrait keeps it
    }
    w.entry_state = 0;
  } else if (w.entry_state == ENTRY_STATE_CANCELLED) {
    // Cancelling the entry keeps the old name and the screen.
    w.entry_state = 0;
  }
}

void draw_column(int k) {
  Player& p = member(k);
  const int lh = line_height();
  const int x0 = 18 + 159 * k;
  const FontWindow area = whole_screen();
  // Classes are 0-35; a larger value is shown as class 0, which keeps both the name and the icon
  // lookup in bounds.
  const int player_class = p.player_class < 36 ? int(p.player_class) : 0;
  if (font_create) {
    font_create->draw_text(area, x0 + 73, 100, 0, class_names[player_class] ? class_names[player_class] : "");
    screen.DrawTextureTransparent(x0 + 77, 50, s.class_icons[player_class / 4]);
  }
  // The window's param holds the column whose name is being typed, so only that column shows the
  // entry buffer and the caret.
  const bool typing = s.window->entry_state == ENTRY_STATE_EDITING && s.window->param == k;
  if (font_create) {
    if (typing) {
      // The returned width of the drawn text places the caret right behind the last visible
      // character.
      const int width = font_create->draw_text_clipped(area, 159 * k + 18, 124, 0, key_bindings.text, 120, true);
      key_bindings.draw_text_caret(font_create, 159 * k + 18 + width, 124, &area);
    } else {
      font_create->draw_text_clipped(area, x0, 124, 0, p.name, 130, false);
    }
    const int race = p.get_race();
    font_create->draw_text(area, x0 + 72, lh + 10, 0, game_text(kRaceTexts[race >= 0 && race < 4 ? race : 0]));
    centred(font_create, 8 + 158 * k, 291, 150, gold(), upper(game_text(205)).c_str());
    for (int line = 0; line < kStatCount; ++line) {
      // The number after \r must be exactly three digits, because the statistic's value follows it
      // directly. It drops by 158 a column as the text's x grows by 158: 493, 335, 177, then 19,
      // padded to 019.
      char text[128];
      _snprintfex(text, sizeof text, "%s\r%03d%d", stat_names[line] ? stat_names[line] : "", 493 - 158 * k,
                  int(p.stats[stat_slot_of(line)].base));
      font_create->draw_text(area, 32 + 158 * k, 169 + line * (lh - 2), p.get_stat_colour(line), text);
    }
    for (int n = 0; n < 4; ++n) {
      const Skill skill = p.get_creation_skill(n);
      // The "no skill" value is itself a valid index here and supplies the words for an empty
      // slot; an out-of-range skill is shown the same way.
      const char* name = skill_names[skill >= 0 && skill <= kNoCreationSkill ? int(skill) : kNoCreationSkill];
      if (!name) name = "";
      char text[128];
      _snprintfex(text, sizeof text, "\t%03u%s", unsigned(font_create->center_x(150, name)), name);
      // Slots 0 and 1 are white, a chosen skill in slot 2 or 3 is green, and an empty slot there
      // is cyan.
      const uint16_t colour = n < 2 ? white() : skill == kNoCreationSkill ? cyan() : green();
      font_create->draw_text(area, 8 + 158 * k, 311 + n * (lh - 2), colour, text);
    }
  }
}

void draw_warning() {
  // The warning is only a deadline: ACTION_FINISH_PARTY sets it, and the box is drawn until the
  // clock reaches it.
  if (status_text_expiry <= int64_t(plat::GetTickCount())) return;
  UiWindow box;
  box.x = 170;
  box.y = 140;
  box.width = 300;
  box.height = 100;
  // Overspent points (below 0) get their own text; points left over and skills not yet chosen
  // share the other one.
  box.text = or_empty(game_text(party_creation_points_left() < 0 ? 413 : 412));
  box.draw_popup(0);
}

// The order of these calls is part of the design: the statistic lines must be contiguous, and list
// positions are compared with stat_first. The textures must be loaded before this runs, since
// several buttons take them.
void add_buttons(UiWindow* w) {
  const int lh = line_height();
  for (int k = 0; k < kColumns; ++k) add_button(w, 8 + 158 * k, 120, 145, 25, BUTTON_RECTANGLE, 0, ACTION_TYPE_NAME, k, 0, "");
  for (int k = 0; k < kColumns; ++k)
    add_button(w, kPreviousPortraitX[k], 32, 11, 13, BUTTON_RECTANGLE, 0, ACTION_PREVIOUS_PORTRAIT, k, 0, "", {s.previous});
  for (int k = 0; k < kColumns; ++k)
    add_button(w, kNextPortraitX[k], 32, 11, 13, BUTTON_RECTANGLE, 0, ACTION_NEXT_PORTRAIT, k, 0, "", {s.next});
  for (int k = 0; k < kColumns; ++k)
    add_button(w, kPreviousPortraitX[k], 103, 11, 13, BUTTON_RECTANGLE, 0, ACTION_PREVIOUS_VOICE, k, 0, "", {s.previous});
  for (int k = 0; k < kColumns; ++k)
    add_button(w, kNextPortraitX[k], 103, 11, 13, BUTTON_RECTANGLE, 0, ACTION_NEXT_VOICE, k, 0, "", {s.next});
  for (int k = 0; k < kColumns; ++k) {
    // The four skill rows are lh - 2 apart, matching the text in draw_column: with lh = 16 the
    // buttons start at 308, 322, 336 and 350, and the names three pixels lower.
    add_button(w, 8 + 158 * k, 308, 150, lh - 2, BUTTON_RECTANGLE, 0, ACTION_CLASS_SKILL_1, k, 0, "");
    add_button(w, 8 + 158 * k, lh + 306, 150, lh - 2, BUTTON_RECTANGLE, 0, ACTION_CLASS_SKILL_2, k, 0, "");
    add_button(w, 8 + 158 * k, 2 * lh + 304, 150, lh - 2, BUTTON_RECTANGLE, 0, ACTION_DROP_THIRD_SKILL, k, 0, "");
    add_button(w, 8 + 158 * k, 3 * lh + 302, 150, lh - 2, BUTTON_RECTANGLE, 0, ACTION_DROP_FOURTH_SKILL, k, 0, "");
  }
  for (int k = 0; k < kColumns; ++k)
    add_button(w, 5 + 158 * k, 21, 153, 365, BUTTON_RECTANGLE, 0, ACTION_CHOOSE_CHARACTER, k, '1' + k, "");
  // The number of buttons so far is the list index of the next one, so this must stay directly
  // before the statistic lines are added.
  s.stat_first = w->button_count;
  // Added column by column, so that dividing the line number by kStatCount gives the member and
  // the remainder gives the row. Their action is 0: the popup recognises them by that and by their
  // position.
  for (int k = 0; k < kColumns; ++k)
    for (int line = 0; line < kStatCount; ++line)
      add_button(w, 23 + 158 * k, 169 + line * lh - 2 * line, 120, 20, BUTTON_RECTANGLE, 0, 0, kStatCount * k + line, 0,
                 "");
  // Cells run down each column: i = 7 is column 2, row 1, so class 8 sits at x 453.
  // draw_party_creation uses the same arithmetic for the words.
  for (int i = 0; i < 9; ++i)
    add_button(w, kClassColumnX[i / 3], 417 + (i % 3) * (lh - 2), 65, lh - 2, BUTTON_RECTANGLE, 0, ACTION_CHOOSE_CLASS,
               kClassCells[i], 0, "");
  for (int i = 0; i < 9; ++i)
    add_button(w, 100 * (i / 3) + 12 + (i < 4 ? 5 : 0), 417 + (i % 3) * (lh - 2), 100, lh - 2, BUTTON_RECTANGLE, 0,
               ACTION_CHOOSE_SKILL, i, 0, "");
  add_button(w, 580, 431, 51, 39, BUTTON_RECTANGLE, 0, ACTION_FINISH_PARTY, 0, plat::VK_RETURN, "");
  add_button(w, 527, 431, 51, 39, BUTTON_RECTANGLE, 0, ACTION_CLEAR_PARTY, 0, 'C', "");
  add_button(w, 523, 393, 20, 35, BUTTON_RECTANGLE, 0, ACTION_LOWER_STATISTIC, 0, '-', "", {s.minus});
  add_button(w, 613, 393, 20, 35, BUTTON_RECTANGLE, 0, ACTION_RAISE_STATISTIC, 0, '+', "", {s.plus});
  w->set_navigation(kStatLines, 0, kStatCount, s.stat_first);
}

// A new look for a member: portrait (and the voice with it) or voice alone.
void change_portrait(int column, int step) {
  Player& p = member(column);
  int face = p.face;
  // A face beyond the arrows' range restarts from 0 before stepping, so "next" on face 21 gives 1.
  if (face < 0 || face >= kPortraitChoices) face = 0;
  // Adding the count before the remainder keeps it from going negative: stepping back from 0 gives
  // 19.
  face = (face + step + kPortraitChoices) % kPortraitChoices;
  p.face = static_cast<int8_t>(face);
  // Each face brings the voice of the same number. The values kept for after a zombie state are
  // set too, so they agree with the new look.
  p.voice = p.voice_before_zombie = p.face_before_zombie = face;
  // These calls follow the storing of the face, so whatever they derive from it fits the new
  // picture.
  p.set_race_default_stats();
  p.set_sex_from_face();
  p.pick_random_name();
}

void change_voice(int column, int step) {
  Player& p = member(column);
  const bool female = p.sex != 0;
  int voice = p.voice >= 0 && p.voice < kPortraitChoices ? p.voice : 0;
  // Skips voices of the other sex: a male on voice 3 stepping forward passes 4-7 and lands on 8.
  // Both sexes have voices in the range, so a full round of 20 is enough to find one.
  for (int tries = 0; tries < kPortraitChoices; ++tries) {
    voice = (voice + step + kPortraitChoices) % kPortraitChoices;
    if (female_voice(voice) == female) break;
  }
  p.voice = p.voice_before_zombie = voice;
}

void feedback(int kind, int32_t action, int32_t param, bool silent) {
  // Does nothing when no button matches, so an action still takes effect without its visual press.
  if (UiButton* b = button_with(action, param)) open_press_feedback(kind, b, silent ? 1 : 0);
}

// The popup of the creation screen: 384 wide at (128, 40), the title in the "create" font.
void draw_popup_text(const char* title, const char* text) {
  if (!font_smallnum || !font_lucida || !font_create) return;
  UiWindow box;
  box.x = 128;
  box.y = 40;
  box.width = 384;
  const int text_height = font_smallnum->text_height(text ? text : "", FontWindow::of(box.x, 0, 384, 0), 24);
  // The box grows with the wrapped text; the rest is room for the title and the margins.
  box.height = text_height + 2 * font_lucida->line_height() + 24;
  draw_framed_box(box.x, box.y, box.width, box.height);
  const FontWindow area = FontWindow::of(box.x + 12, box.y + 12, box.width - 24, box.height - 12);
  char heading[256];
  // A colour code is read as five digits, which holds any 16-bit colour, and 00000 ends the
  // coloured part.
  _snprintfex(heading, sizeof heading, "\f%05d%s\f00000", int(rgb_to_pixel16(255, 255, 155)), title ? title : "");
  font_create->draw_text(area, font_create->center_x(area.width, heading), 0, 0, heading);
  if (text) font_smallnum->draw_text(area, 0, font_lucida->line_height(), 0, text);
}

}  // namespace

void open_party_creation() {
  // Drops actions queued before the opening, so they are not applied to this screen.
  ui_action_queue.cut();
  int step = user_options.music_level;
  // A level outside 0-9 counts as full. Level 9 gives 9 * 0.11 * 64 = 63.36, cut to 63; level 5
  // gives 35.
  if (step < 0 || step > 9) step = 9;
  sound_system.set_cd_volume(static_cast<int32_t>(static_cast<float>(step) * 0.11f * 64.0f));
  // Must come before the first icon() call, so that the end_scope() in close_party_creation covers
  // these pictures.
  icons_archive.begin_scope();
  ui_state = UI_PARTY_CREATION;
  s = Screen();
  for (int c = 0; c < 9; ++c) s.class_icons[c] = icon(kClassIcons[c]);
  s.top = icon("MAKETOP");
  s.sky = icon("MAKESKY");
  for (int f = 0; f < kPortraitsShown; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "%s01", portrait_base_name(f));  // frame 01: the still face
    s.portraits[f] = icon(name);
  }
  s.face_mask = icon("FACEMASK");
  s.minus = icon("buttminu");
  s.plus = icon("buttplus");
  s.next = icon("presrigh");
  s.previous = icon("presleft");
  for (int f = 0; f < kArrowFrames; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "arrowl%d", f + 1);
    s.arrows_left[f] = icon(name);
    std::snprintf(name, sizeof name, "arrowr%d", f + 1);
    s.arrows_right[f] = icon(name);
  }
  // The same window is also the interface's current one; closing clears that pointer only if it
  // still refers to this window.
  s.window = current_window = open_window(0, 0, 640, 480, WINDOW_PLAIN, 0);
  if (s.window) add_buttons(s.window);
  // Frees the font left from an earlier opening; deleting null is harmless the first time.
  delete font_cchar;
  font_cchar = Font::load("cchar.fnt", {"FONTPAL"});
}

void draw_party_creation(const PCXImage* background) {
  if (!s.window) return;
  // 1.
  if (background && background->pixels) screen.DrawImage(0, 0, background);
  if (s.sky) {
    // Two copies 640 pixels apart leave no gap for a sky of the screen's width: at offset 100 the
    // second one starts at -540 and ends where the first begins.
    screen.DrawTexture(s.sky_offset, 2, s.sky);
    screen.DrawTexture(s.sky_offset - 640, 2, s.sky);
  }
  // Moves one pixel per draw, so the sky's speed follows the frame rate.
  s.sky_offset = (s.sky_offset + 1) % 640;
  screen.DrawTextureTransparent(0, 0, s.top);
  // 2.
  if (font_cchar && game_text(51)) {
    const char* title = game_text(51);
    font_cchar->draw_text(whole_screen(), font_cchar->center_x(640, title) + 1, 0, 0, title);
  }
  // 3.
  for (int k = 0; k < kColumns; ++k) {
    const int face = member(k).face;
    if (face >= 0 && face < kPortraitsShown) screen.DrawTexture(159 * k + 17, 35, s.portraits[face]);
  }
  const int column = party_creation_column();
  screen.DrawTextureTransparent(kMarkerX[column], 29, skin_texture(SKIN_SELECTION_RING));
  s.arrow_frame = s.arrow_frame <= 0 ? kArrowFrames - 1 : s.arrow_frame - 1;
  // The arrows flank the highlighted statistic line, found by the same index that chooses the
  // member.
  if (const UiButton* line = s.window->button_at(s.window->nav_current)) {
    screen.DrawTextureTransparent(line->right - 4, line->y, s.arrows_left[s.arrow_frame]);
    screen.DrawTextureTransparent(line->x - 12, line->y, s.arrows_right[s.arrow_frame]);
  }
  // 4. The name entry's outcome first, so that the column shows the name it leaves.
  if (s.window->entry_state == ENTRY_STATE_ACCEPTED || s.window->entry_state == ENTRY_STATE_CANCELLED) {
    const int entry_column = s.window->param;
    if (entry_column >= 0 && entry_column < kColumns) take_name_entry(entry_column);
    // Cleared here too, so an outcome for a column out of range is dropped instead of waiting
    // forever.
    s.window->entry_state = 0;
  }
  for (int k = 0; k < kColumns; ++k) draw_column(k);
  // Without this font nothing below is drawn, including the warning.
  if (!font_create) return;
  const int lh = line_height();
  // 5.
  centred(font_create, 324, 395, 193, gold(), upper(game_text(41)).c_str());
  const int chosen_class = member(column).player_class;
  for (int i = 0; i < 9; ++i) {
    const int cls = kClassCells[i];
    centred(font_create, kClassColumnX[i / 3], 417 + (i % 3) * (lh - 2), 65, cls == chosen_class ? cyan() : white(),
            or_empty(class_names[cls]));
  }
  // 6.
  centred(font_create, 37, 395, 236, 0, or_empty(game_text(20)));
  const Player& current = member(column);
  for (int i = 0; i < 9; ++i) {
    // Skills 0-3 are the member's own slots; the nine on offer start at 4, so cell i shows skill i
    // + 4. Empty cells are left blank, and a skill already held is cyan.
    const Skill skill = current.get_creation_skill(i + 4);
    if (skill == kNoCreationSkill) continue;
    const std::string word = first_word(skill_names[skill]);
    centred(font_create, 100 * (i / 3) + 12, 417 + (i % 3) * (lh - 2), 100, current.skills[skill] ? cyan() : white(),
            word.c_str());
  }
  // 7.
  centred(font_create, 533, 394, 92, 0, or_empty(game_text(30)));
  char points[16];
  std::snprintf(points, sizeof points, "%d", party_creation_points_left());
  centred(font_create, 530, 410, 84, 0, points);
  // 8.
  draw_warning();
}

// Ends what open_party_creation began, in an order that matters: the window is closed and compared
// while its pointer is still known, and the picture pointers are forgotten before their scope
// ends.
void close_party_creation() {
  if (s.window && s.window->in_use()) close_window(s.window);
  if (current_window == s.window) current_window = nullptr;
  s = Screen();
  icons_archive.end_scope();
  ui_state = UI_GAME;
  finish_party_creation();
  sound_system.stop_all();
}

void release_party_creation_font() {
  // Leaves null behind, so calling this twice, or before any opening, does no harm.
  delete font_cchar;
  font_cchar = nullptr;
}

int party_creation_column() {
  if (!s.window) return 0;
  const int line = s.window->nav_current - s.stat_first;
  return line >= 0 && line < kStatLines ? line / kStatCount : 0;
}

// True means the action belongs to this screen, even when its parameter was refused; false is
// given for an unknown action or while the screen is not open.
bool party_creation_action(int32_t id, int32_t param1, int32_t /*param2*/) {
  if (!open()) return false;
  const bool column_param = param1 >= 0 && param1 < kColumns;
  switch (id) {
    case ACTION_CHOOSE_CHARACTER:
      select_column(param1);
      play(kSoundChange);
      return true;
    case ACTION_TYPE_NAME:
      play(kSoundPick);
      if (!column_param) return true;
      select_column(param1);
      // The entry reports through the window's entry state, so the window must outlive it. The
      // param set next tells the drawing whose name it is.
      key_bindings.begin_text_entry(false, 15, &s.window->entry_state);
      s.window->param = param1;
      return true;
    case ACTION_RAISE_STATISTIC:
    case ACTION_LOWER_STATISTIC: {
      const bool raise = id == ACTION_RAISE_STATISTIC;
      feedback(WINDOW_FEEDBACK, id, 0, true);
      Player& p = member(party_creation_column());
      if (raise)
        p.raise_stat(current_row());
      else
        p.lower_stat(current_row());
      play(raise ? kSoundStatUp : kSoundStatDown);
      return true;
    }
    case ACTION_CHOOSE_SKILL: {
      Player& p = member(party_creation_column());
      // Slot 3 still empty means there is room for another skill. A skill the member already has
      // is left alone, so a second click does not remove it; only the drop actions do.
      if (p.get_creation_skill(3) == kNoCreationSkill) {
        const Skill skill = p.get_creation_skill(param1 + 4);
        if (skill != kNoCreationSkill && p.skills[skill] == 0) p.skills[skill] = 1;
      }
      play(kSoundPick);
      return true;
    }
    case ACTION_CHOOSE_CLASS:
      if (param1 >= 0 && param1 < 36) member(party_creation_column()).init_for_class(param1);
      play(kSoundChange);
      return true;
    case ACTION_DROP_THIRD_SKILL:
    case ACTION_DROP_FOURTH_SKILL: {
      if (!column_param) return true;
      select_column(param1);
      Player& p = member(param1);
      // Clicking an already empty slot only selects the column.
      const Skill skill = p.get_creation_skill(id == ACTION_DROP_THIRD_SKILL ? 2 : 3);
      if (skill != kNoCreationSkill) p.skills[skill] = 0;
      return true;
    }
    case ACTION_PREVIOUS_VOICE:
    case ACTION_NEXT_VOICE:
      if (!column_param) return true;
      // Unlike a change of portrait, this leaves the highlighted member as it was.
      change_voice(param1, id == ACTION_NEXT_VOICE ? 1 : -1);
      feedback(WINDOW_FEEDBACK_TRANSPARENT, id, param1, true);
      play(kSoundChange);
      member(param1).play_reaction(kReactionNewLook);
      return true;
    case ACTION_PREVIOUS_PORTRAIT:
    case ACTION_NEXT_PORTRAIT:
      if (!column_param) return true;
      change_portrait(param1, id == ACTION_NEXT_PORTRAIT ? 1 : -1);
      select_column(param1);
      feedback(WINDOW_FEEDBACK, id, param1, false);
      play(kSoundChange);
      member(param1).play_reaction(kReactionNewLook);
      return true;
    case ACTION_FINISH_PARTY:
      feedback(WINDOW_FEEDBACK, id, 0, false);
      // The points must be exactly 0, so overspending is refused as well as leftovers. On success
      // only a request is left for the main loop; the screen is not closed here.
      if (party_creation_points_left() != 0 || !party_creation_skills_done())
        status_text_expiry = int64_t(plat::GetTickCount()) + kWarningMs;
      else
        loop_request = LOOP_PARTY_ACCEPTED;
      return true;
    case ACTION_CLEAR_PARTY:
      feedback(WINDOW_FEEDBACK, id, 0, false);
      party.create_default_party(false);
      return true;
    default:
      return false;
  }
}

// With draw false it only tells whether the point has a popup; the lookup is the same either way.
bool party_creation_popup(int x, int y, bool draw) {
  if (!open()) return false;
  // A column's button covers its whole column: any other button under the point tells more.
  const UiButton* hit = nullptr;
  // Counts every button passed, even those of other shapes, so that it stays comparable with
  // stat_first.
  int index = 0, at = 0;
  for (const UiButton* b = s.window->first_button; b; b = b->next, ++at) {
    if (!(b->shape == BUTTON_RECTANGLE || b->shape == BUTTON_SKILL_LINE) || !b->contains(x, y)) continue;
    // A column's button is only a provisional hit and gives way to a later button. Over a
    // statistic line the column is found first and then replaced; over the name field the name
    // button comes first and ends the search, and it has no popup.
    if (!hit || hit->click_action == ACTION_CHOOSE_CHARACTER) {
      hit = b;
      index = at;
    }
    if (hit->click_action != ACTION_CHOOSE_CHARACTER) break;
  }
  if (!hit) return false;
  const int column = party_creation_column();
  std::string title;
  const char* text = nullptr;
  switch (hit->click_action) {
    case 0: {
      // A statistic line carries no action of its own, so its position in the list identifies it:
      // position stat_first + 8 is the second member's row 1.
      const int line = index - s.stat_first;
      if (line < 0 || line >= kStatLines) return false;
      title = or_empty(stat_names[line % kStatCount]);
      text = stat_descriptions[line % kStatCount];
      break;
    }
    case ACTION_RAISE_STATISTIC: title = or_empty(game_text(670)); text = game_text(671); break;
    case ACTION_LOWER_STATISTIC: title = or_empty(game_text(668)); text = game_text(669); break;
    case ACTION_FINISH_PARTY: title = or_empty(game_text(665)); text = game_text(664); break;
    case ACTION_CLEAR_PARTY: title = or_empty(game_text(667)); text = game_text(666); break;
    case ACTION_CHOOSE_SKILL: {
      const Skill skill = member(column).get_creation_skill(hit->action_param + 4);
      if (skill == kNoCreationSkill) return false;
      title = or_empty(skill_names[skill]);
      text = skill_descriptions.description[skill];
      break;
    }
    case ACTION_CHOOSE_CLASS:
      if (hit->action_param < 0 || hit->action_param >= 36) return false;
      title = or_empty(class_names[hit->action_param]);
      text = class_descriptions[hit->action_param];
      break;
    case ACTION_CLASS_SKILL_1:
    case ACTION_CLASS_SKILL_2:
    case ACTION_DROP_THIRD_SKILL:
    case ACTION_DROP_FOURTH_SKILL: {
      if (hit->action_param < 0 || hit->action_param >= kColumns) return false;
      const Player& p = member(hit->action_param);
      // Relies on the four skill actions having consecutive values in slot order, so the
      // difference is the slot 0-3.
      const Skill skill = p.get_creation_skill(hit->click_action - ACTION_CLASS_SKILL_1);
      if (skill == kNoCreationSkill) return false;
      title = or_empty(skill_names[skill]);
      // The description at the member's mastery.
      const int mastery = skill_mastery(p.skills[skill]) - 1;
      text = skill_descriptions.mastery[mastery][skill] ? skill_descriptions.mastery[mastery][skill]
                                                        : skill_descriptions.description[skill];
      break;
    }
    case ACTION_CHOOSE_CHARACTER: {
      if (hit->action_param < 0 || hit->action_param >= kColumns) return false;
      const Player& p = member(hit->action_param);
      title = p.name;
      text = class_descriptions[p.player_class < 36 ? int(p.player_class) : 0];
      break;
    }
    default:
      return false;
  }
  if (draw) draw_popup_text(title.c_str(), or_empty(text));
  return true;
}
