#include "engine/input/MouseAsync.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/DirectInputMouse.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "plat/clock.h"
#include "plat/window.h"

CMouseAsync* mouse_async = nullptr;

namespace {

constexpr const char* kFile = "MouseAsync";
constexpr const char* kInitFailed = "Could not initialize CMouseAsync object";
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

plat::DirectDrawSurface* make_cursor_surface(plat::DirectDraw* ddraw) {
  if (!ddraw) return nullptr;
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
  d.dwWidth = CMouseAsync::kCursorSide;
  d.dwHeight = CMouseAsync::kCursorSide;
  d.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
  plat::DirectDrawSurface* s = nullptr;
  if (ddraw->CreateSurface(&d, &s, nullptr) != plat::DD_OK) return nullptr;
  return s;
}

void release(plat::DirectDrawSurface*& s) {
  if (s) s->Release();
  s = nullptr;
}

// The part of the 32 x 32 cursor that shows with its top-left corner at (dx, dy): drawn from
// max(0, d) and cut at the screen's right and bottom edges, at most 31 x 31; never wrapped.
plat::RECT shown_rect(int32_t dx, int32_t dy) {
  const int32_t left = std::clamp<int32_t>(dx, 0, kScreenW);
  const int32_t top = std::clamp<int32_t>(dy, 0, kScreenH);
  const int32_t w = std::clamp<int32_t>(kScreenW - left, 0, CMouseAsync::kShownSide);
  const int32_t h = std::clamp<int32_t>(kScreenH - top, 0, CMouseAsync::kShownSide);
  return plat::RECT{left, top, left + w, top + h};
}

bool empty(const plat::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Set on the mouse thread: only there are sections waited for by trying.
thread_local bool on_mouse_thread = false;

}  // namespace

CMouseAsync::CMouseAsync(plat::DirectDraw* ddraw, CLockSet& locks, Polling polling) : locks_(locks), ddraw_(ddraw) {
  auto fail = [this] {
    thread_.reset();
    release(background_);
    release(cursor_);
    throw kInitFailed;
  };
  cursor_ = make_cursor_surface(ddraw);
  background_ = cursor_ ? make_cursor_surface(ddraw) : nullptr;
  if (!cursor_ || !background_) fail();
  plat::DDCOLORKEY black{0, 0};
  cursor_->SetColorKey(plat::DDCKEY_SRCBLT, &black);
  if (polling == Polling::thread) {
    try {
      thread_ = std::make_unique<plat::Thread>();
      thread_->suspend();  // starts parked until resume
      const bool started = thread_->start([this](plat::Thread& self) {
        plat::SetThreadPriority(plat::GetCurrentThread(), plat::THREAD_PRIORITY_TIME_CRITICAL);
        on_mouse_thread = true;
        for (;;) {
          self.checkpoint();
          if (self.stop_requested()) return;
          if (mouse_async != this) {  // not published yet
            plat::Sleep(kPeriodMs);
            continue;
          }
          if (!update()) return;
          self.checkpoint();
          plat::Sleep(kPeriodMs);
        }
      });
      if (!started) fail();
    } catch (const std::system_error&) {
      fail();
    }
  }
  try {
    device_ = new DI_Mouse();  // its own text passes through
  } catch (...) {
    thread_.reset();
    release(background_);
    release(cursor_);
    throw;
  }
  if (!device_->device) {
    delete device_;
    device_ = nullptr;
    fail();
  }
}

CMouseAsync::~CMouseAsync() {
  // Stopped and joined, not cut off: the thread may not die inside a locked section.
  if (thread_) {
    stop_flag.store(1);
    thread_->request_stop();
    thread_->join();
    thread_.reset();
  }
  delete device_;
  device_ = nullptr;
  if (main_window && shell_is_fullscreen())
    plat::SetWindowPos(main_window, plat::HWND_NOTOPMOST, registry_read_dword("window X", 0),
                       registry_read_dword("window Y", 0), kScreenW, kScreenH, plat::SWP_NOACTIVATE);
  clicks_.clear();
  double_clicks_.clear();
  release(background_);
  release(cursor_);
}

// ---- states ----

void CMouseAsync::resume() {
  bool was_suspended = false;
  {
    plat::ScopedLock device_lock(locks_.mouse_device);
    was_suspended = device_ == nullptr;
    delete device_;
    device_ = nullptr;
    try {
      device_ = new DI_Mouse();
    } catch (const char* text) {
      CDebugWarning::report(text, kFile, __LINE__);
      return;
    }
    if (!device_->device) {
      delete device_;
      device_ = nullptr;
      return;
    }
    // The pointer stays where it was: a new device would start at the corner.
    device_->x = std::clamp<int32_t>(x.load(), 0, kScreenW - 1);
    device_->y = std::clamp<int32_t>(y.load(), 0, kScreenH - 1);
  }
  // Outside the device section: a failure report suspends and resumes the mouse itself.
  confine_cursor();
  {
    // The front may have changed meanwhile: what was saved under the cursor is not put back.
    plat::ScopedLock cursor_lock(locks_.cursor);
    background_saved = false;
  }
  if (was_suspended) ++resumptions;
  if (thread_) thread_->resume();
}

void CMouseAsync::suspend() {
  if (!device_) {
    CDebugWarning::report("DI_Mouse pointer invalid; bailing out from suspend()", kFile, __LINE__);
    return;
  }
  if (dispatch) dispatch(MouseAsyncCall::clear_pick, MouseEvent{});
  // With every section held the thread can only be between them (it waits for a section by
  // trying, parking meanwhile), so it parks outside them all.
  plat::ScopedLock events(locks_.mouse_events);
  plat::ScopedLock cursor(locks_.cursor);
  plat::ScopedLock device(locks_.mouse_device);
  if (thread_) thread_->suspend();
  // The cursor leaves the front with it: a box or a movie drawn there meets no stray cursor, and
  // the resumed thread (which forgets the background) leaves no second one behind.
  plat::DirectDrawSurface* f = front();
  if (background_saved && f && f->IsLost() == plat::DD_OK)
    f->BltFast(static_cast<plat::DWORD>(saved_x), static_cast<plat::DWORD>(saved_y), background_, &saved_rect,
               plat::DDBLTFAST_WAIT);
  background_saved = false;
  delete device_;
  device_ = nullptr;
  ++suspensions;
}

void CMouseAsync::stop() {
  stop_flag.store(1);
  plat::Sleep(118);
}

void CMouseAsync::confine_cursor() {
  // (The device it serves is full screen only; a window is never moved.)
  if (main_window && shell_is_fullscreen())
    plat::SetWindowPos(main_window, plat::HWND_TOPMOST, 320, 240, kScreenW, kScreenH, plat::SWP_NOACTIVATE);
  const plat::RECT one_pixel{325, 245, 326, 246};
  if (plat::ClipCursor(&one_pixel)) return;
  if (reporting_clip_failure_) return;  // the box itself suspends and resumes the mouse
  reporting_clip_failure_ = true;
  CFatalException::report("Could not clip cursor to screen!", kFile, __LINE__);
  reporting_clip_failure_ = false;
}

// ---- cursor picture ----

bool CMouseAsync::set_cursor_image(const char* name) {
  plat::ScopedLock lock(locks_.cursor);
  plat::DDBLTFX fill{};
  fill.dwSize = sizeof fill;
  fill.dwFillColor = 0;
  plat::HRESULT hr = cursor_->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fill);
  if (plat::DD_FAILED(hr)) CFatalException::report_directdraw_error(hr, kFile, __LINE__);
  if (!name || !name[0]) return false;
  LODTexture picture;
  if (icons_archive.read_texture(picture, name, LODTextureArchive::kPalette16) != 1 || !picture.pixels ||
      !picture.palette16)
    return false;
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  if (cursor_->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr) != plat::DD_OK) return false;
  auto* out = static_cast<uint8_t*>(d.lpSurface);
  const int w = std::min<int>(picture.width, kCursorSide);
  const int h = std::min<int>(picture.height, kCursorSide);
  for (int row = 0; row < h; ++row) {
    auto* line = reinterpret_cast<uint16_t*>(out + static_cast<ptrdiff_t>(row) * d.lPitch);
    const uint8_t* src = picture.pixels + static_cast<ptrdiff_t>(row) * picture.width;
    for (int col = 0; col < w; ++col) {
      const uint16_t colour = picture.palette16[src[col]];
      if (colour != 0) line[col] = colour;
    }
  }
  cursor_->Unlock(nullptr);
  return true;
}

void CMouseAsync::set_hot_spot(float hx, float hy) {
  hot_x.store(static_cast<int32_t>(std::lround(hx)));
  hot_y.store(static_cast<int32_t>(std::lround(hy)));
}

// ---- the thread's turn ----

bool CMouseAsync::enter(plat::CriticalSection& section) {
  if (!thread_ || !on_mouse_thread) {
    section.Enter();
    return true;
  }
  // On the mouse thread: never block on a section, so that a suspension can always park it.
  while (!section.TryEnter()) {
    if (stop_flag.load() || thread_->stop_requested()) return false;
    thread_->checkpoint();
    plat::Sleep(1);
  }
  return true;
}

bool CMouseAsync::update() {
  // 1.
  if (stop_flag.load()) return false;
  // A suspended mouse (no device; only a stepped one gets here so) takes no turn: its position
  // would read as the corner.
  if (!device_) return true;
  // 2.
  int32_t px = 0, py = 0;
  update_mouse_data(&px, &py);
  if (stop_flag.load()) return false;
  // 3.
  const uint32_t now = plat::timeGetTime();
  idle.store(!(now - last_move_time < kIdleMs));
  if (px != last_x || py != last_y) {
    last_x = px;
    last_y = py;
    last_move_time = now;
  }
  // 4.
  const int32_t hx = hot_x.load(), hy = hot_y.load();
  draw(px - hx, py - hy);
  // 5.
  queue_events(px, py, now);
  // 6.
  x.store(px);
  y.store(py);
  drawn_x = px - hx;
  drawn_y = py - hy;
  return true;
}

void CMouseAsync::update_mouse_data(int32_t* out_x, int32_t* out_y) {
  int32_t px = 0, py = 0;
  if (!enter(locks_.mouse_device)) {
    *out_x = x.load();
    *out_y = y.load();
    return;
  }
  if (!device_) {
    leave(locks_.mouse_device);
    CDebugWarning::report("DI_Mouse pointer invalid bailing out from update_mouse_data()", kFile, __LINE__);
    *out_x = 0;
    *out_y = 0;
    return;
  }
  device_->update_data();
  px = device_->x;
  py = device_->y;
  update_buttons(device_->buttons);
  leave(locks_.mouse_device);
  *out_x = px;
  *out_y = py;
}

void CMouseAsync::update_buttons(uint32_t bits) {
  for (int b = 0; b < 3; ++b) {
    const bool was = down[b];
    const bool now = (bits & (1u << b)) != 0;
    if (now) {
      down[b] = true;
    } else {
      down[b] = false;
      released[b] = was;
    }
    changed[b] = now != was;
  }
  if ((released[0] && changed[0]) || (released[1] && changed[1])) close_popups = true;
}

void CMouseAsync::queue_events(int32_t px, int32_t py, uint32_t now) {
  static constexpr uint32_t kButton[3] = {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE};
  bool any = false;
  for (int b = 0; b < 3; ++b) any = any || (down[b] && changed[b]);
  if (!any) return;
  if (!enter(locks_.mouse_events)) return;
  // A list the main thread let grow past 128 is emptied before the next event joins it.
  auto append = [](std::vector<MouseEvent>& list, const MouseEvent& e) {
    if (list.size() > kMaxQueued) list.clear();
    list.push_back(e);
  };
  for (int b = 0; b < 3; ++b)
    if (down[b] && changed[b]) append(clicks_, MouseEvent(px, py, kButton[b]));
  for (int b = 0; b < 3; ++b) {
    if (!(down[b] && changed[b])) continue;
    // The first press of a button has nothing to pair with.
    if (pressed_before[b] && now - press_time[b] < kDoubleClickMs) append(double_clicks_, MouseEvent(px, py, kButton[b]));
    press_time[b] = now;
    pressed_before[b] = true;
  }
  leave(locks_.mouse_events);
}

// ---- drawing ----

plat::DirectDrawSurface* CMouseAsync::front() const {
  if (front_surface) return front_surface();
  return screen.front;
}

void CMouseAsync::save_under(plat::DirectDrawSurface* f, int32_t dx, int32_t dy) {
  const plat::RECT r = shown_rect(dx, dy);
  background_saved = false;
  if (empty(r)) return;
  if (background_->BltFast(0, 0, f, &r, plat::DDBLTFAST_WAIT) != plat::DD_OK) return;
  saved_rect = plat::RECT{0, 0, r.right - r.left, r.bottom - r.top};
  saved_x = r.left;
  saved_y = r.top;
  background_saved = true;
}

bool CMouseAsync::draw(int32_t dx, int32_t dy) {
  // 1.
  plat::DirectDrawSurface* f = front();
  if (!f || f->IsLost() != plat::DD_OK) return false;
  // 2.
  if (!enter(locks_.cursor)) return false;
  // While idle without always_draw the cursor that end_present drew stays as it is.
  if (idle && !always_draw()) {
    leave(locks_.cursor);
    return true;
  }
  // 3.
  if (background_saved)
    f->BltFast(static_cast<plat::DWORD>(saved_x), static_cast<plat::DWORD>(saved_y), background_, &saved_rect,
               plat::DDBLTFAST_WAIT);
  // 4.
  save_under(f, dx, dy);
  // 5.
  if (background_saved) {
    plat::RECT to{saved_x, saved_y, saved_x + saved_rect.right, saved_y + saved_rect.bottom};
    plat::DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwDDFX = plat::DDBLTFX_NOTEARING;
    f->Blt(&to, cursor_, &saved_rect, plat::DDBLT_KEYSRC | plat::DDBLT_WAIT | plat::DDBLT_DDFX, &fx);
  }
  // 6.
  leave(locks_.cursor);
  return true;
}

void CMouseAsync::begin_present() {
  locks_.cursor.Enter();
  background_saved = false;
}

void CMouseAsync::end_present() {
  plat::DirectDrawSurface* f = front();
  if (f && f->IsLost() == plat::DD_OK) {
    const int32_t dx = x.load() - hot_x.load(), dy = y.load() - hot_y.load();
    if (background_saved)
      f->BltFast(static_cast<plat::DWORD>(saved_x), static_cast<plat::DWORD>(saved_y), background_, &saved_rect,
                 plat::DDBLTFAST_WAIT);
    // Saved in both cases, so that a later draw never puts cursor pixels back.
    save_under(f, dx, dy);
    if (idle && !always_draw() && background_saved) {
      plat::RECT to{saved_x, saved_y, saved_x + saved_rect.right, saved_y + saved_rect.bottom};
      f->Blt(&to, cursor_, &saved_rect, plat::DDBLT_KEYSRC | plat::DDBLT_WAIT, nullptr);
    }
  }
  locks_.cursor.Leave();
}

// ---- events ----

void CMouseAsync::process_events(bool clear) {
  // Dispatched from copies: a click may open a box whose loop comes back here, or clear the lists.
  std::vector<MouseEvent> clicks, doubles;
  {
    plat::ScopedLock lock(locks_.mouse_events);
    clicks = clicks_;
    doubles = double_clicks_;
    if (clear) {
      clicks_.clear();
      double_clicks_.clear();
    }
  }
  if (dispatch) {
    for (const MouseEvent& e : clicks) dispatch(MouseAsyncCall::click, e);
    for (const MouseEvent& e : doubles) dispatch(MouseAsyncCall::double_click, e);
  }
  if (close_popups.exchange(false)) {
    if (dispatch) dispatch(MouseAsyncCall::close_popups, MouseEvent{});
  }
}

void CMouseAsync::clear_events() {
  plat::ScopedLock lock(locks_.mouse_events);
  clicks_.clear();
  double_clicks_.clear();
}

void CMouseAsync::take_card_input(int32_t* out_x, int32_t* out_y, std::vector<uint32_t>* presses, bool* moving) {
  plat::ScopedLock lock(locks_.mouse_events);
  if (out_x) *out_x = x.load();
  if (out_y) *out_y = y.load();
  if (presses)
    for (const MouseEvent& e : clicks_) presses->push_back(e.button & (MOUSE_LEFT | MOUSE_RIGHT));
  clicks_.clear();
  if (moving) *moving = !idle.load();
}

void CMouseAsync::set_always_draw(bool on) {
  if (on)
    flags.fetch_or(1u);
  else
    flags.fetch_and(~1u);
}

size_t CMouseAsync::queued_clicks() {
  plat::ScopedLock lock(locks_.mouse_events);
  return clicks_.size();
}

size_t CMouseAsync::queued_double_clicks() {
  plat::ScopedLock lock(locks_.mouse_events);
  return double_clicks_.size();
}
