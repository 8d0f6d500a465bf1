/*
 * Draws the screens of the weapon, armour, magic and alchemist shops and carries out clicks in
 * them, along with the skill lessons that other houses use too. Drawing and clicking both branch
 * on house_screen.house_dialog_state, so a click is read against the screen that state selects.
 * Goods are found through the object-id buffer: drawing stamps each picture's slot into it and the
 * click reads it back, so goods must have been drawn before they can be hit. Pack items are found
 * by arithmetic on the mouse position instead. Completed paid trades and lessons set
 * traded_this_visit.
 */
#include "interface/ShopScreens.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/Font.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/ServiceScreens.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/Houses.h"
#include "party/ItemTable.h"
#include "party/Itemdata.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/ShopGoods.h"
#include "party/StatusLine.h"
#include "party/TextPlaceholders.h"
#include "orvtext/orvtext.h"
#include "plat/keys.h"
#include "world/OutdoorCamera.h"
#include "engine/system/Shell.h"
#include "plat/cp1251.h"

namespace {

constexpr int kSoundRefused = 27;
constexpr uint16_t kWhite = 0xFFFF;

// The active member's number counts from 1 and player_slots is indexed with it directly. Anything
// outside 1 to kMembers gives null, which callers have to test for.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// House numbers count from 1 while the table counts from 0, so house 1 is houses[0]. Null when the
// current house is outside the table.
const House* current_house_record() {
  const int house = current_house();
  return house >= 1 && house <= kHouseCount ? &houses[house - 1] : nullptr;
}

// The high bit of the key state means the key is down at this moment; the other bits are masked
// off.
bool ctrl_held() { return (plat::GetAsyncKeyState(plat::VK_CONTROL) & 0x8000) != 0; }

void play(int id) { sound_system.play_sound(id, -1, 0, -1, 0, 0, 0, 0); }

void react(Player& p, int reaction) { p.play_reaction(reaction); }

// The value stamped into the object-id buffer under the cursor; 0 when none.
uint32_t id_under_cursor() {
  int x = 0, y = 0;
  // The buffer is read as y * width + x, so a cursor outside the screen has to be turned away
  // before indexing.
  if (!mouse_position(x, y) || !screen.zbuffer || x < 0 || y < 0 || x >= screen.width || y >= screen.height) return 0;
  return screen.zbuffer[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)];
}

// The goods slot under the cursor in a goods screen, -1 for none.
int goods_slot_under_cursor(int kind) {
  const uint32_t id = id_under_cursor();
  const int count = shop_goods_count(kind);
  // Stamps are slot + 1, which leaves 0 for the background: id 3 is slot 2. An id above the kind's
  // slot count is no goods slot and must not index the stock.
  if (id < 1 || int(id) > count) return -1;
  return int(id) - 1;
}

// The pack cell under the cursor for the sell, identify and repair screens, -1 outside.
int cell_under_cursor() {
  int x = 0, y = 0;
  if (!mouse_position(x, y)) return -1;
  return inventory_cell_at(x, y);
}

void draw_comment(const char* text) {
  if (!text || !text[0] || !font_arrus) return;
  const FontWindow column = FontWindow::of(483, 0, 148, 480);
  // The height is measured in the same column the text is drawn in, so the wrapping agrees. The
  // text is centred in a band 174 high starting at y 138: a height of 60 gives (174 - 60) / 2 +
  // 138 = 195.
  const int height = font_arrus->text_height(text, column, 0);
  font_arrus->draw_centered(column, 0, (174 - height) / 2 + 138, kWhite, text, 3);
}

// Handles a click on the goods, by purchase or, with Ctrl held and the stealing skill, by theft.
// The theft is settled first because its outcome decides whether gold matters at all; the pack is
// tried next, and gold is taken only once the item has a place there.
void buy(int kind, int house, const House& record, Player& p) {
  const bool special = house_screen.house_dialog_state == HOUSE_OPTION_BUY_SPECIAL;
  Item* goods = shop_goods(house, special);
  const int slot = goods_slot_under_cursor(kind);
  if (!goods || slot < 0 || goods[slot].is_empty()) return;
  Item& offered = goods[slot];
  const int price = p.buy_price(offered.get_value(), record.val);
  // -1 means no theft was tried and the item is paid for. 0 ends in punishment without the item; 1
  // and 2 both hand the item over without payment.
  int outcome = -1;
  int fine = 0;
  if (ctrl_held() && p.has_stealing()) {
    const int row = map_stats.find_by_file_name(current_map_name);
    // Row 0 means the map was not found, and the permission then counts as 0.
    const int permission = row ? map_stats.maps[row].steal_permission : 0;
    outcome = p.steal_from_shop(&offered, permission, party_reputation(), false, &fine);
    if (outcome == 0) {
      punish_theft(house, 0, fine);
      return;
    }
  }
  const bool stolen = outcome == 1 || outcome == 2;
  if (!stolen && party.gold < price) {
    play_house_sound(house, 2);
    show_status_message(plat::cp1251<"У вас не хватает золота">(), 2);
    return;
  }
  // The result is a place in the pack counted from 1, with 0 for no room, hence the taken - 1
  // below.
  const int taken = p.add_item_by_id(-1, offered.id);
  if (taken == 0) {
    react(p, 15);
    show_status_message(plat::cp1251<"Снаряжение укомплектовано!">(), 2);
    return;
  }
  Item& bought = p.items[taken - 1];
  // The copy below overwrites the whole item, so the pack entry's own equipped_slot is saved first
  // and put back after it; otherwise the shop item's value would replace it.
  const uint8_t worn = bought.equipped_slot;
  bought = offered;
  bought.equipped_slot = worn;
  bought.flags |= ITEM_IDENTIFIED;
  if (stolen) {
    bought.flags |= ITEM_REFUSED_BY_SHOPS;
    punish_theft(house, outcome, fine);
  } else {
    party.take_gold(price);
    house_screen.traded_this_visit = 1;
  }
  // offered refers to the shop's own stock, so it may be emptied only after the copy. An empty
  // slot without a picture is skipped by the next draw and no longer stamped.
  offered.reset();
  house_screen.goods_textures[slot] = nullptr;
  react(p, 75);
}

void sell(int house, Player& p) {
  const int cell = cell_under_cursor();
  // item_at_cell counts items from 1 and gives 0 for an empty cell, so a click outside the grid is
  // folded into the same 0.
  const int slot = cell < 0 ? 0 : p.item_at_cell(cell);
  if (slot == 0) return;
  const Item& item = p.items[slot - 1];
  if (!shop_accepts_item(item, house)) {
    react(p, 79);
    play(kSoundRefused);
    return;
  }
  p.sell_item_to_shop(cell, slot - 1, house);
  house_screen.traded_this_visit = 1;
  react(p, 77);
}

// Identifying (repair false) or repairing an item of the pack.
void service(int house, const House& record, Player& p, bool repair) {
  const int cell = cell_under_cursor();
  const int slot = cell < 0 ? 0 : p.item_at_cell(cell);
  if (slot == 0) return;
  Item& item = p.items[slot - 1];
  // Work that isn't needed is turned away before the shop's acceptance and the gold are looked at,
  // so an unbroken or already identified item never costs anything.
  const bool done = repair ? !(item.flags & ITEM_BROKEN) : (item.flags & ITEM_IDENTIFIED) != 0;
  if (done) {
    react(p, 76);
    return;
  }
  if (!shop_accepts_item(item, house)) {
    play(kSoundRefused);
    react(p, 79);
    return;
  }
  // A repair is priced from the item's value, identification from the house's val alone.
  const int price = repair ? p.repair_price(item.get_value(), record.val) : p.identify_price(record.val);
  if (party.gold < price) {
    play_house_sound(house, 2);
    return;
  }
  party.take_gold(price);
  house_screen.traded_this_visit = 1;
  if (repair) {
    // Repairing also identifies the item, while identifying leaves a broken item broken. The other
    // flags are kept in both cases.
    item.flags = (item.flags & ~ITEM_BROKEN) | ITEM_IDENTIFIED;
    react(p, 74);
    show_status_message(plat::cp1251<"Как новенький!">(), 2);
  } else {
    item.flags |= ITEM_IDENTIFIED;
    react(p, 73);
    show_status_message(plat::cp1251<"Готово!">(), 2);
  }
}

const char* kMenuLabels[] = {plat::cp1251<"Купить обычные вещи">(), plat::cp1251<"Купить особые вещи">(), plat::cp1251<"Показать снаряжение">(), plat::cp1251<"Обучиться навыкам">()};

const char* option_label(int option) {
  switch (option) {
    case HOUSE_OPTION_SELL: return plat::cp1251<"Продать">();
    case HOUSE_OPTION_IDENTIFY: return plat::cp1251<"Опознать">();
    case HOUSE_OPTION_REPAIR: return plat::cp1251<"Починить">();
    default: return "";
  }
}

// Draws and stamps the goods first, then looks up the slot under the cursor, so the comment
// matches the pictures of this same frame. The goods stay visible even when the active member
// can't act; only the texts are left out.
void draw_goods(int kind, int house) {
  if (house_screen.house_background) screen.DrawTexture(8, 8, house_screen.house_background);
  const bool special = house_screen.house_dialog_state == HOUSE_OPTION_BUY_SPECIAL;
  const Item* goods = shop_goods(house, special);
  const int count = shop_goods_count(kind);
  int present = 0;
  for (int slot = 0; goods && slot < count; ++slot) {
    const LODTexture* picture = house_screen.goods_textures[slot];
    if (goods[slot].is_empty() || !picture) continue;
    ++present;
    // Only the first six slots read a stored offset; later ones use 0.
    const GoodsPlace at = goods_position(kind, slot, picture->width, picture->height,
                                         slot < 6 ? house_screen.goods_offsets[slot] : 0);
    screen.DrawTextureTransparent(at.x, at.y, picture);
    screen.StampIdMask(at.x, at.y, picture, static_cast<uint32_t>(slot + 1));
  }
  if (!check_active_player_can_act()) return;
  Player* p = active_member();
  const bool stealing = ctrl_held() && p && p->has_stealing();
  draw_house_bottom_line(stealing ? plat::cp1251<"Украсть предмет">()
                         : special ? plat::cp1251<"Выберите особый предмет для покупки">()
                                   : plat::cp1251<"Выберите предмет для покупки">(),
                         kWhite);
  // Nothing drawn means the shelves are bare, and the time to the restock is shown, held at 0 once
  // it has passed. This return also covers a null goods pointer, which the lines below index
  // without a test.
  if (present == 0) {
    draw_time_until(std::max<int64_t>(0, party.restock_time[house] - party.game_time));
    return;
  }
  const int slot = goods_slot_under_cursor(kind);
  if (slot < 0 || goods[slot].is_empty() || !p) return;
  const char* text = nullptr;
  if (stealing) {
    text = plat::cp1251<"Украсть %24">();
  } else {
    int price = 0;
    const int row = p->appraise_for_shop(goods[slot], kind, house, 2, &price);
    // The appraisal's result picks the row of the merchant's texts; the clamp keeps it inside the
    // table.
    text = merchant_texts[MERCHANT_BUY][std::clamp(row, 0, kMerchantRows - 1)];
  }
  if (text) draw_comment(expand_text_placeholders(text, active_player, &goods[slot], house, 2));
}

// Serves selling, identifying and repairing over the same inventory picture. Selling is the
// default; the other two states replace the price kind and the text column, which must change
// together.
void draw_pack_screen(int kind, int house) {
  draw_inventory(active_player);
  const int state = house_screen.house_dialog_state;
  draw_house_bottom_line(state == HOUSE_OPTION_SELL       ? plat::cp1251<"Выберите предмет для продажи">()
                         : state == HOUSE_OPTION_IDENTIFY ? plat::cp1251<"Выберите предмет для опознания">()
                                                          : plat::cp1251<"Выберите предмет для починки">(),
                         kWhite);
  if (!check_active_player_can_act()) return;
  Player* p = active_member();
  const int cell = cell_under_cursor();
  // Without an active member or a cell the slot is 0, and the return below comes before p is used.
  const int slot = p && cell >= 0 ? p->item_at_cell(cell) : 0;
  if (slot == 0) return;
  const Item& item = p->items[slot - 1];
  const char* text = nullptr;
  int price_kind = 3, column = MERCHANT_SELL;
  if (state == HOUSE_OPTION_IDENTIFY) {
    // An identified item gets a plain text with no appraisal, as there is nothing left to sell the
    // player.
    if (item.flags & ITEM_IDENTIFIED) {
      draw_comment(expand_text_placeholders("%24", active_player, &item, house, 4));
      return;
    }
    price_kind = 4;
    column = MERCHANT_IDENTIFY;
  } else if (state == HOUSE_OPTION_REPAIR) {
    // An unbroken item gets no comment at all.
    if (!(item.flags & ITEM_BROKEN)) return;
    price_kind = 5;
    column = MERCHANT_REPAIR;
  }
  int price = 0;
  const int row = p->appraise_for_shop(item, kind, house, price_kind, &price);
  text = merchant_texts[column][std::clamp(row, 0, kMerchantRows - 1)];
  if (text) draw_comment(expand_text_placeholders(text, active_player, &item, house, price_kind));
}

// Common to the four shops, which differ here only in the kind handed on. State 1 is the menu; a
// state without a case draws nothing.
void draw_shop(int kind) {
  const int house = current_house();
  switch (house_screen.house_dialog_state) {
    case 1:
      if (!check_active_player_can_act()) return;
      draw_house_option_labels({std::begin(kMenuLabels), std::end(kMenuLabels)}, rgb_to_pixel16(225, 205, 35));
      return;
    case HOUSE_OPTION_EQUIPMENT: {
      draw_inventory(active_player);
      if (!check_active_player_can_act()) return;
      std::vector<const char*> labels;
      for (int option : shop_inventory_options(kind)) labels.push_back(option_label(option));
      draw_house_option_labels(labels, rgb_to_pixel16(225, 205, 35));
      return;
    }
    case HOUSE_OPTION_BUY_STANDARD:
    case HOUSE_OPTION_BUY_SPECIAL:
      draw_goods(kind, house);
      return;
    case HOUSE_OPTION_SELL:
    case HOUSE_OPTION_IDENTIFY:
    case HOUSE_OPTION_REPAIR:
      draw_pack_screen(kind, house);
      return;
    case HOUSE_OPTION_LEARN_SKILLS:
      draw_learn_skill_screen(kind);
      return;
    default:
      return;
  }
}

}  // namespace

void learn_house_skill(int skill) {
  const int house = current_house();
  const House* record = current_house_record();
  Player* p = active_member();
  if (!record || !p) return;
  // The price comes from the same function and the same house value as the one shown by
  // draw_learn_skill_screen, so both must change together. learn_skill decides the outcome; the
  // switch only reports it.
  const int price = skill_lesson_price(record->a, *p);
  switch (learn_skill(*p, skill, price)) {
    case Lesson::refused:
      return;
    case Lesson::too_little_gold: {
      const int kind = house_screen.current_house_kind;
      show_status_message(plat::cp1251<"У вас не хватает золота">(), 2);
      play_house_sound(house, kind == HOUSE_TAVERN || kind == HOUSE_TRAINING_GROUND ? 4 : 2);
      return;
    }
    case Lesson::learnt:
      house_screen.traded_this_visit = 1;
      react(*p, 78);
      return;
  }
}

void draw_learn_skill_screen(int kind) {
  if (!check_active_player_can_act() || !font_arrus) return;
  const House* record = current_house_record();
  Player* p = active_member();
  if (!record || !p) return;
  std::vector<const char*> labels;
  bool any = false;
  for (int option : learn_skill_options(kind, current_house())) {
    const int skill = option - HOUSE_OPTION_LEARN_FIRST;
    // A skill is offered only if the class may have it and its level is still 0, so it disappears
    // from the list once learnt.
    const bool offered = p->class_may_have_skill(skill) && p->skills[skill] == 0;
    // A skill that isn't offered still takes its place as a null, so the labels keep the order and
    // count of the options.
    labels.push_back(offered ? learn_skill_label(option) : nullptr);
    any = any || offered;
  }
  const FontWindow column = FontWindow::of(483, 0, 148, 480);
  char text[300];
  if (!any) {
    // The class number is checked against 36 before it indexes the names, and a missing name
    // becomes an empty text, since %s must not be given null.
    const char* class_name = p->player_class < 36 && class_names[p->player_class] ? class_names[p->player_class] : "";
    _snprintfex(text, sizeof text,
                plat::cp1251<"Советую вам %s %s поискать знания еще где-нибудь\n \nБольше ничего не могу предложить.">(),
                p->name, class_name);
    const int height = font_arrus->text_height(text, column, 0);
    font_arrus->draw_centered(column, 0, (174 - height) / 2 + 138, kWhite, text, 3);
    draw_learn_skill_labels(labels, rgb_to_pixel16(225, 205, 35));
    return;
  }
  _snprintfex(text, sizeof text, plat::cp1251<"Стоимость навыка: %lu">(),
              static_cast<unsigned long>(skill_lesson_price(record->a, *p)));
  font_arrus->draw_centered(column, 0, 146, kWhite, text, 3);
  draw_learn_skill_labels(labels, rgb_to_pixel16(225, 205, 35));
}

GoodsPlace goods_position(int kind, int slot, int w, int h, int offset) {
  switch (kind) {
    // Weapons hang in columns 70 apart, each centred on its column: slot 2 with width 40 gives x =
    // 60 + 140 - 20 = 180.
    case HOUSE_WEAPON_SHOP: return {60 + 70 * slot - w / 2, 30 + offset};
    case HOUSE_ARMOUR_SHOP:
      // The first four pieces stand with their bottom edge at y 98; the rest hang with their top
      // edge at 126, counted from slot 4 again.
      if (slot < 4) return {86 - w / 2 + 105 * slot, 98 - h};
      return {90 - w / 2 + 105 * (slot - 4), 126};
    default: {
      // Two shelves of six, with the pictures' feet on y 152 or 306. Slot 7, 30 wide and 50 high,
      // is place 1 of the lower shelf: x = 75 + 40 - 15 = 100, y = 306 - 50 = 256.
      const int j = slot % 6;
      int x = 75 * j + 40 - w / 2;
      // Wide pictures at the ends are pushed inwards: the first never starts left of 18, and the
      // last has its right edge at 457 at most.
      if (j == 0) x = std::max(x, 18);
      if (j == 5) x = std::min(x, 457 - w);
      const int shelf = slot < 6 ? 152 : 306;
      return {x, h >= shelf ? 0 : shelf - h};
    }
  }
}

int inventory_cell_at(int x, int y) {
  // Positions left of or above the grid must be refused here, because integer division rounds
  // towards zero and would put them in the first column or row.
  if (x < 14 || x > 461 || y < 17) return -1;
  // Cells are 32 pixels square, 14 to a row: x 100, y 60 is row 1, column 2, so cell 16. The limit
  // of 126 makes nine rows, so y 305 and below is outside.
  const int cell = ((y - 17) / 32) * 14 + (x - 14) / 32;
  return cell >= 0 && cell < 126 ? cell : -1;
}

void handle_shop_click() {
  if (ui_state == UI_HOUSE_SUBSCREEN) return;  // the character inventory takes it
  const House* record = current_house_record();
  Player* p = active_member();
  if (!record) return;
  // A click while the member can't act gets the refusal sound, whatever the screen; only then is
  // the state looked at, so the handlers can take a valid member for granted.
  if (!check_active_player_can_act() || !p) {
    play(kSoundRefused);
    return;
  }
  const int house = current_house();
  const int kind = house_screen.current_house_kind;
  switch (house_screen.house_dialog_state) {
    case HOUSE_OPTION_BUY_STANDARD:
    case HOUSE_OPTION_BUY_SPECIAL: buy(kind, house, *record, *p); break;
    case HOUSE_OPTION_SELL: sell(house, *p); break;
    case HOUSE_OPTION_IDENTIFY: service(house, *record, *p, false); break;
    case HOUSE_OPTION_REPAIR: service(house, *record, *p, true); break;
    case HOUSE_OPTION_BUY_SPELLS: buy_guild_book(); break;
    default: break;
  }
}

void draw_weapon_shop() { draw_shop(HOUSE_WEAPON_SHOP); }
void draw_armour_shop() { draw_shop(HOUSE_ARMOUR_SHOP); }
void draw_magic_shop() { draw_shop(HOUSE_MAGIC_SHOP); }
void draw_alchemist() { draw_shop(HOUSE_ALCHEMIST); }
