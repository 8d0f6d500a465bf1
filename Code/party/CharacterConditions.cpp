// Conditions and damage to characters: the worst condition, who may act, giving conditions with
// their protections and reactions, cures, damage, monsters' special attacks, healing and a full
// rest.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "party/CharacterRules.h"
#include "party/Portraits.h"
#include "plat/random.h"
#include "world/seffects.h"

using namespace character_rules;

namespace {

// The conditions from the worst.
constexpr Condition kWorstFirst[] = {
    CONDITION_ERADICATED,       CONDITION_STONED,           CONDITION_DEAD,           CONDITION_ZOMBIE,
    CONDITION_UNCONSCIOUS,      CONDITION_ASLEEP,           CONDITION_PARALYZED,      CONDITION_DISEASED_SEVERE,
    CONDITION_POISONED_SEVERE,  CONDITION_DISEASED_MEDIUM,  CONDITION_POISONED_MEDIUM, CONDITION_DISEASED_LIGHT,
    CONDITION_POISONED_LIGHT,   CONDITION_INSANE,           CONDITION_DRUNK,          CONDITION_AFRAID,
    CONDITION_WEAK,             CONDITION_CURSED};

// Party slots count from 1. set_condition takes this number before and after a change to notice
// when a single member is left.
int members_who_can_act() {
  int n = 0;
  for (int slot = 1; slot <= Party::kMembers; ++slot) n += player_slots[slot]->can_act() ? 1 : 0;
  return n;
}

// Protection from magic takes one point of power; with none left it ends.
void drain_protection_from_magic() {
  // The test for 0 comes before the subtraction, which would otherwise wrap to 65535. A power of 2
  // lasts three calls: to 1, to 0, then the effect ends.
  TimedEffect& protection = party.effects[PARTY_BUFF_PROTECTION_FROM_MAGIC];
  if (protection.power == 0)
    protection.reset();
  else
    protection.power = static_cast<uint16_t>(protection.power - 1);
}

int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// A condition is stored as the game time it began, and 0 means absent. Numbers out of range also
// read as absent.
bool Player::has_condition(int condition) const {
  return condition >= 0 && condition < kConditionSlots && conditions[condition] != 0;
}

// The order of the table alone decides the answer, so moving an entry changes which condition
// wins.
Condition Player::worst_condition() const {
  for (Condition c : kWorstFirst)
    if (conditions[c] != 0) return c;
  return CONDITION_GOOD;
}

// Only these six conditions stop a member. A zombie, or one who is insane, afraid or drunk, can
// still act.
bool Player::can_act() const {
  return !(has_condition(CONDITION_ASLEEP) || has_condition(CONDITION_PARALYZED) ||
           has_condition(CONDITION_UNCONSCIOUS) || has_condition(CONDITION_DEAD) || has_condition(CONDITION_STONED) ||
           has_condition(CONDITION_ERADICATED));
}

// Returns true only if the condition was newly given. Worn items and the party's protection from
// magic count only when an attack is the cause, so receive_damage, which passes false, cannot be
// stopped by them. The demands for becoming a zombie hold in both cases.
bool Player::set_condition(int condition, bool caused_by_attack) {
  if (condition < 0 || condition > CONDITION_ZOMBIE) return false;
  // A condition already present keeps its first time stamp, which cure_condition_if_recent depends
  // on.
  if (has_condition(condition)) return false;
  // Counted before anything changes, for the comparison at the end.
  const int able_before = members_who_can_act();

  const TimedEffect& protection = party.effects[PARTY_BUFF_PROTECTION_FROM_MAGIC];
  const bool protected_now = caused_by_attack && protection.is_active();
  // Death and eradication are held off only by protection of mastery 4 or better; for other
  // conditions the mastery does not matter.
  const bool strong_protection = protected_now && protection.mastery >= 4;
  auto worn = [this](int id, int slot) { return has_item_id_equipped(id, slot); };
  const bool armour_505 = worn(505, EQUIP_ARMOR), cloak_530 = worn(530, EQUIP_CLOAK);

  // Stays 0 for conditions that have no reaction, such as sleep and paralysis.
  int reaction = 0;
  bool zero_points = false;  // hit points (and spell points) above 0 become 0
  bool zero_spell_points = false;
  switch (condition) {
    case CONDITION_CURSED: reaction = 30; break;
    case CONDITION_WEAK:
      if (protected_now) {
        drain_protection_from_magic();
        return false;
      }
      reaction = 25;
      break;
    case CONDITION_ASLEEP:
      // Sleep is stopped by worn items alone; protection from magic plays no part and loses no
      // power.
      if (caused_by_attack && (has_equipped_special(22) || armour_505)) return false;
      break;
    case CONDITION_AFRAID: reaction = 26; break;
    case CONDITION_DRUNK: reaction = 31; break;
    case CONDITION_INSANE:
      if (caused_by_attack && (has_equipped_special(19) || armour_505 || cloak_530)) return false;
      reaction = 29;
      break;
    case CONDITION_POISONED_LIGHT:
    case CONDITION_POISONED_MEDIUM:
    case CONDITION_POISONED_SEVERE:
      if (caused_by_attack && (has_equipped_special(21) || armour_505 || cloak_530)) return false;
      if (protected_now) drain_protection_from_magic();
      reaction = 27;
      break;
    case CONDITION_DISEASED_LIGHT:
    case CONDITION_DISEASED_MEDIUM:
    case CONDITION_DISEASED_SEVERE:
      // The party's protection is asked before the member's items, so it spends a point even when
      // an item would have stopped the disease.
      if (protected_now) {
        drain_protection_from_magic();
        return false;
      }
      if (caused_by_attack && (has_equipped_special(18) || armour_505 || cloak_530)) return false;
      reaction = 28;
      break;
    case CONDITION_PARALYZED:
      if (protected_now) {
        drain_protection_from_magic();
        return false;
      }
      if (caused_by_attack &&
          (has_equipped_special(20) || armour_505 || has_item_id_equipped(507, kEquipSlots) || cloak_530))
        return false;
      break;
    case CONDITION_UNCONSCIOUS:
      reaction = 32;
      // Spell points are kept here, unlike at death.
      if (hit_points > 0) hit_points = 0;
      break;
    case CONDITION_DEAD:
      if (strong_protection) {
        drain_protection_from_magic();
        return false;
      }
      reaction = 33;
      zero_points = zero_spell_points = true;
      break;
    case CONDITION_STONED:
      if (protected_now) return false;
      if (caused_by_attack && (has_equipped_special(23) || has_item_id_equipped(520, kEquipSlots) || armour_505 ||
                               cloak_530))
        return false;
      reaction = 34;
      break;
    case CONDITION_ERADICATED:
      if (strong_protection) {
        drain_protection_from_magic();
        return false;
      }
      reaction = 35;
      zero_points = zero_spell_points = true;
      break;
    case CONDITION_ZOMBIE:
      // Only a dead member can become a zombie, and never a lich or one who is eradicated.
      if (player_class == CLASS_LICH || has_condition(CONDITION_ERADICATED) || has_condition(CONDITION_ZOMBIE) ||
          !has_condition(CONDITION_DEAD))
        return false;
      reaction = 99;
      break;
    default:
      return false;
  }

  // Only values above 0 are cleared. Hit points already below 0 keep their depth, which
  // receive_damage still tests for breaking the armour.
  if (zero_points && hit_points > 0) hit_points = 0;
  if (zero_spell_points && spell_points > 0) spell_points = 0;
  // At this point the new condition has not been stored yet.
  if (reaction) play_reaction(reaction);
  if (condition == CONDITION_ZOMBIE) {
    // All conditions go, death included, before the maximum health is worked out. The zombie stamp
    // is written after this loop, which would otherwise wipe it.
    for (int i = 0; i < kConditionSlots; ++i) conditions[i] = 0;
    hit_points = get_max_health();
    // The old face and voice must be saved before they are overwritten just below.
    face_before_zombie = face;
    voice_before_zombie = voice;
    const int8_t zombie_face = is_female() ? 24 : 23;
    face = zombie_face;
    voice = zombie_face;
    spell_points = 0;
  }
  // A condition stamp of 0 would read as absent: the first tick of a game counts as 1.
  const int64_t now = party.game_time;
  conditions[condition] = now > 1 ? now : 1;

  // True only when this very condition took the number of able members from two to one; the member
  // left then reacts. A condition that stops nobody leaves the count unchanged.
  if (able_before == 2 && members_who_can_act() == 1)
    for (int slot = 1; slot <= Party::kMembers; ++slot)
      if (player_slots[slot]->can_act()) player_slots[slot]->play_reaction(107);
  return true;
}

bool Player::cure_condition_if_recent(int condition, int64_t time) {
  if (!has_condition(condition)) return false;
  const int64_t began = conditions[condition];
  // Only a condition that began after the given time is lifted. For a time of 1000, a stamp of
  // 1000 stays and one of 1001 goes.
  if (began <= time) return false;
  conditions[condition] = 0;
  return true;
}

int Player::receive_damage(int damage, int damage_kind) {
  // Being hit ends sleep even when resistance then takes away all the damage.
  conditions[CONDITION_ASLEEP] = 0;
  const int taken = apply_resistance(damage_kind, damage);
  hit_points = clamp_int(int64_t{hit_points} - taken);
  if (hit_points <= 0) {
    // With a base endurance of 15, -12 hit points leave the member unconscious and -15 kill.
    // Preservation gives unconsciousness however low the hit points fall.
    if (int64_t{hit_points} + get_base_endurance() > 0 || effects[PLAYER_BUFF_PRESERVATION].is_active())
      set_condition(CONDITION_UNCONSCIOUS, false);
    else
      set_condition(CONDITION_DEAD, false);
    // Judged by the hit points after the blow: at -10 or lower the worn armour breaks unless it is
    // unbreakable.
    if (hit_points <= -10)
      if (Item* armour = equipped_item(EQUIP_ARMOR); armour && !(armour->flags & ITEM_UNBREAKABLE))
        armour->flags |= ITEM_BROKEN;
  }
  // Comes after the conditions are set, so a member felled by this blow does not play it.
  if (taken > 0 && can_act()) play_reaction(24);
  return taken;
}

// Chooses the defence figure and any target item, rolls against that defence, then carries out the
// effect. False means the attack was resisted, found no item or has an unknown kind. True does not
// promise a lasting effect, as set_condition may still refuse.
bool Player::receive_special_attack(int attack_kind, Item* attacker_items) {
  // The defence figure, and the item a breaking or stealing attack takes.
  Item* target = nullptr;
  int target_cell = -1;
  // An empty list gives -1, which also avoids a remainder by 0.
  auto pick = [](int count) { return count > 0 ? plat::crt_rand() % count : -1; };
  auto item_defence = [](const Item& item) {
    const ItemDescription& d = kind_of(item);
    // Better items resist more: a modifier of 4 and a material of 6 make a defence of 30.
    return (d.modifier + d.material) * 3;
  };
  int64_t defence = 0;
  switch (attack_kind) {
    case 1: defence = stat_bonus(get_actual_willpower()); break;
    case 5: case 12: case 23: defence = get_resistance(ATTRIBUTE_RESIST_MIND); break;
    case 6: case 7: case 8: case 14: case 16: defence = get_resistance(ATTRIBUTE_RESIST_BODY); break;
    case 15: defence = get_resistance(ATTRIBUTE_RESIST_EARTH); break;
    case 17: {
      Item* candidates[kItemSlots];
      int n = 0;
      // Kind 17 may hit anything among the member's items with an id from 1 to 134 that is not
      // broken yet.
      for (Item& item : items)
        if (item.id >= 1 && item.id <= 134 && !(item.flags & ITEM_BROKEN)) candidates[n++] = &item;
      const int k = pick(n);
      if (k < 0) return false;
      target = candidates[k];
      defence = item_defence(*target);
      break;
    }
    case 18:
    case 19: {
      Item* candidates[3];
      int n = 0;
      // Broken items are let in here, since equipped_item returns them; the effect step deals with
      // that case. Three places are enough for one fixed slot and two hands.
      auto consider = [&](int slot, bool wanted) {
        if (Item* item = equipped_item(slot); item && wanted) candidates[n++] = item;
      };
      if (attack_kind == 18) {
        consider(EQUIP_ARMOR, true);
        for (int hand : {EQUIP_OFF_HAND, EQUIP_MAIN_HAND})
          consider(hand, get_slot_equip_kind(hand) == EQUIP_KIND_SHIELD);
      } else {
        consider(EQUIP_BOW, true);
        for (int hand : {EQUIP_OFF_HAND, EQUIP_MAIN_HAND})
          consider(hand, get_slot_equip_kind(hand) == EQUIP_KIND_WEAPON ||
                             get_slot_equip_kind(hand) == EQUIP_KIND_WEAPON2);
      }
      const int k = pick(n);
      if (k < 0) return false;
      target = candidates[k];
      defence = item_defence(*target);
      break;
    }
    case 20: {
      int cells[kInventorySlots];
      int n = 0;
      // Kind 20 looks through the inventory grid only. The cell is remembered along with the item
      // because removal works by cell.
      for (int cell = 0; cell < kInventorySlots; ++cell) {
        const Item* item = item_in_slot(inventory_grid[cell]);
        if (item && inventory_grid[cell] <= kInventorySlots && item->id >= 1 && item->id <= 134) cells[n++] = cell;
      }
      const int k = pick(n);
      if (k < 0) return false;
      target_cell = cells[k];
      target = item_in_slot(inventory_grid[target_cell]);
      defence = stat_bonus(get_actual_accuracy());
      break;
    }
    case 22: defence = (stat_bonus(get_actual_willpower()) + stat_bonus(get_actual_intellect())) / 2; break;
    default: defence = stat_bonus(get_actual_endurance()); break;
  }

  // Luck 5 and defence 25 give 60, so draws of 0 to 29 let half of the attacks through. At 30 or
  // below every attack succeeds, and a modulus of 0 or less skips the draw.
  const int64_t modulus = int64_t{stat_bonus(get_actual_luck())} + defence + 30;
  if (modulus > 0 && plat::crt_rand() % modulus > 29) return false;
  // Must come before the tables are indexed: they hold 24 entries, and entry 0 is only filler.
  if (attack_kind < 1 || attack_kind > 23) return false;

  // Indexed by attack kind. The -1 entries from 17 to 22 belong to kinds with their own case
  // below, so they are not passed to set_condition.
  static constexpr int kConditionOf[24] = {-1, CONDITION_CURSED, CONDITION_WEAK, CONDITION_ASLEEP, CONDITION_DRUNK,
                                           CONDITION_INSANE, CONDITION_POISONED_LIGHT, CONDITION_POISONED_SEVERE,
                                           CONDITION_POISONED_MEDIUM, CONDITION_DISEASED_LIGHT,
                                           CONDITION_DISEASED_SEVERE, CONDITION_DISEASED_MEDIUM, CONDITION_PARALYZED,
                                           CONDITION_UNCONSCIOUS, CONDITION_DEAD, CONDITION_STONED,
                                           CONDITION_ERADICATED, -1, -1, -1, -1, -1, -1, CONDITION_AFRAID};
  static constexpr int kSoundOf[24] = {0,   221, 221, 221, 221, 224, 222, 222, 222, 222, 222, 222,
                                       224, 224, 225, 225, 225, 47,  47,  47,  47,  226, 226, 221};
  bool sound = true;
  switch (attack_kind) {
    case 17:
    case 18:
    case 19:
      // Can happen with kinds 18 and 19, which may pick a broken item: no sound or reaction
      // follows, but the method still returns true.
      if (target->flags & ITEM_BROKEN) {
        sound = false;
        break;
      }
      target->flags |= ITEM_BROKEN;
      play_reaction(40);
      break;
    case 20: {
      Item* free_slot = nullptr;
      // The attacker has two places, and an id of 0 marks a free one. With no array given or both
      // places taken, the member keeps the item.
      for (int i = 0; attacker_items && i < 2 && !free_slot; ++i)
        if (attacker_items[i].id == 0) free_slot = &attacker_items[i];
      if (!free_slot) {
        sound = false;
        break;
      }
      play_reaction(40);
      *free_slot = *target;
      // The item has to be copied before this call, because the target pointer refers to the
      // member's own item.
      remove_item_at_cell(target_cell);
      break;
    }
    case 21:
      play_reaction(42);
      // The sum is made as int and capped, so the 16-bit field cannot wrap to a negative age.
      age_bonus = static_cast<int16_t>(std::min(age_bonus + 1, int(INT16_MAX)));
      break;
    case 22:
      play_reaction(41);
      spell_points = 0;
      break;
    default:
      // Passing true lets worn items and protection from magic act. The result is ignored, so the
      // sound and overlay follow even when the condition is refused.
      set_condition(kConditionOf[attack_kind], true);
      break;
  }
  if (sound) play_sound(kSoundOf[attack_kind]);
  // Slot numbers start at 1 and overlays at 0. A member without a slot number above 0 gets no
  // overlay.
  if (spell_effects && slot_number() > 0) spell_effects->start_portrait_overlay(153, slot_number() - 1);
  return true;
}

void Player::heal(int amount) {
  if (has_condition(CONDITION_ERADICATED) || has_condition(CONDITION_DEAD)) return;
  int64_t maximum = get_max_health();
  // A zombie heals to half its maximum. With a maximum of 80, 35 hit points and 10 healing give
  // 40. Hit points already above the limit are not lowered.
  if (has_condition(CONDITION_ZOMBIE)) maximum /= 2;
  if (amount > 0 && hit_points < maximum) hit_points = clamp_int(std::min(int64_t{hit_points} + amount, maximum));
  // Runs even when nothing was healed, so a member with hit points above 0 wakes in any case.
  if (has_condition(CONDITION_UNCONSCIOUS) && hit_points > 0) conditions[CONDITION_UNCONSCIOUS] = 0;
}

void Party::rest_and_recover() {
  // Party and member effects are cleared before the maxima are read below, so temporary bonuses do
  // not count towards the restored points.
  for (TimedEffect& effect : effects) effect.reset();
  for (int slot = 1; slot <= kMembers; ++slot) {
    Player& p = players[slot - 1];
    p.reset_effects();
    p.clear_temporary_bonuses();
    // These members lose their effects and temporary bonuses but get nothing else from the rest.
    if (p.has_condition(CONDITION_DEAD) || p.has_condition(CONDITION_STONED) || p.has_condition(CONDITION_ERADICATED))
      continue;
    // Rest does not cure curses, poison, disease, insanity, paralysis or the zombie state; several
    // of them cut the restored points below.
    for (Condition c : {CONDITION_WEAK, CONDITION_ASLEEP, CONDITION_AFRAID, CONDITION_DRUNK, CONDITION_UNCONSCIOUS})
      p.conditions[c] = 0;
    p.recovery = 0;
    p.hit_points = p.get_max_health();
    p.spell_points = p.get_max_magic();
    if (p.player_class == CLASS_LICH) {
      bool soul_jar = false;
      // The item must be among the lich's own items and carry that member's slot number, counted
      // from 1, as its owner. Another member's does not help.
      for (const Item& item : p.items) soul_jar = soul_jar || (item.id == 601 && item.owner == slot);
      if (!soul_jar) {
        p.hit_points /= 2;
        p.spell_points /= 2;
      }
    }
    if (p.has_condition(CONDITION_ZOMBIE)) {
      p.hit_points /= 2;
      p.spell_points = 0;
    } else {
      // Only the worst degree of poison or disease counts, but it comes on top of the lich's
      // halving: 100 becomes 50, and a medium poison then leaves 16.
      int divisor = 1;
      if (p.has_condition(CONDITION_POISONED_SEVERE) || p.has_condition(CONDITION_DISEASED_SEVERE))
        divisor = 4;
      else if (p.has_condition(CONDITION_POISONED_MEDIUM) || p.has_condition(CONDITION_DISEASED_MEDIUM))
        divisor = 3;
      else if (p.has_condition(CONDITION_POISONED_LIGHT) || p.has_condition(CONDITION_DISEASED_LIGHT))
        divisor = 2;
      p.hit_points /= divisor;
      p.spell_points /= divisor;
    }
    // Comes last so that an insane member ends with no spell points whatever was worked out
    // before.
    if (p.has_condition(CONDITION_INSANE)) p.spell_points = 0;
  }
  // Called once, after all members have their new conditions and points.
  update_portrait_expressions();
  days_without_rest = 0;
}
