// A new character of a class and the premade party of a new game.
#include <cstdio>
#include <cstring>

#include "orvtext/orvtext.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/CreationRules.h"
#include "party/Party.h"
#include "plat/random.h"

namespace {

int rnd() { return plat::crt_rand(); }

// By base class and skill: 0 the class cannot learn it, 1 it can, 2 it starts with it.
constexpr uint8_t kClassSkills[9][kPlayerSkillCount] = {
    {0, 2, 0, 1, 1, 1, 1, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {0, 1, 2, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 2, 1, 0},
    {1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 2, 2, 1, 1, 0, 0, 0},
    {0, 1, 1, 1, 0, 0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {0, 1, 0, 1, 1, 2, 0, 0, 0, 1, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
    {0, 1, 1, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {0, 0, 2, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {2, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0},
};

// The class is a full class number, and dividing it by 4 gives the row of kClassSkills: the four
// members with 0, 4, 24 and 32 use rows 0, 1, 6 and 8.
struct Premade {
  PlayerClass player_class;
  int face;
  int16_t stats[kStatCount];  // storage order: strength, intellect, willpower, endurance, speed, accuracy, luck
  // These are set to 1 on top of what the class itself starts with, so an overlap between the two
  // changes nothing.
  Skill skills[4];
  // A text number that goes through game_text, so the name follows the loaded texts.
  int name_text;
};
constexpr Premade kPremade[Party::kMembers] = {
    {0, 17, {30, 5, 5, 13, 14, 13, 7}, {SKILL_SWORD, SKILL_BOW, SKILL_LEATHER, SKILL_WEAPON_MASTERY}, 509},
    {4, 3, {13, 9, 9, 13, 13, 13, 13}, {SKILL_DAGGER, SKILL_LEATHER, SKILL_DISARM_TRAPS, SKILL_STEALING}, 506},
    {24, 14, {12, 9, 20, 22, 13, 7, 7}, {SKILL_MACE, SKILL_LEATHER, SKILL_BODY, SKILL_ALCHEMY}, 508},
    {32, 10, {5, 30, 9, 13, 13, 13, 7}, {SKILL_STAFF, SKILL_LEATHER, SKILL_FIRE, SKILL_AIR}, 507},
};

// The items a skill brings: worn at once, or carried.
struct SkillItem {
  Skill skill;
  int item;
};
constexpr SkillItem kWornBySkill[] = {{SKILL_STAFF, 61}, {SKILL_SWORD, 1}, {SKILL_DAGGER, 15}, {SKILL_AXE, 23},
                                      {SKILL_SPEAR, 31}, {SKILL_BOW, 47},  {SKILL_MACE, 50},   {SKILL_SHIELD, 84},
                                      {SKILL_LEATHER, 66}, {SKILL_CHAIN, 71}, {SKILL_PLATE, 76}};
constexpr SkillItem kBookBySkill[] = {{SKILL_FIRE, 401},  {SKILL_AIR, 412},  {SKILL_WATER, 423}, {SKILL_EARTH, 434},
                                      {SKILL_SPIRIT, 445}, {SKILL_MIND, 456}, {SKILL_BODY, 467}};
constexpr Skill kPotionSkills[] = {SKILL_IDENTIFY_ITEM, SKILL_REPAIR,       SKILL_MEDITATION, SKILL_PERCEPTION,
                                   SKILL_DIPLOMACY,     SKILL_DISARM_TRAPS, SKILL_LEARNING};

// Used by create_default_party. Items come in the order of the tables, not in skill order as in
// give_creation_items, and no school's first spell is marked here.
void give_starting_items(Player& p) {
  Item ring;
  // Cleared first, so that the id tested after generate_item is never an uninitialised value.
  ring.reset();
  // If no ring can be generated, the member simply starts without one and the rest is still given.
  if (item_table.generate_item(2, 40, &ring) && ring.id != 0) p.add_item(-1, ring);
  for (const SkillItem& s : kWornBySkill)
    if (p.skills[s.skill]) p.equip_new_item(s.item);
  for (const SkillItem& s : kBookBySkill)
    if (p.skills[s.skill]) p.add_item_by_id(-1, s.item);
  for (Skill s : kPotionSkills) {
    if (!p.skills[s]) continue;
    p.add_item_by_id(-1, 220);
    // One of the ids 200, 205 and 210: a draw of 7 gives 7 % 3 = 1 and so 205. Each potion skill
    // the member has takes one draw from the shared random sequence.
    p.add_item_by_id(-1, 200 + 5 * (rnd() % 3));
  }
  if (p.skills[SKILL_AGILITY]) p.add_item_by_id(-1, 115);
  if (p.skills[SKILL_UNARMED]) p.add_item_by_id(-1, 110);
  // This has to come last, since an item added after it would stay unidentified. Id 0 marks an
  // empty entry.
  for (Item& item : p.items)
    if (item.id != 0) item.flags |= ITEM_IDENTIFIED;
}

// Leaving the creation screen: every skill the member has brings its item, in skill order. A
// weapon or armour is worn when its place is still free (the party sets out armed, as the premade
// one does), else it goes into the pack like the books and potions; -1: not worn.
struct CreationItem {
  Skill skill;
  int item;
  // Only the sign is used: 0 or above lets the item be worn, and the place itself is then looked
  // up with worn_place.
  int worn_in;
};
constexpr CreationItem kCreationItems[] = {
    {SKILL_STAFF, 61, EQUIP_MAIN_HAND}, {SKILL_SWORD, 1, EQUIP_MAIN_HAND}, {SKILL_DAGGER, 15, EQUIP_MAIN_HAND},
    {SKILL_AXE, 23, EQUIP_MAIN_HAND},   {SKILL_SPEAR, 31, EQUIP_MAIN_HAND}, {SKILL_BOW, 47, EQUIP_BOW},
    {SKILL_MACE, 50, EQUIP_MAIN_HAND},  {SKILL_SHIELD, 84, EQUIP_OFF_HAND}, {SKILL_LEATHER, 66, EQUIP_ARMOR},
    {SKILL_CHAIN, 71, EQUIP_ARMOR},     {SKILL_PLATE, 76, EQUIP_ARMOR},     {SKILL_FIRE, 401, -1},
    {SKILL_AIR, 412, -1},               {SKILL_WATER, 423, -1},             {SKILL_EARTH, 434, -1},
    {SKILL_SPIRIT, 445, -1},            {SKILL_MIND, 456, -1},              {SKILL_BODY, 467, -1},
    {SKILL_AGILITY, 115, -1},           {SKILL_UNARMED, 110, -1},
};
// Unlike kPotionSkills this list has no diplomacy, so that skill brings no potions on this path.
constexpr Skill kCreationPotionSkills[] = {SKILL_IDENTIFY_ITEM, SKILL_REPAIR,       SKILL_MEDITATION,
                                           SKILL_PERCEPTION,    SKILL_DISARM_TRAPS, SKILL_LEARNING};

// The place an item kind is worn in, as equip_new_item puts it (weapons, bows, armour, shields);
// -1 for any other kind.
int worn_place(int item_id) {
  // Rejects 0, negative ids and ids past the loaded table before the table is read with them.
  if (item_id <= 0 || item_id >= item_table.count) return -1;
  switch (item_table.kind(item_id).equip_kind) {
    // Both weapon kinds count as main hand, so give_creation_items tests that one place for
    // either.
    case EQUIP_KIND_WEAPON:
    case EQUIP_KIND_WEAPON2: return EQUIP_MAIN_HAND;
    case EQUIP_KIND_MISSILE: return EQUIP_BOW;
    case EQUIP_KIND_ARMOR: return EQUIP_ARMOR;
    case EQUIP_KIND_SHIELD: return EQUIP_OFF_HAND;
    default: return -1;
  }
}

// The outer loop runs over skill numbers, which decides who gets a contested place: of two known
// skills whose items share one, such as leather and chain, the lower numbered is worn and the
// other goes to the pack. Reordering the table would not change that, but renumbering the skills
// would.
void give_creation_items(Player& p) {
  Item ring;
  ring.reset();
  if (item_table.generate_item(2, 40, &ring) && ring.id != 0) p.add_item(-1, ring);
  for (int s = 0; s < kPlayerSkillCount; ++s) {
    if (!p.skills[s]) continue;
    for (const CreationItem& c : kCreationItems) {
      if (c.skill != s) continue;
      const int place = c.worn_in >= 0 ? worn_place(c.item) : -1;
      // The sign must be tested first, because -1 would index in front of the equipment array. An
      // entry of 0 means nothing is worn there.
      if (place >= 0 && p.equipment[place] == 0)
        p.equip_new_item(c.item);
      else
        p.add_item_by_id(-1, c.item);
      // A school's book comes with the school's first spell known.
      if (s >= SKILL_FIRE && s <= SKILL_BODY) p.spells_known[11 * (s - SKILL_FIRE)] = 1;
    }
    // Scanned inside the same skill step, so potions and other items are added in one common skill
    // order.
    for (Skill potion : kCreationPotionSkills) {
      if (potion != s) continue;
      p.add_item_by_id(-1, 220);
      p.add_item_by_id(-1, 200 + 5 * (rnd() % 3));
    }
  }
  // Runs after everything is handed out, so the ring, the pack and the potions are all covered.
  for (Item& item : p.items)
    if (item.id != 0) item.flags |= ITEM_IDENTIFIED;
}

// A random permutation of 0-31: up to ten draws for a value not yet taken, then the smallest free.
void make_party_permutation(uint8_t (&out)[32]) {
  // Marks the values already given out, which is what makes the result a permutation without
  // repeats.
  bool taken[32] = {};
  for (uint8_t& slot : out) {
    int value = -1;
    // The limit bounds the work near the end: for the last slot only one of the 32 values is free,
    // so most draws would miss.
    for (int draw = 0; draw < 10 && value < 0; ++draw) {
      const int v = rnd() % 32;
      if (!taken[v]) value = v;
    }
    // At most 31 values are taken when a slot is filled, so this scan is sure to find one and the
    // index below cannot be -1.
    for (int v = 0; v < 32 && value < 0; ++v)
      if (!taken[v]) value = v;
    taken[value] = true;
    slot = static_cast<uint8_t>(value);
  }
}

}  // namespace

// Completes members whose class, skills and stats are already set. Slots count from 1 here, while
// Party::players counts from 0.
void finish_party_creation() {
  make_party_permutation(party.permutation);
  for (int slot = 1; slot <= Party::kMembers; ++slot) {
    Player& p = *player_slots[slot];
    if (p.player_class == 0) p.base_resistances[5] = 10;
    p.expression_time = 0;
    // Opens the spell book at the lowest numbered school the member knows. Without any school the
    // page keeps its former value.
    for (int school = 0; school < 9; ++school) {
      if (p.skills[SKILL_FIRE + school]) {
        p.spell_book_page = static_cast<uint8_t>(school);
        break;
      }
    }
    give_creation_items(p);
    // Filled after the items are given, so the maxima are taken from the member's finished state.
    p.hit_points = p.get_max_health();
    p.spell_points = p.get_max_magic();
  }
}

// Resets what depends on the class, but leaves the base stats alone. A caller that changes them
// afterwards must fill hit and spell points again, as create_default_party does.
void Player::init_for_class(int new_class) {
  player_class = static_cast<PlayerClass>(new_class);
  for (StatPair& s : stats) s.bonus = 0;
  level = 1;
  // Gives 251 to 350.
  experience = 251 + rnd() % 100;
  // Gives 1142 to 1147, which is 21 to 26 years before 1168, the first year of the calendar.
  birth_year = 1147 - rnd() % 6;
  std::memset(skills, 0, sizeof skills);
  std::memset(award_bits, 0, sizeof award_bits);
  std::memset(spells_known, 0, sizeof spells_known);
  // Four class numbers share one row: 32 to 35 all give 8. A class number of 36 or more gets no
  // starting skills.
  const int base = new_class / 4;
  if (base >= 0 && base < 9) {
    for (int s = 0; s < kPlayerSkillCount; ++s) {
      if (kClassSkills[base][s] != 2) continue;
      skills[s] = 1;
      // Each school takes 11 entries, and its first is the one marked: the school after fire
      // starts at 11 * 1 = 11.
      if (s >= SKILL_FIRE && s <= SKILL_DARK) spells_known[11 * (s - SKILL_FIRE)] = 1;
    }
  }
  hit_points = get_max_health();
  spell_points = get_max_magic();
}

// Numbers out of range give 0, the same answer as a skill the class cannot learn, so callers need
// no check of their own.
int class_family_skill(int base_class, int skill) {
  if (base_class < 0 || base_class >= 9 || skill < 0 || skill >= kPlayerSkillCount) return 0;
  return kClassSkills[base_class][skill];
}

// The values 1 and 2 both count: a skill the class starts with is also one it may have.
bool Player::class_may_have_skill(int skill) const { return class_family_skill(player_class / 4, skill) != 0; }

// Without give_items the members get their skills but no items from here.
void Party::create_default_party(bool give_items) {
  for (int m = 0; m < kMembers; ++m) {
    const Premade& made = kPremade[m];
    Player& p = players[m];
    // Must come before the stats and skills below, because it clears all skills and stat bonuses.
    p.init_for_class(made.player_class);
    for (int s = 0; s < kStatCount; ++s) p.stats[s].base = made.stats[s];
    for (Skill s : made.skills) p.skills[s] = 1;
    // A name too long for the field is cut and still ends in a zero. The "%s" keeps percent signs
    // in the text from being read as formats.
    std::snprintf(p.name, sizeof p.name, "%s", game_text(made.name_text));
    p.face = static_cast<int8_t>(made.face);
    p.voice = p.voice_before_zombie = p.face_before_zombie = made.face;
    // Reads the face, so the face has to be set before.
    p.set_sex_from_face();
    if (p.player_class == 0) p.base_resistances[5] = 10;
    // The page to fall back on for a member without any magic school.
    p.spell_book_page = 0;
    for (int school = 0; school < 9; ++school) {
      if (p.skills[SKILL_FIRE + school]) {
        p.spell_book_page = static_cast<uint8_t>(school);
        break;
      }
    }
    p.expression_time = 0;
    if (give_items) give_starting_items(p);
    // Replaces the values init_for_class computed before the premade stats, skills and items were
    // in place.
    p.hit_points = p.get_max_health();
    p.spell_points = p.get_max_magic();
  }
}
