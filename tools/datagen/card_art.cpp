/*
 * Paints the card game's table and its sprite sheet with plain rectangles, discs and text.
 * make_card_sprites starts from a sheet filled with the key colour, paints each piece into its own
 * rectangle, and leaves the card faces to draw_face. That takes name, kind and cost from
 * card_definitions and its effect text from card_effect_lines, which combines condition_text and
 * block_lines. Later painting covers earlier painting, so the order of calls inside each picture
 * matters.
 */
#include "datagen/card_art.h"

#include <algorithm>
#include <cstdlib>

#include "cards/CardArt.h"
#include "cards/CardTable.h"

namespace datagen {

namespace {

// The colour key of the colour-keyed pieces.
constexpr Rgb kKey{0, 0, 255};

// A kind's colours: face, border, ink.
struct KindColours {
  Rgb face, border, dark;
};
// Any kind other than brick and gem gets the green set, so an unknown kind still yields a drawable
// face.
KindColours kind_colours(int kind) {
  switch (kind) {
    case CARD_KIND_BRICK: return {{214, 170, 150}, {150, 50, 30}, {90, 25, 10}};
    case CARD_KIND_GEM: return {{170, 190, 220}, {40, 80, 170}, {20, 35, 90}};
    default: return {{170, 205, 160}, {40, 120, 50}, {20, 60, 20}};
  }
}

// The resources' digit colours (bricks, gems, beasts).
constexpr Rgb kResourceInk[3] = {{240, 110, 70}, {120, 200, 255}, {120, 230, 110}};

// Turns a rectangle held as edges into the corner and size that fill_rect takes. The loops in this
// file treat right and bottom as exclusive.
void fill(Image& img, const CardArtRect& r, Rgb c) { img.fill_rect(r.left, r.top, r.width(), r.height(), c); }

// Stone courses: rows of blocks with mortar lines.
void stones(Image& img, const CardArtRect& r, int block_w, int block_h, Rgb stone, Rgb mortar) {
  // Mortar goes down first over the whole rectangle; each block then leaves one pixel free at its
  // top and left, and those gaps are the mortar lines.
  fill(img, r, mortar);
  for (int y = r.top, row = 0; y < r.bottom; y += block_h, ++row)
    for (int x = r.left - (row % 2 ? block_w / 2 : 0); x < r.right; x += block_w) {
      // Odd rows start half a block to the left of the rectangle, so their first block is clipped
      // here to keep the paint inside; the last block and the last course are clipped the same
      // way.
      const int x0 = std::max(x + 1, r.left), x1 = std::min(x + block_w, r.right);
      const int y1 = std::min(y + block_h, r.bottom);
      // A repeatable shade from 0 to 4 instead of a random one: column 2 in row 1 gives 14 + 13 =
      // 27, remainder 2, so the stone is mixed 2/20 with black.
      const int shade = ((x / block_w) * 7 + row * 13) % 5;
      // Clipping can leave nothing of a block, for instance when the last course is one pixel high
      // and is all mortar.
      if (x1 > x0 && y1 > y + 1) img.fill_rect(x0, y + 1, x1 - x0, y1 - y - 1, mix(stone, {0, 0, 0}, shade, 20));
    }
}

// Lettering in lines no wider than `width` (words wrapped), at most `max_lines`; returns the lines.
std::vector<std::string> wrap(const std::string& text, int width, int max_lines) {
  std::vector<std::string> lines;
  std::string line, word;
  const size_t per_line = size_t(width / Image::kGlyphAdvance);
  auto flush_word = [&] {
    if (word.empty()) return;
    // The 1 is the joining space. With 10 characters per line, "TOWER" and "WALL" make exactly 10
    // and share a line, while "TOWER" and "GUARD" make 11 and are split.
    if (!line.empty() && line.size() + 1 + word.size() > per_line) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    // A word longer than a whole line is cut to per_line characters, not carried over, so no line
    // can exceed the width.
    line.append(word, 0, per_line);
    word.clear();
  };
  for (char c : text) {
    // Repeated spaces collapse, because flushing an empty word does nothing.
    if (c == ' ') flush_word();
    else word += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  }
  // The last word has no space after it to flush it, and the last line is still unsaved at this
  // point.
  flush_word();
  if (!line.empty()) lines.push_back(line);
  if (int(lines.size()) > max_lines) lines.resize(size_t(max_lines));
  return lines;
}

// Indexed by the quantity's position within one side's run of CardEffect::v, so the order here
// must follow the order there.
const char* kQuantityNames[kCardQuantities] = {"QUARRY", "MAGIC", "DUNGEON", "BRICKS", "GEMS",
                                               "BEASTS", "DAMAGE", "WALL", "TOWER"};

// The table has 21 entries, and card_effect_lines also tests for conditions above 20. A new
// condition text needs both limits raised.
const char* condition_text(uint32_t condition) {
  static const char* kTexts[21] = {"",           "",           "IF QUARRY LESS", "IF MAGIC LESS",  "IF DUNGEON LESS",
                                   "IF QUARRY SAME", "IF MAGIC SAME", "IF DUNGEON SAME", "IF QUARRY MORE",
                                   "IF MAGIC MORE",  "IF DUNGEON MORE", "IF NO WALL",  "IF WALL STANDS",
                                   "IF FOE NO WALL", "IF FOE WALL",  "IF WALL LESS",   "IF TOWER LESS",
                                   "IF WALLS SAME",  "IF TOWERS SAME", "IF WALL MORE", "IF TOWER MORE"};
  return condition <= 20 ? kTexts[condition] : "";
}

// Appends to out without clearing it, so a caller can put a condition line in front. A block
// without effects appends nothing.
void block_lines(const CardEffect& e, std::vector<std::string>& out) {
  if (e.v[CARD_PLAY_AGAIN]) out.push_back("PLAY AGAIN");
  if (e.v[CARD_DRAW]) out.push_back("DRAW " + std::to_string(e.v[CARD_DRAW]));
  static const char* kSides[3] = {"", "FOE ", "ALL "};
  for (int side = 0; side < 3; ++side)
    for (int q = 0; q < kCardQuantities; ++q) {
      // The values lie in three runs of kCardQuantities each: own side, foe, everyone. Side 1 with
      // q 7 is the foe's wall, and a value of -5 there reads "FOE WALL -5".
      const int v = e.v[CARD_OWN + side * kCardQuantities + q];
      if (!v) continue;
      std::string line = std::string(kSides[side]) + kQuantityNames[q];
      // CARD_EQUALISE is a marker, not an amount, so it must be caught before the value is printed
      // as a number.
      if (v == CARD_EQUALISE) line += side == 0 ? " TO FOE" : side == 1 ? " TO MINE" : " TO TOP";
      else (line += ' ') += std::to_string(v);
      out.push_back(line);
    }
}

void draw_face(Image& img, int card) {
  const CardDefinition& c = card_definitions[card];
  // The place on the sheet follows the row's picture number, not the card's index, so reordering
  // the table does not move the faces.
  const CardArtRect r = card_face_rect(c.picture);
  const KindColours k = kind_colours(c.kind);
  fill(img, r, k.face);
  img.frame_rect(r.left, r.top, r.width(), r.height(), 2, k.border);
  // The name, on a band.
  img.fill_rect(r.left + 2, r.top + 2, r.width() - 4, 19, mix(k.face, k.border, 1, 3));
  const std::vector<std::string> name = wrap(c.name, r.width() - 4, 2);
  for (size_t i = 0; i < name.size(); ++i) {
    const int w = Image::text_width(name[i], 1);
    // Two lines start 4 and 12 pixels below the top; a single line is moved down to 8 to sit in
    // the middle of the band.
    img.text(r.left + (r.width() - w) / 2, r.top + 4 + int(i) * 8 + (name.size() == 1 ? 4 : 0), name[i], 1, k.dark);
  }
  // The emblem: a few discs and bars that differ from card to card.
  const int cx = r.left + r.width() / 2, cy = r.top + 42;
  img.fill_rect(r.left + 6, r.top + 23, r.width() - 12, 38, mix(k.face, {255, 255, 255}, 1, 3));
  // The product wraps in unsigned arithmetic, so each card gets the same emblem on every run. With
  // 32-bit unsigned, card 1's first disc lands at (cx - 14, cy - 6) with radius 5.
  const unsigned seed = unsigned(card) * 2654435761u;
  for (int i = 0; i < 4; ++i) {
    const int dx = int((seed >> (i * 5)) % 50) - 25, dy = int((seed >> (i * 7 + 3)) % 24) - 12;
    img.fill_disc(cx + dx, cy + dy, 4 + int((seed >> (i * 3)) % 6), mix(k.border, k.face, i, 5));
  }
  // The effect.
  const std::vector<std::string> lines = card_effect_lines(card);
  // Six lines at 9 pixels each start between 64 and 109 below the top, which keeps them above the
  // cost band. Further lines are not drawn.
  for (size_t i = 0; i < lines.size() && i < 6; ++i) img.text(r.left + 4, r.top + 64 + int(i) * 9, lines[i], 1, k.dark);
  // The cost.
  const int cost = c.cost[0] + c.cost[1] + c.cost[2];
  const char* kCostNames[4] = {"", "BRICKS", "GEMS", "BEASTS"};
  // The three costs are summed and named after the card's kind, which suits rows that charge one
  // resource. The kind indexes kCostNames unchecked and must be 0 to 3.
  const std::string cost_text = std::to_string(cost) + " " + kCostNames[c.kind];
  img.fill_rect(r.left + 2, r.bottom - 14, r.width() - 4, 12, mix(k.face, k.border, 1, 2));
  img.text(r.left + r.width() - 4 - Image::text_width(cost_text, 1), r.bottom - 12, cost_text, 1, {255, 255, 240});
}

void draw_digit(Image& img, const CardArtRect& r, int digit, int scale, Rgb ink) {
  // Clears the cell to the key, so that only the digit and its shadow show. The digit must be 0 to
  // 9, as it is added to '0'.
  fill(img, r, kKey);
  const std::string s(1, char('0' + digit));
  const int w = Image::text_width(s, scale), h = Image::kGlyphHeight * scale;
  const int x = r.left + (r.width() - w) / 2, y = r.top + (r.height() - h) / 2;
  // The shadow is drawn first, one pixel down and right, so the ink covers all but its edge.
  img.text(x + 1, y + 1, s, scale, {20, 16, 10});
  img.text(x, y, s, scale, ink);
}

}  // namespace

std::vector<std::string> card_effect_lines(int card) {
  const CardDefinition& c = card_definitions[card];
  std::vector<std::string> lines;
  // The second effect block is the "otherwise" part, so a card whose condition never holds shows
  // just that, without a condition line.
  if (c.condition == CARD_NEVER) {
    block_lines(c.effect[1], lines);
  } else if (c.condition == CARD_ALWAYS || c.condition > 20) {
    block_lines(c.effect[0], lines);
  } else {
    lines.push_back(condition_text(c.condition));
    block_lines(c.effect[0], lines);
    // Collected apart so that "ELSE" appears only if the second block has something to say.
    std::vector<std::string> otherwise;
    block_lines(c.effect[1], otherwise);
    if (!otherwise.empty()) {
      lines.push_back("ELSE");
      lines.insert(lines.end(), otherwise.begin(), otherwise.end());
    }
  }
  if (!c.discardable) lines.push_back("KEEP IN HAND");
  return lines;
}

Image make_card_layout() {
  Image img(kCardTableWidth, kCardTableHeight);
  // The sky and the ground.
  for (int y = 0; y < kCardGroundY; ++y)
    img.fill_rect(0, y, kCardTableWidth, 1, mix({30, 40, 80}, {150, 120, 110}, y, kCardGroundY));
  for (int y = kCardGroundY; y < kCardTableHeight; ++y)
    img.fill_rect(0, y, kCardTableWidth, 1, mix({70, 90, 40}, {40, 30, 20}, y - kCardGroundY, 40));
  // The hand's row: a dark board.
  img.fill_rect(0, kHandY - 10, kCardTableWidth, kCardTableHeight - kHandY + 10, {46, 32, 22});
  img.frame_rect(0, kHandY - 10, kCardTableWidth, kCardTableHeight - kHandY + 10, 2, {90, 64, 40});
  // The side panels with the producers' and resources' labels.
  static const char* kProducers[3] = {"QUARRY", "MAGIC", "DUNGEON"};
  static const char* kResources[3] = {"BRICKS", "GEMS", "BEASTS"};
  // These panel positions are literals, so a change in CardArt.h does not move them. Each panel is
  // 90 wide and stays 2 pixels from its screen edge: 548 + 90 = 638.
  static constexpr int kPanelX[2] = {2, 548};
  static constexpr int kProducerY[3] = {92, 164, 236};
  for (int side = 0; side < 2; ++side) {
    img.fill_rect(kPanelX[side], 40, 90, 250, {52, 40, 34});
    img.frame_rect(kPanelX[side], 40, 90, 250, 2, {120, 96, 60});
    for (int i = 0; i < 3; ++i) {
      const int y = kProducerY[i];
      // Each tinted box runs from y - 22 to y + 30; with rows 72 apart, 20 pixels of panel remain
      // between boxes.
      img.fill_rect(kPanelX[side] + 4, y - 22, 82, 52, mix({52, 40, 34}, kResourceInk[i], 1, 5));
      img.text(kPanelX[side] + 6, y - 20, kProducers[i], 1, {230, 210, 160});
      img.text(kPanelX[side] + 44, y + 18, kResources[i], 1, kResourceInk[i]);
    }
  }
  // The centre where played cards land, and the pile's place.
  img.frame_rect(kCardCentreX - 3, kCardCentreY - 3, kCardWidth + 6, kCardHeight + 6, 1, {200, 180, 120});
  // The outline lies outside the card's area, so a card drawn at the pile's place does not cover
  // it.
  img.frame_rect(kDeckX - 2, kDeckY - 2, kCardWidth + 4, kCardHeight + 4, 1, {90, 80, 70});
  return img;
}

Image make_card_sprites() {
  Image img(kCardSpritesWidth, kCardSpritesHeight, kKey);
  // The discard mark: a red band across the card, the rest keyed.
  for (int i = 0; i < kDiscardMarkRect.height(); ++i) {
    // Multiplying before dividing makes the band slant from the top left to the bottom right; i /
    // height first would give 0 on every row.
    const int x = kDiscardMarkRect.left + i * kDiscardMarkRect.width() / kDiscardMarkRect.height();
    img.fill_rect(x - 4, kDiscardMarkRect.top + i, 8, 1, {200, 30, 20});
  }
  img.fill_rect(kDiscardMarkRect.left + 14, kDiscardMarkRect.top + 58, 68, 12, {200, 30, 20});
  img.text(kDiscardMarkRect.left + 18, kDiscardMarkRect.top + 61, "DISCARD", 1, {255, 240, 220});
  // The name plates.
  for (const CardArtRect& r : kNamePlateRect) {
    fill(img, r, {70, 48, 30});
    img.frame_rect(r.left, r.top, r.width(), r.height(), 2, {170, 130, 70});
  }
  // The card back.
  fill(img, kCardBackRect, {90, 30, 40});
  img.frame_rect(kCardBackRect.left, kCardBackRect.top, kCardWidth, kCardHeight, 3, {200, 160, 80});
  for (int i = 0; i < 5; ++i)
    img.frame_rect(kCardBackRect.left + 10 + 4 * i, kCardBackRect.top + 10 + 4 * i, kCardWidth - 20 - 8 * i,
                   kCardHeight - 20 - 8 * i, 1, mix({200, 160, 80}, {90, 30, 40}, i, 5));
  img.fill_disc(kCardBackRect.left + kCardWidth / 2, kCardBackRect.top + kCardHeight / 2, 12, {200, 160, 80});
  // The tower's body, its roof (a cone on the key) and the wall (stone courses, crenellated).
  stones(img, kTowerBodyRect, 15, 10, {170, 160, 150}, {80, 74, 70});
  fill(img, kTowerRoofRect, kKey);
  for (int y = 0; y < kTowerRoofRect.height(); ++y) {
    // Half the cone's width grows with y from the tip and reaches half the rectangle at the last
    // row.
    const int half = (kTowerRoofRect.width() / 2) * (y + 1) / kTowerRoofRect.height();
    const int cx = kTowerRoofRect.left + kTowerRoofRect.width() / 2;
    img.fill_rect(cx - half, kTowerRoofRect.top + y, 2 * half + 1, 1, mix({180, 40, 40}, {110, 20, 30}, y, 94));
  }
  img.fill_rect(kTowerRoofRect.left + kTowerRoofRect.width() / 2, kTowerRoofRect.top, 1, 12, {60, 40, 30});
  stones(img, kWallRect, 12, 6, {150, 110, 80}, {70, 50, 40});
  // Cuts a 4 x 4 notch out of every 8 pixels by painting the key back, so it has to follow the
  // stones.
  for (int x = kWallRect.left; x < kWallRect.right; x += 8) img.fill_rect(x + 4, kWallRect.top, 4, 4, kKey);
  // The bases and banners.
  stones(img, kTowerBaseRect, 11, 7, {110, 100, 90}, {60, 55, 50});
  stones(img, kWallBaseRect, 10, 6, {110, 100, 90}, {60, 55, 50});
  fill(img, kBannerRect, kKey);
  img.fill_rect(kBannerRect.left + 4, kBannerRect.top, 3, kBannerRect.height(), {90, 70, 40});
  for (int y = 2; y < 30; ++y) {
    // The cloth is longest at row 16 with 48 pixels and shortens by one per row either way, to 34
    // at row 2, which gives it a pointed end.
    const int w = 48 - std::abs(y - 16);
    img.fill_rect(kBannerRect.left + 7, kBannerRect.top + y, w, 1, {200, 170, 40});
  }
  // The digits.
  for (int d = 0; d < 10; ++d) {
    draw_digit(img, big_digit_rect(d), d, 3, {250, 220, 120});
    for (int r = 0; r < 3; ++r) draw_digit(img, small_digit_rect(r, d), d, 2, kResourceInk[r]);
  }
  // The faces.
  for (int card = 0; card < kCardCount; ++card) draw_face(img, card);
  return img;
}

}  // namespace datagen
