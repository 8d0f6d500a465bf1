// The game object's flags word, published for the layers below while the game object exists
// (`game_flags` points at CGame::flags; null before it is made and after it is gone).
//
// Owned by the shell's game object. Main thread only.
#pragma once
#include <cstdint>

// flags bits.
constexpr uint32_t GAME_REDRAW = 0x01;           // redraw the software view this frame
constexpr uint32_t GAME_LIGHTMAP_FLAG = 0x04;    // set at construction (read by the lightmap builder)
constexpr uint32_t GAME_OUT15 = 0x08;            // the map "out15.odm" is loaded
constexpr uint32_t GAME_TARGETING = 0x10;        // the targeting cursor is shown
constexpr uint32_t GAME_BLOOD_SPLATS = 0x20;     // the "Bloodsplats" setting

extern uint32_t* game_flags;

// Whether any of `bits` is set (false without a game object).
inline bool game_flag(uint32_t bits) { return game_flags && (*game_flags & bits) != 0; }
