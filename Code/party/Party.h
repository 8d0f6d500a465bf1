// The party record and the records it is made of: `Party` (the one `party`), `Player` (a party
// member), `TimedEffect` (a timed effect of the party, a member or an actor), `Item` (one concrete
// item) and `NPCRecord` (a talking person; the party keeps its two hired followers in it).
//
// Owned by the party rules. Read and written by nearly every game component: the character rules,
// the event scripts, combat and spells, the interface screens, the buildings, the card game and the
// saved games, which store `Party` byte for byte as "party.bin". Every offset and width below is
// therefore a file format: fields whose use is not known keep their place as reserved bytes and are
// written back as they were read.
//
// Layout rules: fixed-width fields, little-endian, 4-byte packing (the 64-bit time stamps sit at
// 4-aligned offsets). Never bind a reference or pointer to a scalar member of these records; the
// sub-records (`Player`, `Item`, `TimedEffect`, `NPCRecord`, `LocationBeacon`) are themselves
// 4-aligned and may be referred to. Stored pointers (an NPC's name) stay 4-byte slots written as 0;
// the live pointer sits beside the record (`hired_npc_names`).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "party/CharacterEnums.h"

#pragma pack(push, 4)

// Item flags.
constexpr uint32_t ITEM_IDENTIFIED = 0x1;
constexpr uint32_t ITEM_BROKEN = 0x2;
constexpr uint32_t ITEM_TEMPORARY_ENCHANTMENT = 0x8;  // the enchantment ends at `expiry`
constexpr uint32_t ITEM_REFUSED_BY_SHOPS = 0x100;
constexpr uint32_t ITEM_UNBREAKABLE = 0x200;  // survives its wearer being struck down

// One concrete item (36 bytes), carried by players, chests, actors and world objects.
struct Item {
  int32_t id = 0;                    // row of the item table; 0 = empty
  int32_t standard_enchantment = 0;  // 1-based standard enchantment; a potion's power
  int32_t enchantment_strength = 0;
  int32_t special_enchantment = 0;   // 1-based special enchantment
  int32_t charges = 0;
  uint32_t flags = 0;
  uint8_t equipped_slot = 0;         // EquipSlot + 1 while worn, 0 otherwise
  uint8_t max_charges = 0;
  uint8_t owner = 0;                 // Player slot 1-4 (one item kind only)
  uint8_t reserved_27 = 0;           // kept by reset
  int64_t expiry = 0;                // end of a temporary enchantment, game ticks

  // Zeroes every field except max_charges and reserved_27.
  void reset();
  // With ITEM_TEMPORARY_ENCHANTMENT set and `now` later than the expiry: clears both
  // enchantments and the flag.
  void expire_temporary_enchantment(int64_t now);
  bool is_empty() const { return id == 0; }

  // From the item table (ItemTable.h): the value in gold; the identified name when the item is
  // identified, else the kind's unidentified name; the identified name (in one buffer that the
  // next call overwrites).
  int32_t get_value() const;
  const char* get_display_name() const;
  const char* get_identified_name() const;
};
static_assert(sizeof(Item) == 36 && alignof(Item) == 4);

// A timed effect (16 bytes); active while its expiry is non-zero.
struct TimedEffect {
  int64_t expiry = 0;       // game ticks; 0 = inactive
  uint16_t power = 0;
  uint16_t mastery = 0;     // 1-4
  uint16_t overlay_id = 0;  // handle of the active overlay showing it, 0 none
  uint8_t caster = 0;       // Player slot 1-4, 0 none
  uint8_t flags = 0;

  // Clears expiry, power, mastery, caster and flags; keeps the overlay id.
  void reset();
  // Starts or renews the effect: a later expiry already present is kept; mastery, power, overlay
  // and caster are set.
  void apply(int64_t new_expiry, int new_mastery, int new_power, int new_overlay, int new_caster);
  // When the expiry is set and earlier than `now`: clears expiry, power, mastery and overlay id
  // and returns 1; otherwise changes nothing and returns 0.
  int expire(int64_t now);
  bool is_active() const { return expiry != 0; }
};
static_assert(sizeof(TimedEffect) == 16 && alignof(TimedEffect) == 4);

// A location beacon slot of a Player (28 bytes).
struct LocationBeacon {
  int64_t expiry = 0;  // game ticks; 0 = empty
  int32_t x = 0, y = 0, z = 0;
  int16_t yaw = 0;
  int16_t pitch = 0;
  int16_t map_index = 0;  // the map's position in the games archive's directory
  int16_t unused = 0;
};
static_assert(sizeof(LocationBeacon) == 28);

// A talking person (76 bytes). `name_slot` is where the record once kept its name pointer: it is
// written as 0 and never read; the live name is held beside the record by its owner.
struct NPCRecord {
  uint32_t name_slot = 0;
  int32_t portrait = 0;           // picture "npc%03u"
  int32_t flags = 0;              // bits 0-1 meetings, NPC_IN_PARTY
  int32_t experience_needed = 0;  // party experience in thousands for a warm reception
  int32_t reputation = 0;
  int32_t house = 0;              // negative: lives nowhere
  int32_t profession = 0;         // 0-58
  int32_t greeting = 0;           // 1-205, 0 none
  int32_t joins = 0;
  int32_t spare = 0;              // 1 for street people
  int32_t topics[6] = {};         // global event ids of topics A-F, 0 none
  int32_t sex = 0;
  int32_t used_today = 0;
  int32_t spare2 = 0;
};
static_assert(sizeof(NPCRecord) == 76);
constexpr int32_t NPC_IN_PARTY = 0x80;

struct StatPair {
  int16_t base = 0;
  int16_t bonus = 0;
};

// The character-creation skill table: by base class (0-8) and skill, 0 the family cannot learn the
// skill, 1 it can, 2 it starts with it; 0 outside the table.
int class_family_skill(int base_class, int skill);

// One party member (6972 bytes).
struct Player {
  static constexpr int kItemSlots = 138;       // slot numbers 1-138
  static constexpr int kInventorySlots = 126;  // slots 1-126 are the inventory
  static constexpr int kGridColumns = 14;
  static constexpr int kGridRows = 9;
  static constexpr int kSpellBookBytes = 100;  // 9 schools x 11 spells, one spare byte
  static constexpr int kTimers = 10;
  static constexpr int kBeacons = 5;

  int64_t conditions[kConditionSlots] = {};    // 0x0000, by Condition
  int64_t experience = 0;                      // 0x00A0
  char name[16] = {};                          // 0x00A8
  uint8_t sex = 0;                             // 0x00B8: 0 male, 1 female
  PlayerClass player_class = 0;                // 0x00B9
  int8_t face = 0;                             // 0x00BA: portrait 0-24 (23, 24 zombie)
  uint8_t reserved_00BB = 0;
  StatPair stats[kStatCount] = {};             // 0x00BC, by StatSlot
  int16_t armor_class_bonus = 0;               // 0x00D8
  int16_t level = 0;                           // 0x00DA
  int16_t level_bonus = 0;                     // 0x00DC
  int16_t age_bonus = 0;                       // 0x00DE
  int32_t timers[kTimers] = {};                // 0x00E0: countdowns in game ticks
  uint16_t skills[kPlayerSkillCount] = {};     // 0x0108, by Skill
  uint8_t award_bits[64] = {};                 // 0x0152
  uint8_t spells_known[kSpellBookBytes] = {};  // 0x0192: spell s of school k at 11 k + s
  uint8_t reserved_01F6[30] = {};
  Item items[kItemSlots];                      // 0x0214: slot n at 0x01F0 + 36 n
  int32_t inventory_grid[kInventorySlots] = {};  // 0x157C: cell = row x 14 + column
  int16_t base_resistances[kResistanceSlots] = {};    // 0x1774
  int16_t resistance_bonuses[kResistanceSlots] = {};  // 0x178A
  TimedEffect effects[kPlayerBuffCount];       // 0x17A0, by PlayerBuff
  int32_t voice = 0;                           // 0x1920
  int32_t voice_before_zombie = 0;             // 0x1924
  int32_t face_before_zombie = 0;              // 0x1928
  int32_t event_counter = 0;                   // 0x192C: the event variable 243
  int32_t skill_points = 0;                    // 0x1930: spent on the skills panel, earned by training
  int16_t recovery = 0;                        // 0x1934: ticks until the member may act
  uint8_t reserved_1936[6] = {};
  int32_t hit_points = 0;                      // 0x193C
  int32_t spell_points = 0;                    // 0x1940
  int32_t birth_year = 0;                      // 0x1944
  int32_t equipment[kEquipSlots] = {};         // 0x1948: item slot number by EquipSlot, 0 empty
  uint8_t stat_potions_drunk[7] = {};          // 0x1988: the potions 264-270, once each
  uint8_t reserved_198F[191] = {};
  uint8_t spell_book_page = 0;                 // 0x1A4E: first known school
  uint8_t quick_spell = 0;                     // 0x1A4F: 11 x school + slot (1-11), 0 none
  uint8_t event_bits[64] = {};                 // 0x1A50: the member's own event bits (variable 231)
  int8_t attack_bonus = 0;                     // 0x1A90: permanent bonuses, each s8 + 1 byte
  uint8_t reserved_1A91 = 0;
  int8_t melee_damage_bonus = 0;               // 0x1A92
  uint8_t reserved_1A93 = 0;
  int8_t shooting_bonus = 0;                   // 0x1A94
  uint8_t reserved_1A95 = 0;
  int8_t ranged_damage_bonus = 0;              // 0x1A96
  uint8_t reserved_1A97 = 0;
  int8_t hit_point_bonus = 0;                  // 0x1A98
  uint8_t reserved_1A99 = 0;
  int8_t spell_point_bonus = 0;                // 0x1A9A
  uint8_t reserved_1A9B = 0;
  uint16_t expression = 0;                     // 0x1A9C: portrait expression shown
  uint16_t expression_time = 0;                // 0x1A9E: ticks it has been shown
  uint16_t expression_length = 0;              // 0x1AA0
  uint16_t portrait_frame = 0;                 // 0x1AA2: frame last drawn
  uint8_t reserved_1AA4[8] = {};               // read by the house code
  LocationBeacon beacons[kBeacons];            // 0x1AAC
  int32_t daily_word = 0;                      // 0x1B38: cleared every day at 3:00

  // Resets the 138 items and the 24 timed effects (every other field starts at 0).
  Player();

  Race get_race() const;
  // True for the voices 4-7, 10, 11, 14, 15, 18, 19, 21 and 24.
  bool is_female() const;
  // sex := is_female() (the test on the voice number).
  void set_sex_from_face();
  // Item of a 1-based slot number (1-138); null for any other number.
  Item* item_in_slot(int slot_number);
  const Item* item_in_slot(int slot_number) const;
  void reset_effects();
  // This member's party slot 1-4; 0 for a record outside `party`.
  int slot_number() const;

  // ---- the character rules (CharacterStats.cpp, CharacterCombat.cpp, CharacterConditions.cpp,
  // CharacterExperience.cpp, Inventory.cpp) ----
  //
  // Every figure is computed from the record as it stands (its worn items, its and the party's
  // timed effects, the NPCs travelling with the party); nothing is cached. The record may come
  // from a saved game: every stored number used as an index (equipment and grid entries, item
  // slot numbers and ids, class, condition, effect and skill numbers) is checked first and counts
  // as empty, absent or no bonus when out of range. Attribute codes are `PlayerAttribute`.

  // Statistics. The base value is the stored base plus the items' bonus; the actual value adds
  // the timed effects, the age and condition percentages and the stored bonus (luck also the
  // travelling NPCs). `attribute` 0-6; any other code gives 0.
  int get_base_stat(int attribute) const;
  int get_actual_stat(int attribute) const;
  int get_base_strength() const { return get_base_stat(ATTRIBUTE_STRENGTH); }
  int get_base_intellect() const { return get_base_stat(ATTRIBUTE_INTELLECT); }
  int get_base_willpower() const { return get_base_stat(ATTRIBUTE_WILLPOWER); }
  int get_base_endurance() const { return get_base_stat(ATTRIBUTE_ENDURANCE); }
  int get_base_accuracy() const { return get_base_stat(ATTRIBUTE_ACCURACY); }
  int get_base_speed() const { return get_base_stat(ATTRIBUTE_SPEED); }
  int get_base_luck() const { return get_base_stat(ATTRIBUTE_LUCK); }
  int get_actual_strength() const { return get_actual_stat(ATTRIBUTE_STRENGTH); }
  int get_actual_intellect() const { return get_actual_stat(ATTRIBUTE_INTELLECT); }
  int get_actual_willpower() const { return get_actual_stat(ATTRIBUTE_WILLPOWER); }
  int get_actual_endurance() const { return get_actual_stat(ATTRIBUTE_ENDURANCE); }
  int get_actual_accuracy() const { return get_actual_stat(ATTRIBUTE_ACCURACY); }
  int get_actual_speed() const { return get_actual_stat(ATTRIBUTE_SPEED); }
  int get_actual_luck() const { return get_actual_stat(ATTRIBUTE_LUCK); }
  // The bonus of a statistic value: -6 below 3 ... 30 from 500.
  static int stat_bonus(int value);
  // Level + the items' level bonus; actual: also the stored level bonus.
  int get_base_level() const;
  int get_actual_level() const;
  // Years: 1168 + game time in years (8064 hours) - birth year; actual: + the age bonus.
  int get_age() const;
  int get_actual_age() const;

  // The bonus tables: worn items (artifacts, standard and special enchantments, weapon figures),
  // timed effects, skills.
  int get_item_bonus(int attribute, bool skip_off_hand = false) const;
  int get_effect_bonus(int attribute) const;
  int get_skill_bonus(int attribute) const;
  // Kind 17: 50 with the vampiric items, kind 24: 5; else 0.
  int get_item_special_percent(int kind) const;
  // The skill word with the NPCs' and items' bonuses added to its level (at most 60, mastery
  // kept); 0 for a number outside 0-36.
  uint16_t get_skill(int skill) const;
  // Resistances of attributes 10-15 and 33 (0 for other codes); capped at 200 for the lich.
  int get_base_resistance(int attribute) const;
  int get_resistance(int attribute) const;
  // Level x 1, 2, 3 or 5 by mastery of the effective athletics and meditation skills.
  int get_athletics_bonus() const;
  int get_meditation_bonus() const;
  // Identifying always uses the active member's skill (this member's when none is active).
  bool can_identify_item(const Item& item) const;
  bool can_repair_item(const Item& item) const;
  int get_trade_value() const;
  // Whether this member's class may have `skill` (0-36) at all (its class family's skill row).
  bool class_may_have_skill(int skill) const;
  // Shop prices (ShopPrices.cpp): `value` the item's value, `factor` the house's price factor,
  // with this member's trade value; each at least 1. The base prices leave the trade skill out.
  int buy_price(int32_t value, float factor) const;
  int sell_price(int32_t value, float factor) const;
  int identify_price(float factor) const;
  int repair_price(int32_t value, float factor) const;
  static int base_buy_price(int32_t value, float factor);
  static int base_sell_price(int32_t value, float factor);
  static int base_identify_price(float factor);
  static int base_repair_price(int32_t value, float factor);
  // The shop's verdict on an item (ShopGoods.cpp): 1-3 priced (1 without the trade skill, 3 when
  // the price is the item's value, else 2), 4 a kind the shop kind (1-4) does not take, 5 not for
  // trade (ids above 528; an alchemist takes 740-771), 6 stolen. The price by `price_kind`: 3 sale
  // (1 for a broken item), 4 identification, 5 repair, 6 half a sale (at least 1), else purchase.
  int appraise_for_shop(const Item& item, int shop_kind, int house, int price_kind, int* price) const;
  // Sells the item of inventory slot `slot_index` (0-based) covering `cell` to the house: removes
  // it and adds its sale price (1 for a broken item) to the party's gold.
  void sell_item_to_shop(int cell, int slot_index, int house);
  int get_perception_value() const;
  int get_disarm_value() const;
  int get_learning_bonus() const;  // a percentage
  // True for a skill above 36 or one the member has; else says so on the status line (2 s).
  bool has_skill_or_say(int skill) const;
  bool has_stealing() const;
  // The temple (ServiceRules.cpp): whether the member needs healing in the house (a condition; in
  // houses 78, 81 and 82 a zombie counts as healthy; else hit or spell points below the maximum),
  // and the price by the worst condition's day figure: dead or stoned x 5, eradicated x 10, any
  // other the largest day figure of conditions 0-13; trunc(figure x factor x val), at least 1.
  bool needs_temple_healing(int house) const;
  int temple_heal_price(float val) const;

  // Combat figures (equipment slots: 0 off hand, 1 main hand, 2 bow, 3 armour).
  int get_attack(bool skip_off_hand = false) const;
  int get_melee_damage_min() const;
  int get_melee_damage_max() const;
  // `monster_id`: the target's monster id (0 none) for the weapons that favour a kind.
  int roll_melee_damage(bool dice_only, bool skip_off_hand, int monster_id) const;
  int get_shooting() const;
  int get_ranged_damage_min() const;
  int get_ranged_damage_max() const;
  int roll_ranged_damage(int monster_id) const;
  // "%d" or "%d - %d" (a wand: game text 595), in a buffer of each that the next call overwrites.
  const char* get_melee_damage_text() const;
  const char* get_ranged_damage_text() const;
  // The damage after the resistance rolls (damage kinds 0-3, 6-8) and the armour (kind 4); never
  // more than it was.
  int apply_resistance(int damage_kind, int damage) const;
  // Game ticks until the member may act again after a melee or ranged action; at least 0.
  int get_recovery(bool ranged) const;
  // Slot tests: a slot holds an item when it names one that is not broken. The equip kind and
  // skill of an empty slot are those of the empty kind (0).
  bool has_item_in_slot(int equip_slot) const;
  int get_slot_equip_kind(int equip_slot) const;
  int get_slot_skill(int equip_slot) const;
  bool is_unarmed() const;
  bool has_equipped_special(int special) const;
  // The slot (0-15) holds the id; for a slot above 15 any slot does.
  bool has_item_id_equipped(int item_id, int equip_slot) const;
  // The item worn in an equipment slot (null when the slot is empty or names no item); also a
  // broken one.
  Item* equipped_item(int equip_slot);
  const Item* equipped_item(int equip_slot) const;
  // 0 caught, 1 taken unseen but short, 2 taken; the difficulty is given back.
  int steal_from_shop(const Item* item, int shop_a, int shop_b, bool guarded, int* difficulty) const;
  // Steals from an actor (0 when the member cannot try or is caught, else 2); the map's steal
  // permission and the party's thefts in the level raise the difficulty.
  int steal_from_actor(int actor_index, int map_difficulty, int theft_count);
  // False (and sound 209) when the member has fewer spell points than the cost; else spends them.
  bool spend_spell_points(int cost);

  // Conditions and damage.
  Condition worst_condition() const;
  bool can_act() const;
  bool has_condition(int condition) const;
  // Gives a condition (0-17) now, with the protections of items and spells when it is caused by
  // an attack, the member's reaction and the last-standing reaction. False when refused.
  bool set_condition(int condition, bool caused_by_attack);
  // Clears the condition when it began later than `time`.
  bool cure_condition_if_recent(int condition, int64_t time);
  // Returns the damage taken after resistances; may leave the member unconscious or dead.
  int receive_damage(int damage, int damage_kind);
  // A monster's special attack 1-23; `attacker_items`: the attacker's first two item slots (a
  // theft puts the item there), or null. False when resisted or without effect.
  bool receive_special_attack(int attack_kind, Item* attacker_items);
  void heal(int amount);
  // The member's voice and face reaction (reaction 0-109, party/Portraits.cpp).
  void play_reaction(int reaction);
  // Starts a portrait expression for `ticks` (0: its animation's length); refused while the
  // portrait shows stoned, dead or eradicated, and over a condition face unless it is pain
  // (34-36); 58 wakes the asleep and stoned faces.
  void set_expression(int expression, int ticks = 0);

  // Character creation: a level-1 member of the class with its starting skills (the magic ones
  // with the school's first spell), random experience and birth year, full hit and spell points.
  void init_for_class(int player_class);
  // The seven base statistics become the race's defaults (CreationRules.cpp).
  void set_race_default_stats();
  // A random first name of the member's sex from the NPC name list, only while the expression's
  // ticks-shown field is 0 (on the creation screen that field marks a typed name).
  void pick_random_name();
  // Statistic 0-6 in attribute order, within the race's limits and the party's creation points.
  void raise_stat(int statistic);
  void lower_stat(int statistic);
  // Red below the race default, green above it, white at it.
  uint16_t get_stat_colour(int statistic) const;
  // n 0-1 the starting skills the member has, 2-3 the chosen ones, 4-12 the class's learnable
  // skills whether had or not; kNoCreationSkill (37) for none.
  Skill get_creation_skill(int n) const;

  // Experience, levels and maximums.
  bool can_train_level() const;
  uint16_t get_level_text_colour() const;  // green when the member can train, else 0
  int get_max_health() const;
  int get_max_magic() const;
  int get_base_armor_class() const;
  int get_armor_class() const;
  void clear_temporary_bonuses();
  bool can_be_class(int player_class, bool with_awards) const;

  // Inventory (cells: row x 14 + column) and equipment.
  bool item_fits_at_cell(int cell, int item_id) const;
  int find_free_item_slot() const;  // 0-125, -1 when all 126 are used
  // The slot number (1-based) of the item covering the cell, 0 for a free cell.
  int item_at_cell(int cell) const;
  int put_new_item_at_cell(int cell, int item_id);
  int put_item_at_cell(int cell, const Item& item);
  bool place_slot_at_cell(int slot_index, int cell);
  void remove_item_at_cell(int cell);
  // At a cell, or with -1 at the first cell that fits, column by column: the slot number, or 0.
  int add_item_by_id(int cell, int item_id);
  int add_item(int cell, const Item& item);
  void equip_new_item(int item_id);
  bool can_use_artifact(int item_id) const;
  bool equips_only_blasters() const;

  // The event variables (EventsVariables.cpp): a variable id and the command's value. compare
  // gives 1 or 0; the three changes play the member's feedback.
  int compare_variable(int variable, int32_t value);
  void set_variable(int variable, int32_t value);
  void add_variable(int variable, int32_t value);
  void subtract_variable(int variable, int32_t value);

  // Recovery (PartyTime.cpp). reduce_recovery: the recovery falls by the ticks plus the vampiric
  // items' percentage of them; true while some is left, else it becomes 0 and, when no member is
  // active, the next ready one becomes active. set_recovery: at least the ticks (negative count as
  // 0); the active member passes the turn on unless a spell waits for its target.
  bool reduce_recovery(int32_t ticks);
  void set_recovery(int32_t ticks);
};
static_assert(sizeof(Player) == 6972 && alignof(Player) == 4);

// Party flag word (`Party::flags`) bits.
constexpr uint32_t PARTY_FLAG_WORLD_CHANGED = 0x2;  // rebuild facet/decoration/light lists, minimap
constexpr uint32_t PARTY_FLAG_UNDER_WATER = 0x4;
constexpr uint32_t PARTY_FLAG_ON_WATER = 0x80;      // walking on water
constexpr uint32_t PARTY_FLAG_BURNING = 0x200;

// The party and the game state it carries (90680 bytes).
struct Party {
  static constexpr size_t kSize = 90680;
  static constexpr int kMembers = 4;
  static constexpr int kHouses = 53;           // house ids 0-52 (shops and banned houses)
  static constexpr int kRestockSlots = 85;     // shops 0-52, then guild houses 139-170
  static constexpr int kTownHalls = 5;         // houses 102-106
  static constexpr int kShopSlots = 12;        // goods per shop or guild
  static constexpr int kGuilds = 32;           // guild houses 139-170
  static constexpr int kHiredNpcs = 2;
  static constexpr int kHiredNameSize = 100;

  // The eye level and the height are kept twice each; start-up writes both copies from the ini
  // file's "eyelevel" and "height", the walking speed from "walkspeed".
  int32_t field_0000 = 0;                 // 25 by the defaults
  int32_t eye_level = 0;                  // 0x0004: read by the actors' movement and aiming
  int32_t height = 0;                     // 0x0008: 120 by the defaults
  int32_t eye_level_copy = 0;             // 0x000C: read by the actors' attacks; 160 for a new game
  int32_t height_copy = 0;                // 0x0010
  int32_t radius = 0;                     // 0x0014: collision radius, 37 by the defaults
  int32_t figure_0018 = 0;                // 0x0018: 25 by the defaults
  int32_t walk_speed = 0;                 // 0x001C: 384 by the defaults
  int32_t turn_rate = 0;                  // 0x0020: degrees a second, 90 by the defaults
  int32_t jump_strength = 0;              // 0x0024: 5 by the defaults
  int32_t figure_0028 = 0;                // 0x0028: 0 by the defaults
  int64_t game_time = 0;                  // 0x002C: ticks, 256 per game minute
  int64_t last_regeneration_time = 0;     // 0x0034
  int64_t bounty_change_time[kTownHalls] = {};  // 0x003C: by house id - 102
  uint8_t reserved_0064[40] = {};
  int64_t restock_time[kRestockSlots] = {};     // 0x008C: by house id; guilds at 53 + id - 139
  int64_t ban_time[kHouses] = {};               // 0x0334: by house id
  int64_t time_stamps[10] = {};                 // 0x04DC: event variables 245-254
  int64_t history_times[29] = {};               // 0x052C: event variables 276-304
  int64_t time_stamps2[20] = {};                // 0x0614: event variables 255-274
  int32_t x = 0, y = 0, z = 0;                  // 0x06B4: world units
  int32_t yaw = 0;                              // 0x06C0: 0-2047
  int32_t pitch = 0;                            // 0x06C4
  int32_t saved_view[5] = {};                   // 0x06C8: position and facing of the saved view
  uint8_t reserved_06DC[4] = {};
  int32_t speed_x = 0, speed_y = 0;             // 0x06E0: the party's speed (units a second)
  int32_t speed_z = 0;                          // 0x06E8: vertical speed, cleared by the defaults
  int32_t last_event_facet = 0;                 // 0x06EC: the facet whose touch or floor event ran last
  int32_t movement_state[3] = {};               // 0x06F0-0x06F8
  int32_t next_hazard_damage_time = 0;          // 0x06FC: drowning or burning
  int32_t fall_start_z = 0;                     // 0x0700: highest z of the current fall
  int32_t flying = 0;                           // 0x0704
  uint8_t field_0708 = 0;                       // 15 by the defaults
  uint8_t party_variables[2] = {};              // 0x0709: the NPC list's first shown position, the
                                                //   count of travelling NPCs (Events.h)
  uint8_t reserved_070B = 0;
  int32_t calendar[7] = {};                     // 0x070C-0x0724: day and season counters
  int32_t food = 0;                             // 0x0728
  uint8_t reserved_072C[8] = {};
  int32_t gold = 0;                             // 0x0734
  int32_t bank_gold = 0;                        // 0x0738
  int32_t event_counters[4] = {};               // 0x073C-0x0748; [3] total bounty gold
  uint8_t reserved_074C[4] = {};
  int16_t bounty_monster[kTownHalls] = {};      // 0x0750: monster id, 0 paid out
  int16_t bounty_killed[kTownHalls] = {};       // 0x075A
  uint8_t days_without_rest = 0;                // 0x0764
  uint8_t quest_bits[64] = {};                  // 0x0765
  uint8_t reserved_07A5[16] = {};
  uint8_t arena_state = 0;                      // 0x07B5
  uint8_t arena_wins[4] = {};                   // 0x07B6: levels 85-88
  uint8_t artifacts_found[29] = {};             // 0x07BA: artifacts 500-528
  uint8_t reserved_07D7[39] = {};
  uint8_t autonote_bits[86] = {};               // 0x07FE
  uint8_t permutation[32] = {};                 // 0x0854: made with the party
  int32_t card_game_results[2] = {};            // 0x0874
  int32_t turn_based = 0;                       // 0x087C
  uint8_t reserved_0880[4] = {};
  int32_t mode_bits = 0;                        // 0x0884
  int32_t new_game_field = 0;                   // 0x0888
  TimedEffect effects[kPartyBuffCount];         // 0x088C, by PartyBuff
  Player players[kMembers];                     // 0x09CC
  NPCRecord hired_npcs[kHiredNpcs];             // 0x76BC
  Item cursor_item;                             // 0x7754
  uint32_t flags = 0;                           // 0x7778
  Item standard_goods[kHouses * kShopSlots];    // 0x777C
  Item special_goods[kHouses * kShopSlots];     // 0xD0EC
  Item guild_books[kGuilds * kShopSlots];       // 0x12A5C
  uint8_t reserved_1605C[24] = {};
  char hired_npc_name_buffers[kHiredNpcs][kHiredNameSize] = {};  // 0x16074, 0x160D8
  int32_t armageddon_ticks = 0;                 // 0x1613C
  int32_t armageddon_level = 0;                 // 0x16140
  int32_t turn_recovery[kMembers] = {};        // 0x16144: one-shot recovery for a member's next turn (turn units)
  int32_t theft_marks[kHouses] = {};            // 0x16154: by house id
  int32_t fine = 0;                             // 0x16228
  float indoor_light[3] = {};                   // 0x1622C: 255.0 at program start

  // Program start: resets the party effects, constructs the four members, resets the cursor item
  // and the three item stores, runs set_defaults and sets the three floats to 255.0.
  void init_static();
  // The movement figures, position, facing, pitch and listed movement fields; then resets the
  // 96 member effects and the 20 party effects.
  void set_defaults();

  // The stored record, byte for byte (kSize bytes).
  void write_to(std::span<uint8_t, kSize> out) const;
  // Replaces the whole record; false (and nothing changed) when the size is not kSize. Relinks
  // the live names of the hired followers.
  bool read_from(std::span<const uint8_t> bytes);

  // Follower slots 0-1: takes a copy of `record` (its name slot written as 0) and of `name`
  // (cut to 99 characters) into the slot's name buffer; an empty or null name frees the slot.
  void set_hired_npc(int slot, const NPCRecord& record, const char* name);
  void clear_hired_npc(int slot);

  // The four premade members (knight, thief, cleric, sorcerer) with their faces, statistics and
  // skills; with give_items also their ring, weapons, armour, books and potions.
  void create_default_party(bool give_items);
  // A new game's party record: zeroed from the game time on, 9:00 of day 1, 200 gold, 7 food,
  // four new members, the NPC records as shipped; the game timer paused (CreationRules.cpp).
  void reset_for_new_game();

  // A full rest: effects reset, temporary bonuses cleared, conditions eased, points restored.
  void rest_and_recover();
  // The sum of the low 32 bits of the members' experience, in thousands.
  int total_experience_thousands() const;
  // Food becomes n, food - n (0 when that would be negative), food + n; each restarts the food
  // icon's animation.
  void set_food(int32_t n);
  void take_food(int32_t n);
  void add_food(int32_t n);
  // Gold becomes n, or gold - n (0 when gold is less than n); each restarts the gold icon's
  // animation and plays sound 200.
  void set_gold(int32_t n);
  void take_gold(int32_t n);

  // Who acts next (PartyTime.cpp): slot 1-4, or 0 when no member is ready.
  int next_ready_player();
  // The best perception among the members who can act is at least twice the map's perception
  // difficulty; false for map number 0 or above 76.
  bool perception_beats_map(int map_number) const;
};
static_assert(sizeof(Party) == Party::kSize && alignof(Party) == 4);

#pragma pack(pop)

extern Party party;
// Ticks the food and the gold icon's animations have run; the food and gold setters restart them
// at 0, the HUD advances them.
extern int32_t food_icon_animation_time;
extern int32_t gold_icon_animation_time;
// The four members by slot 1-4 (index 0 holds nothing); they point into `party` for the whole run.
extern Player* const player_slots[Party::kMembers + 1];
// Slot 1-4 of the member who acts now, 0 when none is ready.
extern int active_player;
// Live names of the two follower slots: the slot's name buffer in `party`, or null while the slot
// is free. A loaded party relinks them (a slot is taken when its name buffer holds a name).
extern const char* hired_npc_names[Party::kHiredNpcs];
void relink_hired_npc_names();

// Empties the party's item on the pointer and, unless the pointer is targeting, shows the arrow.
void clear_held_item();

// Gives an item to the party: into the first member's inventory that has room, starting at the
// active member. On success the item is copied there and `item` reset.
bool addItem(Item& item);
bool party_carries_item(int item_id);
// n 1-4: that member wears item 604 as body armour; n 0: every member does; else false.
bool party_wears_item_604(int n);
// The inventory cells an item kind covers, from its icon picture's size (1 x 1 for a kind without
// a readable picture).
void item_cell_size(int item_id, int* width_cells, int* height_cells);
