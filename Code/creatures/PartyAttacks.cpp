/*
 * Carries out the active member's attacks and thefts and finds the monsters in view. player_attack
 * takes the weapon from the equipment and the target from the cursor, or else from
 * find_visible_actors, then chooses the blow or shot. Shots go into the spell queue and return at
 * once, while a blow or an empty swing also passes the turn and sets the recovery.
 * player_steal_from_actor gathers the map's figures for Player::steal_from_actor, which rolls for
 * success and moves the loot.
 */
#include "creatures/PartyAttacks.h"

#include <algorithm>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/Damage.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "orvtext/orvtext.h"
#include "party/Chest.h"
#include "party/NPCTable.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Picking.h"
#include "party/HeldItem.h"

namespace {

// Indexed by item id minus 135: item 135 casts spell 2 and item 159 the last entry, 11.
constexpr int kWandSpells[25] = {2, 15, 24, 34, 70, 78, 26, 52, 57, 37, 6, 29, 18, 39, 60,
                                 32, 76, 41, 81, 90, 20, 44, 93, 92, 11};

// The sound of a swing by the main-hand weapon's skill; skills above 7 play nothing.
constexpr int kWeaponSounds[8] = {81, 84, 85, 78, 80, 71, 83, 67};

void cancel_targeting() { spell_queue.cancel_targeting(); }

void queue(int spell, int caster, int skill, int flags, int extra) {
  queue_spell(spell, caster, static_cast<uint16_t>(skill), static_cast<uint16_t>(flags), extra);
}

void member_acted() { turn_based_party_member_acted(); }

void play(int sound) { sound_system.play_sound(sound, 0, 0, -1, 0, 0, 0, 0); }

// The recovery after a blow or a swing at nothing: at least 30, scaled by the party's factor; in
// turn-based mode none (the turn order moves on instead).
void melee_recovery(Player& p) {
  // With a party factor of 1, a recovery of 90 becomes 90 * 128 / 60 = 192, and the minimum of 30
  // becomes 64.
  const int r = std::max(p.get_recovery(false), 30);
  if (!party.turn_based)
    p.set_recovery(static_cast<int32_t>(ini_settings.party_recovery_factor * static_cast<float>(r) * 128.0f / 60.0f));
}

bool hostile(int index) {
  const Actor& a = actors[index];
  return (a.flags & ACTOR_HOSTILE) || actor_relation(&a, nullptr) != 0;
}

// The states no search takes, as AI-state bits of a picking filter.
constexpr uint32_t kListedStateMask = (1u << ACTOR_DYING) | (1u << ACTOR_DEAD) | (1u << ACTOR_REMOVED) |
                                      (1u << ACTOR_SUMMONED) | (1u << ACTOR_DISABLED);

// Must list the same states as kListedStateMask: the billboard search filters by the mask, the
// other searches by this function.
bool listed_state(int16_t state) {
  return state == ACTOR_DYING || state == ACTOR_DEAD || state == ACTOR_REMOVED || state == ACTOR_SUMMONED ||
         state == ACTOR_DISABLED;
}

}  // namespace

int wand_spell(int item_id) {
  if (item_id < 135 || item_id > 159) return 0;
  return kWandSpells[item_id - 135];
}

int player_attack() {
  // Members count from 1 here and in player_slots, while the spell queue takes them from 0, hence
  // member - 1 below.
  if (active_player < 1 || active_player > Party::kMembers) return 0;
  const int member = active_player;
  Player& p = *player_slots[member];
  if (!p.can_act()) return 0;
  cancel_targeting();
  // Attacking ends invisibility even if the swing then finds no target, but not when the member
  // cannot act.
  if (party.effects[PARTY_BUFF_INVISIBILITY].is_active()) party.effects[PARTY_BUFF_INVISIBILITY].reset();

  // The weapons.
  const bool bow = p.has_item_in_slot(EQUIP_BOW);
  Item* wand = nullptr;
  bool blaster = false;
  int main_skill = -1;
  if (p.has_item_in_slot(EQUIP_MAIN_HAND)) {
    Item* main = p.equipped_item(EQUIP_MAIN_HAND);
    main_skill = item_table.kind(main->id).skill;
    if (item_table.kind(main->id).equip_kind == EQUIP_KIND_WAND) {
      // A wand with no charge left is destroyed on the spot, and the attack goes on as if the hand
      // were empty, with the bow or bare hands.
      if (main->charges >= 1) {
        wand = main;
      } else {
        main->reset();
        p.equipment[EQUIP_MAIN_HAND] = 0;
        main_skill = -1;
      }
    } else if (main->id == 64 || main->id == 65) {
      blaster = true;
    }
  }

  // The target.
  int target = actor_under_cursor();
  // The cursor has priority. The search returns an object id, with 0 for none, so it is turned
  // into an index just when something was found.
  if (target < 0) {
    const int32_t id = combat_state.find_visible_actors(5120, false, false);
    if (id != 0) target = object_id_index(id);
  }

  enum { kNothing, kMelee, kBow, kWand, kBlaster } shot = kNothing;
  // Blaster and wand come before the target test, so they fire at any distance and with no target
  // at all.
  if (blaster) {
    shot = kBlaster;
  } else if (wand) {
    shot = kWand;
  } else if (target < 0) {
    shot = bow ? kBow : kNothing;
  } else {
    const Actor& a = actors[target];
    const int64_t dx = a.x - party.x, dy = a.y - party.y, dz = a.z - party.z;
    // Squared in 64 bits and capped for int_sqrt. The actor's radius comes off, so reach is
    // measured to its edge: a centre 400 away with radius 100 gives 300.
    const int64_t squared = std::min<int64_t>(dx * dx + dy * dy + dz * dz, INT32_MAX);
    const int distance = std::max(int_sqrt(static_cast<int32_t>(squared)) - a.radius, 0);
    if (distance <= kPartyMeleeReach)
      shot = kMelee;
    else
      shot = bow ? kBow : kNothing;
  }

  // The queued shots return from inside the switch; just the blow and the empty swing reach the
  // turn and recovery steps below it.
  switch (shot) {
    case kBlaster:
      queue(102, member - 1, 0, 0, member + 8);
      play(67);
      return 1;
    case kWand:
      // The spell is looked up before the charge is spent, because using the last charge destroys
      // the wand.
      queue(wand_spell(wand->id), member - 1, kWandSkill, 0, member + 8);
      if (--wand->charges <= 0) {
        wand->reset();
        p.equipment[EQUIP_MAIN_HAND] = 0;
      }
      return 1;
    case kBow:
      queue(100, member - 1, 0, 0, 0);
      p.play_reaction(50);
      play(71);
      return 1;
    case kMelee: {
      const Actor& a = actors[target];
      int32_t x = a.x - party.x, y = a.y - party.y, z = a.z - party.z;
      normalize_vector(&x, &y, &z);
      damageMonsterFromParty(member_source_id(member), target, HitDirection{x, y, z});
      // Item 506 in either hand adds a blast at the middle of the target's body after the blow
      // itself.
      if (p.has_item_id_equipped(506, EQUIP_MAIN_HAND) || p.has_item_id_equipped(506, EQUIP_OFF_HAND))
        create_blast(a.x, a.y, a.z + a.height / 2, 512, member);
      break;
    }
    // A swing at nothing still falls through to the sound, the turn and the recovery.
    case kNothing: break;
  }
  member_acted();
  // An empty hand shares the first sound with skill 0.
  if (main_skill < 0)
    play(kWeaponSounds[0]);
  else if (main_skill <= 7)
    play(kWeaponSounds[main_skill]);
  melee_recovery(p);
  return 1;
}

int player_steal_from_actor(int actor_index) {
  if (active_player < 1 || active_player > Party::kMembers) return 0;
  Player& p = *player_slots[active_player];
  if (!p.can_act()) return 0;
  cancel_targeting();
  const int row = map_stats.find_by_file_name(current_map_name);
  // A map without a row counts as permission 0.
  const int permission = row ? map_stats.maps[row].steal_permission : 0;
  LevelStateHeader* header = current_level_state_header();
  const int standing = (header ? header->standing : 0) + party_reputation();
  p.steal_from_actor(actor_index, permission, standing);
  // Raised after the attempt and whether or not it succeeded, so each try makes later ones on this
  // map harder without affecting itself.
  if (header) ++header->standing;
  melee_recovery(p);
  member_acted();
  return 1;
}

int actor_under_cursor() {
  const int32_t picked = pick_value_under_cursor();
  // The low 16 bits of the picked value hold the object id. Actors that cannot act count as no
  // target.
  if (picked == -1 || object_id_kind(picked & 0xFFFF) != OBJECT_ID_ACTOR) return -1;
  const int index = object_id_index(picked & 0xFFFF);
  return index < actor_count && actor_can_act(index) ? index : -1;
}

int32_t CCombatState::find_visible_actors(int32_t range, bool only_hostile, bool only_undead) {
  // Used by the two searches below; the billboard search gets its conditions as filter flags
  // instead.
  auto qualifies = [&](int index) {
    if (index < 0 || index >= actor_count) return false;
    const Actor& a = actors[index];
    if (listed_state(a.ai_state)) return false;
    if (only_hostile && actor_relation(&a, nullptr) == 0) return false;
    if (only_undead && !monster_is_of_kind(a.monster.id, 1)) return false;
    return true;
  };
  if (viewport.hardware_path && vis) {
    // The nearest actor billboard in range that is in none of the listed states.
    const int32_t found = vis->find_nearest_billboard(OBJECT_ID_ACTOR, static_cast<uint32_t>(std::max(range, 0)),
                                                      0xFFFFFFFFu, kListedStateMask,
                                                      (only_hostile ? VIS_FILTER_ALIVE_ONLY : 0u) |
                                                          (only_undead ? VIS_FILTER_MONSTER_KIND : 0u));
    // Turns the "nothing found" value of -1 into the 0 callers expect. This path writes nothing to
    // visible_actors here.
    return found == -1 ? 0 : found & 0xFFFF;
  }
  if (viewport.hardware_path || !screen.zbuffer) {
    // Without a depth and id buffer the visible list holds the qualifying actors the last frame
    // marked on screen within the range, nearest first (equal distances in slot order).
    struct Near {
      int32_t distance;
      int actor;
    };
    Near near[100];
    int count = 0;
    // Stops at 100 matches in slot order, before sorting, so in a larger crowd a near actor with a
    // high slot can be left out.
    for (int i = 0; i < actor_count && count < 100; ++i) {
      if (!(actors[i].flags & ACTOR_ON_SCREEN) || !qualifies(i)) continue;
      const Actor& a = actors[i];
      const int32_t d = approx_distance(std::abs(a.x - party.x), std::abs(a.y - party.y), std::abs(a.z - party.z));
      if (d <= range) near[count++] = {d, i};
    }
    std::stable_sort(near, near + count, [](const Near& a, const Near& b) { return a.distance < b.distance; });
    visible_actor_count = count;
    for (int i = 0; i < count; ++i) visible_actors[i] = near[i].actor;
    return count > 0 ? actor_object_id(near[0].actor) : 0;
  }

  struct Entry {
    uint32_t value;
    int actor;
  };
  Entry found[100];
  int count = 0;
  // A buffer value holds the depth in its high 16 bits and the id in the low ones, so the range is
  // shifted to match: 5120 becomes 335544320. The 64-bit type keeps ranges of 65536 and more from
  // overflowing.
  const uint64_t limit = static_cast<uint64_t>(std::max(range, 0)) * 65536u;
  const int x1 = std::max(viewport.x1, 0), x2 = std::min(viewport.x2, screen.width - 1);
  const int y1 = std::max(viewport.y1, 0), y2 = std::min(viewport.y2, screen.height - 1);
  for (int y = y1; y <= y2 && count < 100; ++y) {
    const uint32_t* row = screen.zbuffer + static_cast<size_t>(y) * screen.width;
    for (int x = x1; x <= x2 && count < 100; ++x) {
      const uint32_t value = row[x];
      const int32_t id = static_cast<int32_t>(value & 0xFFFF);
      if (object_id_kind(id) != OBJECT_ID_ACTOR || value > limit) continue;
      const int index = object_id_index(id);
      if (!qualifies(index)) continue;
      // An actor covers many pixels but is listed once, with the value of the first one met in the
      // scan.
      bool listed = false;
      for (int i = 0; i < count && !listed; ++i) listed = found[i].actor == index;
      if (!listed) found[count++] = {value, index};
    }
  }
  // With the depth in the high bits, sorting by the raw value puts the nearest first.
  std::stable_sort(found, found + count, [](const Entry& a, const Entry& b) { return a.value < b.value; });
  visible_actor_count = count;
  for (int i = 0; i < count; ++i) visible_actors[i] = found[i].actor;
  for (int i = 0; i < count; ++i) {
    const int16_t state = actors[found[i].actor].ai_state;
    if (state != ACTOR_DYING && state != ACTOR_DEAD) return actor_object_id(found[i].actor);
  }
  return 0;
}

bool hostile_actors_nearby() {
  // Judged by distance alone, not by sight, and an actor exactly at the range does not count.
  const int32_t range = map_kind == MAP_KIND_INDOOR ? 2560 : 5120;
  for (int i = 0; i < actor_count; ++i) {
    const Actor& a = actors[i];
    if (listed_state(a.ai_state)) continue;
    if (approx_distance(std::abs(a.x - party.x), std::abs(a.y - party.y), std::abs(a.z - party.z)) >= range) continue;
    if (hostile(i)) return true;
  }
  return false;
}

// ---- stealing from a monster ----

namespace {

// Set by a successful theft; from then on each further attempt on this actor fails.
constexpr uint32_t kActorRobbed = 0x8;

// Either the number or the second string fills the second place in the text, so with_amount must
// match what that text expects.
void steal_message(int text, const char* first, const char* second, int amount, bool with_amount) {
  char line[300];
  if (with_amount)
    _snprintfex(line, sizeof line, game_text(text), first, amount);
  else
    _snprintfex(line, sizeof line, game_text(text), first, second);
  show_status_message(line, 2);
}

}  // namespace

// Returns 0 when the member cannot try or is caught, and 2 when the theft goes unnoticed, even if
// nothing was found.
int Player::steal_from_actor(int actor_index, int map_difficulty, int theft_count) {
  if (has_condition(CONDITION_ERADICATED) || has_condition(CONDITION_DEAD) || has_condition(CONDITION_STONED) ||
      has_condition(CONDITION_DRUNK) || has_condition(CONDITION_UNCONSCIOUS) || has_condition(CONDITION_ASLEEP))
    return 0;
  if (actor_index < 0 || actor_index >= actor_count) return 0;
  Actor& a = actors[actor_index];
  // The loot must exist before it can be stolen, so it is rolled now if that has not yet happened.
  if (!(a.flags & ACTOR_LOOT_ROLLED)) actor_roll_loot(actor_index);
  static constexpr int kMasteryFigure[5] = {0, 100, 200, 300, 500};
  static constexpr int kRandomTerm[5] = {-200, -100, 0, 100, 200};
  static constexpr int kGoldSides[5] = {0, 2, 4, 6, 10};
  const uint16_t word = get_skill(SKILL_STEALING);
  bool success = false;
  // Five draws in a hundred fail whatever the skill.
  if (plat::crt_rand() % 100 >= 5) {
    const int64_t figure =
        kRandomTerm[plat::crt_rand() % 100 / 20] + int64_t{skill_level(word)} * kMasteryFigure[skill_mastery(word)];
    // Example: level 4 at mastery 2 gives 800 plus a random term from -200 to 200. Difficulty 5,
    // count 3 and monster level 20 need 820, so a term of 0 fails and one of 100 succeeds.
    const int64_t needed = (int64_t{map_difficulty} + theft_count) * 100 + a.monster.level;
    success = figure >= needed && !(a.flags & kActorRobbed);
  }
  if (!success) {
    alert_actor_allies(actor_index, true);
    steal_message(376, name, nullptr, 0, false);
    return 0;
  }
  // Marked before the loot is drawn, so a theft that turns up nothing still uses up the one
  // chance.
  a.flags |= kActorRobbed;
  // Below 40 nothing is taken, 40 to 69 tries for an item, and 70 or more for gold.
  const int draw = plat::crt_rand() % 100;
  bool taken = false;
  if (draw >= 40 && draw < 70) {
    Item item;
    item.reset();
    // The carried item goes first. It is just an id, so its charges or potion strength are made up
    // here.
    if (a.carried_item > 0 && a.carried_item < ItemTable::kItems) {
      item.id = a.carried_item;
      const ItemDescription& kind = item_table.kind(item.id);
      if (kind.equip_kind == EQUIP_KIND_WAND) {
        // One to six charges plus the kind's modifier, at least 1: a modifier of 10 gives 11 to
        // 16.
        item.charges = std::max(plat::crt_rand() % 6 + 1 + kind.modifier, 1);
        item.max_charges = static_cast<uint8_t>(item.charges);
      } else if (kind.equip_kind == EQUIP_KIND_POTION && item.id != 220) {
        // Gives 2, 4, 6 or 8.
        item.standard_enchantment = plat::crt_rand() % 4 * 2 + 2;
      }
      a.carried_item = 0;
    } else {
      bool any = false;
      for (const Item& held : a.items)
        if (held.id != 0 && item_table.kind(held.id).equip_kind != EQUIP_KIND_GOLD) any = true;
      if (any) {
        // The slot is drawn from all four, so an empty one or the gold may come up and the thief
        // gets nothing; the check before it just skips the draw when no slot could pay off.
        Item& slot = a.items[plat::crt_rand() % 4];
        if (slot.id != 0 && item_table.kind(slot.id).equip_kind != EQUIP_KIND_GOLD) {
          item = slot;
          slot.reset();
        }
      }
    }
    if (item.id != 0) {
      // Whatever is on the cursor has to be put away first, or the stolen item would take its
      // place.
      put_held_item_away();
      set_cursor_item(item);
      const char* item_name = item_table.kind(item.id).unidentified_name;
      steal_message(304, name, item_name ? item_name : "", 0, false);
      taken = true;
    }
  } else if (draw >= 70) {
    // Gold is looked for in the last slot alone, where special_enchantment holds the amount.
    Item& heap = a.items[3];
    if (heap.id != 0 && item_table.kind(heap.id).equip_kind == EQUIP_KIND_GOLD) {
      const uint16_t stealing = get_skill(SKILL_STEALING);
      int gold = 0;
      // One die per skill level, with sides by mastery: level 5 at mastery 3 rolls five six-sided
      // dice, 5 to 30. The heap's amount caps the result.
      for (int i = 0; i < skill_level(stealing); ++i) gold += plat::crt_rand() % kGoldSides[skill_mastery(stealing)] + 1;
      gold = std::min(gold, heap.special_enchantment);
      heap.special_enchantment -= gold;
      // An emptied heap is cleared so that no gold item worth nothing stays in the slot.
      if (heap.special_enchantment <= 0) heap.reset();
      if (gold > 0) {
        party_gain_gold(gold, 2);
        steal_message(302, name, nullptr, gold, true);
        taken = true;
      }
    }
  }
  if (!taken) steal_message(377, name, nullptr, 0, false);
  return 2;
}
