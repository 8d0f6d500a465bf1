// The SDL2 backend under SDL's dummy video driver: a window opens and frames are presented.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "window_test_util.h"

using namespace plat;

namespace {

// Each test starts on the dummy SDL backend and leaves it again afterwards. The "2" handed over in
// SetUp is the scale the expectations rest on: a 640 x 480 picture reads back as 1280 x 960.
class Sdl : public wtest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (!wtest::use_sdl_dummy_backend("2")) GTEST_SKIP() << "the SDL2 backend is not built";
  }
  // Runs after a skipped SetUp as well, and undoes the setup in reverse: the SDL backend goes
  // before the base fixture is torn down.
  void TearDown() override {
    wtest::leave_sdl_dummy_backend();
    WindowFixture::TearDown();
  }

  // The colour is a raw 5-6-5 pixel value, and a null rectangle fills the whole surface. A failed
  // assertion returns from this helper only; the calling test goes on.
  void fill(DirectDrawSurface* s, const RECT* r, uint32_t colour) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(const_cast<RECT*>(r), nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  }

  static void expect_rgb(const std::vector<uint8_t>& rgb, int w, int x, int y, uint8_t r, uint8_t g,
                         uint8_t b) {
    // Rows are packed without padding, three bytes to a pixel: with w = 1280 the point (10, 10)
    // begins at byte (10 * 1280 + 10) * 3 = 38430.
    size_t i = (static_cast<size_t>(y) * w + x) * 3;
    ASSERT_LT(i + 2, rgb.size());
    EXPECT_EQ(rgb[i], r) << x << "," << y;
    EXPECT_EQ(rgb[i + 1], g) << x << "," << y;
    EXPECT_EQ(rgb[i + 2], b) << x << "," << y;
  }
};

// Logs every message before handling it. The quit message posted on WM_DESTROY is what ends the
// GetMessage loop at the end of the test.
LRESULT quit_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  wtest::log().push_back({h, m, w, l});
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(h, m, w, l);
}

}  // namespace

TEST_F(Sdl, OpensTheWindowAndPresentsWindowedAndFullScreen) {
  EXPECT_STREQ(backend_name(), "sdl");
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = quit_proc;
  wc.lpszClassName = "SdlTest";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindow("SdlTest", "SDL test", WS_VISIBLE, 10, 10, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);

  // Windowed: a primary with a clipper, the picture drawn off screen and blitted in.
  DirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(h, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  DirectDrawSurface* front = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DirectDrawClipper* clipper = nullptr;
  dd->CreateClipper(0, &clipper, nullptr);
  clipper->SetHWnd(0, h);
  front->SetClipper(clipper);
  clipper->Release();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = 640;
  d.dwHeight = 480;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  DirectDrawSurface* back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &back, nullptr), DD_OK);
  fill(back, nullptr, 0x001F);  // blue
  RECT red{600, 0, 640, 40};
  fill(back, &red, 0xF800);
  // Blits to the windowed primary take screen coordinates, so the client area's origin is
  // converted first.
  POINT o{0, 0};
  ClientToScreen(h, &o);
  RECT dest{o.x, o.y, o.x + 640, o.y + 480};
  uint64_t before = presented_frame_count();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(front->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(presented_frame_count(), before + 3);
  std::vector<uint8_t> rgb;
  int w = 0, hh = 0;
  ASSERT_TRUE(backend().read_screen(&rgb, &w, &hh));
  EXPECT_EQ(w, 1280);  // 640 x 480 times the scale factor
  EXPECT_EQ(hh, 960);
  // These points are in scaled pixels. The red square at x 600 to 639, y 0 to 39 covers x 1200 to
  // 1279, y 0 to 79, so (1270, 90) lies just below it and is blue.
  expect_rgb(rgb, w, 10, 10, 0, 0, 255);
  expect_rgb(rgb, w, 1270, 10, 255, 0, 0);
  expect_rgb(rgb, w, 1270, 90, 0, 0, 255);

  // Input from the window arrives in game pixels.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  wtest::log().clear();
  // Given in window pixels: at scale 2, (200, 100) must arrive as (100, 50).
  ASSERT_TRUE(sdl_push_mouse_motion(200, 100));
  bool moved = false;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_MOUSEMOVE) {
      moved = true;
      EXPECT_EQ(GET_X_LPARAM(m.lParam), 100);
      EXPECT_EQ(GET_Y_LPARAM(m.lParam), 50);
    }
    DispatchMessage(&m);
  }
  EXPECT_TRUE(moved);
  back->Release();
  front->Release();

  // Full screen: the picture letterboxed and scaled on the desktop.
  ASSERT_EQ(dd->SetCooperativeLevel(h, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  // The flags no longer name width and height, so the values left in d from the off-screen surface
  // do not count.
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.dwBackBufferCount = 1;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  fill(back, nullptr, 0x07E0);  // green
  ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
  ASSERT_TRUE(backend().read_screen(&rgb, &w, &hh));
  // Only the centre is checked, because it lies inside the picture whatever bars the letterboxing
  // leaves at the edges.
  expect_rgb(rgb, w, w / 2, hh / 2, 0, 255, 0);
  back->Release();
  front->Release();
  dd->Release();

  // Closing the window ends the loop.
  input_close();
  int got = 0;
  // GetMessage returns 0 for the quit message; the cap of 100 stops the loop should other messages
  // keep coming instead.
  while (GetMessage(&m, nullptr, 0, 0) && got < 100) {
    DispatchMessage(&m);
    ++got;
  }
  EXPECT_FALSE(IsWindow(h));
}
