/*
 * Gives the card game its pictures, input, sounds and particle bursts on the shared 16-bit screen.
 * Drawing works from one current source: am_begin opens the 2D buffer and picks a picture, the
 * blits copy from it, and am_end closes both, so a blit outside that pair does nothing. Input
 * gathers in card_game_input, which am_pump_messages refreshes and am_mouse_state turns into a
 * snapshot with change flags. Bursts live in a fixed pool: card_bursts_create has to run first,
 * card_burst then claims an emitter, card_bursts_update moves its particles and card_bursts_draw
 * shows them.
 */
#include "cards/am_dq.h"

#include <algorithm>
#include <cstdlib>

#include "cards/CardGame.h"
#include "engine/data/Font.h"
#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/input/MouseAsync.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundList.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "plat/messages.h"
#include "plat/random.h"

CardGameInput card_game_input;
CardBursts card_bursts;

namespace {

PCXImage layout_picture;
PCXImage sprites_picture;
// Points at one of the two pictures above between am_begin and am_end and is null otherwise; it
// owns nothing.
const PCXImage* current_source = nullptr;
int loaded_sounds[kCardSounds] = {};

// The last state am_mouse_state gave.
CardMouseState last_mouse;

// ---- the blits ----

enum class BlitKind { copy, chroma };

// Both public blits end here and differ only in the kind. The source's right and bottom edges are
// exclusive, so {0, 0, 10, 10} covers 100 pixels.
void blit(const CardArtRect& source, int x, int y, int mode, BlitKind kind, const char* problem) {
  if (!current_source) return;
  if (!screen.pixels || screen.pixels_pitch <= 0) return;  // the buffer is not locked
  if (current_source != &layout_picture && current_source != &sprites_picture) {
    CFatalException::report(problem, "am_dq", __LINE__);
    return;
  }
  const PCXImage& picture = *current_source;
  if (!picture.pixels) {
    CFatalException::report(problem, "am_dq", __LINE__);
    return;
  }
  const int pitch = picture.width;
  // Cut the rectangle to the picture, then the copy to the screen.
  int left = source.left, top = source.top, right = source.right, bottom = source.bottom;
  // Cutting a left or top edge moves the other side by the same amount, so the remaining pixels
  // keep their place. With left 0, right 100 and x -10, left becomes 10, x becomes 0 and 90
  // columns remain. The screen limits on right and bottom come last because they need the final
  // left, top, x and y.
  if (left < 0) x -= left, left = 0;
  if (top < 0) y -= top, top = 0;
  right = std::min<int>(right, picture.width);
  bottom = std::min<int>(bottom, picture.height);
  if (x < 0) left -= x, x = 0;
  if (y < 0) top -= y, y = 0;
  right = std::min(right, left + (screen.width - x));
  bottom = std::min(bottom, top + (screen.height - y));
  // A rectangle clipped to nothing ends here, since a negative count must not reach the copy
  // below.
  if (right <= left || bottom <= top) return;
  const uint16_t key = am_colour_key();
  // After a shift right by one, the mask removes the bit that each colour field dropped into its
  // neighbour's top position. The two halves can then be added without a carry between fields.
  const uint16_t mask = screen.green_bits == 6 ? 0x7BEF : 0x3DEF;
  for (int row = 0; row < bottom - top; ++row) {
    // Picture rows follow each other without padding, while screen rows are pixels_pitch apart;
    // both distances count pixels, not bytes.
    const uint16_t* from = picture.pixels + size_t(top + row) * size_t(pitch) + size_t(left);
    uint16_t* to = screen.pixels + size_t(y + row) * size_t(screen.pixels_pitch) + size_t(x);
    const int count = right - left;
    if (kind == BlitKind::copy && mode == CARD_BLIT_COPY) {
      std::copy(from, from + count, to);
      continue;
    }
    for (int i = 0; i < count; ++i) {
      const uint16_t s = from[i];
      // The key is compared with the source pixel before blending, so a key pixel leaves the
      // screen untouched in either mode.
      if (kind == BlitKind::chroma && s == key) continue;
      to[i] = mode == CARD_BLIT_COPY ? s : static_cast<uint16_t>(((s >> 1) & mask) + ((to[i] >> 1) & mask));
    }
  }
}

// The sound of each event (Part of the game's table of events).
struct EventSound {
  int event;
  int32_t sound;
};
constexpr EventSound kEventSounds[] = {
    {20, 127}, {21, 123}, {22, 123}, {23, 123}, {30, 126}, {33, 126}, {36, 126}, {31, 125}, {34, 125},
    {37, 125}, {39, 121}, {42, 121}, {45, 121}, {40, 120}, {43, 120}, {46, 120}, {48, 122}, {49, 132},
    {50, 122}, {52, 129}, {53, 122},
};

}  // namespace

// ---- input ----

void card_game_set_mouse_position(int x, int y) {
  card_game_input.mouse_x = x;
  card_game_input.mouse_y = y;
}

void card_game_set_mouse_button(int button, bool pressed) {
  if (button < 0 || button > 1) return;
  card_game_input.button_down[button] = pressed ? 1 : 0;
}

void card_game_set_mouse_event(int32_t event) { card_game_input.event = event; }

// There is one event slot per frame, so this replaces an event noted earlier in the same frame.
void card_game_note_key(int32_t character) {
  card_game_input.event = CARD_EVENT_KEY;
  card_game_input.key_char = character;
}

void card_game_request_redraw() { card_game_input.redraw = true; }

bool card_mouse_async_exists() { return mouse_async != nullptr; }

void card_game_note_left_double_click() {
  if (card_game_active && card_mouse_async_exists()) card_game_input.event = CARD_EVENT_LEFT_CLICK;
}

void card_game_note_right_double_click() {
  if (card_game_active && card_mouse_async_exists()) card_game_input.event = CARD_EVENT_RIGHT_CLICK;
}

// The unchanged flags compare with the previous call, not the previous frame: a second call in one
// frame reports everything unchanged unless the input moved in between.
CardMouseState am_mouse_state() {
  CardMouseState s;
  s.x = card_game_input.mouse_x;
  s.y = card_game_input.mouse_y;
  s.left = card_game_input.button_down[0] != 0;
  s.right = card_game_input.button_down[1] != 0;
  s.position_unchanged = s.x == last_mouse.x && s.y == last_mouse.y;
  s.left_unchanged = s.left == last_mouse.left;
  s.right_unchanged = s.right == last_mouse.right;
  last_mouse = s;
  return s;
}

bool am_pump_messages() {
  // The event must be cleared before dispatching, because the window procedure called by
  // DispatchMessage may write the new one.
  card_game_input.event = CARD_EVENT_NONE;
  plat::MSG message{};
  bool dispatched = false;
  if (plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
    if (message.message == plat::WM_QUIT) shutdown_and_exit(0);
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
    dispatched = true;
  }
  // Runs after the dispatch, so a queued press overrides an event that the window message
  // produced.
  if (card_mouse_async_exists()) {
    int32_t x = card_game_input.mouse_x, y = card_game_input.mouse_y;
    std::vector<uint32_t> presses;
    bool moving = false;
    mouse_async->take_card_input(&x, &y, &presses, &moving);
    card_game_input.mouse_x = x;
    card_game_input.mouse_y = y;
    // Presses are taken in order, and a press with both bits set ends as a right click because
    // that test comes second.
    for (uint32_t press : presses) {
      if (press & 1) card_game_input.event = CARD_EVENT_LEFT_CLICK;
      if (press & 2) card_game_input.event = CARD_EVENT_RIGHT_CLICK;
    }
    if (moving) card_game_input.redraw = true;
  }
  return dispatched;
}

// ---- pictures ----

void am_load_layout() {
  layout_picture.release();
  layout_picture.load_from_lod(icons_archive.file(), "layout.pcx", PCXImage::kModeHeap);
  // The size must match exactly, since am_present_and_restore copies the picture as the whole
  // table.
  if (!layout_picture.pixels || layout_picture.width != kCardTableWidth || layout_picture.height != kCardTableHeight) {
    layout_picture.release();
    fatal_error("Unable to load %s", "layout.pcx");
  }
}

void am_load_sprites() {
  sprites_picture.release();
  sprites_picture.load_from_lod(icons_archive.file(), "sprites.pcx", PCXImage::kModeHeap);
  // Unlike the layout, this picture may be larger than required; only a smaller one is refused.
  if (!sprites_picture.pixels || sprites_picture.width < kCardSpritesWidth ||
      sprites_picture.height < kCardSpritesHeight) {
    sprites_picture.release();
    fatal_error("Unable to load %s", "sprites.pcx");
  }
}

void am_release_pictures() {
  // Dropped before the pixels go, so a later blit returns at its null check instead of reporting a
  // picture without pixels.
  current_source = nullptr;
  layout_picture.release();
  sprites_picture.release();
}

const PCXImage& am_layout() { return layout_picture; }
const PCXImage& am_sprites() { return sprites_picture; }

// CardSource::none still opens the buffer but leaves no source, so direct drawing works and blits
// do nothing.
void am_begin(CardSource source) {
  screen.Begin2D();
  current_source = source == CardSource::layout    ? &layout_picture
                   : source == CardSource::sprites ? &sprites_picture
                                                   : nullptr;
}

void am_end() {
  screen.End2D();
  current_source = nullptr;
}

void Blit_Copy(const CardArtRect& source, int x, int y, int mode) {
  blit(source, x, y, mode, BlitKind::copy, "Problem in Blit_Copy");
}

void Blit_Chroma(const CardArtRect& source, int x, int y, uint16_t /*key*/, int mode) {
  blit(source, x, y, mode, BlitKind::chroma, "Problem in Blit_Chroma");
}

// The same arithmetic as the blend in blit. Each half loses its lowest bit: in 5-6-5, white over
// black gives 0x7BEF, and white over white gives 0xF7DE rather than 0xFFFF.
uint16_t am_half_blend(uint16_t a, uint16_t b, int green_bits) {
  const uint16_t mask = green_bits == 6 ? 0x7BEF : 0x3DEF;
  return static_cast<uint16_t>(((a >> 1) & mask) + ((b >> 1) & mask));
}

uint16_t am_colour_key() { return rgb_to_pixel16(0, 0, 255); }

// The offset centres the text roughly on y: with a line height of 13 it is drawn at y - 5 + 3,
// which is y - 2.
void am_draw_text(Font* font, int x, int y, uint16_t colour, const char* text) {
  if (!font || !text) return;
  const FontWindow whole = FontWindow::of(0, 0, kCardTableWidth, kCardTableHeight);
  // x 0 would mean the default margin: the leftmost column is 1.
  font->draw_text(whole, std::max(x, 1), y - (font->line_height() - 3) / 2 + 3, colour, text);
}

// Opens and closes the 2D buffer itself, and puts back the caller's line clip before returning.
void am_rectangle(int x1, int y1, int x2, int y2, uint16_t colour, bool filled) {
  screen.Begin2D();
  const int old_x1 = screen.line_clip_x1, old_y1 = screen.line_clip_y1;
  const int old_x2 = screen.line_clip_x2, old_y2 = screen.line_clip_y2;
  screen.SetLineClip(0, 0, kCardTableWidth - 1, kCardTableHeight - 1);
  if (filled) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) screen.DrawLine(x1, y, x2, y, colour);
  } else {
    screen.DrawLine(x1, y1, x2, y1, colour);
    screen.DrawLine(x2, y1, x2, y2, colour);
    screen.DrawLine(x2, y2, x1, y2, colour);
    screen.DrawLine(x1, y2, x1, y1, colour);
  }
  screen.SetLineClip(old_x1, old_y1, old_x2, old_y2);
  screen.End2D();
}

// Unlike am_rectangle, this does not open the buffer, so it draws only while a caller holds it
// locked.
void am_pixel(int x, int y, uint16_t colour) {
  if (x < 0 || y < 0 || x >= kCardTableWidth || y >= kCardTableHeight) return;
  if (!screen.pixels || screen.pixels_pitch <= 0) return;
  screen.pixels[size_t(y) * size_t(screen.pixels_pitch) + size_t(x)] = colour;
}

// All four edges belong to the rectangle, whereas a blit source excludes its right and bottom.
bool am_point_in_rect(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

void am_present() { screen.Present(); }

void am_present_and_restore() {
  am_present();
  am_begin(CardSource::layout);
  Blit_Copy({0, 0, kCardTableWidth, kCardTableHeight}, 0, 0, CARD_BLIT_COPY);
  am_end();
}

// Both ends can come up: am_random(5, 15) takes the remainder by 11 and adds 5. b must not be a -
// 1, which would divide by zero.
int am_random(int a, int b) { return plat::crt_rand() % (b - a + 1) + a; }

// ---- sound ----

int32_t card_sound_of_event(int event) {
  for (const EventSound& e : kEventSounds)
    if (e.event == event) return e.sound;
  return 0;
}

void am_sound_event(int event) {
  const int32_t sound = card_sound_of_event(event);
  if (sound) sound_system.play_sound(sound, 0, 0, -1, 0, 0, 0, 0);
}

void am_stop_sounds() { sound_system.stop_all(); }

void am_load_sounds() {
  for (int i = 0; i < kCardSounds; ++i) loaded_sounds[i] = sound_list.load_sound(kFirstCardSound + i, false);
}

void am_release_sounds() {
  for (int& index : loaded_sounds) {
    // Only indices above 0 are released, and each is then zeroed, so a second call releases
    // nothing.
    if (index > 0) sound_list.release_sound(index, false);
    index = 0;
  }
}

// ---- particles ----

int emitter_create(CardEmitter& e) {
  e = CardEmitter{};
  e.mark = kCardEmitterMark;
  return CARD_EMITTER_OK;
}

int emitter_configure(CardEmitter& e, int x1, int y1, int x2, int y2, int slots, int32_t gravity, float rate,
                      int life_min, int life_max) {
  if (e.mark != kCardEmitterMark) return CARD_EMITTER_INVALID;
  slots = std::clamp(slots, 0, kCardEmitterParticles);
  e.x1 = x1 * 65536, e.y1 = y1 * 65536, e.x2 = x2 * 65536, e.y2 = y2 * 65536;
  e.count = slots;
  // Existing particles survive when the slot count is unchanged; emitter_start is what ends them.
  if (e.particles.size() != size_t(slots)) e.particles.assign(size_t(slots), CardParticle{});
  e.gravity = gravity;
  e.rate = rate;
  e.life_min = life_min;
  // Raised to life_min if smaller, so the range given to am_random is never reversed.
  e.life_max = std::max(life_min, life_max);
  e.configured = true;
  return CARD_EMITTER_OK;
}

int emitter_start(CardEmitter& e, int particles) {
  if (e.mark != kCardEmitterMark) return CARD_EMITTER_INVALID;
  e.to_spawn = std::max(particles, 0);
  e.accumulator = 0.0f;
  e.alive = false;
  for (CardParticle& p : e.particles) p.life = 0;
  return CARD_EMITTER_OK;
}

int emitter_stop(CardEmitter& e) {
  if (e.mark != kCardEmitterMark) return CARD_EMITTER_INVALID;
  e.to_spawn = 0;
  e.accumulator = 0.0f;
  e.alive = false;
  for (CardParticle& p : e.particles) p.life = 0;
  return CARD_EMITTER_OK;
}

int emitter_update(CardEmitter& e) {
  if (e.mark != kCardEmitterMark) return CARD_EMITTER_INVALID;
  // The accumulator carries fractions of a particle between updates and is capped at what is left
  // to spawn. With 120 particles at rate 50, three updates release 50, 50 and 20.
  if (e.to_spawn > 0) e.accumulator = std::min(e.accumulator + e.rate, static_cast<float>(e.to_spawn));
  bool any = false;
  if (e.accumulator >= 1.0f || e.alive) {
    for (CardParticle& p : e.particles) {
      if (p.life < 1) {
        // A free slot takes a particle only when a whole one is due; a new particle first moves on
        // the next update.
        if (e.accumulator < 1.0f) continue;
        p.life = am_random(e.life_min, e.life_max);
        p.vx = am_random(-8, 8) * 65536;
        p.vy = am_random(-8, 8) * 65536;
        p.x = am_random(e.x1 >> 16, e.x2 >> 16);
        p.y = am_random(e.y1 >> 16, e.y2 >> 16);
        p.fx = p.x * 65536;
        p.fy = p.y * 65536;
        e.accumulator -= 1.0f;
        --e.to_spawn;
        any = true;
      } else {
        --p.life;
        p.fx += p.vx;
        // Gravity is added before the vertical move, so it already counts in this step: a speed of
        // -8 pixels with gravity 0.5 moves the particle by -7.5.
        p.vy += e.gravity;
        p.fy += p.vy;
        p.x = p.fx >> 16;
        p.y = p.fy >> 16;
        any = true;
      }
    }
  }
  // A particle whose life just reached 0 still counts, so the emitter finishes one update after
  // its last particle ends.
  e.alive = any;
  return CARD_EMITTER_OK;
}

// Spawning is tested before alive, so an emitter with live particles still reports spawning until
// the last one is released.
int emitter_status(const CardEmitter& e) {
  if (e.mark != kCardEmitterMark) return CARD_EMITTER_NO_MARK;
  if (e.to_spawn > 0) return CARD_EMITTER_SPAWNING;
  if (e.alive) return CARD_EMITTER_ALIVE;
  return CARD_EMITTER_FINISHED;
}

int emitter_free(CardEmitter& e) {
  if (e.mark != kCardEmitterMark) return CARD_EMITTER_INVALID;
  // Has to precede the change of mark, because emitter_stop refuses an emitter without it.
  emitter_stop(e);
  e.mark = 0xDEADDEAD;
  e.particles.clear();
  e.particles.shrink_to_fit();
  e.count = 0;
  e.configured = false;
  return CARD_EMITTER_OK;
}

void card_bursts_create() {
  for (int i = 0; i < kCardEmitters; ++i) {
    emitter_create(card_bursts.emitters[i]);
    card_bursts.in_use[i] = 0;
    card_bursts.gain[i] = 0;
  }
}

void card_bursts_free() {
  for (int i = 0; i < kCardEmitters; ++i) {
    emitter_stop(card_bursts.emitters[i]);
    emitter_free(card_bursts.emitters[i]);
    card_bursts.in_use[i] = 0;
  }
}

bool card_burst(int d, int x, int y) {
  int chosen = -1;
  for (int i = 0; i < kCardEmitters; ++i) {
    // Finished emitters are reclaimed only here, when a new burst looks for a place.
    if (card_bursts.in_use[i] && emitter_status(card_bursts.emitters[i]) == CARD_EMITTER_FINISHED)
      card_bursts.in_use[i] = 0;
    if (!card_bursts.in_use[i]) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) return false;
  CardEmitter& e = card_bursts.emitters[chosen];
  // After card_bursts_free every slot looks unused, but the missing mark makes the burst fail.
  if (e.mark != kCardEmitterMark) return false;
  card_bursts.in_use[chosen] = 1;
  card_bursts.gain[chosen] = d > 0 ? 1 : 0;
  // Particles start within 20 pixels of the point, at up to 50 per update, fall by half a pixel
  // more each update, and live 5 to 15 updates.
  emitter_configure(e, x - 20, y - 20, x + 20, y + 20, kCardEmitterParticles, 65536 / 2, 50.0f, 5, 15);
  // A change of -3 gives 30 particles. A change of 0 gives none, so the emitter is finished at
  // once and the next burst can reclaim it.
  emitter_start(e, std::min(10 * std::abs(d), kCardEmitterParticles));
  return true;
}

void card_bursts_update() {
  for (int i = 0; i < kCardEmitters; ++i)
    if (card_bursts.in_use[i]) emitter_update(card_bursts.emitters[i]);
}

void card_bursts_draw() {
  const uint16_t green = rgb_to_pixel16(0, 255, 0), red = rgb_to_pixel16(255, 0, 0);
  for (int i = 0; i < kCardEmitters; ++i) {
    const CardEmitter& e = card_bursts.emitters[i];
    // Emitters still spawning are skipped: a burst of 120 particles first appears after its third
    // update.
    if (!card_bursts.in_use[i] || emitter_status(e) != CARD_EMITTER_ALIVE) continue;
    const uint16_t colour = card_bursts.gain[i] ? green : red;
    for (size_t slot = 0; slot < e.particles.size(); ++slot) {
      const CardParticle& p = e.particles[slot];
      if (p.life < 1) continue;
      // The slot number fixes a particle's shape for its whole life: even slots are 3 x 3 squares,
      // odd ones single pixels.
      if (slot % 2 == 0)
        am_rectangle(p.x, p.y, p.x + 2, p.y + 2, colour, true);
      else
        am_pixel(p.x, p.y, colour);
    }
  }
}
