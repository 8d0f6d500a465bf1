/*
 * Builds and draws the statistics, skills and awards panels of the character screen and the
 * party's quick reference. The skills panel takes its rows from the buttons made for the active
 * member, so the buttons must exist before the text is drawn. The awards panel keeps a sorted
 * list; clicks leave scroll requests in it, and the next draw applies them. Both sets of buttons
 * switch off the inventory area beneath them and share one saved rectangle, which returns only
 * when both are gone. The quick reference opens its own window and icons scope, and its close must
 * end that scope.
 */
#include "interface/CharacterPanels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/CharacterScreen.h"
#include "interface/ColourRules.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDispatcher.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"

// Holds the scroll position and pending requests as well as the entries. `drawn` carries the
// number of awards shown from one frame to the next, and the paging depends on it.
AwardList award_list;

namespace {

// The panel's text areas. Each is laid out so that the left margin (12) puts the first column where
// the panel wants it; the right-aligned figures ("\r" + 3 digits) end that many pixels left of the
// area's right edge and the columns ("\t" + 3 digits) sit that many pixels right of the text's
// left.
constexpr int kStatsLeft = 14, kStatsRight = 619;  // the statistics panel's left column (x 26)
constexpr int kStatsRightColumn = 254, kStatsRightColumnRight = 540;  // its right column (x 266)
constexpr int kSkillsLeft = 12, kSkillsRight = 627;  // the skills panel (x 24; right column x 246)

// Set in a button's hover_action together with the skill number, which marks it as a skill line
// and says which one: skill 12 becomes 0x800C. Removal, row lookup and highlighting all go by this
// value.
constexpr int kSkillHoverTag = 0x8000;
// Applied to the magic group alone, but counted over the weapon lines before it as well.
constexpr int kMaxSkillButtons = 15;
constexpr int kMasteredLevel = 60;

// The order in these arrays is the order of the lines on the panel, from top to bottom.
constexpr int kWeaponSkills[] = {3, 5, 2, 6, 4, 0, 1, 31, 7};
constexpr int kMagicSkills[] = {12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kArmourSkills[] = {9, 10, 11, 8, 30};
constexpr int kMiscSkills[] = {35, 33, 24, 21, 32, 36, 29, 25, 22, 26, 23, 34};

struct SkillGroup {
  const int* skills;
  int count;
  int heading;  // global text
};
// The counts are written by hand and must match the array lengths, as the loops trust them. The
// left pair is laid out first, then the right pair.
constexpr SkillGroup kLeftGroups[2] = {{kWeaponSkills, 9, 242}, {kMagicSkills, 9, 138}};
constexpr SkillGroup kRightGroups[2] = {{kArmourSkills, 5, 11}, {kMiscSkills, 12, 143}};

// The award categories' colours, by sort value mod 6.
constexpr uint8_t kAwardColours[6][3] = {{160, 112, 220}, {248, 192, 192}, {240, 64, 244},
                                         {96, 232, 244},  {96, 240, 252},  {192, 0, 0}};

// Stays true even when the member has no skills, so that an empty panel is not rebuilt on every
// draw.
bool skill_buttons_built = false;
int skill_buttons_owner = 0;  // the member the skill buttons were built for
int award_list_owner = 0;     // the member the award list was built for
bool award_buttons_built = false;
// The panel-area button's rectangle while the panel buttons switch it off.
struct SavedRect {
  int x = 0, y = 0, width = 0, height = 0, right = 0, bottom = 0;
  // True only while the real rectangle is held here and the button itself is zeroed.
  bool saved = false;
} panel_area;

Player* member_at(int member) {
  // Members are counted from 1, so 0 or a number past the party gives null and the panels draw
  // nothing.
  return member >= 1 && member <= Party::kMembers ? player_slots[member] : nullptr;
}

Player* active_member() { return member_at(active_player); }

Font* panel_font() { return font_lucida; }

LODTexture* icon(const char* name) {
  const int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

void draw_picture(const char* name, int x, int y) {
  if (const LODTexture* t = icon(name)) screen.DrawTexture(x, y, t);
}

const char* class_name_of(const Player& p) {
  const int c = p.player_class;
  // The class number is checked against the table before use; an unknown class or a missing name
  // gives an empty text, so the formats get a valid string.
  return c >= 0 && c < 36 && class_names[c] ? class_names[c] : "";
}

const char* skill_name_of(int skill) { return skill >= 0 && skill < 38 && skill_names[skill] ? skill_names[skill] : ""; }

// The text of one line, formatted by the text library.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
  char buffer[2048];
  // The count returned is clamped to 0..2047: a negative result gives an empty string, and one
  // larger than the buffer is cut to what the buffer can hold.
  const int n = _snprintfex(buffer, sizeof buffer, fmt, args...);
  return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

// The rows of the statistics panel's lines. They sit on the statistic areas that the right click
// explains (each area 4 rows below its line's top), so that what is clicked is what is read: the
// left column's statistics, hit and spell points, armour class, condition and quick spell; the
// right column's age, level, experience, attack, damage, shooting, damage and six resistances.
constexpr int kLeftRows[12] = {53, 70, 87, 104, 121, 138, 155, 194, 211, 228, 264, 282};
// Entries 0 to 6 are the lines from age to the second damage; the resistances start at entry 7.
constexpr int kRightRows[13] = {50, 67, 84, 122, 139, 156, 173, 198, 217, 236, 255, 274, 293};

// Draws a line of the panel at (the area's margin, y).
void draw_row(const FontWindow& area, int y, const std::string& text) {
  // The y given is a screen row, while draw_text wants it relative to the area, hence the
  // subtraction. An x of 0 starts at the area's left margin.
  if (Font* font = panel_font()) font->draw_text(area, 0, y - area.top, 0, text.c_str());
}

// Looked up by its click action each time instead of being remembered, so a button that has gone
// since is simply not found.
UiButton* panel_area_button() {
  if (!character_window || !character_window->in_use()) return nullptr;
  for (UiButton* b = character_window->first_button; b; b = b->next)
    if (b->click_action == ACTION_INVENTORY_CLICK) return b;
  return nullptr;
}

// While the skill or award buttons exist the panel area takes no clicks: its rectangle is zeroed
// and kept here until the last of them goes.
void disable_panel_area() {
  UiButton* b = panel_area_button();
  // A second call while the rectangle is already held must do nothing; it would save the zeros
  // over the real values and the area could not be brought back.
  if (!b || panel_area.saved) return;
  panel_area = {b->x, b->y, b->width, b->height, b->right, b->bottom, true};
  b->x = b->y = b->width = b->height = b->right = b->bottom = 0;
}

void restore_panel_area() {
  // The caller has to lower its own built flag first, otherwise this returns early. With both sets
  // present, only the removal of the second one restores the area.
  if (!panel_area.saved || skill_buttons_built || award_buttons_built) return;
  if (UiButton* b = panel_area_button()) {
    b->x = panel_area.x, b->y = panel_area.y, b->width = panel_area.width, b->height = panel_area.height;
    b->right = panel_area.right, b->bottom = panel_area.bottom;
  }
  // Cleared even if the button was not found, so an old rectangle is not put on a button of a
  // later window.
  panel_area.saved = false;
}

int skill_level_of(const Player& p, int skill) { return skill_level(p.skills[skill]); }

}  // namespace

// ---- colours ----

uint16_t panel_light_yellow() { return rgb_to_pixel16(255, 255, 155); }
uint16_t panel_light_blue() { return rgb_to_pixel16(0, 175, 255); }

// Raising a skill costs its next level, so both tests mean the same: at level 4 it takes 5 points.
// Highlighted lines turn green or red by that; the others are blue when affordable and otherwise
// 0, the default text colour.
uint16_t skill_line_colour(int level, int skill_points, bool highlighted) {
  if (highlighted) return level < skill_points ? rgb_to_pixel16(0, 255, 0) : rgb_to_pixel16(255, 0, 0);
  return skill_points >= level + 1 ? panel_light_blue() : 0;
}

// ---- statistics ----

int experience_label(int64_t experience) { return experience >= 10000000 ? 17 : 83; }

void draw_stats_panel(int member) {
  const Player* pp = member_at(member);
  Font* font = panel_font();
  if (!pp || !font) return;
  const Player& p = *pp;
  draw_picture("fr_stats", 8, 8);
  // Colours go into the texts as "\f" with exactly five digits, which is enough for the largest
  // 16-bit value, 65535. "\f00000" returns to the default colour.
  const uint16_t yellow = panel_light_yellow(), green = rgb_to_pixel16(0, 255, 0), white = 0xFFFF;
  const FontWindow left = FontWindow::of(kStatsLeft, 0, kStatsRight - kStatsLeft + 1, 480);
  const FontWindow right = FontWindow::of(kStatsRightColumn, 0, kStatsRightColumnRight - kStatsRightColumn + 1, 480);

  // The header: name and class, then the skill points.
  std::string header = format("\f%05d", int(yellow));
  // The game text itself is the format here and is given the name and then the class, so a changed
  // text must keep two string places in that order.
  header += format(game_text(429), p.name, class_name_of(p));
  header += format("\f00000\r180%s: \f%05d%d\f00000\n\n\n", shell_game_text(207),
                   int(p.skill_points > 0 ? green : white), p.skill_points);
  font->draw_text(left, 0, 18, 0, header.c_str());

  // The left column: the seven statistics, hit and spell points, armour class, condition and the
  // quick spell.
  struct Stat {
    int label, actual, base;
  };
  // The rows follow kLeftRows 0 to 6 and each pairs a label with the actual and the base value.
  // value_colour compares the two for the colour of the first figure.
  const Stat stats[7] = {{144, p.get_actual_strength(), p.get_base_strength()},
                         {116, p.get_actual_intellect(), p.get_base_intellect()},
                         {163, p.get_actual_willpower(), p.get_base_willpower()},
                         {75, p.get_actual_endurance(), p.get_base_endurance()},
                         {1, p.get_actual_accuracy(), p.get_base_accuracy()},
                         {211, p.get_actual_speed(), p.get_base_speed()},
                         {136, p.get_actual_luck(), p.get_base_luck()}};
  for (int i = 0; i < 7; ++i) {
    const Stat& s = stats[i];
    draw_row(left, kLeftRows[i],
                  format(i == 6 ? "%s\f%05u\r424%d\f00000 /\t185%d\n\n" : "%s\f%05u\r424%d\f00000 /\t185%d\n",
                         shell_game_text(s.label), unsigned(value_colour(s.actual, s.base)), s.actual, s.base));
  }
  // Four-digit maximums do not fit the columns. From 1000 on the current value ends 36 pixels
  // further right (388 instead of 424) and the maximum follows directly instead of at the tab.
  // Only the maximum chooses the layout.
  const auto points_line = [&](int label, int current, int maximum) {
    const char* fmt = maximum < 1000 ? "%s\f%05u\r424%d\f00000 /\t185%d\n" : "%s\f%05u\r388%d\f00000 / %d\n";
    return format(fmt, shell_game_text(label), unsigned(value_colour(current, maximum)), current, maximum);
  };
  draw_row(left, kLeftRows[7], points_line(108, p.hit_points, p.get_max_health()));
  draw_row(left, kLeftRows[8], points_line(212, p.spell_points, p.get_max_magic()));
  draw_row(left, kLeftRows[9],
                format("%s\f%05u\r424%d\f00000 /\t185%d\n\n", shell_game_text(12),
                       unsigned(value_colour(p.get_armor_class(), p.get_base_armor_class())), p.get_armor_class(),
                       p.get_base_armor_class()));
  const int condition = p.worst_condition();
  // Narrower than the other left-column lines, so that a long condition or spell name stays out of
  // the right column.
  const FontWindow wrapped = FontWindow::of(kStatsLeft, 0, 226 + 2 * Font::kDefaultMargin, 480);
  draw_row(wrapped, kLeftRows[10],
                format("%s: \f%05d%s\n", shell_game_text(47), int(condition_colour(condition)),
                       condition >= 0 && condition < 19 && condition_names[condition] ? condition_names[condition] : ""));
  const int quick = p.quick_spell;
  // Spell 0 means none is set. That, a number outside the table and a row without a name all show
  // text 153.
  const char* spell = quick > 0 && quick < kSpellRows && spell_descriptions[quick].name ? spell_descriptions[quick].name
                                                                                        : shell_game_text(153);
  draw_row(wrapped, kLeftRows[11], format("%s: %s", shell_game_text(172), spell));

  // The right column: age, level, experience, attack and damage, the resistances.
  draw_row(right, kRightRows[0],
                format("%s\f%05u\t100%d\f00000 / %d\n", shell_game_text(5),
                       unsigned(value_colour(p.get_actual_age(), p.get_actual_age() - p.age_bonus)),
                       p.get_actual_age(), p.get_actual_age() - p.age_bonus));
  const int level = p.get_actual_level(), base_level = p.get_base_level();
  // The layout goes by the base level: below 100 the figure sits at the tab column, from 100 on it
  // is right-aligned to make room.
  draw_row(right, kRightRows[1],
                format(base_level < 100 ? "%s\f%05u\t100%d\f00000 / %d\n" : "%s\f%05u\r180%d\f00000 / %d\n",
                       shell_game_text(131), unsigned(value_colour(level, base_level)), level, base_level));
  draw_row(right, kRightRows[2],
                format("%s\r180\f%05d%lu\f00000\n\n", shell_game_text(experience_label(p.experience)),
                       int(p.get_level_text_colour()), static_cast<unsigned long>(uint32_t(p.experience))));
  draw_row(right, kRightRows[3], format("%s\t100%+d\n", shell_game_text(18), p.get_attack()));
  draw_row(right, kRightRows[4], format("%s\t100 %s\n", shell_game_text(53), p.get_melee_damage_text()));
  draw_row(right, kRightRows[5], format("%s\t100%+d\n", shell_game_text(203), p.get_shooting()));
  draw_row(right, kRightRows[6], format("%s\t100 %s\n\n", shell_game_text(53), p.get_ranged_damage_text()));
  // Ordered like the six attributes counted up from ATTRIBUTE_RESIST_FIRE; the index i picks
  // label, attribute and row alike, so all three have to stay in step.
  constexpr int kResistLabels[6] = {87, 6, 240, 70, 142, 29};
  for (int i = 0; i < 6; ++i) {
    const int attribute = ATTRIBUTE_RESIST_FIRE + i;
    const int actual = p.get_resistance(attribute), base = p.get_base_resistance(attribute);
    const unsigned colour = value_colour(actual, base);
    std::string line;
    // A lich with a base of 200 in one of the last two resistances sees a word instead of figures.
    // Otherwise the tab column is used only while both figures are below 100, so 120 / 90 takes
    // the right-aligned layout.
    if (p.player_class == CLASS_LICH && base == 200 && (i == 4 || i == 5))
      line = format("%s\f%05u\r180%s\n", shell_game_text(kResistLabels[i]), colour, shell_game_text(625));
    else if (actual < 100 && base < 100)
      line = format("%s\f%05u\t100%d\f00000 / %d\n", shell_game_text(kResistLabels[i]), colour, actual, base);
    else
      line = format("%s\f%05u\r180%d\f00000 / %d\n", shell_game_text(kResistLabels[i]), colour, actual, base);
    draw_row(right, kRightRows[7 + i], line);
  }
}

// ---- skills ----

bool skill_buttons_present() { return skill_buttons_built; }

void remove_skill_buttons() {
  if (character_window && character_window->in_use()) {
    for (UiButton* b = character_window->first_button; b;) {
      // The next pointer is read before the removal, since the button may no longer be usable
      // afterwards.
      UiButton* next = b->next;
      if (b->hover_action & kSkillHoverTag) remove_button(b);
      b = next;
    }
    // Navigation counted and indexed the buttons just removed, so it is reset along with them.
    character_window->set_navigation(0, 0, 0, 0);
  }
  // Must be lowered before restore_panel_area, which does nothing while the flag is up.
  skill_buttons_built = false;
  restore_panel_area();
}

// Starts by removing the earlier set, so it can be called again after the active member changes
// without doubling the lines. The buttons belong to active_player, and this is noted for the next
// draw to compare.
void add_skill_buttons() {
  remove_skill_buttons();
  const Player* p = active_member();
  UiWindow* w = character_window;
  Font* font = panel_font();
  if (!p || !w || !w->in_use() || !font) return;
  disable_panel_area();
  skill_buttons_built = true;
  skill_buttons_owner = active_player;
  const int L = font->line_height();
  int added = 0;
  int first_index = -1;
  // Places one button for each skill with a level above 0. y comes in as the heading's row and is
  // moved on before each button, so it leaves as the row of the group's last line.
  const auto add_group = [&](int x, int& y, const SkillGroup& g, bool limited) {
    bool any = false;
    for (int i = 0; i < g.count; ++i) {
      const int skill = g.skills[i];
      if (skill_level_of(*p, skill) == 0) continue;
      // With all nine weapon skills learned, six magic lines remain. A skipped skill gets no
      // button and does not move y, and the panel then leaves it out too.
      if (limited && added >= kMaxSkillButtons) continue;
      y += L - 3;
      UiButton* b = add_button(w, x, y, 204, L - 3, BUTTON_SKILL_LINE, kSkillHoverTag | skill, ACTION_RAISE_SKILL,
                               skill, 0, "");
      if (b && first_index < 0) {
        int index = 0;
        // Navigation needs the position of the first skill line in the window's button list, and
        // other buttons may stand before it, so it is counted by walking the list.
        for (UiButton* it = w->first_button; it && it != b; it = it->next) ++index;
        first_index = index;
      }
      ++added;
      any = true;
    }
    // An empty group still takes one line, where the panel writes its text for no skills.
    if (!any) y += L - 3;
  };
  // The same start and steps are used in draw_skills_panel and must be changed together. With a
  // line height of 14 the heading is at 41 and three skills are at 52, 63 and 74; adding 22 puts
  // the next heading at 96.
  int y = 2 * L + 13;
  add_group(24, y, kLeftGroups[0], false);
  y += 2 * L - 6;
  add_group(24, y, kLeftGroups[1], true);
  y = 2 * L + 13;
  add_group(246, y, kRightGroups[0], false);
  y += 2 * L - 6;
  add_group(246, y, kRightGroups[1], false);
  if (added > 0) w->set_navigation(added, 0, 0, first_index);
}

// Gives -1 when the skill has no button. The drawing uses this both to place a line and to decide
// whether it exists, which keeps text and click area on the same row.
int skill_button_y(int skill) {
  if (!character_window || !character_window->in_use()) return -1;
  for (UiButton* b = character_window->first_button; b; b = b->next)
    if (b->hover_action == (kSkillHoverTag | skill)) return b->y;
  return -1;
}

namespace {

// The button keyboard navigation highlights, or null.
const UiButton* highlighted_button() {
  const UiWindow* w = character_window;
  // Without navigation there is no lit line. Otherwise the result can be any button of the window,
  // so the caller compares its hover_action with the skill it draws.
  if (!w || !w->in_use() || w->nav_count <= 0) return nullptr;
  return w->button_at(w->nav_current);
}

void draw_skill_group(const Player& p, const SkillGroup& g, int y_heading, bool left_column, const UiButton* lit) {
  Font* font = panel_font();
  // The right column starts 222 pixels further on: 12 + 222 plus the margin of 12 gives 246, the x
  // of its buttons. The width shrinks by the same amount, so the right edge stays where it was.
  const FontWindow area = FontWindow::of(kSkillsLeft + (left_column ? 0 : 222), 0,
                                         kSkillsRight - kSkillsLeft - (left_column ? 0 : 222) + 1, 480);
  const uint16_t yellow = panel_light_yellow();
  font->draw_text(area, 0, y_heading, yellow,
                  format(left_column ? "%s\r400%s" : "%s\r177%s", shell_game_text(g.heading), shell_game_text(131))
                      .c_str());
  bool any = false;
  for (int i = 0; i < g.count; ++i) {
    const int skill = g.skills[i];
    const int y = skill_button_y(skill);
    if (y < 0) continue;
    any = true;
    const uint16_t word = p.skills[skill];
    const int level = skill_level(word);
    const bool highlighted = lit && lit->hover_action == (kSkillHoverTag | skill);
    const uint16_t colour = skill_line_colour(level, p.skill_points, highlighted);
    const char* right = left_column ? "\r400" : "\r177";
    std::string line;
    int mastery_text = 0;
    // Tested from the highest rank down, so a word with several rank bits shows only the best one.
    // With no bit set the line has no rank text.
    if (word & SKILL_GRAND_MASTER)
      mastery_text = 96;
    else if (word & SKILL_MASTER)
      mastery_text = 432;
    else if (word & SKILL_EXPERT)
      mastery_text = 433;
    if (mastery_text) {
      // The rank takes the line's colour if it has one and yellow otherwise. The format then goes
      // back to the line's colour for the level, where 0 again means the default.
      const int named = colour ? colour : yellow;
      line = format((std::string("%s \f%05d%s\f%05d") + right + "%2d").c_str(), skill_name_of(skill), named,
                    shell_game_text(mastery_text), int(colour), level);
    } else {
      line = format((std::string("%s") + right + "%2d").c_str(), skill_name_of(skill), level);
    }
    font->draw_text(area, 0, y, colour, line.c_str());
  }
  if (!any) font->draw_text(area, 0, y_heading + font->line_height() - 3, 0, shell_game_text(153));
}

}  // namespace

void draw_skills_panel(int member) {
  const Player* pp = member_at(member);
  Font* font = panel_font();
  if (!pp || !font) return;
  const Player& p = *pp;
  // Has to come before any line is drawn, because the rows are read from the buttons. A change of
  // active member is noticed here.
  if (!skill_buttons_built || skill_buttons_owner != active_player) add_skill_buttons();
  draw_picture("fr_skill", 8, 8);
  const uint16_t green = rgb_to_pixel16(0, 255, 0), white = 0xFFFF;
  const FontWindow area = FontWindow::of(kSkillsLeft, 0, kSkillsRight - kSkillsLeft + 1, 480);
  font->draw_text(area, 0, 18, 0,
                  format("%s \f%05d%s\f00000\r177%s: \f%05d%d\f00000", shell_game_text(206), int(panel_light_yellow()),
                         p.name, shell_game_text(207), int(p.skill_points > 0 ? green : white), p.skill_points)
                      .c_str());
  const int L = font->line_height();
  const UiButton* lit = highlighted_button();
  // Each group's heading sits one line above its first skill; a group without skills takes one
  // line for its "none", so the next heading moves down by that line.
  const auto column = [&](const SkillGroup (&groups)[2], bool left) {
    // Walks down the column by counting the buttons found, so its headings land where
    // add_skill_buttons left room for them.
    int y = 2 * L + 13;
    for (int g = 0; g < 2; ++g) {
      draw_skill_group(p, groups[g], y, left, lit);
      bool any = false;
      for (int i = 0; i < groups[g].count; ++i)
        if (skill_button_y(groups[g].skills[i]) >= 0) {
          any = true;
          y += L - 3;
        }
      if (!any) y += L - 3;
      y += 2 * L - 6;
    }
  };
  column(kLeftGroups, true);
  column(kRightGroups, false);
}

void raise_skill(int skill) {
  Player* p = active_member();
  if (!p || skill < 0 || skill >= kPlayerSkillCount) return;
  const int level = skill_level(p->skills[skill]);
  // The points are checked before the cap, so a member at level 60 with fewer than 61 points gets
  // the message about points, not the one about the limit.
  if (p->skill_points < level + 1) {
    show_status_message(shell_game_text(488), 2);
    return;
  }
  if (level >= kMasteredLevel) {
    show_status_message(shell_game_text(487), 2);
    return;
  }
  // The level sits in the low bits of the word, so adding 1 raises it and leaves the rank bits
  // alone; the cap above keeps the result at 60 or less.
  p->skills[skill] = static_cast<uint16_t>(p->skills[skill] + 1);
  // Uses the level read before the raise: going from 4 to 5 costs 5 points.
  p->skill_points -= level + 1;
  p->play_reaction(14);
  sound_system.play_sound(20001, 0, 0, -1, 0, 0, 0, 0);
  redraw_all = true;
}

// ---- awards ----

void build_award_list() {
  // Replacing the whole struct also drops the scroll position and any waiting request, so another
  // member's list starts at the top.
  award_list = AwardList{};
  award_list_owner = active_player;
  const Player* p = active_member();
  if (!p) return;
  // Award 0 is passed over. One entry at most is added for each number below kCapacity, so the
  // array cannot overflow.
  for (int award = 0; award < AwardList::kCapacity; ++award)
    if (award > 0 && test_bit(p->award_bits, award) && award_has_text(award))
      award_list.entries[award_list.count++] = award;
  // A plain exchange sort: each position takes any later entry with a smaller sort value.
  for (int i = 0; i < award_list.count; ++i)
    for (int j = i + 1; j < award_list.count; ++j)
      if (award_texts[award_list.entries[j]].sort_value < award_texts[award_list.entries[i]].sort_value)
        std::swap(award_list.entries[i], award_list.entries[j]);
}

bool award_buttons_present() { return award_buttons_built; }

void add_award_buttons() {
  UiWindow* w = character_window;
  // The awards panel calls this on every draw; the flag makes all calls after the first return at
  // once.
  if (award_buttons_built || !w || !w->in_use()) return;
  disable_panel_area();
  award_buttons_built = true;
  LODTexture* up = icon("ar_up_up");
  LODTexture* up_pressed = icon("ar_up_dn");
  LODTexture* down = icon("ar_dn_up");
  LODTexture* down_pressed = icon("ar_dn_dn");
  // A missing picture falls back to 16 by 16, so the arrow can still be clicked.
  add_button(w, 438, 46, up ? up->width : 16, up ? up->height : 16, BUTTON_RECTANGLE, 0, ACTION_SKILLS_PREVIOUS, 0,
             0, "", {up, up_pressed});
  add_button(w, 438, 292, down ? down->width : 16, down ? down->height : 16, BUTTON_RECTANGLE, 0,
             ACTION_SKILLS_NEXT, 0, 0, "", {down, down_pressed});
  // The strip between the two arrows, rows 62 to 293; a click in it turns a page.
  add_button(w, 440, 62, 16, 232, BUTTON_RECTANGLE, 0, ACTION_BOOK_PAGE_DIRECTION, 0, 0, "");
}

void remove_award_buttons() {
  if (character_window && character_window->in_use()) {
    for (UiButton* b = character_window->first_button; b;) {
      UiButton* next = b->next;
      if (b->click_action == ACTION_SKILLS_PREVIOUS || b->click_action == ACTION_SKILLS_NEXT ||
          b->click_action == ACTION_BOOK_PAGE_DIRECTION)
        remove_button(b);
      b = next;
    }
  }
  award_buttons_built = false;
  restore_panel_area();
}

// Only records what was asked for. The list moves in draw_awards_panel, which knows how many
// awards fit on the page.
void request_award_scroll(int action) {
  switch (action) {
    case ACTION_SKILLS_PREVIOUS:
      award_list.line_up = true;
      break;
    case ACTION_SKILLS_NEXT:
      award_list.line_down = true;
      break;
    case ACTION_BOOK_PAGE_DIRECTION: {
      int x = 0, y = 0;
      mouse_position(x, y);
      // Row 178 is the middle of the strip, 62 + 232 / 2: clicks down to it page back and those
      // below it page forward.
      award_list.page = y <= 178 ? -1 : 1;
      break;
    }
    default:
      break;
  }
  // The arrows show pressed for a frame.
  if ((action == ACTION_SKILLS_PREVIOUS || action == ACTION_SKILLS_NEXT) && character_window &&
      character_window->in_use())
    for (UiButton* b = character_window->first_button; b; b = b->next)
      if (b->click_action == action) {
        open_press_feedback(WINDOW_FEEDBACK_SECOND, b);
        break;
      }
  redraw_all = true;
}

// Returns either the table's own text or the filled buffer, so the result must not be used after
// the buffer has gone. The buffer is written only for awards that carry a number.
const char* award_display_text(int award, char* buffer, int size) {
  const char* text = award_text(award);
  if (!text) return "";
  long number = 0;
  switch (award) {
    case 1: number = party.fine; break;
    case 85: number = party.event_counters[0]; break;
    case 86: number = party.event_counters[1]; break;
    case 87: number = party.event_counters[2]; break;
    // Awards 88 to 91 map to entries 0 to 3, so award 90 shows arena_wins[2].
    case 88: case 89: case 90: case 91: number = party.arena_wins[award - 88]; break;
    case 103: number = party.card_game_results[0]; break;
    case 104: number = party.card_game_results[1]; break;
    default: return text;
  }
  // The table's formats take the number as an int ("%d") or as a long ("%lu").
  if (std::strstr(text, "%l"))
    _snprintfex(buffer, size_t(size), text, number);
  else
    _snprintfex(buffer, size_t(size), text, int(number));
  return buffer;
}

void draw_awards_panel(int member) {
  const Player* pp = member_at(member);
  Font* font = panel_font();
  if (!pp || !font) return;
  const Player& p = *pp;
  add_award_buttons();
  // The buttons above do not depend on the member, but the list does, so only the list is checked
  // against the active one.
  if (award_list_owner != active_player) build_award_list();
  draw_picture("fr_award", 8, 8);
  std::string header = format("%s \f%05d", shell_game_text(23), int(panel_light_yellow()));
  header += format(game_text(429), p.name, class_name_of(p));
  header += "\f00000";
  font->draw_text(FontWindow::of(12, 0, 616, 480), 0, 18, 0, header.c_str());

  AwardList& a = award_list;
  // The requests are applied while `drawn` still holds the previous frame's count; clearing it
  // earlier would break the tests for more awards below and the page size.
  if (a.line_down && a.first + a.drawn < a.count) ++a.first;
  if (a.line_up && a.first > 0) --a.first;
  // Paging forward stops where the last page is still full: with 20 awards, 8 drawn and the first
  // at 8, the new first is min(16, 12) = 12. The outer limit keeps it from going below 0.
  if (a.page > 0) a.first = std::max(0, std::min(a.first + a.drawn, a.count - a.drawn));
  if (a.page < 0) a.first = std::max(0, a.first - a.drawn);
  a.line_down = a.line_up = false;
  a.page = 0;
  a.drawn = 0;

  const FontWindow box = FontWindow::of(12, 48, 424, 290);
  int used = 0;
  for (int i = a.first; i < a.count; ++i) {
    const int award = a.entries[i];
    char buffer[1024];
    const char* text = award_display_text(award, buffer, sizeof buffer);
    const int sort = award_texts[award].sort_value;
    // The second remainder brings negative sort values into range: -1 gives -1, then 5, where a
    // plain remainder would index before the table.
    const uint8_t* c = kAwardColours[((sort % 6) + 6) % 6];
    // The height is measured with wrapping and includes a gap of 4. An award that would not fit
    // whole is left for the next page.
    const int height = font->text_height(text, box, Font::kDefaultMargin) + 4;
    if (used + height > box.height) break;
    font->draw_text(box, 0, used, rgb_to_pixel16(c[0], c[1], c[2]), text);
    used += height;
    ++a.drawn;
  }
}

// Each removal is called only for a set that exists. Forgetting the saved rectangle at the end
// lets a newly opened character window save its own.
void remove_character_panel_buttons() {
  if (skill_buttons_built) remove_skill_buttons();
  if (award_buttons_built) remove_award_buttons();
  panel_area.saved = false;
}

// ---- quick reference ----

void open_quick_reference() {
  // Waiting actions were meant for the screen being left, so they are dropped before the windows
  // change.
  ui_action_queue.cut();
  if (current_window && current_window->in_use() && ui_state != UI_GAME) {
    // A screen was open: the character screen's own scope and buttons go with it.
    if (current_window == character_window) close_character_screen_panels();
    close_window(current_window);
  }
  current_window = nullptr;
  // Begun only after the previous screen has been closed, so that the screen's own scope ends
  // before this one starts. close_quick_reference is its counterpart.
  icons_archive.begin_scope();
  if (main_screen_buttons.quick_reference)
    open_press_feedback(WINDOW_FEEDBACK_TRANSPARENT, main_screen_buttons.quick_reference);
  redraw_all = true;
  game_timer.pause();
  sound_system.stop_all();
  // Set after the old window is closed, because the test above needs the former state to tell
  // whether a screen was open.
  ui_state = UI_QUICK_REFERENCE;
  current_window = open_window(0, 0, 640, 480, WINDOW_QUICK_REFERENCE, 5);
  icon("BUTTEXI1");
  if (current_window)
    cancel_button = add_button(current_window, 391, 316, 75, 33, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0,
                               shell_game_text(79), {icon("BUTTESC2")});
}

void close_quick_reference() { icons_archive.end_scope(); }

void draw_quick_reference() {
  Font* font = panel_font();
  if (!font) return;
  draw_picture("quikref", 8, 8);
  const int L = font->line_height();
  const uint16_t yellow = panel_light_yellow(), green = rgb_to_pixel16(0, 255, 0);
  const auto label = [&](int y, int text) {
    // As given, unwrapped (a bottom limit keeps the text from being wrapped to the 60 pixels).
    font->draw_text(FontWindow::of(22, 0, 60, 480), 1, y, 0, shell_game_text(text), false, 479);
  };
  const auto cell = [&](int column, int y, uint16_t colour, const std::string& text) {
    // Each member has a column 94 pixels apart and 84 wide, so the third begins at 89 + 188 = 277.
    const FontWindow area = FontWindow::of(89 + 94 * column, 0, 84, 480);
    // The x is kept at 1 or more because 0 would mean the area's margin, which would shift a text
    // as wide as its cell to the right.
    font->draw_text(area, std::max(1, font->center_x(84, text.c_str())), y, colour, text.c_str());
  };
  // One label for each call of `next` below, in the same order; adding or moving a row means
  // changing both.
  constexpr int kRows[12] = {41, 107, 209, 0, 18, 66, 203, 66, 205, 168, 45, 170};
  label(18, 149);
  label(47, 131);
  for (int r = 0; r < 12; ++r) label(L + 48 + r * (L + 1), kRows[r]);
  for (int i = 0; i < Party::kMembers; ++i) {
    const Player& p = *player_slots[i + 1];
    cell(i, 18, yellow, p.name);
    const int level = p.get_actual_level();
    // A level raised above its base is green; otherwise it has the colour get_level_text_colour
    // gives.
    cell(i, 47, level > p.get_base_level() ? green : p.get_level_text_colour(),
         format("%lu", static_cast<unsigned long>(level)));
    // Starts and steps like the labels, so values and labels share their rows: with a line height
    // of 14 these are 62, 77, 92 and so on.
    int y = L + 48;
    const auto next = [&](uint16_t colour, const std::string& text) {
      cell(i, y, colour, text);
      y += L + 1;
    };
    next(0, class_name_of(p));
    next(value_colour(p.hit_points, p.get_max_health()), format("%d", p.hit_points));
    next(value_colour(p.spell_points, p.get_max_magic()), format("%d", p.spell_points));
    next(value_colour(p.get_armor_class(), p.get_base_armor_class()), format("%d", p.get_armor_class()));
    next(0, format("%+d", p.get_attack()));
    next(0, p.get_melee_damage_text());
    next(0, format("%+d", p.get_shooting()));
    next(0, p.get_ranged_damage_text());
    unsigned long skills = 0;
    for (int s = 0; s < 36; ++s)
      if (p.skills[s]) ++skills;
    next(0, format("%lu", skills));
    next(p.skill_points ? green : 0, format("%lu", static_cast<unsigned long>(p.skill_points)));
    const int condition = p.worst_condition();
    next(condition_colour(condition),
         condition >= 0 && condition < 19 && condition_names[condition] ? condition_names[condition] : "");
    const int quick = p.quick_spell;
    next(0, quick > 0 && quick < kSpellRows && spell_descriptions[quick].name ? spell_descriptions[quick].name
                                                                              : shell_game_text(153));
  }
  const int reputation = party_reputation();
  // A low figure is the good one here: below 0 is green, 0 to 5 is white and from 6 on it is red.
  const uint16_t reputation_colour =
      reputation < 0 ? green : reputation <= 5 ? uint16_t(0xFFFF) : rgb_to_pixel16(255, 0, 0);
  const FontWindow footer = FontWindow::of(10, 0, 630, 480);
  font->draw_text(footer, 12, 323, 0,
                  format("%s: \f%05d%s\f00000", shell_game_text(180), int(reputation_colour),
                         reputation_word(reputation))
                      .c_str());
  font->draw_text(FontWindow::of(0, 0, 640, 480), 1, 323, 0,
                  format("\r261%s: %d", shell_game_text(84), party.total_experience_thousands()).c_str());
}

void register_character_panels() {
  // Only the drawing is registered. Set-up and clean-up are null because open_quick_reference and
  // close_quick_reference do that work themselves.
  set_window_kind_handlers(WINDOW_QUICK_REFERENCE, {nullptr, nullptr, [](UiWindow&) { draw_quick_reference(); }});
}
