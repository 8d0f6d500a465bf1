/*
 * Keeps the pointer position, chooses the cursor and draws the item held by the pointer. The
 * position comes from the asynchronous mouse when one exists and from the system otherwise. Names
 * beginning with MICON select a window class cursor, while other names are pictures from the icon
 * archive. For a held item, draw_held_item saves the screen pixels before drawing and
 * restore_item_background puts them back, so the two calls belong in pairs around the display of a
 * frame.
 */
#include "engine/input/Mouse.h"

#include <algorithm>
#include <cstring>

#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/LockSet.h"
#include "engine/system/Shell.h"
#include "plat/window.h"

CMouse* mouse = nullptr;

namespace {

// Only a to z are folded; other bytes, Cyrillic ones included, must match exactly. The end of both
// strings stops the comparison early, which lets same_name pass the largest size_t as n.
bool equal_ignoring_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char ca = a[i], cb = b[i];
    if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 'a' + 'A');
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
  return true;
}

bool same_name(const char* a, const char* b) { return equal_ignoring_case(a, b, static_cast<size_t>(-1)); }

bool async_mouse() { return mouse_async != nullptr; }

// The program's own cursors.
void register_cursors() {
  // The lookup comes first so that a second init does not register the same cursor again.
  if (!plat::LoadCursor(nullptr, "Arrow")) plat::register_cursor_resource("Arrow", plat::CursorShape::arrow);
  if (!plat::LoadCursor(nullptr, "Target")) plat::register_cursor_resource("Target", plat::CursorShape::crosshair);
}

}  // namespace

CMouse::CMouse(CLockSet& locks) : locks_(locks) {}

CMouse::~CMouse() = default;

void CMouse::init(plat::HWND main) {
  register_cursors();
  window = main;
  stale = false;
  // set_cursor returns at once while this is false, so it must be set before the calls below. The
  // last of them leaves the arrow as the starting cursor.
  initialised = true;
  store(0, 0);
  set_cursor("MICON3");
  set_cursor("MICON2");
  set_cursor("MICON1");
}

void CMouse::set_cursor(const char* name) {
  if (!initialised || !name) return;
  targeting = same_name(name, "MICON2");
  if (!same_name(name, cursor_name)) {
    std::strncpy(cursor_name, name, kCursorNameSize - 1);
    cursor_name[kCursorNameSize - 1] = '\0';
  }
  if (!equal_ignoring_case(name, "MICON", 5)) {
    // A picture cursor: nothing of it stays loaded here; the asynchronous mouse loads its own.
    int slot = icons_archive.load_texture(name, LODTextureArchive::kPalette16);
    // The flag is taken right after the load it describes. A picture that was already resident may
    // be in use elsewhere, so only one loaded by this call is released below.
    bool resident = texture_was_resident;
    cursor_texture = slot;
    system_cursor = false;
    stale = true;
    if (!resident && slot >= 0) {
      icons_archive.texture(slot).release();
      icons_archive.trim_free_tail();
    }
  } else {
    stale = false;
    system_cursor = true;
    plat::HCURSOR cursor = nullptr;
    if (std::strcmp(name, "MICON1") == 0) {
      cursor = plat::LoadCursor(nullptr, "Arrow");
      if (mouse_async) mouse_async->set_hot_spot(0.0f, 0.0f);
    } else if (std::strcmp(name, "MICON2") == 0) {
      cursor = plat::LoadCursor(nullptr, "Target");
      if (mouse_async) mouse_async->set_hot_spot(14.0f, 14.0f);
    } else if (std::strcmp(name, "MICON3") == 0) {
      cursor = plat::LoadCursor(nullptr, plat::IDC_WAIT);
    }
    // Another MICON name, or a cursor that fails to load, leaves this null and the window keeps
    // its present class cursor.
    if (cursor) plat::SetClassLong(window, plat::GCL_HCURSOR, reinterpret_cast<uintptr_t>(cursor));
  }
  if (async_mouse()) {
    mouse_async->set_cursor_image(name);
    return;
  }
  // Setting the pointer where it is makes the new class cursor show at once.
  plat::POINT p{};
  plat::GetCursorPos(&p);
  plat::SetCursorPos(p.x, p.y);
}

void CMouse::restore_cursor() {
  char name[kCursorNameSize];
  // A local copy keeps the argument separate from cursor_name, which set_cursor can overwrite.
  std::memcpy(name, cursor_name, sizeof name);
  set_cursor(name);
}

void CMouse::show_arrow_unless_targeting() {
  if (!same_name(cursor_name, "MICON2")) set_cursor("MICON1");
}

void CMouse::store(int32_t new_x, int32_t new_y) {
  x.store(new_x);
  y.store(new_y);
}

void CMouse::update_position() {
  updating = true;
  plat::POINT p{};
  bool async = async_mouse();
  if (async) {
    p = plat::POINT{mouse_async->x.load(), mouse_async->y.load()};
  } else {
    plat::GetCursorPos(&p);
    // In full screen the system position is used as it is; in a window it has to be made relative
    // to the client area.
    if (!shell_is_fullscreen()) plat::ScreenToClient(window, &p);
  }
  store(p.x, p.y);
  if (!async) {
    bool outside = p.x < 0 || p.y < 0 || p.x >= 640 || p.y >= 480;
    if (system_cursor || (!shell_is_fullscreen() && outside)) stale = false;
  }
  updating = false;
}

plat::POINT CMouse::get_position() const {
  int32_t px = 0, py = 0;
  get_xy(&px, &py);
  return plat::POINT{px, py};
}

void CMouse::get_xy(int32_t* out_x, int32_t* out_y) const {
  int32_t px = x.load(), py = y.load();
  // The asynchronous position is read directly, so callers get the newest one without an
  // update_position call first.
  if (async_mouse()) {
    px = mouse_async->x.load();
    py = mouse_async->y.load();
  }
  if (out_x) *out_x = px;
  if (out_y) *out_y = py;
}

// This changes only the stored pair; the next update_position replaces it.
void CMouse::set_position(int32_t new_x, int32_t new_y) { store(new_x, new_y); }

void CMouse::hide() {
  if (initialised) stale = false;
}

void CMouse::draw_held_item(const char* picture, uint32_t item_flags) {
  if (!picture || !picture[0]) {
    // With nothing held, the saved pixels are dropped so that a later restore does not paint an
    // old patch.
    held_background = {};
    held_rect = {};
    return;
  }
  const int slot = icons_archive.load_texture(picture, LODTextureArchive::kPalette16);
  if (slot < 0 || !screen.pixels || screen.pixels_pitch <= 0) return;
  const LODTexture& t = icons_archive.texture(slot);
  int32_t px = 0, py = 0;
  get_xy(&px, &py);
  if (px >= HiScreen16::kWidth || py >= HiScreen16::kHeight) return;
  px = std::max(px, 0);
  py = std::max(py, 0);
  // The rectangle is cut at the right and bottom edges: a picture 32 pixels wide at kWidth - 20
  // gives w = 20.
  const plat::RECT rect{px, py, std::min<int32_t>(px + t.width, HiScreen16::kWidth),
                        std::min<int32_t>(py + t.height, HiScreen16::kHeight)};
  if (held_background.empty() || rect.left != held_rect.left || rect.top != held_rect.top ||
      rect.right != held_rect.right || rect.bottom != held_rect.bottom) {
    // The buffer is sized for the whole picture, so the clipped rows, packed w pixels apart, fit
    // in it.
    held_background.assign(size_t(std::max<int>(t.width, 0)) * size_t(std::max<int>(t.height, 0)), 0);
    held_rect = rect;
  }
  const int w = rect.right - rect.left;
  // Saving must come before drawing, or the picture itself would become part of the background.
  for (int row = 0; row < rect.bottom - rect.top && w > 0; ++row)
    std::memcpy(&held_background[size_t(row) * size_t(w)],
                screen.pixels + size_t(rect.top + row) * size_t(screen.pixels_pitch) + size_t(rect.left),
                size_t(w) * sizeof(uint16_t));
  // Bit 1 is tested first, so an item with both bits set is drawn red.
  if (item_flags & 0x2)
    screen.DrawTextureRed(px, py, &t);
  else if (item_flags & 0x1)
    screen.DrawTextureTransparent(px, py, &t);
  else
    screen.DrawTextureGreen(px, py, &t);
}

void CMouse::restore_item_background() {
  if (held_background.empty() || !screen.pixels || screen.pixels_pitch <= 0) return;
  // The row width must equal the one used for saving, so it comes from held_rect and not from the
  // present pointer position.
  const int w = held_rect.right - held_rect.left;
  for (int row = 0; row < held_rect.bottom - held_rect.top && w > 0; ++row)
    std::memcpy(screen.pixels + size_t(held_rect.top + row) * size_t(screen.pixels_pitch) + size_t(held_rect.left),
                &held_background[size_t(row) * size_t(w)], size_t(w) * sizeof(uint16_t));
}

void CMouse::draw_cursor() {
  // Only a picture cursor sets stale, and it is cleared below in any case, so one change of cursor
  // causes at most one position update here.
  if (stale && !updating && !system_cursor) update_position();
  stale = false;
}
