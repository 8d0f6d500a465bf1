// The SDL2 backend's GL presentation on a real X display: the 3D device renders on the window's GL
// context, and from then on presented frames reach the window through GL, scaled, with their
// gamma ramp. Needs an X server with GLX (for example Xvfb): set ORV_TEST_GL_DISPLAY to its
// display name (":99"); without it the test is skipped. The suite runs without it. Under
// AddressSanitizer run it with ASAN_OPTIONS=detect_leaks=0: the system's D-Bus library keeps a block.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "plat/d3d.h"
#include "window_test_util.h"

using namespace plat;

namespace {

TEST(SdlGl, TheWindowShowsFramesThroughGlWithTheirGammaAndTheDeviceDrawsOnIt) {
  const char* display = std::getenv("ORV_TEST_GL_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "set ORV_TEST_GL_DISPLAY to an X display with GLX (Xvfb)";
  char dir[] = "/tmp/orv-sdlgl-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("XDG_RUNTIME_DIR", dir, 1);
  setenv("DISPLAY", display, 1);
  unsetenv("SDL_VIDEODRIVER");
  setenv("ORV_SCALE", "1", 1);
  auto b = make_sdl_backend();
  if (!b) GTEST_SKIP() << "the SDL2 backend cannot open the display";
  set_backend(std::move(b));
  reset_window_system();
  set_d3d_machine(nullptr);

  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "SdlGlTest";
  RegisterClass(&wc);
  HWND h = CreateWindow("SdlGlTest", "SDL GL", WS_VISIBLE, 10, 10, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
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
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  DirectDrawSurface* back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &back, nullptr), DD_OK);

  // The device on the window's context: a red fan over the left half.
  ASSERT_NE(backend().window_gl_context(), nullptr) << "no GL context on the window";
  Direct3D* d3d = nullptr;
  ASSERT_EQ(dd->QueryDirect3D(&d3d), DD_OK);
  Direct3DDevice* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, back, &device, nullptr), DD_OK);
  Direct3DViewport* viewport = nullptr;
  ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
  ASSERT_EQ(device->AddViewport(viewport), DD_OK);
  D3DVIEWPORT2 vp{sizeof(D3DVIEWPORT2), 0, 0, 640, 480, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  ASSERT_EQ(viewport->SetViewport2(&vp), DD_OK);
  ASSERT_EQ(viewport->Clear2(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), DD_OK);
  D3DTLVERTEX v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {320, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                      {320, 480, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {0, 480, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(device->BeginScene(), DD_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0), DD_OK);
  ASSERT_EQ(device->EndScene(), DD_OK);

  // A gamma ramp that doubles every channel, then the picture into the window.
  DirectDrawGammaControl* gamma = nullptr;
  ASSERT_EQ(front->QueryGammaControl(&gamma), DD_OK);
  DDGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(std::min(65535, i * 2 * 257));
  ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  RECT dest{o.x, o.y, o.x + 640, o.y + 480};
  ASSERT_EQ(front->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  std::vector<uint8_t> rgb;
  int w = 0, hh = 0;
  ASSERT_TRUE(backend().read_screen(&rgb, &w, &hh));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(hh, 480);
  auto at = [&](int x, int y) { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; };
  EXPECT_EQ(at(100, 100)[0], 255);  // red, doubled: still full
  EXPECT_EQ(at(100, 100)[2], 0);
  EXPECT_EQ(at(500, 100)[0], 0);
  EXPECT_EQ(at(500, 100)[2], 255);  // the cleared blue
  // A darker colour shows the ramp: 5-6-5 (8, 16, 8) widens to (66, 65, 66), doubled to (132, 130, 132).
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = (8 << 11) | (16 << 5) | 8;
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  ASSERT_EQ(front->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  ASSERT_TRUE(backend().read_screen(&rgb, &w, &hh));
  EXPECT_EQ(at(320, 240)[0], 132);
  EXPECT_EQ(at(320, 240)[1], 130);
  EXPECT_EQ(at(320, 240)[2], 132);

  gamma->Release();
  viewport->Release();
  device->Release();
  d3d->Release();
  back->Release();
  front->Release();
  dd->Release();
  reset_window_system();
  set_backend(make_headless_backend());
  unsetenv("ORV_SCALE");
  std::filesystem::remove_all(dir);
}

}  // namespace
