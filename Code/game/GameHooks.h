// The services of components that the entry, the window procedure, the title menu and the game
// loop call but that are built elsewhere: the game rules and saves (party, events, NPC tables,
// saved games), creatures and the world simulation, the interface screens and the UI dispatcher,
// the card game, and the engine and world parts that come with them (movies, the asynchronous
// mouse, picking, the frame composition, the loading screen,
// decals, gamma, the sprite archive, the minimap).
//
// Owned by the shell. Each component fills its members when it is created or registered; an
// empty member means the component does not exist in this process yet, and the step is skipped
// (a query then gives the answer of "nothing there": no movie playing, no level loaded, no sound).
// Tests fill them to watch the order of the calls. Main thread only.
//
// Also the card game's input record and active flag, which the window procedure feeds and the
// card game reads.
#pragma once
#include <cstdint>
#include <functional>

#include "plat/types.h"

// The picking filters that the window procedure passes to the pick.
enum class PickFilter {
  event_decorations,  // decorations with an event
  decorations,        // every decoration
  event_facets,       // facets that trigger an event
  all_facets,
};

struct GameHooks {
  // ---- game texts, tables and scripts (party, items and events) ----
  std::function<void()> load_npc_tables;            // NPCTable::load
  std::function<void()> free_npc_tables;            // NPCTable::free
  std::function<void()> free_archive_buffers;       // the working and games archives' buffers
  std::function<void(int force)> expire_status_message;

  // ---- party, game and level state ----
  std::function<void()> reset_party_for_new_game;   // Party::reset_for_new_game
  std::function<void()> reset_active_overlays;
  std::function<void(int with_items)> create_default_party;
  std::function<void()> start_new_game;             // the new game's working archive
  std::function<void()> load_game;                  // the slot chosen on the load screen
  std::function<void()> load_party_portraits;
  std::function<void()> release_party_voices;
  std::function<void(bool from_saved_game)> load_indoor_level;
  std::function<void(bool from_saved_game, int keep_party)> load_outdoor_level;
  std::function<void()> prepare_level_actors;
  std::function<void()> free_level_lod;
  std::function<void()> clear_level_party_value;    // the party value load_level clears
  std::function<void()> dismiss_hired_npcs;         // the hired marks of the NPC table
  std::function<void()> note_party_defeat;          // the defeat counter and the party byte
  std::function<void(const char* text, int seconds)> show_status_message;

  // ---- creatures and the world ----
  std::function<void()> clear_party_move_queue;
  std::function<void(int with_sound)> end_turn_based_combat;  // the engine clears the flag
  std::function<void()> clear_world_object_fields;  // the field load_level clears in every slot
  std::function<void()> clear_actor_fields;         // the fields cleared on "d10.blv", "d11.blv"
  std::function<void()> update_actors;
  std::function<void()> update_world;
  std::function<void()> reset_actors_to_start;
  std::function<void()> cancel_spell_targeting;     // SpellQueue::cancel_targeting
  std::function<void()> stop_spell_screen_shake;

  // ---- interface screens and the dispatcher ----
  std::function<void()> update_mouse_hover;
  std::function<void()> process_key_actions;
  std::function<void()> process_ui_actions;         // ends with the queued spells
  std::function<void()> close_dialog_and_resume;
  std::function<void()> show_right_click_popup;
  std::function<void()> open_party_creation;
  std::function<int()> run_party_creation;          // 0 accepted, 1 left without a party
  std::function<void()> release_party_creation_font;
  std::function<void()> set_new_game_blinker;
  std::function<void()> show_credits_screen;
  std::function<void()> request_credits_redraw;
  std::function<void()> open_load_screen;
  std::function<void()> free_save_slot_thumbnails;
  std::function<void()> preload_spell_effects;
  std::function<void()> load_turn_icons;            // CCombatState::load_turn_icons
  // The front end's other screens (party creation, the load list): true when the action was theirs.
  std::function<bool(int id, int param1, int param2)> front_end_action;

  // ---- card game ----
  std::function<void()> card_game_run;

  // ---- movies ----
  std::function<void()> play_intro;                 // logos, intro and the title picture
  std::function<void(int movie)> play_movie;        // CShow::Run
  std::function<bool()> movie_open;
  std::function<bool()> movie_playing_full_screen;
  std::function<bool()> movie_may_be_cut;
  std::function<void()> request_movie_abort;
  std::function<void()> close_video;
  std::function<bool()> video_holds_music;          // the video player keeps the music off
  std::function<bool()> smacker_movie_open;
  std::function<void()> restart_house_movie;
  std::function<void()> reopen_movie;
  std::function<void()> reload_house_movie_picture;
  std::function<void()> reset_bink_offset;
  std::function<void()> finish_interface_movie;     // runs silently to its last frame, closes
  std::function<void()> escape_video_screen;        // mode 27: abort flag, frame count, picture
  // A due frame of an open house movie: restore the background under the held item, decode the
  // frame (a Smacker movie into the drawing buffer), draw the held item. False when none is due.
  std::function<bool()> house_movie_frame_due;
  std::function<void()> draw_house_movie_frame;

  // ---- asynchronous mouse ----
  std::function<bool()> make_async_mouse;           // creates and resumes it; false when it failed
  std::function<void()> destroy_async_mouse;
  std::function<bool()> async_mouse_exists;
  std::function<void()> suspend_async_mouse;
  std::function<void()> resume_async_mouse;
  std::function<void()> stop_async_mouse;           // the window is going away
  std::function<void()> deliver_mouse_clicks;
  std::function<void()> place_window_for_async_mouse;

  // ---- world view ----
  std::function<void(float depth, PickFilter a, PickFilter b, bool outline)> pick;
  std::function<void()> draw_game_frame;
  std::function<void(int kind)> begin_loading_screen;
  std::function<void()> advance_loading_screen;
  std::function<void()> end_loading_screen;
  std::function<void()> reset_decals;
  std::function<bool(const char* path)> open_sprite_archive;
  std::function<void()> mark_sprite_archive;        // permanent mark at the sprite count
  std::function<void()> release_level_sprites;
  std::function<void()> rebuild_automap_palette;
  std::function<void(int zoom)> set_outdoor_minimap_zoom;
  std::function<void()> apply_outdoor_view;         // the outdoor renderer's view set-up
  std::function<void()> rebuild_terrain_rings;     // from the three grid bands
};
extern GameHooks game_hooks;

// The card game's input, written by the window procedure while `card_game_active` is set.
struct CardGameInput {
  int32_t key_pressed = 0;
  int32_t typed_char = 0;
  int32_t click_code = 0;  // 7 left down or double click, 3 left up, 8 right down or double, 4 right up
  int32_t quit_flag1 = 0, quit_flag2 = 0, quit_step = 0, quit_direction = 0;
  int32_t redraw = 0;
  int32_t display_changed = 0;
  int32_t mouse_x = 0, mouse_y = 0;
  int32_t button_down[2] = {};
};
extern uint8_t card_game_active;
extern CardGameInput card_game_input;
void card_game_set_mouse_position(int x, int y);
void card_game_set_mouse_button(int button, bool down);
