/*
 * Sets up DirectDraw or Direct3D output, runs the phases of a frame and manages the surfaces,
 * depth buffer and 2D layer behind them. use_d3d picks the path: hardware draws through the
 * renderer and adds a separate 2D layer when presenting, software locks the back buffer and draws
 * straight into it. A mode set releases the old devices before it builds new ones; a frame then
 * goes from Begin3D through End3D to Present. Drawing into memory goes through pixels, which is
 * null while there is nothing to draw into, and flags record open locks so that a later step can
 * close them.
 */
#include "engine/display/Screen16.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"

// Static construction order: this object gives the depth buffer back to memory_manager at
// destruction; MemoryManager.cpp sorts before this file in the library, so memory_manager is built
// first and destroyed after the display. It reads no settings while it is built: the entry calls
// ReadSettings after its single-instance check.
HiScreen16 screen{HiScreen16::DeferSettings{}};

namespace {

// InitMode and set_active set this; the destructor clears it only if it still points at the object
// being destroyed.
HiScreen16* active_display = nullptr;

constexpr const char* kSource = "Screen16";
// The view's horizon after a mode set: 0.55, as the viewport's 16.16 fraction.
constexpr float kHorizon = 0.55f;
// 0.55 x 65536 = 36044.8, cut to a whole number.
constexpr int32_t kHorizonFixed = 36044;

void check(plat::HRESULT result, int line) { CFatalException::check(result, kSource, line, 0); }

int bits_in_low_16(uint32_t mask) {
  int n = 0;
  for (uint32_t m = mask & 0xFFFF; m; m &= m - 1) ++n;
  return n;
}

}  // namespace

int choose_device_slot(const bool present[4], int setting, bool windowed) {
  // The setting comes from the registry and can hold any number; one outside 0-3 counts as absent
  // instead of reading past the array.
  auto has = [&](int slot) { return slot >= 0 && slot <= 3 && present[slot]; };
  if (windowed) {
    // Slot 1 is never chosen for a window. With setting 1 and slots 0 and 1 present, a window gets
    // 0 and full screen gets 1. Slots 2 and 3 are taken only when the setting names them.
    if (has(setting) && setting != 1) return setting;
    return has(0) ? 0 : -1;
  }
  if (has(setting)) return setting;
  if (has(1)) return 1;
  return has(0) ? 0 : -1;
}

// ---- life ----

HiScreen16::HiScreen16() : HiScreen16(DeferSettings{}) { ReadSettings(); }

void HiScreen16::ReadSettings() {
  use_d3d = registry_read_dword("Use D3D", 0);
  registry_read_dword("startinwindow", 0);  // start-up decides the window; only created here
  device_setting = registry_read_dword("D3D Device", 1);
  colored_lights = registry_read_dword("Colored Lights", 0);
  registry_read_dword("Detail Level", 1);
  // The constructor copied use_d3d before the registry was read, so the copy is renewed here.
  viewport.hardware_path = use_d3d != 0;
  // The hardware texture archives; a missing file leaves that archive empty, unreported.
  bitmap_textures.open("data\\d3dbitmap.hwl");
  sprite_textures.open("data\\d3dsprite.hwl");
}

HiScreen16::HiScreen16(DeferSettings) {
  windowed = 1;
  hw_ready = 0;
  width = kWidth;
  height = kHeight;
  // DrawLine treats both ends of this rectangle as inside, hence the - 1.
  SetLineClip(0, 0, kWidth - 1, kHeight - 1);
  clip_left = 0, clip_top = 0, clip_right = kWidth, clip_bottom = kHeight, clip_enabled = 1;
  ClearDeviceFields();
  pixels = nullptr;
  pixels_pitch = 0;
  nest_2d = nest_3d = 0;
  tinting = 1;
  reset_sorted_polygons();
  viewport.hardware_path = use_d3d != 0;
}

HiScreen16::~HiScreen16() {
  if (active_display == this) active_display = nullptr;
  // ReleaseDevices leaves the depth buffer alone, so it lasts through mode changes and Shutdown
  // until this point.
  if (zbuffer) memory_manager.free(zbuffer);
  zbuffer = nullptr;
  bitmap_textures.close();
  sprite_textures.close();
  ReleaseDevices();
  windowed = 1;
}

// Forgets the pointers without releasing anything. Whatever they own must have gone through
// ReleaseDevices first, or it leaks.
void HiScreen16::ClearDeviceFields() {
  D3Drend = nullptr;
  ddraw = nullptr;
  front = back = layer_surface = nullptr;
  layer_block = nullptr;
  layer_in_system_memory = 0;
  present_callback = &HiScreen16::ComposeNothing;
}

HiScreen16* HiScreen16::active() { return active_display; }
void HiScreen16::set_active(HiScreen16* display) { active_display = display; }

void HiScreen16::DropTopmost() {
  // Changes the stacking order alone: the flags keep position, size, activation and picture as
  // they are.
  if (D3Drend && device_slot == 1 && window)
    plat::SetWindowPos(window, plat::HWND_NOTOPMOST, 0, 0, 0, 0,
                       plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_NOREDRAW);
}

// A mode set draws the next frame whole and puts the view's horizon at 0.55 (the float that the
// view set-up reads and the viewport's 16.16 value).
void HiScreen16::ResetViewAfterModeSet() {
  redraw_all = true;
  view_horizon = kHorizon;
  viewport.set_horizon(kHorizonFixed);
}

bool HiScreen16::InitFullscreen(plat::HWND w) { return InitMode(w, true); }
bool HiScreen16::InitWindowed(plat::HWND w) { return InitMode(w, false); }

bool HiScreen16::InitMode(plat::HWND w, bool fullscreen) {
  // A window resets the view before the attempt, so even a failed one does it; full screen resets
  // after success.
  if (!fullscreen) ResetViewAfterModeSet();
  // ReleaseDevices clears and presents the old renderer's screen only while hw_ready is set, so a
  // mode change skips those black frames and Shutdown does not.
  hw_ready = 0;
  // Everything of the previous mode is released before the fields are cleared.
  ReleaseDevices();
  ClearDeviceFields();
  window = w;
  AllocZBuffer();
  active_display = this;
  viewport.hardware_path = use_d3d != 0;

  // A failed set-up leaves what it had created in the fields. The next ReleaseDevices, from
  // another attempt, Shutdown or the destructor, releases it.
  const bool made = use_d3d ? InitHardware(w, fullscreen) : InitSoftware(w, fullscreen);
  if (!made) return false;

  windowed = fullscreen ? 0 : 1;
  window = w;
  if (fullscreen) ResetViewAfterModeSet();
  return true;
}

bool HiScreen16::InitHardware(plat::HWND w, bool fullscreen) {
  renderer_ = std::make_unique<CD3DRenderer>();
  // renderer_ owns the object and D3Drend is the plain pointer tested elsewhere; they have to be
  // set and cleared together.
  D3Drend = renderer_.get();
  bool present[CD3DRenderer::kSlots] = {};
  for (int slot = 0; slot < CD3DRenderer::kSlots; ++slot) present[slot] = D3Drend->devices[slot].present != 0;
  const int slot = choose_device_slot(present, device_setting, !fullscreen);
  // Nothing below handles a negative slot, so this block relies on fatal_error not returning.
  if (slot < 0) {
    if (fullscreen) fatal_error("There aren't any D3D devices to create.");
    fatal_error("There aren't any D3D devices to init.");
  }
  if (!D3Drend->Init(slot, fullscreen ? 0 : 1, w)) fatal_error("D3Drend->Init failed.");
  device_slot = slot;
  // These three are borrowed. ReleaseDevices sets them to null without a Release on this path and
  // leaves the objects to the renderer's Shutdown.
  front = D3Drend->front;
  back = D3Drend->back;
  ddraw = D3Drend->ddraw;

  const uint32_t missing = D3Drend->CheckCaps();
  // Clears the borrowed pointers as well as the renderer before the error is raised, so a
  // ReleaseDevices run on the way out finds no device to release a second time.
  auto give_up = [this] {
    front = back = nullptr;
    ddraw = nullptr;
    D3Drend->Shutdown();
    renderer_.reset();
    D3Drend = nullptr;
  };
  if (missing & D3DCAPS_MISSING_DESCRIPTION) {
    give_up();
    fatal_error("Direct3D renderer:  The device failed to return capabilities.");
  }
  // Tests bits 1 to 5 together: a single missing mode is enough to refuse the device.
  if (missing & 0x3E) {
    give_up();
    fatal_error("Direct3D renderer:  The device doesn't support the necessary alpha blending modes.");
  }
  if (missing & D3DCAPS_SQUARE_TEXTURES_ONLY) {
    give_up();
    fatal_error("Direct3D renderer:  The device doesn't support non-square textures.");
  }

  plat::D3DDEVICEDESC hardware{}, emulation{};
  // DirectX structures carry their own size, which must be filled in before the call.
  hardware.dwSize = emulation.dwSize = sizeof(plat::D3DDEVICEDESC);
  check(D3Drend->device->GetCaps(&hardware, &emulation), __LINE__);
  const plat::D3DDEVICEDESC& caps = device_description_of(hardware, emulation);
  // The smaller of the two minimum sides. A device that reports 1 x 1 gives 4 in full screen and 1
  // in a window.
  min_texture_size = int32_t(std::min(caps.dwMinTextureWidth, caps.dwMinTextureHeight));
  if (fullscreen && min_texture_size < 4) min_texture_size = 4;
  SetInitialStates();

  // Reads from front, so front must already be set. The masks found here are needed by InitLayer
  // for its colour key.
  GetPixelFormat(&pixel_format);
  CountChannelBits();
  return InitLayer(fullscreen);
}

bool HiScreen16::InitLayer(bool /*fullscreen*/) {
  plat::DDCAPS caps{};
  caps.dwSize = sizeof caps;
  // The SVB fields describe blits from system to video memory. Both the blit and its source colour
  // key must be on offer, or the layer becomes a plain memory block.
  const bool can_key_blit = ddraw && ddraw->GetCaps(&caps, nullptr) == plat::DD_OK &&
                            (caps.dwSVBCaps & plat::DDCAPS_BLT) && (caps.dwSVBCKeyCaps & plat::DDCKEYCAPS_SRCBLT);
  layer_in_system_memory = (can_key_blit && device_slot == 1) ? 1 : 0;
  if (layer_in_system_memory) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_CKSRCBLT;
    d.dwWidth = kWidth;
    d.dwHeight = kHeight;
    d.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    // The key is full green and full blue without red, 0x07FF in 5-6-5. Equal low and high values
    // make that one colour transparent and no other.
    d.ddckCKSrcBlt.dwColorSpaceLowValue = d.ddckCKSrcBlt.dwColorSpaceHighValue = green_mask | blue_mask;
    check(ddraw->CreateSurface(&d, &layer_surface, nullptr), __LINE__);
    if (!layer_surface) return false;
    present_callback = &HiScreen16::ComposeLayerBlt;
  } else {
    // The 32 spare bytes cover the alignment below, which moves the start by at most 7 + 6 = 13
    // bytes.
    constexpr size_t kBlockBytes = size_t(kWidth) * kHeight * 2 + 32;
    layer_block = new (std::nothrow) uint8_t[kBlockBytes];
    if (!layer_block) return false;
    std::memset(layer_block, 0, kBlockBytes);
    // The layer starts where its address agrees with the back buffer's pixels in the low three
    // bits, so that the copy at present time moves aligned words on both sides.
    uintptr_t back_bits = 0;
    uint16_t* back_pixels = nullptr;
    int back_pitch = 0;
    // A failed lock does not stop the set-up: back_bits stays 0 and the layer starts on an 8-byte
    // boundary.
    if (LockBackBuffer(&back_pixels, &back_pitch)) {
      back_bits = reinterpret_cast<uintptr_t>(back_pixels) & 6;
      UnlockBackBuffer();
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(layer_block);
    // Rounds up to a multiple of 8, then adds the offset: base 0x1014 with back_bits 2 gives
    // 0x1018 + 2 = 0x101A. pixels therefore points inside the block, and delete[] must be given
    // layer_block.
    const uintptr_t start = ((base + 7) & ~uintptr_t{7}) + back_bits;
    pixels = reinterpret_cast<uint16_t*>(layer_block + (start - base));
    pixels_pitch = kWidth;
    present_callback = &HiScreen16::ComposeLayerCopy;
  }
  // Set last, because Present and the screen clears do nothing on the hardware path until the
  // layer exists.
  hw_ready = 1;
  return true;
}

bool HiScreen16::InitSoftware(plat::HWND w, bool fullscreen) {
  check(plat::DirectDrawCreate(nullptr, &ddraw, nullptr), __LINE__);
  if (!ddraw) return false;
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  if (fullscreen) {
    // DirectDraw wants exclusive full-screen access before it changes the display mode or creates
    // a flipping primary surface.
    check(ddraw->SetCooperativeLevel(w, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_MULTITHREADED),
          __LINE__);
    check(ddraw->SetDisplayMode(kWidth, kHeight, 16, 0, 0), __LINE__);
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps =
        plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX | plat::DDSCAPS_3DDEVICE;
    d.dwBackBufferCount = 1;
    check(ddraw->CreateSurface(&d, &front, nullptr), __LINE__);
    if (!front) return false;
    plat::DDSCAPS2 caps{plat::DDSCAPS_BACKBUFFER, 0, 0, 0};
    // The back buffer is made together with the front one and fetched here. GetAttachedSurface
    // adds a reference, so ReleaseDevices releases back on its own.
    check(front->GetAttachedSurface(&caps, &back), __LINE__);
  } else {
    check(ddraw->SetCooperativeLevel(w, plat::DDSCL_NORMAL | plat::DDSCL_MULTITHREADED), __LINE__);
    d.dwFlags = plat::DDSD_CAPS;
    d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE;
    check(ddraw->CreateSurface(&d, &front, nullptr), __LINE__);
    if (!front) return false;
    plat::DirectDrawClipper* clipper = nullptr;
    check(ddraw->CreateClipper(0, &clipper, nullptr), __LINE__);
    // The primary surface covers the whole desktop; the clipper keeps blits inside the visible
    // part of this window. The surface holds its own reference, so the local one is given up at
    // once.
    if (clipper) {
      check(clipper->SetHWnd(0, w), __LINE__);
      check(front->SetClipper(clipper), __LINE__);
      clipper->Release();
    }
    // A primary surface in a window cannot flip, so the back buffer is a separate surface that
    // Present copies.
    plat::DDSURFACEDESC2 b{};
    b.dwSize = sizeof b;
    b.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
    b.dwWidth = kWidth;
    b.dwHeight = kHeight;
    b.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    check(ddraw->CreateSurface(&b, &back, nullptr), __LINE__);
  }
  if (!back) return false;
  GetPixelFormat(&pixel_format);
  CountChannelBits();
  present_callback = &HiScreen16::ComposeNothing;
  return true;
}

// Handles a renderer, plain DirectDraw or neither. The pointers are null afterwards, so a second
// call merely resets fields.
void HiScreen16::ReleaseDevices() {
  if (D3Drend) {
    if (hw_ready) {
      // Clearing on both sides of the Present blackens the picture shown and then the buffer
      // behind it.
      D3Drend->Clear(true, 0, false, 0.0f);
      D3Drend->Present();
      D3Drend->Clear(true, 0, false, 0.0f);
    }
    // The layer goes first, while the DirectDraw object it was made from still exists, and an open
    // lock is closed before the release.
    if (layer_surface) {
      if (layer_locked_) layer_surface->Unlock(nullptr);
      layer_surface->Release();  // ours, made through the renderer's DirectDraw object
    }
    front = back = layer_surface = nullptr;
    ddraw = nullptr;
    delete[] layer_block;
    layer_block = nullptr;
    D3Drend->Shutdown();
    renderer_.reset();
    D3Drend = nullptr;
  } else if (ddraw) {
    if (back_locked_ && back) back->Unlock(nullptr);
    // Gives up exclusive access, then shows the surface GDI draws on, so that ordinary windows are
    // visible again. Both calls need ddraw, which is released last.
    ddraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL | plat::DDSCL_MULTITHREADED);
    ddraw->FlipToGDISurface();
    for (plat::DirectDrawSurface** s : {&layer_surface, &back, &front}) {
      if (*s) (*s)->Release();
      *s = nullptr;
    }
    ddraw->Release();
    ddraw = nullptr;
  }
  // Covers the path without a renderer; after the first branch the pointer is null and delete[]
  // does nothing.
  delete[] layer_block;
  layer_block = nullptr;
  back_locked_ = layer_locked_ = false;
  pixels = nullptr;
  pixels_pitch = 0;
  hw_ready = 0;
  layer_in_system_memory = 0;
  present_callback = &HiScreen16::ComposeNothing;
}

void HiScreen16::Shutdown() {
  ReleaseDevices();
  windowed = 1;
}

// ---- frame ----

void HiScreen16::Begin3D(std::optional<uint32_t> outdoor_fog) {
  // Calls nest: the first Begin3D opens the phase and the End3D that brings the count back to 0
  // closes it.
  if (nest_3d++ > 0) return;
  if (use_d3d) {
    if (!D3Drend) return;
    if (hw_ready) D3Drend->Clear(true, 0, true, 1.0f);
    // Starts an empty list; the polygons collected during the phase are drawn in End3D, while the
    // scene is still open.
    num_sorted_polygons = 0;
    fog_suspended = false;
    plat::Direct3DDevice* d = D3Drend->device;
    if (!d) return;
    d->BeginScene();
    // Three cases: no value means not outdoors, a value with alpha 0 means outdoors without fog,
    // and any other alpha turns fog on. 0xFF8090A0 gives the fog colour 0x8090A0.
    outdoor_3d = outdoor_fog.has_value();
    const uint32_t argb = outdoor_fog.value_or(0);
    if (outdoor_3d && (argb >> 24) != 0) {
      d->SetRenderState(plat::D3DRENDERSTATE_FOGENABLE, 1);
      d->SetRenderState(plat::D3DRENDERSTATE_FOGCOLOR, argb & 0xFFFFFF);
      d->SetRenderState(plat::D3DRENDERSTATE_FOGTABLEMODE, plat::D3DFOG_NONE);
      fog_on = 1;
    } else {
      d->SetRenderState(plat::D3DRENDERSTATE_FOGENABLE, 0);
      fog_on = 0;
    }
    return;
  }
  if (back_locked_) return;  // still open from a frame that had no 2D phase
  if (!LockBackBuffer(&pixels, &pixels_pitch)) {
    // With the count back at 0 the next Begin3D tries the lock again, and the End3D belonging to
    // this call returns without drawing.
    nest_3d = 0;
    return;
  }
  back_locked_ = true;
}

void HiScreen16::End3D() {
  if (nest_3d <= 0) {
    nest_3d = 0;
    return;
  }
  if (--nest_3d > 0) return;
  if (use_d3d) {
    if (!D3Drend) return;
    // Sorted polygons follow everything drawn directly, and the effects lie on top. Both must
    // precede EndScene, since Direct3D draws only inside a scene.
    draw_sorted_polygons(*this);
    if (spell_screen_effects) spell_screen_effects->draw_screen_effects();
    if (D3Drend->device) D3Drend->device->EndScene();
    return;
  }
  // The back buffer stays locked for the 2D phase, whose end unlocks it.
  if (spell_screen_effects) spell_screen_effects->draw_screen_effects();
}

int HiScreen16::Present() {
  if (use_d3d) {
    // 0 tells the caller that nothing was shown; the software path returns 1 even without
    // surfaces. The callback after this adds the 2D layer, so it must run before the renderer
    // presents.
    if (!hw_ready || !D3Drend) return 0;
    (this->*present_callback)();
    if (mouse_async) mouse_async->begin_present();
    D3Drend->Present();
    if (mouse_async) {
      mouse_async->end_present();
      // A mouse without a thread of its own (headless scripted runs) takes its turn once per
      // frame, so the cursor shows on the new picture and runs repeat.
      if (!mouse_async->has_thread()) {
        plat::BatchedPrimaryUpdates one_picture;
        mouse_async->update();
      }
    }
    return 1;
  }
  if (!front || !back) return 1;
  // DirectDraw cannot blit from a locked surface. The address in pixels is no longer valid after
  // the unlock, so it is cleared too.
  if (back_locked_) {  // a 3D phase without a 2D phase left it locked
    UnlockBackBuffer();
    back_locked_ = false;
    pixels = nullptr;
    pixels_pitch = 0;
  }
  const plat::RECT source{0, 0, kWidth, kHeight};
  RestoreFrontBuffer();
  if (windowed) {
    plat::RECT client{};
    plat::GetClientRect(window, &client);
    // GetClientRect counts from the window's own corner, but the primary surface uses screen
    // coordinates. A 640 x 480 client area at (100, 50) becomes 100, 50, 740, 530; at another size
    // the blit stretches the picture.
    plat::POINT origin{0, 0};
    plat::ClientToScreen(window, &origin);
    client.left += origin.x, client.right += origin.x;
    client.top += origin.y, client.bottom += origin.y;
    BlitBackToFront(&client, &source);
  } else {
    FastBlitBackToFront(&source);
  }
  return 1;
}

void HiScreen16::ClearScreen() {
  if (use_d3d) {
    if (hw_ready && D3Drend) D3Drend->Clear(true, 0, false, 0.0f);
    return;
  }
  if (!pixels || pixels_pitch <= 0) return;
  // Row by row, because the pitch can be larger than the width.
  for (int y = 0; y < height; ++y) std::memset(pixels + ptrdiff_t(y) * pixels_pitch, 0, size_t(width) * 2);
}

void HiScreen16::FillScreen(uint32_t value) {
  if (use_d3d) {
    if (hw_ready && D3Drend) D3Drend->Clear(true, value, false, 0.0f);
    return;
  }
  if (!pixels || pixels_pitch <= 0) return;
  // value holds two pixels, the low half for even columns and the high half for odd ones:
  // 0x07E0F800 paints F800 and 07E0 in turn. An odd width ends on an even column.
  const uint16_t even = static_cast<uint16_t>(value), odd = static_cast<uint16_t>(value >> 16);
  for (int y = 0; y < height; ++y) {
    uint16_t* row = pixels + ptrdiff_t(y) * pixels_pitch;
    for (int x = 0; x + 1 < width; x += 2) row[x] = even, row[x + 1] = odd;
    if (width & 1) row[width - 1] = even;
  }
}

void HiScreen16::ClearAndPresent() {
  // Fills through the surface itself, so neither a lock nor pixels is needed.
  if (back) {
    plat::DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    back->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
  }
  Present();
}

void HiScreen16::CopyFrontToBack() {
  if (!use_d3d || !front || !back) return;
  RestoreFrontBuffer();
  RestoreBackBuffer();
  plat::RECT whole{0, 0, kWidth, kHeight};
  back->BltFast(0, 0, front, &whole, plat::DDBLTFAST_WAIT);
}

// ---- depth and id buffer ----

void HiScreen16::AllocZBuffer() {
  // The size is the same in each mode, so a buffer from an earlier mode set is kept with its
  // contents.
  if (zbuffer) return;
  zbuffer = static_cast<uint32_t*>(memory_manager.alloc(nullptr, kWidth * kHeight * 4, "Z Buf."));
  ClearZBuffer();
}

void HiScreen16::ClearZBuffer() {
  if (!zbuffer) return;
  std::fill(zbuffer, zbuffer + kWidth * kHeight, kEmptyDepth);
}

// ---- lines ----

void HiScreen16::SetLineClip(int x1, int y1, int x2, int y2) {
  line_clip_x1 = x1, line_clip_y1 = y1, line_clip_x2 = x2, line_clip_y2 = y2;
}

void HiScreen16::DrawLine(int ax, int ay, int bx, int by, uint16_t colour) {
  if (!pixels || pixels_pitch == 0) return;
  // The line clip rectangle, kept inside the buffer.
  const int64_t cx1 = std::max(line_clip_x1, 0), cy1 = std::max(line_clip_y1, 0);
  const int64_t cx2 = std::min(line_clip_x2, width - 1), cy2 = std::min(line_clip_y2, height - 1);
  if (cx1 > cx2 || cy1 > cy2) return;
  // Widened so that the difference of two int coordinates cannot overflow.
  int64_t x1 = ax, y1 = ay, x2 = bx, y2 = by;
  // One bit per side: 8 left, 4 right, 2 above, 1 below, and 0 for a point inside.
  auto code = [&](int64_t x, int64_t y) {
    int c = 0;
    if (x < cx1) c |= 8;
    else if (x > cx2) c |= 4;
    if (y < cy1) c |= 2;
    else if (y > cy2) c |= 1;
    return c;
  };
  int c1 = code(x1, y1), c2 = code(x2, y2);
  while (c1 | c2) {
    // A shared bit means that both ends lie beyond the same side, so no part of the line is
    // visible.
    if (c1 & c2) return;
    const int out = c1 ? c1 : c2;
    int64_t x, y;
    // The division cannot be by zero: the other end is not beyond this side, so the two
    // coordinates differ. A line from (-10, 0) to (10, 20) cut at x 0 gets y = 0 + 20 * 10 / 20 =
    // 10.
    if (out & 8) {
      x = cx1, y = y1 + (y2 - y1) * (cx1 - x1) / (x2 - x1);
    } else if (out & 4) {
      x = cx2, y = y1 + (y2 - y1) * (cx2 - x1) / (x2 - x1);
    } else if (out & 2) {
      y = cy1, x = x1 + (x2 - x1) * (cy1 - y1) / (y2 - y1);
    } else {
      y = cy2, x = x1 + (x2 - x1) * (cy2 - y1) / (y2 - y1);
    }
    if (out == c1) {
      x1 = x, y1 = y, c1 = code(x1, y1);
    } else {
      x2 = x, y2 = y, c2 = code(x2, y2);
    }
  }
  // Bresenham, both end points included.
  int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // err weighs the steps of both axes against each other. From (0, 0) to (3, 1) it starts at 2,
  // and the pixels are (0, 0), (1, 0), (2, 1), (3, 1). The end test comes after the write, so a
  // line of one point still draws it.
  int64_t err = dx - dy;
  int64_t x = x1, y = y1;
  for (;;) {
    pixels[y * pixels_pitch + x] = colour;
    if (x == x2 && y == y2) break;
    // Taken once, so that the second test does not see the change made by the first; both can
    // pass, which gives a diagonal step.
    const int64_t e2 = 2 * err;
    if (e2 > -dy) err -= dy, x += sx;
    if (e2 < dx) err += dx, y += sy;
  }
}

// ---- surfaces ----

bool HiScreen16::LockSurface(plat::DirectDrawSurface* surface, plat::DDSURFACEDESC2* description,
                             plat::DWORD flags) {
  // Failure shows in two ways: the result is false and the description's dwSize is 0.
  auto fail = [description] {
    description->dwSize = 0;
    return false;
  };
  if (!surface || !description) return description ? fail() : false;
  plat::HRESULT hr = surface->Lock(nullptr, description, flags, nullptr);
  if (hr == plat::DD_OK) return true;
  // A lost surface is restored and locked once more. The mouse is suspended meanwhile, and each
  // way out of this block has to resume it.
  if (hr == plat::DDERR_SURFACELOST) {
    if (mouse_async) mouse_async->suspend();
    plat::HRESULT restored = surface->Restore();
    // The surface does not fit the present display mode, so the front buffer is restored first and
    // the surface is tried a second time.
    if (restored == plat::DDERR_WRONGMODE) {
      if (front) front->Restore();
      restored = surface->Restore();
    }
    if (plat::DD_FAILED(restored)) {
      if (mouse_async) mouse_async->resume();
      return fail();
    }
    hr = surface->Lock(nullptr, description, flags | plat::DDLOCK_WAIT, nullptr);
    if (hr == plat::DD_OK) {
      // Restoring brings back a surface's memory but not its contents, so the hardware textures
      // are loaded again.
      if (use_d3d) RestoreLostTextures();
      if (ddraw) ddraw->RestoreAllSurfaces();
      if (mouse_async) mouse_async->resume();
      return true;
    }
    if (mouse_async) mouse_async->resume();
  }
  // A busy surface or a bad rectangle is reported to the caller as a plain failure; other codes go
  // to check.
  if (hr == plat::DDERR_SURFACEBUSY || hr == plat::DDERR_INVALIDRECT) return fail();
  check(hr, __LINE__);
  return fail();
}

bool HiScreen16::LockBackBuffer(uint16_t** out_pixels, int* out_pitch) {
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  // lPitch counts bytes and a pixel has two, hence the halving below: 1280 bytes are 640 pixels.
  // On failure both outputs are cleared, so no old address remains in use.
  if (!back || !LockSurface(back, &d, plat::DDLOCK_WAIT)) {
    *out_pixels = nullptr;
    *out_pitch = 0;
    return false;
  }
  *out_pixels = static_cast<uint16_t*>(d.lpSurface);
  *out_pitch = static_cast<int>(d.lPitch / 2);
  return true;
}

bool HiScreen16::LockFrontBuffer(uint16_t** out_pixels, int* out_pitch) {
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  if (!front || !LockSurface(front, &d, plat::DDLOCK_WAIT)) {
    *out_pixels = nullptr;
    *out_pitch = 0;
    return false;
  }
  *out_pixels = static_cast<uint16_t*>(d.lpSurface);
  *out_pitch = static_cast<int>(d.lPitch / 2);
  return true;
}

// line comes from the calling wrapper, so a reported error names the buffer's own unlock.
void HiScreen16::Unlock(plat::DirectDrawSurface* surface, int line) {
  if (surface) check(surface->Unlock(nullptr), line);
}

void HiScreen16::UnlockBackBuffer() { Unlock(back, __LINE__); }
void HiScreen16::UnlockFrontBuffer() { Unlock(front, __LINE__); }

void HiScreen16::RestoreFrontBuffer() {
  // The restored memory has no defined picture until the next blit fills it.
  if (front && front->IsLost() == plat::DDERR_SURFACELOST) front->Restore();
}

void HiScreen16::RestoreBackBuffer() {
  if (back && back->IsLost() == plat::DDERR_SURFACELOST) back->Restore();
}

void HiScreen16::BlitBackToFront(const plat::RECT* destination, const plat::RECT* source) {
  if (!front || !back) return;
  check(front->Blt(destination, back, source, plat::DDBLT_WAIT, nullptr), __LINE__);
}

void HiScreen16::BlitToFront(const plat::RECT* destination, plat::DirectDrawSurface* surface,
                             const plat::RECT* source, plat::DWORD flags) {
  if (!front || !surface) return;
  check(front->Blt(destination, surface, source, flags, nullptr), __LINE__);
}

void HiScreen16::FastBlitBackToFront(const plat::RECT* source) {
  if (!front || !back) return;
  check(front->BltFast(0, 0, back, source, plat::DDBLTFAST_WAIT), __LINE__);
}

void HiScreen16::GetPixelFormat(plat::DDPIXELFORMAT* out) {
  if (!front || !out) return;
  // Without a front surface the function has already returned and the caller's structure is
  // unchanged.
  out->dwSize = sizeof *out;
  check(front->GetPixelFormat(out), __LINE__);
}

void HiScreen16::CountChannelBits() {
  red_mask = pixel_format.dwRBitMask;
  green_mask = pixel_format.dwGBitMask;
  blue_mask = pixel_format.dwBBitMask;
  red_bits = bits_in_low_16(red_mask);
  green_bits = bits_in_low_16(green_mask);
  blue_bits = bits_in_low_16(blue_mask);
  // Hands the masks on to rgb_to_pixel16 and PCXImage. Colours made before a mode set keep their
  // old layout and have to be built again.
  set_screen_pixel_format(red_mask, green_mask, blue_mask);
}

void HiScreen16::RestoreLostTextures() {
  // Lost textures are let go before the reload is requested. LockSurface calls this on the
  // hardware path, once its own surface is locked again.
  bitmaps_archive.release_lost_hw_textures();
  bitmaps_archive.reload_hw_textures();
  sprite_archive.restore_lost_hw_sprites();
}
