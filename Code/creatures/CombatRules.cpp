/*
 * Decides the random outcomes of a fight: which attack a monster picks and whom it aims at,
 * whether a blow lands, how much damage resistance leaves, and what a dead monster yields. The
 * rules read armour, level and active buffs straight from the actor, so a buff counts from the
 * roll after it is set. The two hit rolls made by a monster also change it, because they use up
 * its slot 11 buff. Looting works on the actor as well: it empties the item slots into the party
 * and then sets the state that removes the body or leaves it.
 */
#include "creatures/CombatRules.h"

#include <algorithm>
#include <cstdio>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/Generate.h"
#include "engine/data/FrameTables.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "orvtext/orvtext.h"
#include "party/Chest.h"
#include "party/NPCTable.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "party/HeldItem.h"

CCombatState combat_state;

namespace {

int rnd() { return plat::crt_rand(); }

constexpr int kGoldHeap = 197;
// This is above the signed 32-bit range, so experience sums have to stay 64-bit.
constexpr int64_t kMaxExperience = 4000000000ll;

}  // namespace

int monster_resistance(const Actor& actor, int damage_kind) {
  // Damage kinds to the monster's resistance columns (fire, air, water, earth, mind, spirit, body,
  // light, dark, physical).
  static constexpr int kColumn[11] = {0, 1, 2, 3, 9, -1, 5, 4, 6, 7, 8};
  // Kind 5 has no column and gives -1, like a kind outside 0-10. Kind 4 reads column 9 and kind 10
  // reads column 8.
  if (damage_kind < 0 || damage_kind > 10 || kColumn[damage_kind] < 0) return -1;
  return actor.monster.resistances[kColumn[damage_kind]];
}

int CCombatState::choose_actor_attack(Actor& actor, int actor_index) {
  // Summoning is a side effect: the actor still goes on to choose an attack below.
  if (actor.monster.special_ability == 2 && actor.monster.special_values[2] < 3 && rnd() % 100 < 5)
    actor_summon_minion(actor, actor_index);
  // The chances are tried in turn, each with its own draw, so a later one counts only when the
  // earlier ones fail. With both spells useful at 20 each, the second comes up in 80% x 20% = 16%
  // of choices.
  if (is_spell_useful(actor, actor.monster.spell1) && actor.monster.spell1_chance != 0 &&
      rnd() % 100 < actor.monster.spell1_chance)
    return 2;
  if (is_spell_useful(actor, actor.monster.spell2) && actor.monster.spell2_chance != 0 &&
      rnd() % 100 < actor.monster.spell2_chance)
    return 3;
  if (actor.monster.attack2_chance != 0 && rnd() % 100 < actor.monster.attack2_chance) return 1;
  return 0;
}

bool CCombatState::is_spell_useful(const Actor& actor, int spell) const {
  // A buff spell is worth casting only while its own slot on the caster is inactive, which stops a
  // monster from wasting turns on renewing it.
  auto free_slot = [&](int slot) { return !actor.buff_active(slot); };
  switch (spell) {
    case 5: return free_slot(19);
    case 17: return free_slot(15);
    case 38: return free_slot(16);
    case 46: return free_slot(17);
    case 47: return free_slot(11);
    case 51: return free_slot(18);
    case 73: return free_slot(21);
    case 85: return free_slot(13);
    case 86: return free_slot(14);
    case 95: return free_slot(20);
    // Worth casting only when the actor is below its full hit points.
    case 77: return actor.hit_points < actor.monster.hit_points;
    case 80: {
      // One active effect on the party or on a member is enough to make this spell worthwhile.
      for (const TimedEffect& e : party.effects)
        if (e.is_active()) return true;
      for (int m = 1; m <= Party::kMembers; ++m)
        for (const TimedEffect& e : player_slots[m]->effects)
          if (e.is_active()) return true;
      return false;
    }
    default: return true;
  }
}

int CCombatState::actor_resist_damage(Actor& actor, int damage_kind, int damage) const {
  const int resistance = monster_resistance(actor, damage_kind);
  if (resistance < 0) return damage;  // a kind without a resistance: resistance 0
  // 200 or more is full immunity, decided without a roll.
  if (resistance >= 200) return 0;
  int addition = 0;
  const bool elemental = damage_kind <= 3 || damage_kind == 7 || damage_kind == 8;
  // The slot 14 buff strengthens kinds 0-3, 7 and 8 only.
  if (elemental && actor.buff_active(14)) addition = actor.effects[14].power;
  const int f = resistance + addition + 30;
  // Each failed roll halves the damage again, up to four times. Resistance 30 without a buff gives
  // f = 60, an even chance per roll, so 40 damage ends as 40, 20, 10, 5 or 2. Resistance 0 gives f
  // = 30, and the first roll lets everything through.
  for (int shift = 0; shift < 4; ++shift)
    if (rnd() % f < 30) return damage >> shift;
  return damage >> 4;
}

bool CCombatState::actor_fails_resistance(const Actor& actor, int damage_kind) const {
  const int resistance = monster_resistance(actor, damage_kind);
  if (resistance < 0) return true;
  if (resistance >= 200) return false;
  // A quarter of the level adds to the resistance. Level 20 with resistance 10 gives 5 + 10 + 30 =
  // 45, so the effect gets through in 30 of 45 cases.
  const int level = (actor.monster.level >> 2) & 0x3F;
  return rnd() % (level + resistance + 30) < 30;
}

int CCombatState::range_band(int value) {
  if (value < 0) return 0;
  if (value == 0) return 1;
  if (value == 1) return 2;
  return 3;
}

// ---- the turn indicator ----

void CCombatState::load_turn_icons() {
  static constexpr const char* kTurnNames[5] = {"turn0", "turn1", "turn2", "turn3", "turn4"};
  auto load = [](const char* name) {
    const int entry = icon_frame_table.findIcon(name);
    icon_frame_table.loadIconTextures(entry);
    return entry;
  };
  for (int i = 0; i < 5; ++i) icon_turn[i] = load(kTurnNames[i]);
  icon_turnstop = load("turnstop");
  icon_turnhour = load("turnhour");
  icon_turnstart = load("turnstart");
  icon_aframe1 = load("aframe1");
  // Only the group's index is kept; unlike the icons, no textures are loaded here.
  spell11_group = sprite_frame_table.find("spell11");
}

// ---- who a monster attacks ----

int CCombatState::choose_party_target(const Actor& actor) const {
  // Bits 0-8 of the preferences index this table, bits 9-10 stand for sex 0 and 1, and bits 11-14
  // index the race table.
  static constexpr int kClassOfBit[9] = {0, 12, 16, 28, 24, 32, 20, 4, 8};
  static constexpr int kRaceOfBit[4] = {RACE_HUMAN, RACE_ELF, RACE_DWARF, RACE_GOBLIN};
  auto can_be_attacked = [](const Player& p) {
    return !p.conditions[CONDITION_PARALYZED] && !p.conditions[CONDITION_UNCONSCIOUS] && !p.conditions[CONDITION_DEAD] &&
           !p.conditions[CONDITION_STONED] && !p.conditions[CONDITION_ERADICATED];
  };
  int want_class = -1, want_sex = -1, want_race = -1;
  int candidates[Party::kMembers];
  int count = 0;
  const uint32_t bits = actor.monster.preferred_targets;
  for (int bit = 0; bit < 15; ++bit) {
    if (!(bits & (1u << bit))) continue;
    if (bit < 9)
      want_class = kClassOfBit[bit];
    else if (bit < 11)
      want_sex = bit - 9;
    else
      want_race = kRaceOfBit[bit - 11];
    // The list restarts for each set bit while the wishes carry over, so the final list has no
    // duplicates and holds members who meet at least one wish in force after the last bit.
    count = 0;
    for (int m = 0; m < Party::kMembers; ++m) {
      const Player& p = *player_slots[m + 1];
      const bool match = (want_class >= 0 && p.player_class == want_class) || (want_sex >= 0 && p.sex == want_sex) ||
                         (want_race >= 0 && p.get_race() == want_race);
      if (match && can_be_attacked(p)) candidates[count++] = m;
    }
  }
  // With no preferred member able to be attacked, the choice widens to everyone who can be.
  if (count == 0) {
    for (int m = 0; m < Party::kMembers; ++m)
      if (can_be_attacked(*player_slots[m + 1])) candidates[count++] = m;
    if (count == 0) return 0;
  }
  return candidates[rnd() % count];
}

// ---- the hit rolls ----

namespace {

int active_power(const Actor& a, int slot) { return a.buff_active(slot) ? a.effects[slot].power : 0; }

// The attacker's bonus: the larger of hour of power and bless; fate is added once and used up.
int attacker_bonus(Actor& attacker) {
  int bonus = std::max(active_power(attacker, 14), active_power(attacker, 17));
  if (attacker.buff_active(11)) {
    bonus += attacker.effects[11].power;
    attacker.effects[11].reset();
  }
  return bonus;
}

int armour_of(const Actor& a) {
  int ac = a.monster.armor_class;
  // Halving comes before buff powers are added, so it leaves those whole: armour 25 counts as 12.
  if (a.buff_active(8)) ac /= 2;
  return ac;
}

// rand % n, 0 for a divisor below 1.
int roll_below(int n) { return n >= 1 ? rnd() % n : 0; }

}  // namespace

bool CCombatState::player_hits_actor(const Player& player, const Actor& actor, int shot_kind, int bonus) const {
  // Slots 14 and 16 do not stack; the stronger one counts.
  const int ac = armour_of(actor) + std::max(active_power(actor, 14), active_power(actor, 16));
  const int attack = shot_kind != 0 ? player.get_shooting() : player.get_attack();
  const int r = roll_below(ac + 2 * attack + 30);
  // With armour 20 and attack 10 the roll is 0-69. Melee and band 1 need 35, band 2 needs 35 + 17
  // = 52, and band 3 needs 70, which takes a bonus to reach.
  switch (shot_kind) {
    case 2: return bonus + r >= ac + 15 + ((ac + 15) >> 1);
    case 3: return bonus + r >= 2 * ac + 30;
    default: return bonus + r >= ac + 15;
  }
}

bool CCombatState::actor_hits_actor(Actor& attacker, const Actor& target) const {
  const int ac = armour_of(target);
  const int d = std::max(active_power(target, 14), active_power(target, 16));
  const int bonus = attacker_bonus(attacker);
  // With armour 10, no buffs and level 5 the roll is 0-29 and must be at least 15, an even chance.
  // The slot 11 bonus is spent whether or not the blow lands.
  return ac + d + 5 < roll_below(ac + d + 2 * attacker.monster.level + 10) + bonus + 1;
}

bool CCombatState::actor_hits_player(Actor& actor, const Player& player) const {
  const int bonus = attacker_bonus(actor);
  const int ac = player.get_armor_class();
  return ac + 5 < roll_below(ac + 2 * actor.monster.level + 10) + bonus + 1;
}

bool Player::spend_spell_points(int cost) {
  // All or nothing: a cost that cannot be met leaves the points untouched.
  if (spell_points < cost) {
    sound_system.play_sound(209, 0, 0, -1, 0, 0, 0, 0);
    return false;
  }
  spell_points -= cost;
  return true;
}

void party_share_experience(int64_t amount) {
  Player* able[Party::kMembers];
  int n = 0;
  for (int m = 1; m <= Party::kMembers; ++m) {
    Player* p = player_slots[m];
    // Paralysed members are not excluded and still take a share.
    if (p->conditions[CONDITION_UNCONSCIOUS] || p->conditions[CONDITION_DEAD] || p->conditions[CONDITION_STONED] ||
        p->conditions[CONDITION_ERADICATED])
      continue;
    able[n++] = p;
  }
  if (n == 0) return;
  // Integer division drops the remainder: 1000 among three gives 333 each, and a learning bonus of
  // 10 makes that 333 + 33 = 366.
  const int64_t share = amount / n;
  for (int i = 0; i < n; ++i) {
    const int64_t gain = share + share * able[i]->get_learning_bonus() / 100;
    able[i]->experience = std::min(able[i]->experience + gain, kMaxExperience);
  }
}

// ---- looting ----

namespace {

void show_found(const char* line) {
  show_status_message(line, 2);
}

// The item goes into the party's packs, else onto the cursor.
void take_item(Item& item) {
  if (item.id == 0) return;
  // The packs are offered a copy. If they refuse it, whatever the cursor holds is put away before
  // this item takes its place.
  Item copy = item;
  if (!addItem(copy)) {
    put_held_item_away();
    set_cursor_item(item);
  }
  // Emptying the source keeps the same item from being taken twice.
  item.reset();
}

void found_message(int gold, const Item& item) {
  char line[200];
  const char* name = item_table.kind(item.id).unidentified_name;
  if (!name) name = "";
  if (gold)
    _snprintfex(line, sizeof line, game_text(490), gold, name);
  else
    _snprintfex(line, sizeof line, game_text(471), name);
  show_found(line);
}

int roll_gold(const Actor& actor) {
  int gold = 0;
  // Each die is rolled separately, so three dice of 10 sides give 3 to 30; dice without sides add
  // 0 instead of dividing by zero.
  for (int i = 0; i < actor.monster.gold_dice_count; ++i)
    gold += actor.monster.gold_dice_sides ? rnd() % actor.monster.gold_dice_sides + 1 : 0;
  return gold;
}

}  // namespace

void CCombatState::loot_actor(Actor& actor) {
  put_held_item_away();
  int gold = 0;
  Item& heap = actor.items[3];
  // When the loot was rolled earlier, the fourth slot may hold gold as an item of equip kind 18,
  // with the amount in its enchantment field. Resetting it here also makes the item step below
  // fall through to the third slot.
  if ((actor.flags & ACTOR_LOOT_ROLLED) && heap.id != 0 && item_table.kind(heap.id).equip_kind == 18) {
    gold = heap.special_enchantment;
    heap.reset();
  } else if (actor.monster.gold_dice_count != 0) {
    gold = roll_gold(actor);
  }
  if (gold > 0) {
    party_gain_gold(gold, 0);
    redraw_all = true;
  }
  bool found = false;
  const int item_count = ItemTable::kItems;
  if (actor.carried_item > 0 && actor.carried_item < item_count) {
    Item item;
    item.reset();
    item.id = actor.carried_item;
    const ItemDescription& kind = item_table.kind(item.id);
    if (kind.equip_kind == 12) {
      // A modifier of 10 gives 11 to 16 charges, and the maximum is set to match so that the item
      // starts full.
      item.charges = std::max(rnd() % 6 + kind.modifier + 1, 1);
      item.max_charges = static_cast<uint8_t>(item.charges);
    } else if (kind.equip_kind == 14 && item.id != 220) {
      // Gives a strength of 2, 4, 6 or 8.
      item.standard_enchantment = rnd() % 4 * 2 + 2;
    }
    item_table.apply_fixed_enchantment(item);
    found_message(gold, item);
    take_item(item);
    // Cleared so that a further search cannot hand out the carried item again.
    actor.carried_item = 0;
    take_item(actor.items[0]);
    take_item(actor.items[1]);
  } else {
    Item item;
    item.reset();
    if (actor.flags & ACTOR_LOOT_ROLLED) {
      // The rolled treasure: the fourth slot when it still holds something, else the third,
      // where the roll puts its item (else a rolled treasure could never be found).
      Item& rolled = actor.items[3].id != 0 ? actor.items[3] : actor.items[2];
      item = rolled;
      rolled.reset();
    } else if (rnd() % 100 < actor.monster.treasure_chance) {
      item_table.generate_item(actor.monster.treasure_item_level, actor.monster.treasure_item_class, &item);
    }
    if (item.id != 0) {
      found_message(gold, item);
      take_item(item);
      found = true;
    }
    // Must be tested before the two calls below, which empty these slots.
    if (actor.items[0].id || actor.items[1].id) found = true;
    take_item(actor.items[0]);
    take_item(actor.items[1]);
  }
  actor.ai_state = ACTOR_REMOVED;
  // After a find in the second branch, one body in ten stays as dead instead of being removed.
  if (found && rnd() % 100 >= 90) actor.ai_state = ACTOR_DEAD;
}
