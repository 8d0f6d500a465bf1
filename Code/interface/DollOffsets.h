// Where the paper doll's pictures go: the anchors of the weapons and the offsets of the body parts
// and worn items, per body type (0 male, 1 female human, elf or goblin; 2 male, 3 female dwarf),
// added to the doll's origin (481, 0). One table for the game, which draws by it, and the data
// generator, which draws the doll pictures to fit it.
//
// Header-only constants; no owner state.
#pragma once

namespace doll {

struct Point {
  int x, y;
};

constexpr Point kOrigin{481, 0};

// Weapons: the item is drawn at origin + anchor - the item kind's doll offsets.
constexpr Point kOffHandAnchor[4] = {{128, 205}, {131, 201}, {131, 216}, {123, 216}};
constexpr Point kMainHandAnchor[4] = {{30, 144}, {38, 158}, {29, 186}, {35, 184}};
constexpr Point kBowAnchor[4] = {{88, 85}, {98, 87}, {88, 119}, {98, 119}};
// Body parts.
constexpr Point kLeftArmDown[4] = {{103, 106}, {101, 108}, {116, 141}, {116, 147}};
constexpr Point kLeftArmUp[4] = {{26, 107}, {40, 109}, {25, 141}, {32, 146}};  // also the left hand up
constexpr Point kRightHand[4] = {{30, 144}, {34, 158}, {25, 186}, {31, 184}};
constexpr Point kLeftHand[4] = {{128, 205}, {131, 201}, {131, 216}, {123, 216}};

// Worn items by picture index (the orders are in PaperDoll.cpp).
constexpr int kArmourKinds = 17, kCloakKinds = 10, kBeltKinds = 7, kHelmKinds = 16, kBootKinds = 7;

#define ORV_DOLL_ROW17(a, b) {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, \
                             {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}, {a, b}
constexpr Point kArmour[4][kArmourKinds] = {
    {{44, 103}, {48, 105}, {45, 103}, {44, 100}, {20, 102}, {44, 103}, {44, 103}, {44, 103}, {44, 103}, {44, 103},
     {44, 103}, {44, 103}, {44, 103}, {44, 103}, {44, 103}, {44, 103}, {44, 103}},
    {ORV_DOLL_ROW17(49, 105)},
    {ORV_DOLL_ROW17(44, 138)},
    {ORV_DOLL_ROW17(46, 142)},
};
constexpr Point kArmourArmDown[4][kArmourKinds] = {
    {{100, 103}, {97, 103}, {101, 104}, {110, 116}, {100, 103}, {100, 103}, {100, 103}, {100, 103}, {100, 103},
     {100, 103}, {100, 103}, {100, 103}, {100, 103}, {100, 103}, {100, 103}, {100, 103}, {100, 103}},
    {ORV_DOLL_ROW17(98, 105)},
    {ORV_DOLL_ROW17(113, 138)},
    {ORV_DOLL_ROW17(113, 144)},
};
constexpr Point kArmourArmUp[4][kArmourKinds] = {
    {{0, 0}, {97, 103}, {0, 0}, {100, 105}, {24, 104}, {24, 104}, {24, 104}, {24, 104}, {24, 104}, {24, 104},
     {24, 104}, {24, 104}, {24, 104}, {24, 104}, {24, 104}, {24, 104}, {24, 104}},
    {ORV_DOLL_ROW17(38, 106)},
    {ORV_DOLL_ROW17(23, 138)},
    {ORV_DOLL_ROW17(30, 143)},
};
#undef ORV_DOLL_ROW17

constexpr Point kBoots[4][kBootKinds] = {
    {{14, 285}, {13, 285}, {12, 266}, {10, 255}, {13, 249}, {13, 311}, {12, 270}},
    {{19, 290}, {19, 290}, {18, 272}, {16, 262}, {19, 255}, {19, 313}, {18, 276}},
    {{18, 300}, {18, 300}, {17, 290}, {15, 284}, {18, 280}, {18, 318}, {17, 292}},
    {{20, 302}, {20, 302}, {19, 292}, {17, 286}, {20, 282}, {20, 320}, {19, 294}},
};
constexpr Point kCloak[4][kCloakKinds] = {
    {{17, 104}, {15, 104}, {20, 113}, {25, 107}, {33, 111}, {17, 104}, {17, 104}, {17, 104}, {17, 104}, {17, 104}},
    {{22, 106}, {20, 106}, {25, 115}, {30, 109}, {38, 113}, {22, 106}, {22, 106}, {22, 106}, {22, 106}, {22, 106}},
    {{17, 138}, {15, 138}, {20, 146}, {25, 141}, {33, 144}, {17, 138}, {17, 138}, {17, 138}, {17, 138}, {17, 138}},
    {{19, 142}, {17, 142}, {22, 150}, {27, 145}, {35, 148}, {19, 142}, {19, 142}, {19, 142}, {19, 142}, {19, 142}},
};
constexpr Point kCloakCollar[4][kCloakKinds] = {
    {{17, 104}, {52, 100}, {33, 105}, {52, 100}, {52, 100}, {52, 100}, {52, 100}, {52, 100}, {52, 100}, {52, 100}},
    {{56, 102}, {56, 102}, {56, 102}, {56, 102}, {56, 102}, {56, 102}, {56, 102}, {56, 102}, {56, 102}, {56, 102}},
    {{52, 134}, {52, 134}, {52, 134}, {52, 134}, {52, 134}, {52, 134}, {52, 134}, {52, 134}, {52, 134}, {52, 134}},
    {{54, 138}, {54, 138}, {54, 138}, {54, 138}, {54, 138}, {54, 138}, {54, 138}, {54, 138}, {54, 138}, {54, 138}},
};
constexpr Point kBelt[4][kBeltKinds] = {
    {{58, 182}, {55, 178}, {52, 185}, {58, 185}, {55, 183}, {56, 172}, {55, 183}},
    {{61, 186}, {58, 182}, {55, 189}, {61, 189}, {58, 187}, {59, 176}, {58, 187}},
    {{58, 205}, {55, 201}, {52, 208}, {58, 208}, {55, 206}, {56, 203}, {55, 206}},
    {{60, 208}, {57, 204}, {54, 211}, {60, 211}, {57, 209}, {58, 206}, {57, 209}},
};
constexpr Point kHelm[4][kHelmKinds] = {
    {{62, 31}, {65, 44}, {55, 47}, {49, 50}, {62, 31}, {62, 31}, {62, 31}, {62, 31}, {62, 31}, {62, 31}, {62, 31},
     {62, 31}, {62, 31}, {62, 31}, {62, 31}, {62, 31}},
    {{66, 35}, {69, 48}, {59, 51}, {53, 54}, {66, 35}, {66, 35}, {66, 35}, {66, 35}, {66, 35}, {66, 35}, {66, 35},
     {66, 35}, {66, 35}, {66, 35}, {66, 35}, {66, 35}},
    {{62, 72}, {65, 82}, {55, 84}, {49, 86}, {62, 72}, {62, 72}, {62, 72}, {62, 72}, {62, 72}, {62, 72}, {62, 72},
     {62, 72}, {62, 72}, {62, 72}, {62, 72}, {62, 72}},
    {{64, 76}, {67, 86}, {57, 88}, {51, 90}, {64, 76}, {64, 76}, {64, 76}, {64, 76}, {64, 76}, {64, 76}, {64, 76},
     {64, 76}, {64, 76}, {64, 76}, {64, 76}, {64, 76}},
};
// The beards of faces 13 and 14 (1-based face numbers).
constexpr Point kBeard13{52, 130};
constexpr Point kBeard14{56, 136};

// Jewellery view (absolute screen points): rings (slots 10-15), the amulet, the gauntlets.
constexpr Point kRings[6] = {{490, 202}, {538, 202}, {584, 202}, {490, 250}, {538, 250}, {584, 250}};
constexpr Point kAmulet{493, 91};
constexpr Point kGauntlets{586, 88};

// The body type of a face (0-24) and voice: dwarves are faces 12-15, the female voices are listed.
constexpr bool female_voice(int voice) {
  switch (voice) {
    case 4: case 5: case 6: case 7: case 10: case 11: case 14: case 15: case 18: case 19: case 21: case 24:
      return true;
    default:
      return false;
  }
}
constexpr int body_type_of(int face, bool female) { return (face >= 12 && face <= 15 ? 2 : 0) + (female ? 1 : 0); }

}  // namespace doll
