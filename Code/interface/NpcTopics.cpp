/*
 * Carries out the topic clicks of NPC conversations, both with house residents and in the street
 * window, and builds and draws the residents' side. handle_npc_topic finds its NPC through the
 * selected portrait and handle_street_npc_topic through house_state.street_npc; both pass event
 * topics to run_event_topic, which sorts them by event number. Teaching and guild offers in a
 * house take two steps: an offer function checks the acting member and leaves fee, skill and
 * validity in house_screen, and a later click pays and applies them. The offer function must
 * therefore run before the confirming topic is handled. Windows are mostly left by queueing an
 * Escape action instead of closing them in the handler.
 */
#include "interface/NpcTopics.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "creatures/Actor.h"
#include "creatures/SpellQueue.h"
#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/sound/Sound.h"
#include "engine/video/VideoPlayer.h"
#include "interface/ArenaTopic.h"
#include "party/HouseEntry.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/HouseTravel.h"
#include "interface/NpcDialogue.h"
#include "interface/UiDispatcher.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Arena.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "party/TextPlaceholders.h"
#include "party/TownHall.h"
#include "plat/cp1251.h"
#include "world/OutdoorCamera.h"

// Indexed by the guild event's offset from kGuildFirstEvent; the same index plus 50 is the award
// bit of membership.
const int32_t guild_membership_fees[kGuildCount] = {100, 100, 50, 50, 50, 50, 50, 50, 50, 1000, 1000};

// Pairs of quest bit and item. The order matters, because npc_topic_lost_items hands out the first
// match and stops.
const LostItemEntry lost_item_table[kLostItems] = {
    {212, 624}, {213, 540}, {214, 702}, {215, 701}, {216, 649}, {217, 600}, {218, 683}, {219, 641}, {220, 640},
    {221, 644}, {222, 645}, {223, 643}, {224, 642}, {225, 639}, {226, 487}, {227, 647}, {228, 626}, {229, 615},
    {230, 629}, {231, 602}, {232, 676}, {233, 677}, {234, 675}, {235, 604}, {236, 605}, {237, 601}, {241, 542},
};

namespace {

constexpr int kPartyFullText = 533;
// Hiring this profession costs nothing, whatever the table's cost says.
constexpr int kFreeProfession = 51;
constexpr int kLichJar = 601;
constexpr int kLichClass = 35;
// NPC texts of the offers.
constexpr int kCannotActText = 123, kAlreadyMemberText = 124, kNoGoldText = 125, kRequirementsText = 128,
              kAlreadyMasteryText = 129, kLearnFirstText = 132, kGuildPitchText = 100, kGuildOfferText = 111,
              kTeachPitchOffset = 169, kFoundItemText = 667, kNothingLostText = 668;
constexpr uint16_t kWhite = 0xFFFF;

// Null when no member is selected; callers test for it before playing a reaction or changing a
// skill.
Player* acting_player() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}
int expansion_member() { return active_player >= 1 && active_player <= Party::kMembers ? active_player - 1 : 0; }
const char* expanded(const char* text) {
  return text && text[0] ? expand_text_placeholders(text, expansion_member()) : nullptr;
}
// The clamp makes the reference valid for any profession number, so callers need no range check of
// their own.
const NPCProfession& profession_of(const NPCRecord& npc) {
  return npc_table.professions[std::clamp(npc.profession, 0, kNpcProfessions - 1)];
}
const char* no_gold_line() { return plat::cp1251<"У вас не хватает золота">(); }
// Queued and not run at once, so the handler can finish while its window and buttons still exist.
void step_back() { ui_action_queue.push(ACTION_ESCAPE, 1, 0); }
void restart_house_video() {
  if (video_player.is_open()) video_player.rewind_house_movie();
}

// The NPC id of the chosen resident (its per-game record number), 0 none.
int32_t chosen_resident_id() {
  // The id is the record's position in game_npcs, so the residents have to point into that array.
  const NPCRecord* npc = chosen_resident();
  return npc ? int32_t(npc - game_npcs) : 0;
}
const char* chosen_resident_name() {
  const int32_t id = chosen_resident_id();
  return id ? npc_name(id) : "";
}

// A topic sub-window: "Отмена", the goods-area button and one topic button (480, 160).
UiButton* open_topic_window(int topic, const char* label) {
  // There is one house window at a time; the old one is closed before its pointer is replaced.
  if (house_window) close_window(house_window);
  house_window = open_window(0, 0, 640, 350, WINDOW_PLAIN, 0);
  // The order of these buttons is relied on: the callers start navigation after the first two, and
  // npc_topic_bounty finds the topic button as the last.
  add_button(house_window, 471, 445, 169, 35, BUTTON_RECTANGLE, 0, ACTION_ESCAPE, 0, 0, plat::cp1251<"Отмена">(),
             {skin_texture(SKIN_CLOSE_BUTTON)});
  add_button(house_window, 8, 8, 450, 320, BUTTON_RECTANGLE, 0, ACTION_SHOP_CLICK, 0, 0, "");
  // Topic 0 also gives click action 0: the button is present but does nothing when pressed.
  UiButton* button = add_button(house_window, 480, 160, 140, 30, BUTTON_RECTANGLE, 0,
                                topic ? ACTION_HOUSE_NPC_TOPIC : 0, topic, 0, label ? label : "");
  house_screen.house_dialog_state = -1;
  return button;
}

// The mastery fee for skill s at required mastery r (2-4), or -1 when the member does not meet
// the skill's requirement.
int32_t teach_fee(const Player& p, int s, int r) {
  auto any = [s](std::initializer_list<int> list) { return std::find(list.begin(), list.end(), s) != list.end(); };
  // A skill number outside the array reads as an unlearned skill, which fails every level test
  // below.
  const uint16_t word = s >= 0 && s < kPlayerSkillCount ? p.skills[s] : 0;
  const int level = skill_level(word), mastery = skill_mastery(word);
  // This skill is taught for nothing, so 0 means "free" and callers have to tell it from the
  // refusal, -1.
  if (s == SKILL_BLASTER) {
    if (r == 2) return level >= 4 ? 0 : -1;
    if (r == 3) return mastery >= 2 && level >= 7 ? 0 : -1;
    return mastery >= 3 && level >= 10 ? 0 : -1;
  }
  // Both range tests depend on the skills of each group being numbered without gaps.
  const bool armour = s >= SKILL_SHIELD && s <= SKILL_PLATE;
  const bool school = s >= SKILL_FIRE && s <= SKILL_BODY;
  // Only the level is tested here; npc_teach_offer_text has already turned away members who hold
  // this mastery.
  if (r == 2) {
    if (level < 4) return -1;
    if (armour || school) return 1000;
    if (any({21, 23, 24, 25, 26, 27, 29, 32, 34, 35})) return 500;
    return 2000;
  }
  if (r == 3) {
    // Each step builds on the one before: mastery 2 at level 7 passes, while level 6, or level 7
    // without mastery 2, is refused.
    if (mastery < 2 || level < 7) return -1;
    if (armour) return 3000;
    if (school) return 4000;
    // These skills have conditions of their own, a quest bit or a base attribute of 50, so they
    // must be tested before the general prices.
    if (s == SKILL_LIGHT) return test_bit(party.quest_bits, 114) ? 5000 : -1;
    if (s == SKILL_DARK) return test_bit(party.quest_bits, 110) ? 5000 : -1;
    if (s == SKILL_TRADE) return p.get_base_willpower() >= 50 ? 5000 : -1;
    if (s == SKILL_LEARNING) return p.get_base_intellect() >= 50 ? 5000 : -1;
    if (s == SKILL_ATHLETICS) return p.get_base_endurance() >= 50 ? 2500 : -1;
    if (any({21, 23, 25, 26, 29, 32, 34, 35})) return 2500;
    return 5000;  // diplomacy, thievery, agility, unarmed, weapon mastery, the weapons
  }
  if (mastery < 3 || level < 10) return -1;
  if (armour) return 7000;
  // Accepts a member who already has the class as well as one for whom can_be_class grants it.
  auto is_or_may_become = [&p](int c) { return p.player_class == c || p.can_be_class(c, true); };
  if (s == SKILL_LIGHT) return is_or_may_become(34) || is_or_may_become(26) ? 8000 : -1;
  if (s == SKILL_DARK) return is_or_may_become(35) || is_or_may_become(27) ? 8000 : -1;
  if (any({21, 23, 24, 25, 26, 29, 32, 34, 35})) return 6000;
  // Agility and unarmed require each other: the last step in one needs level 10 in the other too.
  if (s == SKILL_AGILITY) return skill_level(p.skills[SKILL_UNARMED]) >= 10 ? 8000 : -1;
  if (s == SKILL_UNARMED) return skill_level(p.skills[SKILL_AGILITY]) >= 10 ? 8000 : -1;
  return 8000;
}

// A free service passes 0 and leaves the purse alone. Whether the party can pay must be checked by
// the caller.
void take_fee(int32_t fee) {
  if (fee > 0) party.take_gold(fee);
}

void hire_chosen_resident() {
  NPCRecord* npc = chosen_resident();
  if (!npc) return;
  const int result = hire_npc(*npc, chosen_resident_name());
  // Result 2 is lack of gold: the offer is shown again and the window stays. Result 1, no free
  // place, has shown its own message and changes nothing here.
  if (result == 2) {
    house_screen.more_info_shown = 0;
    house_state.topic_state = TOPIC_JOIN;
    house_screen.topic_text = expanded(profession_of(*npc).join);
    if (Player* p = acting_player()) p->play_reaction(38);
    return;
  }
  if (result != 0) return;
  // The hired NPC has changed state, so the list of residents is collected again before the step
  // back.
  collect_house_residents(current_house());
  house_screen.house_dialog_state = 1;
  step_back();
  if (Player* p = acting_player()) p->play_reaction(61);
}

// An event topic (19-24) of `npc` in a house or outside.
void run_event_topic(NPCRecord& npc, int topic, bool outside) {
  const int slot = topic - TOPIC_EVENT_FIRST;
  const int32_t event = npc.topics[slot];
  // In the street only the offer's text is shown; in a house a sub-window with a confirming button
  // opens.
  if (event >= kTeachFirstEvent && event <= kTeachLastEvent) {
    if (outside) {
      house_screen.topic_text = npc_teach_offer_text(event);
      return;
    }
    open_teach_skill_topic(event);
  } else if (event >= kGuildFirstEvent && event <= kGuildLastEvent) {
    // Remembered so that a successful joining can remove this very topic from the NPC.
    house_screen.topic_slot = topic;
    if (outside) {
      house_screen.topic_text = npc_join_guild_offer_text(event - kGuildFirstEvent);
      return;
    }
    open_join_guild_topic(event - kGuildFirstEvent);
  } else if (event == kLostItemsEvent) {
    npc_topic_lost_items();
  } else if (event == kBountyEvent && !outside) {
    npc_topic_bounty();
  } else if (event == kArenaEvent && outside) {
    npc_topic_arena();
  } else {
    // Cleared first so that the previous topic's text does not remain if the event supplies none.
    house_screen.topic_text = nullptr;
    // Marks the event as coming from a topic while it runs; the map source is restored afterwards
    // for events started elsewhere.
    global_event_source = EVENT_SOURCE_TOPIC;
    run_event(event, 0, 1);
    global_event_source = EVENT_SOURCE_MAP;
  }
}

}  // namespace

// Turns the selected portrait into a resident. Portraits count from 1: the owner, if there is one,
// comes first and the exit, if there is one, last. With an owner, two residents and an exit,
// portrait 3 is resident 2, while 1 and 4 give null, as does 0, no selection.
NPCRecord* chosen_resident() {
  const int chosen = house_state.selected_portrait;
  if (chosen == 0) return nullptr;
  const bool owner = house_state.owner_portrait != 0;
  if (owner && chosen == 1) return nullptr;
  if (house_state.exit_map != 0 && chosen == house_state.portrait_count) return nullptr;
  const int index = chosen - (owner ? 1 : 0);
  return index >= 1 && index <= house_state.resident_count ? house_state.residents[index] : nullptr;
}

void build_resident_topics() {
  const NPCRecord* npc = chosen_resident();
  if (!npc || !house_window) return;
  // The placeholders must name this NPC before any of its texts are expanded.
  placeholder_house_npc = npc;
  placeholder_house_npc_name = chosen_resident_name();
  int count = 0;
  // Labels stay blank here; draw_house_conversation derives them from the topic number on each
  // draw.
  auto add = [&](int topic) {
    add_button(house_window, 480, 160 + 30 * count, 140, 30, BUTTON_RECTANGLE, 0, ACTION_HOUSE_NPC_TOPIC, topic, 0,
               "");
    ++count;
  };
  if (npc->joins) add(TOPIC_JOIN);
  // At most four topics in all, so an NPC who may join shows no more than three events.
  for (int slot = 0; slot < 6 && count < 4; ++slot) {
    const int32_t event = npc->topics[slot];
    if (event == 0) continue;
    const int available = is_topic_available(event);
    // The topic number carries the slot, from which run_event_topic gets back to the event.
    if (available == 1 || available == 2) add(TOPIC_EVENT_FIRST + slot);
  }
  house_window->set_navigation(count, 1, 0, 0);
  house_screen.option_count = count;
}

const char* npc_teach_offer_text(int event) {
  // Static because the returned pointer is stored in topic_text; the next offer overwrites it.
  static char text[400];
  // Events come in threes for each skill: an offset of 7 gives skill 2, step 1 and therefore
  // mastery 3.
  const int s = (event - kTeachFirstEvent) / 3, step = (event - kTeachFirstEvent) % 3, r = step + 2;
  static constexpr int32_t kFees[3] = {2000, 5000, 8000};
  // The offer starts as invalid and is made valid only past the last check, so every early return
  // leaves a refusal that the confirming topic respects.
  house_screen.pending_offer_valid = 0;
  house_screen.pending_skill = s;
  house_screen.pending_mastery = r;
  // A list price for the refusals; the member's real fee replaces it once the requirements are
  // met.
  house_screen.pending_fee = kFees[step];
  const Player* p = acting_player();
  if (!p || !p->can_act()) return npc_text_entry(kCannotActText);
  const uint16_t word = s >= 0 && s < kPlayerSkillCount ? p->skills[s] : 0;
  if (skill_level(word) == 0) return npc_text_entry(kLearnFirstText);
  // A higher mastery also refuses. The texts for the three steps follow each other: 129, 130 and
  // 131.
  if (skill_mastery(word) >= r) return npc_text_entry(kAlreadyMasteryText + step);
  const int32_t fee = teach_fee(*p, s, r);
  if (fee < 0) return npc_text_entry(kRequirementsText);
  house_screen.pending_fee = fee;
  // A free lesson passes without looking at the gold.
  if (fee > 0 && fee > party.gold) return npc_text_entry(kNoGoldText);
  house_screen.pending_offer_valid = 1;
  static const char* const kMasteries[3] = {plat::cp1251<"Эксперт">(), plat::cp1251<"Мастер">(),
                                            plat::cp1251<"Великий магистр">()};
  _snprintfex(text, sizeof text,
              plat::cp1251<"Получить степень ^Pr[%s] в навыке ^Pr[%s] за ^I[%lu] золот^L[ой;ых;ых]">(),
              kMasteries[step], skill_names[s] ? skill_names[s] : "", static_cast<unsigned long>(fee));
  return text;
}

// Checks the acting member alone, although the fee is paid once and the membership goes to the
// whole party.
const char* npc_join_guild_offer_text(int index) {
  house_screen.pending_offer_valid = 0;
  if (index < 0 || index >= kGuildCount) return nullptr;
  // Holds an award number here and not a skill; handle_npc_topic passes it on when the party
  // joins.
  house_screen.pending_skill = 50 + index;
  house_screen.pending_fee = guild_membership_fees[index];
  const Player* p = acting_player();
  if (!p || !p->can_act()) return npc_text_entry(kCannotActText);
  if (test_bit(p->award_bits, 50 + index)) return npc_text_entry(kAlreadyMemberText);
  if (party.gold < house_screen.pending_fee) return npc_text_entry(kNoGoldText);
  house_screen.pending_offer_valid = 1;
  return npc_text_entry(kGuildOfferText + index);
}

void open_teach_skill_topic(int event) {
  // Replaces the state that handle_npc_topic set just before calling.
  house_state.topic_state = 78;
  house_screen.topic_text = npc_text_entry(event + kTeachPitchOffset);
  // Called for the pending fields it fills; the returned text is not used, and the pitch above
  // stays.
  npc_teach_offer_text(event);
  // With no valid offer the button is created inert and without a label, so there is nothing to
  // confirm.
  open_topic_window(house_screen.pending_offer_valid ? TOPIC_LEARN : 0,
                    house_screen.pending_offer_valid ? plat::cp1251<"Обучиться">() : "");
  if (house_window) house_window->set_navigation(1, 1, 0, 2);
}

void open_join_guild_topic(int index) {
  house_state.topic_state = 81;
  house_screen.topic_text = npc_text_entry(kGuildPitchText + index);
  npc_join_guild_offer_text(index);
  // This button is active even when the offer is refused; handle_npc_topic then stops at the
  // validity test.
  open_topic_window(TOPIC_JOIN_GUILD, plat::cp1251<"Вступить">());
  if (house_window) house_window->set_navigation(1, 1, 0, 2);
}

void open_hire_topic() {
  const NPCRecord* npc = chosen_resident();
  if (!npc) return;
  // A profession without a benefit text has no details to show, so the hire button takes the first
  // place alone.
  const bool details = profession_of(*npc).benefit != nullptr;
  open_topic_window(details ? TOPIC_DETAILS : TOPIC_HIRE,
                    details ? plat::cp1251<"Подробнее">() : plat::cp1251<"Нанять">());
  if (details)
    add_button(house_window, 480, 190, 140, 30, BUTTON_RECTANGLE, 0, ACTION_HOUSE_NPC_TOPIC, TOPIC_HIRE, 0,
               plat::cp1251<"Нанять">());
  // The final 2 skips the cancel and goods-area buttons, which open_topic_window added first.
  house_window->set_navigation(details ? 2 : 1, 1, 0, 2);
}

void open_street_npc_hire_options() {
  UiWindow* old = npc_dialogue_window();
  if (!old) return;
  const NPCRecord* npc = get_npc(house_state.street_npc);
  // The conversation window's topic buttons give way to the details and the hire offer.
  for (UiButton* b = old->first_button; b;) {
    // The next button is read before the removal, because the current one can no longer be
    // followed afterwards.
    UiButton* next = b->next;
    if (b->click_action == ACTION_STREET_NPC_TOPIC) remove_button(b);
    b = next;
  }
  int count = 0;
  if (npc && profession_of(*npc).benefit)
    add_button(old, 480, 160, 140, 30, BUTTON_RECTANGLE, 0, ACTION_STREET_NPC_TOPIC, TOPIC_DETAILS, 0, ""), ++count;
  // Takes the place under the details button at y 190, or y 160 if there is none.
  add_button(old, 480, 160 + 30 * count, 140, 30, BUTTON_RECTANGLE, 0, ACTION_STREET_NPC_TOPIC, TOPIC_HIRE, 0, "");
  ++count;
  old->set_navigation(count, 1, 0, 1);
}

// Returns 0 when hired, 1 when no place is free and 2 when the gold is short. Both refusals show a
// message and leave the NPC, the gold and the slots unchanged.
int hire_npc(NPCRecord& npc, const char* name) {
  // A slot is free when its name is null; the search stops at the first one.
  int slot = -1;
  for (int i = 0; i < Party::kHiredNpcs && slot < 0; ++i)
    if (!hired_npc_names[i]) slot = i;
  if (slot < 0) {
    show_status_message(game_text(kPartyFullText), 2);
    return 1;
  }
  const int32_t fee = npc.profession == kFreeProfession ? 0 : profession_of(npc).cost;
  if (party.gold < fee) {
    show_status_message(no_gold_line(), 2);
    return 2;
  }
  take_fee(fee);
  // Set before the record is handed to the slot, so that what is stored there already counts as
  // travelling.
  npc.flags |= NPC_IN_PARTY;
  count_hired_npcs();
  // An empty name becomes "?", because dismiss_follower ignores empty names and could not find the
  // slot again.
  party.set_hired_npc(slot, npc, name && name[0] ? name : "?");
  count_hired_npcs();
  return 0;
}

// Works by name: the flag is cleared on a matching NPC of the game table, if there is one, and the
// slot is cleared separately. A hireling from the street has no table record and is found only by
// the second search.
void dismiss_follower(const char* name) {
  if (!name || !name[0]) return;
  const std::string kept = name;  // the slot's buffer is cleared below
  // Records count from 1, since id 0 stands for no NPC, and the upper end is included.
  for (int n = 1; n <= MAX_DATA; ++n) {
    if ((game_npcs[n].flags & NPC_IN_PARTY) && npc_table.game_names[n] && kept == npc_table.game_names[n]) {
      game_npcs[n].flags &= ~NPC_IN_PARTY;
      break;
    }
  }
  for (int i = 0; i < Party::kHiredNpcs; ++i)
    if (hired_npc_names[i] && kept == hired_npc_names[i]) {
      party.clear_hired_npc(i);
      break;
    }
  count_hired_npcs();
}

void npc_topic_lost_items() {
  house_state.topic_state = TOPIC_LOST_ITEMS_OPEN;
  // Doubles as the id of the item handed out, which draw_house_conversation uses to add the name;
  // 0 means nothing was found.
  house_screen.pending_offer_valid = 0;
  house_screen.topic_text = npc_text_entry(kNothingLostText);
  for (const LostItemEntry& entry : lost_item_table) {
    // An item is replaced only while its quest bit is set and no member has it.
    if (!test_bit(party.quest_bits, entry.quest_bit)) continue;
    bool carried = false;
    for (Player& p : party.players) carried = carried || p.compare_variable(17, entry.item) != 0;
    if (carried) continue;
    party.players[0].add_variable(17, entry.item);
    house_screen.pending_offer_valid = entry.item;
    house_screen.topic_text = npc_text_entry(kFoundItemText);
    // A jar belongs to one member, so each member of class 35 who has none of their own is given
    // an unowned one.
    if (entry.item == kLichJar) {
      for (int m = 0; m < Party::kMembers; ++m) {
        Player& p = party.players[m];
        if (p.player_class != kLichClass) continue;
        bool owns = false;
        // Owners are stored as member number plus one, leaving 0 for an unowned jar: the third
        // member's jar carries 3. It may lie in anyone's pack.
        for (const Player& q : party.players)
          for (const Item& item : q.items) owns = owns || (item.id == kLichJar && item.owner == m + 1);
        if (owns) continue;
        bool given = false;
        for (Player& q : party.players)
          for (Item& item : q.items)
            if (!given && item.id == kLichJar && item.owner == 0) item.owner = uint8_t(m + 1), given = true;
      }
    }
    // One item is returned per request; asking again goes on to the next missing one.
    break;
  }
}

void npc_topic_bounty() {
  house_state.topic_state = TOPIC_BOUNTY_TEXT;
  open_topic_window(0, "");
  // The button has no click action, so this parameter is what lets draw_house_conversation
  // recognise it and show the bounty text.
  if (house_window && house_window->last_button) house_window->last_button->action_param = TOPIC_BOUNTY_TEXT;
  show_town_hall_bounty(current_house(), true);
}

// Returns 1 only when food is refused because the party has enough; anything else, an unknown
// profession included, gives 0.
int perform_npc_service(int profession) {
  switch (profession) {
    case 10:
      for (Player& p : party.players) p.hit_points = p.get_max_health();
      break;
    case 11:
    case 12:
      for (Player& p : party.players) {
        for (int c = 0; c < kConditionSlots; ++c) {
          // Profession 11 leaves these four conditions in place and clears the others; profession
          // 12 clears them all. Hit points are filled up in both cases.
          const bool kept = profession == 11 && (c == CONDITION_DEAD || c == CONDITION_STONED ||
                                                 c == CONDITION_ERADICATED || c == CONDITION_ZOMBIE);
          if (!kept) p.conditions[c] = 0;
        }
        p.hit_points = p.get_max_health();
      }
      break;
    case 33:
    case 34:
      // Refused from 14 upwards. The total is also held to 14: 13 and profession 34's 2 portions
      // still end at 14.
      if (party.food > 13) return 1;
      party.set_food(std::min(14, party.food + (profession == 33 ? 1 : 2)));
      break;
    case 39:
      if (map_kind == MAP_KIND_INDOOR) {
        show_status_message(plat::cp1251<"Нельзя произнести заклинание Полет в помещении!">(), 2);
        sound_system.play_sound(203, -1, 0, -1, 0, 0, 0, 0);
        break;
      }
      party.effects[PARTY_BUFF_FLY].apply(party.game_time + 30720, 3, 1, 0, 0);
      party.effects[PARTY_BUFF_FLY].flags = 1;
      sound_system.play_sound(11090, -1, 0, -1, 0, 0, 0, 0);
      break;
    case 40:
      party.effects[PARTY_BUFF_WATER_WALK].apply(party.game_time + 46080, 3, 0, 0, 0);
      party.effects[PARTY_BUFF_WATER_WALK].flags = 1;
      sound_system.play_sound(12040, -1, 0, -1, 0, 0, 0, 0);
      break;
    case 41:
      // The conversation closes first; the town-portal book opens after it, with the gate master
      // as its caster (who pays nothing in spell points; its service counts as used).
      ui_action_queue.push(ACTION_ESCAPE, 0, 0);
      set_pending_ui_action(ACTION_OPEN_TOWN_PORTAL_BOOK, house_state.street_npc);
      break;
    case 42: queue_spell(46, 0, 0x85, 0, 0); break;
    case 43: queue_spell(51, 0, 0x85, 0, 0); break;
    case 52: queue_spell(86, 0, 0x85, 0, 0); break;
    default: break;
  }
  return 0;
}

void handle_npc_topic(int topic) {
  NPCRecord* npc = chosen_resident();
  if (!npc) return;
  // House topics are stored one higher than their number, so topic 19 leaves 20, while the street
  // handler stores the number itself. Several branches below set another value.
  house_state.topic_state = topic + 1;
  placeholder_house_npc = npc;
  placeholder_house_npc_name = chosen_resident_name();
  switch (topic) {
    case TOPIC_JOIN:
      house_screen.topic_text = expanded(profession_of(*npc).join);
      open_hire_topic();
      house_screen.more_info_shown = 0;
      break;
    case TOPIC_HIRE:
      hire_chosen_resident();
      break;
    case TOPIC_DETAILS:
      // The text is chosen from the old value and the flag is flipped afterwards: the first press
      // shows the benefit, the next the join text.
      house_screen.topic_text = expanded(house_screen.more_info_shown ? profession_of(*npc).join
                                                                      : profession_of(*npc).benefit);
      house_screen.more_info_shown ^= 1;
      break;
    case TOPIC_LEARN:
      // The validity set by npc_teach_offer_text is the only check; gold and requirements are not
      // tested again.
      if (!house_screen.pending_offer_valid) break;
      if (Player* p = acting_player()) {
        take_fee(house_screen.pending_fee);
        uint16_t& word = p->skills[std::clamp(house_screen.pending_skill, 0, kPlayerSkillCount - 1)];
        const uint16_t bit = house_screen.pending_mastery == 4   ? SKILL_GRAND_MASTER
                             : house_screen.pending_mastery == 3 ? SKILL_MASTER
                                                                 : SKILL_EXPERT;
        // The old mastery bits are removed first so that exactly one remains; the level in the
        // same word is untouched.
        word = uint16_t((word & ~(SKILL_EXPERT | SKILL_MASTER | SKILL_GRAND_MASTER)) | bit);
        p->play_reaction(85);
        step_back();
      }
      break;
    case TOPIC_JOIN_GUILD:
      if (!house_screen.pending_offer_valid) break;
      take_fee(house_screen.pending_fee);
      // All members receive the award, although the offer was checked for the acting one.
      for (Player& p : party.players) p.set_variable(12, house_screen.pending_skill);
      if (house_screen.topic_slot >= TOPIC_EVENT_FIRST && house_screen.topic_slot <= TOPIC_EVENT_LAST) {
        int32_t& event = npc->topics[house_screen.topic_slot - TOPIC_EVENT_FIRST];
        // The guild topic is erased from the NPC so that it is not offered again; other events in
        // the slot are left alone.
        if (event >= 400 && event <= 416) event = 0;
      }
      step_back();
      if (Player* p = acting_player()) p->play_reaction(86);
      break;
    default:
      if (topic >= TOPIC_EVENT_FIRST && topic <= TOPIC_EVENT_LAST) run_event_topic(*npc, topic, false);
      break;
  }
  restart_house_video();
}

void handle_street_npc_topic(int topic) {
  const int32_t id = house_state.street_npc;
  NPCRecord* npc = id != 0 ? get_npc(id) : nullptr;
  if (!npc) return;
  house_state.topic_state = topic;
  // Topic use moves flags from 0 to 1; npc_reception treats the two values alike.
  if (npc->flags == 0) npc->flags = 1;
  // Copied because dismissing or hiring changes the name slots the pointer may lead to.
  const std::string name = npc_name(id);
  // A negative id is a hired follower, who counts as travelling whatever the flag says.
  const bool travelling = id < 0 || (npc->flags & NPC_IN_PARTY) != 0;
  switch (topic) {
    case TOPIC_SERVICE:
      if (perform_npc_service(npc->profession) == 1) {
        show_status_message(plat::cp1251<"Вы уже купили еду!">(), 2);
      } else {
        // Profession 41 is not marked here, because its book opens only after this window has
        // closed.
        if (npc->profession != 41) npc->used_today = 1;
        step_back();
      }
      break;
    case TOPIC_JOIN:
    case TOPIC_HIRE:
      if (travelling) {
        dismiss_follower(name.c_str());
        step_back();
      } else if (topic == TOPIC_JOIN) {
        // The first press on join does not hire yet: it swaps the topics for details and hire.
        open_street_npc_hire_options();
        house_screen.more_info_shown = 0;
      } else if (hire_npc(*npc, name.c_str()) == 0) {
        const int a = house_state.conversation_actor;
        // The id is compared again so that the actor is removed only if the slot still holds this
        // NPC.
        if (a >= 0 && a < actor_count && actors[a].npc_id == id) actors[a].ai_state = ACTOR_REMOVED;
        step_back();
        if (Player* p = acting_player()) p->play_reaction(61);
      } else if (party.gold < profession_of(*npc).cost) {
        // Reached when hiring failed for lack of gold: back to the offer text. With enough gold
        // the failure was a full party, and the window stays as it is.
        house_screen.more_info_shown = 0;
        house_state.topic_state = TOPIC_JOIN;
        if (Player* p = acting_player()) p->play_reaction(38);
      }
      break;
    case TOPIC_DETAILS:
      house_screen.more_info_shown ^= 1;
      break;
    default:
      if (topic >= TOPIC_EVENT_FIRST && topic <= TOPIC_EVENT_LAST) run_event_topic(*npc, topic, true);
      if (topic >= kArenaFirstLevel && topic <= kArenaLastLevel) start_arena_fight(topic);
      break;
  }
  // The flag suppresses one extra frame only, since it is cleared right after the test.
  if (!skip_topic_redraw) render_view_once = true;
  skip_topic_redraw = false;
}

void draw_house_conversation() {
  NPCRecord* npc = chosen_resident();
  if (!npc || !font_create || !font_arrus) return;
  const int32_t id = chosen_resident_id();
  const FontWindow column = FontWindow::of(483, 0, 148, 480);
  char title[300];
  const char* name = npc_name(id);
  if (npc->profession > 0 && npc->profession < kNpcProfessions && npc_profession_names[npc->profession])
    _snprintfex(title, sizeof title, "^Pi[%s] %s", name, npc_profession_names[npc->profession]);
  else
    std::snprintf(title, sizeof title, "%s", name);
  font_create->draw_centered(column, 0, 113, rgb_to_pixel16(21, 153, 233), title, 3);
  // The greeting appears only while no topic has been chosen and the house has no owner portrait;
  // afterwards topic_text belongs to the topics.
  if (house_state.owner_portrait == 0 && house_state.topic_state == 0 && npc->greeting > 0 &&
      npc->greeting < kNpcGreetings) {
    const NPCGreeting& g = npc_table.greetings[npc->greeting];
    // The two lowest flag bits decide: the value 2 gives the later greeting, any other the first
    // one.
    house_screen.topic_text = expanded((npc->flags & 3) == 2 ? g.later : g.first);
  }
  std::vector<std::string> texts;
  std::vector<const char*> labels;
  // Static because topic_text keeps pointing to it after this function returns.
  static char bounty_label[1000];
  for (UiButton* b = house_window ? house_window->first_button : nullptr; b; b = b->next) {
    // The bounty button is let through by its parameter, as it has no topic click action.
    if (b->click_action != ACTION_HOUSE_NPC_TOPIC && b->action_param != TOPIC_BOUNTY_TEXT) continue;
    const int topic = b->action_param;
    std::string label;
    switch (topic) {
      case TOPIC_JOIN: label = plat::cp1251<"Вступить">(); break;
      case TOPIC_HIRE: label = plat::cp1251<"Нанять">(); break;
      case TOPIC_DETAILS: label = plat::cp1251<"Подробнее">(); break;
      case TOPIC_LEARN: label = plat::cp1251<"Обучиться">(); break;
      case TOPIC_JOIN_GUILD: label = plat::cp1251<"Вступить">(); break;
      case TOPIC_BOUNTY_TEXT:
        std::snprintf(bounty_label, sizeof bounty_label, "%s", house_screen.bounty_text ? house_screen.bounty_text : "");
        house_screen.topic_text = bounty_label;
        break;
      default:
        if (topic >= TOPIC_EVENT_FIRST && topic <= TOPIC_EVENT_LAST) {
          // A missing title sets the parameter to 0, so later draws no longer treat the button as
          // an event topic.
          const char* t = npc_topic_title(npc->topics[topic - TOPIC_EVENT_FIRST]);
          if (t) label = t;
          else b->action_param = 0;
        } else if (b->label[0]) {
          label = b->label;
        }
        break;
    }
    // Empty labels are added too, so that the list keeps one entry for each button that was let
    // through.
    texts.push_back(label);
  }
  // The pointers are taken only after all strings are in place, because a growing vector moves
  // them and would leave earlier pointers invalid.
  for (const std::string& t : texts) labels.push_back(t.c_str());
  if (!labels.empty())
    draw_house_option_labels(labels, rgb_to_pixel16(225, 205, 35), 174, 138, 32, ACTION_HOUSE_NPC_TOPIC);
  if (house_state.topic_state == TOPIC_LOST_ITEMS_OPEN && house_screen.pending_offer_valid) {
    // The found item's name completes the desk's text.
    static char found[1000];
    char item_name[200];
    const int id = house_screen.pending_offer_valid;
    // An id outside the table gives an empty name instead of a read past its end.
    const char* item = id > 0 && id < int(std::size(item_table.items)) ? item_table.items[id].name : nullptr;
    // The name is wrapped in colour codes: five digits set the colour and 00000 ends it.
    std::snprintf(item_name, sizeof item_name, "\f%05d%s\f00000", rgb_to_pixel16(225, 205, 35), item ? item : "");
    _snprintfex(found, sizeof found, npc_text_entry(kFoundItemText) ? npc_text_entry(kFoundItemText) : "", item_name);
    house_screen.topic_text = found;
  }
  draw_conversation_box(house_screen.topic_text);
}
