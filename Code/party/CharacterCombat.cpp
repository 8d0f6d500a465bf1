// Character combat values: attack and damage figures and rolls, the damage texts, the resistance
// rolls against incoming damage, recovery after an action, the equipment-slot tests and stealing
// from a shop.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "creatures/Damage.h"
#include "creatures/PartyAttacks.h"
#include "creatures/SpellQueue.h"
#include "orvtext/orvtext.h"
#include "party/NPCTable.h"
#include "party/CharacterRules.h"
#include "party/Itemdata.h"
#include "plat/random.h"

using namespace character_rules;

namespace {

// Totals in this file are summed in 64 bits and narrowed here at the end, so a sum past the int
// range stops at INT_MIN or INT_MAX instead of wrapping.
int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// One die of `sides`: 1..sides; a die without sides rolls 0.
int roll_die(int sides) { return sides > 0 ? plat::crt_rand() % sides + 1 : 0; }

constexpr bool is_blaster(int id) { return id == 64 || id == 65; }
constexpr bool is_wand(int id) { return id >= 135 && id <= 159; }

// Whether a weapon doubles its damage against the monster.
bool favours(const Item& weapon, int monster_id, bool ranged) {
  // An id of 0 or below stands for no particular monster: nothing is doubled and the kind test is
  // not asked.
  if (monster_id <= 0) return false;
  const int s = weapon.special_enchantment, id = weapon.id;
  auto kind = [monster_id](int k) { return monster_is_of_kind(monster_id, k); };
  if (ranged) {
    // The two lists differ on purpose of range: id 508 counts against kind 2 in a shot but against
    // kind 1 in melee, while ids 507 and 527 and special 65 count in melee only. Several matches
    // at once still double the damage just once.
    return (s == 64 && kind(1)) || ((s == 39 || id == 508) && kind(2)) || (s == 40 && kind(3)) ||
           ((s == 63 || id == 517) && kind(4));
  }
  return ((s == 64 || id == 507 || id == 508 || id == 527) && kind(1)) || (s == 39 && kind(2)) ||
         (s == 40 && kind(3)) || ((s == 63 || id == 517) && kind(4)) || (s == 65 && kind(7));
}

// The recovery figure of a weapon or armour skill 0-11; -1 for a skill without a row.
int recovery_figure(int skill) {
  // Indexed by skill number, and one table serves weapons and armour alike. A higher figure means
  // a longer recovery: skill 2 gives 60, skill 7 gives 30.
  static constexpr int kFigures[12] = {100, 90, 60, 100, 80, 100, 80, 30, 10, 10, 20, 30};
  return skill >= 0 && skill < 12 ? kFigures[skill] : -1;
}

// The wand's shot is its spell cast at skill 8 (normal mastery), so a wand recovers as that spell
// does; a wand kind with no spell of its own takes the no-weapon figure.
int wand_recovery(const Item& wand) {
  // The recovery array starts at normal mastery, hence the mastery less one as its index. A spell
  // of 0 or below must not reach spell_info.
  const int spell = wand_spell(wand.id);
  return spell > 0 ? spell_info[spell].recovery[skill_mastery(kWandSkill) - 1] : 100;
}

// The recovery figure of a weapon; a weapon whose skill has no row takes the no-weapon figure.
int weapon_recovery(const Item& weapon) {
  // Wands are sorted out before the skill table is read, because their figure comes from a spell
  // and not from their skill.
  if (kind_of(weapon).equip_kind == EQUIP_KIND_WAND) return wand_recovery(weapon);
  const int figure = recovery_figure(kind_of(weapon).skill);
  return figure >= 0 ? figure : 100;
}

// One hand's rolled damage: its dice and modifier, doubled against a favoured kind, tripled one
// time in ten for a dagger at master or better.
int64_t roll_hand(const Player& p, const Item& weapon, int extra_dice, int monster_id) {
  const ItemDescription& d = kind_of(weapon);
  int64_t part = 0;
  // Each die is rolled on its own. With 3 dice of 4 sides and a modifier of 2 the hand gives 5 to
  // 14, or 10 to 28 against a favoured kind.
  for (int i = 0; i < d.dice_count + extra_dice; ++i) part += roll_die(d.dice_sides);
  part += d.modifier;
  if (favours(weapon, monster_id, false)) part *= 2;
  // The factors apply to dice and modifier together and they multiply, so a favoured kind and a
  // lucky dagger make six times the roll. The extra random number is drawn only for a dagger at
  // mastery 3 or better.
  if (d.skill == SKILL_DAGGER && skill_mastery(p.skills[SKILL_DAGGER]) >= 3 && plat::crt_rand() % 100 < 10) part *= 3;
  return part;
}

// Equal bounds give a single number, others a range such as "3 - 9". The caller's buffer is handed
// back so that it can be returned directly.
const char* damage_text(char* buffer, size_t size, int minimum, int maximum) {
  if (minimum == maximum)
    _snprintfex(buffer, size, "%d", minimum);
  else
    _snprintfex(buffer, size, "%d - %d", minimum, maximum);
  return buffer;
}

}  // namespace

// ---- slot tests ----

Item* Player::equipped_item(int equip_slot) {
  // The inner cast picks the const overload; without it this method would call itself forever.
  // Casting const away again is valid because this Player is not const.
  return const_cast<Item*>(static_cast<const Player*>(this)->equipped_item(equip_slot));
}

// Gives null for a slot out of range, an empty slot or an item whose id is not valid. A broken
// item is still returned; has_item_in_slot is the test that leaves those out.
const Item* Player::equipped_item(int equip_slot) const {
  if (equip_slot < 0 || equip_slot >= kEquipSlots) return nullptr;
  const Item* item = item_in_slot(equipment[equip_slot]);
  return item && valid_item_id(item->id) ? item : nullptr;
}

// A true result also promises that equipped_item gives a non-null pointer for the slot, which
// callers rely on when they dereference it at once.
bool Player::has_item_in_slot(int equip_slot) const {
  const Item* item = equipped_item(equip_slot);
  return item && !(item->flags & ITEM_BROKEN);
}

// An empty slot answers with the table row of item 0, and a broken item still reports its own
// kind. Callers that need a usable item ask has_item_in_slot as well.
int Player::get_slot_equip_kind(int equip_slot) const {
  const Item* item = equipped_item(equip_slot);
  return item_table.kind(item ? item->id : 0).equip_kind;
}

int Player::get_slot_skill(int equip_slot) const {
  const Item* item = equipped_item(equip_slot);
  return item_table.kind(item ? item->id : 0).skill;
}

// A broken weapon does not count, so a member holding only that is unarmed. A shield alone in the
// off hand also leaves the member unarmed.
bool Player::is_unarmed() const {
  if (has_item_in_slot(EQUIP_MAIN_HAND)) return false;
  return !(has_item_in_slot(EQUIP_OFF_HAND) && get_slot_equip_kind(EQUIP_OFF_HAND) != EQUIP_KIND_SHIELD);
}

bool Player::has_equipped_special(int special) const {
  for (int slot = 0; slot < kEquipSlots; ++slot)
    if (has_item_in_slot(slot) && equipped_item(slot)->special_enchantment == special) return true;
  return false;
}

// A slot of kEquipSlots or above means any slot, which is how set_condition asks for items that
// protect wherever they are worn. A negative slot matches nothing.
bool Player::has_item_id_equipped(int item_id, int equip_slot) const {
  if (equip_slot < 0) return false;
  if (equip_slot < kEquipSlots) return has_item_in_slot(equip_slot) && equipped_item(equip_slot)->id == item_id;
  for (int slot = 0; slot < kEquipSlots; ++slot)
    if (has_item_in_slot(slot) && equipped_item(slot)->id == item_id) return true;
  return false;
}

// ---- attack and damage ----

int Player::get_attack(bool skip_off_hand) const {
  // The int64_t on the first term makes the whole sum 64-bit. Leaving out the off hand affects the
  // item bonus alone.
  return clamp_int(int64_t{stat_bonus(get_actual_accuracy())} + get_skill_bonus(ATTRIBUTE_ATTACK) +
                   get_item_bonus(ATTRIBUTE_ATTACK, skip_off_hand) + get_effect_bonus(ATTRIBUTE_ATTACK) +
                   attack_bonus);
}

// Differs from the maximum only in the item bonus it asks for. Penalties can pull the sum down,
// but the result stays at 1 or more: a sum of -3 gives 1.
int Player::get_melee_damage_min() const {
  const int64_t v = int64_t{stat_bonus(get_actual_strength())} + get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN) +
                    get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS) + get_effect_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS) +
                    melee_damage_bonus;
  return clamp_int(std::max<int64_t>(v, 1));
}

int Player::get_melee_damage_max() const {
  const int64_t v = int64_t{stat_bonus(get_actual_strength())} + get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX) +
                    get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS) + get_effect_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS) +
                    melee_damage_bonus;
  return clamp_int(std::max<int64_t>(v, 1));
}

// Adds up the hands' rolls, or a bare-handed 1 to 3, then the member's own bonuses unless only the
// dice are wanted. The dice-only result still holds weapon modifiers and multipliers, and no
// result is below 1.
int Player::roll_melee_damage(bool dice_only, bool skip_off_hand, int monster_id) const {
  int64_t damage = 0;
  if (is_unarmed()) {
    damage = 1 + plat::crt_rand() % 3;
  } else {
    if (has_item_in_slot(EQUIP_MAIN_HAND)) {
      const Item& main = *equipped_item(EQUIP_MAIN_HAND);
      // A spear held with a free off hand rolls one die more. A shield there costs that die too,
      // while a broken item counts as a free hand.
      const int extra = kind_of(main).skill == SKILL_SPEAR && !has_item_in_slot(EQUIP_OFF_HAND) ? 1 : 0;
      damage += roll_hand(*this, main, extra, monster_id);
    }
    if (!skip_off_hand && has_item_in_slot(EQUIP_OFF_HAND)) {
      const Item& off = *equipped_item(EQUIP_OFF_HAND);
      // A shield adds nothing to the blow, even when its item row has dice.
      if (kind_of(off).equip_kind != EQUIP_KIND_SHIELD) damage += roll_hand(*this, off, 0, monster_id);
    }
  }
  // The member's bonuses come after both hands are rolled, so they count once and are not doubled
  // or tripled with the weapon.
  if (!dice_only)
    damage += int64_t{stat_bonus(get_actual_strength())} + get_skill_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS) +
              get_effect_bonus(ATTRIBUTE_MELEE_DAMAGE_BONUS) + melee_damage_bonus;
  return clamp_int(std::max<int64_t>(damage, 1));
}

int Player::get_shooting() const {
  // With a blaster in the main hand the shooting figure is the attack figure without the off hand,
  // whether or not a bow is worn.
  if (has_item_in_slot(EQUIP_MAIN_HAND) && is_blaster(equipped_item(EQUIP_MAIN_HAND)->id)) return get_attack(true);
  return clamp_int(int64_t{stat_bonus(get_actual_accuracy())} + get_item_bonus(ATTRIBUTE_SHOOTING) +
                   get_skill_bonus(ATTRIBUTE_SHOOTING) + get_effect_bonus(ATTRIBUTE_SHOOTING) + shooting_bonus);
}

namespace {

// The bow level added at grand master of the member's bow skill while a bow is worn.
int grand_master_bow_bonus(const Player& p) {
  const uint16_t word = p.skills[SKILL_BOW];
  return skill_mastery(word) == 4 && p.has_item_in_slot(EQUIP_BOW) ? skill_level(word) : 0;
}

}  // namespace

int Player::get_ranged_damage_min() const {
  // Strength has no part in ranged damage. The floor is 0 here, not 1, so that
  // get_ranged_damage_text can take a maximum of 0 as nothing to show.
  const int64_t v = int64_t{get_item_bonus(ATTRIBUTE_RANGED_DAMAGE_MIN)} +
                    get_skill_bonus(ATTRIBUTE_RANGED_DAMAGE_BONUS) + get_effect_bonus(ATTRIBUTE_RANGED_DAMAGE_BONUS) +
                    ranged_damage_bonus + grand_master_bow_bonus(*this);
  return clamp_int(std::max<int64_t>(v, 0));
}

int Player::get_ranged_damage_max() const {
  const int64_t v = int64_t{get_item_bonus(ATTRIBUTE_RANGED_DAMAGE_MAX)} +
                    get_skill_bonus(ATTRIBUTE_RANGED_DAMAGE_BONUS) + get_effect_bonus(ATTRIBUTE_RANGED_DAMAGE_BONUS) +
                    ranged_damage_bonus + grand_master_bow_bonus(*this);
  return clamp_int(std::max<int64_t>(v, 0));
}

int Player::roll_ranged_damage(int monster_id) const {
  if (!has_item_in_slot(EQUIP_BOW)) return 0;
  const Item& bow = *equipped_item(EQUIP_BOW);
  const ItemDescription& d = kind_of(bow);
  // A single roll is multiplied by the number of dice: 2 dice of 6 sides with a modifier of 1 give
  // 3, 5, 7 and so on up to 13.
  int64_t damage = int64_t{d.dice_count} * roll_die(d.dice_sides) + d.modifier;
  if (favours(bow, monster_id, true)) damage *= 2;
  // The grand master bonus is added after the doubling and so counts once. A doubled 10 with bow
  // level 12 makes 32.
  return clamp_int(damage + grand_master_bow_bonus(*this));
}

const char* Player::get_melee_damage_text() const {
  // The buffer is shared by all characters and overwritten by the next call, so the text must be
  // used or copied before then. The ranged text has a buffer of its own, so one of each can be
  // held together.
  static char text[64];
  const int main = has_item_in_slot(EQUIP_MAIN_HAND) ? equipped_item(EQUIP_MAIN_HAND)->id : 0;
  if (is_wand(main)) {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    _snprintfex(text, sizeof text, "%s", game_text(595));
    return text;
  }
  // A blaster shows its item figures alone, without strength, skill or effect bonuses.
  if (is_blaster(main))
    return damage_text(text, sizeof text, get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN, false),
                       get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX, false));
  return damage_text(text, sizeof text, get_melee_damage_min(), get_melee_damage_max());
}

const char* Player::get_ranged_damage_text() const {
  static char text[64];
  int minimum = 0, maximum = 0;
  // The main hand is looked at before the bow: a wand or blaster there decides the text even when
  // a bow is worn.
  const int main = has_item_in_slot(EQUIP_MAIN_HAND) ? equipped_item(EQUIP_MAIN_HAND)->id : 0;
  if (is_wand(main)) {
    _snprintfex(text, sizeof text, "%s", game_text(595));
    return text;
  }
  if (is_blaster(main)) {
    minimum = get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MIN, true);
    maximum = get_item_bonus(ATTRIBUTE_MELEE_DAMAGE_MAX, true);
  } else {
    minimum = get_ranged_damage_min();
    maximum = get_ranged_damage_max();
  }
  // With no ranged damage the text is empty rather than "0". Only the maximum is tested.
  if (maximum == 0) {
    text[0] = 0;
    return text;
  }
  return damage_text(text, sizeof text, minimum, maximum);
}

// ---- incoming damage ----

int Player::apply_resistance(int damage_kind, int damage) const {
  // Zero and negative damage pass through unchanged, with no random number drawn.
  if (damage <= 0) return damage;
  // Kinds missing from the switch keep -1, count as resistance 0 and skip the halving rolls. Kind
  // 4 is one of them and meets the armour test further down.
  int attribute = -1;
  switch (damage_kind) {
    case 0: attribute = ATTRIBUTE_RESIST_FIRE; break;
    case 1: attribute = ATTRIBUTE_RESIST_AIR; break;
    case 2: attribute = ATTRIBUTE_RESIST_WATER; break;
    case 3: attribute = ATTRIBUTE_RESIST_EARTH; break;
    case 6: attribute = ATTRIBUTE_RESIST_SPIRIT; break;
    case 7: attribute = ATTRIBUTE_RESIST_MIND; break;
    case 8: attribute = ATTRIBUTE_RESIST_BODY; break;
    default: break;
  }
  const int r = attribute >= 0 ? get_resistance(attribute) : 0;
  // A resistance of 200 makes a lich immune, but only to kinds that have a resistance.
  if (player_class == CLASS_LICH && r >= 200) return 0;
  if (r > 0) {
    // With a luck bonus of 0 and resistance 50 the modulus is 80: 30 draws in 80 let the full
    // damage through, and each further halving has 50 chances in 80. A luck penalty can bring the
    // modulus to 0 or below, which the test keeps out of the remainder.
    const int64_t modulus = int64_t{stat_bonus(get_actual_luck())} + r + 30;
    // Each failed draw below 30 halves the damage once more, up to four times.
    if (modulus > 0 && plat::crt_rand() % modulus >= 30) {
      int shift = 1;
      while (shift < 4 && plat::crt_rand() % modulus >= 30) ++shift;
      // Four halvings are the limit, so 100 becomes 50, 25, 12 or 6. Small damage can drop to 0.
      damage >>= shift;
    }
  }
  // Only unbroken armour helps, and the cut comes after any halving. From 100 damage, chain at
  // mastery 4 leaves 66 and plate at mastery 3 or better leaves 50.
  if (damage_kind == 4 && has_item_in_slot(EQUIP_ARMOR)) {
    const int skill = get_slot_skill(EQUIP_ARMOR);
    if (skill == SKILL_CHAIN && skill_mastery(skills[SKILL_CHAIN]) == 4)
      damage = static_cast<int>(damage * 0.6667);
    else if (skill == SKILL_PLATE && skill_mastery(skills[SKILL_PLATE]) >= 3)
      damage /= 2;
  }
  return damage;
}

// ---- recovery ----

int Player::get_recovery(bool ranged) const {
  // The weapon's figure, and the weapon item that gave it (null without one).
  int weapon_figure = 100;
  const Item* weapon = nullptr;
  // A ranged action without a usable bow keeps the figure of 100.
  if (ranged) {
    if (has_item_in_slot(EQUIP_BOW)) {
      weapon = equipped_item(EQUIP_BOW);
      weapon_figure = weapon_recovery(*weapon);
    }
  } else if (is_unarmed() && get_skill(SKILL_UNARMED) != 0) {
    // Bare hands with the skill recover at 60 instead of 100. The weapon stays null, so no weapon
    // reductions follow.
    weapon_figure = 60;
  } else {
    if (has_item_in_slot(EQUIP_MAIN_HAND)) {
      weapon = equipped_item(EQUIP_MAIN_HAND);
      weapon_figure = weapon_recovery(*weapon);
    }
    // The comparison relies on the order of the equip kinds: those up to EQUIP_KIND_MISSILE count
    // as a second weapon. The shield has its own term below.
    if (has_item_in_slot(EQUIP_OFF_HAND) && get_slot_equip_kind(EQUIP_OFF_HAND) <= EQUIP_KIND_MISSILE) {
      const Item* off = equipped_item(EQUIP_OFF_HAND);
      const int figure = weapon_recovery(*off);
      // The slower hand sets the pace, and the reductions below then look at that weapon. Figures
      // of 60 in the main hand and 100 in the off hand give 100; on a tie the main hand stays.
      if (!weapon || figure > weapon_figure) {
        weapon = off;
        weapon_figure = figure;
      }
    }
  }

  // Armour: the figure of its skill times the factor of the member's mastery of that skill.
  int64_t armour = 0;
  if (has_item_in_slot(EQUIP_ARMOR)) {
    const int skill = get_slot_skill(EQUIP_ARMOR);
    // Armour whose skill has no row adds 0; its -1 must not shorten the recovery.
    const int figure = std::max(recovery_figure(skill), 0);
    const int m = skill_mastery(skill >= 0 && skill < kPlayerSkillCount ? skills[skill] : 0);
    // Factors in halves, by mastery 1-4.
    static constexpr int kLeather[5] = {0, 2, 0, 0, 0}, kChain[5] = {0, 2, 1, 0, 0}, kPlate[5] = {0, 2, 1, 1, 0};
    // Skills other than these three count in full. A figure of 20 for chain at mastery 2 gives 20
    // * 1 / 2 = 10.
    const int halves = skill == SKILL_LEATHER ? kLeather[m] : skill == SKILL_CHAIN ? kChain[m] : skill == SKILL_PLATE ? kPlate[m] : 2;
    armour = int64_t{figure} * halves / 2;
  }
  int64_t shield = 0;
  // A shield slows its bearer only at mastery 1; from mastery 2 on it adds nothing.
  if (has_item_in_slot(EQUIP_OFF_HAND) && get_slot_equip_kind(EQUIP_OFF_HAND) == EQUIP_KIND_SHIELD &&
      skill_mastery(skills[SKILL_SHIELD]) == 1)
    shield = std::max(recovery_figure(get_slot_skill(EQUIP_OFF_HAND)), 0);

  int64_t reductions = 0;
  if (weapon) {
    const int skill = kind_of(*weapon).skill;
    if ((skill == SKILL_SWORD || skill == SKILL_AXE || skill == SKILL_BOW) && get_skill(skill) != 0 &&
        skill_mastery(skills[skill]) >= 2)
      reductions += skill_level(skills[skill]);
    // Weapon mastery helps in melee only and not with a blaster. Its level counts double at
    // mastery 4, so level 5 takes off 10.
    if (!ranged && skill != SKILL_BLASTER) {
      const uint16_t mastery = get_skill(SKILL_WEAPON_MASTERY);
      reductions += skill_level(mastery) * (skill_mastery(mastery) == 4 ? 2 : 1);
    }
    // The three tests share one reduction of 20, which does not grow when more than one holds.
    if (weapon->special_enchantment == 41 || weapon->special_enchantment == 59 || weapon->id == 500) reductions += 20;
  }
  if (effects[PLAYER_BUFF_HASTE].is_active()) reductions += 25;
  // For example 90 for the weapon, 10 each for armour and shield, 25 off for haste and a speed
  // bonus of 5 make 80. A speed penalty lengthens the recovery, and the result never drops below
  // 0.
  const int64_t recovery = weapon_figure + armour + shield - reductions - stat_bonus(get_actual_speed());
  return clamp_int(std::max<int64_t>(recovery, 0));
}

// ---- stealing ----

int Player::steal_from_shop(const Item* item, int shop_a, int shop_b, bool guarded, int* difficulty) const {
  // Cleared first so that the early return also leaves a defined value. The pointer may be null.
  if (difficulty) *difficulty = 0;
  if (has_condition(CONDITION_ERADICATED) || has_condition(CONDITION_DEAD) || has_condition(CONDITION_STONED) ||
      has_condition(CONDITION_DRUNK) || has_condition(CONDITION_UNCONSCIOUS) || has_condition(CONDITION_ASLEEP) ||
      !item || item->id == 0)
    return 0;
  static constexpr int kMasteryFigure[5] = {0, 100, 200, 300, 500};
  static constexpr int kRandomTerm[5] = {-200, -100, 0, 100, 200};
  const uint16_t word = skills[SKILL_STEALING];
  // The draw picks one of five equally likely terms. Level 4 at mastery 2 gives 800, so the figure
  // lies between 600 and 1000.
  const int64_t figure = kRandomTerm[plat::crt_rand() % 100 / 20] + int64_t{skill_level(word)} * kMasteryFigure[skill_mastery(word)];
  // A weapon worth 200 counts as 600; shop figures of 2 and 1 add 300 and a guard 500, which makes
  // 1400.
  int64_t needed = item->get_value();
  if (kind_of(*item).equip_kind <= EQUIP_KIND_MISSILE) needed *= 3;
  needed += (int64_t{shop_a} + shop_b) * 100 + (guarded ? 500 : 0);
  if (difficulty) *difficulty = clamp_int(needed);
  // Five draws in a hundred fail whatever the skill. The difficulty has been stored by then.
  if (plat::crt_rand() % 100 <= 4) return 0;
  if (figure >= needed) return 2;
  // With 1400 needed, a figure of 1400 or more gives 2, one from 901 to 1399 gives 1, and 900 or
  // less gives 0.
  return needed - figure < 500 ? 1 : 0;
}
