// The services of components that the entry, the window procedure, the title menu and the game
// loop call but that are built elsewhere: the game rules and saves (party, events, NPC tables,
// saved games), creatures and the world simulation, the interface screens and the UI dispatcher,
// and the engine and world parts that come with them (the frame
// composition, the loading screen, decals, gamma, the sprite archive, the minimap).
//
// Owned by the shell. Each component fills its members when it is created or registered; an
// empty member means the component does not exist in this process yet, and the step is skipped
// (a query then gives the answer of "nothing there": no movie playing, no level loaded, no sound).
// Tests fill them to watch the order of the calls. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "plat/types.h"

struct GameHooks {
  // ---- party, game and level state ----
  std::function<void()> reset_active_overlays;
  std::function<void()> free_level_lod;
  std::function<void()> clear_level_party_value;    // the party value load_level clears
  std::function<void()> note_party_defeat;          // the defeat counter and the party byte

  // ---- world view ----
  std::function<void()> draw_game_frame;
  std::function<void(int kind)> begin_loading_screen;
  std::function<void()> advance_loading_screen;
  std::function<void()> end_loading_screen;
  std::function<bool(const char* path)> open_sprite_archive;
  std::function<void()> mark_sprite_archive;        // permanent mark at the sprite count
  std::function<void()> release_level_sprites;
};
extern GameHooks game_hooks;
