// The second outdoor map of the demo, "out07.odm", south of the town's map "out01.odm": the road
// that leaves the town to the south goes on here from the map's north edge (walking off out01's
// south edge arrives at its "North Start", walking off its north edge returns to out01's "South
// Start"). Rolling meadows with a few hills, a road from north to south, copses of trees, the four
// side starts and one monster spawn point. Also its 512 x 512 overview picture "out07".
#pragma once

#include "datagen/odm.h"
#include "datagen/texture.h"

namespace datagen {

constexpr const char* kSecondMapName = "out07.odm";
constexpr const char* kSecondMapStateName = "out07.ddm";

OdmMap make_second_map();

}  // namespace datagen
