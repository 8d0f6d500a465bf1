// The party-creation screen's pictures, drawn by code: the background "makeme.pcx" (640 x 480: four
// member columns with their portrait niches, the class and skill panels, the points box and the
// OK and Clear buttons painted in), the frame "MAKETOP" over it (index 0 transparent, open over
// the sky band and the panels), the scrolling sky "MAKESKY" (640 x 18), the class icons
// "IC_KNIGHT" ... "IC_SORC" (56 x 44), the arrows "arrowl1"-"arrowl19" and "arrowr1"-"arrowr19"
// (12 x 16, glowing as the frame number falls), the buttons "buttminu" and "buttplus" (20 x 35),
// and "presleft" and "presrigh" (11 x 13).
#pragma once
#include <vector>

#include "datagen/image.h"
#include "datagen/texture.h"

namespace datagen {

Image make_creation_background();
// Every texture of the screen, named.
std::vector<NamedTexture> make_creation_pictures();

}  // namespace datagen
