/*
 * Carries out the item use of a right click in the character screen: the slot under the mouse is
 * found first, then the ids of the held and the target item choose between pouring, mixing,
 * recharging, hardening, enchanting and plain information. A use that goes through ends in
 * used_up, which clears the held item and sets item_use_done, so later frames return at once. A
 * failed mix ends the same way through explode, after the target is removed.
 * item_use_reaction_allowed limits the member to one reaction a click, and item_use_click_ended
 * must reset both flags before the next use.
 */
#include "interface/ItemMixing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "creatures/WorldObject.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Shell.h"
#include "engine/system/TrigTables.h"
#include "interface/CharacterScreen.h"
#include "interface/InfoPopups.h"
#include "interface/RightClickPopup.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"

bool item_use_done = false;
bool item_use_reaction_allowed = true;

namespace {

constexpr int kFirstReagent = 200, kLastReagent = 219;
constexpr int kBottle = 220, kCatalyst = 221;
// The mixing tables are indexed by id - kFirstPotion, so 222 is index 0 and 271 is index 49; the
// catalyst lies below the range and must never index them.
constexpr int kFirstPotion = 222, kLastPotion = 271;
constexpr int kRecharge = 233, kHarden = 236;
constexpr int kSlaying = 263;
constexpr int kFirstArtifactKind = 500;
constexpr int64_t kTicksPerPowerPoint = 7680;  // half a game hour
constexpr int kHighlightTicks = 256;
constexpr int kSoundRefused = 27, kSoundBlast = 8;
constexpr int kBlastKind = 1051;
constexpr int kTextCannotAct = 427, kTextCannotActReason = 541, kTextMixExploded = 444;
constexpr int kReactionMixed = 16, kReactionExploded = 17;
constexpr int kScreenWidth = 640, kScreenHeight = 480;

void play(int id) { sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0); }

// active_player counts from 1, and player_slots is indexed with it unshifted; a value outside the
// party gives null.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

bool is_reagent(int id) { return id >= kFirstReagent && id <= kLastReagent; }
// The catalyst counts as a potion here because it can be held for mixing.
bool is_potion(int id) { return id >= kCatalyst && id <= kLastPotion; }

// The slot (0-137) of the item the right click points at, -1 none: the slot number stamped in the
// object-id buffer under the mouse, else the inventory cell under it.
int target_slot(const Player& p, int x, int y) {
  // The stamped number is slot + 1, so 0 means no item; a value above kItemSlots belongs to
  // something else and falls through to the grid.
  if (screen.zbuffer && x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight) {
    const uint32_t v = screen.zbuffer[size_t(y) * size_t(kScreenWidth) + size_t(x)] & 0xFFFF;
    if (v >= 1 && v <= uint32_t(Player::kItemSlots)) return int(v) - 1;
  }
  if (x < 14 || x > 461 || y < 17) return -1;
  // Cells are 32 pixels square, 14 to a row, from (14, 17): the point (100, 60) gives row 1,
  // column 2, cell 16.
  const int cell = (y - 17) / 32 * 14 + (x - 14) / 32;
  if (cell < 0 || cell >= Player::kInventorySlots) return -1;
  const int slot = p.item_at_cell(cell);
  return slot >= 1 ? slot - 1 : -1;
}

bool popups_shown = true;  // false while the routing only asks for the use

void show_info(const Item& item) {
  if (popups_shown) show_item_info(const_cast<Item&>(item));
}

void draw_cannot_act_popup(const Player& p, int x) {
  UiWindow box;
  // The box keeps 30 pixels from the mouse on the side with more room: at x 500 it spans 86 to
  // 470.
  box.x = x > 320 ? x - 414 : x + 30;
  box.y = 40;
  box.width = 384;
  box.height = 180;
  // The extra zeroed byte ends the string even when the name fills its whole field.
  char name[sizeof p.name + 1] = {};
  std::memcpy(name, p.name, sizeof p.name);
  char text[512];
  _snprintfex(text, sizeof text, game_text(kTextCannotAct), name, game_text(kTextCannotActReason));
  box.text = text;
  box.draw_popup(0);
}

// Call it last, or after the held item's values have been read: the callers' `held` refers to
// party.cursor_item itself.
void used_up() {
  clear_held_item();
  item_use_done = true;
}

void react(Player& p, int reaction) {
  if (!item_use_reaction_allowed) return;
  p.play_reaction(reaction);
  item_use_reaction_allowed = false;
}

bool needs_no_identification(int id) { return item_table.kind(id).identify_difficulty == 0; }

// Takes the item in `slot` out of the inventory (its cells too).
void remove_from_inventory(Player& p, int slot) {
  for (int cell = 0; cell < Player::kInventorySlots; ++cell)
    if (p.inventory_grid[cell] == slot + 1) {
      p.remove_item_at_cell(cell);
      return;
    }
  // Reached when no grid cell holds slot + 1, so only the item record has to be cleared.
  p.items[slot].reset();
}

void return_bottle(Player& p) {
  const int slot = p.add_item_by_id(-1, kBottle);
  if (slot >= 1 && slot <= Player::kItemSlots) p.items[slot - 1].flags |= ITEM_IDENTIFIED;
}

void blast_in_front_of_party() {
  const int32_t x = party.x + fixed_mul(64, trig_tables.cos(party.yaw));
  const int32_t y = party.y + fixed_mul(64, trig_tables.sin(party.yaw));
  const WorldObject blast = world_object_template(kBlastKind, x, y, party.z + party.eye_level, 0);
  create_world_object(blast, party.yaw, 0, 0, 0);
}

// Damage grows with the failure level: 10-20, 30-100, 50-250, and level 4 eradicates the member
// and breaks every item that can break.
void explode(Player& p, int slot, int failure) {
  remove_from_inventory(p, slot);
  switch (failure) {
    case 1:
      p.receive_damage(10 + plat::crt_rand() % 11, 4);
      break;
    case 2:
      p.receive_damage(30 + plat::crt_rand() % 71, 4);
      break_random_items(p, 1);
      break;
    case 3:
      p.receive_damage(50 + plat::crt_rand() % 201, 4);
      break_random_items(p, 5);
      break;
    default:
      p.set_condition(CONDITION_ERADICATED, false);
      break_random_items(p, 0);
      break;
  }
  used_up();
  play(kSoundBlast);
  ui_action_queue.push(ACTION_ESCAPE);
  blast_in_front_of_party();
  // The member's state is asked after the damage, so one knocked out by the blast stays silent
  // while the status message still appears.
  if (item_use_reaction_allowed) {
    if (p.can_act()) p.play_reaction(kReactionExploded);
    show_status_message(game_text(kTextMixExploded), 2);
    item_use_reaction_allowed = false;
  }
}

void mixed(Player& p, Item& target) {
  if (needs_no_identification(target.id)) target.flags |= ITEM_IDENTIFIED;
  react(p, kReactionMixed);
  used_up();
}

// Two potions (the held one may be the catalyst).
void mix_potions(Player& p, int slot, Item& held, Item& target) {
  const uint16_t alchemy = p.skills[SKILL_ALCHEMY];
  int result = 5;
  // The catalyst has no table row and takes result 5, which keeps the potion's kind and passes on
  // the held item's power.
  if (held.id != kCatalyst && target.id != kCatalyst)
    result = item_table.potion_mix[held.id - kFirstPotion][target.id - kFirstPotion];
  if (const int failure = potion_mix_failure(result, alchemy)) return explode(p, slot, failure);
  if (result == 5) {
    // Without the alchemy skill nothing is consumed and the click only shows the target's
    // information.
    if (alchemy == 0) return show_info(target);
    if (target.id == kCatalyst)
      target.id = held.id;
    else
      target.standard_enchantment = held.standard_enchantment;
    return_bottle(p);
    return mixed(p, target);
  }
  if (result < kFirstPotion || result > kLastPotion) return show_info(target);
  // The recipe note is looked up by the target's old id, so this must come before target.id is
  // overwritten.
  const uint16_t recipe =
      held.id >= kFirstPotion ? item_table.potion_notes[held.id - kFirstPotion][target.id - kFirstPotion] : 0;
  return_bottle(p);
  target.id = result;
  // The new potion gets the average power, rounded down: 10 and 15 give 12.
  target.standard_enchantment = (target.standard_enchantment + held.standard_enchantment) / 2;
  if (recipe) p.set_variable(223, recipe);
  mixed(p, target);
}

void recharge(Item& target, int power) {
  if (item_table.kind(target.id).equip_kind != EQUIP_KIND_WAND) {
    play(kSoundRefused);
    item_use_done = true;  // the potion stays held; the sound plays once a click
    return;
  }
  const int max = target.max_charges;
  // Each point of power below 70 costs one percent of the maximum: 20 charges at power 30 lose 20
  // * 40 / 100 = 8, leaving 12. The maximum drops to 12 as well, so a later recharge starts from
  // the lower figure.
  const int lost = max * std::max(70 - power, 0) / 100;
  const int charges = std::max(max - lost, 0);
  target.charges = charges;
  target.max_charges = static_cast<uint8_t>(charges);
  used_up();
}

void harden(Item& target) {
  const ItemDescription& kind = item_table.kind(target.id);
  // A broken item, an artifact or a kind beyond the wand is left unchanged, but the potion is
  // still used up.
  if (!(target.flags & ITEM_BROKEN) && kind.equip_kind <= EQUIP_KIND_WAND && target.id < kFirstArtifactKind) {
    target.flags |= 0x210;
    item_glow_time = kHighlightTicks;
  }
  used_up();
}

int weapon_potion_enchantment(int id) {
  switch (id) {
    case 246: return 11;
    case 247: return 5;
    case 248: return 13;
    case 249: return 7;
    case 250: return 59;
    case kSlaying: return 40;
    default: return 0;
  }
}

void enchant_weapon(Item& target, const Item& held) {
  // An enchantment that has run out is cleared first, otherwise it would fail the test for an
  // unenchanted weapon below.
  target.expire_temporary_enchantment(party.game_time);
  const ItemDescription& kind = item_table.kind(target.id);
  const bool weapon = kind.equip_kind == EQUIP_KIND_WEAPON || kind.equip_kind == EQUIP_KIND_WEAPON2 ||
                      kind.equip_kind == EQUIP_KIND_MISSILE;
  if (target.id != 64 && target.id != 65 && !(target.flags & ITEM_BROKEN) && target.special_enchantment == 0 &&
      target.standard_enchantment == 0 && weapon && target.id < kFirstArtifactKind) {
    target.special_enchantment = weapon_potion_enchantment(held.id);
    // Power 10 lasts 10 * 7680 = 76800 ticks, five game hours; negative power counts as 0.
    target.expiry = party.game_time + int64_t(std::max(held.standard_enchantment, 0)) * kTicksPerPowerPoint;
    target.flags |= 0x18;
    item_glow_time = kHighlightTicks;
  }
  used_up();
}

}  // namespace

void item_use_click_ended() {
  item_use_done = false;
  item_use_reaction_allowed = true;
}

// Stronger results need higher mastery: 240 at mastery 2 fails with level 3, at mastery 3 it
// succeeds. Results 222-224 and the special result 5 succeed even without the skill.
int potion_mix_failure(int result, int alchemy) {
  if (result >= 1 && result <= 4) return result;
  const int mastery = alchemy ? skill_mastery(uint16_t(alchemy)) : 0;
  if (result >= 225 && result <= 227) return alchemy ? 0 : 1;
  if (result >= 228 && result <= 239) return !alchemy || mastery == 1 ? 2 : 0;
  if (result >= 240 && result <= 261) return !alchemy || mastery < 3 ? 3 : 0;
  if (result > 261 && result <= kLastPotion) return !alchemy || mastery < 4 ? 4 : 0;
  return 0;
}

void break_random_items(Player& p, int count) {
  int collected[Player::kItemSlots];
  int n = 0;
  for (int slot = 0; slot < Player::kItemSlots; ++slot)
    if (p.items[slot].id >= 1 && p.items[slot].id <= 134) collected[n++] = slot;
  if (n == 0) return;
  auto break_one = [&](int slot) {
    if (!(p.items[slot].flags & ITEM_UNBREAKABLE)) p.items[slot].flags |= ITEM_BROKEN;
  };
  if (count == 0) {
    for (int i = 0; i < n; ++i) break_one(collected[i]);
    return;
  }
  // Draws may repeat, so fewer than `count` different items can break; n is above 0 here, which
  // the modulo needs.
  for (int k = 0; k < count; ++k) break_one(collected[plat::crt_rand() % n]);
}

void use_held_item_on_inventory_item(bool show_popups) {
  if (item_use_done) return;
  Player* p = active_member();
  if (!p) return;
  int x = 0, y = 0;
  mouse_position(x, y);
  const int slot = target_slot(*p, x, y);
  if (slot < 0 || p->items[slot].is_empty()) return;
  if (!p->can_act()) {
    if (show_popups) draw_cannot_act_popup(*p, x);
    return;
  }
  popups_shown = show_popups;
  Item& target = p->items[slot];
  Item& held = party.cursor_item;
  // The ids are copied because the branches below rewrite target.id and clear the held item.
  const int h = held.id, t = target.id;
  if (h == 0 || h == kBottle) return show_info(target);
  if (is_reagent(h) && t == kBottle) {
    static constexpr int kPotionOfGroup[4] = {222, 223, 224, kCatalyst};
    const uint16_t alchemy = p->skills[SKILL_ALCHEMY];
    // Five reagents share a potion: 207 gives (207 - 200) / 5 = 1, so 223, while 215-219 give the
    // catalyst.
    target.id = kPotionOfGroup[(h - kFirstReagent) / 5];
    target.standard_enchantment = skill_level(alchemy) + item_table.kind(h).modifier;
    used_up();
    react(*p, kReactionMixed);
    return;
  }
  // Mixing is tested before the special potions, so a recharge or hardening potion used on another
  // potion mixes with it.
  if (is_potion(h) && t > kCatalyst && t <= kLastPotion) return mix_potions(*p, slot, held, target);
  if (h == kRecharge) return recharge(target, held.standard_enchantment);
  if (h == kHarden) return harden(target);
  if ((h >= 246 && h <= 250) || h == kSlaying) return enchant_weapon(target, held);
  show_info(target);
}
