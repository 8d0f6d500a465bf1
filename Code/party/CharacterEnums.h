// The numbering every character rule shares: conditions, skills and the skill word, classes,
// races, attribute codes, equipment slots and the slots of the character and party timed effects.
//
// Owned by the party records (Party.h). Used by the character rules, the event variables, the
// spells, combat, the character screens, the buildings and the saved games: these numbers are
// stored in "party.bin" and in the event scripts, so they never change.
#pragma once
#include <cstdint>

// Index of a condition's time stamp in `Player::conditions` (0 = absent, else the game time at
// which it began).
enum Condition : int32_t {
  CONDITION_CURSED = 0,
  CONDITION_WEAK = 1,
  CONDITION_ASLEEP = 2,
  CONDITION_AFRAID = 3,
  CONDITION_DRUNK = 4,
  CONDITION_INSANE = 5,
  CONDITION_POISONED_LIGHT = 6,
  CONDITION_DISEASED_LIGHT = 7,
  CONDITION_POISONED_MEDIUM = 8,
  CONDITION_DISEASED_MEDIUM = 9,
  CONDITION_POISONED_SEVERE = 10,
  CONDITION_DISEASED_SEVERE = 11,
  CONDITION_PARALYZED = 12,
  CONDITION_UNCONSCIOUS = 13,
  CONDITION_DEAD = 14,
  CONDITION_STONED = 15,
  CONDITION_ERADICATED = 16,
  CONDITION_ZOMBIE = 17,
  CONDITION_GOOD = 18,  // no condition
};
constexpr int kConditionSlots = 20;  // stored time stamps; 18 and 19 are never set

// Index of a skill word in `Player::skills`; SKILL_CLUB and SKILL_MISC exist only on item kinds.
enum Skill : int32_t {
  SKILL_STAFF = 0,
  SKILL_SWORD = 1,
  SKILL_DAGGER = 2,
  SKILL_AXE = 3,
  SKILL_SPEAR = 4,
  SKILL_BOW = 5,
  SKILL_MACE = 6,
  SKILL_BLASTER = 7,
  SKILL_SHIELD = 8,
  SKILL_LEATHER = 9,
  SKILL_CHAIN = 10,
  SKILL_PLATE = 11,
  SKILL_FIRE = 12,
  SKILL_AIR = 13,
  SKILL_WATER = 14,
  SKILL_EARTH = 15,
  SKILL_SPIRIT = 16,
  SKILL_MIND = 17,
  SKILL_BODY = 18,
  SKILL_LIGHT = 19,
  SKILL_DARK = 20,
  SKILL_IDENTIFY_ITEM = 21,
  SKILL_TRADE = 22,
  SKILL_REPAIR = 23,
  SKILL_ATHLETICS = 24,
  SKILL_MEDITATION = 25,
  SKILL_PERCEPTION = 26,
  SKILL_DIPLOMACY = 27,
  SKILL_THIEVERY = 28,
  SKILL_DISARM_TRAPS = 29,
  SKILL_AGILITY = 30,
  SKILL_UNARMED = 31,
  SKILL_IDENTIFY_MONSTER = 32,
  SKILL_WEAPON_MASTERY = 33,
  SKILL_STEALING = 34,
  SKILL_ALCHEMY = 35,
  SKILL_LEARNING = 36,
  SKILL_CLUB = 37,
  SKILL_MISC = 38,
};
constexpr int kPlayerSkillCount = 37;

// The skill word: level in bits 0-5, then the mastery bits.
constexpr uint16_t SKILL_LEVEL_MASK = 0x3F;
constexpr uint16_t SKILL_EXPERT = 0x40;
constexpr uint16_t SKILL_MASTER = 0x80;
constexpr uint16_t SKILL_GRAND_MASTER = 0x100;

// Masteries are numbered 1 normal, 2 expert, 3 master, 4 grand master everywhere.
constexpr int skill_mastery(uint16_t word) {
  if (word & SKILL_GRAND_MASTER) return 4;
  if (word & SKILL_MASTER) return 3;
  if (word & SKILL_EXPERT) return 2;
  return 1;
}
constexpr int skill_level(uint16_t word) { return word & SKILL_LEVEL_MASK; }

// class = base class x 4 + stage (0 base, 1 first promotion, 2 light, 3 dark promotion).
enum PlayerBaseClass : int32_t {
  BASE_CLASS_KNIGHT = 0,
  BASE_CLASS_THIEF = 1,
  BASE_CLASS_MONK = 2,
  BASE_CLASS_PALADIN = 3,
  BASE_CLASS_ARCHER = 4,
  BASE_CLASS_RANGER = 5,
  BASE_CLASS_CLERIC = 6,
  BASE_CLASS_DRUID = 7,
  BASE_CLASS_SORCERER = 8,
};
using PlayerClass = uint8_t;
constexpr PlayerClass CLASS_LICH = 35;  // the dark promotion of the sorcerer; resistances cap at 200
constexpr int kPlayerClassCount = 36;
constexpr int class_base(PlayerClass c) { return c / 4; }
constexpr int class_stage(PlayerClass c) { return c % 4; }

enum Race : int32_t {
  RACE_HUMAN = 0,
  RACE_ELF = 1,
  RACE_GOBLIN = 2,
  RACE_DWARF = 3,
};

// The attribute codes that the bonus getters take.
enum PlayerAttribute : int32_t {
  ATTRIBUTE_STRENGTH = 0,
  ATTRIBUTE_INTELLECT = 1,
  ATTRIBUTE_WILLPOWER = 2,
  ATTRIBUTE_ENDURANCE = 3,
  ATTRIBUTE_ACCURACY = 4,
  ATTRIBUTE_SPEED = 5,
  ATTRIBUTE_LUCK = 6,
  ATTRIBUTE_HIT_POINTS = 7,
  ATTRIBUTE_SPELL_POINTS = 8,
  ATTRIBUTE_ARMOR_CLASS = 9,
  ATTRIBUTE_RESIST_FIRE = 10,
  ATTRIBUTE_RESIST_AIR = 11,
  ATTRIBUTE_RESIST_WATER = 12,
  ATTRIBUTE_RESIST_EARTH = 13,
  ATTRIBUTE_RESIST_MIND = 14,
  ATTRIBUTE_RESIST_BODY = 15,
  ATTRIBUTE_SKILL_ALCHEMY = 16,
  ATTRIBUTE_SKILL_STEALING = 17,
  ATTRIBUTE_SKILL_DISARM_TRAPS = 18,
  ATTRIBUTE_SKILL_IDENTIFY_ITEM = 19,
  ATTRIBUTE_SKILL_IDENTIFY_MONSTER = 20,
  ATTRIBUTE_SKILL_WEAPON_MASTERY = 21,
  ATTRIBUTE_SKILL_AGILITY = 22,
  ATTRIBUTE_SKILL_UNARMED = 23,
  ATTRIBUTE_LEVEL = 24,
  ATTRIBUTE_ATTACK = 25,
  ATTRIBUTE_MELEE_DAMAGE_BONUS = 26,
  ATTRIBUTE_MELEE_DAMAGE_MIN = 27,
  ATTRIBUTE_MELEE_DAMAGE_MAX = 28,
  ATTRIBUTE_SHOOTING = 29,
  ATTRIBUTE_RANGED_DAMAGE_BONUS = 30,
  ATTRIBUTE_RANGED_DAMAGE_MIN = 31,
  ATTRIBUTE_RANGED_DAMAGE_MAX = 32,
  ATTRIBUTE_RESIST_SPIRIT = 33,
  ATTRIBUTE_SKILL_FIRE = 34,
  ATTRIBUTE_SKILL_AIR = 35,
  ATTRIBUTE_SKILL_WATER = 36,
  ATTRIBUTE_SKILL_EARTH = 37,
  ATTRIBUTE_SKILL_SPIRIT = 38,
  ATTRIBUTE_SKILL_MIND = 39,
  ATTRIBUTE_SKILL_BODY = 40,
  ATTRIBUTE_SKILL_LIGHT = 41,
  ATTRIBUTE_SKILL_DARK = 42,
  ATTRIBUTE_SKILL_MEDITATION = 43,
  ATTRIBUTE_SKILL_BOW = 44,
  ATTRIBUTE_SKILL_SHIELD = 45,
  ATTRIBUTE_SKILL_LEARNING = 46,
};

// Storage order of the seven statistics in `Player::stats` (speed before accuracy, although its
// attribute code is higher).
enum StatSlot : int32_t {
  STAT_STRENGTH = 0,
  STAT_INTELLECT = 1,
  STAT_WILLPOWER = 2,
  STAT_ENDURANCE = 3,
  STAT_SPEED = 4,
  STAT_ACCURACY = 5,
  STAT_LUCK = 6,
};
constexpr int kStatCount = 7;
// The storage slot of a statistic's attribute code (0-6); -1 for any other code.
constexpr int stat_slot_of(int attribute) {
  switch (attribute) {
    case ATTRIBUTE_STRENGTH: return STAT_STRENGTH;
    case ATTRIBUTE_INTELLECT: return STAT_INTELLECT;
    case ATTRIBUTE_WILLPOWER: return STAT_WILLPOWER;
    case ATTRIBUTE_ENDURANCE: return STAT_ENDURANCE;
    case ATTRIBUTE_ACCURACY: return STAT_ACCURACY;
    case ATTRIBUTE_SPEED: return STAT_SPEED;
    case ATTRIBUTE_LUCK: return STAT_LUCK;
    default: return -1;
  }
}

// Resistance slots (= damage kinds) of `Player::base_resistances` and `resistance_bonuses`.
constexpr int kResistanceSlots = 11;

enum EquipSlot : int32_t {
  EQUIP_OFF_HAND = 0,
  EQUIP_MAIN_HAND = 1,
  EQUIP_BOW = 2,
  EQUIP_ARMOR = 3,
  EQUIP_HELM = 4,
  EQUIP_BELT = 5,
  EQUIP_CLOAK = 6,
  EQUIP_GAUNTLETS = 7,
  EQUIP_BOOTS = 8,
  EQUIP_AMULET = 9,
  EQUIP_RING_1 = 10,  // .. EQUIP_RING_1 + 5, the six rings
};
constexpr int kEquipSlots = 16;

// Slots of a Player's 24 timed effects.
enum PlayerBuff : int32_t {
  PLAYER_BUFF_RESIST_AIR = 0,
  PLAYER_BUFF_BLESS = 1,
  PLAYER_BUFF_RESIST_BODY = 2,
  PLAYER_BUFF_RESIST_EARTH = 3,
  PLAYER_BUFF_FATE = 4,
  PLAYER_BUFF_RESIST_FIRE = 5,
  PLAYER_BUFF_HAMMERHANDS = 6,
  PLAYER_BUFF_HASTE = 7,
  PLAYER_BUFF_HEROISM = 8,
  PLAYER_BUFF_RESIST_MIND = 9,
  PLAYER_BUFF_PAIN_REFLECTION = 10,
  PLAYER_BUFF_PRESERVATION = 11,
  PLAYER_BUFF_REGENERATION = 12,
  PLAYER_BUFF_SHIELD = 13,
  PLAYER_BUFF_STONESKIN = 14,
  PLAYER_BUFF_ACCURACY = 15,
  PLAYER_BUFF_ENDURANCE = 16,
  PLAYER_BUFF_INTELLECT = 17,
  PLAYER_BUFF_LUCK = 18,
  PLAYER_BUFF_STRENGTH = 19,
  PLAYER_BUFF_WILLPOWER = 20,
  PLAYER_BUFF_SPEED = 21,
  PLAYER_BUFF_RESIST_WATER = 22,
  PLAYER_BUFF_WATER_BREATHING = 23,
};
constexpr int kPlayerBuffCount = 24;

// Slots of the party's 20 timed effects.
enum PartyBuff : int32_t {
  PARTY_BUFF_RESIST_AIR = 0,
  PARTY_BUFF_RESIST_BODY = 1,
  PARTY_BUFF_DAY_OF_GODS = 2,
  PARTY_BUFF_DETECT_LIFE = 3,
  PARTY_BUFF_RESIST_EARTH = 4,
  PARTY_BUFF_FEATHER_FALL = 5,
  PARTY_BUFF_RESIST_FIRE = 6,
  PARTY_BUFF_FLY = 7,
  PARTY_BUFF_HASTE = 8,
  PARTY_BUFF_HEROISM = 9,
  PARTY_BUFF_IMMOLATION = 10,
  PARTY_BUFF_INVISIBILITY = 11,
  PARTY_BUFF_RESIST_MIND = 12,
  PARTY_BUFF_PROTECTION_FROM_MAGIC = 13,
  PARTY_BUFF_SHIELD = 14,
  PARTY_BUFF_STONESKIN = 15,
  PARTY_BUFF_TORCHLIGHT = 16,
  PARTY_BUFF_RESIST_WATER = 17,
  PARTY_BUFF_WATER_WALK = 18,
  PARTY_BUFF_WIZARD_EYE = 19,
};
constexpr int kPartyBuffCount = 20;
