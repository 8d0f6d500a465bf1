// The tavern card game's two pictures in the icons archive: "layout.pcx", the 640 x 480 table
// (background, side panels and their labels), and "sprites.pcx": the discard mark, the name
// plates, the card back, the tower body and roof, the wall, their bases and banners, the large
// producer digits, the small resource digits in each resource's colours, and one face per card
// drawn from its row of the card table (name, cost, effect in short). Every rectangle comes from
// the game's own header (cards/CardArt.h), so the pictures and the game always agree.
#pragma once
#include <string>
#include <vector>

#include "datagen/image.h"

namespace datagen {

Image make_card_layout();
Image make_card_sprites();
// The lines of a card's face that tell its effect (at most 15 characters each).
std::vector<std::string> card_effect_lines(int card);

}  // namespace datagen
