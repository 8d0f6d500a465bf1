/*
 * Finds what lies under the pointer in a house screen and shows its details. Shop goods and guild
 * books are found by the slot number stamped in the screen's z-buffer, pack items by their
 * inventory cell; the house kind and dialog state decide which lookup runs. Items go to the
 * general item popup, while a spell book gets a framed box drawn here, whose text is built first
 * because its height sets the size of the box.
 */
#include "interface/HousePopups.h"

#include <algorithm>
#include <cstdio>

#include "creatures/SpellQueue.h"
#include "engine/data/Font.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "interface/HouseOptions.h"
#include "interface/HouseScreen.h"
#include "interface/InfoPopups.h"
#include "interface/RightClickPopup.h"
#include "interface/ShopScreens.h"
#include "interface/UiDraw.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/ServiceRules.h"
#include "party/ShopGoods.h"

namespace {

constexpr int kFirstBook = 400, kLastBook = 498;
// The order must match mastery_texts, since spell_book_text pairs label and text by index.
constexpr int kMasteryLabels[4] = {431, 433, 432, 96};  // normal, expert, master, grand master
constexpr int kCostLabel = 522;                         // "Стоимость"
constexpr int kSpellsPerSchool = 11;
constexpr int kFirstMagicSkill = 12;

// Returns 0 when there is no pointer position or buffer, or the pointer is off the screen. Slots
// are stamped from 1, so callers reject 0 as no item.
uint32_t id_under_cursor() {
  int x = 0, y = 0;
  if (!mouse_position(x, y) || !screen.zbuffer || x < 0 || y < 0 || x >= screen.width || y >= screen.height) return 0;
  return screen.zbuffer[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)];
}

// The active member's pack item in the cell under the pointer, null when none.
const Item* pack_item_under_cursor() {
  if (active_player < 1 || active_player > Party::kMembers) return nullptr;
  int x = 0, y = 0;
  if (!mouse_position(x, y)) return nullptr;
  const int cell = inventory_cell_at(x, y);
  if (cell < 0) return nullptr;
  const Player& p = *player_slots[active_player];
  // The slot counts from 1, so 0 means an empty cell and the record is at slot - 1.
  const int slot = p.item_at_cell(cell);
  if (slot < 1 || slot > Player::kInventorySlots || p.items[slot - 1].id <= 0) return nullptr;
  return &p.items[slot - 1];
}

// The guild book stamped under the pointer (its slot + 1), null when none.
const Item* book_under_cursor(int house) {
  const uint32_t v = id_under_cursor();
  // The buffer may hold values that are no book slot, so the range is checked before indexing.
  if (v < 1 || v > uint32_t(Party::kShopSlots)) return nullptr;
  const Item* books = guild_books_of(house);
  if (!books || books[v - 1].is_empty()) return nullptr;
  return &books[v - 1];
}

}  // namespace

const Item* shop_goods_stamped(uint32_t v, bool special) {
  const int kind = house_screen.current_house_kind;
  if (v < 1 || v > uint32_t(shop_goods_count(kind))) return nullptr;
  const Item* goods = shop_goods(current_house(), special);
  if (!goods || goods[v - 1].is_empty()) return nullptr;
  return &goods[v - 1];
}

void show_house_item_popup() {
  const int kind = house_screen.current_house_kind;
  const int state = house_screen.house_dialog_state;
  if (kind < HOUSE_WEAPON_SHOP || kind > HOUSE_MIRROR_GUILD) return;
  if (kind <= HOUSE_ALCHEMIST) {
    const Item* item = nullptr;
    if (state == HOUSE_OPTION_BUY_STANDARD || state == HOUSE_OPTION_BUY_SPECIAL) {
      item = shop_goods_stamped(id_under_cursor(), state == HOUSE_OPTION_BUY_SPECIAL);
    } else if (state == HOUSE_OPTION_SELL || state == HOUSE_OPTION_IDENTIFY || state == HOUSE_OPTION_REPAIR ||
               state == HOUSE_OPTION_EQUIPMENT) {
      item = pack_item_under_cursor();
    }
    // The popup may identify or repair what it shows: the goods and the pack are the party's own
    // (mutable) records, only looked up through const pointers.
    if (item) show_item_info(const_cast<Item&>(*item));
    return;
  }
  if (state != HOUSE_OPTION_BUY_SPELLS) return;
  if (const Item* book = book_under_cursor(current_house())) show_spell_book_info(book->id);
}

std::string spell_book_text(int book_id, int widest_label) {
  if (book_id < kFirstBook || book_id > kLastBook) return {};
  // Book 400 maps to entry 1, so spell entries are counted from 1.
  const SpellDescription& spell = spell_descriptions[book_id - kFirstBook + 1];
  const int a = widest_label + 3, b = widest_label + 10;
  auto text = [](const char* s) { return s ? s : ""; };
  char buffer[4096];
  _snprintfex(buffer, sizeof buffer,
              "%s\n\n%s\t%03d:\t%03d%s\t000\n%s\t%03d:\t%03d%s\t000\n%s\t%03d:\t%03d%s\t000\n%s\t%03d:\t%03d%s",
              text(spell.description), game_text(kMasteryLabels[0]), a, b, text(spell.mastery_texts[0]),
              game_text(kMasteryLabels[1]), a, b, text(spell.mastery_texts[1]), game_text(kMasteryLabels[2]), a, b,
              text(spell.mastery_texts[2]), game_text(kMasteryLabels[3]), a, b, text(spell.mastery_texts[3]));
  return buffer;
}

void show_spell_book_info(int book_id) {
  if (book_id < kFirstBook || book_id > kLastBook || !font_smallnum || !font_arrus) return;
  const int spell_id = book_id - kFirstBook + 1;
  const SpellDescription& spell = spell_descriptions[spell_id];
  int widest = 0;
  for (int label : kMasteryLabels) widest = std::max(widest, font_smallnum->text_width(game_text(label)));
  const std::string text = spell_book_text(book_id, widest);

  int mx = 0, my = 0;
  mouse_position(mx, my);
  const int x = 90, width = 460;
  // The box opens below the pointer until y 320, where its top is 350; from 321 on it jumps to 30
  // to stay on screen.
  const int y = my >= 321 ? 30 : my + 30;
  // Box-relative: the name at (120, 12), the text at (120, 44), the left column 108 wide from 12.
  const FontWindow text_area = FontWindow::of(x + 119, 0, width - 24 - 107, 480);
  // The text starts 44 below the box top, and the other 24 of the 68 are left beneath it.
  const int height = std::max(150, font_smallnum->text_height(text.c_str(), text_area, 0) + 68);
  // The screen's bottom edge wins over the minimum height: with its top at 350 the box is only 129
  // high.
  const int box_height = std::min(height, 479 - y);
  draw_framed_box(x, y, width, box_height);

  const FontWindow inner = FontWindow::of(x + 12, y + 12, width - 24, box_height - 24);
  const uint16_t yellow = rgb_to_pixel16(255, 255, 155);
  if (spell.name) font_arrus->draw_text(inner, 108, 0, yellow, spell.name);
  // The width is the one used for measuring; a different one would wrap the lines differently and
  // make the height wrong.
  font_smallnum->draw_text(FontWindow::of(text_area.left, inner.top, text_area.width, inner.height), 1, 32, 0,
                           text.c_str());
  const FontWindow column = FontWindow::of(inner.left, inner.top, 108, inner.height);
  // Books run in blocks of eleven per school: book 411 gives school 1 and so skill 13.
  const int school = (book_id - kFirstBook) / kSpellsPerSchool;
  if (const char* skill = skill_names[kFirstMagicSkill + school])
    font_arrus->draw_text(column, font_arrus->center_x(108, skill), 63, 0, skill);
  char cost[128];
  _snprintfex(cost, sizeof cost, "%s\n%d", game_text(kCostLabel), int(spell_info[spell_id].cost[0]));
  // The label and the number take two lines, so the text starts two line heights above the bottom
  // of the inner area.
  font_arrus->draw_centered(column, 0, inner.height - 2 * font_arrus->line_height(), 0, cost, 3);
}
