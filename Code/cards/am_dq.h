// The card game's drawing layer: its two pictures ("layout.pcx", the 640 x 480 background, and
// "sprites.pcx", the cards, digits, towers and walls), rectangle copies from them into the display's
// drawing buffer with or without the colour key and with an optional 50% blend, texts, boxes and
// pixels, the present, the message pump and the mouse state, the card sounds and ten small
// particle emitters.
//
// Owned by the card game (CardGame.h), which is its only user; everything runs on the main thread.
// The window procedure (Code/game) writes the input record through the functions below while
// `card_game_active` is set. The asynchronous mouse, when it exists, is read through
// `mouse_async` (engine/input/MouseAsync.h) directly.
//
// Pictures are outside input: a "layout.pcx" that is not 640 x 480, or a "sprites.pcx" too small for
// the rectangles of CardArt.h, ends the program with "Unable to load %s" like a missing one. The
// blits clip to the source picture and to the screen whatever they are given.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "cards/CardArt.h"

class Font;
class PCXImage;

// ---- input ----

// Frame events.
constexpr int32_t CARD_EVENT_NONE = 0;
constexpr int32_t CARD_EVENT_KEY = 1;
constexpr int32_t CARD_EVENT_LEFT_UP = 3;
constexpr int32_t CARD_EVENT_RIGHT_UP = 4;
constexpr int32_t CARD_EVENT_LEFT_CLICK = 7;
constexpr int32_t CARD_EVENT_RIGHT_CLICK = 8;

// The mouse and key state of the game, written by the window procedure (or the asynchronous mouse)
// and read once per frame.
struct CardGameInput {
  int32_t event = CARD_EVENT_NONE;  // the event of the frame; only 7 and 8 act
  int32_t key_char = 0;             // the character of a key event
  int32_t mouse_x = 0, mouse_y = 0;
  int32_t button_down[2] = {};      // 0 left, 1 right
  bool redraw = false;              // draw the next frame whole (activation, paint, display change)
};
extern CardGameInput card_game_input;

// The window procedure's calls (main thread).
void card_game_set_mouse_position(int x, int y);
void card_game_set_mouse_button(int button, bool pressed);
void card_game_set_mouse_event(int32_t event);
void card_game_note_key(int32_t character);
void card_game_request_redraw();
// The asynchronous mouse's double clicks: while `card_game_active` is set and that mouse exists,
// they make the frame's event 7 or 8.
void card_game_note_left_double_click();
void card_game_note_right_double_click();

// The asynchronous mouse exists (it draws the cursor and queues the presses).
bool card_mouse_async_exists();

// The mouse state: the position and both buttons, each with whether it is unchanged since the
// last call.
struct CardMouseState {
  int32_t x = 0, y = 0;
  bool left = false, right = false;
  bool position_unchanged = true, left_unchanged = true, right_unchanged = true;
};
CardMouseState am_mouse_state();

// Clears the frame's event, takes and dispatches one window message (a quit message shuts the
// program down) and, with the asynchronous mouse, reads its position and presses (a left press
// makes event 7, a right press event 8; the last one wins). True when a message was dispatched.
bool am_pump_messages();

// ---- pictures and drawing ----

enum class CardSource { none, layout, sprites };

// Read the two pictures from the icons archive (heap pixels).
void am_load_layout();
void am_load_sprites();
void am_release_pictures();
const PCXImage& am_layout();
const PCXImage& am_sprites();

// Begin2D with a current source; End2D and no source.
void am_begin(CardSource source);
void am_end();

// Mode 2 copies; any other mode blends 50% with what is there.
constexpr int CARD_BLIT_COPY = 2;
constexpr int CARD_BLIT_BLEND = 1;
// Copies a rectangle of the current source to (x, y). Nothing happens outside a begin/end or
// while the buffer is not locked.
void Blit_Copy(const CardArtRect& source, int x, int y, int mode);
// The same, leaving out source pixels of pure blue (the key argument is not used).
void Blit_Chroma(const CardArtRect& source, int x, int y, uint16_t key, int mode);
// The 50% blend of two pixels in a format with 6 (5-6-5) or 5 (5-5-5) green bits.
uint16_t am_half_blend(uint16_t a, uint16_t b, int green_bits);
// Pure blue in the screen's format.
uint16_t am_colour_key();

// A text at x, y - (line height - 3) / 2 + 3.
void am_draw_text(Font* font, int x, int y, uint16_t colour, const char* text);
// An outline (four lines) or a filled box (one line per row), corners inclusive.
void am_rectangle(int x1, int y1, int x2, int y2, uint16_t colour, bool filled);
// One pixel inside 0..639 x 0..479 while the buffer is locked.
void am_pixel(int x, int y, uint16_t colour);
bool am_point_in_rect(int x, int y, int left, int top, int right, int bottom);

void am_present();
// Presents, then copies the whole layout picture into the drawing buffer.
void am_present_and_restore();
// rand() % (b - a + 1) + a.
int am_random(int a, int b);

// ---- sound ----

// Plays the sound of a card game event (20 the reshuffle ... 53 a tower fell); other events play
// nothing.
void am_sound_event(int event);
// The sound id of an event, 0 for none.
int32_t card_sound_of_event(int event);
void am_stop_sounds();
constexpr int32_t kFirstCardSound = 120;
constexpr int32_t kCardSounds = 13;  // 120-132
void am_load_sounds();
void am_release_sounds();

// ---- particles ----

constexpr uint32_t kCardEmitterMark = 0x50415254;  // "PART" while valid
constexpr int kCardEmitters = 10;
constexpr int kCardEmitterParticles = 150;
// Emitter results: 0 done; 2 no validity mark (status 3).
constexpr int CARD_EMITTER_OK = 0;
constexpr int CARD_EMITTER_INVALID = 2;
// Emitter status.
constexpr int CARD_EMITTER_FINISHED = 0;
constexpr int CARD_EMITTER_SPAWNING = 1;
constexpr int CARD_EMITTER_ALIVE = 2;
constexpr int CARD_EMITTER_NO_MARK = 3;

struct CardParticle {
  int32_t life = 0;
  int32_t x = 0, y = 0;        // pixels
  int32_t fx = 0, fy = 0;      // 16.16
  int32_t vx = 0, vy = 0;      // 16.16 per frame
};

struct CardEmitter {
  uint32_t mark = 0;
  int32_t count = 0;            // particle slots
  int32_t to_spawn = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // spawn rectangle, 16.16
  int32_t gravity = 0;          // 16.16 per frame
  float rate = 0.0f;            // particles per frame
  float accumulator = 0.0f;
  int32_t life_min = 0, life_max = 0;
  std::vector<CardParticle> particles;
  bool alive = false;
  bool configured = false;
};

int emitter_create(CardEmitter& e);
int emitter_configure(CardEmitter& e, int x1, int y1, int x2, int y2, int slots, int32_t gravity, float rate,
                      int life_min, int life_max);
int emitter_start(CardEmitter& e, int particles);
int emitter_stop(CardEmitter& e);
int emitter_update(CardEmitter& e);
int emitter_status(const CardEmitter& e);
int emitter_free(CardEmitter& e);

// The ten emitters of the game with the game's in-use and sign bytes.
struct CardBursts {
  CardEmitter emitters[kCardEmitters];
  uint8_t in_use[kCardEmitters] = {};
  uint8_t gain[kCardEmitters] = {};  // 1 gain (green), 0 loss (red)
};
extern CardBursts card_bursts;

void card_bursts_create();
void card_bursts_free();
// A burst for a change d at (x, y): min(10 |d|, 150) particles, green for a gain, red for a loss.
// False when all ten emitters are busy (the burst is dropped) or they do not exist.
bool card_burst(int d, int x, int y);
// One update step of every emitter in use; then the particles of those whose status is 2.
void card_bursts_update();
void card_bursts_draw();
