/*
 * Builds and draws the popups for a party member and for a hired NPC, entirely from current party
 * data, so nothing is cached between calls. Each popup first settles its content and height, then
 * draws the window frame, then lays picture and text over it; the frame needs the height, so that
 * order must stay. Colours travel inside the strings as font control codes, which lets one draw
 * call show several colours. Missing fonts or invalid indices end a drawing early, while missing
 * names become empty text.
 */
#include "interface/CharacterPopups.h"

#include <algorithm>
#include <cstdio>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/GameText.h"
#include "interface/ColourRules.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/Portraits.h"
#include "party/TextPlaceholders.h"

namespace {

constexpr int kNameAndClassText = 429;  // "%s the %s"
constexpr int kHitPointsText = 108;
constexpr int kSpellPointsText = 212;
constexpr int kConditionText = 47;
constexpr int kQuickSpellText = 172;
constexpr int kNoneText = 153;
constexpr int kBuffsHeadingText = 450;
constexpr int kDayText = 56, kDaysText = 57, kHourText = 109, kHoursText = 110;
constexpr int kMinuteText = 437, kMinutesText = 436, kSecondText = 439, kSecondsText = 438;
constexpr int kHirelingPopupWidth = 400, kHirelingTextWidth = 276, kHirelingMinHeight = 130;

struct Rgb {
  uint8_t r, g, b;
};
// The buff names' colours by slot.
constexpr Rgb kBuffColours[24] = {
    {150, 212, 255}, {225, 225, 225}, {255, 128, 0},   {128, 128, 128}, {225, 225, 225}, {255, 85, 0},
    {255, 128, 0},   {255, 85, 0},    {225, 225, 225}, {235, 15, 255},  {192, 192, 240}, {225, 225, 225},
    {255, 128, 0},   {150, 212, 255}, {128, 128, 128}, {255, 255, 155}, {255, 255, 155}, {255, 255, 155},
    {255, 255, 155}, {255, 255, 155}, {255, 255, 155}, {255, 255, 155}, {0, 128, 255},   {0, 128, 255}};

uint16_t title_colour() { return rgb_to_pixel16(255, 255, 155); }

int arrus_line() { return font_arrus ? font_arrus->line_height() : 0; }

// Formats one piece into a fixed 512-byte buffer and adds it to the end, so the whole text may
// outgrow the buffer but a single piece may not.
void append(std::string& out, const char* format, auto... args) {
  char line[512];
  _snprintfex(line, sizeof line, format, args...);
  out += line;
}

// Counts the non-empty entries of hired_npc_names plus count_hired_npcs(). The sum is the
// exclusive upper bound for a hired list index.
int hireling_list_size() {
  int count = 0;
  for (const char* name : hired_npc_names)
    if (name && *name) ++count;
  return count + count_hired_npcs();
}

}  // namespace

// With no buffs the last term is minus one line and cancels the first, leaving 162. With a line
// height of 20, three buffs give 20 + 162 + 40 = 222.
int character_popup_height(int buff_count) { return arrus_line() + 162 + (buff_count - 1) * arrus_line(); }

std::string remaining_time_text(int64_t ticks) {
  // 256 ticks make 60 seconds. A negative span, from an effect already past its expiry, counts as
  // zero and yields only the alignment code.
  const int64_t seconds = static_cast<int64_t>(static_cast<double>(std::max<int64_t>(ticks, 0)) * 0.234375);
  const int64_t minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
  std::string text = "\r020";
  if (days) append(text, "%d %s ", static_cast<int>(days), game_text(days == 1 ? kDayText : kDaysText));
  // The remainder is nonzero here, so "< 2" means exactly one and picks the singular. For example,
  // 100000 ticks are 23437 seconds, or 6 hours, 30 minutes and 37 seconds; the seconds are dropped
  // because hours are present.
  if (hours % 24) append(text, "%d %s ", static_cast<int>(hours % 24), game_text(hours % 24 < 2 ? kHourText : kHoursText));
  if (minutes % 60 && !days)
    append(text, "%d %s ", static_cast<int>(minutes % 60), game_text(minutes % 60 < 2 ? kMinuteText : kMinutesText));
  if (seconds % 60 && hours % 24 == 0)
    append(text, "%d %s ", static_cast<int>(seconds % 60), game_text(seconds % 60 < 2 ? kSecondText : kSecondsText));
  return text;
}

void draw_remaining_time(int y, const UiWindow& window, int64_t ticks, Font* font) {
  if (!font) return;
  const std::string text = remaining_time_text(ticks);
  font->draw_text(FontWindow::of(window.x, window.y, window.width, window.height), 32, y, 0, text.c_str());
}

std::string character_popup_text(const Player& p) {
  std::string text;
  char title[160];
  const char* class_name = p.player_class < 36 && class_names[p.player_class] ? class_names[p.player_class] : "";
  _snprintfex(title, sizeof title, game_text(kNameAndClassText), p.name, class_name);
  // The colour code takes exactly five digits, hence the zero padding; a 16-bit colour is at most
  // 65535 and fits. The closing 00000 returns to the font's own colour for the next line.
  append(text, "\f%05d%s\f00000\n", static_cast<int>(title_colour()), title);
  const int max_hp = p.get_max_health(), max_sp = p.get_max_magic();
  append(text, "%s : \f%05u%d\f00000 / %d\n", game_text(kHitPointsText), static_cast<unsigned>(value_colour(p.hit_points, max_hp)),
         p.hit_points, max_hp);
  append(text, "%s : \f%05u%d\f00000 / %d\n", game_text(kSpellPointsText),
         static_cast<unsigned>(value_colour(p.spell_points, max_sp)), p.spell_points, max_sp);
  const int worst = p.worst_condition();
  // A condition outside 0-18 or without a name leaves the label with nothing after it.
  const char* condition = worst >= 0 && worst < 19 && condition_names[worst] ? condition_names[worst] : "";
  append(text, "%s: \f%05d%s\f00000\n", game_text(kConditionText), static_cast<int>(condition_colour(worst)), condition);
  const int spell = p.quick_spell;
  // Spell 0 means no quick spell. It, an out-of-range number and a nameless row all show the
  // "none" text.
  const char* spell_name = spell > 0 && spell < kSpellRows && spell_descriptions[spell].name ? spell_descriptions[spell].name
                                                                                            : game_text(kNoneText);
  append(text, "%s: %s", game_text(kQuickSpellText), spell_name);
  return text;
}

std::string buff_list_heading(int buff_count) {
  char heading[160];
  _snprintfex(heading, sizeof heading, game_text(kBuffsHeadingText), buff_count ? "" : game_text(kNoneText));
  return heading;
}

void draw_character_popup(UiWindow& window) {
  const int member = window.param;
  if (member < 0 || member >= Party::kMembers || !font_arrus || !font_comic) return;
  const Player& p = party.players[member];
  // 1. The height by the active buffs.
  int buffs = 0;
  // A zero expiry marks an inactive effect. The drawing loop below uses the same test, so the
  // height matches the number of rows.
  for (const TimedEffect& e : p.effects) buffs += e.expiry != 0;
  window.height = character_popup_height(buffs);
  window.text.clear();
  window.draw_popup(0);
  const FontWindow area = FontWindow::of(window.x, window.y, window.width, window.height);
  // 2. The picture.
  if (const LODTexture* picture = portrait_picture(p)) screen.DrawTextureTransparent(window.x + 24, window.y + 24, picture);
  // 3. Name and class, points, condition, quick spell.
  const std::string text = character_popup_text(p);
  font_arrus->draw_text(area, 120, 22, 0, text.c_str());
  // 4. The buffs, one line each.
  int line = 0;
  for (int slot = 0; slot < kPlayerBuffCount; ++slot) {
    const TimedEffect& e = p.effects[slot];
    if (e.expiry == 0) continue;
    // Rows advance by the "comic" line height while the window grows by the "arrus" one, so the
    // list stays inside the frame as long as "comic" is not much taller.
    const int y = 134 + line * font_comic->line_height();
    const Rgb c = kBuffColours[slot];
    font_comic->draw_text(area, 52, y, rgb_to_pixel16(c.r, c.g, c.b), player_buff_names[slot] ? player_buff_names[slot] : "");
    // Expiry is an absolute game time, so the current time is subtracted to get what is left.
    draw_remaining_time(y, window, e.expiry - party.game_time, font_comic);
    ++line;
  }
  // 5. The heading of the buff list.
  font_arrus->draw_text(area, 14, 114, 0, buff_list_heading(buffs).c_str());
}

const char* hireling_popup_text(int n) {
  int index = 0;
  // Hired list entries are addressed by negative numbers starting at -1: entry 0 is -1, entry 2 is
  // -3.
  const NPCRecord* npc = get_npc_and_index(-(n + 1), &index);
  if (!npc) return "";
  const int profession = npc->profession;
  if (profession <= 0 || profession >= kNpcProfessions) return "";
  const NPCProfession& row = npc_table.professions[profession];
  if (row.benefit && *row.benefit) return row.benefit;
  if (row.action && *row.action) return row.action;
  return "";
}

void draw_hireling_popup(int k) {
  if (map_without_party_npcs || !font_arrus) return;
  // The list position is the scroll offset, so k counts from the first hireling shown. With an
  // offset of 2, k = 1 is entry 3.
  const int n = party.party_variables[kPartyNpcListPosition] + k;
  if (k < 0 || n >= hireling_list_size()) return;
  const NPCRecord* npc = get_npc(-(n + 1));
  if (!npc) return;
  const char* name = npc_name(-(n + 1));
  if (!name) name = "";
  // active_player counts from 1 and the placeholders take a member from 0; without a valid active
  // member the first one stands in.
  const int character = active_player >= 1 && active_player <= Party::kMembers ? active_player - 1 : 0;
  const std::string text = expand_text_placeholders(hireling_popup_text(n), character);

  UiWindow window;
  window.x = kCharacterPopupX;
  window.y = kCharacterPopupY;
  window.width = kHirelingPopupWidth;
  // The measuring width must equal the drawing width, or lines would wrap differently and the
  // height would be wrong: 400 less the 24 right margin and the 100 left offset used below is 276.
  const int text_height = font_arrus->text_height(text.c_str(), FontWindow::of(0, 0, kHirelingTextWidth, 0), 0);
  // A 60-pixel text with 20-pixel lines needs 60 + 40 + 24 = 124 and is raised to the minimum of
  // 130.
  window.height = std::max(text_height + 2 * arrus_line() + 24, kHirelingMinHeight);
  window.draw_popup(0);
  const FontWindow area = FontWindow::of(window.x, window.y, window.width, window.height);
  char picture_name[16];
  // Clamping keeps the number at three digits, so portrait 7 becomes "NPC007" and the name always
  // fits the buffer. A picture absent from the archive is skipped and the text still appears.
  std::snprintf(picture_name, sizeof picture_name, "NPC%03d", std::clamp(npc->portrait, 0, 999));
  if (icons_archive.file().is_open() && icons_archive.file().exists(picture_name)) {
    const int slot = icons_archive.load_texture(picture_name, LODTextureArchive::kPalette16);
    screen.DrawTextureTransparent(window.x + 22, window.y + 36, &icons_archive.texture(slot));
  }
  char title[200];
  const int profession = npc->profession;
  // Without a valid, named profession the title is the name alone.
  if (profession > 0 && profession < kNpcProfessions && npc_profession_names[profession])
    _snprintfex(title, sizeof title, game_text(kNameAndClassText), name, npc_profession_names[profession]);
  else
    std::snprintf(title, sizeof title, "%s", name);
  char heading[240];
  _snprintfex(heading, sizeof heading, "\f%05d%s\f00000", static_cast<int>(title_colour()), title);
  font_arrus->draw_text(area, font_arrus->center_x(window.width, heading), 12, 0, heading);
  font_arrus->draw_text(FontWindow::of(window.x, window.y, window.width - 24, window.height), 100, 36, 0, text.c_str());
}
