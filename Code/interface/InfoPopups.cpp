/*
 * Composes and draws the information popups for spells, skills, statistics, party spells, items
 * and monsters. Most take their subject from the mouse position and the active member, build a
 * string with the font's column and colour codes, measure it where the box must fit, and draw it
 * in a framed box. info_popup_shown records which popup was drawn. The item and monster popups
 * share reaction_played, so reset_info_popup_reaction has to run between openings for the member
 * to react again. Showing an item can change it, and the monster popup keeps an animated preview
 * between draws.
 */
#include "interface/InfoPopups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/SpellQueue.h"
#include "engine/data/Font.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/system/Shell.h"
#include "interface/CharacterPanels.h"
#include "interface/CharacterScreen.h"
#include "interface/ColourRules.h"
#include "interface/MonsterPopupLift.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/ClassMasteries.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/random.h"

int32_t info_popup_shown = INFO_POPUP_NONE;

namespace {

// Global text numbers of the mastery labels, index 0 for mastery 1. The spell and skill popups
// measure all four so that their colons line up.
constexpr int kMasteryLabels[4] = {431, 433, 432, 96};
// The nine spell schools take skills 12 to 20 in the same order, so a school number plus this
// gives its skill.
constexpr int kFirstMagicSkill = 12;

// Set by the first reaction and cleared by the reset. The item popup also reads it to avoid
// repeating its status messages on each redraw.
bool reaction_played = false;

// active_player counts from 1; 0 or a number past the party gives null, which the callers must
// check.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// The active member reacts once per opening of the popup.
void react_once(Player& p, int reaction) {
  if (reaction_played) return;
  reaction_played = true;
  p.play_reaction(reaction);
}

template <typename... Args>
std::string format(const char* fmt, Args... args) {
  char buffer[4096];
  const int n = _snprintfex(buffer, sizeof buffer, fmt, args...);
  // The clamp keeps the copied length between 0 and 4095: a negative count gives an empty string
  // and a longer text is cut.
  return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

// Table strings can be null, while std::string and %s need a real pointer.
const char* text_or_empty(const char* s) { return s ? s : ""; }

// Asks the archive to load the picture; a negative slot becomes null and the callers then leave
// the picture out.
LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// A rectangle in screen pixels, with the global text number of its title, or 0 where the title
// comes from another table.
struct Area {
  int x, y, width, height, title;
};
// The statistics panel's areas, by the statistic table; 0-6 and 26 take their titles from the
// statistic and class names.
constexpr Area kStatAreas[27] = {
    {26, 57, 220, 18, 0},    {26, 74, 220, 18, 0},    {26, 91, 220, 18, 0},    {26, 108, 220, 18, 0},
    {26, 125, 220, 18, 0},   {26, 142, 220, 18, 0},   {26, 159, 220, 18, 0},   {26, 198, 220, 18, 108},
    {26, 215, 220, 18, 212}, {26, 232, 220, 18, 12},  {26, 268, 220, 18, 47},  {26, 286, 220, 18, 172},
    {273, 54, 186, 18, 5},   {273, 71, 186, 18, 131}, {273, 88, 186, 18, 83},  {273, 126, 186, 18, 587},
    {273, 143, 186, 18, 588}, {273, 160, 186, 18, 589}, {273, 177, 186, 18, 590}, {273, 202, 186, 18, 87},
    {273, 221, 186, 18, 6},  {273, 240, 186, 18, 240}, {273, 259, 186, 18, 70},  {273, 278, 186, 18, 142},
    {273, 297, 186, 18, 29}, {318, 18, 137, 18, 207}, {24, 18, 240, 18, 0}};
// The description row of each area (stat_descriptions: 0-6 statistics, 7 hit points, 8 armour
// class, 9 spell points, 10 condition, 11 quick spell, 12 age, 13 level, 14 experience, 15 attack,
// 16 damage, 17 shooting, 18 shooting damage, 19-24 resistances, 25 skill points).
constexpr int kStatDescriptionRow[26] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                         19, 20, 21, 22, 23, 24, 25};

// The order in which the condition popup lists a member's conditions.
constexpr int kConditionOrder[18] = {16, 15, 14, 17, 13, 2, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 1, 0};

// The party buffs' colours, by slot.
constexpr uint8_t kPartySpellColours[20][3] = {
    {150, 212, 255}, {255, 128, 0},   {255, 255, 155}, {225, 225, 225}, {128, 128, 128},
    {150, 212, 255}, {255, 85, 0},    {150, 212, 255}, {255, 85, 0},    {225, 225, 225},
    {255, 85, 0},    {150, 212, 255}, {235, 15, 255},  {255, 128, 0},   {150, 212, 255},
    {128, 128, 128}, {255, 85, 0},    {0, 128, 255},   {0, 128, 255},   {150, 212, 255}};

// The monster effects the popup names: actor effect slot, global text, spell whose school colours
// it.
struct MonsterEffect {
  int slot, text, spell;
};
// The order here is the order on screen. Effect slots 7 and 9 have no row, so the popup does not
// list them.
constexpr MonsterEffect kMonsterEffects[] = {
    {0, 591, 60},  {1, 649, 82},  {2, 592, 92},  {3, 4, 63},    {4, 220, 81},   {5, 162, 81},   {6, 593, 35},
    {8, 608, 62},  {10, 221, 47}, {11, 607, 66}, {12, 610, 85}, {13, 609, 86},  {14, 279, 17},  {15, 442, 38},
    {16, 443, 46}, {17, 440, 51}, {18, 441, 5},  {19, 229, 95}, {20, 228, 73}};

// Indexed by the attack's damage kind. The order differs from the resistance labels further down,
// so the two tables can't stand in for each other.
constexpr int kDamageKindNames[11] = {87, 6, 240, 70, 624, 138, 214, 142, 29, 133, 54};

// A short duration: days, hours and minutes of game ticks (256 a minute).
std::string duration_text(int64_t ticks) {
  // An effect whose expiry has already passed reads as 0m instead of a negative time.
  if (ticks < 0) ticks = 0;
  // 400000 ticks make 1562 minutes, which print as "1d 2h 2m".
  const int64_t minutes = ticks / 256;
  const int64_t days = minutes / (60 * 24), hours = minutes / 60 % 24, rest = minutes % 60;
  char buffer[64];
  // Only leading units are dropped: a day and five minutes still print as "1d 0h 5m".
  if (days > 0)
    std::snprintf(buffer, sizeof buffer, "%lldd %lldh %lldm", (long long)days, (long long)hours, (long long)rest);
  else if (hours > 0)
    std::snprintf(buffer, sizeof buffer, "%lldh %lldm", (long long)hours, (long long)rest);
  else
    std::snprintf(buffer, sizeof buffer, "%lldm", (long long)rest);
  return buffer;
}

// The preview copy of the monster the popup shows, with its own animation.
struct MonsterPreview {
  // A copy, so the popup's animation runs apart from the actor in the world.
  Actor actor;
  bool built = false;
  // The current animation's index into sprite_groups; time counts the ticks spent in it and span
  // is the limit after which another is chosen.
  int slot = 7;
  int32_t time = 0;
  int32_t span = 0;
};
// One static preview serves all monsters, which is how its animation goes on from one draw to the
// next.
MonsterPreview& preview() {
  static MonsterPreview p;
  return p;
}

// Gives 128 when the slot has no usable frame group, and at least 1 otherwise, so a span built
// from it can't be zero.
int animation_total_ticks(const Actor& a, int slot) {
  const int frame = a.sprite_groups[slot];
  if (frame <= 0 || frame >= sprite_frame_table.frame_count) return 128;
  return std::max<int>(1, sprite_frame_table.frames[frame].total);
}

void advance_preview(const Actor& actor) {
  MonsterPreview& p = preview();
  // The monster id decides whether to start over. Moving to another actor of the same kind keeps
  // the running animation and the earlier copy.
  if (!p.built || p.actor.monster.id != actor.monster.id) {
    p.actor = actor;
    p.built = true;
    p.slot = 7;
    p.time = 0;
    // The first span is random, from 128 to 383 ticks.
    p.span = plat::crt_rand() % 256 + 128;
  }
  // Slot 0 alternates with one other animation: after slot 7 or 2 comes slot 0 for 128 to 255
  // ticks, and after slot 0 comes 7 or 2 again.
  if (p.time > p.span) {
    if (p.slot == 7 || p.slot == 2) {
      p.slot = 0;
      p.span = plat::crt_rand() % 128 + 128;
    } else {
      const int id = p.actor.monster.id;
      // Monsters 115 to 186 and 232 to 249 use slot 7 here and the others slot 2; monster 120, for
      // example, gets 7.
      p.slot = (id >= 115 && id <= 186) || (id >= 232 && id <= 249) ? 7 : 2;
      // The span is eight times the animation's total, so a total of 64 gives 512 ticks.
      p.span = animation_total_ticks(p.actor, p.slot) * 8;
    }
    p.time = 0;
  }
}

// The sprite of the preview's current frame, unscaled, its base at `base_y`, centred at `centre_x`,
// clipped to the box (software rendering).
void draw_preview_sprite(int centre_x, int top, int box_left, int box_top, int box_right, int box_bottom) {
  MonsterPreview& p = preview();
  const int group = p.actor.sprite_groups[p.slot];
  // The step used when no frame can be found. Time must still advance, or advance_preview would
  // not reach the end of the span.
  int frame_ticks = 8;
  if (group > 0 && group < sprite_frame_table.frame_count && screen.pixels) {
    // The group's sprites have to be loaded before the in_use test below, which otherwise could
    // reject a sprite that was just not loaded yet.
    sprite_frame_table.load_group_sprites(group);
    const int frame = sprite_frame_table.frame_at_reversed(group, p.time);
    if (frame >= 0 && frame < sprite_frame_table.frame_count) {
      const SpriteFrame& f = sprite_frame_table.frames[frame];
      frame_ticks = std::max<int>(1, f.duration);
      // Only the first of the frame's sprites is used, so the preview keeps one facing whatever
      // way the actor looks.
      const int sprite = f.sprite_index[0];
      if (sprite >= 0 && sprite < sprite_archive.count() && sprite_archive.sprite(sprite).in_use()) {
        SpriteDrawRequest r;
        r.target = screen.pixels;
        r.pitch = screen.pixels_pitch;
        r.x = centre_x;
        // The anchor is the box top plus a lift that depends on the monster.
        r.y = top + monster_popup_lift(p.actor.monster.id);
        r.palette = palette_shade_row(f.palette_slot, 0, 0);
        r.clip_left = box_left, r.clip_top = box_top, r.clip_right = box_right, r.clip_bottom = box_bottom;
        if (r.palette) sprite_archive.sprite(sprite).draw(r);
      }
    }
  }
  // Each draw adds the duration of the frame just shown, so the pace follows the number of draws
  // and not a clock.
  p.time += frame_ticks;
}

}  // namespace

void reset_info_popup_reaction() {
  reaction_played = false;
  info_popup_shown = INFO_POPUP_NONE;
}

int stat_area_at(int x, int y) {
  for (int i = 0; i < 27; ++i) {
    const Area& a = kStatAreas[i];
    // Both edges count as inside and neighbouring areas overlap, so the first match wins: y 74
    // lies in areas 0 and 1 and gives 0.
    if (x >= a.x && x <= a.x + a.width && y >= a.y && y <= a.y + a.height) return i;
  }
  return -1;
}

// ---- spells ----

int spell_popup_cost(const Player& member, int spell_id) {
  // Spells are numbered from 1, eleven to a school; anything outside 1 to 99 costs 0.
  if (spell_id < 1 || spell_id > 99) return 0;
  // Spell 23 gives school 2, whose skill is 14.
  const int school = (spell_id - 1) / 11;
  // A mastery below 1 counts as 1, which keeps the cost index within 0 to 3 for a member without
  // the skill.
  const int mastery = std::clamp(skill_mastery(member.get_skill(kFirstMagicSkill + school)), 1, 4);
  return spell_info[spell_id].cost[mastery - 1];
}

void show_spell_info(int spell_number) {
  Player* p = active_member();
  if (!p || spell_number < 1 || spell_number > 11 || !font_smallnum || !font_arrus) return;
  // The clamped page and the checked number keep the id within 1 to 99; page 2 with spell 4 gives
  // 26.
  const int school = std::clamp<int>(p->spell_book_page, 0, 8);
  const int spell_id = school * 11 + spell_number;
  const SpellDescription& spell = spell_descriptions[spell_id];
  int widest = 0;
  for (int label : kMasteryLabels) widest = std::max(widest, font_smallnum->text_width(game_text(label)));
  // The colon stands 3 pixels after the widest label and the text 10. The codes carry these as
  // three digits, so a widest label of 60 gives columns 063 and 070.
  const int a = widest + 3, b = widest + 10;
  const std::string text = format(
      "%s\n\n%s\t%03d:\t%03d%s\t000\n%s\t%03d:\t%03d%s\t000\n%s\t%03d:\t%03d%s\t000\n%s\t%03d:\t%03d%s",
      text_or_empty(spell.description), game_text(kMasteryLabels[0]), a, b, text_or_empty(spell.mastery_texts[0]),
      game_text(kMasteryLabels[1]), a, b, text_or_empty(spell.mastery_texts[1]), game_text(kMasteryLabels[2]), a, b,
      text_or_empty(spell.mastery_texts[2]), game_text(kMasteryLabels[3]), a, b, text_or_empty(spell.mastery_texts[3]));
  int mx = 0, my = 0;
  mouse_position(mx, my);
  const int x = 90, width = 460;
  // With the mouse above y 251 the box opens 30 pixels below it, otherwise at y 30. Its top is
  // therefore at most 280, which leaves room for the minimum height of 150.
  const int y = my < 251 ? my + 30 : 30;
  const FontWindow text_area = FontWindow::of(x + 119, 0, 328, 480);
  // The text is measured in the same 328 pixel column it is drawn in, so the wrapping agrees; the
  // 68 covers the title and the margins.
  const int height = std::max(150, font_smallnum->text_height(text.c_str(), text_area, 0) + 68);
  // Cuts the box at the screen's bottom: a top of 230 allows 249 rows.
  const int box_height = std::min(height, 479 - y);
  draw_framed_box(x, y, width, box_height);
  const FontWindow inner = FontWindow::of(x + 12, y + 12, width - 24, box_height - 24);
  if (spell.name) font_arrus->draw_text(inner, 108, 0, panel_light_yellow(), spell.name);
  font_smallnum->draw_text(FontWindow::of(text_area.left, inner.top, text_area.width, inner.height), 1, 32, 0,
                           text.c_str());
  // The left column holds the school's name and, at its foot, the spell point cost.
  const FontWindow column = FontWindow::of(inner.left, inner.top, 108, inner.height);
  if (const char* skill = skill_names[kFirstMagicSkill + school])
    font_arrus->draw_text(column, std::max(1, font_arrus->center_x(108, skill)), 63, 0, skill);
  const std::string cost = format("%s\n%d", game_text(522), spell_popup_cost(*p, spell_id));
  info_popup_shown = INFO_POPUP_SPELL;
  // The cost text is two lines, a label and a number, so it starts two line heights above the
  // bottom.
  font_arrus->draw_centered(column, 0, inner.height - 2 * font_arrus->line_height(), 0, cost.c_str(), 3);
}

// ---- skills ----

std::string skill_info_text(int member_index, int skill) {
  // member_index counts from 0, unlike active_player. An index outside the party or the skill
  // table gives an empty text.
  if (member_index < 0 || member_index >= Party::kMembers || skill < 0 || skill >= kPlayerSkillCount) return {};
  const Player& p = party.players[member_index];
  Font* font = font_smallnum;
  int widest = 0;
  // Without a font the widths stay 0 and the text is still built, with columns 3 and 10.
  if (font)
    for (int label : kMasteryLabels) widest = std::max(widest, font->text_width(game_text(label)));
  const int a = widest + 3, b = widest + 10;
  std::string text = text_or_empty(skill_descriptions.description[skill]);
  text += "\n\n";
  for (int m = 0; m < 4; ++m) {
    // Each mastery line opens with a five-digit colour code, chosen from the member's class, the
    // skill and that mastery.
    text += format("\f%05d", int(mastery_colour(p.player_class, skill, m + 1)));
    text += format("%s\t%03d:\t%03d%s\t000\n", game_text(kMasteryLabels[m]), a, b,
                   text_or_empty(skill_descriptions.mastery[m][skill]));
  }
  // Compares the level stored in the record with the level get_skill reports. Stored 4 against 7
  // adds a last line ending in "+3".
  const int stored = skill_level(p.skills[skill]), with_bonus = skill_level(p.get_skill(skill));
  if (with_bonus != stored)
    text += format("\n\f%05d%s: +%d", int(0xFFFF), game_text(623), with_bonus - stored);
  return text;
}

void show_skill_info() {
  int x = 0, y = 0;
  mouse_position(x, y);
  // The heading strip has a fixed place and its own description, so it is answered before the
  // character window is needed.
  if (x >= 24 && x <= 455 && y >= 18 && y <= 36) {
    draw_text_popup(shell_game_text(207), text_or_empty(stat_descriptions[25]));
    info_popup_shown = INFO_POPUP_SKILL;
    return;
  }
  if (!character_window || !character_window->in_use()) return;
  // The skill under the mouse is found through the window's own buttons: each raise-skill button
  // carries its skill number in action_param.
  for (const UiButton* b = character_window->first_button; b; b = b->next) {
    if (b->click_action != ACTION_RAISE_SKILL || !b->contains(x, y)) continue;
    const int skill = b->action_param;
    // With no active member the index becomes -1 and the text comes back empty.
    const std::string text = skill_info_text(active_player - 1, skill);
    draw_text_popup(skill >= 0 && skill < 38 ? text_or_empty(skill_names[skill]) : "", text.c_str());
    info_popup_shown = INFO_POPUP_SKILL;
    return;
  }
}

// ---- statistics ----

void show_stat_info(std::string* title_out, std::string* text_out) {
  // Cleared before anything else, so each early return leaves the caller with empty strings.
  if (title_out) title_out->clear();
  if (text_out) text_out->clear();
  Player* p = active_member();
  if (!p) return;
  int x = 0, y = 0;
  mouse_position(x, y);
  const int area = stat_area_at(x, y);
  if (area < 0) return;
  std::string title, text;
  // Titles have three sources: statistic names for areas 0 to 6, the class name for 26, and global
  // text for the rest.
  if (area <= 6) {
    title = text_or_empty(stat_names[area]);
  } else if (area == 26) {
    const int c = p->player_class;
    title = c >= 0 && c < 36 ? text_or_empty(class_names[c]) : "";
  } else {
    title = game_text(kStatAreas[area].title);
  }
  // Area 26 has to be split off here because the description row table ends at 25.
  if (area == 26) {
    const int c = p->player_class;
    text = c >= 0 && c < 36 ? text_or_empty(class_descriptions[c]) : "";
  } else {
    text = text_or_empty(stat_descriptions[kStatDescriptionRow[area]]);
  }
  if (area == 10) {
    // Each condition the member has, with the days and hours since it began.
    for (int condition : kConditionOrder) {
      // The stored value is the game time when the condition began; 0 means the member does not
      // have it.
      if (!p->conditions[condition]) continue;
      const int64_t since = std::max<int64_t>(0, party.game_time - p->conditions[condition]);
      // 0.234375 is 60 / 256, the seconds in one tick. 1000000 ticks give 234375 seconds, or 65
      // hours, shown as 2 days and 17 hours.
      const int64_t seconds = int64_t(double(since) * 0.234375);
      const int64_t hours = seconds / 60 / 60, days = hours / 24, rest_hours = hours % 24;
      // The condition's name is printed in its own colour, and the zero code then returns to the
      // default for the time.
      text += format("\n\f%05d%s\f00000 - ", int(condition_colour(condition)),
                     text_or_empty(condition_names[condition]));
      text += format("%lu %s, %lu %s", static_cast<unsigned long>(days), game_text(days == 1 ? 56 : 57),
                     static_cast<unsigned long>(rest_hours), game_text(rest_hours == 1 ? 109 : 110));
    }
  } else if (area == 14) {
    // How far the experience carries: the level the member may train to, then what the next one
    // still needs.
    int64_t level = p->level;
    // Total experience at which level l is complete: 1000, 3000, 6000 and so on. A level 1 member
    // with 3500 passes the first two, so the loop stops at 3; the popup offers training to 3 and
    // says 2500 are missing for level 4.
    const auto needed = [](int64_t l) { return 1000 * l * (l + 1) / 2; };
    while (level < 10001 && p->experience >= needed(level)) ++level;
    std::string lines;
    // The training line appears only if the experience has outrun the present level.
    if (level > p->level) lines = format(game_text(147), unsigned(level)) + "\n";
    lines += format(game_text(538), int(needed(level) - p->experience), int(level + 1));
    text = format("%s\n \n%s", text.c_str(), lines.c_str());
  }
  // Both parts are needed; if either is empty, no popup is drawn and the outputs stay empty.
  if (title.empty() || text.empty()) return;
  if (title_out) *title_out = title;
  if (text_out) *text_out = text;
  draw_text_popup(title.c_str(), text.c_str());
  info_popup_shown = INFO_POPUP_STATISTIC;
}

// ---- party spells ----

void draw_party_spells_popup(UiWindow& window) {
  Font* font = font_arrus;
  if (!font) return;
  const int L = font->line_height();
  // Active effects are counted before drawing because the box height depends on them.
  int count = 0;
  for (const TimedEffect& e : party.effects)
    if (e.expiry > 0) ++count;
  // One row fits in L + 72 and each further row adds L; with L 18 and three effects the height is
  // 126. An empty list still keeps one row for its message. The new size is written back to the
  // caller's window.
  window.height = L + 72 + (std::max(count, 1) - 1) * L;
  window.bottom = window.y + window.height - 1;
  draw_framed_box(window.x, window.y, window.width, window.height);
  info_popup_shown = INFO_POPUP_PARTY_SPELLS;
  const FontWindow area = FontWindow::of(window.x, window.y, window.width, window.height);
  const char* title = game_text(451);
  font->draw_text(area, std::max(1, font->center_x(window.width, title)), 12, 0, title);
  if (count == 0) {
    font->draw_text(area, std::max(1, font->center_x(window.width, shell_game_text(153))), 40, 0,
                    shell_game_text(153));
    return;
  }
  int n = 0;
  for (int k = 0; k < kPartyBuffCount; ++k) {
    const TimedEffect& e = party.effects[k];
    if (e.expiry <= 0) continue;
    // The colours are indexed by buff slot, so the table needs a row for each slot up to
    // kPartyBuffCount.
    const uint8_t* c = kPartySpellColours[k];
    // Rows follow n, the number already drawn, so inactive slots leave no gaps.
    const int y = 40 + n * L;
    const char* name = text_or_empty(party_buff_names[k]);
    font->draw_text(area, 52, y, rgb_to_pixel16(c[0], c[1], c[2]), name);
    const std::string left = duration_text(e.expiry - party.game_time);
    font->draw_text(area, 52 + font->text_width(name) + 12, y, 0, left.c_str());
    ++n;
  }
}

// ---- items ----

void show_item_info(Item& item) {
  // The item is taken by reference because looking at it may identify it, repair it or end its
  // temporary enchantment.
  if (item.is_empty()) return;
  Font* font = font_smallnum;
  Font* title_font = font_arrus;
  if (!font || !title_font) return;
  const ItemDescription& kind = item_table.kind(item.id);
  int mx = 0, my = 0;
  mouse_position(mx, my);
  const int width = 384, top = 40;
  // The box stands 30 pixels beside the mouse, on the side with more room: at x 500 it spans 86 to
  // 470.
  const int left = mx < 321 ? mx + 30 : mx - 414;
  const LODTexture* picture = kind.picture && kind.picture[0] ? icon(kind.picture) : nullptr;
  const int pw = picture ? picture->width : 0, ph = picture ? picture->height : 0;
  // A narrow picture is centred in the 100 pixels left of the text. A wider one shifts left
  // instead, so its right edge still ends where the text begins: width 120 gives -20.
  const int dx = pw < 100 ? (100 - pw) / 2 : 100 - pw;
  const int dy = ph < 144 ? (144 - ph) / 2 : 0;

  // A kind with no difficulty counts as identified even without an active member.
  if (kind.identify_difficulty == 0) item.flags |= ITEM_IDENTIFIED;
  const bool gold = kind.equip_kind == 18;
  if (Player* p = active_member()) {
    if (!(item.flags & ITEM_IDENTIFIED)) {
      if (p->can_identify_item(item)) {
        item.flags |= ITEM_IDENTIFIED;
        // The reaction depends on the item's value against the member's level: at level 10
        // anything under 1500 gives 7, the rest 8.
        react_once(*p, item.get_value() < (p->level + 5) * 100 ? 7 : 8);
      } else {
        // The message must come before react_once, which sets the flag tested here.
        if (!reaction_played) show_status_message(shell_game_text(446), 2);
        react_once(*p, 9);
      }
    }
    // Done before the text is composed, so the enchantment line and the height reflect the item as
    // it is now.
    item.expire_temporary_enchantment(party.game_time);
    if (item.flags & ITEM_BROKEN) {
      if (p->can_repair_item(item)) {
        // A repair also identifies the item, so the full description below can be shown at once.
        item.flags = (item.flags & ~ITEM_BROKEN) | ITEM_IDENTIFIED;
        react_once(*p, 10);
      } else {
        if (!reaction_played) show_status_message(shell_game_text(448), 2);
        react_once(*p, 11);
      }
    }
  }

  const uint16_t yellow = panel_light_yellow();
  const int L = font->line_height();
  info_popup_shown = INFO_POPUP_ITEM;
  // A broken or unidentified item gets a short box with its picture and one note, and none of its
  // figures or value.
  if ((item.flags & ITEM_BROKEN) || !(item.flags & ITEM_IDENTIFIED)) {
    const bool broken = item.flags & ITEM_BROKEN;
    const int height = 180;
    draw_framed_box(left, top, width, height);
    const FontWindow box = FontWindow::of(left, top, width, height);
    // Keeps the picture and text inside the frame's inner edge; both ways out of the drawing have
    // to reset it.
    screen.SetClipRect(left + 12, top + 12, left + width - 12, top + height - 12);
    if (picture) {
      if (broken)
        screen.DrawTextureRed(left + dx, top + dy + 30, picture);
      else
        screen.DrawTextureTransparent(left + dx, top + dy + 30, picture);
    }
    // An item that is broken but already identified keeps its real name in the title.
    const char* title = (item.flags & ITEM_IDENTIFIED) ? item.get_identified_name() : text_or_empty(kind.unidentified_name);
    title_font->draw_text(box, std::max(1, title_font->center_x(width, title)), 12, yellow, title);
    const char* note = shell_game_text(broken ? 32 : 232);
    font->draw_text(box, 100, (height - L) / 2, broken ? rgb_to_pixel16(255, 25, 25) : 0, note);
    screen.ResetClipRect();
    return;
  }

  // Identified: the kind, its figures, its enchantment, the description, the value.
  std::string lines[3];
  int n = 0;
  lines[n++] = format(game_text(463), text_or_empty(kind.unidentified_name));
  const int modifier = kind.modifier;
  // The modifier counts for both attack and damage: 2d6 with modifier 3 shows +3 to hit and "2d6
  // +3".
  if (kind.equip_kind <= 2) {
    std::string s = format("%s: +%d   %s: %dd%d", shell_game_text(kind.equip_kind == 2 ? 203 : 18), modifier,
                           shell_game_text(53), int(kind.dice_count), int(kind.dice_sides));
    if (modifier) s += format(" +%d", modifier);
    lines[n++] = s;
  } else if (kind.equip_kind >= 3 && kind.equip_kind <= 11 && kind.dice_count) {
    // For these kinds dice_count is the base figure: 6 with modifier 2 shows +8.
    lines[n++] = format("%s: +%d", shell_game_text(11), kind.dice_count + modifier);
  }
  // Gold keeps its amount in special_enchantment, which would otherwise be read as an enchantment
  // number here.
  if (!gold) {
    std::string s;
    // The first match wins. Kind 14 must come first because its standard_enchantment is a plain
    // number and not a row of the enchantment table. In the later cases the fields count rows from
    // 1 and 0 means none.
    if (kind.equip_kind == 14 && item.standard_enchantment)
      s = format("%s: %d", shell_game_text(449), item.standard_enchantment);
    else if (kind.equip_kind == 13)
      s = format("%s: %d", shell_game_text(449), int(kind.dice_count));
    else if (item.standard_enchantment >= 1 && item.standard_enchantment <= ItemTable::kStdEnchantments)
      s = format("%s: %s +%d", shell_game_text(210),
                 text_or_empty(item_table.standard[item.standard_enchantment - 1].bonus), item.enchantment_strength);
    else if (item.special_enchantment >= 1 && item.special_enchantment <= ItemTable::kSpecialEnchantments)
      s = format("%s: %s", shell_game_text(210), text_or_empty(item_table.special[item.special_enchantment - 1].bonus));
    else if (item.charges)
      s = format("%s: %lu", shell_game_text(464), static_cast<unsigned long>(item.charges));
    if (!s.empty() && n < 3) lines[n++] = s;
  }
  // Used for measuring only; its width matches the space between the picture column and the right
  // margin.
  const FontWindow text_area = FontWindow::of(left + 100, 0, width - 100 - 12, 480);
  int lines_height = 0;
  for (int i = 0; i < n; ++i) lines_height += font->text_height(lines[i].c_str(), text_area, 0) + 3;
  const char* description = text_or_empty(kind.description);
  lines_height += font->text_height(description, text_area, 0);
  const char* name = item.get_identified_name();
  const std::string full_name = name ? name : "";
  // A name wider than the inner box wraps to a second line, so the height grows and the text below
  // starts one line lower.
  const bool title_line = title_font->text_width(full_name.c_str()) > width - 24;
  // The box takes the tallest of the picture, three text rows and the measured text; the lines for
  // price, time left and a long title are added after that.
  int height = std::max({ph + dy + 54, (L + 8) * 3, lines_height + 3 * 3});
  height += L;  // the price line
  if (item.flags & ITEM_TEMPORARY_ENCHANTMENT) height += L;
  if (title_line) height += L;
  height = std::min(height, 479 - top);
  draw_framed_box(left, top, width, height);
  screen.SetClipRect(left + 12, top + 12, left + width - 12, top + height - 12);
  // Centred on the final height, which is known only after the text has been measured.
  if (picture) screen.DrawTextureTransparent(left + dx, top + (height - ph) / 2, picture);
  const FontWindow box = FontWindow::of(left, top, width, height);
  int y = 35 + (title_line ? L : 0);
  for (int i = 0; i < n; ++i) {
    font->draw_text(box, 100, y, 0, lines[i].c_str());
    y += font->text_height(lines[i].c_str(), text_area, 0) + 3;
  }
  font->draw_text(FontWindow::of(left + 88, top, width - 88, height), 0, y, 0, description);
  title_font->draw_text(box, std::max(1, title_font->center_x(width, full_name.c_str())), 12, yellow,
                        full_name.c_str());
  if (item.flags & ITEM_TEMPORARY_ENCHANTMENT) {
    const GameDate left_time = GameDate::from_ticks(std::max<int64_t>(0, item.expiry - party.game_time));
    std::string s = "Продолж.:";
    if (left_time.year) s += format(" %d:л.", left_time.year);
    const int units[4] = {left_time.month, left_time.day, left_time.hour, left_time.minute};
    const char* marks[4] = {" %d:м.", " %d:д.", " %d:ч.", " %d:м."};
    // Leading zero units are skipped, but once one is printed the smaller ones follow even at
    // zero: two days and five minutes also show 0 hours.
    bool started = left_time.year != 0;
    for (int i = 0; i < 4; ++i) {
      if (!started && units[i] == 0) continue;
      started = true;
      s += format(marks[i], units[i]);
    }
    // One line above the price, in the row added to the height for this flag.
    font->draw_text(box, 100, height - 2 * L - 12, 0, s.c_str());
  }
  // For gold the value is the amount itself.
  const long value = gold ? item.special_enchantment : item.get_value();
  const std::string price = format("%s: %lu", shell_game_text(465), static_cast<unsigned long>(value));
  // The last lines sit on the inset box's bottom (12 inside the frame).
  font->draw_text(box, 100, height - L - 12, 0, price.c_str());
  if (item.flags & (ITEM_REFUSED_BY_SHOPS | ITEM_UNBREAKABLE)) {
    // If both flags are set, the shop mark wins and the other is not shown.
    const char* mark = shell_game_text((item.flags & ITEM_REFUSED_BY_SHOPS) ? 187 : 651);
    font->draw_text(box, font->text_width(price.c_str()) + 132, height - L - 12, rgb_to_pixel16(255, 0, 0), mark);
  }
  screen.ResetClipRect();
}

// ---- monsters ----

int actor_health_bar_width(int maximum_hit_points) {
  // One pixel for each maximum hit point, held between 25 and 200.
  if (maximum_hit_points <= 25) return 25;
  return std::min(maximum_hit_points, 200);
}

int draw_actor_health_bar(const Actor& actor, const UiWindow& window) {
  const int maximum = actor.monster.hit_points;
  const int b = actor_health_bar_width(maximum);
  const int current = actor.hit_points;
  int filled = b;
  // A maximum of 400 gives a 200 pixel bar, so 100 points fill 50. Points above the maximum, or a
  // maximum of 0, leave it full, and negative points leave it empty.
  if (maximum > 0 && current < maximum) filled = std::max(0, b * current / maximum);
  const char* fill = "mhp_grn";
  // The products are truncated: with a maximum of 10, up to 3 is red, up to 6 yellow and 7 upwards
  // green. Red has to be tested first because the yellow test would accept it too.
  if (current <= int(maximum * 0.34))
    fill = "mhp_red";
  else if (current <= int(maximum * 0.67))
    fill = "mhp_yel";
  const int x = window.x + (window.width - b) / 2;
  const int y = window.y;
  if (const LODTexture* bg = icon("mhp_bg")) {
    screen.SetClipRect(x, y + 32, x + b, y + 32 + bg->height);
    screen.DrawTextureTransparent(x, y + 32, bg);
    screen.ResetClipRect();
  }
  if (const LODTexture* f = icon(fill)) {
    // The fill picture is cut at the filled width, as the background is cut at the bar's whole
    // width.
    screen.SetClipRect(x, y + 34, x + filled, y + 34 + f->height);
    screen.DrawTextureTransparent(x, y + 34, f);
    screen.ResetClipRect();
  }
  // The caps are drawn after the clip is reset because they stand outside the bar on both sides.
  if (const LODTexture* cap = icon("mhp_capl")) screen.DrawTextureTransparent(x - 5, y + 32, cap);
  if (const LODTexture* cap = icon("mhp_capr")) screen.DrawTextureTransparent(x + b, y + 32, cap);
  return b;
}

// The depth equals the mastery, provided the monster's level is within reach. Mastery 2 at level 5
// reaches level 20: a level 20 monster gives 2 and a level 21 one gives 0, not the depth of a
// lower mastery. Mastery 4 has no limit.
int monster_identify_depth(uint16_t skill_word, int monster_level) {
  const int level = skill_level(skill_word);
  if (level == 0) return 0;
  switch (skill_mastery(skill_word)) {
    case 4:
      return 4;
    case 3:
      return 3 * level + 10 >= monster_level ? 3 : 0;
    case 2:
      return 2 * level + 10 >= monster_level ? 2 : 0;
    default:
      return level + 10 >= monster_level ? 1 : 0;
  }
}

void show_monster_info(int actor_index, UiWindow& window) {
  if (actor_index < 0 || actor_index >= actor_count) return;
  Font* font = font_smallnum;
  Font* title_font = font_arrus;
  if (!font || !title_font) return;
  const Actor& actor = actors[actor_index];
  draw_framed_box(window.x, window.y, window.width, window.height);
  info_popup_shown = INFO_POPUP_MONSTER;
  const FontWindow box = FontWindow::of(window.x, window.y, window.width, window.height);
  const int L = font->line_height();
  const uint16_t frame_colour = rgb_to_pixel16(225, 255, 155);

  // The picture: a box framed one pixel outside, the monster's preview animating inside.
  advance_preview(actor);
  // A square of 128 by 128 pixels for the preview.
  const int bx0 = window.x + 13, by0 = window.y + 52, bx1 = window.x + 141, by1 = window.y + 180;
  screen.FillRect(bx0 - 1, by0 - 1, bx1 - bx0 + 2, 1, frame_colour);
  screen.FillRect(bx0 - 1, by1, bx1 - bx0 + 2, 1, frame_colour);
  screen.FillRect(bx0 - 1, by0 - 1, 1, by1 - by0 + 2, frame_colour);
  screen.FillRect(bx1, by0 - 1, 1, by1 - by0 + 2, frame_colour);
  // Clears the last animation frame before the next is drawn.
  screen.FillRect(bx0, by0, bx1 - bx0, by1 - by0, 0);
  // Reads the slot and time that advance_preview has just settled, so that call has to come first.
  // 77 is the middle of the box.
  draw_preview_sprite(window.x + 77, by0, bx0, by0, bx1 - 1, by1 - 1);

  // The title.
  std::string title;
  // A named NPC comes first, then the actor's own name, and last the name of its monster kind.
  if (actor.npc_id) {
    const char* name = npc_name(actor.npc_id);
    const NPCRecord* record = get_npc(actor.npc_id);
    const int profession = record ? record->profession : 0;
    if (profession > 0 && profession < 59 && npc_profession_names[profession])
      title = format(game_text(429), text_or_empty(name), npc_profession_names[profession]);
    else
      title = text_or_empty(name);
  } else if (actor.name[0]) {
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    title = std::string(actor.name, strnlen(actor.name, sizeof actor.name));
  } else {
    title = monster_stats.name(actor.monster.id);
  }
  title_font->draw_text(box, std::max(1, title_font->center_x(window.width, title.c_str())), 12,
                        panel_light_yellow(), title.c_str());
  draw_actor_health_bar(actor, window);

  // What the active member's identify-monster skill reveals, and the reaction.
  Player* p = active_member();
  // Without an active member the skill is 0, so the depth is 0 and the figures show as question
  // marks.
  const uint16_t skill = p ? p->get_skill(SKILL_IDENTIFY_MONSTER) : 0;
  const int monster_level = actor.monster.level;
  const int depth = monster_identify_depth(skill, monster_level);
  if (p && skill_level(skill) > 0 && actor.ai_state != ACTOR_DYING && actor.ai_state != ACTOR_DEAD) {
    // 106 if nothing was learned, 104 if the monster is more than five levels below the member,
    // else 105. For a level 20 member, monster level 14 gives 104 and 15 gives 105.
    int reaction = 105;
    if (depth == 0)
      reaction = 106;
    else if (monster_level < p->level - 5)
      reaction = 104;
    react_once(*p, reaction);
  }

  // The effects on the monster, for a party that knows identify-monster at master or above.
  const uint16_t white = 0xFFFF;
  font->draw_text(box, 12, 196, frame_colour, game_text(631));
  // One member with mastery 3 is enough here, whoever is active; the figures below depend on the
  // active member alone.
  bool expert_party = false;
  for (int m = 1; m <= Party::kMembers; ++m)
    if (skill_mastery(player_slots[m]->get_skill(SKILL_IDENTIFY_MONSTER)) >= 3) expert_party = true;
  int y = 196 + L - 3;
  if (expert_party) {
    bool any = false;
    for (const MonsterEffect& e : kMonsterEffects) {
      if (!actor.effects[e.slot].is_active()) continue;
      font->draw_text(box, 28, y, spell_school_colour(e.spell), game_text(e.text));
      y += L - 3;
      any = true;
    }
    if (!any) font->draw_text(box, 28, y, 0, shell_game_text(153));
  } else {
    font->draw_text(box, 28, y, 0, game_text(630));
  }

  // The figures, from the picture box's top at x 150, one line each (a "\t" column holds only
  // for its own line): hit points and armour class, the attack, the spells, the resistances.
  const FontWindow figures = FontWindow::of(window.x + 138, window.y, window.width - 138, window.height);
  const FontWindow resist_column = FontWindow::of(window.x + 158, window.y, window.width - 158, window.height);
  const int step = L - 3;
  int line_y = 52;
  // Draws at line_y and then moves it down, so the order of the calls is the layout.
  const auto line = [&](const FontWindow& area, const std::string& text) {
    font->draw_text(area, 12, line_y, 0, text.c_str(), false, window.y + window.height - 1);
    line_y += step;
  };
  // Prints a label with a question mark in the value's place. The format must take a text, an
  // unsigned colour and a text, in that order.
  const auto unknown = [&](const char* fmt, int label) { line(figures, format(fmt, game_text(label), unsigned(white), "?")); };
  if (depth >= 1) {
    line(figures, format("%s\f%05u\t100%d", game_text(108), unsigned(white), actor.monster.hit_points));
    line(figures, format("%s\f%05u\t100%d", game_text(12), unsigned(white), actor.monster.armor_class));
  } else {
    unknown("%s\f%05u\t100%s", 108);
    unknown("%s\f%05u\t100%s", 12);
  }
  // An empty row between the groups; the known and unknown branches above each print two lines, so
  // the rows below stay in place.
  line_y += step;
  if (depth >= 2) {
    // Keeps a value outside the table from reading past the names.
    const int kind = std::clamp<int>(actor.monster.attack1_damage_kind, 0, 10);
    line(figures, format("%s\f%05u\t080%s", game_text(18), unsigned(white), game_text(kDamageKindNames[kind])));
    // A zero bonus is left out, so the dice read 2d6 and not 2d6+0.
    if (actor.monster.attack1_dice_bonus)
      line(figures, format("%s\f%05u\t080%dd%d+%d", game_text(53), unsigned(white), int(actor.monster.attack1_dice_count),
                           int(actor.monster.attack1_dice_sides), int(actor.monster.attack1_dice_bonus)));
    else
      line(figures, format("%s\f%05u\t080%dd%d", game_text(53), unsigned(white), int(actor.monster.attack1_dice_count),
                           int(actor.monster.attack1_dice_sides)));
  } else {
    unknown("%s\f%05u\t080%s", 18);
    unknown("%s\f%05u\t080%s", 53);
  }
  line_y += step;
  const int spells = (actor.monster.spell1 ? 1 : 0) + (actor.monster.spell2 ? 1 : 0);
  if (depth >= 3) {
    // An id outside the table, or one without a name, prints as an empty text.
    const auto spell_name = [](int id) {
      return id > 0 && id < kSpellRows && spell_descriptions[id].name ? spell_descriptions[id].name : "";
    };
    if (spells == 0) {
      line(figures, format("%s\f%05u\t060%s", game_text(628), unsigned(white), shell_game_text(153)));
    } else {
      // Either slot may be empty, so a lone second spell is shown on the first line with the
      // singular label.
      const int first = actor.monster.spell1 ? actor.monster.spell1 : actor.monster.spell2;
      line(figures, format("%s\f%05u\t060%s", game_text(spells == 2 ? 629 : 628), unsigned(white), spell_name(first)));
      if (spells == 2) line(figures, format("\f%05u\t060%s", unsigned(white), spell_name(actor.monster.spell2)));
    }
  } else {
    unknown("%s\f%05u\t060%s", 628);
  }
  line_y += step;
  line(figures, game_text(626));
  // In the order of the monster's resistances array, which the loop reads by the same index.
  constexpr int kResistLabels[10] = {87, 6, 240, 70, 142, 214, 29, 133, 54, 624};
  for (int i = 0; i < 10; ++i) {
    const int r = actor.monster.resistances[i];
    // Even at full depth only a word is given: one for exactly 200, one for other values above or
    // below 0, and one for 0.
    const char* word = depth >= 4 ? game_text(r == 200 ? 625 : r ? 627 : 153) : "?";
    line(resist_column, format("%s\f%05u\t070%s", game_text(kResistLabels[i]), unsigned(white), word));
  }

  // This party effect shows the current hit points whatever the identify skill revealed above.
  if (party.effects[3].is_active()) {
    const std::string hp = format("%s: %d", game_text(650), int(actor.hit_points));
    font->draw_text(box, std::max(1, font->center_x(window.width, hp.c_str())), window.height - L - 12, 0, hp.c_str());
  }
}
