/*
 * Runs the DirectDraw-style surface layer against a headless window system and checks result
 * codes, locking, blits, colour keys, flips, loss and gamma. The fixture gives a test its own
 * window and DirectDraw object. The tests then build surfaces through a helper or a descriptor,
 * draw into them, and read the outcome back either through a lock or from the last presented
 * frame. Surfaces are reference counted, and a test releases the ones it obtained before the
 * fixture drops the DirectDraw object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "window_test_util.h"

using namespace plat;

namespace {

class Surfaces : public wtest::WindowFixture {
 protected:
  // The base fixture must be set up first, because make_window depends on it. A fatal failure here
  // skips the test body, but googletest still runs TearDown.
  void SetUp() override {
    WindowFixture::SetUp();
    hwnd_ = make_window();
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
  }
  void TearDown() override {
    // The pointer is null when creation failed or when a test released the object itself and
    // cleared the pointer. Releasing comes before the base teardown, so the object goes while the
    // window system still stands.
    if (dd_) dd_->Release();
    WindowFixture::TearDown();
  }

  // The caller owns the returned surface. No pixel format is given, so the surface takes the
  // desktop's 16-bit format. EXPECT is used because ASSERT needs a function returning void; on
  // failure the result may be null.
  DirectDrawSurface* offscreen(int w, int h, bool system = true) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (system ? DDSCAPS_SYSTEMMEMORY : 0);
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }

  // Pixel (x, y) of a 16-bit surface.
  static uint16_t pixel(DirectDrawSurface* s, int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    // This takes a lock of its own, so the surface must not be locked or lost when pixel is
    // called.
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    uint16_t v;
    // Rows are lPitch bytes apart, which can be more than width * 2, so the offset must use the
    // pitch. Pixel (3, 2) lies at 2 * lPitch + 6.
    std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
    s->Unlock(nullptr);
    return v;
  }

  // A null rectangle fills the whole surface. A failing ASSERT leaves only this helper, and the
  // calling test carries on.
  static void fill(DirectDrawSurface* s, const RECT* r, uint32_t colour) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(const_cast<RECT*>(r), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }

  // Full screen: exclusive level, 640 x 480 x 16, a primary with one back buffer.
  void go_fullscreen(DirectDrawSurface** front, DirectDrawSurface** back) {
    // The order matters: SetDisplayMode and a flipping primary are both refused with
    // DDERR_NOEXCLUSIVEMODE until the exclusive level is set.
    ASSERT_EQ(dd_->SetCooperativeLevel(hwnd_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_MULTITHREADED), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    d.dwBackBufferCount = 1;
    ASSERT_EQ(dd_->CreateSurface(&d, front, nullptr), DD_OK);
    // The back buffer was created together with the front one and is looked up by its capability.
    // The caller gets a reference to both surfaces and has to release both.
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    ASSERT_EQ((*front)->GetAttachedSurface(&caps, back), DD_OK);
  }

  HWND hwnd_ = nullptr;
  DirectDraw* dd_ = nullptr;
};

}  // namespace

// Result codes are signed, so failures are negative; the cast allows comparison with the usual
// hexadecimal form. DirectDraw's own codes are 0x88760000 plus a number, for example 0x1C2 = 450
// for a lost surface. The last two failures are the general COM codes for a bad argument and an
// unspecified error.
TEST_F(Surfaces, ResultCodesAreTheDirectX6Values) {
  EXPECT_EQ(static_cast<uint32_t>(DDERR_SURFACELOST), 0x887601C2u);
  EXPECT_EQ(static_cast<uint32_t>(DDERR_SURFACEBUSY), 0x887601AEu);
  EXPECT_EQ(static_cast<uint32_t>(DDERR_WRONGMODE), 0x8876024Bu);
  EXPECT_EQ(static_cast<uint32_t>(DDERR_INVALIDRECT), 0x88760096u);
  EXPECT_EQ(static_cast<uint32_t>(DDERR_WASSTILLDRAWING), 0x8876021Cu);
  EXPECT_EQ(static_cast<uint32_t>(DDERR_INVALIDPARAMS), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(DDERR_GENERIC), 0x80004005u);
  EXPECT_EQ(DD_OK, 0);
}

TEST_F(Surfaces, DisplayModeReportsSixteenBitsFiveSixFiveOrFiveFiveFive) {
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(dd_->GetDisplayMode(&d), DD_OK);
  // In 5-6-5, red takes the top five bits (0xF800) and green the next six (0x07E0).
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
  EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0x07E0u);
  EXPECT_EQ(d.dwWidth, 1024u);
  // Green gives up one bit in 5-5-5, so red moves down to 0x7C00 and green becomes 0x03E0. A
  // surface created after the switch must follow the new format.
  set_desktop_format_555(true);
  ASSERT_EQ(dd_->GetDisplayMode(&d), DD_OK);
  EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0x7C00u);
  EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0x03E0u);
  EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, 0x001Fu);
  DirectDrawSurface* s = offscreen(4, 4);
  DDPIXELFORMAT f{};
  s->GetPixelFormat(&f);
  EXPECT_EQ(f.dwGBitMask, 0x03E0u);
  s->Release();
  // The size field tells the callee which structure it was handed, so a zero size is refused.
  d.dwSize = 0;
  EXPECT_EQ(dd_->GetDisplayMode(&d), DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, LockGivesPitchAndRectangleStart) {
  DirectDrawSurface* s = offscreen(13, 5);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(d.dwWidth, 13u);
  EXPECT_EQ(d.dwHeight, 5u);
  // Thirteen pixels of two bytes need 26 bytes, and the pitch is a multiple of 16, so it is at
  // least 32 here.
  EXPECT_GE(d.lPitch, 26);
  EXPECT_EQ(d.lPitch % 16, 0);
  // Address and pitch are kept aside because later Lock calls write into d again.
  auto* base = static_cast<uint8_t*>(d.lpSurface);
  LONG pitch = d.lPitch;
  // Locked twice: busy; blits too.
  DDSURFACEDESC2 d2{};
  d2.dwSize = sizeof d2;
  // The wait flag does not make a second lock wait for the first; it fails at once with the busy
  // code.
  EXPECT_EQ(s->Lock(nullptr, &d2, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
  uint16_t v = 0x1234;
  std::memcpy(base + 2 * pitch + 3 * 2, &v, 2);
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  // The refused second lock did not count, so a single Unlock frees the surface and another one
  // has nothing to undo.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  RECT r{3, 2, 5, 4};
  ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // For a partial lock the returned pointer is the rectangle's top left pixel: row 2, column 3,
  // thus two pitches plus 6 bytes.
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface), base + 2 * pitch + 6);
  s->Unlock(nullptr);
  // The right edge 14 lies past the width of 13. The rectangle is refused, not trimmed.
  RECT bad{10, 0, 14, 1};
  EXPECT_EQ(s->Lock(&bad, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  d.dwSize = 0;
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  // Besides checking the value written above, this shows that the two refused locks left the
  // surface unlocked.
  EXPECT_EQ(pixel(s, 3, 2), 0x1234);
  s->Release();
}

TEST_F(Surfaces, BltFillsCopiesStretchesAndHonoursColourKeys) {
  DirectDrawSurface* dst = offscreen(8, 8);
  DirectDrawSurface* src = offscreen(4, 4);
  fill(dst, nullptr, 0x1111);
  fill(src, nullptr, 0x00FF);
  // Right and bottom edges are exclusive, so this covers pixels 1 and 2 on both axes. The source
  // becomes a 2 x 2 centre of 0x07FF inside a border of 0x00FF.
  RECT inner{1, 1, 3, 3};
  fill(src, &inner, 0x07FF);  // the key colour (green | blue)
  struct Row {
    const char* what;
    DWORD flags;
    RECT dest;
    int x, y;
    uint16_t expect;
  } table[] = {
      {"plain copy: inside", DDBLT_WAIT, {0, 0, 4, 4}, 1, 1, 0x07FF},
      {"plain copy: edge", DDBLT_WAIT, {0, 0, 4, 4}, 0, 0, 0x00FF},
      {"keyed: key is transparent", DDBLT_WAIT | DDBLT_KEYSRC, {0, 0, 4, 4}, 1, 1, 0x1111},
      {"keyed: others copied", DDBLT_WAIT | DDBLT_KEYSRC, {0, 0, 4, 4}, 3, 3, 0x00FF},
      {"stretched x2: inside", DDBLT_WAIT, {0, 0, 8, 8}, 2, 3, 0x07FF},
      {"stretched x2: edge", DDBLT_WAIT, {0, 0, 8, 8}, 7, 7, 0x00FF},
  };
  DDCOLORKEY key{0x07FF, 0x07FF};
  // The key stays set for the whole table, so the plain rows also show that a key has no effect
  // unless DDBLT_KEYSRC asks for it.
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  for (const Row& r : table) {
    // The background is restored for each row; otherwise a transparent pixel would show what the
    // previous row had copied there.
    fill(dst, nullptr, 0x1111);
    // A null source rectangle means the whole 4 x 4 source, and a destination of another size
    // stretches it. At 8 x 8, destination (2, 3) reads source (1, 1) and (7, 7) reads (3, 3).
    ASSERT_EQ(dst->Blt(const_cast<RECT*>(&r.dest), src, nullptr, r.flags, nullptr), DD_OK) << r.what;
    EXPECT_EQ(pixel(dst, r.x, r.y), r.expect) << r.what;
  }
  // Fill of a rectangle only touches it.
  fill(dst, nullptr, 0);
  // Two pixels wide and one high: (2, 2) and (3, 2) are inside, while (4, 2) and (2, 3) sit just
  // past the exclusive edges.
  RECT part{2, 2, 4, 3};
  fill(dst, &part, 0xABCD);
  EXPECT_EQ(pixel(dst, 2, 2), 0xABCD);
  EXPECT_EQ(pixel(dst, 3, 2), 0xABCD);
  EXPECT_EQ(pixel(dst, 4, 2), 0);
  EXPECT_EQ(pixel(dst, 2, 3), 0);
  // Outside the surface without a clipper: refused. Keyed without a key: refused.
  RECT outside{6, 6, 10, 10};
  EXPECT_EQ(dst->Blt(&outside, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  // The roles are swapped here: dst is the source, and it never had a key set.
  EXPECT_EQ(src->Blt(nullptr, dst, nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
  // With neither a source surface nor the fill flag there is nothing to draw.
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
  // The dwSize of this structure stays zero, which makes the fill invalid.
  DDBLTFX fx{};
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
  src->Release();
  dst->Release();
}

TEST_F(Surfaces, ColourKeyRangeAndDestinationKey) {
  DirectDrawSurface* dst = offscreen(4, 1);
  DirectDrawSurface* src = offscreen(4, 1);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  uint16_t row[4] = {10, 20, 30, 40};
  // The surface has a single row, so one copy is enough and the pitch plays no part.
  std::memcpy(d.lpSurface, row, sizeof row);
  src->Unlock(nullptr);
  DDCOLORKEY range{20, 30};
  // With the colour-space flag the key is a range that includes both ends: 20 and 30 are skipped,
  // while 10 and 40 are copied over the background of 5.
  src->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &range);
  fill(dst, nullptr, 5);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(pixel(dst, 0, 0), 10);
  EXPECT_EQ(pixel(dst, 1, 0), 5);
  EXPECT_EQ(pixel(dst, 2, 0), 5);
  EXPECT_EQ(pixel(dst, 3, 0), 40);
  // Without the colour-space flag a key is one value.
  DDCOLORKEY one{20, 30};
  src->SetColorKey(DDCKEY_SRCBLT, &one);
  DDCOLORKEY got{};
  src->GetColorKey(DDCKEY_SRCBLT, &got);
  // The high value 30 was dropped and replaced by the low one, so 30 is no longer transparent.
  EXPECT_EQ(got.dwColorSpaceHighValue, 20u);
  // Destination key: writes land only where the destination holds the key.
  DDCOLORKEY dkey{5, 5};
  // The destination now holds 10, 5, 5, 40, so its two middle pixels accept writes.
  dst->SetColorKey(DDCKEY_DESTBLT, &dkey);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_DESTCOLORKEY), DD_OK);
  EXPECT_EQ(pixel(dst, 0, 0), 10);
  // Pixel 1 held the key 5 and takes 20. That value is still the source key, but the source key
  // counts only when its own flag is passed.
  EXPECT_EQ(pixel(dst, 1, 0), 20);
  // Starting at column 1, four pixels would need five columns.
  EXPECT_EQ(dst->BltFast(1, 0, src, nullptr, 0), DDERR_INVALIDRECT);  // no clipping in a fast blit
  src->Release();
  dst->Release();
}

// One descriptor is changed step by step. dwFlags decides which fields count, so values left from
// an earlier step are ignored once their flag is gone.
TEST_F(Surfaces, CreationChecks) {
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  DirectDrawSurface* s = nullptr;
  // Even a plain primary needs a cooperative level first; the normal one is enough unless the
  // primary has back buffers.
  EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd_->SetCooperativeLevel(hwnd_, DDSCL_NORMAL), DD_OK);
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.dwBackBufferCount = 1;
  EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
  EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  // A width without a height does not describe an offscreen surface.
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  d.dwWidth = 5;
  EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwHeight = 5;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = DDPF_RGB;
  d.ddpfPixelFormat.dwRGBBitCount = 12;
  EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  // A surface may differ in depth from the 16-bit desktop, as long as the depth is a supported
  // one.
  d.ddpfPixelFormat.dwRGBBitCount = 32;
  ASSERT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
  DDSURFACEDESC2 got{};
  got.dwSize = sizeof got;
  s->GetSurfaceDesc(&got);
  // Five pixels of four bytes make 20 bytes, which the 16-byte alignment rounds up to 32.
  EXPECT_EQ(got.lPitch, 32);
  s->Release();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = 100000;
  EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(dd_->GetCaps(&caps, nullptr), DD_OK);
  EXPECT_TRUE(caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA);
  EXPECT_TRUE(caps.dwSVBCaps & DDCAPS_BLT);
  EXPECT_TRUE(caps.dwSVBCKeyCaps & DDCKEYCAPS_SRCBLT);
}

TEST_F(Surfaces, FullScreenFlipPresentsTheBackBuffer) {
  DirectDrawSurface *front = nullptr, *back = nullptr;
  go_fullscreen(&front, &back);
  EXPECT_TRUE(headless_record().fullscreen);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  // Presents are counted relative to this point, so frames shown during the setup do not matter.
  uint64_t before = presented_frame_count();
  fill(back, nullptr, 0xF800);
  EXPECT_EQ(presented_frame_count(), before);  // drawing into the back buffer shows nothing
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(presented_frame_count(), before + 1);
  Frame f;
  ASSERT_TRUE(last_presented_frame(&f));
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.pixels[0], 0xF800);
  EXPECT_EQ(f.pixels[640 * 480 - 1], 0xF800);
  // The chain is flipped through its front surface; the back buffer itself refuses.
  EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
  // The software path's fast blit of the back buffer to the front presents too.
  fill(back, nullptr, 0x001F);
  ASSERT_EQ(front->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DD_OK);
  ASSERT_TRUE(last_presented_frame(&f));
  EXPECT_EQ(f.pixels[1234], 0x001F);
  // One present came from the flip and one from the fast blit.
  EXPECT_EQ(presented_frame_count(), before + 2);
  back->Release();
  front->Release();
  ASSERT_EQ(dd_->SetCooperativeLevel(hwnd_, DDSCL_NORMAL), DD_OK);
  EXPECT_FALSE(headless_record().fullscreen);
}

TEST_F(Surfaces, WindowedPrimaryTakesDesktopCoordinatesThroughTheClipper) {
  ASSERT_EQ(dd_->SetCooperativeLevel(hwnd_, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  DirectDrawSurface* front = nullptr;
  ASSERT_EQ(dd_->CreateSurface(&d, &front, nullptr), DD_OK);
  DirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
  clipper->SetHWnd(0, hwnd_);
  front->SetClipper(clipper);
  // The surface keeps its own reference to the clipper, so this one can be dropped at once;
  // GetClipper still finds it below.
  clipper->Release();
  DirectDrawSurface* back = offscreen(640, 480);
  fill(back, nullptr, 0x0F0F);
  RECT small{0, 0, 2, 2};
  // A 2 x 2 marker in the corner makes any shift of the picture visible.
  fill(back, &small, 0x7777);
  POINT o{0, 0};
  // Blits to a windowed primary use desktop coordinates, so the client area's origin is added to
  // the destination. Presented frames start at the client area, which makes its top left corner
  // pixel 0.
  ClientToScreen(hwnd_, &o);
  RECT dest{o.x, o.y, o.x + 640, o.y + 480};
  RECT src{0, 0, 640, 480};
  ASSERT_EQ(front->Blt(&dest, back, &src, DDBLT_WAIT, nullptr), DD_OK);
  Frame f;
  ASSERT_TRUE(last_presented_frame(&f));
  EXPECT_EQ(f.pixels[0], 0x7777);
  EXPECT_EQ(f.pixels[2], 0x0F0F);
  // Moved by (1, 1) on the desktop: the picture moves within the client area and is clipped.
  RECT moved{o.x + 1, o.y + 1, o.x + 641, o.y + 481};
  ASSERT_EQ(front->Blt(&moved, back, &src, DDBLT_WAIT, nullptr), DD_OK);
  ASSERT_TRUE(last_presented_frame(&f));
  EXPECT_EQ(f.pixels[0], 0x7777);  // left from before
  // Frame rows are 640 wide, so index 641 is (1, 1), the marker's new corner, and 643 is (3, 1),
  // just right of the marker.
  EXPECT_EQ(f.pixels[641], 0x7777);
  EXPECT_EQ(f.pixels[643], 0x0F0F);
  DirectDrawClipper* got = nullptr;
  ASSERT_EQ(front->GetClipper(&got), DD_OK);
  // GetClipper hands out a new reference, which has to be released.
  got->Release();
  // A fast blit cannot clip, so an attached clipper is enough to refuse it.
  EXPECT_EQ(front->BltFast(0, 0, back, nullptr, 0), DDERR_BLTFASTCANTCLIP);
  back->Release();
  front->Release();
}

TEST_F(Surfaces, LostSurfacesRefuseUntilRestored) {
  DirectDrawSurface *front = nullptr, *back = nullptr;
  go_fullscreen(&front, &back);
  DirectDrawSurface* sys = offscreen(8, 8);
  fill(back, nullptr, 0x1234);
  dd_->InjectLoss();
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(front->Flip(nullptr, 0), DDERR_SURFACELOST);
  // The system memory source is usable, but the lost destination is enough to refuse the blit.
  EXPECT_EQ(front->BltFast(0, 0, sys, nullptr, 0), DDERR_SURFACELOST);
  // The count of 1 makes one Restore fail with this code; the next call goes through.
  dd_->InjectRestoreFailure(DDERR_WRONGMODE, 1);
  EXPECT_EQ(back->Restore(), DDERR_WRONGMODE);
  EXPECT_EQ(back->Restore(), DD_OK);
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(pixel(back, 0, 0), 0);  // the contents did not survive
  // The back buffer was restored on its own above, so this call is what brings the front one back.
  EXPECT_EQ(dd_->RestoreAllSurfaces(), DD_OK);
  EXPECT_EQ(front->IsLost(), DD_OK);
  EXPECT_EQ(sys->IsLost(), DD_OK);
  // A display-mode change loses the primary chain for good: it belongs to the old mode.
  ASSERT_EQ(dd_->RestoreDisplayMode(), DD_OK);
  EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(sys->IsLost(), DD_OK);  // system memory survives
  // Restore cannot help after a mode change, so a caller has to create a new chain.
  EXPECT_EQ(front->Restore(), DDERR_WRONGMODE);
  // Loss can also be injected into one surface, which reaches even a system memory surface that
  // the mode change left alone.
  sys->InjectLoss();
  EXPECT_EQ(sys->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(sys->Restore(), DD_OK);
  sys->Release();
  back->Release();
  front->Release();
}

TEST_F(Surfaces, GammaRampOfThePrimaryReachesThePresentedFrame) {
  DirectDrawSurface *front = nullptr, *back = nullptr;
  go_fullscreen(&front, &back);
  DirectDrawGammaControl* gamma = nullptr;
  // The gamma ramp belongs to the primary, so the back buffer does not offer the interface.
  EXPECT_EQ(back->QueryGammaControl(&gamma), E_NOINTERFACE);
  ASSERT_EQ(front->QueryGammaControl(&gamma), DD_OK);
  DDGAMMARAMP ramp{};
  ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), DD_OK);
  // The initial ramp is the identity, i * 257, which spreads 0..255 evenly over 0..65535: 128
  // gives 32896 and 255 gives 65535.
  EXPECT_EQ(ramp.red[255], 65535);
  EXPECT_EQ(ramp.green[128], 32896);
  EXPECT_EQ(ramp.blue[1], 257);
  // The inverted ramp maps entry 0 to 65535 and entry 255 to 0.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(65535 - i * 257);
  ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
  fill(back, nullptr, 0xFFFF);
  front->Flip(nullptr, 0);
  Frame f;
  ASSERT_TRUE(last_presented_frame(&f));
  std::vector<uint8_t> rgb = frame_to_rgb(f);
  EXPECT_EQ(rgb[0], 0);  // white through an inverted ramp
  EXPECT_EQ(rgb[1], 0);
  gamma->Release();
  back->Release();
  front->Release();
}

TEST_F(Surfaces, FrameToRgbWidensEachChannel) {
  Frame f;
  f.width = 3;
  f.height = 1;
  // The conversion applies the frame's ramp, so an identity ramp is needed to see the widening
  // alone.
  for (int i = 0; i < 256; ++i) f.gamma[0][i] = f.gamma[1][i] = f.gamma[2][i] = static_cast<uint16_t>(i * 257);
  f.pixels = {0xF800, 0x07E0, 0x0841};  // red, green, the smallest step of each channel
  std::vector<uint8_t> rgb = frame_to_rgb(f);
  EXPECT_EQ((std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6)), (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
  // 0x0841 splits into red 1, green 2 and blue 1. One step of 31 and two steps of 63 both widen to
  // 8.
  EXPECT_EQ(rgb[6], 8);
  EXPECT_EQ(rgb[7], 8);
  EXPECT_EQ(rgb[8], 8);
  // In 5-5-5 a full green is 31, not 63, and must still reach 255, so the scaling has to follow
  // the mask.
  f.red_mask = 0x7C00;
  f.green_mask = 0x03E0;
  f.pixels = {0x7C00, 0x03E0, 0x001F};
  rgb = frame_to_rgb(f);
  // Indices 0, 4 and 8 are the red of the first pixel, the green of the second and the blue of the
  // third.
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[4], 255);
  EXPECT_EQ(rgb[8], 255);
}

TEST_F(Surfaces, OnlyOneExclusiveOwner) {
  DirectDraw* other = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  ASSERT_EQ(dd_->SetCooperativeLevel(hwnd_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(other->SetCooperativeLevel(hwnd_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_EXCLUSIVEMODEALREADYSET);
  // Full screen without the exclusive flag is an invalid combination, whoever owns the screen.
  EXPECT_EQ(other->SetCooperativeLevel(hwnd_, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
  // Owning the screen does not open every mode: another resolution and an 8-bit depth are both
  // refused.
  EXPECT_EQ(dd_->SetDisplayMode(800, 600, 16, 0, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(dd_->SetDisplayMode(640, 480, 8, 0, 0), DDERR_INVALIDMODE);
  other->Release();
  dd_->Release();  // releasing the owner gives the desktop back
  // Cleared so that TearDown does not release the object a second time.
  dd_ = nullptr;
  EXPECT_FALSE(headless_record().fullscreen);
}
