// The information popups shown while the right mouse button is held: a spell of the open
// spellbook page, a skill or a statistic of the character sheet, the party's active spells, an
// item (identifying or repairing it when the active member can), and a monster with a live
// picture of it and what the active member's identify-monster skill reveals.
//
// Where a popup identifies, repairs or judges, the active member reacts once per opening of the
// popup: reset_info_popup_reaction (called when a right click opens a popup) allows it again.
//
// Owned by the interface. Called by the right-click routing (RightClickPopup.cpp) every frame
// while the button is held, and by the house and chest popups (the item popup). Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct Actor;
struct Item;
struct Player;
struct UiWindow;

// The area of the statistics panel under a point (0-26, by the statistic table), or -1.
int stat_area_at(int x, int y);

// The spell points the member pays for the spell at its mastery of the spell's school.
int spell_popup_cost(const Player& member, int spell_id);
// A spell of the open page (1-11) of the active member's open school.
void show_spell_info(int spell_number);
// The skill's description, then one line for each mastery coloured by whether the member's class
// may reach it, then the bonus line when items or spells raise the skill.
std::string skill_info_text(int member_index, int skill);
// The skill line (or the skill-points header) under the pointer on the skills panel.
void show_skill_info();
// The statistic under the pointer on the statistics panel. The title and text it shows are also
// given back through the out parameters (empty when nothing shows).
void show_stat_info(std::string* title_out = nullptr, std::string* text_out = nullptr);
// The party's active spells, each with its time left.
void draw_party_spells_popup(UiWindow& window);
// The item popup near the pointer (nothing for an empty item).
void show_item_info(Item& item);
// The monster popup in the window (the software picture).
void show_monster_info(int actor_index, UiWindow& window);
// The actor's health gauge under the popup's title; the gauge's width is given back.
int draw_actor_health_bar(const Actor& actor, const UiWindow& window);
// The gauge width of an actor: its maximum hit points limited to 25-200.
int actor_health_bar_width(int maximum_hit_points);

// The kind of information popup drawn last since the last right click (scripted runs wait on it).
enum InfoPopupKind {
  INFO_POPUP_NONE = 0,
  INFO_POPUP_STATISTIC,
  INFO_POPUP_SKILL,
  INFO_POPUP_ITEM,
  INFO_POPUP_MONSTER,
  INFO_POPUP_SPELL,
  INFO_POPUP_PARTY_SPELLS,
};
extern int32_t info_popup_shown;

// The reaction of the open popup may play again (a new popup opened); info_popup_shown is
// cleared.
void reset_info_popup_reaction();
// Which monster figures the identify-monster skill word (with bonuses) reveals for a monster of
// the level: 0 none, 1 basic, 2 with the attack, 3 with the spells, 4 everything.
int monster_identify_depth(uint16_t skill_word, int monster_level);
