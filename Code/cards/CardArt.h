// Where the card game's pictures lie inside "sprites.pcx" and where they go on the 640 x 480
// table ("layout.pcx" is the whole background). Header-only: the game draws from these rectangles
// and datagen paints the pictures into them, so the two always agree.
//
// Rectangles are left, top, right, bottom with right and bottom exclusive (width = right - left).
// The colour key of the colour-keyed pictures is pure blue (0, 0, 255).
#pragma once
#include <cstdint>

struct CardArtRect {
  int32_t left, top, right, bottom;
  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
};

constexpr int kCardWidth = 96;
constexpr int kCardHeight = 128;
constexpr int kCardTableWidth = 640;
constexpr int kCardTableHeight = 480;

// A card face: picture p lies in the rows of ten below y 220.
constexpr CardArtRect card_face_rect(int picture) {
  return {96 * (picture % 10), 128 * (picture / 10) + 220, 96 * (picture % 10) + 96, 128 * (picture / 10) + 348};
}
// The back of a card (the computer's hand, the deck).
constexpr CardArtRect kCardBackRect{192, 0, 288, 128};
// The mark laid over a discarded card on the table (colour-keyed).
constexpr CardArtRect kDiscardMarkRect{0, 0, 96, 128};
// The two name plates (copied) and where they go.
constexpr CardArtRect kNamePlateRect[2] = {{96, 0, 186, 26}, {96, 30, 186, 56}};
constexpr int kNamePlateX[2] = {2, 548};
constexpr int kNamePlateY = 8;
// The tower: its body (45 wide, copied from the top down by the tower's height) and its roof
// (colour-keyed, above the body).
constexpr CardArtRect kTowerBodyRect{290, 0, 335, 200};
constexpr CardArtRect kTowerRoofRect{340, 0, 407, 94};
// The wall (24 wide, colour-keyed from the top down by the wall's height).
constexpr CardArtRect kWallRect{410, 0, 434, 200};
// The six colour-keyed pieces of the static pass: the towers' and walls' bases and two banners.
constexpr CardArtRect kTowerBaseRect{440, 0, 507, 20};
constexpr CardArtRect kWallBaseRect{440, 24, 480, 36};
constexpr CardArtRect kBannerRect{510, 0, 570, 40};
constexpr int kTowerBaseX[2] = {91, 483};
constexpr int kWallBaseX[2] = {169, 431};
constexpr int kBannerX[2] = {20, 560};
constexpr int kBannerY = 300;
// The large digits of the producer levels: digit d at (580 + 22 d, 0), 22 x 30.
constexpr int kBigDigitWidth = 22;
constexpr int kBigDigitHeight = 30;
constexpr CardArtRect big_digit_rect(int digit) { return {580 + 22 * digit, 0, 602 + 22 * digit, 30}; }
// The small digits of the resources, one row per resource (0 bricks, 1 gems, 2 beasts) in its own
// colours: digit d of resource r at (580 + 12 d, 34 + 18 r), 12 x 16.
constexpr int kSmallDigitWidth = 12;
constexpr int kSmallDigitHeight = 16;
constexpr CardArtRect small_digit_rect(int resource, int digit) {
  return {580 + 12 * digit, 34 + 18 * resource, 592 + 12 * digit, 50 + 18 * resource};
}

// The smallest "sprites.pcx" that holds every rectangle above and the 89 card pictures.
constexpr int kCardSpritesWidth = 960;
constexpr int kCardSpritesHeight = 128 * 8 + 348;  // the last row of faces (pictures 80-88) ends here

// ---- places on the table ----

// The tower's and the wall's ground line and the largest heights.
constexpr int kCardGroundY = 297;
constexpr int kTowerX[2] = {102, 494};
constexpr int kRoofX[2] = {91, 483};
constexpr int kWallX[2] = {177, 439};
constexpr int kTowerMaxHeight = 200;
// Where a card is played to, where drawn cards come from, and the hand's row.
constexpr int kCardCentreX = 272, kCardCentreY = 173;
constexpr int kDeckX = 120, kDeckY = 18;
constexpr int kHandY = 327;
