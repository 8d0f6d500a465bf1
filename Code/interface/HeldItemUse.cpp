/*
 * Applies the item held on the pointer to a party member, and moves items between the pointer and
 * the paper doll. A doll click with an empty pointer takes a worn item off. With an item held, it
 * checks the skill, artifact and suit rules, then equips by kind or passes the item on to be
 * drunk, read or used. The shared state is party.cursor_item: using an item up clears it and a
 * swap overwrites it, so anything needed from it is read first. Worn items stay in the member's
 * inventory records, linked to their slots from both sides.
 */
#include "interface/HeldItemUse.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "creatures/PartyAttacks.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/CharacterScreen.h"
#include "interface/PaperDoll.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "engine/display/PixelFormat.h"
#include "interface/UiWindow.h"
#include "party/EventWorld.h"
#include "party/Itemdata.h"
#include "party/LevelLoad.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/StatusLine.h"
#include "plat/cp1251.h"
#include "plat/random.h"
#include "world/seffects.h"

namespace {

// Global texts of the refusals and notices.
constexpr int kTextRefused = 36;        // the item cannot be used (its name)
constexpr int kTextAlreadyKnown = 380;  // the book's spell is known (the book's name)
constexpr int kTextWorstCondition = 381;  // the member cannot act (name, condition)
constexpr int kTextBookTooHard = 382;   // the book is beyond the member's mastery (the book's name)
constexpr int kTextUnderWater = 652;
constexpr int kTextMissingSkill = 67;   // the member lacks the skill (name)

constexpr int kSoundRefused = 27;
// 256 ticks make a game minute, so 30 minutes are 30 * 256 = 7680.
constexpr int kTicksPer30Minutes = 7680;
// The suit's item id. While it is worn most other equipment is refused, and putting it on or
// taking it off reloads doll art.
constexpr int kSuit = 604;
// Slot of each equip kind 0-12.
constexpr int kSlotOfKind[13] = {EQUIP_MAIN_HAND, EQUIP_MAIN_HAND, EQUIP_BOW, EQUIP_ARMOR, EQUIP_OFF_HAND,
                                 EQUIP_HELM, EQUIP_BELT, EQUIP_CLOAK, EQUIP_GAUNTLETS, EQUIP_BOOTS,
                                 EQUIP_RING_1, EQUIP_AMULET, EQUIP_MAIN_HAND};

void play(int id) { sound_system.play_sound(id, 0, 0, -1, 0, 0, 0, 0); }

// The copy is one byte longer than the field and zeroed, so a name that fills the whole field
// still ends in a null.
std::string member_name(const Player& p) {
  char name[sizeof p.name + 1] = {};
  std::memcpy(name, p.name, sizeof p.name);
  return name;
}

// The global text itself is the format string, so its placeholders must be strings and at most
// two. Longer results are cut to fit the 300-byte line.
void say(int text, const char* a = "", const char* b = "") {
  char line[300];
  std::snprintf(line, sizeof line, shell_game_text(text), a, b);
  show_status_message(line, 2);
}

// A condition outside 0-18, or one without a name, prints as an empty string instead of indexing
// past the names.
void say_cannot_act(const Player& p) {
  const int c = static_cast<int>(p.worst_condition());
  say(kTextWorstCondition, member_name(p).c_str(), c >= 0 && c < 19 && condition_names[c] ? condition_names[c] : "");
  play(kSoundRefused);
}

// Reads the name from the held item, so it has to run before that item is cleared. The item stays
// on the pointer.
void refuse() {
  say(kTextRefused, party.cursor_item.get_display_name());
  play(kSoundRefused);
}

bool window_screen_open() { return current_window != nullptr && ui_state != UI_GAME; }

// A buff for power x 30 minutes: "strong" mastery 3 power 5, "scaled" mastery 0 power x 3.
void buff(Player& p, int effect, int power, bool strong) {
  // An effect outside the member's buff array is ignored. Otherwise the end is an absolute game
  // time: power 10 gives 10 * 7680 = 76800 ticks, five hours from now. Widening to 64 bits keeps
  // the product from overflowing.
  if (effect < 0 || effect >= kPlayerBuffCount) return;
  p.effects[effect].apply(party.game_time + int64_t(power) * kTicksPer30Minutes, strong ? 3 : 0,
                          strong ? 5 : power * 3, 0, 0);
}

// The list indexes the conditions directly with no range check, so pass valid condition numbers.
void remove_conditions(Player& p, std::initializer_list<int> list) {
  for (int c : list) p.conditions[c] = 0;
}

// Caps the gain at the maximum without taking away points already above it. With a maximum of 30,
// 25 + 10 becomes 30, while a member at 35 stays at 35.
void add_spell_points(Player& p, int amount) {
  p.spell_points = std::min(p.spell_points + amount, std::max(p.get_max_magic(), p.spell_points));
}

// The stat potions 264-270 work once per member each.
constexpr int kStatOfPotion[7] = {STAT_LUCK, STAT_SPEED, STAT_INTELLECT, STAT_ENDURANCE, STAT_WILLPOWER,
                                  STAT_ACCURACY, STAT_STRENGTH};

// A potion; false when the kind is not a potion that does something.
bool drink(Player& p, int id, int power, bool* with_reaction) {
  // Returning true means the potion is used up, even when it changed nothing, for example when the
  // condition it removes was absent. False makes the caller refuse and keep the item.
  switch (id) {
    case 221: p.set_condition(6, false); return true;
    case 222: p.heal(power + 10); return true;
    case 223: add_spell_points(p, power + 10); return true;
    case 224: remove_conditions(p, {1}); return true;
    case 225: remove_conditions(p, {11, 9, 7}); return true;
    case 226: remove_conditions(p, {10, 8, 6}); return true;
    case 227: remove_conditions(p, {2}); return true;
    // Condition 1 blocks this buff, but the potion is still used up.
    case 228: if (!p.conditions[1]) buff(p, 7, power, true); return true;
    case 229: buff(p, 8, power, true); return true;
    case 230: buff(p, 1, power, true); return true;
    case 231: buff(p, 11, power, false); return true;
    case 232: buff(p, 13, power, false); return true;
    case 234: buff(p, 14, power, true); return true;
    // Clearing with_reaction stops consumed from playing the usual drinking reaction.
    case 235: buff(p, 23, power, true); *with_reaction = false; return true;
    case 237: remove_conditions(p, {3}); return true;
    case 238: remove_conditions(p, {0}); return true;
    case 239: remove_conditions(p, {5}); return true;
    case 240: case 241: case 242: case 243: case 244: case 245: {
      // Indexed by id - 240: potion 240 gives buff 19 and potion 245 gives buff 15. The table must
      // keep the order of the case labels.
      static constexpr int kBuff[6] = {19, 17, 20, 16, 21, 15};
      buff(p, kBuff[id - 240], power, false);
      return true;
    }
    case 251: remove_conditions(p, {12}); return true;
    case 252:
      // Clears the condition slots except 14, 15 and 16, the same three that item 616 can inflict.
      // Potion 262 removes 15.
      for (int c = 0; c < kConditionSlots; ++c)
        if (c != 14 && c != 15 && c != 16) p.conditions[c] = 0;
      return true;
    case 253: p.heal(power * 5); return true;
    case 254: add_spell_points(p, power * 5); return true;
    case 255: case 256: case 257: case 258: case 259: case 260: case 261: {
      static constexpr int kBuff[7] = {18, 5, 0, 22, 3, 9, 2};
      buff(p, kBuff[id - 255], power, false);
      return true;
    }
    case 262: remove_conditions(p, {15}); return true;
    case 264: case 265: case 266: case 267: case 268: case 269: case 270: {
      // A reference into the member's own flags, so setting it below records the drink for good.
      // Potion 264 uses flag 0 and raises luck; 270 uses flag 6 and raises strength.
      uint8_t& drunk = p.stat_potions_drunk[id - 264];
      // A second potion of the same kind gives nothing, yet still returns true and is used up.
      if (!drunk) {
        drunk = 1;
        p.stats[kStatOfPotion[id - 264]].base = static_cast<int16_t>(p.stats[kStatOfPotion[id - 264]].base + 50);
      }
      return true;
    }
    case 271: p.age_bonus = 0; return true;
    default: return false;
  }
}

// After a potion or a reagent: the reaction, the sound, the refresh of an open screen, the
// recovery, and the held item used up.
void consumed(Player& p, bool potion, bool with_reaction) {
  if (with_reaction) p.play_reaction(36);
  play(potion ? 210 : 211);
  // The open screen is closed through the action queue, not here, so the window remains until that
  // action is handled.
  if (window_screen_open()) ui_action_queue.push(ACTION_ESCAPE);
  // In turn-based mode the recovery is a fixed 100, set before the combat is told that the member
  // acted. In real time it scales with the setting: a factor of 1.0 gives 213 after truncation.
  if (party.turn_based) {
    p.set_recovery(100);
    turn_based_party_member_acted();
  } else {
    p.set_recovery(static_cast<int32_t>(ini_settings.party_recovery_factor * 213.33f));
  }
  clear_held_item();
}

// member counts from 1, while the spell queue and the cast action take it from 0, hence the member
// - 1 below.
void read_spell_scroll(Player& p, int member) {
  // While an item is being picked as a spell's target, a scroll click does nothing and the scroll
  // is kept.
  if (ui_state == UI_ITEM_TARGETING) return;
  if (!p.can_act()) return say_cannot_act(p);
  if (map_is_out15) {
    show_status_message(shell_game_text(kTextUnderWater), 2);
    return play(kSoundRefused);
  }
  // Scroll 300 is spell 1, so the scroll ids run one ahead of a plain id - 300.
  const int spell = party.cursor_item.id - 299;
  // These four spells are queued at once, so the screen is torn down here first: window closed,
  // its icons released, the timer resumed and the state set back to the game view. Other scrolls
  // take the deferred path below.
  if (spell == 4 || spell == 28 || spell == 30 || spell == 91) {
    clear_held_item();
    if (current_window && ui_state != UI_GAME) {
      close_window(current_window);
      current_window = nullptr;
    }
    icons_archive.release_scope();
    game_timer.resume();
    ui_state = UI_GAME;
    queue_spell(spell, member - 1, 0, 133, 0);
    return;
  }
  // The cast goes into the queue for the next round of actions, while the escape below goes into
  // the current one, so the open screen is closed before the cast is handled.
  if (ui_action_queue_next.count < UiActionQueue::kCapacity) ui_action_queue_next.push(ACTION_CAST_SCROLL, spell, member - 1);
  clear_held_item();
  if (window_screen_open()) ui_action_queue.push(ACTION_ESCAPE);
}

void read_book(Player& p) {
  const int spell = party.cursor_item.id - 400;
  // Eleven spells to a school: book 415 is spell 15, which is school 1, level 5. The range check
  // follows, so ids below 400 or from 499 up are refused before the spell indexes any array.
  const int school = spell / 11, level = spell % 11 + 1;
  if (spell < 0 || school > 8) return refuse();
  const char* name = party.cursor_item.get_display_name();
  if (p.spells_known[spell]) {
    say(kTextAlreadyKnown, name);
    return play(kSoundRefused);
  }
  if (!p.can_act()) return say_cannot_act(p);
  // Highest spell level that can be learned at each mastery, 0 to 4. A level 5 book exceeds the 4
  // of mastery 1 and needs mastery 2, whose limit is 7.
  static constexpr int kLimit[5] = {0, 4, 7, 10, 11};
  const uint16_t skill = p.skills[SKILL_FIRE + school];
  if (skill == 0 || level > kLimit[std::clamp(skill_mastery(skill), 0, 4)]) {
    say(kTextBookTooHard, name);
    p.play_reaction(20);
    return;
  }
  p.spells_known[spell] = 1;
  p.play_reaction(21);
  clear_held_item();
}

// The first inventory record that is free.
int free_record(const Player& p) {
  // Item id 0 marks a free record. The result counts from 0, whereas the equipment slots store
  // record + 1, so that 0 there can mean an empty slot.
  for (int i = 0; i < Player::kInventorySlots; ++i)
    if (p.items[i].id == 0) return i;
  return -1;
}

// Puts the held item into equipment slot `slot`, swapping with what is worn there.
bool equip_into_slot(Player& p, int slot) {
  Item& held = party.cursor_item;
  // Swap: the held item takes over the worn one's record, so equipment[slot] stays valid and no
  // free record is needed. A slot value of 5 means items[4].
  if (const int worn = p.equipment[slot]; worn >= 1 && worn <= Player::kInventorySlots) {
    Item taken = p.items[worn - 1];
    taken.equipped_slot = 0;
    p.items[worn - 1] = held;
    p.items[worn - 1].equipped_slot = static_cast<uint8_t>(slot + 1);
    party.cursor_item = taken;
    set_item_cursor(taken.id);
    return true;
  }
  // With the slot empty a free record is required. Without one nothing changes, the item stays
  // held and the caller learns of it from false.
  const int record = free_record(p);
  if (record < 0) return false;
  p.items[record] = held;
  // Both links are written together: the record keeps slot + 1 and the slot keeps record + 1. Code
  // that changes one must change the other.
  p.items[record].equipped_slot = static_cast<uint8_t>(slot + 1);
  p.equipment[slot] = record + 1;
  clear_held_item();
  return true;
}

// Takes the item worn in a slot onto the pointer (the one held, if any, is put away first).
void unequip_to_cursor(Player& p, int slot) {
  const int worn = p.equipment[slot];
  if (worn < 1 || worn > Player::kInventorySlots) return;
  // Copied out before the record is reset, since the reset wipes the item. The slot is emptied
  // too, so it can't point at a freed record.
  Item taken = p.items[worn - 1];
  taken.equipped_slot = 0;
  p.items[worn - 1].reset();
  p.equipment[slot] = 0;
  set_cursor_item(taken);
}

bool wears_suit(const Player& p) { return p.has_item_id_equipped(kSuit, EQUIP_ARMOR); }

int mastery(const Player& p, int skill) { return skill_mastery(p.skills[skill]); }

// On failure it has already shown the message and played the reaction, so callers just return.
bool has_skill(Player& p, int skill) {
  if (skill <= 0 || skill >= kPlayerSkillCount) return true;  // no skill needed (clubs, misc)
  if (p.skills[skill] != 0) return true;
  say(kTextMissingSkill, member_name(p).c_str());
  p.play_reaction(39);
  return false;
}

// An empty slot gives -1, which matches no equip kind, so callers can compare without a separate
// check.
int slot_kind(const Player& p, int slot) {
  const Item* item = p.equipped_item(slot);
  return item ? item_table.kind(item->id).equip_kind : -1;
}

void equip_weapon(Player& p, int equip_kind, int skill) {
  // Kept from before the equip, because a swap puts another item on the pointer and the wand check
  // at the end needs the one just equipped.
  const int id = party.cursor_item.id;
  if (wears_suit(p) && id != 64 && id != 65) return play(kSoundRefused);
  if (!has_skill(p, skill)) return;
  // A second weapon needs dagger mastery 2 or sword mastery 3.
  const bool off_hand_ok = (skill == SKILL_DAGGER && mastery(p, SKILL_DAGGER) >= 2) ||
                           (skill == SKILL_SWORD && mastery(p, SKILL_SWORD) >= 3);
  int mx = 0, my = 0;
  mouse_position(mx, my);
  // The pointer's position picks the hand: from x 560 rightwards a qualifying weapon goes to the
  // off hand, unless the main hand holds a two-handed one. Otherwise it goes to the main hand.
  if (off_hand_ok && mx >= 560 && slot_kind(p, EQUIP_MAIN_HAND) != EQUIP_KIND_WEAPON2) {
    if (!equip_into_slot(p, EQUIP_OFF_HAND)) play(kSoundRefused);
    return;
  }
  const bool two_handed_out = slot_kind(p, EQUIP_MAIN_HAND) == EQUIP_KIND_WEAPON2;
  if (!equip_into_slot(p, EQUIP_MAIN_HAND)) return play(kSoundRefused);
  if (two_handed_out && p.equipment[EQUIP_OFF_HAND]) {
    // The off hand was empty under a two-handed weapon; nothing to do. A weapon there stays.
  }
  if (equip_kind == EQUIP_KIND_WAND) {
    // A wand's spell sounds are loaded when it is equipped; a spell number of 0 loads nothing.
    if (const int spell = wand_spell(id)) preload_spell_sounds(spell, p.slot_number() + 4);
  }
}

void equip_two_handed(Player& p, int skill) {
  if (wears_suit(p)) return play(kSoundRefused);
  if (!has_skill(p, skill)) return;
  const bool main_used = p.equipment[EQUIP_MAIN_HAND] != 0, off_used = p.equipment[EQUIP_OFF_HAND] != 0;
  // The pointer can take back only one item, so with both hands full the weapon is refused.
  if (main_used && off_used) return play(kSoundRefused);
  if (!main_used) {
    const int record = free_record(p);
    if (record < 0) return play(kSoundRefused);
    p.items[record] = party.cursor_item;
    p.items[record].equipped_slot = EQUIP_MAIN_HAND + 1;
    p.equipment[EQUIP_MAIN_HAND] = record + 1;
    clear_held_item();
    // Runs after the held weapon is cleared, so the pointer is free to receive the shield.
    if (off_used && slot_kind(p, EQUIP_OFF_HAND) == EQUIP_KIND_SHIELD) unequip_to_cursor(p, EQUIP_OFF_HAND);
    return;
  }
  // Only the main hand is in use here, so this is a plain swap and needs no free record.
  equip_into_slot(p, EQUIP_MAIN_HAND);
}

void equip_shield(Player& p, int skill) {
  if (wears_suit(p)) return play(kSoundRefused);
  if (!has_skill(p, skill)) return;
  const bool two_handed = slot_kind(p, EQUIP_MAIN_HAND) == EQUIP_KIND_WEAPON2;
  if (!equip_into_slot(p, EQUIP_OFF_HAND)) return play(kSoundRefused);
  if (two_handed) {
    // A two-handed weapon can't stay beside the shield and moves to the pointer. If the off hand
    // was occupied, the swap has just put its item there, so that item is put away first.
    if (party.cursor_item.is_empty())
      unequip_to_cursor(p, EQUIP_MAIN_HAND);
    else
      put_held_item_away(), unequip_to_cursor(p, EQUIP_MAIN_HAND);
  }
}

void equip_ring(Player& p) {
  if (wears_suit(p)) return play(kSoundRefused);
  // Fills the first free of six consecutive ring slots. When all are taken, the ring is swapped
  // with the one in the last slot.
  for (int slot = EQUIP_RING_1; slot <= EQUIP_RING_1 + 5; ++slot)
    if (p.equipment[slot] == 0) {
      if (!equip_into_slot(p, slot)) play(kSoundRefused);
      return;
    }
  equip_into_slot(p, EQUIP_RING_1 + 5);
}

void take_off_under_pointer(Player& p) {
  int mx = 0, my = 0;
  mouse_position(mx, my);
  // The low 16 bits of the depth buffer serve as the number of the item drawn at that pixel,
  // counted from 1. Without a buffer, or with the pointer outside 640 x 480, it counts as nothing
  // hit.
  const uint32_t id = screen.zbuffer && mx >= 0 && mx < 640 && my >= 0 && my < 480
                          ? screen.zbuffer[size_t(my) * size_t(screen.width) + size_t(mx)] & 0xFFFF
                          : 0;
  // A click that hits no item takes off the bow, if one is worn.
  if (id == 0) {
    if (p.equipment[EQUIP_BOW]) unequip_to_cursor(p, EQUIP_BOW);
    return;
  }
  if (id > uint32_t(Player::kInventorySlots)) return;
  Item& item = p.items[id - 1];
  // The suit can't be taken off on the map that scrolls treat as under water.
  if (item.id == kSuit && map_is_out15) return play(kSoundRefused);
  // A spell is waiting for an item, so the click names its target and takes nothing off. The first
  // waiting queue entry receives the member, the item's record number and its equip kind, and its
  // wait flag is cleared.
  if (spell_targets_item) {
    for (QueuedSpell& e : spell_queue.entries) {
      if (!e.spell_id || !(e.flags & SPELL_FLAG_WAIT_ITEM)) continue;
      e.flags &= static_cast<uint16_t>(~SPELL_FLAG_WAIT_ITEM);
      e.target_player = static_cast<uint16_t>(active_player - 1);
      e.target_id = static_cast<int32_t>(id);
      e.reserved = static_cast<uint16_t>(item_table.kind(item.id).equip_kind);
      break;
    }
    target_item = &item;
    spell_targets_item = 0;
    ui_action_queue.cut();
    if (mouse) mouse->set_cursor("MICON1");
    set_delayed_ui_action(ACTION_ESCAPE, 0, 256);
    return;
  }
  // Once a target has been picked, further clicks take nothing off while target_item is set.
  if (target_item) return;
  const int slot = item.equipped_slot - 1;
  // Noted before the item comes off, because item refers to the record that unequip_to_cursor
  // resets.
  const bool suit = item.id == kSuit;
  if (slot >= 0 && slot < kEquipSlots) unequip_to_cursor(p, slot);
  if (suit) load_doll_portrait_art(p.slot_number());
}

// Item 616 gives a gift by the calendar: the amount is the week of the month + 1; the month
// chooses what it raises (a statistic, gold, food, skill points, experience or a resistance). On
// some days of the month it also leaves the member with a condition.
void use_item_616(Player& p, int member) {
  const GameDate& date = party_clock_fields;
  // Week 2 gives 3, which then means +3 to a statistic, 3000 gold, 15 food, 6 skill points or 7500
  // experience, depending on the month.
  const int amount = std::clamp(date.week, 0, 3) + 1;
  static constexpr int kStatOfMonth[7] = {STAT_STRENGTH, STAT_INTELLECT, STAT_WILLPOWER, STAT_ENDURANCE,
                                          STAT_ACCURACY, STAT_SPEED, STAT_LUCK};
  // Resistance slots fire, air, water, earth, mind, body with their names.
  static constexpr int kResistances[6][2] = {{0, 24}, {1, 202}, {2, 194}, {3, 208}, {7, 213}, {8, 204}};
  const char* permanent = plat::cp1251<"навсегда">();
  char line[300];
  const int month = std::clamp(date.month, 0, 11);
  if (month <= 6) {
    const int stat = kStatOfMonth[month];
    // The base is a 16-bit field, so the sum is capped before it is narrowed.
    p.stats[stat].base = static_cast<int16_t>(std::min(p.stats[stat].base + amount, int(INT16_MAX)));
    const char* name = stat_names[month] ? stat_names[month] : "";
    std::snprintf(line, sizeof line, "+%u %s %s", unsigned(amount), name, permanent);
  } else if (month == 7) {
    // Added in 64 bits and capped, so a nearly full purse stays at the maximum instead of wrapping
    // negative.
    party.set_gold(static_cast<int32_t>(std::min<int64_t>(int64_t{party.gold} + amount * 1000, INT32_MAX)));
    std::snprintf(line, sizeof line, "+%u %s", unsigned(amount * 1000), plat::cp1251<"золотых">());
  } else if (month == 8) {
    party.add_food(amount * 5);
    std::snprintf(line, sizeof line, "+%u %s", unsigned(amount * 5), plat::cp1251<"еды">());
  } else if (month == 9) {
    p.skill_points = static_cast<int32_t>(std::min<int64_t>(int64_t{p.skill_points} + amount * 2, INT32_MAX));
    std::snprintf(line, sizeof line, "+%u %s", unsigned(amount * 2), shell_game_text(207));
  } else if (month == 10) {
    // Experience is already 64 bits wide, so the room left is tested before adding; testing the
    // sum would come after the overflow.
    p.experience = p.experience > INT64_MAX - amount * 2500 ? INT64_MAX : p.experience + amount * 2500;
    std::snprintf(line, sizeof line, "+%u %s", unsigned(amount * 2500), shell_game_text(83));
  } else {
    // The twelfth month raises one of six resistances at random. Each pair holds the resistance's
    // index and the global text with its name.
    const auto& r = kResistances[plat::crt_rand() % 6];
    p.base_resistances[r[0]] = static_cast<int16_t>(std::min(p.base_resistances[r[0]] + amount, int(INT16_MAX)));
    std::snprintf(line, sizeof line, "+%u %s %s", unsigned(amount), shell_game_text(r[1]), permanent);
  }
  show_status_message(line, 2);
  clear_held_item();
  if (spell_effects) spell_effects->start_portrait_overlay(151, member - 1);
  p.play_reaction(93);
  play(219);
  int condition = -1;
  // Six days of the month carry a condition, set on top of the gift with a second sound.
  switch (date.day) {
    case 4: case 25: condition = 15; break;
    case 6: case 20: condition = 16; break;
    case 12: case 26: condition = 14; break;
    default: break;
  }
  if (condition >= 0) {
    p.set_condition(condition, false);
    play(215);
  }
}

}  // namespace

// Tries the equip kind first, then the single item id for what the kinds don't cover. Nothing
// happens with an empty pointer, a member out of range, or in turn-based phases 1 and 3.
void use_held_item_on_character(int member) {
  if (member < 1 || member > Party::kMembers || party.cursor_item.is_empty()) return;
  if (turn_based_in_phase(1) || turn_based_in_phase(3)) return;
  Player& p = *player_slots[member];
  const Item& held = party.cursor_item;
  const ItemDescription& kind = item_table.kind(held.id);
  bool with_reaction = true;
  switch (kind.equip_kind) {
    case EQUIP_KIND_REAGENT:
      if (held.id == 160) p.set_condition(6, false);
      else if (held.id == 161) add_spell_points(p, 2);
      else if (held.id == 162) p.heal(2);
      else return refuse();
      return consumed(p, false, true);
    case EQUIP_KIND_POTION:
      // The potion's power is stored in its standard_enchantment field.
      if (!drink(p, held.id, held.standard_enchantment, &with_reaction)) return refuse();
      return consumed(p, true, with_reaction);
    case EQUIP_KIND_SPELL_SCROLL:
      return read_spell_scroll(p, member);
    case EQUIP_KIND_BOOK:
      return read_book(p);
    case EQUIP_KIND_MESSAGE_SCROLL:
      if (!p.can_act()) return say_cannot_act(p);
      // The scroll remains on the pointer after it is read.
      show_item_text_popup(held.id);
      p.play_reaction(37);
      return;
    default:
      break;
  }
  switch (held.id) {
    case 616:
      return use_item_616(p, member);
    case 630:
      party.add_food(1);
      play(211);
      clear_held_item();
      return;
    case 632: case 633: case 634:
      // Items 632, 633 and 634 play sounds 133, 134 and 135 and are not used up.
      play(133 + held.id - 632);
      return;
    case 646:
      if (spell_effects) spell_effects->start_portrait_overlay(151, member - 1);
      sound_system.play_sound(20001, member, 0, -1, 0, 0, 0, 0);
      p.event_counter += 2;
      clear_held_item();
      return;
    case 650:
      enter_dqx_map();
      return;
    default:
      return refuse();
  }
}

// Makes no skill, artifact or suit checks; paper_doll_click does those that apply before calling.
// With no free record for an empty slot, the item simply stays held.
void equip_held_item_by_kind(int equip_kind) {
  if (equip_kind < 0 || equip_kind > 12 || active_player < 1 || active_player > Party::kMembers) return;
  equip_into_slot(*player_slots[active_player], kSlotOfKind[equip_kind]);
}

void paper_doll_click() {
  if (active_player < 1 || active_player > Party::kMembers) return;
  Player& p = *player_slots[active_player];
  if (party.cursor_item.is_empty()) return take_off_under_pointer(p);
  const int id = party.cursor_item.id;
  const ItemDescription& kind = item_table.kind(id);
  const int skill = kind.skill;
  // The first test makes sure the main hand holds something before its skill is asked for.
  const bool spear_main = slot_kind(p, EQUIP_MAIN_HAND) >= 0 && p.get_slot_skill(EQUIP_MAIN_HAND) == SKILL_SPEAR;
  // Below spear mastery 3 a spear needs both hands: it is refused while the off hand is used, and
  // a shield, sword or dagger is refused while a spear is in the main hand.
  if (((skill == SKILL_SPEAR && p.equipment[EQUIP_OFF_HAND]) ||
       ((skill == SKILL_SHIELD || skill == SKILL_SWORD || skill == SKILL_DAGGER) && spear_main)) &&
      mastery(p, SKILL_SPEAR) < 3) {
    p.play_reaction(39);
    return;
  }
  if (!p.can_use_artifact(id)) {
    p.play_reaction(39);
    return;
  }
  // The suit skips the skill check and goes straight to the armor slot, then the doll's body art
  // is reloaded to match.
  if (id == kSuit) {
    equip_held_item_by_kind(EQUIP_KIND_ARMOR);
    load_doll_body_art(active_player);
    return;
  }
  switch (kind.equip_kind) {
    case EQUIP_KIND_WEAPON:
    case EQUIP_KIND_WAND:
      return equip_weapon(p, kind.equip_kind, skill);
    case EQUIP_KIND_WEAPON2:
      return equip_two_handed(p, skill);
    case EQUIP_KIND_SHIELD:
      return equip_shield(p, skill);
    case EQUIP_KIND_RING:
      return equip_ring(p);
    case EQUIP_KIND_MISSILE: case EQUIP_KIND_ARMOR: case EQUIP_KIND_HELM: case EQUIP_KIND_BELT:
    case EQUIP_KIND_CLOAK: case EQUIP_KIND_GAUNTLETS: case EQUIP_KIND_BOOTS: case EQUIP_KIND_AMULET:
      if (!has_skill(p, skill)) return;
      // Under the suit only the armor slot may change, and on the out15 map not even that.
      if (wears_suit(p) && (kind.equip_kind != EQUIP_KIND_ARMOR || map_is_out15)) return play(kSoundRefused);
      return equip_held_item_by_kind(kind.equip_kind);
    default:
      // Kinds that can't be worn are used on the active member, as potions, scrolls and books are.
      return use_held_item_on_character(active_player);
  }
}

// ---- the message scroll's popup ----

void show_item_text_popup(int item_id) {
  // Valid ids map to window parameters 0 to 82, which the drawing turns back into the item id.
  if (item_id < 700 || item_id > 782) return;
  // One popup at a time: a second request is ignored while one is open.
  for (const UiWindow& w : ui_windows)
    if (w.kind == WINDOW_ITEM_TEXT) return;
  icons_archive.load_texture("leather", LODTextureArchive::kPalette16);
  current_window = open_window(0, 0, 640, 480, WINDOW_ITEM_TEXT, item_id - 700);
}

void close_item_text_popup() {
  for (UiWindow& w : ui_windows)
    if (w.kind == WINDOW_ITEM_TEXT) {
      // Cleared before the window closes, so current_window isn't left pointing at a closed one.
      if (current_window == &w) current_window = nullptr;
      close_window(&w);
    }
}

void draw_item_text_popup() {
  const UiWindow* popup = nullptr;
  for (const UiWindow& w : ui_windows)
    if (w.kind == WINDOW_ITEM_TEXT) popup = &w;
  if (!popup || !font_arrus || !font_create) return;
  // Texts count from 1, so item 700 with parameter 0 shows text 1. A missing text draws as an
  // empty one.
  const int index = popup->param + 1;
  const char* text = index >= 1 && index < kScrollTexts && scroll_texts[index] ? scroll_texts[index] : "";
  const int id = popup->param + 700;
  const char* title = item_table.kind(id).name ? item_table.kind(id).name : "";
  const int x = 1, y = 1, width = 468;
  const int text_height = font_arrus->text_height(text, FontWindow::of(x, 0, width, 0), 24);
  // The box grows with the text, plus two heading lines and 24 for the margins, up to 478, which
  // keeps it on the 480-line screen.
  const int height = std::min(text_height + 2 * font_create->line_height() + 24, 479 - y);
  draw_framed_box(x, y, width, height);
  const FontWindow area = FontWindow::of(x + 12, y + 12, width - 24, height - 12);
  char heading[300];
  // The colour code takes exactly five digits, enough for a 16-bit pixel's highest value, 65535.
  // The trailing zero code ends the heading's colour.
  std::snprintf(heading, sizeof heading, "\f%05d%s\f00000", int(rgb_to_pixel16(255, 255, 155)), title);
  font_create->draw_text(area, font_create->center_x(area.width, heading), 0, 0, heading);
  font_arrus->draw_text(area, 0, font_create->line_height() - 3, 0, text);
}

// Must run before a popup is shown, or the window would have no drawing handler from here. The
// other two handlers are left empty.
void register_held_item_use() {
  set_window_kind_handlers(WINDOW_ITEM_TEXT, {nullptr, nullptr, [](UiWindow&) { draw_item_text_popup(); }});
}
