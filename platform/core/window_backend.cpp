// Backend choice and the presented frames.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "plat/backend.h"

namespace plat {

namespace {

// Holds the one backend of the process. The slot is empty until backend() fills it, and it is
// returned by reference so that set_backend() can replace its content.
std::unique_ptr<Backend>& current() {
  static std::unique_ptr<Backend> b;
  return b;
}

// The mutex guards the other three fields; `any` tells "nothing presented yet" apart from a stored
// frame.
struct Frames {
  std::mutex mutex;
  Frame last;
  bool any = false;
  uint64_t count = 0;
};

Frames& frames() {
  static Frames f;
  return f;
}

std::unique_ptr<Backend> choose() {
  const char* env = std::getenv("ORV_BACKEND");
  std::string want = env ? env : "";
  if (want.empty()) {
    // A display variable set to an empty string counts as unset, so it does not lead to SDL.
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    want = ((x && *x) || (w && *w)) ? "sdl" : "headless";
  }
  if (want == "sdl") {
    if (auto b = make_sdl_backend()) return b;
    std::fprintf(stderr, "ORV_BACKEND: the SDL2 backend cannot start; using headless\n");
  } else if (want != "headless") {
    std::fprintf(stderr, "ORV_BACKEND: unknown backend \"%s\"; using headless\n", want.c_str());
  }
  return make_headless_backend();
}

}  // namespace

#ifndef PLAT_HAVE_SDL
// Without SDL this null makes choose() print its message and fall back to headless.
std::unique_ptr<Backend> make_sdl_backend() { return nullptr; }
bool sdl_push_mouse_motion(int, int) { return false; }
#endif

// Chooses on first use; after set_backend(nullptr) the next call reads the environment again.
Backend& backend() {
  auto& b = current();
  if (!b) b = choose();
  return *b;
}

const char* backend_name() { return backend().name(); }

void set_backend(std::unique_ptr<Backend> b) { current() = std::move(b); }

void present_frame(const Frame& frame) {
  {
    // The lock ends before the backend is called, so a backend may ask for the last frame without
    // deadlocking on this non-recursive mutex.
    Frames& f = frames();
    std::lock_guard lock(f.mutex);
    f.last = frame;
    f.any = true;
    ++f.count;
  }
  backend().present(frame);
}

uint64_t presented_frame_count() {
  Frames& f = frames();
  std::lock_guard lock(f.mutex);
  return f.count;
}

bool last_presented_frame(Frame* out) {
  Frames& f = frames();
  std::lock_guard lock(f.mutex);
  if (!f.any) return false;
  if (out) *out = f.last;
  return true;
}

namespace {

// Widens a channel of `bits` bits to 8 by repeating its top bits.
uint8_t widen(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t v = value << (8 - bits);
  // Five bits 10110 become 10110000, then are ORed with themselves shifted by five to give
  // 10110101; full scale thus reaches 255.
  for (int have = bits; have < 8; have += bits) v |= v >> bits;
  return static_cast<uint8_t>(v);
}

// Splits a mask into position and width: 0xF800 gives shift 11 and 5 bits. A zero mask must leave
// early, since the first loop would not end.
void mask_shape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

}  // namespace

std::vector<uint8_t> frame_to_rgb(const Frame& frame) {
  int rs, rb, gs, gb, bs, bb;
  mask_shape(frame.red_mask, &rs, &rb);
  mask_shape(frame.green_mask, &gs, &gb);
  mask_shape(frame.blue_mask, &bs, &bb);
  uint8_t lut[3][256];
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) lut[c][i] = static_cast<uint8_t>(frame.gamma[c][i] >> 8);
  size_t n = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  // A short pixel vector limits the output, so the loop does not read past it.
  if (frame.pixels.size() < n) n = frame.pixels.size();
  std::vector<uint8_t> rgb(n * 3);
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = frame.pixels[i];
    rgb[i * 3 + 0] = lut[0][widen((p & frame.red_mask) >> rs, rb)];
    rgb[i * 3 + 1] = lut[1][widen((p & frame.green_mask) >> gs, gb)];
    rgb[i * 3 + 2] = lut[2][widen((p & frame.blue_mask) >> bs, bb)];
  }
  return rgb;
}

bool write_ppm(const std::string& path, const Frame& frame) {
  std::vector<uint8_t> rgb = frame_to_rgb(frame);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", frame.width, frame.height) > 0;
  ok = ok && std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  // fclose() stands first so that it runs after a failed write too, and its result reports data
  // that could not be flushed.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace plat
