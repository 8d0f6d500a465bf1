/*
 * Advances the party's game time and applies what follows from it. Each step adds ticks to
 * party.game_time, compares the new time with party_clock_time to detect a new day, and then works
 * through hazards, regeneration, recovery, conditions and timed effects before it looks for defeat
 * and a member to act. Longer waits add their ticks first and then run the same step with 0, so
 * both ways share one set of rules. Recovery and active_player are tied together: a member whose
 * recovery ends or begins can cause next_ready_player to choose again, guided by the flags in
 * player_chosen_this_cycle.
 */
#include "party/NPCTable.h"
#include "party/PartyTime.h"

#include <algorithm>
#include <cstdint>

#include "creatures/ActorAI.h"
#include "creatures/Damage.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/UiState.h"
#include "party/Events.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/random.h"
#include "world/OutdoorShade.h"

GameDate party_clock_fields;
int64_t party_clock_time = 0;
bool player_chosen_this_cycle[4] = {};

namespace {

// 1280 ticks.
constexpr int64_t kRegenerationStep = 5 * kTicksPerMinute;
// 128 ticks, which is half a game minute.
constexpr int32_t kHazardPace = 128;

// Floor division (the day count of a time before 3:00 of the first day is -1).
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
// Shifting by three hours puts the day's edge at 3:00: 2:00 of the first day gives -1, while 3:00
// and the starting time of 9:00 both give 0.
int64_t day_number(int64_t ticks) { return floor_div(ticks - kNewDayHour * kTicksPerHour, kTicksPerDay); }

bool dead_or_eradicated(const Player& p) {
  return p.has_condition(CONDITION_DEAD) || p.has_condition(CONDITION_ERADICATED);
}

// Hit points + endurance base + its item bonus: the member dies at 0 or below.
bool beyond_saving(const Player& p) {
  // With endurance 13 and no item bonus, a member at -12 hit points still has 1 in reserve, and at
  // -13 has none. Preservation holds off death for as long as it is active.
  const int reserve = p.hit_points + p.stats[STAT_ENDURANCE].base + p.get_item_bonus(ATTRIBUTE_ENDURANCE);
  return reserve <= 0 && !p.effects[PLAYER_BUFF_PRESERVATION].is_active();
}

void show_status(int text, int seconds) {
  // A number out of range or a text that is not loaded shows nothing.
  if (text >= 0 && text < kGlobalTextCount && global_text[text]) show_status_message(global_text[text], seconds);
}

void refresh_clock() {
  party_clock_fields = GameDate::from_ticks(party.game_time);
  party_clock_time = party.game_time;
}

void daily_change() {
  for (NPCRecord& r : game_npcs) r.used_today = 0;
  for (NPCRecord& r : party.hired_npcs) r.used_today = 0;

  // Stops at 255 instead of growing without end.
  if (party.days_without_rest < 255) ++party.days_without_rest;
  const int days = party.days_without_rest;
  if (days >= 2) {
    for (Player& p : party.players) p.set_condition(CONDITION_WEAK, false);
    if (party.food > 0) {
      party.take_food(1);
    } else {
      // Without food the loss grows with the days: 40 hit points on day 3 become 40 / 4 + 1 = 11.
      // The added 1 keeps a member with positive hit points above 0.
      for (Player& p : party.players) p.hit_points = p.hit_points / (days + 1) + 1;
    }
  }
  if (days >= 4) {
    for (Player& p : party.players) {
      // Comes before the test below, so dead, stoned and eradicated members lose their temporary
      // bonuses too.
      p.clear_temporary_bonuses();
      if (p.has_condition(CONDITION_DEAD) || p.has_condition(CONDITION_STONED) ||
          p.has_condition(CONDITION_ERADICATED))
        continue;
      // On day 5 this is a 25% chance of death, then a separate draw with a 50% chance of insanity
      // for a survivor. From day 20 on death is certain.
      if (plat::crt_rand() % 100 < days * 5)
        p.set_condition(CONDITION_DEAD, false);
      else if (plat::crt_rand() % 100 < days * 10)
        p.set_condition(CONDITION_INSANE, false);
    }
  }
  roll_daily_fog();
  for (Player& p : party.players) p.daily_word = 0;
}

// Drowning and burning share one pace; the moment is compared by the signed difference of the low
// 32 bits of the time, so it keeps its pace past 2^31 ticks.
bool hazard_due() {
  // The unsigned subtraction may wrap, and reading the result as signed still tells whether the
  // moment has passed.
  const uint32_t now = static_cast<uint32_t>(party.game_time);
  if (static_cast<int32_t>(now - static_cast<uint32_t>(party.next_hazard_damage_time)) < 0) return false;
  // Counted from now and not from the missed moment, so a long step causes one strike and no
  // backlog.
  party.next_hazard_damage_time = static_cast<int32_t>(now + kHazardPace);
  return true;
}

// The fraction is dropped: a maximum of 57 gives 5, and one below 10 gives 0.
int tenth_of_maximum(const Player& p) { return static_cast<int>(p.get_max_health() * 0.1); }

void drowning() {
  for (Player& p : party.players) {
    const int slot = p.slot_number();
    // Any one of these protects, but only the member who has it; the others still take damage.
    if (p.has_item_id_equipped(516, EQUIP_ARMOR) || p.has_equipped_special(71) ||
        p.effects[PLAYER_BUFF_WATER_BREATHING].is_active() || party_wears_item_604(slot)) {
      p.set_expression(37);
    } else {
      p.receive_damage(tenth_of_maximum(p), 0);
    }
  }
  show_status(660, 1);
}

void burning() {
  for (Player& p : party.players) p.receive_damage(tenth_of_maximum(p), 0);
  show_status(661, 1);
}

bool any_member_can_act() {
  for (const Player& p : party.players)
    if (p.can_act()) return true;
  return false;
}

}  // namespace

GameDate GameDate::from_ticks(int64_t ticks) {
  // All fields come from this one count of seconds. The starting time of 138240 ticks is 32400
  // seconds or 9 hours, which gives hour 9, day 0 and year 1168.
  const int64_t s = ticks_to_game_seconds(ticks);
  const int64_t m = s / 60, h = m / 60;
  GameDate d;
  d.second = static_cast<int>(s % 60);
  d.minute = static_cast<int>(m % 60);
  d.hour = static_cast<int>(h % 24);
  d.week = static_cast<int>(h / 168 % 4);
  d.day = static_cast<int>(h / 24 % 28);
  d.month = static_cast<int>(h / 672 % 12);
  // 8064 hours are 12 months of 28 days.
  d.year = static_cast<int>(h / 8064 + 1168);
  return d;
}

int update_game_time() { return update_game_time(game_timer.frame_delta); }

int update_game_time(int64_t c) {
  // 1-2: the clock and the daily change (at most one a step, also after a long step).
  party.game_time += c;
  // Must be worked out before refresh_clock, which overwrites party_clock_time with the new time.
  const bool new_day = day_number(party.game_time) > day_number(party_clock_time);
  refresh_clock();
  if (new_day) daily_change();

  // 3-4.
  if ((party.flags & PARTY_FLAG_UNDER_WATER) && hazard_due()) drowning();
  if ((party.flags & PARTY_FLAG_BURNING) && hazard_due()) burning();

  // 5.
  update_party_regeneration();

  // 6-7.
  const int32_t v = static_cast<int32_t>(
      (party.mode_bits & 0x2) ? std::max<int64_t>(c / 2, 1) : std::min<int64_t>(c, INT32_MAX));
  for (Player& p : party.players) {
    // While bit 0x2 of mode_bits is set, v is half the ticks but at least 1, so 5 ticks count as 2
    // and recovery still ends.
    if (p.recovery != 0) p.reduce_recovery(v);
    // Death is tested first, so a member with no reserve left dies and is not merely knocked out.
    if (beyond_saving(p))
      p.set_condition(CONDITION_DEAD, false);
    else if (p.hit_points < 1)
      p.set_condition(CONDITION_UNCONSCIOUS, false);
    for (int32_t& t : p.timers) {
      if (t == 0) continue;
      // Stops at 0, which means not running, and asks for a redraw only in the step that gets
      // there.
      t = static_cast<int32_t>(std::max<int64_t>(int64_t{t} - c, 0));
      if (t == 0) redraw_all = true;
    }
    // Noted before the effects expire, so the end of haste in this very step can be seen and paid
    // for with weakness.
    const bool hasted = p.effects[PLAYER_BUFF_HASTE].is_active();
    for (TimedEffect& e : p.effects) e.expire(party.game_time);
    if (hasted && !p.effects[PLAYER_BUFF_HASTE].is_active()) p.set_condition(CONDITION_WEAK, false);
  }

  // 8.
  const bool party_hasted = party.effects[PARTY_BUFF_HASTE].is_active();
  for (TimedEffect& e : party.effects) e.expire(party.game_time);
  if (party_hasted && !party.effects[PARTY_BUFF_HASTE].is_active())
    for (Player& p : party.players) p.set_condition(CONDITION_WEAK, false);
  for (int buff : {PARTY_BUFF_FLY, PARTY_BUFF_WATER_WALK}) {
    TimedEffect& e = party.effects[buff];
    // Bit 0x1 of the flags marks an effect that does not depend on its caster.
    if (!e.is_active() || (e.flags & 0x1)) continue;
    // A caster number outside 1 to 4 counts as a caster who cannot act, so the effect ends.
    const bool caster_acts = e.caster >= 1 && e.caster <= Party::kMembers && player_slots[e.caster]->can_act();
    if (caster_acts) continue;
    e.reset();
    if (buff == PARTY_BUFF_FLY) party.flying = 0;
  }

  // 9.
  const bool resting = ui_state == UI_REST;
  // Left out during rest, when a party that is all asleep is no defeat.
  if (!resting && !any_member_can_act()) {
    bool woken = false;
    for (Player& p : party.players) {
      if (p.has_condition(CONDITION_ASLEEP)) {
        p.conditions[CONDITION_ASLEEP] = 0;
        woken = true;
        // Wakes one member only, the first one asleep. Defeat follows only if nobody could be
        // woken.
        break;
      }
    }
    if (!woken) loop_request = LOOP_DEFEAT;
  }

  // 10.
  if (active_player >= 1 && active_player <= Party::kMembers && !player_slots[active_player]->can_act())
    active_player = party.next_ready_player();
  // May be 0, when no member is ready.
  return active_player;
}

void advance_game_minutes(int minutes) {
  if (minutes <= 0) return;
  if (minutes > 240) reset_actors_to_start();
  const int64_t ticks = int64_t{minutes} * kTicksPerMinute;
  party.game_time += ticks;
  // The cap makes the cast fit. Recovery is a 16-bit value, so a capped amount still clears it.
  const int32_t recovery_ticks = static_cast<int32_t>(std::min<int64_t>(ticks, INT32_MAX / 2));
  for (Player& p : party.players) p.reduce_recovery(recovery_ticks);
  // party_clock_time still holds the old time here, so this step notices a new day although it
  // adds no ticks itself.
  update_game_time(0);
}

void update_party_regeneration() {
  const int64_t elapsed = party.game_time - party.last_regeneration_time;
  if (elapsed < kRegenerationStep) return;
  // Whole steps only: 3000 ticks give 2. The count multiplies the cost of fly and water walk,
  // while immolation and the members' changes below happen once a call.
  const int64_t n = elapsed / kRegenerationStep;

  auto caster_of = [](const TimedEffect& e) -> Player* {
    return e.caster >= 1 && e.caster <= Party::kMembers ? player_slots[e.caster] : nullptr;
  };
  // 1.
  TimedEffect& fly = party.effects[PARTY_BUFF_FLY];
  if (party.flying && fly.is_active() && !(fly.flags & 0x1)) {
    if (Player* c = caster_of(fly)) {
      // With 10 spell points, power 3 and 4 steps this is -2, so the points go to 0 and the flight
      // ends. A result of exactly 0 is paid in full and keeps it going.
      const int64_t left = int64_t{c->spell_points} - n * fly.power;
      c->spell_points = static_cast<int32_t>(std::max<int64_t>(left, 0));
      if (left < 0) {
        party.flying = 0;
        fly.reset();
        redraw_all = true;
      }
    }
  }
  // 2.
  TimedEffect& walk = party.effects[PARTY_BUFF_WATER_WALK];
  if ((party.flags & PARTY_FLAG_ON_WATER) && walk.is_active() && !(walk.flags & 0x1)) {
    if (Player* c = caster_of(walk)) {
      // Water walk costs one point a step whatever its power, and ends by the same rule as fly.
      const int64_t left = int64_t{c->spell_points} - n;
      c->spell_points = static_cast<int32_t>(std::max<int64_t>(left, 0));
      if (left < 0) {
        party.flags &= ~PARTY_FLAG_ON_WATER;
        walk.reset();
      }
    }
  }
  // 3.
  const TimedEffect& immolation = party.effects[PARTY_BUFF_IMMOLATION];
  if (immolation.is_active()) strike_immolation(immolation.power, immolation.mastery, immolation.caster);

  // 4.
  for (Player& p : party.players) {
    // The sources are gathered first and applied afterwards, so several items with the same effect
    // count once.
    bool hp_item = false, sp_gain = false, drain = false, lich_drain = false;
    for (int slot = 0; slot < kEquipSlots; ++slot) {
      const Item* it = p.equipped_item(slot);
      if (!it || (it->flags & ITEM_BROKEN)) continue;
      switch (it->id) {
        case 529: hp_item = sp_gain = true; break;
        case 535: hp_item = true; break;
        case 515: drain = true; break;
        case 532: sp_gain = true; break;
        default: break;
      }
      // Looked at apart from the id, so one item can add an effect through each.
      switch (it->special_enchantment) {
        case 37: case 44: case 50: case 54: hp_item = true; break;
        case 38: case 47: case 55: sp_gain = true; break;
        case 66: hp_item = sp_gain = true; break;
        default: break;
      }
    }
    if (p.player_class == 31 && is_familiar_npc_in_party()) sp_gain = true;
    if (p.player_class == CLASS_LICH) {
      bool jar = false;
      // The jar counts only if it belongs to this member; one owned by another slot does not stop
      // the drain.
      for (const Item& it : p.items)
        if (it.id == 601 && it.owner == p.slot_number()) jar = true;
      if (jar) sp_gain = true;
      else lich_drain = true;
    }
    const bool zombie = p.has_condition(CONDITION_ZOMBIE);
    const int max_hp = p.get_max_health(), max_sp = p.get_max_magic();
    const TimedEffect& regeneration = p.effects[PLAYER_BUFF_REGENERATION];

    if (!dead_or_eradicated(p) && (hp_item || regeneration.is_active())) {
      int hp = p.hit_points;
      // The limit is the higher of the maximum and the present value, so a member at 50 of 40
      // stays at 50 and is not cut down.
      if (hp_item) hp = std::min(hp + 1, std::max(max_hp, p.hit_points));
      // Power 3 gives 15 hit points, held to the same kind of limit.
      if (regeneration.is_active()) hp = std::min(hp + regeneration.power * 5, std::max(max_hp, hp));
      p.hit_points = hp;
      if (p.hit_points > 0) p.conditions[CONDITION_UNCONSCIOUS] = 0;
    }
    if (sp_gain && p.spell_points < max_sp) ++p.spell_points;
    if (drain && !dead_or_eradicated(p)) {
      --p.hit_points;
      if (p.hit_points < 0 && !p.has_condition(CONDITION_UNCONSCIOUS))
        p.set_condition(CONDITION_UNCONSCIOUS, false);
      if (p.hit_points <= 0 && beyond_saving(p)) p.set_condition(CONDITION_DEAD, false);
    }
    if (lich_drain && !dead_or_eradicated(p)) {
      // Drains towards half, and may end one below it: with a maximum of 40, 21 becomes 19 and
      // then stays.
      if (p.hit_points > max_hp / 2) p.hit_points -= 2;
      if (p.spell_points > max_sp / 2) p.spell_points -= 2;
    }
    if (zombie && !dead_or_eradicated(p)) {
      // A zombie loses hit points down to half the maximum, but spell points all the way to 0.
      if (p.hit_points > max_hp / 2) p.hit_points -= 1;
      if (p.spell_points > 0) p.spell_points -= 1;
    }
  }
  // 5.
  party.last_regeneration_time = party.game_time;
}

int hours_until_dawn(int hour) {
  // Brings negative hours into 0-23 as well: -1 becomes 23, which is 6 hours before dawn.
  const int h = ((hour % 24) + 24) % 24;
  return h < 5 ? 5 - h : 29 - h;
}

int cycle_active_player(bool backwards) {
  // With nobody active the start is chosen so that the first slot looked at is 1 going forward and
  // 4 going backward.
  int slot = active_player >= 1 && active_player <= Party::kMembers ? active_player : (backwards ? 1 : 4);
  // The fourth step comes back to the starting slot, so that member is tested last.
  for (int i = 0; i < Party::kMembers; ++i) {
    slot = backwards ? (slot == 1 ? 4 : slot - 1) : (slot == 4 ? 1 : slot + 1);
    if (player_slots[slot]->recovery == 0) return slot;
  }
  return active_player;
}

bool Player::reduce_recovery(int32_t ticks) {
  const int64_t p = get_item_special_percent(17);
  // Items speed recovery by a percentage: 100 ticks at 20 percent take off 120. The 64-bit sum
  // cannot overflow.
  const int64_t left = int64_t{recovery} - (int64_t{ticks} + int64_t{ticks} * p / 100);
  if (left > 0) {
    recovery = static_cast<int16_t>(left);
    return true;
  }
  // Set before next_ready_player is asked, as that only picks members with recovery 0.
  recovery = 0;
  redraw_all = true;
  if (active_player == 0) active_player = party.next_ready_player();
  return false;
}

void Player::set_recovery(int32_t ticks) {
  const int32_t t = std::clamp<int32_t>(ticks, 0, INT16_MAX);
  // A shorter recovery never replaces a longer one that is still running.
  if (recovery < t) recovery = static_cast<int16_t>(t);
  const bool targeting = spell_queue.awaiting_target();
  // The member stays active while a spell waits for its target; otherwise the turn passes on at
  // once.
  if (slot_number() == active_player && active_player != 0 && !targeting) active_player = party.next_ready_player();
  redraw_all = true;
}

int Party::next_ready_player() {
  if (turn_based == 1) {
    const int member = turn_based_combat.member_on_turn();
    // The combat counts members from 0 and slots count from 1. A turn that belongs to no member
    // gives 0.
    return member >= 0 && member < kMembers ? member + 1 : 0;
  }
  auto ready = [this](int i) { return players[i].can_act() && players[i].recovery == 0; };
  if (std::all_of(std::begin(player_chosen_this_cycle), std::end(player_chosen_this_cycle), [](bool b) { return b; }))
    std::fill(std::begin(player_chosen_this_cycle), std::end(player_chosen_this_cycle), false);
  for (int i = 0; i < kMembers; ++i) {
    if (player_chosen_this_cycle[i]) continue;
    // Set even if the member turns out not to be ready, so that member is passed over until the
    // flags are cleared.
    player_chosen_this_cycle[i] = true;
    if (ready(i)) return i + 1;
  }
  // Nobody left in this cycle is ready, so a new one starts and the fastest ready member is taken.
  // That choice is not flagged, and a tie goes to the lower slot.
  std::fill(std::begin(player_chosen_this_cycle), std::end(player_chosen_this_cycle), false);
  int best = 0;
  for (int i = 0; i < kMembers; ++i)
    if (ready(i) && (best == 0 || players[i].stats[STAT_SPEED].bonus > players[best - 1].stats[STAT_SPEED].bonus))
      best = i + 1;
  return best;
}

bool Party::perception_beats_map(int map_number) const {
  if (map_number <= 0 || map_number >= MapStats::kRows) return false;
  int best = 0;
  bool any = false;
  for (const Player& p : players) {
    if (!p.can_act()) continue;
    const int v = p.get_perception_value();
    // The first value is taken as it is, so the starting 0 cannot outdo a negative one.
    best = any ? std::max(best, v) : v;
    any = true;
  }
  // The best single value decides and values are not added up: a difficulty of 5 needs 10. A party
  // in which nobody can act fails.
  return any && best >= 2 * map_stats.maps[map_number].perception_difficulty;
}
