/*
 * Turns a condition, given as a list of words, into a yes or no read from the live game state. The
 * first word picks a test from a chain of ifs, and the remaining words are its arguments, parsed
 * and range-checked by the number helper. A test with a wrong argument count or a number out of
 * range fails its own if, and control falls through the chain to the final -1, the same answer an
 * unknown name gets. The variables n, d, x and y are scratch shared by the tests. Installing hands
 * the function to the platform layer, which calls it back.
 */
#include "game/ScriptConditions.h"

#include <cstdint>
#include <cstdlib>

#include "cards/CardGame.h"
#include "creatures/Actor.h"
#include "creatures/TurnBased.h"
#include "engine/data/LODFile.h"
#include "engine/input/UiActionQueue.h"
#include "engine/system/Shell.h"
#include "engine/system/TrigTables.h"
#include "game/CreditsScreen.h"
#include "world/OutdoorCamera.h"
#include "party/HouseState.h"
#include "interface/InfoPopups.h"
#include "interface/BookPages.h"
#include "interface/UiWindow.h"
#include "party/Arena.h"
#include "party/Chest.h"
#include "party/Events.h"
#include "party/Party.h"
#include "plat/script.h"
#include "world/IndoorLevel.h"
#include "world/seffects.h"

namespace {

// A whole number within min..max, else false.
bool number(const std::string& word, long min, long max, long* out) {
  // Nine characters keep the value below a billion, so strtol cannot overflow even a 32-bit long.
  // A minus sign uses up one of the nine.
  if (word.empty() || word.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12a" leaves end on the a and is
  // refused. On failure *out keeps its old value.
  if (*end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

// An actor still in its dying state already counts as not alive, so actor-dead holds before the
// fall is over.
bool alive(const Actor& a) {
  return a.ai_state != ACTOR_DYING && a.ai_state != ACTOR_DEAD && a.ai_state != ACTOR_REMOVED;
}

}  // namespace

int script_condition_holds(const std::vector<std::string>& words) {
  if (words.empty()) return -1;
  const std::string& name = words[0];
  const size_t args = words.size() - 1;
  // A test may set n and then fail on its second number. That is harmless, because later tests
  // parse their own numbers before reading these.
  long n = 0, d = 0;
  if (name == "not" && args >= 1) {
    // Drops the leading word and asks again, so "not not C" works too. An error must be passed on
    // as it is: 1 - (-1) would give 2.
    const int held = script_condition_holds(std::vector<std::string>(words.begin() + 1, words.end()));
    return held < 0 ? -1 : 1 - held;
  }
  if (name == "card-game" && args == 1 && number(words[1], 0, 1, &n)) return (card_game_active != 0) == (n != 0) ? 1 : 0;
  // Holds also when no game runs, so a script waiting here goes on once the game has ended.
  if (name == "card-awaits-party" && args == 0) return !card_game_active || card_game_awaits_human() ? 1 : 0;
  if ((name == "card-playable" || name == "card-discardable") && args == 2 &&
      number(words[1], 0, kCardHandSlots - 1, &n) && number(words[2], 1, kCardHandSlots, &d)) {
    // The hand must hold exactly the stated number of cards. This lets a script tell the hand
    // before a play from the hand after it.
    if (!card_game_active || !card_game_awaits_human() || card_game_hand_count(0) != d) return 0;
    if (name == "card-playable") return !card_turn.must_discard && card_game_can_play(0, int(n)) ? 1 : 0;
    // A position in the hand is not the index into hand: card_game_slot_of translates it, and a
    // negative result must be caught before indexing.
    const int slot = card_game_slot_of(0, int(n));
    return slot >= 0 && card_definitions[card_players[0].hand[slot]].discardable ? 1 : 0;
  }
  if (name == "turn-based" && args >= 1) {
    // With turn-based mode off the phase counts as 0, whatever turn_based_combat still holds.
    const int phase = party.turn_based ? turn_based_combat.phase : 0;
    bool any = false;
    // The loop goes on after a match, so a bad word later in the list still gives -1.
    for (size_t i = 1; i < words.size(); ++i) {
      // Narrower than listing 2: phase 2 must run and member_on_turn must name a member.
      // "turn-based 0 member" holds when the mode is off or a member has the turn.
      if (words[i] == "member")
        any = any || (phase == 2 && turn_based_combat.member_on_turn() >= 0);
      else if (number(words[i], 0, 3, &n))
        any = any || phase == n;
      else
        return -1;
    }
    return any ? 1 : 0;
  }
  if (name == "actor-dead" && args == 1 && number(words[1], 0, kMaxActors - 1, &n)) {
    // A slot within the array but past the actors in use is a valid question with the answer no,
    // not an error.
    if (n >= actor_count) return 0;
    const Actor& a = actors[n];
    return alive(a) ? 0 : 1;
  }
  if (name == "actor-hurt" && args == 1 && number(words[1], 0, kMaxActors - 1, &n)) {
    if (n >= actor_count || !alive(actors[n])) return 0;
    return actors[n].hit_points < actors[n].monster.hit_points ? 1 : 0;
  }
  if (name == "actor-near" && args == 2 && number(words[1], 0, kMaxActors - 1, &n) &&
      number(words[2], 0, 65536, &d)) {
    if (n >= actor_count || !alive(actors[n])) return 0;
    const Actor& a = actors[n];
    // Squared distances are compared in 64 bits, which saves the root; the largest radius, 65536,
    // squares to 4294967296, too big for 32 bits. Offsets 300, 400 and 0 give 250000, which just
    // holds for D 500.
    const int64_t dx = a.x - party.x, dy = a.y - party.y, dz = a.z - party.z;
    return dx * dx + dy * dy + dz * dz <= int64_t(d) * d ? 1 : 0;
  }
  if (name == "actor-ahead" && args == 2 && number(words[1], 0, kMaxActors - 1, &n) &&
      number(words[2], 0, 1024, &d)) {
    if (n >= actor_count || !alive(actors[n])) return 0;
    const Actor& a = actors[n];
    const int32_t bearing = trig_tables.atan2(a.x - party.x, a.y - party.y);
    // The mask wraps the difference into one turn of 2048, and the next line folds it to the
    // shorter way round. Bearing 50 with yaw 2000 gives -1950, wrapped to 98; bearing 2000 with
    // yaw 50 gives 1950, folded to 98 as well.
    int32_t off = (bearing - party.yaw) & TrigTables::angle_mask;
    if (off > 1024) off = 2048 - off;
    return off <= d ? 1 : 0;
  }
  if (name == "party-sector" && args == 1 && number(words[1], 0, 65535, &n)) {
    if (map_kind != MAP_KIND_INDOOR) return 0;
    return indoor_level.find_sector(party.x, party.y, party.z) == n ? 1 : 0;
  }
  long x = 0, y = 0;
  if (name == "party-facing" && args == 3 && number(words[1], -32768, 32767, &x) &&
      number(words[2], -32768, 32767, &y) && number(words[3], 0, 1024, &d)) {
    // Uses the same wrap and fold as actor-ahead, with a fixed map point in place of an actor.
    const int32_t bearing = trig_tables.atan2(int32_t(x) - party.x, int32_t(y) - party.y);
    int32_t off = (bearing - party.yaw) & TrigTables::angle_mask;
    if (off > 1024) off = 2048 - off;
    return off <= d ? 1 : 0;
  }
  if (name == "map" && args == 1) return lod_name_compare(current_map_name, words[1].c_str()) == 0 ? 1 : 0;
  if (name == "ui-state" && args == 1 && number(words[1], 0, 255, &n)) return ui_state == n ? 1 : 0;
  if (name == "held-item" && args >= 1) {
    for (size_t i = 1; i <= args; ++i) {
      // Unlike turn-based, this returns at the first match, so a bad word after the matching one
      // goes unreported.
      if (!number(words[i], 0, 799, &n)) return -1;
      if (party.cursor_item.id == n) return 1;
    }
    return 0;
  }
  if (name == "chest-trapped" && args == 2 && number(words[1], 0, kMaxChests - 1, &n) && number(words[2], 0, 1, &d))
    return ((chests[n].flags & CHEST_TRAPPED) != 0) == (d != 0) ? 1 : 0;
  if (name == "party-hurt" && args == 0) {
    for (const Player& p : party.players)
      if (p.hit_points < p.get_max_health()) return 1;
    return 0;
  }
  if (name == "party-near" && args == 3 && number(words[1], -65536, 65536, &x) && number(words[2], -65536, 65536, &y) &&
      number(words[3], 0, 65536, &d)) {
    const int64_t dx = x - party.x, dy = y - party.y;
    return dx * dx + dy * dy <= int64_t(d) * d ? 1 : 0;
  }
  if (name == "in-house" && args == 1 && number(words[1], 0, 1000, &n)) {
    if (n == 0) return house_state.in_house ? 0 : 1;
    // The house number counts only while in_house is set.
    return house_state.in_house && house_state.house == n ? 1 : 0;
  }
  if (name == "house-dialog" && args == 1 && number(words[1], -1, 1000, &n))
    return house_state.in_house && house_screen.house_dialog_state == n ? 1 : 0;
  // Both gold tests are strict: with exactly 500 gold, "gold-below 500" and "gold-above 500" both
  // answer 0. To wait for at least 500, ask "gold-above 499".
  if (name == "gold-below" && args == 1 && number(words[1], 0, 999999999, &n)) return party.gold < n ? 1 : 0;
  if (name == "gold-above" && args == 1 && number(words[1], 0, 999999999, &n)) return party.gold > n ? 1 : 0;
  if (name == "pack-items" && args == 2 && number(words[1], 1, Party::kMembers, &n) && number(words[2], 0, 1000, &d)) {
    // Scripts number the members from 1, the players array from 0.
    const Player& p = party.players[n - 1];
    long items = 0;
    for (const int32_t cell : p.inventory_grid) items += cell > 0 ? 1 : 0;  // each item's first cell
    return items == d ? 1 : 0;
  }
  // A member (1-4) that has recovered and may act: a number key makes it the active one.
  if (name == "member-ready" && args == 1 && number(words[1], 1, Party::kMembers, &n)) {
    const Player& p = party.players[n - 1];
    return p.recovery == 0 && p.can_act() ? 1 : 0;
  }
  // The conversation's topic state (the arena's choice 89, the party put back 90, the prize 91).
  if (name == "topic-state" && args == 1 && number(words[1], -1, 1000, &n)) return house_state.topic_state == n ? 1 : 0;
  // The arena: its state (0, 85-88 a fight, 255 paid), and a fight whose monsters are all down.
  if (name == "arena-state" && args == 1 && number(words[1], 0, 255, &n)) return party.arena_state == n ? 1 : 0;
  if (name == "arena-won" && args == 0)
    return party.arena_state >= kArenaFirstLevel && party.arena_state <= kArenaLastLevel &&
                   arena_fallen_count() == actor_count
               ? 1
               : 0;
  // The services' state: a member's award bit (a guild's membership), the bank balance, the
  // food, the followers hired, a town hall's bounty on show, an action waiting in the queue.
  if (name == "award" && args == 2 && number(words[1], 1, Party::kMembers, &n) && number(words[2], 1, 511, &d))
    return test_bit(party.players[n - 1].award_bits, int(d)) ? 1 : 0;
  // The lower bound of -1 allows "above -1", which an empty account already meets.
  if (name == "bank-gold-above" && args == 1 && number(words[1], -1, 999999999, &n)) return party.bank_gold > n ? 1 : 0;
  if (name == "food-above" && args == 1 && number(words[1], -1, 999999999, &n)) return party.food > n ? 1 : 0;
  if (name == "hired" && args == 1 && number(words[1], 0, Party::kHiredNpcs, &n)) {
    long hired = 0;
    // Counts the filled name entries; the total must equal N, not merely reach it.
    for (int i = 0; i < Party::kHiredNpcs; ++i) hired += hired_npc_names[i] ? 1 : 0;
    return hired == n ? 1 : 0;
  }
  // The argument starts at 102, so 102 reads entry 0 and 104 reads entry 2.
  if (name == "bounty" && args == 1 && number(words[1], 102, 102 + Party::kTownHalls - 1, &n))
    return party.bounty_monster[n - 102] != 0 ? 1 : 0;
  if (name == "action-queued" && args == 1 && number(words[1], 1, 999, &n)) {
    // The capacity check keeps the scan inside entries even if count were larger.
    for (int i = 0; i < ui_action_queue.count && i < UiActionQueue::kCapacity; ++i)
      if (ui_action_queue.entries[i].id == n) return 1;
    return 0;
  }
  // The information popup drawn since the last right click: stat, skill, item, monster, spell,
  // party-spells.
  if (name == "info-popup" && args == 1) {
    // The position of a word here is the value compared with info_popup_shown, so the order must
    // follow that variable's values.
    static const char* const kKinds[] = {"none", "stat", "skill", "item", "monster", "spell", "party-spells"};
    for (int k = 0; k < 7; ++k)
      if (words[1] == kKinds[k]) return info_popup_shown == k ? 1 : 0;
    // A kind missing from the table is reported as an unknown condition, not as "not yet", which a
    // script would go on waiting for.
    return -1;
  }
  // A member's skill level (low six bits) at least L; a member's skill points at least N.
  long level = 0;
  // player_slots is indexed by the member number itself, without the subtraction that
  // party.players needs.
  if (name == "skill-level" && args == 3 && number(words[1], 1, Party::kMembers, &n) &&
      number(words[2], 0, kPlayerSkillCount - 1, &d) && number(words[3], 0, 63, &level))
    return skill_level(player_slots[n]->skills[d]) >= level ? 1 : 0;
  if (name == "skill-points" && args == 2 && number(words[1], 1, Party::kMembers, &n) &&
      number(words[2], 0, 100000, &d))
    return player_slots[n]->skill_points >= d ? 1 : 0;
  // The journal: a quest, autonote or history entry noted; the list page's first element shown;
  // a member carrying an item of that kind (a mix made).
  if (name == "quest-bit" && args == 1 && number(words[1], 1, 512, &n)) return test_bit(party.quest_bits, int(n)) ? 1 : 0;
  if (name == "autonote-bit" && args == 1 && number(words[1], 1, 688, &n))
    return test_bit(party.autonote_bits, int(n)) ? 1 : 0;
  if (name == "history-entry" && args == 1 && number(words[1], 1, 29, &n)) return party.history_times[n - 1] != 0 ? 1 : 0;
  if (name == "book-first" && args == 1 && number(words[1], 0, kBookListCapacity, &n)) return book_first == n ? 1 : 0;
  // Searches the member's item records, where pack-items counts cells of the inventory grid.
  if (name == "carries" && args == 2 && number(words[1], 1, Party::kMembers, &n) && number(words[2], 1, 799, &d)) {
    for (const Item& item : party.players[n - 1].items)
      if (item.id == d) return 1;
    return 0;
  }
  // The credits screen shows row N of its scroll or a later one (none runs: never).
  if (name == "credits-row" && args == 1 && number(words[1], 0, 100000, &n)) return credits_row() >= n ? 1 : 0;
  if (name == "creating-party" && args == 0)
    return main_state == MAIN_STATE_PARTY_CREATION && ui_state == UI_PARTY_CREATION ? 1 : 0;
  // Both variables are needed: the title menu also sets ui_state to UI_GAME, and only main_state
  // tells the two apart.
  if (name == "in-game" && args == 0) return main_state == MAIN_STATE_IN_GAME && ui_state == UI_GAME ? 1 : 0;
  if (name == "member-name" && args == 2 && number(words[1], 1, Party::kMembers, &n))
    return words[2] == party.players[n - 1].name ? 1 : 0;
  // An animation plays over some member's portrait (a statistic's or a spell's flash).
  if (name == "portrait-overlays" && args == 0) {
    // No effects object means no overlay, so the answer is 0 rather than an error.
    if (!spell_effects) return 0;
    for (const auto& overlay : spell_effects->overlays)
      if (overlay.spell != 0) return 1;
    return 0;
  }
  return -1;
}

void install_script_conditions() { plat::set_script_condition(script_condition_holds); }
