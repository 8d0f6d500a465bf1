/*
 * Shows progress during a load, either as a full-screen picture with a bar or as a small panel
 * with an hourglass. begin chooses the kind, loads its art and draws the first frame; set_steps
 * then fixes the length, each step advances and presents, and end releases the art. The mouse is
 * suspended from begin to end, so the two calls belong together.
 */
#include "world/LoadingScreen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/display/Screen16.h"
#include "engine/input/MouseAsync.h"
#include "engine/display/screen16blt.h"
#include "plat/random.h"

CLoadingScreen& loading_screen = *new CLoadingScreen;

namespace {

// The first frame of the "turnhour" icon animation, when its texture is loaded; else null.
const LODTexture* hourglass() {
  // findIcon answers 0 for an unknown name: the frame found must be the animation's own.
  const IconFrame* frame = icon_frame_table.getFrame(icon_frame_table.findIcon("turnhour"), 0);
  if (!frame || lod_name_compare(std::string(frame_name(frame->animation_name)).c_str(), "turnhour") != 0)
    return nullptr;
  const int slot = frame->texture_slot;
  if (slot < 0 || slot >= icons_archive.count()) return nullptr;
  const LODTexture& t = icons_archive.texture(slot);
  // A slot can be in use by a different texture, so its name must match the one the frame asks
  // for.
  if (!t.in_use() || lod_name_compare(std::string(frame_name(frame->texture_name)).c_str(), t.name) != 0)
    return nullptr;
  return &t;
}

}  // namespace

const char* CLoadingScreen::panel_art_name(int skin) {
  switch (skin) {
    case 0: return "bardata-b";
    case 2: return "bardata-c";
    default: return "bardata";
  }
}

int CLoadingScreen::bar_right_edge(int position, int steps) {
  if (steps <= 0 || position <= 0) return kBarLeft;
  if (position > steps) position = steps;
  // Multiplying first keeps precision, and dividing by kBarStep then rounds down so that the bar
  // grows in whole segments. If the length were 300 and the segment 10, position 1 of 7 would give
  // 42 and end at kBarLeft + 40.
  return kBarLeft + kBarStep * (position * kBarLength / steps / kBarStep);
}

int CLoadingScreen::panel_bar_width(int position, int steps) {
  if (steps <= 0 || position <= 0) return 0;
  if (position > steps) position = steps;
  return int(std::lrint(double(position) * kPanelBarLength / steps));
}

bool CLoadingScreen::begin(int new_kind, int skin) {
  if (mouse_async) mouse_async->suspend();
  // A picture still loaded means a loading screen is already up, so this call changes nothing on
  // it and returns false.
  if (picture.pixels) return false;
  // Kind 0 keeps the kind of the previous call.
  if (new_kind != 0) kind = new_kind;
  if (kind == kKindPicture) {
    bool all = true;
    for (uint8_t s : shown) all = all && s;
    // Clearing the marks once every picture has been shown is what lets the search below end.
    // Until then no picture repeats.
    if (all) std::memset(shown, 0, sizeof shown);
    int number;
    do {
      number = plat::crt_rand() % kPictures + 1;
    } while (shown[number - 1]);
    shown[number - 1] = 1;
    char name[32];
    std::snprintf(name, sizeof name, "loading%d.pcx", number);
    picture.load_from_lod(icons_archive.file(), name, PCXImage::kModeHeap);
    position = 0;
    steps = kDefaultSteps;
    icons_archive.load_into(bar_art, "loadprog", LODTextureArchive::kPalette16);
  } else {
    icons_archive.load_into(panel_art, panel_art_name(skin), LODTextureArchive::kPalette16);
    position = 0;
    steps = kDefaultSteps;
  }
  draw();
  return true;
}

void CLoadingScreen::set_steps(int n) {
  position = 0;
  // The count is stored in a byte, so it is limited first; 300 would otherwise wrap to 44.
  steps = uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
}

void CLoadingScreen::step() {
  // Steps beyond the announced number only redraw the full bar.
  if (position < steps) ++position;
  draw();
}

void CLoadingScreen::draw() {
  screen.Begin2D();
  if (kind == kKindPicture) {
    if (!picture.pixels) {
      // Every early exit must still close the Begin2D above.
      screen.End2D();
      return;
    }
    screen.DrawImage(0, 0, &picture);
    screen.SetLineClip(0, 0, HiScreen16::kWidth - 1, HiScreen16::kHeight - 1);
    const int right = bar_right_edge(position, steps);
    if (right > kBarLeft) {
      // The bar art is drawn whole at a fixed place, and the clip rectangle uncovers only its
      // finished part. It is reset at once so that later drawing is not cut.
      screen.SetClipRect(kBarLeft, kBarTop, right, kBarTop + kBarHeight);
      screen.DrawTextureTransparent(kBarLeft, kBarTop, &bar_art);
      screen.ResetClipRect();
    }
  } else {
    if (!panel_art.pixels) {
      screen.End2D();
      return;
    }
    // Full screen, Direct3D flips: the last frame is in the front buffer only.
    if (screen.use_d3d && !screen.windowed) screen.CopyFrontToBack();
    screen.DrawTexture(kPanelX, kPanelY, &panel_art);
    if (const LODTexture* glass = hourglass()) screen.DrawTextureTransparent(kHourglassX, kHourglassY, glass);
    const int width = panel_bar_width(position, steps);
    // The red mask has every red bit set, so it is full red in whichever 16-bit pixel format is
    // active.
    if (width > 0)
      screen.FillRect(kPanelBarX, kPanelBarY, width, kPanelBarHeight, static_cast<uint16_t>(screen.red_mask));
  }
  screen.End2D();
  screen.Present();
}

void CLoadingScreen::end() {
  if (mouse_async) mouse_async->resume();
  if (picture.pixels) {
    // The bar of a picture is shown full once.
    if (kind == kKindPicture && steps > 0 && position < steps) {
      // Going to one before the end lets step raise the position to steps and present it, for
      // example 19 to 20 of 20. This must happen before the release, because draw shows nothing
      // without the picture's pixels.
      position = uint8_t(steps - 1);
      step();
    }
    picture.release();
  }
  // Whatever art is loaded goes, also when the kind changed during the load.
  bar_art.release();
  panel_art.release();
}
