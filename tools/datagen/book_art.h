// The book window's pictures (icons archive), as far as the beacon and town-portal pages draw
// them: "sbmap" (the open book, 460 x 344, drawn at (8, 8) under both beacon modes), "lb_bordr"
// (the 96 x 72 frame round a 92 x 68 beacon slot, hollow), "tab-an-6a" and "tab-an-6b" (the beacon
// book's two mode tabs, 39 x 36: the pressed one, red, shows the mode in use; the other at rest), "mapbordr" (the frame round the
// automap, hollow), "townport" (the town-portal map, 460 x 344, drawn at (8, 8)) and the six
// destination pictures "tpbrindly", "tpelf", "tpwarlock", "tpisland", "tpheaven", "tphell", each
// the size of its place on the map: the map's piece there with a lit town in a golden oval (no
// pixel is 0, so the mask the game stamps from it is its whole place).
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

// Every book picture: the above, then make_journal_pictures'.
std::vector<NamedTexture> make_book_pictures();
// The journal pages' pictures: the pages "sbquiknot" (quests), "sbautnot" (autonotes),
// "sbplayrnot" (history) and "sbdate-time" (calendar, a moon in a night window), 460 x 344, each
// the open book with a ribbon of its own colour; "divbar" (the divider under an entry, 260 x 9);
// the page tabs, raised ones 50 x 34 ("...b", "...on") and pushed-in ones 40 x 34 ("...a",
// "...off"): "tab-an-7a"/"7b" (next page, a down arrow), the autonote categories' "tab-an-1a" ...
// "tab-an-8b" (1, 2, 3, 5, 4, 8: potions red, fountains blue, obelisks grey, the seer violet,
// other notes green, teachers amber), the map's "zoom-on"/"zoom-off" (+), "zoot-on"/"zoot-off"
// (-) and "tabNon" ... "tabWoff" (arrows).
std::vector<NamedTexture> make_journal_pictures();

// Where the destinations sit on the screen (the map is drawn at (8, 8)): x, y, width, height.
struct BookDestination {
  const char* name;
  int x, y, width, height;
};
extern const BookDestination kTownPortalPictures[6];

}  // namespace datagen
