// DirectDraw-like surfaces in memory; presenting the primary through the backend.
#include "plat/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "plat/backend.h"
#include "surface_internal.h"
#include "window_internal.h"

namespace plat {

namespace {

// Emulates the DirectDraw calls on plain memory: a DirectDraw object creates surfaces, callers
// change them by lock, blit or flip, and a change to the primary ends in a Frame handed to
// present_frame. Display state shared by the objects sits in one Display behind a recursive mutex.
// Presents asked for off the main thread, or inside a batch, only set a flag that
// flush_pending_present later acts on. A cooperative level must be set before a primary can be
// created, and exclusive mode before SetDisplayMode. Changes of mode mark display surfaces lost,
// and Restore brings back those that still fit the mode.
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
// Upper bound for either side of a created surface. At 32 bits per pixel the widest row is 65536
// bytes, so the pitch fits a LONG and the largest surface takes 1 GiB.
constexpr int kMaxSide = 16384;

// Atomic because the setter and desktop_pixel_format() use it without the display mutex. A change
// affects formats asked for afterwards; existing surfaces keep the format they were made with.
std::atomic<bool> desktop_555{false};
// Only the bit count that GetDisplayMode reports. Surfaces without a format of their own are still
// made with 16 bits, whatever this says.
std::atomic<int> desktop_bits{16};

// Global display state: the objects, the exclusive owner, the mode and the primary to present.
struct Display {
  // Recursive because locked methods call others that lock again: RestoreAllSurfaces calls
  // Restore, and releasing a front buffer runs the back buffer's destructor.
  std::recursive_mutex mutex;
  // Raw pointers, added by the DirectDraw constructor and removed by its destructor; the list
  // keeps no object alive.
  std::vector<DirectDraw*> objects;
  // Holds no reference. The owner clears it by going back to the normal level or in its
  // destructor.
  DirectDraw* exclusive_owner = nullptr;
  // True between SetDisplayMode and the mode's end. Fullscreen needs both this and an exclusive
  // owner.
  bool mode_set = false;
  // Goes up by one whenever the mode is set or dropped. Surfaces remember the value they were made
  // under, so a primary from before the change can be told apart in Restore.
  uint64_t mode_id = 1;
  // The most recently created primary, held without a reference; the surface's destructor resets
  // it to null if it is still the one stored here.
  DirectDrawSurface* primary = nullptr;
  // One flag, not a count: several changes before the next flush lead to a single present of the
  // latest picture.
  bool present_pending = false;
  int batch_depth = 0;  // BatchedPrimaryUpdates alive on the main thread
  // Set once, by the first DirectDrawCreate that gets past its argument and failure checks;
  // meaningful only when main_thread_known is true.
  std::thread::id main_thread;
  bool main_thread_known = false;
};

// Kept for the life of the process: objects released during static destruction still find it.
Display& display() {
  static Display& d = *new Display;
  return d;
}

// Until a main thread has been recorded, any caller counts as being on it. Call with the display
// mutex held, as the thread id is not atomic.
bool on_main_thread() {
  Display& d = display();
  return !d.main_thread_known || d.main_thread == std::this_thread::get_id();
}

bool valid_rect(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

// Without overlap the result has crossed edges: columns 0-10 and 20-30 give left 20, right 10.
// Callers must test it with valid_rect before looping.
RECT intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so they may equal the size. The order of the edges is not
// checked here; valid_rect does that.
bool inside(const RECT& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}


}  // namespace

// The masks are 5-5-5 or 5-6-5, and blue is the low five bits in both. The bit count is 16 either
// way, since 5-5-5 leaves the top bit unused.
DDPIXELFORMAT desktop_pixel_format() {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof(DDPIXELFORMAT);
  f.dwFlags = DDPF_RGB;
  f.dwRGBBitCount = 16;
  if (desktop_555.load()) {
    f.dwRBitMask = 0x7C00;
    f.dwGBitMask = 0x03E0;
  } else {
    f.dwRBitMask = 0xF800;
    f.dwGBitMask = 0x07E0;
  }
  f.dwBBitMask = 0x001F;
  return f;
}

void set_desktop_format_555(bool use_555) { desktop_555.store(use_555); }
void set_desktop_bit_count(int bits) { desktop_bits.store(bits); }

// --- reference counting ---

DirectDrawObject::DirectDrawObject() { detail::count_object(1); }
// Balances the count made in the constructor, so deleted objects drop out of the total.
DirectDrawObject::~DirectDrawObject() { detail::count_object(-1); }

DWORD DirectDrawObject::AddRef() { return ++refs_; }

// The count is kept in a local because the object, and refs_ with it, may be gone by the time of
// the return.
DWORD DirectDrawObject::Release() {
  DWORD left = --refs_;
  if (left == 0) delete this;
  return left;
}

// --- clipper ---

HRESULT DirectDrawClipper::SetHWnd(DWORD, HWND hwnd) {
  hwnd_ = hwnd;
  return DD_OK;
}

HRESULT DirectDrawClipper::GetHWnd(HWND* hwnd) {
  if (!hwnd) return DDERR_INVALIDPARAMS;
  *hwnd = hwnd_;
  return DD_OK;
}

namespace {

using Access = DirectDrawAccess;

// Pixels are read lowest byte first. memcpy is used for 2 and 4 bytes since p need not be aligned
// for a wider type. Any size other than 1, 2 or 3 is read as 4 bytes; CreateSurface admits only 8,
// 16, 24 and 32 bits.
uint32_t read_pixel(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// The counterpart of read_pixel. Bits of v above the pixel's size are dropped, so a 32-bit fill
// value of 0x12345 lands in a 16-bit surface as 0x2345.
void write_pixel(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 1:
      p[0] = static_cast<uint8_t>(v);
      break;
    case 2: {
      auto s = static_cast<uint16_t>(v);
      std::memcpy(p, &s, 2);
      break;
    }
    case 3:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      break;
    default:
      std::memcpy(p, &v, 4);
      break;
  }
}

// Both ends of the range match. A high value below the low one is raised to it, so low 5 with high
// 0 matches just 5, while low 5 with high 8 matches 5 to 8.
bool key_matches(const DDCOLORKEY& key, uint32_t v) {
  uint32_t hi = std::max(key.dwColorSpaceHighValue, key.dwColorSpaceLowValue);
  return v >= key.dwColorSpaceLowValue && v <= hi;
}

// Copies the primary into a Frame; call with the display mutex held. The gamma ramps travel beside
// the pixels and are not applied to them here.
void present_locked(DirectDrawSurface::Impl& p) {
  Frame f;
  f.width = kScreenW;
  f.height = kScreenH;
  f.pixels.resize(static_cast<size_t>(kScreenW) * kScreenH);
  // Row by row, because surface rows lie a pitch apart while the frame's rows are packed. A row is
  // 640 pixels of 2 bytes, 1280 bytes, which relies on the primary being 16-bit.
  for (int y = 0; y < kScreenH; ++y)
    std::memcpy(&f.pixels[static_cast<size_t>(y) * kScreenW], p.at(0, y), kScreenW * 2);
  f.red_mask = p.format.dwRBitMask;
  f.green_mask = p.format.dwGBitMask;
  f.blue_mask = p.format.dwBBitMask;
  std::memcpy(f.gamma[0], p.gamma.red, sizeof p.gamma.red);
  std::memcpy(f.gamma[1], p.gamma.green, sizeof p.gamma.green);
  std::memcpy(f.gamma[2], p.gamma.blue, sizeof p.gamma.blue);
  present_frame(f);
}

// The primary's picture changed (display mutex held). Other threads leave it to the main
// thread's next message retrieval, since only the main thread talks to the backend.
void primary_changed(DirectDrawSurface::Impl& p) {
  // An open batch delays the present in the same way as a foreign thread does; the flag is picked
  // up by flush_pending_present.
  if (!on_main_thread() || display().batch_depth > 0) {
    display().present_pending = true;
    return;
  }
  if (!p.lost) present_locked(p);
}

bool is_fullscreen_display() {
  Display& d = display();
  return d.mode_set && d.exclusive_owner != nullptr;
}

// The window whose client area a windowed primary shows.
HWND view_window(DirectDrawSurface::Impl& s) {
  // The clipper's window comes first. Without a clipper, or with one that has no window, the
  // window given to SetCooperativeLevel is used.
  if (s.clipper) {
    HWND h = nullptr;
    s.clipper->GetHWnd(&h);
    if (h) return h;
  }
  return s.owner ? Access::of(s.owner).coop_hwnd : nullptr;
}

// Lost surfaces after a change of display mode: the primaries and video memory.
void lose_display_surfaces() {
  // Goes through the surfaces of all live DirectDraw objects, not just the caller's, since the
  // display mode is shared.
  for (DirectDraw* dd : display().objects)
    for (DirectDrawSurface* s : Access::of(dd).surfaces) {
      auto& i = Access::of(s);
      if (i.caps2 & DDSCAPS2_TEXTUREMANAGE) continue;  // managed: kept by the device layer
      // A surface with a front link is a back buffer, so it is lost together with its primary.
      // Other surfaces survive only if they were asked for in system memory.
      if (i.primary || i.front || !(i.caps & DDSCAPS_SYSTEMMEMORY)) i.lost = true;
    }
}

void set_fullscreen_state() { detail::set_fullscreen_mode(is_fullscreen_display()); }

// 257 stretches 0-255 over the whole 16-bit range: 1 gives 257 and 255 gives 65535.
void identity_ramp(DDGAMMARAMP& g) {
  for (int i = 0; i < 256; ++i) g.red[i] = g.green[i] = g.blue[i] = static_cast<WORD>(i * 257);
}

}  // namespace

namespace detail {

// Presents at most once, however many changes were held back. It does nothing when no change is
// pending.
void flush_pending_present() {
  Display& d = display();
  std::lock_guard lock(d.mutex);
  if (!d.present_pending) return;
  // Cleared even if nothing can be shown. The primary may have been destroyed or lost since the
  // flag was set, and then the request is simply dropped.
  d.present_pending = false;
  if (d.primary) {
    auto& p = Access::of(d.primary);
    if (!p.lost) present_locked(p);
  }
}

}  // namespace detail

// Batches nest by counting. One made on another thread is not counted, because presents from there
// are deferred anyway.
BatchedPrimaryUpdates::BatchedPrimaryUpdates() {
  Display& d = display();
  std::lock_guard lock(d.mutex);
  if (on_main_thread()) ++d.batch_depth;
}

// Only the outermost batch presents: with two nested, the inner takes the depth from 2 to 1 and
// returns, the outer takes it to 0 and flushes.
BatchedPrimaryUpdates::~BatchedPrimaryUpdates() {
  Display& d = display();
  {
    std::lock_guard lock(d.mutex);
    if (!on_main_thread() || d.batch_depth == 0) return;
    if (--d.batch_depth > 0) return;
  }
  detail::flush_pending_present();
}

// --- gamma control ---

DirectDrawGammaControl::DirectDrawGammaControl(DirectDrawSurface* primary) : primary_(primary) {
  // The control keeps its primary alive until its own destructor, so a caller may release the
  // surface first.
  primary_->AddRef();
}

DirectDrawGammaControl::~DirectDrawGammaControl() { primary_->Release(); }

HRESULT DirectDrawGammaControl::GetGammaRamp(DWORD, DDGAMMARAMP* ramp) {
  if (!ramp) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  *ramp = Access::of(primary_).gamma;
  return DD_OK;
}

// Stores the ramp without presenting. It reaches the screen with the next frame, since
// present_locked copies it each time.
HRESULT DirectDrawGammaControl::SetGammaRamp(DWORD, const DDGAMMARAMP* ramp) {
  if (!ramp) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  Access::of(primary_).gamma = *ramp;
  return DD_OK;
}

// --- surfaces ---

DirectDrawSurface::DirectDrawSurface(DirectDraw* owner, std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {
  impl_->owner = owner;
  // Each surface holds a reference to its DirectDraw, so the owner's destructor cannot run while
  // surfaces remain. The list entry below is a plain pointer and keeps nothing alive.
  owner->AddRef();
  Access::of(owner).surfaces.push_back(this);
}

// Unlinks the surface from its neighbours, then drops the references it holds. The mutex stays
// held throughout, and nested destructors take it again.
DirectDrawSurface::~DirectDrawSurface() {
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  if (i.back) {
    // The back buffer may outlive its front if a caller obtained it through GetAttachedSurface, so
    // its link is cleared before the reference goes.
    Access::of(i.back).front = nullptr;
    i.back->Release();
  }
  if (i.front) Access::of(i.front).back = nullptr;  // (the primary holds a reference: unreachable)
  if (i.clipper) i.clipper->Release();
  // Releasing the next level destroys it if nobody else holds it, and its destructor does the same
  // for the level after, so a whole chain goes with its top.
  if (i.mip_next) i.mip_next->Release();
  if (i.zbuffer) i.zbuffer->Release();
  if (display().primary == this) display().primary = nullptr;
  auto& list = Access::of(i.owner).surfaces;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Must come last: this may delete the owner, whose surface list was edited just above.
  i.owner->Release();
}

// Gives direct access to the pixels until Unlock. Only one lock at a time is allowed, and blits
// and flips refuse a locked surface.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  // Placed before any change of state, so an injected failure leaves the surface unlocked.
  if (HRESULT failure; detail::injected_failure("Lock", &failure)) return failure;
  if (i.lost) return DDERR_SURFACELOST;
  if (i.locked) return DDERR_SURFACEBUSY;
  // No rectangle means the whole surface. A given one must lie fully inside; it is not clipped.
  RECT r = rect ? *rect : RECT{0, 0, i.width, i.height};
  if (!valid_rect(r) || !inside(r, i.width, i.height)) return DDERR_INVALIDRECT;
  if (i.caps & DDSCAPS_ZBUFFER) return DDERR_UNSUPPORTED;  // the device keeps its depth
  i.pull();
  i.locked = true;
  // Remembered for Unlock, which skips the change notice and the present after a read-only lock.
  i.lock_writes = !(flags & DDLOCK_READONLY);
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
  desc->dwWidth = static_cast<DWORD>(i.width);
  desc->dwHeight = static_cast<DWORD>(i.height);
  desc->lPitch = i.pitch;
  // Points at the rectangle's top left pixel, while the width, height and pitch above describe the
  // whole surface. Rows must still be stepped by the pitch.
  desc->lpSurface = i.at(r.left, r.top);
  desc->ddpfPixelFormat = i.format;
  desc->ddsCaps = DDSCAPS2{i.caps, 0, 0, 0};
  return DD_OK;
}

HRESULT DirectDrawSurface::Unlock(const RECT*) {
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  // Returns before the flag is cleared, so the surface is still locked and Unlock can be called
  // again.
  if (HRESULT failure; detail::injected_failure("Unlock", &failure)) return failure;
  if (!i.locked) return DDERR_NOTLOCKED;
  i.locked = false;
  if (i.lock_writes) i.written();
  if (i.primary && i.lock_writes) primary_changed(i);
  return DD_OK;
}

namespace {

// The common blit: dest and source rectangles already defaulted; `clip` says whether the
// destination may be clipped (a clipper is attached) rather than refused.
HRESULT blit(DirectDrawSurface::Impl& d, RECT dr, DirectDrawSurface::Impl* s, RECT sr, bool fill,
             uint32_t fill_value, const DDCOLORKEY* src_key, const DDCOLORKEY* dst_key,
             bool may_clip) {
  // The refusals up to the format check leave both surfaces untouched. Pixels are never converted:
  // both sides need the same number of bytes per pixel, and the masks are not compared.
  if (d.lost || (s && s->lost)) return DDERR_SURFACELOST;
  if (d.locked || (s && s->locked)) return DDERR_SURFACEBUSY;
  if (!valid_rect(dr)) return DDERR_INVALIDRECT;
  if (s && (!valid_rect(sr) || !inside(sr, s->width, s->height))) return DDERR_INVALIDRECT;
  if (s && s->bytes != d.bytes) return DDERR_INVALIDPIXELFORMAT;
  d.pull();
  if (s && s != &d) s->pull();
  // Calls written() on every way out from here on, including the early returns for a rejected or
  // fully clipped rectangle.
  struct Written {
    DirectDrawSurface::Impl& d;
    ~Written() { d.written(); }
  } written{d};

  // A windowed primary is the desktop: rectangles are desktop coordinates.
  RECT bounds{0, 0, d.width, d.height};
  int dx0 = 0, dy0 = 0;
  // The surface holds only the client area, so the window's origin is taken off. With the client
  // at (100, 50), desktop rectangle (100, 50)-(740, 530) becomes (0, 0)-(640, 480). The bounds
  // check uses the desktop size instead of the surface's.
  if (d.primary && !is_fullscreen_display()) {
    POINT o = detail::client_origin(view_window(d));
    dx0 = o.x;
    dy0 = o.y;
    bounds = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  if (!may_clip && !inside(dr, bounds.right, bounds.bottom)) return DDERR_INVALIDRECT;
  RECT view{dr.left - dx0, dr.top - dy0, dr.right - dx0, dr.bottom - dy0};
  // The clipped part decides which pixels are written; the unclipped view is kept because scaling
  // is measured from its edges. Clipping therefore cuts the picture and does not squeeze it.
  RECT c = intersect(view, RECT{0, 0, d.width, d.height});
  // Nothing visible counts as success, for example when a window's picture lies wholly off the
  // surface.
  if (!valid_rect(c)) return DD_OK;

  int dw = view.right - view.left, dh = view.bottom - view.top;
  if (fill) {
    for (int y = c.top; y < c.bottom; ++y)
      for (int x = c.left; x < c.right; ++x) {
        uint8_t* p = d.at(x, y);
        // A destination key lets a write through only where the pixel already there matches the
        // key.
        if (dst_key && !key_matches(*dst_key, read_pixel(p, d.bytes))) continue;
        write_pixel(p, d.bytes, fill_value);
      }
    return DD_OK;
  }

  int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  // A blit within one surface reads from a copy.
  std::vector<uint64_t> copy;
  const uint8_t* sdata = s->data();
  if (s == &d) {
    // Without the copy, overlapping areas would read pixels this same blit had already
    // overwritten.
    copy = s->storage;
    sdata = reinterpret_cast<const uint8_t*>(copy.data());
  }
  auto src_at = [&](int x, int y) {
    return sdata + static_cast<size_t>(y) * static_cast<size_t>(s->pitch) +
           static_cast<size_t>(x) * static_cast<size_t>(s->bytes);
  };
  // Equal sizes and no keys allow whole rows to be copied; anything else goes pixel by pixel.
  bool straight = sw == dw && sh == dh && !src_key && !dst_key;
  for (int y = c.top; y < c.bottom; ++y) {
    // Picks the nearest source row at or above the exact position: 240 rows stretched to 480 take
    // destination row 5 from source row 2. The 64-bit product avoids overflow with large
    // rectangles, and dh is above zero since dr was checked.
    int sy = sr.top + static_cast<int>((static_cast<int64_t>(y - view.top) * sh) / dh);
    if (straight) {
      // Skips the columns cut off at the left. If the view starts at -10 and the clipped part at
      // 0, reading begins 10 pixels into the source.
      int sx = sr.left + (c.left - view.left);
      std::memmove(d.at(c.left, y), src_at(sx, sy),
                   static_cast<size_t>(c.right - c.left) * static_cast<size_t>(d.bytes));
      continue;
    }
    for (int x = c.left; x < c.right; ++x) {
      int sx = sr.left + static_cast<int>((static_cast<int64_t>(x - view.left) * sw) / dw);
      uint32_t v = read_pixel(src_at(sx, sy), s->bytes);
      // A source key works the other way round from a destination key: matching source pixels are
      // transparent and left out.
      if (src_key && key_matches(*src_key, v)) continue;
      uint8_t* p = d.at(x, y);
      if (dst_key && !key_matches(*dst_key, read_pixel(p, d.bytes))) continue;
      write_pixel(p, d.bytes, v);
    }
  }
  return DD_OK;
}

}  // namespace

HRESULT DirectDrawSurface::Blt(const RECT* dest, DirectDrawSurface* src, const RECT* src_rect,
                               DWORD flags, const DDBLTFX* fx) {
  constexpr DWORD known = DDBLT_ASYNC | DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_KEYDEST |
                          DDBLT_KEYDESTOVERRIDE | DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE | DDBLT_ROP |
                          DDBLT_WAIT;
  // An unknown flag is refused, not ignored, so a caller never gets a blit that differs silently
  // from the one asked for.
  if (flags & ~known) return DDERR_UNSUPPORTED;
  bool needs_fx = flags & (DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_KEYDESTOVERRIDE |
                           DDBLT_KEYSRCOVERRIDE | DDBLT_ROP);
  // fx is read later only under these flags, so this check is what allows it to be null otherwise.
  if (needs_fx && (!fx || fx->dwSize != sizeof(DDBLTFX))) return DDERR_INVALIDPARAMS;
  if ((flags & DDBLT_ROP) && fx->dwROP != SRCCOPY) return DDERR_UNSUPPORTED;
  bool fill = flags & DDBLT_COLORFILL;
  if (!fill && !src) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  Impl& d = *impl_;
  // A colour fill ignores any source passed in, and a null s tells the code below and blit() that
  // there is none.
  Impl* s = fill ? nullptr : &Access::of(src);
  RECT dr = dest ? *dest : RECT{0, 0, d.width, d.height};
  // blit() subtracts the client origin of a windowed primary, so the default rectangle has it
  // added first. An origin of (100, 50) gives (100, 50)-(740, 530), which maps back to the full
  // surface.
  if (!dest && d.primary && !is_fullscreen_display()) {
    POINT o = detail::client_origin(view_window(d));
    dr = RECT{o.x, o.y, o.x + d.width, o.y + d.height};
  }
  RECT sr = s ? (src_rect ? *src_rect : RECT{0, 0, s->width, s->height}) : RECT{};
  DDCOLORKEY skey{}, dkey{};
  const DDCOLORKEY* sk = nullptr;
  const DDCOLORKEY* dk = nullptr;
  // An override key from fx wins over the surface's own key, and the surface then needs none.
  if (flags & DDBLT_KEYSRCOVERRIDE) {
    skey = fx->ddckSrcColorkey;
    sk = &skey;
  } else if (flags & DDBLT_KEYSRC) {
    // A fill has no source, so asking for the source's key with it ends here too.
    if (!s || !s->has_src_key) return DDERR_NOCOLORKEY;
    skey = s->src_key;
    sk = &skey;
  }
  if (flags & DDBLT_KEYDESTOVERRIDE) {
    dkey = fx->ddckDestColorkey;
    dk = &dkey;
  } else if (flags & DDBLT_KEYDEST) {
    if (!d.has_dst_key) return DDERR_NOCOLORKEY;
    dkey = d.dst_key;
    dk = &dkey;
  }
  // An attached clipper allows the destination to reach past the bounds; without one such a
  // rectangle is an error.
  HRESULT hr = blit(d, dr, s, sr, fill, fill ? fx->dwFillColor : 0, sk, dk, d.clipper != nullptr);
  if (hr == DD_OK && d.primary) primary_changed(d);
  return hr;
}

// A blit at a position, without stretching: the destination takes its size from the source
// rectangle. Clippers are refused, so the destination must fit inside the bounds.
HRESULT DirectDrawSurface::BltFast(DWORD x, DWORD y, DirectDrawSurface* src, const RECT* src_rect,
                                   DWORD trans) {
  if (!src) return DDERR_INVALIDPARAMS;
  if (trans & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT))
    return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  Impl& d = *impl_;
  Impl& s = Access::of(src);
  if (d.clipper) return DDERR_BLTFASTCANTCLIP;
  RECT sr = src_rect ? *src_rect : RECT{0, 0, s.width, s.height};
  // Also catches negative positions passed as DWORD: -1 arrives as 4294967295 and is refused
  // before the cast to LONG.
  if (x > static_cast<DWORD>(kMaxSide) || y > static_cast<DWORD>(kMaxSide)) return DDERR_INVALIDRECT;
  RECT dr{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (sr.right - sr.left),
          static_cast<LONG>(y) + (sr.bottom - sr.top)};
  const DDCOLORKEY* sk = nullptr;
  const DDCOLORKEY* dk = nullptr;
  if (trans & DDBLTFAST_SRCCOLORKEY) {
    if (!s.has_src_key) return DDERR_NOCOLORKEY;
    sk = &s.src_key;
  }
  if (trans & DDBLTFAST_DESTCOLORKEY) {
    if (!d.has_dst_key) return DDERR_NOCOLORKEY;
    dk = &d.dst_key;
  }
  HRESULT hr = blit(d, dr, &s, sr, false, 0, sk, dk, false);
  if (hr == DD_OK && d.primary) primary_changed(d);
  return hr;
}

// Swaps the pixel storage, not the surface objects, so callers' pointers to the front and back
// buffers stay valid and keep their roles. It works only on a primary made with a back buffer.
HRESULT DirectDrawSurface::Flip(DirectDrawSurface* target, DWORD) {
  std::lock_guard lock(display().mutex);
  Impl& f = *impl_;
  if (!f.primary || !f.back) return DDERR_NOTFLIPPABLE;
  // With a single back buffer, a target can name only that one.
  if (target && target != f.back) return DDERR_INVALIDPARAMS;
  Impl& b = Access::of(f.back);
  if (f.lost || b.lost) return DDERR_SURFACELOST;
  if (f.locked || b.locked) return DDERR_SURFACEBUSY;
  b.pull();
  // Exchanges the two vectors' buffers without copying pixels. Both surfaces were made with the
  // same size and format, so pitch and masks still fit.
  std::swap(f.storage, b.storage);
  ++f.version;
  b.written();  // the back buffer now holds the previous picture
  primary_changed(f);
  return DD_OK;
}

// When several caps bits are set, the back buffer is looked for first, then the next mip level,
// then the depth buffer. The caller owns the reference it gets and must release it.
HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS2* caps, DirectDrawSurface** out) {
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  *out = nullptr;
  if (HRESULT failure; detail::injected_failure("GetAttachedSurface", &failure)) return failure;
  DirectDrawSurface* found = nullptr;
  if (caps->dwCaps & DDSCAPS_BACKBUFFER) found = impl_->back;
  else if (caps->dwCaps & DDSCAPS_MIPMAP) found = impl_->mip_next;
  else if (caps->dwCaps & DDSCAPS_ZBUFFER) found = impl_->zbuffer;
  if (!found) return DDERR_NOTFOUND;
  found->AddRef();
  *out = found;
  return DD_OK;
}

// Accepts only a depth surface of exactly the same size. The reference taken here is dropped in
// this surface's destructor.
HRESULT DirectDrawSurface::AddAttachedSurface(DirectDrawSurface* attached) {
  if (!attached || attached == this) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  if (HRESULT failure; detail::injected_failure("AddAttachedSurface", &failure)) return failure;
  Impl& i = *impl_;
  Impl& z = Access::of(attached);
  if (!(z.caps & DDSCAPS_ZBUFFER)) return DDERR_UNSUPPORTED;
  if (z.width != i.width || z.height != i.height) return DDERR_INVALIDPARAMS;
  if (i.zbuffer) return DDERR_INVALIDPARAMS;  // one depth buffer per surface
  attached->AddRef();
  i.zbuffer = attached;
  return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(i.width);
  desc->dwHeight = static_cast<DWORD>(i.height);
  desc->lPitch = i.pitch;
  // The address of the pixels is given out only by Lock.
  desc->lpSurface = nullptr;
  desc->dwBackBufferCount = i.back ? 1 : 0;
  desc->ddpfPixelFormat = i.format;
  desc->ddsCaps = DDSCAPS2{i.caps, 0, 0, 0};
  if (i.has_src_key) {
    desc->dwFlags |= DDSD_CKSRCBLT;
    desc->ddckCKSrcBlt = i.src_key;
  }
  if (i.has_dst_key) {
    desc->dwFlags |= DDSD_CKDESTBLT;
    desc->ddckCKDestBlt = i.dst_key;
  }
  return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* format) {
  if (!format) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  *format = impl_->format;
  return DD_OK;
}

HRESULT DirectDrawSurface::GetCaps(DDSCAPS2* caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  *caps = DDSCAPS2{impl_->caps, 0, 0, 0};
  return DD_OK;
}

// A null key removes the key of that kind. Exactly one kind must be named; both together, or
// neither, is an invalid parameter.
HRESULT DirectDrawSurface::SetColorKey(DWORD flags, const DDCOLORKEY* key) {
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  DWORD kind = flags & ~DDCKEY_COLORSPACE;
  if (kind == DDCKEY_SRCBLT) {
    i.has_src_key = key != nullptr;
    if (key) i.src_key = *key;
  } else if (kind == DDCKEY_DESTBLT) {
    i.has_dst_key = key != nullptr;
    if (key) i.dst_key = *key;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  // The high value is overwritten: a key of 5 to 9 given without the colour space flag is stored
  // as 5 to 5.
  if (key && !(flags & DDCKEY_COLORSPACE)) {
    // Without a colour space the key is one value.
    DDCOLORKEY& k = kind == DDCKEY_SRCBLT ? i.src_key : i.dst_key;
    k.dwColorSpaceHighValue = k.dwColorSpaceLowValue;
  }
  return DD_OK;
}

HRESULT DirectDrawSurface::GetColorKey(DWORD flags, DDCOLORKEY* key) {
  if (!key) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  if (flags == DDCKEY_SRCBLT && i.has_src_key) {
    *key = i.src_key;
    return DD_OK;
  }
  if (flags == DDCKEY_DESTBLT && i.has_dst_key) {
    *key = i.dst_key;
    return DD_OK;
  }
  return DDERR_NOCOLORKEY;
}

HRESULT DirectDrawSurface::SetClipper(DirectDrawClipper* clipper) {
  std::lock_guard lock(display().mutex);
  // The new clipper is referenced before the old one is released, so setting the same clipper
  // again cannot delete it in between.
  if (clipper) clipper->AddRef();
  if (impl_->clipper) impl_->clipper->Release();
  impl_->clipper = clipper;
  return DD_OK;
}

HRESULT DirectDrawSurface::GetClipper(DirectDrawClipper** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  *out = impl_->clipper;
  if (!*out) return DDERR_NOCLIPPERATTACHED;
  (*out)->AddRef();
  return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() {
  std::lock_guard lock(display().mutex);
  return impl_->lost ? DDERR_SURFACELOST : DD_OK;
}

// Brings back the surface but not its picture: the pixels are cleared and the caller has to draw
// them again. A surface that is not lost keeps its contents.
HRESULT DirectDrawSurface::Restore() {
  std::lock_guard lock(display().mutex);
  Impl& i = *impl_;
  if (!i.lost) return DD_OK;
  auto& o = Access::of(i.owner);
  // Failures set through InjectRestoreFailure are used up one per attempt on a lost surface,
  // counted across all surfaces of the owner.
  if (o.restore_failures > 0) {
    --o.restore_failures;
    return o.restore_failure;
  }
  // A primary (or its back buffer) made under another display mode cannot come back.
  if ((i.primary || i.front) && i.mode_id != display().mode_id) return DDERR_WRONGMODE;
  // Reached by a primary only under its own mode. One made at mode_id 1 fails the check above once
  // SetDisplayMode has raised the id to 2, and has to be created anew.
  i.lost = false;
  i.clear();
  i.written();
  return DD_OK;
}

HRESULT DirectDrawSurface::QueryGammaControl(DirectDrawGammaControl** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  *out = nullptr;
  // Only a primary has a gamma control.
  if (!impl_->primary) return E_NOINTERFACE;
  *out = Access::make_gamma(this);
  return DD_OK;
}

void DirectDrawSurface::InjectLoss() {
  std::lock_guard lock(display().mutex);
  impl_->lost = true;
}

// --- the DirectDraw object ---

DirectDraw::DirectDraw() : impl_(std::make_unique<Impl>()) {
  std::lock_guard lock(display().mutex);
  display().objects.push_back(this);
}

DirectDraw::~DirectDraw() {
  std::lock_guard lock(display().mutex);
  Display& d = display();
  if (d.exclusive_owner == this) {
    // Leaving the mode with its owner gone raises the id, so primaries of other objects made under
    // that mode no longer match it.
    d.exclusive_owner = nullptr;
    if (d.mode_set) {
      d.mode_set = false;
      ++d.mode_id;
    }
  }
  d.objects.erase(std::remove(d.objects.begin(), d.objects.end(), this), d.objects.end());
  set_fullscreen_state();
}

HRESULT DirectDrawCreate(const GUID* guid, DirectDraw** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The new object keeps this shared snapshot for its lifetime, and its driver number is an index
  // into it.
  std::shared_ptr<const detail::MachineState> machine = detail::current_machine();
  const int driver = detail::driver_index(*machine, guid);
  // A null guid asks for the default and ends up as driver 0 below; a guid that names no driver is
  // an error.
  if (guid && driver < 0) return DDERR_INVALIDPARAMS;
  if (HRESULT failure; detail::injected_failure("DirectDrawCreate", &failure)) return failure;
  Display& d = display();
  {
    std::lock_guard lock(d.mutex);
    // The first thread to get here becomes the main thread for good. Presents from other threads
    // are deferred from then on.
    if (!d.main_thread_known) {
      d.main_thread = std::this_thread::get_id();
      d.main_thread_known = true;
    }
  }
  *out = Access::make_ddraw();
  Access::of(*out).machine = std::move(machine);
  Access::of(*out).driver = driver < 0 ? 0 : driver;
  return DD_OK;
}

// Accepts fullscreen with exclusive, or normal without either. Exclusive alone, fullscreen alone
// and normal with exclusive are refused.
HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  bool fullscreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE,
       normal = flags & DDSCL_NORMAL;
  if (fullscreen != exclusive || (normal && exclusive) || (!normal && !exclusive))
    return DDERR_INVALIDPARAMS;
  if (exclusive && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
  if (HRESULT failure; detail::injected_failure("SetCooperativeLevel", &failure)) return failure;
  std::lock_guard lock(display().mutex);
  Display& d = display();
  Impl& i = *impl_;
  // One object at a time may be exclusive; the present owner may call again.
  if (exclusive && d.exclusive_owner && d.exclusive_owner != this)
    return DDERR_EXCLUSIVEMODEALREADYSET;
  // Giving up exclusive use also ends the display mode, which loses the surfaces tied to the
  // display.
  if (!exclusive && d.exclusive_owner == this) {
    d.exclusive_owner = nullptr;
    if (d.mode_set) {
      d.mode_set = false;
      ++d.mode_id;
      lose_display_surfaces();
    }
  }
  if (exclusive) d.exclusive_owner = this;
  i.exclusive = exclusive;
  i.coop_hwnd = hwnd;
  // Non-zero flags are also the sign that a level was set; CreateSurface and TestCooperativeLevel
  // check for that.
  i.coop_flags = flags;
  set_fullscreen_state();
  return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
  if (HRESULT failure; detail::injected_failure("SetDisplayMode", &failure)) return failure;
  std::lock_guard lock(display().mutex);
  Display& d = display();
  if (d.exclusive_owner != this) return DDERR_NOEXCLUSIVEMODE;
  // The single mode on offer matches the fixed size and 16-bit pixels that present_locked copies.
  if (width != kScreenW || height != kScreenH || bpp != 16) return DDERR_INVALIDMODE;
  // Setting the mode again while it is active changes nothing, so surfaces are not lost a second
  // time.
  if (!d.mode_set) {
    d.mode_set = true;
    ++d.mode_id;
    lose_display_surfaces();
  }
  set_fullscreen_state();
  return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
  std::lock_guard lock(display().mutex);
  Display& d = display();
  // With no exclusive owner any object may call this; otherwise only the owner may.
  if (d.exclusive_owner && d.exclusive_owner != this) return DDERR_NOEXCLUSIVEMODE;
  if (d.mode_set) {
    d.mode_set = false;
    ++d.mode_id;
    lose_display_surfaces();
  }
  set_fullscreen_state();
  return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  std::lock_guard lock(display().mutex);
  int w = kScreenW, h = kScreenH;
  // In a window the desktop's size is reported, not the 640 x 480 of the primary.
  if (!is_fullscreen_display()) {
    w = GetSystemMetrics(SM_CXSCREEN);
    h = GetSystemMetrics(SM_CYSCREEN);
  }
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  desc->dwWidth = static_cast<DWORD>(w);
  desc->dwHeight = static_cast<DWORD>(h);
  desc->lPitch = w * 2;
  desc->ddpfPixelFormat = desktop_pixel_format();
  desc->ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(desktop_bits.load());
  desc->dwRefreshRate = 60;
  return DD_OK;
}

// Takes one of two paths: a primary, with an optional back buffer, whose size and format come from
// the display, or an ordinary surface described by the caller, possibly with a mip chain. The new
// surface's first reference belongs to the caller.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* desc, DirectDrawSurface** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  if (HRESULT failure; detail::injected_failure("CreateSurface", &failure)) return failure;
  std::lock_guard lock(display().mutex);
  Display& d = display();
  Impl& self = *impl_;
  DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  const DWORD caps2 = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps2 : 0;

  // Builds one zero-filled surface and gives null when the pixels cannot be allocated; the
  // half-made Impl then frees itself. It uses the static serial, so it relies on the mutex held by
  // CreateSurface.
  auto make = [&](DWORD c, int w, int h, const DDPIXELFORMAT& fmt) -> DirectDrawSurface* {
    auto impl = std::make_unique<DirectDrawSurface::Impl>();
    static uint64_t next_serial = 1;
    impl->serial = next_serial++;
    impl->caps = c;
    impl->caps2 = caps2;
    impl->width = w;
    impl->height = h;
    impl->format = fmt;
    impl->bytes = static_cast<int>(fmt.dwRGBBitCount / 8);
    // Rows are rounded up to a multiple of 16 bytes: 10 pixels of 2 bytes are 20 bytes, and (20 +
    // 15) / 16 * 16 gives 32.
    impl->pitch = static_cast<LONG>((static_cast<int64_t>(w) * impl->bytes + 15) / 16 * 16);
    impl->mode_id = d.mode_id;
    identity_ramp(impl->gamma);
    // Storage is counted in 8-byte words: a pitch of 32 with 3 rows is 96 bytes, or 12 words.
    size_t words = (static_cast<size_t>(impl->pitch) * static_cast<size_t>(h) + 7) / 8;
    try {
      impl->storage.assign(words, 0);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return Access::make_surface(this, std::move(impl));
  };

  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (!self.coop_flags) return DDERR_NOCOOPERATIVELEVELSET;
    if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    // The limit of one primary is per DirectDraw object; another object may have its own, and the
    // newest becomes the one presented.
    for (DirectDrawSurface* s : self.surfaces)
      if (Access::of(s).primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    bool flipping = caps & DDSCAPS_FLIP;
    if (flipping) {
      // A flipping primary must be complex and state its back buffer count, which can only be 1.
      if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) ||
          desc->dwBackBufferCount == 0)
        return DDERR_INVALIDPARAMS;
      if (desc->dwBackBufferCount > 1) return DDERR_UNSUPPORTED;
      if (!self.exclusive) return DDERR_NOEXCLUSIVEMODE;
    }
    DDPIXELFORMAT fmt = desktop_pixel_format();
    DirectDrawSurface* front = make(caps | DDSCAPS_VIDEOMEMORY | (flipping ? DDSCAPS_FRONTBUFFER : 0),
                                    kScreenW, kScreenH, fmt);
    if (!front) return DDERR_OUTOFMEMORY;
    Access::of(front).primary = true;
    if (flipping) {
      DWORD back_caps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                        DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY;
      DirectDrawSurface* back = make(back_caps, kScreenW, kScreenH, fmt);
      if (!back) {
        // The caller has not received the front yet, so it is released here and nothing leaks.
        front->Release();
        return DDERR_OUTOFMEMORY;
      }
      // The front takes over the back buffer's first reference and drops it in its destructor. The
      // link the other way holds no reference, as a cycle would keep both alive.
      Access::of(front).back = back;
      Access::of(back).front = front;
    }
    d.primary = front;
    *out = front;
    return DD_OK;
  }

  if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSide ||
      desc->dwHeight > kMaxSide)
    return DDERR_INVALIDPARAMS;
  // Flip chains are made only together with a primary, so their caps are refused here.
  if (caps & (DDSCAPS_FLIP | DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER)) return DDERR_INVALIDCAPS;
  DDPIXELFORMAT fmt = desktop_pixel_format();
  const bool depth = caps & DDSCAPS_ZBUFFER;
  if (depth && !(desc->dwFlags & DDSD_PIXELFORMAT)) return DDERR_INVALIDPIXELFORMAT;
  if (desc->dwFlags & DDSD_PIXELFORMAT) {
    fmt = desc->ddpfPixelFormat;
    DWORD bits = fmt.dwRGBBitCount;
    // A depth surface needs a depth format and any other surface an RGB one; the default desktop
    // format is no use for depth, hence the check above.
    const bool kind_ok = depth ? (fmt.dwFlags & DDPF_ZBUFFER) != 0 : (fmt.dwFlags & DDPF_RGB) != 0;
    if (!kind_ok || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return DDERR_INVALIDPIXELFORMAT;
    fmt.dwSize = sizeof(DDPIXELFORMAT);
  }
  // Surfaces with no stated memory count as video memory, so a mode change loses them.
  if (!(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))) caps |= DDSCAPS_VIDEOMEMORY;
  // A mipmap chain: each level half the size of the one before (at least 1 x 1).
  int levels = 1;
  if (caps & DDSCAPS_MIPMAP) {
    if (!(caps & DDSCAPS_COMPLEX) || !(caps & DDSCAPS_TEXTURE)) return DDERR_INVALIDCAPS;
    if (desc->dwFlags & DDSD_MIPMAPCOUNT) {
      // The limit of 16 also keeps the shifts below within the width of a DWORD.
      if (desc->dwMipMapCount == 0 || desc->dwMipMapCount > 16) return DDERR_INVALIDPARAMS;
      levels = static_cast<int>(desc->dwMipMapCount);
    } else {
      // Without a count the chain runs down to 1 x 1: for 256 x 64 the longer side is halved 8
      // times, giving 9 levels.
      for (DWORD side = std::max(desc->dwWidth, desc->dwHeight); side > 1; side >>= 1) ++levels;
    }
    // Refuses a chain that would go on past 1 x 1. For 256 x 64, 9 levels pass since 256 >> 8 is
    // 1, but 10 fail as both sides shift to 0.
    if ((desc->dwWidth >> (levels - 1)) == 0 && (desc->dwHeight >> (levels - 1)) == 0) return DDERR_INVALIDPARAMS;
  }
  DirectDrawSurface* s = make(caps, static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), fmt);
  if (!s) return DDERR_OUTOFMEMORY;
  auto& si = Access::of(s);
  DirectDrawSurface* previous = s;
  for (int level = 1; level < levels; ++level) {
    // The shorter side reaches 1 first and stays there: at level 7 of 256 x 64 the width is 2, and
    // 64 >> 7 is 0, raised to 1.
    const int w = std::max(1, static_cast<int>(desc->dwWidth >> level));
    const int h = std::max(1, static_cast<int>(desc->dwHeight >> level));
    DirectDrawSurface* next = make(caps, w, h, fmt);
    if (!next) {
      // Earlier levels hang from s through mip_next, so this one release frees the chain built so
      // far.
      s->Release();
      return DDERR_OUTOFMEMORY;
    }
    Access::of(next).mip_level = level;
    // The link takes over the new level's first reference, so the caller only has to release the
    // top.
    Access::of(previous).mip_next = next;
    previous = next;
  }
  // Colour keys go to the top level only; the smaller levels get none.
  if (desc->dwFlags & DDSD_CKSRCBLT) {
    si.has_src_key = true;
    si.src_key = desc->ddckCKSrcBlt;
  }
  if (desc->dwFlags & DDSD_CKDESTBLT) {
    si.has_dst_key = true;
    si.dst_key = desc->ddckCKDestBlt;
  }
  *out = s;
  return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD, DirectDrawClipper** out, void*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (HRESULT failure; detail::injected_failure("CreateClipper", &failure)) return failure;
  *out = new DirectDrawClipper();
  return DD_OK;
}

// Either pointer may be null, but not both. A filled structure is the same for driver and
// emulation, and each must arrive with its dwSize set.
HRESULT DirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation) {
  if (!driver && !emulation) return DDERR_INVALIDPARAMS;
  for (DDCAPS* c : {driver, emulation}) {
    if (!c) continue;
    if (c->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
    *c = DDCAPS{};
    c->dwSize = sizeof(DDCAPS);
    c->dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY;
    c->dwCaps2 = DDCAPS2_PRIMARYGAMMA;
    c->dwCKeyCaps = DDCKEYCAPS_SRCBLT | DDCKEYCAPS_DESTBLT;
    const auto& drivers = impl_->machine->machine.drivers;
    // A driver index past the end of the machine's list falls back to 64 MiB. Free memory is
    // reported as equal to the total, whatever surfaces exist.
    c->dwVidMemTotal = c->dwVidMemFree =
        impl_->driver < int(drivers.size()) ? drivers[size_t(impl_->driver)].video_memory : 64u << 20;
    c->dwSVBCaps = DDCAPS_BLT | DDCAPS_COLORKEY;
    c->dwSVBCKeyCaps = DDCKEYCAPS_SRCBLT;
    c->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_FLIP |
                        DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE |
                        DDSCAPS_TEXTURE;
  }
  return DD_OK;
}

// Tries every surface even after a failure and returns the first error, so an old primary with the
// wrong mode does not stop the others from coming back.
HRESULT DirectDraw::RestoreAllSurfaces() {
  std::lock_guard lock(display().mutex);
  HRESULT first = DD_OK;
  std::vector<DirectDrawSurface*> list = impl_->surfaces;
  for (DirectDrawSurface* s : list) {
    HRESULT hr = s->Restore();
    if (hr != DD_OK && first == DD_OK) first = hr;
  }
  return first;
}

// Reports success without touching any state or presenting.
HRESULT DirectDraw::FlipToGDISurface() { return DD_OK; }

HRESULT DirectDraw::TestCooperativeLevel() {
  std::lock_guard lock(display().mutex);
  return impl_->coop_flags ? DD_OK : DDERR_NOCOOPERATIVELEVELSET;
}

// Marks every surface of this object lost, including system memory and managed ones that a mode
// change would spare.
void DirectDraw::InjectLoss() {
  std::lock_guard lock(display().mutex);
  for (DirectDrawSurface* s : impl_->surfaces) Access::of(s).lost = true;
}

// The next `count` attempts to restore a lost surface of this object return `result`. A new call
// replaces what was left of the previous one.
void DirectDraw::InjectRestoreFailure(HRESULT result, int count) {
  std::lock_guard lock(display().mutex);
  impl_->restore_failure = result;
  impl_->restore_failures = count;
}

}  // namespace plat
