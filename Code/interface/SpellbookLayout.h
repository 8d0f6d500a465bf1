// The spellbook's layout: which picture each spell slot of a school shows, where those pictures
// sit on the page, and where the school tabs are. Header-only: the spellbook (Spellbook.cpp) lays
// its page out by it and the data generator draws the pictures to fit it.
#pragma once
#include <cstdint>

struct SpellPicturePosition {
  int16_t x, y;
};
// The school tabs: the button's corner (50 x 36), where "tab%da" (another school) and "tab%db"
// (the open school) are drawn.
struct SpellbookTab {
  int16_t button_x, button_y;
  int16_t other_x, other_y;
  int16_t open_x, open_y;
};

// Picture numbers (1-11) of slots 1-11 per school (0 fire, 1 air, 2 water, 3 earth, 4 spirit,
// 5 mind, 6 body, 7 light, 8 dark); the picture number also selects the position.
inline constexpr uint8_t spell_picture_numbers[9][11] = {
    {3, 1, 8, 11, 7, 4, 10, 6, 2, 5, 9},  {11, 2, 9, 6, 8, 5, 10, 3, 7, 1, 4}, {4, 8, 9, 1, 10, 3, 11, 7, 6, 2, 5},
    {7, 10, 8, 2, 11, 1, 5, 3, 6, 4, 9},  {5, 10, 11, 7, 2, 8, 1, 4, 9, 3, 6}, {5, 9, 8, 3, 7, 6, 4, 1, 11, 2, 10},
    {1, 6, 9, 3, 5, 8, 11, 7, 10, 4, 2},  {1, 10, 11, 9, 4, 3, 6, 5, 7, 8, 2}, {9, 3, 7, 1, 5, 2, 10, 11, 8, 6, 4},
};

// The top-left corner of picture numbers 1-11 per school, from the view corner.
inline constexpr SpellPicturePosition spell_picture_positions[9][11] = {
    {{17, 13}, {115, 2}, {217, 15}, {299, 6}, {28, 125}, {130, 133}, {294, 114}, {11, 232}, {134, 233}, {237, 171}, {296, 231}},
    {{19, 9}, {117, 3}, {206, 13}, {285, 7}, {16, 123}, {113, 101}, {201, 118}, {317, 110}, {11, 230}, {149, 236}, {296, 234}},
    {{17, 9}, {140, 0}, {210, 34}, {293, 5}, {15, 98}, {78, 121}, {175, 136}, {301, 115}, {15, 226}, {154, 225}, {272, 220}},
    {{7, 9}, {156, 2}, {277, 9}, {11, 117}, {111, 82}, {180, 102}, {303, 108}, {10, 229}, {120, 221}, {201, 217}, {296, 225}},
    {{18, 8}, {89, 15}, {192, 14}, {292, 7}, {22, 129}, {125, 146}, {217, 136}, {305, 115}, {22, 226}, {174, 237}, {290, 231}},
    {{18, 12}, {148, 9}, {292, 7}, {17, 122}, {121, 99}, {220, 87}, {293, 112}, {13, 236}, {128, 213}, {220, 223}, {315, 223}},
    {{23, 14}, {127, 8}, {204, 0}, {306, 8}, {14, 115}, {122, 132}, {200, 116}, {293, 122}, {20, 228}, {154, 228}, {294, 239}},
    {{19, 14}, {124, 10}, {283, 12}, {8, 105}, {113, 89}, {190, 82}, {298, 108}, {18, 181}, {101, 204}, {204, 203}, {285, 218}},
    {{18, 17}, {110, 16}, {201, 15}, {307, 15}, {18, 148}, {125, 166}, {201, 123}, {275, 120}, {28, 235}, {217, 222}, {324, 216}},
};

inline constexpr SpellbookTab spellbook_tabs[9] = {
    {399, 10, 415, 10, 406, 9},     {399, 46, 415, 46, 406, 46},    {399, 83, 415, 83, 406, 84},
    {399, 121, 415, 121, 406, 121}, {399, 158, 415, 158, 407, 158}, {400, 196, 416, 196, 405, 196},
    {400, 234, 416, 234, 405, 234}, {400, 271, 416, 271, 405, 272}, {400, 307, 416, 307, 405, 309},
};

// The school letters of the page pictures' names ("SB%cS%02d" normal, "SB%cC%02d" highlighted).
inline constexpr char spellbook_school_letters[10] = "fawesmbld";
