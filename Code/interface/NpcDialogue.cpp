/*
 * Runs the conversation window for one NPC at a time. start_npc_dialogue records the NPC in
 * house_state, loads the pictures and opens a window whose set-up handler adds the topic buttons;
 * these start with provisional rectangles and blank labels. Each draw then chooses the text and
 * labels afresh from house_state.topic_state and fits the buttons to them, so a topic click only
 * has to change that state. The handlers must be registered before the first opening, and
 * street_npc must be set before the window opens because the set-up reads it. Closing clears the
 * NPC and resumes the two timers that starting paused.
 */
#include "interface/NpcDialogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "creatures/Actor.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "interface/EventDialogs.h"
#include "interface/UiActions.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/TextPlaceholders.h"

bool skip_topic_redraw = true;

namespace {

constexpr int kBackgroundIndex = 2;  // "evt02"
constexpr int kPanelX = 477;
constexpr int kFrameX = 517, kFrameY = 34;
constexpr int kPortraitX = 521, kPortraitY = 38;
constexpr int kTitleX = 483, kTitleY = 112, kTitleWidth = 640 - kTitleX;
constexpr int kTopicX = 480, kTopicWidth = 140, kTopicTop = 130;
constexpr int kLabelTop = 138, kLabelSpan = 174, kLabelMaxSpacing = 32;
constexpr int kActionButtonY = 250;
constexpr int kCloseX = 471, kCloseY = 445, kCloseWidth = 169, kCloseHeight = 35;
constexpr int kCloseLabel = 79;
constexpr int kTitleFormat = 429;
constexpr int kJoinLabel = 122, kHireLabel = 406, kMoreLabel = 407, kDismissLabel = 408;
constexpr int kPrizeLabel = 658;
// Indexes the topic titles, whereas kDismissLabel, also 408, indexes the game texts; the equal
// numbers are unrelated.
constexpr int kOtherActionTitle = 408;
constexpr int kTopicFirst = 19, kTopicLast = 24;

// Topic button parameters (the sub-state a topic opens).
constexpr int kTopicAction = 9, kTopicJoin = 13, kTopicHire = 76, kTopicDetails = 77;
constexpr int kArenaFirst = 85, kArenaLast = 88;

// Can still point to a window that has since been closed, so other code goes through
// npc_dialogue_window, which checks in_use.
UiWindow* dialogue = nullptr;

// The pictures the open window loaded.
DialogPicture background, portrait;

// Lists the same professions that perform_npc_service has a case for; a profession added to one
// belongs in the other, or its button would do nothing.
bool has_action_service(int profession) {
  switch (profession) {
    case 10: case 11: case 12: case 33: case 34: case 39: case 40: case 41: case 42: case 43: case 52:
      return true;
    default:
      return false;
  }
}

// Id 0 means that nobody is being spoken to; negative ids are valid here and stand for hired
// followers.
NPCRecord* conversation_npc() { return house_state.street_npc != 0 ? get_npc(house_state.street_npc) : nullptr; }

bool travels(const NPCRecord& npc) { return (npc.flags & NPC_IN_PARTY) != 0; }

// Without the font the step is 0, which gives the buttons no height; lay_out_labels then leaves
// them so.
int line_step() { return font_arrus ? font_arrus->line_height() - 3 : 0; }

// active_player counts from 1 and the text expansion from 0; with no valid selection the first
// member is used.
int expansion_member() { return active_player >= 1 && active_player <= Party::kMembers ? active_player - 1 : 0; }

// Null and empty texts both become null, which the callers pass on as "no text box".
const char* expanded(const char* text) {
  return text && text[0] ? expand_text_placeholders(text, expansion_member()) : nullptr;
}

// A game text used as a format of one name (checked at load, else shown as it stands).
std::string with_name(int text, const char* name) {
  char line[300];
  _snprintfex(line, sizeof line, game_text(text), name ? name : "");
  return line;
}

// Kind 10's topic buttons: a table NPC's join offer and up to four topics in all; a street person
// or a hireling who may join: the details and the hire (or dismiss) offer.
int add_topic_buttons(UiWindow& window, const NPCRecord& npc) {
  const int step = line_step();
  int count = 0;
  // The running count sets each button's y, so buttons stack without gaps even when topic slots
  // are skipped.
  auto add = [&](int param) {
    add_button(&window, kTopicX, kTopicTop + count * step, kTopicWidth, step, BUTTON_RECTANGLE, 0,
               ACTION_STREET_NPC_TOPIC, param, 0, "");
    ++count;
  };
  if (npc_source(house_state.street_npc) == 1) {
    if (npc.joins) add(kTopicJoin);
    // The join offer counts towards the four: with it, and slots 0 to 3 all available, slots 0 to
    // 2 get buttons and slot 3 gets none.
    for (int slot = 0; slot < 6 && count < 4; ++slot) {
      const int32_t event = npc.topics[slot];
      if (event == 0) continue;
      const int available = is_topic_available(event);
      // The parameter keeps the slot and not the position: slots 1 and 4 give 20 and 23, and the
      // handler subtracts 19 to find the event again.
      if (available == 1 || available == 2) add(kTopicFirst + slot);
    }
  } else if (npc.joins) {
    add(kTopicDetails);
    add(kTopicHire);
  }
  return count;
}

void setup_conversation(UiWindow& window) {
  // Kept for cleanup_conversation, which puts this state back when the window closes.
  window_saved_state = ui_state;
  ui_state = UI_CONVERSATION;
  cancel_button = add_button(&window, kCloseX, kCloseY, kCloseWidth, kCloseHeight, BUTTON_RECTANGLE, 0, ACTION_ESCAPE,
                             0, 0, shell_game_text(kCloseLabel), {skin_texture(SKIN_CLOSE_BUTTON)});
  // The window's parameter is the reception from npc_reception; 1 leaves just the close button and
  // no topic navigation.
  if (window.param == 1) return;
  const NPCRecord* npc = conversation_npc();
  const int count = npc ? add_topic_buttons(window, *npc) : 0;
  // The final 1 matches the close button, which was added ahead of the topics and is not one of
  // them.
  window.set_navigation(count, 1, 0, 1);
}

void cleanup_conversation(UiWindow& window) {
  release_dialog_picture(portrait);
  release_dialog_picture(background);
  // Outside a house these fields borrow the pictures released above, so they must be cleared or
  // they would point to freed textures. Inside a house they belong to the house screen and stay.
  if (!house_state.in_house) {
    house_state.resident_portraits[0] = nullptr;
    house_state.panel_background = nullptr;
    house_state.resident_count = 0;
    house_state.portrait_count = 0;
  }
  icons_archive.trim_free_tail();
  ui_state = window_saved_state;
  // The test keeps the clean-up of one window from forgetting another that has become current.
  if (dialogue == &window) dialogue = nullptr;
}

// No arena monster is left while a fight is on.
bool arena_prize_waits() {
  if (party.arena_state == 0 || party.arena_state == 255) return false;
  // A single remaining opponent is enough to answer no; an empty actor list answers yes.
  for (int i = 0; i < actor_count && i < kMaxActors; ++i) {
    const Actor& a = actors[i];
    const bool gone = a.ai_state == ACTOR_DEAD || a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED;
    const int32_t summoner = int32_t(a.summoner_id);
    // The low three bits of the summoner id tell the kind of object; creatures the party summoned
    // do not hold back the prize.
    const bool party_summon = a.summoner_id != 0 && (summoner & 7) == OBJECT_ID_PARTY;
    if (!gone && !party_summon) return false;
  }
  return true;
}

// The label of a topic button by its parameter.
std::string topic_label(int param, int32_t npc_id, const NPCRecord& npc) {
  switch (param) {
    case kTopicAction:
      return profession_action_text(npc.profession);
    case kTopicJoin:
      // Join and hire turn into the same dismissal label once the NPC travels along, matching
      // handle_street_npc_topic, which dismisses on either.
      return travels(npc) ? with_name(kDismissLabel, npc_name(npc_id)) : game_text(kJoinLabel);
    case kTopicHire:
      return travels(npc) ? with_name(kDismissLabel, npc_name(npc_id)) : game_text(kHireLabel);
    case kTopicDetails:
      return game_text(kMoreLabel);
    default:
      break;
  }
  if (param >= kTopicFirst && param <= kTopicLast) {
    const char* title = npc_topic_title(npc.topics[param - kTopicFirst]);
    return title ? title : "";
  }
  // The four arena parameters map to consecutive texts: 85 gives 578 and 88 gives 581.
  if (param >= kArenaFirst && param <= kArenaLast) return game_text(578 + param - kArenaFirst);
  return "";
}

// The text of the window by the sub-state; null shows no text box.
const char* conversation_text(int32_t npc_id, const NPCRecord& npc) {
  // Clamping keeps an out-of-range profession inside the table, at the price of showing the first
  // or last entry's texts.
  const NPCProfession& profession = npc_table.professions[std::clamp(npc.profession, 0, kNpcProfessions - 1)];
  switch (house_state.topic_state) {
    case kTopicJoin:
      return expanded(profession.join);
    case kTopicDetails:
      // The details topic flips more_info_shown on each press, so the box alternates between the
      // benefit and the offer.
      if (house_screen.more_info_shown) return expanded(profession.benefit);
      return expanded(travels(npc) ? profession.dismiss : profession.join);
    case 85: case 86: case 87: case 88: return game_text(575);  // the monsters are being called
    case 89: return game_text(574);
    case 90: return game_text(577);
    case 91: {
      // Static because the pointer is returned to the caller; the next call in this state
      // overwrites it.
      static char line[300];
      _snprintfex(line, sizeof line, game_text(576), house_screen.pending_fee);
      return line;
    }
    case 92: return game_text(582);
    default:
      break;
  }
  if (house_state.topic_state >= kTopicFirst && house_state.topic_state <= kTopicLast && !event_message_text[0])
    return house_screen.topic_text;
  if (npc_source(npc_id) == 1) {
    // Greeting 0 or a number outside the table means that the NPC says nothing and no box is
    // drawn.
    if (npc.greeting <= 0 || npc.greeting >= kNpcGreetings) return nullptr;
    const NPCGreeting& g = npc_table.greetings[npc.greeting];
    // The current meeting was already counted when the conversation started, so a count of 2 or
    // more means they have met before.
    return expanded(npc_meetings(npc) >= 2 ? g.later : g.first);
  }
  return expanded(travels(npc) ? profession.dismiss : profession.join);
}

void draw_text_box(const char* text) {
  if (!text || !text[0] || !font_arrus) return;
  Font* font = font_arrus;
  const FontWindow box = FontWindow::of(8, 0, 460, 480);
  // The box is anchored at the bottom and grows upwards, so the text has to be measured before
  // anything is drawn.
  int height = font->text_height(text, box, 13);
  // A text of 338 pixels or more would reach the top margin (345 - 338 = 7), so it is measured
  // again in the other font if that is loaded; 337 still keeps the first font.
  if (345 - height <= 7 && font_create) {
    font = font_create;
    height = font->text_height(text, box, 13);
  }
  // The text starts 7 pixels below the frame's top: a height of 100 puts the frame at y 247 and
  // the text at 254.
  draw_framed_box(8, 347 - height, 460, height);
  font->draw_text(FontWindow::of(8, 354 - height, 460, height), 13, 0, rgb_to_pixel16(255, 255, 255), text);
}

// The topic labels in the column between y 138 and 312, each button's rectangle set to its label.
void lay_out_labels(UiWindow& window, int32_t npc_id, const NPCRecord& npc) {
  if (!font_arrus) return;
  // While a prize waits, every topic button carries the prize label, whatever its parameter is.
  const bool prize = arena_prize_waits();
  // Labels are collected first because the spacing depends on their total height, known only after
  // the last one is measured.
  struct Label {
    UiButton* button = nullptr;
    std::string text;
    int height = 0;
  };
  Label labels[8];
  int count = 0, total = 0;
  const FontWindow column = FontWindow::of(kTopicX, 0, kTopicWidth, 480);
  for (UiButton* b = window.first_button; b && count < 8; b = b->next) {
    if (b->click_action != ACTION_STREET_NPC_TOPIC) continue;
    std::string text = prize ? game_text(kPrizeLabel) : topic_label(b->action_param, npc_id, npc);
    if (text.empty() && b->action_param >= kTopicFirst && b->action_param <= kTopicLast) {
      b->click_action = 0;  // a topic without a title cannot be chosen
      continue;
    }
    const int height = text.empty() ? 0 : font_arrus->text_height(text.c_str(), column, 0);
    labels[count++] = {b, std::move(text), height};
    total += height;
  }
  if (count == 0) return;
  // Four labels of 20 pixels get (174 - 80) / 4 = 23 between them; two would get 67 and are held
  // to 32.
  const int spacing = std::min((kLabelSpan - total) / count, kLabelMaxSpacing);
  const UiButton* selected = window.nav_enabled ? window.button_at(window.nav_current) : nullptr;
  int y = kLabelTop;
  for (int i = 0; i < count; ++i) {
    const Label& l = labels[i];
    UiButton& b = *l.button;
    b.y = y;
    b.height = l.height;
    // Right and bottom edges are inclusive: y 138 with height 20 ends at 157.
    b.bottom = b.y + b.height - 1;
    // The clickable width follows the text, up to the column's 140 pixels, and an empty label
    // leaves nothing to click. A width of 100 is centred at x 500.
    b.width = l.text.empty() ? 0 : std::min(kTopicWidth, font_arrus->text_width(l.text.c_str()));
    b.x = kTopicX + (kTopicWidth - b.width) / 2;
    b.right = b.x + b.width - 1;
    const uint16_t colour = &b == selected ? rgb_to_pixel16(225, 205, 35) : rgb_to_pixel16(255, 255, 255);
    if (!l.text.empty()) font_arrus->draw_centered(column, 0, y, colour, l.text.c_str(), 3);
    y += l.height + spacing;
  }
}

// A temporary actor for an NPC id (a conversation called by an event or a hireling's portrait).
Actor conversation_stand_in;

}  // namespace

UiWindow* npc_dialogue_window() { return dialogue && dialogue->in_use() ? dialogue : nullptr; }

int npc_reception(int32_t npc_id, const NPCRecord& npc) {
  if (npc_id < 0) return 4;
  if (travels(npc) || npc.house < 0) return 0;
  // Equality still counts as too little: 5 thousand against a need of 5 gives reception 1.
  if (party.total_experience_thousands() <= npc.experience_needed) return 1;
  switch (npc.flags & ~NPC_IN_PARTY) {
    case 0:
    case 1:
      return npc.reputation != 0 ? 2 : 0;
    case 2:
      return 3;
    case 3:
      return 2;
    case 4:
      return 0;
    default:
      return 1;
  }
}

// Never returns null, which topic_label relies on when it builds a string from the result.
const char* profession_action_text(int profession) {
  if (has_action_service(profession)) {
    const char* text = npc_table.professions[profession].action;
    return text ? text : "";
  }
  const char* title = npc_topic_title(kOtherActionTitle);
  return title ? title : "";
}

void start_npc_dialogue(const Actor& actor, bool greet) {
  NPCRecord* npc = get_npc(actor.npc_id);
  // Leaves before anything is changed, so an unknown id disturbs neither the timers nor a
  // conversation already open.
  if (!npc) return;
  // Must come before the new state is stored, since closing zeroes street_npc and resumes the
  // timers paused below.
  if (npc_dialogue_window()) close_npc_dialogue();
  reset_placeholder_picks();
  game_timer.pause();
  action_timer.pause();
  sound_system.stop_all();
  house_state.topic_state = 0;
  house_state.street_npc = actor.npc_id;
  talking_npc_id = actor.npc_id;
  const ptrdiff_t index = &actor - actors;
  // -1 means that no map actor belongs to this talk; after a hire, handle_street_npc_topic uses
  // the index to take the person off the map.
  house_state.conversation_actor = index >= 0 && index < kMaxActors ? int32_t(index) : -1;
  // Counted before any text is chosen, so the first conversation sees its own meeting included.
  count_npc_meeting(*npc);

  const int skin = current_skin();
  char name[32];
  // Skin 0 loads "evt02-b", skin 2 "evt02-c" and any other skin plain "evt02".
  std::snprintf(name, sizeof name, "evt%02d%s", kBackgroundIndex, skin == 0 ? "-b" : skin == 2 ? "-c" : "");
  release_dialog_picture(background);
  release_dialog_picture(portrait);
  background = load_dialog_picture(name);
  // The number is padded to three digits: portrait 7 loads "npc007".
  std::snprintf(name, sizeof name, "npc%03u", unsigned(npc->portrait));
  portrait = load_dialog_picture(name);
  if (!house_state.in_house) {  // a house's own portraits stay as they are
    house_state.panel_background = background.texture;
    house_state.resident_portraits[0] = portrait.texture;
    house_state.portrait_count = 1;
  }

  const int reception = npc_reception(actor.npc_id, *npc);
  dialogue = open_window(0, 0, 640, 480, WINDOW_CONVERSATION, reception);
  if (!dialogue) return;
  if (travels(*npc) && npc->used_today == 0 && has_action_service(npc->profession))
    add_button(dialogue, kTopicX, kActionButtonY, kTopicWidth, line_step(), BUTTON_RECTANGLE, 0,
               ACTION_STREET_NPC_TOPIC, kTopicAction, 0, "");
  // The parameters 1 to 4 match active_player's numbering from 1.
  static constexpr int kMemberX[4] = {61, 177, 292, 407};
  for (int i = 0; i < 4; ++i)
    add_button(dialogue, kMemberX[i], 424, 31, 40, BUTTON_ELLIPSE, ACTION_HINT_PORTRAIT, ACTION_SELECT_CHARACTER,
               i + 1, '1' + i, "");
  if (greet && active_player >= 1 && !travels(*npc)) {
    // The night runs across midnight, hence the "or": 22, 23 and 0 to 4 give reaction 23, and 5
    // already gives 22.
    const int hour = GameDate::from_ticks(party.game_time).hour;
    player_slots[active_player]->play_reaction(hour >= 22 || hour <= 4 ? 23 : 22);
  }
}

void start_npc_dialogue_with(int32_t npc_id, bool greet) {
  conversation_stand_in = Actor{};
  // The id is narrowed to 16 bits, so it has to fit that range, sign included.
  conversation_stand_in.npc_id = static_cast<int16_t>(npc_id);
  start_npc_dialogue(conversation_stand_in, greet);
}

void close_npc_dialogue() {
  // Cleared before the window closes, so code run by the closing finds no NPC in conversation.
  house_state.street_npc = 0;
  talking_npc_id = 0;
  if (UiWindow* window = npc_dialogue_window()) close_window(window);
  dialogue = nullptr;
  game_timer.resume();
  action_timer.resume();
}

const char* npc_dialogue_text() {
  const int32_t npc_id = house_state.street_npc;
  // Needs both an id and a window in use, because either can be left without the other.
  const NPCRecord* npc = npc_id != 0 && npc_dialogue_window() ? get_npc(npc_id) : nullptr;
  return npc ? conversation_text(npc_id, *npc) : nullptr;
}

void draw_npc_dialogue(UiWindow& window) {
  const int32_t npc_id = house_state.street_npc;
  const NPCRecord* found = npc_id != 0 ? get_npc(npc_id) : nullptr;
  if (!found) return;
  const NPCRecord& npc = *found;
  screen.DrawTexture(kPanelX, 0, background.texture);
  screen.DrawTextureTransparent(kFrameX, kFrameY, skin_texture(SKIN_PORTRAIT_FRAME));
  if (portrait.texture) screen.DrawTexture(kPortraitX, kPortraitY, portrait.texture);
  // cancel_button is shared between windows, so it is drawn here only if it belongs to this one.
  if (cancel_button && cancel_button->window == &window && cancel_button->texture_count > 0)
    screen.DrawTexture(cancel_button->x, cancel_button->y, cancel_button->textures[0]);
  if (font_arrus) {
    char title[300];
    const char* name = npc_name(npc_id);
    // The range test guards the name table; profession 0 or an invalid one shows the name alone.
    if (npc.profession > 0 && npc.profession < kNpcProfessions)
      _snprintfex(title, sizeof title, game_text(kTitleFormat), name,
                  npc_profession_names[npc.profession] ? npc_profession_names[npc.profession] : "");
    else
      std::snprintf(title, sizeof title, "%s", name);
    font_arrus->draw_centered(FontWindow::of(kTitleX, 0, kTitleWidth, 480), 0, kTitleY, rgb_to_pixel16(21, 153, 233),
                              title, 3);
  }
  draw_text_box(conversation_text(npc_id, npc));
  // Also sets the rectangles that clicks are tested against, so a changed set of buttons gets its
  // final places only once it has been drawn.
  lay_out_labels(window, npc_id, npc);
}

void register_npc_dialogue() {
  set_window_kind_handlers(WINDOW_CONVERSATION, {setup_conversation, cleanup_conversation, draw_npc_dialogue});
}
