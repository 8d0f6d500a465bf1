/*
 * Draws the panels of the service houses (guilds, temple, tavern, bank, training ground) and
 * carries their services out from within the drawing. The state house_dialog_state picks what a
 * panel does, 1 being the menu. begin_service_option sets a pending flag; the panel's next drawing
 * takes that flag once, checks the member and the gold, performs the service and, in most cases,
 * queues an escape back to the menu. The bank waits for the text entry of its window instead. Gold
 * is checked before it is taken, and the option labels are matched to the window's buttons by
 * position.
 */
#include "interface/ServiceScreens.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cards/CardGame.h"
#include "creatures/SpellQueue.h"
#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/KeyBindings.h"
#include "engine/sound/Sound.h"
#include "engine/system/Timer.h"
#include "engine/video/VideoPlayer.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "party/CharacterRules.h"
#include "party/Events.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/PartyTime.h"
#include "party/Portraits.h"
#include "party/ServiceRules.h"
#include "party/ShopGoods.h"
#include "party/StatusLine.h"
#include "party/TextPlaceholders.h"
#include "plat/cp1251.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorShade.h"
#include "orvtext/orvtext.h"

namespace {

// All bits set is white in any 16-bit colour layout, so this one needs no conversion.
constexpr uint16_t kWhite = 0xFFFF;
constexpr int kSoundRefused = 27;
constexpr int kSoundHealed = 202;
// Both edges belong to the panel, hence the + 1: 335 pixels.
constexpr int kPanelLeft = 148, kPanelWidth = 482 - 148 + 1;
constexpr int kColumnLeft = kHouseColumnX, kColumnWidth = kHouseColumnWidth;

// Set when an option was chosen; the panel carries the service out once and clears it.
bool service_pending = false;

uint16_t light_yellow() { return rgb_to_pixel16(255, 255, 155); }

// active_player counts from 1, and 0 means that nobody is active. Null then, and the panels return
// without drawing.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// House numbers start at 1 and the table at 0: house 1 is houses[0]. Null outside the table.
const House* house_record() {
  const int house = current_house();
  return house >= 1 && house <= kHouseCount ? &houses[house - 1] : nullptr;
}

void play(int id) { sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0); }

// The line is the number of the house's own sound for this case; the callers pass different ones,
// 2 in the guild and temple, 4 in the tavern and training ground.
void too_little_gold(int line) {
  show_status_message(plat::cp1251<"У вас не хватает золота">(), 2);
  play_house_sound(current_house(), line);
}

// Back to the menu before the next frame.
void finish_service() { ui_action_queue.push(ACTION_ESCAPE, 1, 0); }

// True once for a chosen option: the panel carries its service out now.
bool take_service() {
  // Reading the flag clears it. Callers therefore test the dialog state first; asking in the wrong
  // state would lose the chosen service.
  const bool pending = service_pending;
  service_pending = false;
  return pending;
}

// A text centred in the panel 148..482 at y = (212 - height) / 2 + base.
void panel_text(const char* text, uint16_t colour, int base = 101) {
  if (!font_arrus || !text) return;
  const FontWindow panel = FontWindow::of(kPanelLeft, 0, kPanelWidth, 480);
  const int height = font_arrus->text_height(text, panel, 0);
  // A text 40 pixels high with the base 101 starts at (212 - 40) / 2 + 101 = 187. A smaller base
  // moves it up by the difference.
  font_arrus->draw_centered(panel, 0, (212 - height) / 2 + base, colour, text, 3);
}

// A text centred in the option column at y.
void column_text(const char* text, uint16_t colour, int y) {
  if (!font_arrus || !text) return;
  font_arrus->draw_centered(FontWindow::of(kColumnLeft, 0, kColumnWidth, 480), 0, y, colour, text, 3);
}

// The option buttons of house_window in list order.
std::vector<UiButton*> option_buttons() {
  // The order matters: draw_option_labels pairs label i with button i of this list.
  std::vector<UiButton*> out;
  if (!house_window) return out;
  for (UiButton* b = house_window->first_button; b; b = b->next)
    if (b->click_action == ACTION_HOUSE_OPTION) out.push_back(b);
  return out;
}

// True for the button that keyboard navigation stands on. With nav_count at 0 no button is
// focused, which the panels use when they have no options to offer.
bool focused(const UiButton* b) {
  return house_window && house_window->nav_enabled && house_window->nav_count > 0 &&
         house_window->button_at(house_window->nav_current) == b;
}

// The label tops of a skill list: n labels of total height T in `area` pixels from `top`, the gap
// g = (area - T) / n at most 32, the first top (area - n x g - T) / 2 - g / 2 + top.
std::vector<int> skill_label_tops(const std::vector<int>& heights, int area, int top) {
  std::vector<int> tops;
  const int n = int(heights.size());
  // Returns before the division by n below.
  if (n == 0) return tops;
  int total = 0;
  for (int h : heights) total += h;
  // Two labels of 20 pixels in 149 from 162: (149 - 40) / 2 = 54, held to 32. The first top is
  // (149 - 64 - 40) / 2 - 16 + 162 = 168, the second 168 + 19 + 32 = 219.
  const int gap = std::min((area - total) / n, 32);
  int y = (area - n * gap - total) / 2 - gap / 2 + top;
  for (int h : heights) {
    tops.push_back(y);
    y += h - 1 + gap;
  }
  return tops;
}

// Lays the option buttons over their labels (a null label hides the button: an empty rectangle
// that is not drawn) and draws the labels, the focused one in `highlight`. A skill list (`skills`)
// lies in the 149 pixels from `top`.
void draw_option_labels(const std::vector<const char*>& labels, uint16_t highlight, bool skills = false,
                        int top = 162) {
  if (!font_arrus) return;
  const FontWindow column = FontWindow::of(kColumnLeft, 0, kColumnWidth, 480);
  const std::vector<UiButton*> buttons = option_buttons();
  std::vector<int> heights;
  for (const char* label : labels)
    if (label) heights.push_back(font_arrus->text_height(label, column, 0));
  // Heights and tops exist for the shown labels only, so the loop keeps `shown` as a second index
  // beside i.
  const std::vector<int> tops = skills ? skill_label_tops(heights, 149, top) : house_label_tops(heights, 174, 138, 0);
  size_t shown = 0;
  for (size_t i = 0; i < labels.size() && i < buttons.size(); ++i) {
    if (!labels[i]) {
      place_house_option_button(buttons[i], 0, 0);
      // The button stays in the list, so the later labels still meet their own buttons, but its
      // right edge lies left of its x and its bottom above the screen.
      buttons[i]->width = 0;
      buttons[i]->right = buttons[i]->x - 1;
      buttons[i]->bottom = -1;
      continue;
    }
    place_house_option_button(buttons[i], tops[shown], heights[shown]);
    font_arrus->draw_centered(column, 0, tops[shown], focused(buttons[i]) ? highlight : kWhite, labels[i], 3);
    ++shown;
  }
}

// The conversation box with an NPC text (the card game's rules and victory conditions).
void draw_npc_text_box(int row) {
  const char* text = npc_text_entry(row);
  if (!text || !text[0] || !font_arrus) return;
  draw_conversation_box(expand_text_placeholders(text, active_player, nullptr, current_house(), 0));
}

// ---- skills (the guilds') ----

bool may_learn(const Player& p, int skill) {
  // The range test comes first, because callers pass an option minus HOUSE_OPTION_LEARN_FIRST,
  // which may lie outside the skill table.
  return skill >= 0 && skill < kPlayerSkillCount && p.skills[skill] == 0 && p.class_may_have_skill(skill);
}

// ---- guilds ----

bool guild_member(const Player& p, int house) {
  // A house without an award has bit 0, and then nobody counts as a member.
  const int bit = guild_award_bit(house);
  return bit != 0 && test_bit(p.award_bits, bit);
}

void load_guild_pictures(int house) {
  // All pictures are dropped first: draw_guild_books skips a slot with a null picture, so an empty
  // slot cannot show the book of an earlier stock.
  std::fill(std::begin(house_screen.goods_textures), std::end(house_screen.goods_textures), nullptr);
  const Item* books = guild_books_of(house);
  if (!books) return;
  for (int slot = 0; slot < Party::kShopSlots; ++slot) {
    if (books[slot].is_empty()) continue;
    const char* name = item_table.picture_of(books[slot].id);
    if (!name || !name[0]) continue;
    house_screen.goods_textures[slot] =
        &icons_archive.texture(icons_archive.load_texture(name, LODTextureArchive::kPalette16));
  }
}

struct BookPlace {
  int x, y;
};
// Two rows of six, 70 pixels apart. Slot 7 is the second place of the lower row, at x 32 + 70 =
// 102 and y 250.
BookPlace book_place(int slot) { return {32 + 70 * (slot % 6), slot < 6 ? 90 : 250}; }

// The book slot under the cursor (its slot + 1 stamped into the object-id buffer), -1 none.
int book_under_cursor() {
  int x = 0, y = 0;
  // The position is checked against the screen before it is used as an index into the buffer.
  if (!mouse_position(x, y) || !screen.zbuffer || x < 0 || y < 0 || x >= screen.width || y >= screen.height) return -1;
  const uint32_t id = screen.zbuffer[size_t(y) * size_t(screen.width) + size_t(x)];
  // Ids are slot + 1, so that 0 can mean no book. The answer rests on what draw_guild_books last
  // stamped.
  return id >= 1 && id <= uint32_t(Party::kShopSlots) ? int(id) - 1 : -1;
}

void draw_guild_books(int house) {
  if (house_screen.house_background) screen.DrawTexture(8, 8, house_screen.house_background);
  const Item* books = guild_books_of(house);
  int present = 0;
  for (int slot = 0; books && slot < Party::kShopSlots; ++slot) {
    const LODTexture* picture = house_screen.goods_textures[slot];
    if (books[slot].is_empty() || !picture) continue;
    ++present;
    // The picture and its id mask share one place, so the buffer read under the cursor agrees with
    // what is drawn there.
    const BookPlace at = book_place(slot);
    screen.DrawTextureTransparent(at.x, at.y, picture);
    screen.StampIdMask(at.x, at.y, picture, static_cast<uint32_t>(slot + 1));
  }
  if (!check_active_player_can_act()) return;
  draw_house_bottom_line(plat::cp1251<"Выберите особый предмет для покупки">(), kWhite);
  if (present == 0) {
    // An empty shelf shows the time left until the next stock; max keeps it at 0 once that time
    // has passed.
    draw_time_until(std::max<int64_t>(0, guild_restock_time(house) - party.game_time));
    return;
  }
  Player* p = active_member();
  const int slot = book_under_cursor();
  if (!p || slot < 0 || !books || books[slot].is_empty()) return;
  int price = 0;
  // The appraisal returns the row of the merchant's line, and the clamp keeps it inside the table.
  const int row = p->appraise_for_shop(books[slot], HOUSE_MAGIC_SHOP, house, 2, &price);
  const char* text = merchant_texts[MERCHANT_BUY][std::clamp(row, 0, kMerchantRows - 1)];
  if (!text) return;
  const char* expanded = expand_text_placeholders(text, active_player, &books[slot], house, 2);
  const FontWindow column = FontWindow::of(kColumnLeft, 0, kColumnWidth, 480);
  if (font_arrus)
    font_arrus->draw_centered(column, 0, (174 - font_arrus->text_height(expanded, column, 0)) / 2 + 138, kWhite,
                              expanded, 3);
}

// A guild's skill option (the state is the option): learnt once, then back to the menu.
void learn_guild_skill(int option, const House& record) {
  Player* p = active_member();
  if (!p) return;
  const int skill = option - HOUSE_OPTION_LEARN_FIRST;
  if (skill < 0 || skill >= kPlayerSkillCount) return;
  // A skill already held is turned down before the price is looked at, so no gold is taken for it.
  if (p->skills[skill] != 0) {
    char line[200];
    std::snprintf(line, sizeof line, plat::cp1251<"Вы уже имеете навык %s">(), learn_skill_label(option));
    show_status_message(line, 2);
    play(kSoundRefused);
    return;
  }
  // The same formula as the price line in draw_guild, so what is shown is what is charged.
  const int price = skill_lesson_price(record.val, p->get_trade_value());
  if (party.gold < price) {
    too_little_gold(2);
    return;
  }
  party.take_gold(price);
  house_screen.traded_this_visit = 1;
  p->skills[skill] = 1;
}

}  // namespace

void restock_guild() {
  // The books are filled before the pictures are loaded, since each picture is found by its book's
  // item id.
  const int house = current_house();
  fill_guild_books(house);
  load_guild_pictures(house);
}

// The book is the one under the cursor at the time of the call. Gold and room in the pack are both
// settled before the payment, so a refusal leaves gold and shelf unchanged.
void buy_guild_book() {
  const House* record = house_record();
  Player* p = active_member();
  const int house = current_house();
  Item* books = guild_books_of(house);
  const int slot = book_under_cursor();
  if (!record || !p || !books || slot < 0 || books[slot].is_empty()) return;
  Item& offered = books[slot];
  const int price = p->buy_price(offered.get_value(), record->val);
  if (party.gold < price) {
    play_house_sound(house, 2);
    show_status_message(plat::cp1251<"У вас не хватает золота">(), 2);
    return;
  }
  // Returns the place in the pack plus 1, and 0 when the item could not be added.
  const int taken = p->add_item_by_id(-1, offered.id);
  if (taken == 0) {
    p->play_reaction(15);
    show_status_message(plat::cp1251<"Снаряжение укомплектовано!">(), 5);
    return;
  }
  Item& bought = p->items[taken - 1];
  // The shelf's record replaces the freshly added one whole, so the slot value that the pack gave
  // has to be saved and put back.
  const uint8_t worn = bought.equipped_slot;
  bought = offered;
  bought.equipped_slot = worn;
  bought.flags |= ITEM_IDENTIFIED;
  party.take_gold(price);
  house_screen.traded_this_visit = 1;
  // The shelf place becomes empty and loses its picture, so the next drawing neither shows nor
  // stamps it.
  offered.reset();
  house_screen.goods_textures[slot] = nullptr;
  p->play_reaction(75);
}

// Three states matter: the bookshelf, a chosen skill lesson and the menu. The shelf is drawn for
// as long as its state lasts, while a lesson runs once and returns to the menu.
void draw_guild() {
  const House* record = house_record();
  Player* p = active_member();
  const int house = current_house();
  if (!record || !p) return;
  const int state = house_screen.house_dialog_state;
  if (state == HOUSE_OPTION_BUY_SPELLS) {
    draw_guild_books(house);
    return;
  }
  if (state >= HOUSE_OPTION_LEARN_FIRST && state <= HOUSE_OPTION_LEARN_LAST) {
    if (!take_service()) return;
    if (check_active_player_can_act()) learn_guild_skill(state, *record);
    // Queued even when the member cannot act; otherwise the panel would stay in the lesson's state
    // with nothing left to do.
    finish_service();
    return;
  }
  if (state != 1 || !check_active_player_can_act()) return;
  if (!guild_member(*p, house)) {
    // A non-member gets only the notice, so navigation is switched off to leave no option in
    // focus.
    if (house_window) house_window->nav_count = 0;
    panel_text(npc_text_entry(122), light_yellow());
    return;
  }
  // One label per option, with null for a skill the member has or may not learn. Dropping such
  // entries instead would shift the later labels onto the wrong buttons.
  const std::vector<int> options = house_menu_options(house_screen.current_house_kind, house);
  std::vector<const char*> labels;
  int skills = 0;
  for (int option : options) {
    if (option == HOUSE_OPTION_BUY_SPELLS) {
      labels.push_back(plat::cp1251<"Купить заклинания">());
    } else if (may_learn(*p, option - HOUSE_OPTION_LEARN_FIRST)) {
      labels.push_back(learn_skill_label(option));
      ++skills;
    } else {
      labels.push_back(nullptr);
    }
  }
  // Without a skill to offer, the price line is left out and the ordinary label layout is used.
  if (skills == 0) {
    draw_option_labels(labels, light_yellow());
    return;
  }
  char price[100];
  std::snprintf(price, sizeof price, plat::cp1251<"Стоимость навыка: %lu">(),
                static_cast<unsigned long>(skill_lesson_price(record->val, p->get_trade_value())));
  column_text(price, kWhite, 146);
  // The list starts below the price line (it takes two lines in the column).
  const int price_bottom = font_arrus ? 146 + font_arrus->text_height(price, FontWindow::of(kColumnLeft, 0, kColumnWidth, 480), 0) : 146;
  // A price text 30 pixels high ends at 176 and the list starts at 192. Without a font the bottom
  // stays at 146 and the start at 162.
  draw_option_labels(labels, light_yellow(), true, std::max(162, price_bottom + 16));
}

void draw_mercenary_guild() {
  const House* record = house_record();
  Player* p = active_member();
  const int house = current_house();
  if (!record || !p || !check_active_player_can_act()) return;
  // Membership is looked up under the house number plus 20, unlike in the other guilds, which use
  // their own number.
  const int bit = guild_award_bit(house + 20);
  const bool member = bit != 0 && test_bit(p->award_bits, bit);
  const int state = house_screen.house_dialog_state;
  if (!member) {
    if (house_window) house_window->nav_count = 0;
    panel_text(npc_text_entry(172), light_yellow());
    return;
  }
  // The state is tested before take_service, so that the flag is not used up in a state that has
  // no lesson.
  if (state < HOUSE_OPTION_LEARN_FIRST || state > HOUSE_OPTION_LEARN_LAST || !take_service()) return;
  {
    const int skill = state - HOUSE_OPTION_LEARN_FIRST;
    // Tested before the price, so a skill that cannot be learnt costs nothing and only plays the
    // refusal sound.
    if (may_learn(*p, skill)) {
      const int price = mercenary_lesson_price(record->type, record->val, p->get_trade_value());
      if (party.gold < price) {
        too_little_gold(4);
      } else {
        party.take_gold(price);
        house_screen.traded_this_visit = 1;
        p->skills[skill] = 1;
        play_house_sound(house, 2);
      }
    } else {
      play(kSoundRefused);
    }
  }
  finish_service();
}

// ---- temple ----

void draw_temple() {
  const House* record = house_record();
  Player* p = active_member();
  const int house = current_house();
  if (!record || !p) return;
  const int state = house_screen.house_dialog_state;
  // Healing is for members who cannot act too (the dead above all): it asks no can-act check.
  if (state == HOUSE_OPTION_HEAL || state == HOUSE_OPTION_DONATE) {
    // The service runs in the first drawing after the choice; later drawings in the same state
    // return here until the queued escape is handled.
    if (!take_service()) return;
    if (state == HOUSE_OPTION_HEAL || check_active_player_can_act()) {
      if (state == HOUSE_OPTION_HEAL) {
        if (p->needs_temple_healing(house)) {
          const int price = p->temple_heal_price(record->val);
          if (party.gold < price) {
            too_little_gold(2);
          } else {
            party.take_gold(price);
            // The portrait is reloaded only when temple_heal reports true, using the face the
            // member has after the healing.
            if (temple_heal(*p, house)) reload_player_portrait(active_player - 1, p->face);
            play(kSoundHealed);
            p->play_reaction(82);
          }
        }
      } else {
        const int price = static_cast<int>(record->val);
        if (party.gold < price) {
          too_little_gold(2);
        } else {
          party.take_gold(price);
          const int reputation = temple_donation_reputation();
          const int day = party_clock_fields.day;
          uint8_t& count = house_screen.donations_this_visit[active_player - 1];
          // The count is per member and is compared before it goes up. On day 9, 9 % 7 = 2, so the
          // member's third donation of the visit brings the blessings; on day 7 it is the first.
          if (count == day % 7) {
            int spells[5];
            const int n = temple_blessings(reputation, spells);
            // The level follows the day as well: day 9 gives 1 + 2 = 3, combined with the master
            // flag.
            const uint16_t skill = static_cast<uint16_t>(SKILL_MASTER | (1 + day % 7));
            // Every blessing stays queued (queuing a cast empties the queue, so the later ones are
            // added behind the first).
            const uint16_t flags = SPELL_FLAG_FROM_SCROLL | SPELL_FLAG_ON_CASTER;
            for (int i = 0; i < n; ++i) {
              if (i == 0)
                queue_spell(spells[i], active_player - 1, skill, flags, 0);
              else
                spell_queue.add(spells[i], active_player - 1, skill, flags, 0);
            }
          }
          ++count;
          p->play_reaction(83);
          show_status_message(plat::cp1251<"Спасибо!">(), 2);
        }
      }
    }
    finish_service();
    return;
  }
  if (state != 1) return;
  // Puts back the full option count, so that the menu can be navigated again after a state that
  // had set it to 0.
  if (house_window) house_window->nav_count = house_screen.option_count;
  // An empty text, not a null label: the option keeps its button when there is nothing to heal,
  // and service_option_refused turns the choice down.
  char heal[100] = "";
  if (p->needs_temple_healing(house))
    std::snprintf(heal, sizeof heal, "%s %d %s", plat::cp1251<"Лечить">(), p->temple_heal_price(record->val),
                  plat::cp1251<"Золото">());
  draw_option_labels({heal, plat::cp1251<"Пожертвовать">(), plat::cp1251<"Обучиться навыкам">()}, light_yellow());
}

// ---- tavern ----

namespace {

// Renting a room: out of every dialog level and the house, then the rest at the inn (action 409)
// in front of whatever the cut of the queue kept.
void rent_room(int house) {
  house_screen.house_dialog_state = 0;
  // Steps back one dialog level at a time until house_dialog_back reports 0.
  while (house_dialog_back() != 0) {
  }
  play_house_farewell();
  if (video_player.is_open()) video_player.close();
  if (dialogue_window) {
    // The shared pointer is cleared before the window it points at is closed.
    if (current_window == dialogue_window) current_window = nullptr;
    close_window(dialogue_window);
  }
  game_timer.resume();
  ui_state = UI_GAME;
  icons_archive.release_scope();
  ui_action_queue.cut();
  // The surviving action is copied before the queue is cleared, then pushed again behind the rest,
  // so the rest is handled first.
  const bool kept = ui_action_queue.count > 0;
  const UiAction head = ui_action_queue.entries[0];
  ui_action_queue.clear();
  ui_action_queue.push(ACTION_INN_REST, house, 1);
  if (kept) ui_action_queue.push(head.id, head.param1, head.param2);
}

const char* card_game_result_text() {
  switch (card_game_result()) {
    case 0: return plat::cp1251<"Ничья!">();
    case 1: return plat::cp1251<"Вы выиграли!">();
    default: return plat::cp1251<"Вы проиграли!">();
  }
}

}  // namespace

// One state per case: the menu, the two services, and the card game's menu, texts and result. Room
// and food run once through take_service; the card game's states are drawn for as long as they
// last.
void draw_tavern() {
  const House* record = house_record();
  Player* p = active_member();
  const int house = current_house();
  if (!record || !p) return;
  const float v = record->val;
  const int trade = p->get_trade_value();
  switch (house_screen.house_dialog_state) {
    case 1: {
      if (!check_active_player_can_act()) return;
      char room[200], food[200];
      _snprintfex(room, sizeof room, plat::cp1251<"Снять комнату за ^I[%d] золот^L[ой;ых;ых]">(),
                  tavern_room_price(v, trade));
      _snprintfex(food, sizeof food,
                  plat::cp1251<"Купить еды на ^I[%d] д^L1[ень;ня;ней] за ^I[%d] золот^L2[ой;ых;ых]">(),
                  static_cast<int>(v), tavern_food_price(v, trade));
      std::vector<const char*> labels = {room, food, plat::cp1251<"Обучиться навыкам">()};
      // The same house range that start_tavern_card_game accepts; the two must stay equal, or the
      // option would lead nowhere.
      if (house >= 108 && house <= 120) labels.push_back(plat::cp1251<"Сыграть в Башнекарт">());
      draw_option_labels(labels, light_yellow());
      return;
    }
    case HOUSE_OPTION_RENT_ROOM: {
      if (!take_service()) return;
      if (!check_active_player_can_act()) return finish_service();
      const int price = tavern_room_price(v, trade);
      if (party.gold < price) {
        too_little_gold(4);
        return finish_service();
      }
      party.take_gold(price);
      play_house_sound(house, 2);
      // No finish_service here: rent_room has left the house already and set up the queue itself.
      rent_room(house);
      return;
    }
    case HOUSE_OPTION_BUY_FOOD: {
      if (!take_service()) return;
      if (check_active_player_can_act()) {
        // Food is filled up to the house's amount, not added to it. With an amount of 7, a party
        // holding 5 pays the full price and has 7 afterwards; one holding 7 is refused and pays
        // nothing.
        if (party.food < static_cast<int>(v)) {
          const int price = tavern_food_price(v, trade);
          if (party.gold < price) {
            too_little_gold(4);
          } else {
            party.take_gold(price);
            party.set_food(static_cast<int>(v));
            play_house_sound(house, 3);
          }
        } else {
          show_status_message(plat::cp1251<"Вы уже купили еду!">(), 2);
          p->play_reaction(67);
        }
      }
      return finish_service();
    }
    case HOUSE_OPTION_CARD_GAME: {
      if (!check_active_player_can_act()) return;
      std::vector<const char*> labels = {plat::cp1251<"Правила">(), plat::cp1251<"Условия победы">()};
      // Playing is offered only when the option list has a third entry, which keeps labels and
      // buttons equal in number.
      if (card_game_options().size() > 2) labels.push_back(plat::cp1251<"Играть">());
      draw_option_labels(labels, light_yellow());
      return;
    }
    case HOUSE_OPTION_CARD_RULES:
      draw_npc_text_box(355);
      return;
    case HOUSE_OPTION_CARD_VICTORY:
      // Each card house has its own text row: houses 108 to 120 give rows 356 to 368, right behind
      // the rules in row 355.
      draw_npc_text_box(house + 248);
      return;
    case HOUSE_OPTION_CARD_PLAY:
      // The result belongs to a finished game; while one is active this panel draws nothing.
      if (!card_game_active) panel_text(card_game_result_text(), light_yellow());
      return;
    default:
      return;
  }
}

void start_tavern_card_game() {
  const int house = current_house();
  // Checked again here, so a call from another house changes nothing.
  if (house < 108 || house > 120) return;
  if (video_player.is_open()) video_player.rewind_house_movie();
  card_game_active = 1;
  card_game_start(house);
}

// ---- bank ----

void draw_bank() {
  const House* record = house_record();
  Player* p = active_member();
  // The window is required because its entry_state drives the deposit and withdrawal states.
  if (!record || !p || !dialogue_window) return;
  const int state = house_screen.house_dialog_state;
  if (state == 1) {
    if (!check_active_player_can_act()) return;
    char balance[100];
    std::snprintf(balance, sizeof balance, "%s: %d", game_text(25), party.bank_gold);
    column_text(balance, light_yellow(), 220);
    const std::vector<UiButton*> buttons = option_buttons();
    const char* labels[2] = {plat::cp1251<"Положить">(), plat::cp1251<"Снять">()};
    const FontWindow column = FontWindow::of(kColumnLeft, 0, kColumnWidth, 480);
    for (size_t i = 0; i < 2 && font_arrus; ++i) {
      // The two options have fixed places, 146 and 176, above the balance at 220, instead of the
      // shared label layout.
      const int y = 146 + 30 * int(i);
      if (i < buttons.size()) place_house_option_button(buttons[i], y, font_arrus->text_height(labels[i], column, 0));
      column_text(labels[i], i < buttons.size() && focused(buttons[i]) ? light_yellow() : kWhite, y);
    }
    return;
  }
  if (state != HOUSE_OPTION_DEPOSIT && state != HOUSE_OPTION_WITHDRAW) return;
  const bool deposit = state == HOUSE_OPTION_DEPOSIT;
  const int32_t entry = dialogue_window->entry_state;
  if (entry == ENTRY_STATE_EDITING) {
    char ask[100];
    std::snprintf(ask, sizeof ask, "%s\n%s", deposit ? plat::cp1251<"Положить">() : plat::cp1251<"Снять">(),
                  plat::cp1251<"Сколько?">());
    column_text(ask, light_yellow(), 146);
    column_text(key_bindings.text, light_yellow(), 186);
    if (font_arrus) {
      const FontWindow column = FontWindow::of(kColumnLeft, 0, kColumnWidth, 480);
      // The text is centred, so its right end lies at half the column plus half the text: a column
      // of width W and a text of width w put the caret at (W + w) / 2.
      const int width = font_arrus->text_width(key_bindings.text);
      key_bindings.draw_text_caret(font_arrus, (kColumnWidth + width) / 2, 185, &column);
    }
    return;
  }
  if (entry == ENTRY_STATE_ACCEPTED) {
    // Cleared before the amount is used, so that one accepted entry moves gold once.
    dialogue_window->entry_state = 0;
    const int64_t amount = parse_amount_entry(key_bindings.text);
    // An amount of 0 moves nothing but still falls through to finish_service and back to the menu.
    if (amount != 0) {
      bool cut = false;
      // The call returns what really moved, and `cut` reports on the amount separately; the sound
      // goes with `cut`, the visit's mark and the reaction with a moved amount above 0.
      const int32_t moved = deposit ? bank_deposit(amount, &cut) : bank_withdraw(amount, &cut);
      if (cut) play_house_sound(current_house(), 2);
      if (moved > 0) {
        house_screen.traded_this_visit = 1;
        if (deposit) p->play_reaction(81);
      }
    }
  } else if (entry == ENTRY_STATE_CANCELLED) {
    dialogue_window->entry_state = 0;
  } else {
    // No entry is running or finished, so the panel leaves everything as it is and queues no
    // return.
    return;
  }
  finish_service();
}

// ---- training ground ----

void draw_training_ground() {
  const House* record = house_record();
  Player* p = active_member();
  const int house = current_house();
  if (!record || !p) return;
  const int cap = training_level_cap(house);
  const int level = p->level;
  const int64_t needed = experience_for_level(level);
  const uint16_t highlight = rgb_to_pixel16(225, 205, 35);
  char line[400];
  // This helper and the next both write into `line` and return it, so only one of their texts can
  // be in use at a time.
  auto teacher_sayings = [&] {
    std::snprintf(line, sizeof line, "%s\n \n%s", game_text(536), game_text(529));
    return line;
  };
  auto needed_line = [&] {
    _snprintfex(line, sizeof line,
                plat::cp1251<"Вам требуется еще ^I[%d] единиц^L[а;ы;] опыта для обучения до уровня ^Pr[%d]">(),
                static_cast<int>(needed - p->experience), level + 1);
    return line;
  };
  const int state = house_screen.house_dialog_state;
  if (state == 1) {
    if (!check_active_player_can_act()) return;
    const char* label;
    // The cap is tested before the experience, in the menu and in the service alike, so a member
    // at the cap sees the teacher's words however much experience they have.
    if (level >= cap) {
      label = teacher_sayings();
    } else if (p->experience < needed) {
      label = needed_line();
    } else {
      _snprintfex(line, sizeof line, plat::cp1251<"Обучиться до уровня ^Pr[%d] за ^I[%lu] золот^L[ой;ых;ых]">(),
                  level + 1,
                  static_cast<unsigned long>(training_price(level, record->val, p->player_class, p->get_trade_value())));
      label = line;
    }
    draw_option_labels({label, plat::cp1251<"Обучиться навыкам">()}, highlight);
    return;
  }
  if (state != HOUSE_OPTION_TRAIN || !take_service()) return;
  // Tests the member directly and explains the refusal on the panel itself.
  if (!p->can_act()) {
    panel_text(npc_text_entry(123), light_yellow());
    return finish_service();
  }
  if (level >= cap) {
    panel_text(teacher_sayings(), light_yellow());
    play_house_sound(house, 3);
    return finish_service();
  }
  if (p->experience < needed) {
    // The base of 88 instead of 101 sets this text 13 pixels higher.
    panel_text(needed_line(), light_yellow(), 88);
    play_house_sound(house, 3);
    return finish_service();
  }
  const int price = training_price(level, record->val, p->player_class, p->get_trade_value());
  if (party.gold < price) {
    too_little_gold(4);
    return finish_service();
  }
  party.take_gold(price);
  play_house_sound(house, 2);
  const int points = train_level(*p);
  house_screen.traded_this_visit = 1;
  int32_t& count = house_screen.visit_trainings[active_player - 1];
  // Read before the increment, because count refers into this same array and would otherwise be
  // compared with itself.
  const int32_t most_before = *std::max_element(std::begin(house_screen.visit_trainings), std::end(house_screen.visit_trainings));
  ++count;
  // Time passes only when a member goes beyond the highest count of the visit. If four members
  // train once each, the first moves the clock and the other three do not; a second training by
  // one of them moves it again.
  if (count > most_before) {
    advance_time_with_rest(training_rest_minutes(house));
    if (map_kind == MAP_KIND_OUTDOOR) roll_daily_fog();
  }
  p->play_reaction(87);
  // Reads the level after train_level has run, so the message names the new one.
  _snprintfex(line, sizeof line, plat::cp1251<"%s теперь на уровне %lu и получает ^I[%lu] очк^L[о;а;ов] навыков!">(),
              p->name, static_cast<unsigned long>(p->level), static_cast<unsigned long>(points));
  show_status_message(line, 2);
  finish_service();
}

// ---- the option dispatch's part ----

bool service_option_refused(int option) {
  if (house_screen.house_dialog_state != 1) return false;
  const Player* p = active_member();
  const int house = current_house();
  const int kind = house_screen.current_house_kind;
  if (!p) return false;
  // Refused below the cap with too little experience, where the menu label already tells what is
  // needed. At the cap it is let through, and the panel then shows the teacher's words.
  if (kind == HOUSE_TRAINING_GROUND && option == HOUSE_OPTION_TRAIN)
    return p->level < training_level_cap(house) && p->experience < experience_for_level(p->level);
  if (kind == HOUSE_TEMPLE && option == HOUSE_OPTION_HEAL) {
    if (!p->needs_temple_healing(house)) return true;
    house_screen.house_dialog_state = HOUSE_OPTION_HEAL;  // healing opens no sub-screen
    // With state and flag both set here, the next drawing of the temple does the healing; true is
    // returned because nothing is left for the caller to open.
    service_pending = true;
    return true;
  }
  return false;
}

// Marks the choice for the next drawing and prepares what that drawing will need: the text entry
// for the bank, the stock and its pictures for a guild.
void begin_service_option(int option) {
  service_pending = true;
  const int kind = house_screen.current_house_kind;
  const int house = current_house();
  if (kind == HOUSE_BANK && (option == HOUSE_OPTION_DEPOSIT || option == HOUSE_OPTION_WITHDRAW)) {
    // The entry reports its progress into this window's entry_state, which draw_bank reads at each
    // drawing.
    if (dialogue_window) key_bindings.begin_text_entry(true, 10, &dialogue_window->entry_state);
    return;
  }
  if (kind >= HOUSE_FIRE_GUILD && kind <= HOUSE_MIRROR_GUILD) {
    // Null for a house without a bookshelf, which then has nothing to load or restock.
    if (!guild_books_of(house)) return;
    if (party.game_time < guild_restock_time(house)) {
      load_guild_pictures(house);
    } else {
      restock_guild();
      // Counted from the present time, not from the missed date, so a long absence brings one new
      // stock and a full wait after it.
      set_guild_restock_time(house, party.game_time + restock_span(houses[house - 1].c));
    }
  }
}
