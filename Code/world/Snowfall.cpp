#include "world/Snowfall.h"

#include <algorithm>

#include "engine/display/Screen16.h"
#include "engine/system/Viewport.h"
#include "engine/system/Viewport.h"
#include "plat/random.h"

CSnowfall snowfall;

namespace {

// rand() mod n; a modulus that a narrow view makes 0 or negative gives 0 (the number is still
// drawn, so that the sequence does not depend on the view).
int rand_mod(int n) {
  const int r = plat::crt_rand();
  return n > 0 ? r % n : 0;
}

// The view rectangle, inclusive, kept on the screen (the corners come from the ini file).
struct View {
  int left, top, right, bottom;
};

int on_screen_x(int32_t v) { return std::clamp<int32_t>(v, 0, HiScreen16::kWidth - 1); }
int on_screen_y(int32_t v) { return std::clamp<int32_t>(v, 0, HiScreen16::kHeight - 1); }

// The view rectangle in use (the ini's screen rectangle).
View current_view() {
  return {on_screen_x(view_settings.x1), on_screen_y(view_settings.y1), on_screen_x(view_settings.x2),
          on_screen_y(view_settings.y2)};
}

// Writes white pixels of a w x h square, each cut to the view and the buffer.
struct Canvas {
  uint16_t* pixels;
  int pitch;
  int left, top, right, bottom;  // inclusive

  void square(int x, int y, int size) const {
    if (!pixels) return;
    const int x0 = std::max(x, left), x1 = std::min(x + size - 1, right);
    const int y0 = std::max(y, top), y1 = std::min(y + size - 1, bottom);
    for (int r = y0; r <= y1; ++r)
      for (int c = x0; c <= x1; ++c) pixels[ptrdiff_t(r) * pitch + c] = CSnowfall::kWhite;
  }
};

int16_t to16(int v) { return static_cast<int16_t>(v); }

}  // namespace

void CSnowfall::reset() {
  // The scatter takes the viewport's rectangle and its clip corner.
  const int width = on_screen_x(viewport.x2) - on_screen_x(viewport.x1) - 4;
  const int height = on_screen_y(viewport.y2) - on_screen_y(viewport.y1) - 4;
  const int left = on_screen_x(viewport.clip_x1), top = on_screen_y(viewport.clip_y1);
  for (Snowflake& f : flakes) {
    f.x = to16(rand_mod(width) + left);
    f.y = to16(rand_mod(height) + top);
  }
}

void CSnowfall::update() {
  if (kind == kSnowing) draw();
}

void CSnowfall::draw() {
  const View v = current_view();
  const int L = v.left, T = v.top, R = v.right, B = v.bottom, W = R - L;
  Canvas canvas{nullptr, 0, L, T, R, B};
  if (screen.pixels && screen.pixels_pitch >= HiScreen16::kWidth) {
    canvas.pixels = screen.pixels;
    canvas.pitch = screen.pixels_pitch;
  }

  for (int i = 0; i < kSingles; ++i) {
    Snowflake& f = flakes[i];
    int x = f.x + rand_mod(3) + 1;
    int y = f.y + rand_mod(2) + 1;
    if (x >= R - 1)
      x = L + rand_mod(8);
    else if (x < L)
      x = R - rand_mod(8);
    if (y < T || y >= B) {
      x = L + rand_mod(W - 2);
      y = T;
    }
    f.x = to16(x), f.y = to16(y);
    canvas.square(f.x, f.y, 1);
  }
  for (int i = kSingles; i < kSingles + kSmallSquares; ++i) {
    Snowflake& f = flakes[i];
    int x = f.x + rand_mod(5) - 3;
    int y = f.y + 4;
    if (x < L)
      x = R - rand_mod(4) - 2;
    else if (x >= R - 2)
      x = L + 2 + rand_mod(4);
    if (y < T || y >= B - 1) {
      x = L + rand_mod(W - 2);
      y = T;
    }
    f.x = to16(x), f.y = to16(y);
    canvas.square(f.x, f.y, 2);
  }
  for (int i = kSingles + kSmallSquares; i < kFlakes; ++i) {
    Snowflake& f = flakes[i];
    int x = f.x + rand_mod(11) - 5;
    int y = f.y + 8;
    if (x < L || x >= R - 5) {
      x = L + rand_mod(W - 5);
      y = T;
    }
    if (y < T || y >= B - 5) {
      x = L + rand_mod(W - 5);
      y = T;
    }
    f.x = to16(x), f.y = to16(y);
    canvas.square(f.x, f.y, 4);
  }
}

int CSnowfall::shift(int16_t delta) {
  if (kind != kSnowing) return 0;
  const View v = current_view();
  const int L = v.left, R = v.right;
  for (Snowflake& f : flakes) {
    int x = f.x + delta;
    if (x >= R - 4)
      x -= (R - L) - 4;
    else if (x < L)
      x += R - L;
    f.x = to16(x);
  }
  return 1;
}
