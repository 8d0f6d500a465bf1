// The generated outdoor map "out01.odm" and what it needs: the sky textures "plansky1" and
// "plansky3", the animated water frames "wtrtyla" to "wtrtyld", and the 512 x 512 overview
// picture "out01" of the icons archive; also small neighbour maps for tests.
//
// The map: rolling grass with three hills, a plateau in the east behind a cliff too steep to walk
// (a rise of 768 within one cell), a lake with shore tiles (Water2) and a lowered bed, a dirt town
// square around the party's start (12552, 1816), whose ground lies at height 0, roads leaving the
// square to the west (then north), south and east, grass pieces running into the dirt and into
// the water. Three buildings stand in the town: a house with a gable roof, a floor and a door
// facet that carries an event id; a hall with a floor and a ceiling, open to the south, whose
// inner back wall scrolls; and a fountain whose water is a fluid facet, whose column shows an
// animated texture on one side and a scrolling one on another, and whose column top is
// invisible. East of the square runs the town street, and on from the square's west side,
// one closed building per house of the town's list (`town_houses`), its door facing the street;
// the ground under the street is level with the square. Decorations: "Party Start", the four side starts near the map's edges, torches by
// the buildings and trees on the grass. One monster spawn point and one treasure spawn point.
#pragma once
#include <string>
#include <vector>

#include "datagen/odm.h"
#include "datagen/texture.h"

namespace datagen {

OdmMap make_demo_map();

// The town's houses, one line a house: `house` its id in "2dEvents.txt", `event` the event of
// "out01.evt" that enters it (a hint naming the house, then enter_house), `lot` its place on the
// street. House 0 is a gate into another map: its event is written in "out01.txt" itself. Lots
// stand in pairs facing each other across the street: even lots on the north side (doors facing
// south), odd lots on the south side. Lots 0-11 run east from the square, lot 2k and 2k + 1
// standing k pitches east (the map's edge comes after lot 11); lots 12-23 run west from the
// square's far side, lot 12 + 2k and 13 + 2k standing k pitches west. A house is added to the
// town by adding its line.
struct TownHouse {
  int house;
  int event;
  int lot;
};
const std::vector<TownHouse>& town_houses();
constexpr int kTownStreetLots = 24;
// Where lot `lot`'s door stands: the middle of the door at the ground, and the direction (2048ths
// of a turn) a party walking into the door faces.
struct TownDoor {
  int32_t x, y, yaw;
};
TownDoor town_door(int lot);
// The events of the town's houses in the event assembler's text form, appended to "out01.txt".
std::string town_house_events();
constexpr const char* kDemoMapName = "out01.odm";
constexpr const char* kDemoMapStateName = "out01.ddm";
// The cell classes the demo map's tiles were chosen from, by cell (row-major).
enum class OdmGround : uint8_t { grass, dirt, water, road };
std::vector<OdmGround> demo_map_grounds();
// The tile bytes of a map of 128 x 128 cell classes, chosen as the demo map's are (roads joined,
// grass edged where it meets water or dirt).
std::vector<uint8_t> outdoor_tile_bytes(const std::vector<OdmGround>& grounds);

// A small map for tests: flat grass at the given height byte with one hill, no models, a
// "Party Start" and the four side starts; `name` names it.
OdmMap make_plain_map(const std::string& name, int base_height);

// The special map "out15.odm" for tests: the plain map (height byte 0) with the demo town's three
// buildings and its "Party Start" at the demo map's start, under "plansky3".
OdmMap make_out15_map();

// The hilly benchmark map "outb1.odm": steep rolling hills over the whole grid (few level cells,
// many polygons), grass and dirt in patches, a lake, 600 trees and 60 torches, the starts.
OdmMap make_bench_map();
// Bitmaps entries: the two skies and the four water frames, with their palettes.
std::vector<NamedEntry> make_outdoor_textures();
// The same textures as pictures (no palette entries), for the hardware archive.
std::vector<NamedTexture> make_outdoor_texture_images();

// The overview picture of a map (512 x 512, four pixels per cell), drawn with the terrain
// palette: ground by tile class, shaded by height and slope, roads and buildings on top.
Texture8 make_map_overview(const OdmMap& map);

}  // namespace datagen
