// The 3D device: described machines (enumeration, identifiers, modes, depth formats, recording,
// injected failures, texture mip chains) and the real machine's OpenGL rasteriser on EGL
// (llvmpipe): pixel centres and coverage, texture x diffuse, fog, blending, culling, depth, z
// below 0 without clipping, and the picture a lock of the target returns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plat/d3d.h"
#include "window_test_util.h"

using namespace plat;

namespace {

// ---- described machines ----

class DescribedMachine : public wtest::WindowFixture {
 protected:
  // Only prepares the description. A test edits machine_ first if it needs to, then installs it
  // itself with set_d3d_machine.
  void SetUp() override {
    WindowFixture::SetUp();
    machine_ = d3d_typical_machine();
  }
  // The machine is installed by a pointer to a member of this fixture, so it must be taken out
  // before the fixture dies. Injected failures and the call record also outlive a test and would
  // leak into the next one.
  void TearDown() override {
    set_d3d_machine(nullptr);
    clear_dx_failures();
    d3d_clear_calls();
    WindowFixture::TearDown();
  }
  D3DMachine machine_;
};

// Three parallel lists in enumeration order: index k means the same driver in each.
struct Enumerated {
  std::vector<std::string> drivers;
  std::vector<bool> primary;
  std::vector<GUID> guids;
};

// The primary driver is the one reported with a null GUID. A zero GUID is stored for it so that
// the lists stay equally long; the test passes null to DirectDrawCreate for that driver, not this
// placeholder.
BOOL note_driver(GUID* guid, const char* description, const char*, void* context) {
  auto* e = static_cast<Enumerated*>(context);
  e->drivers.push_back(description);
  e->primary.push_back(guid == nullptr);
  e->guids.push_back(guid ? *guid : GUID{});
  return DDENUMRET_OK;
}

struct Devices {
  std::vector<std::string> names;
  std::vector<bool> hardware;
};

// A device counts as hardware when its first description has any flags set. Exactly one of the two
// descriptions must be filled in, so a device that reports both or neither fails here.
HRESULT note_device(GUID*, const char*, const char* name, D3DDEVICEDESC* hw, D3DDEVICEDESC* hel, void* context) {
  auto* d = static_cast<Devices*>(context);
  d->names.push_back(name);
  d->hardware.push_back(hw->dwFlags != 0);
  EXPECT_NE(hel->dwFlags != 0, hw->dwFlags != 0);
  return D3DENUMRET_OK;
}

// Runs the same checks on both drivers. The second one has its 640x480x16 mode and its identifier
// switched off, so each of those two queries is seen both to succeed and to fail.
TEST_F(DescribedMachine, DriversDevicesModesAndIdentifiers) {
  machine_.drivers[1].has_640x480x16 = false;
  machine_.drivers[1].identifier_readable = false;
  set_d3d_machine(&machine_);
  Enumerated e;
  ASSERT_EQ(DirectDrawEnumerate(note_driver, &e), DD_OK);
  ASSERT_EQ(e.drivers, (std::vector<std::string>{"Primary Display Driver", "3D Accelerator"}));
  EXPECT_EQ(e.primary, (std::vector<bool>{true, false}));

  for (int k = 0; k < 2; ++k) {
    DirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(e.primary[size_t(k)] ? nullptr : &e.guids[size_t(k)], &dd, nullptr), DD_OK);
    DirectDraw* dd4 = nullptr;
    ASSERT_EQ(dd->QueryDirectDraw4(&dd4), DD_OK);
    EXPECT_EQ(dd4, dd);
    // Both pointers name one object, so this drops only the first reference; the object stays
    // alive through dd4 until the end of the round.
    dd->Release();
    DDDEVICEIDENTIFIER id{};
    EXPECT_EQ(dd4->GetDeviceIdentifier(&id, DDGDI_GETHOSTIDENTIFIER) == DD_OK, k == 0);
    if (k == 0) {
      EXPECT_STREQ(id.szDescription, "Display Adapter");
    }
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(dd4->GetCaps(&caps, nullptr), DD_OK);
    // 8u << 20 is 8,388,608 bytes, or 8 MB; the second driver has half of that.
    EXPECT_EQ(caps.dwVidMemTotal, k == 0 ? 8u << 20 : 4u << 20);
    int found = 0;
    DDSURFACEDESC2 filter{};
    filter.dwSize = sizeof filter;
    filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    filter.dwWidth = 640, filter.dwHeight = 480;
    filter.ddpfPixelFormat.dwRGBBitCount = 16;
    // The filter fixes width, height and bit count together, so one matching mode means one call.
    // The driver whose mode was switched off must not call back at all.
    dd4->EnumDisplayModes(0, &filter, &found, [](DDSURFACEDESC2*, void* c) -> HRESULT {
      ++*static_cast<int*>(c);
      return D3DENUMRET_OK;
    });
    EXPECT_EQ(found, k == 0 ? 1 : 0);
    Direct3D* d3d = nullptr;
    ASSERT_EQ(dd4->QueryDirect3D(&d3d), DD_OK);
    Devices devices;
    d3d->EnumDevices(note_device, &devices);
    if (k == 0) {
      EXPECT_EQ(devices.names, (std::vector<std::string>{"Direct3D HAL", "RGB Emulation", "Reference Rasterizer"}));
      EXPECT_EQ(devices.hardware, (std::vector<bool>{true, false, false}));
    } else {
      EXPECT_EQ(devices.names, (std::vector<std::string>{"Direct3D HAL"}));
    }
    std::vector<DWORD> depths;
    d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, [](DDPIXELFORMAT* f, void* c) -> HRESULT {
      // Packs two fields into one number to compare them at once. In a depth format the DirectX
      // layout shares these fields with the total bits and the stencil bits, so 3208 means 32 bits
      // with 8 of stencil, and 1600 means 16 bits with none.
      static_cast<std::vector<DWORD>*>(c)->push_back(f->dwRGBBitCount * 100 + f->dwRBitMask);
      return D3DENUMRET_OK;
    }, &depths);
    EXPECT_EQ(depths, (std::vector<DWORD>{3208, 1600, 2400}));
    d3d->Release();
    dd4->Release();
  }
  EXPECT_EQ(live_dx_objects(), 0);
}

// Builds a device in the order the calls demand: target surface, depth buffer attached, device,
// viewport added, its rectangle set, and only then made current. Refusals are checked on the way,
// then the record of the accepted calls.
TEST_F(DescribedMachine, DeviceRecordsClearsAndRefusesBadCalls) {
  set_d3d_machine(&machine_);
  DirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = 64, d.dwHeight = 32;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  DirectDrawSurface* plain = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &plain, nullptr), DD_OK);
  // The description is reused, so the target differs from the plain surface only by
  // DDSCAPS_3DDEVICE. That bit alone explains why CreateDevice refuses one and accepts the other.
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  DirectDrawSurface* target = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &target, nullptr), DD_OK);
  DDSURFACEDESC2 z{};
  z.dwSize = sizeof z;
  z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  z.dwWidth = 64, z.dwHeight = 32;
  // Video memory is chosen on purpose: the hardware device accepts this depth buffer and the RGB
  // device below must refuse it.
  z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  z.ddpfPixelFormat = d3d_zbuffer_format(16, 0);
  DirectDrawSurface* depth = nullptr;
  ASSERT_EQ(dd->CreateSurface(&z, &depth, nullptr), DD_OK);
  ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);
  EXPECT_NE(target->AddAttachedSurface(depth), DD_OK);  // one depth buffer
  Direct3D* d3d = nullptr;
  ASSERT_EQ(dd->QueryDirect3D(&d3d), DD_OK);
  Direct3DDevice* device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, plain, &device, nullptr), DDERR_INVALIDCAPS);
  // The software devices want their depth buffer in system memory.
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device, nullptr), D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY);
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device, nullptr), DD_OK);
  // Starts at a value that differs from D3DZB_TRUE, so the check cannot pass if GetRenderState
  // leaves the variable untouched.
  DWORD zenable = 9;
  device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zenable);
  EXPECT_EQ(zenable, D3DZB_TRUE);  // a depth buffer is attached
  Direct3DViewport* viewport = nullptr;
  ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
  ASSERT_EQ(device->AddViewport(viewport), DD_OK);
  EXPECT_NE(device->SetCurrentViewport(viewport), DD_OK);  // no rectangle yet
  D3DVIEWPORT2 vp{sizeof(D3DVIEWPORT2), 0, 0, 64, 32, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  ASSERT_EQ(viewport->SetViewport2(&vp), DD_OK);
  ASSERT_EQ(device->SetCurrentViewport(viewport), DD_OK);

  // Empties the record, so that the list compared below starts with the Clear and holds nothing
  // from the set-up.
  d3d_clear_calls();
  // Left, top, right, bottom, with right and bottom exclusive. The viewport is 32 rows high, so
  // the bottom of 100 becomes 32 and the cleared area is columns 10 to 19, rows 5 to 31.
  const D3DRECT part{10, 5, 20, 100};  // cut to the viewport
  ASSERT_EQ(viewport->Clear2(1, &part, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0), DD_OK);
  DDSURFACEDESC2 l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(target->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
  // Reads one 16-bit pixel from the locked memory. Rows are lPitch bytes apart, which need not
  // equal the width times 2. The pointer in l is valid only until the Unlock below.
  auto px = [&](int x, int y) {
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch + x * 2, 2);
    return v;
  };
  // Opaque red becomes 0xF800 in 5-6-5 bits. The first two points are opposite corners just inside
  // the cleared area; the next two lie one pixel outside it and must still be 0.
  EXPECT_EQ(px(10, 5), 0xF800);
  EXPECT_EQ(px(19, 31), 0xF800);
  EXPECT_EQ(px(20, 5), 0);
  EXPECT_EQ(px(10, 4), 0);
  target->Unlock(nullptr);

  D3DTLVERTEX v[3] = {};
  // Drawing is refused outside a scene. Refused calls stay out of the record: the list below has
  // one BeginScene and one DrawPrimitive, although more were tried.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(device->BeginScene(), DD_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_XYZRHW, v, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
  // One address state sets both directions; the U and V states are read back separately further
  // down, yet the record shows a single call.
  device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  v[1].sx = 7;
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 3, D3DDP_DONOTCLIP), DD_OK);
  // Makes the next DrawPrimitive fail with this error, although it comes inside a scene and with
  // the accepted vertex format. The failed draw is not recorded either.
  inject_dx_failure("DrawPrimitive", 1, DDERR_GENERIC);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 3, 0), DDERR_GENERIC);
  ASSERT_EQ(device->EndScene(), DD_OK);
  DWORD u = 0, vv = 0;
  device->GetTextureStageState(0, D3DTSS_ADDRESSU, &u);
  device->GetTextureStageState(0, D3DTSS_ADDRESSV, &vv);
  EXPECT_EQ(u, D3DTADDRESS_CLAMP);
  EXPECT_EQ(vv, D3DTADDRESS_CLAMP);

  const auto& calls = d3d_calls();
  std::vector<std::string> names;
  for (const D3DCall& c : calls) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Clear", "BeginScene", "SetRenderState", "SetTextureStageState",
                                             "DrawPrimitive", "EndScene"}));
  // The indexes follow the list of names just compared: 0 is the Clear, 2 the SetRenderState and 4
  // the DrawPrimitive. A call added above would shift them.
  EXPECT_EQ(calls[0].a, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  EXPECT_EQ(calls[0].b, 0xFFFF0000u);
  EXPECT_EQ(calls[2].a, D3DRENDERSTATE_CULLMODE);
  EXPECT_EQ(calls[2].b, DWORD(D3DCULL_CW));
  EXPECT_EQ(calls[4].a, DWORD(D3DPT_TRIANGLEFAN));
  EXPECT_EQ(calls[4].b, D3DDP_DONOTCLIP);
  // Must stop the test on failure, because the next line indexes the vertices.
  ASSERT_EQ(calls[4].vertices.size(), 3u);
  EXPECT_EQ(calls[4].vertices[1].sx, 7.0f);

  // The DirectDraw object goes last, after the objects made from it. A reference left over
  // anywhere would show in the live count below.
  for (DirectDrawObject* o : std::initializer_list<DirectDrawObject*>{viewport, device, d3d, depth, target, plain, dd})
    o->Release();
  EXPECT_EQ(live_dx_objects(), 0);
}

// Creates a three-level texture, walks its chain, and then checks which events lose its memory: a
// mode change must not, an injected loss must.
TEST_F(DescribedMachine, ManagedTexturesWithMipChainsSurviveAModeChange) {
  set_d3d_machine(&machine_);
  DirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
  d.dwWidth = 64, d.dwHeight = 32;
  d.dwMipMapCount = 3;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  // 16 bits per pixel: five each for red, green and blue, and the top bit for alpha.
  d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
  DirectDrawSurface* top = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &top, nullptr), DD_OK);
  std::vector<std::pair<DWORD, DWORD>> sizes;
  DirectDrawSurface* level = top;
  // The loop releases each level it leaves, the top one included. This extra reference pays for
  // that, so the test still owns top afterwards.
  level->AddRef();
  while (level) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    level->GetSurfaceDesc(&desc);
    sizes.push_back({desc.dwWidth, desc.dwHeight});
    DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
    // Stays null when no smaller level is attached, which is what ends the loop. Each level halves
    // both sides: 64x32, 32x16, 16x8.
    DirectDrawSurface* next = nullptr;
    level->GetAttachedSurface(&caps, &next);
    level->Release();
    level = next;
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<DWORD, DWORD>>{{64, 32}, {32, 16}, {16, 8}}));
  Direct3DTexture* texture = nullptr;
  ASSERT_EQ(top->QueryTexture(&texture), DD_OK);
  EXPECT_EQ(texture->surface(), top);
  // A display mode change loses video memory, not managed textures.
  ASSERT_EQ(dd->SetCooperativeLevel(make_window(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  EXPECT_EQ(top->IsLost(), DD_OK);
  // Shows that IsLost can report a loss for this surface, so the DD_OK after the mode change means
  // something.
  top->InjectLoss();
  EXPECT_EQ(top->IsLost(), DDERR_SURFACELOST);
  texture->Release();
  top->Release();
  dd->Release();
  EXPECT_EQ(live_dx_objects(), 0);
}

// ---- the real machine on OpenGL ----

uint16_t rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
// These return screen levels, not 0 to 255: red and blue run from 0 to 31, green from 0 to 63.
// Tolerances in the tests below count in these steps.
int red_of(uint16_t p) { return (p >> 11) & 31; }
int green_of(uint16_t p) { return (p >> 5) & 63; }
int blue_of(uint16_t p) { return p & 31; }

// Gives each test a 640x480 target with an attached depth buffer, a software device and a current
// viewport on the real machine. The pointers start null and are filled in as creation succeeds, so
// the teardown copes with a set-up that stopped halfway.
class OpenGLDevice : public wtest::WindowFixture {
 protected:
  static constexpr int W = 640, H = 480;

  void SetUp() override {
    WindowFixture::SetUp();
    set_d3d_machine(nullptr);
    std::string why;
    // Skipping returns from SetUp at once and the test body does not run, but TearDown still does
    // and then finds null pointers.
    if (!d3d_rendering_available(&why)) GTEST_SKIP() << "no OpenGL rendering: " << why;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = W, d.dwHeight = H;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    ASSERT_EQ(dd_->CreateSurface(&d, &target_, nullptr), DD_OK);
    DDSURFACEDESC2 z{};
    z.dwSize = sizeof z;
    z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    z.dwWidth = W, z.dwHeight = H;
    // System memory is required here, because the RGB device refuses a depth buffer in video
    // memory.
    z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    z.ddpfPixelFormat = d3d_zbuffer_format(16, 0);
    ASSERT_EQ(dd_->CreateSurface(&z, &depth_, nullptr), DD_OK);
    ASSERT_EQ(target_->AddAttachedSurface(depth_), DD_OK);
    ASSERT_EQ(dd_->QueryDirect3D(&d3d_), DD_OK);
    ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DRGBDevice, target_, &device_, nullptr), DD_OK);
    ASSERT_EQ(d3d_->CreateViewport(&viewport_, nullptr), DD_OK);
    ASSERT_EQ(device_->AddViewport(viewport_), DD_OK);
    D3DVIEWPORT2 vp{sizeof(D3DVIEWPORT2), 0, 0, DWORD(W), DWORD(H), -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    ASSERT_EQ(viewport_->SetViewport2(&vp), DD_OK);
    ASSERT_EQ(device_->SetCurrentViewport(viewport_), DD_OK);
    // The display's initial states.
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    // With LESS, a pixel at the same depth as the stored one is rejected. The blending test
    // depends on this rule.
    device_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  }

  void TearDown() override {
    // The exact reverse of the order of creation in SetUp.
    for (DirectDrawObject* o : std::initializer_list<DirectDrawObject*>{viewport_, device_, d3d_, depth_, target_, dd_})
      if (o) o->Release();
    WindowFixture::TearDown();
  }

  // Fills the whole target and sets the depth to 1.0, the farthest value, so that a first draw at
  // a smaller z passes the depth test.
  void clear(D3DCOLOR colour) {
    ASSERT_EQ(viewport_->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), DD_OK);
  }

  // Positions are already in screen pixels, with 1/w fixed at 1. The default specular has alpha
  // 0xFF, which means no fog when fog is on.
  static D3DTLVERTEX vertex(float x, float y, float z = 0.5f, D3DCOLOR colour = 0xFFFFFFFF, float u = 0,
                            float v = 0, D3DCOLOR specular = 0xFF000000) {
    return D3DTLVERTEX{x, y, z, 1.0f, colour, specular, u, v};
  }

  // Wraps one draw in its own scene. As a fan, four corners in order make a quad and three a
  // single triangle. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void draw(std::vector<D3DTLVERTEX> v, DWORD flags = 0, D3DPRIMITIVETYPE type = D3DPT_TRIANGLEFAN) {
    ASSERT_EQ(device_->BeginScene(), DD_OK);
    ASSERT_EQ(device_->DrawPrimitive(type, D3DFVF_TLVERTEX, v.data(), DWORD(v.size()), flags), DD_OK);
    ASSERT_EQ(device_->EndScene(), DD_OK);
  }

  // The target as the processor sees it.
  std::vector<uint16_t> picture() {
    // Copies row by row, since the surface's pitch may exceed W * 2 bytes. The result has no gaps,
    // so pixel (x, y) is at y * W + x.
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    std::vector<uint16_t> out(size_t(W) * H);
    EXPECT_EQ(target_->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    for (int y = 0; y < H; ++y) std::memcpy(&out[size_t(y) * W], static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, W * 2);
    target_->Unlock(nullptr);
    return out;
  }

  DirectDraw* dd_ = nullptr;
  DirectDrawSurface* target_ = nullptr;
  DirectDrawSurface* depth_ = nullptr;
  Direct3D* d3d_ = nullptr;
  Direct3DDevice* device_ = nullptr;
  Direct3DViewport* viewport_ = nullptr;
};

TEST_F(OpenGLDevice, PixelCentresAndTheLockedPicture) {
  clear(0xFF336699);
  // A square with corners at 10 and 20 covers pixels 10 to 19 both ways: the left and top edges
  // are drawn, the right and bottom ones are not. That makes the 100 red pixels expected below.
  draw({vertex(10, 10, 0.5f, 0xFFFF0000), vertex(20, 10, 0.5f, 0xFFFF0000), vertex(20, 20, 0.5f, 0xFFFF0000),
        vertex(10, 20, 0.5f, 0xFFFF0000)});
  std::vector<uint16_t> p = picture();
  const uint16_t back = rgb565(0x33, 0x66, 0x99);
  int red = 0, wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;  // whole-pixel edges: top-left rule
      red += p[size_t(y) * W + x] == 0xF800;
      wrong += p[size_t(y) * W + x] != (inside ? 0xF800 : back);
    }
  EXPECT_EQ(red, 100);
  EXPECT_EQ(wrong, 0);

  // Processor writes go back to GL before the next draw; a draw elsewhere keeps them.
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(target_->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Pixel (5, 0) lies outside both the square and the coming triangle, so only this write can turn
  // it green.
  static_cast<uint16_t*>(d.lpSurface)[5] = 0x07E0;
  target_->Unlock(nullptr);
  draw({vertex(100, 100, 0.5f, 0xFF0000FF), vertex(110, 100, 0.5f, 0xFF0000FF), vertex(110, 110, 0.5f, 0xFF0000FF)});
  p = picture();
  // Three sources must survive together in one picture: the processor's write, the square from the
  // first draw, and the triangle drawn after the write.
  EXPECT_EQ(p[5], 0x07E0);
  EXPECT_EQ(p[15 * W + 15], 0xF800);
  EXPECT_EQ(p[100 * W + 108], 0x001F);
}

TEST_F(OpenGLDevice, TextureTimesDiffuse) {
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwWidth = 8, d.dwHeight = 8;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
  DirectDrawSurface* surface = nullptr;
  ASSERT_EQ(dd_->CreateSurface(&d, &surface, nullptr), DD_OK);
  DDSURFACEDESC2 l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(surface->Lock(nullptr, &l, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
  // Five-bit levels widen to 0 to 255: 20 * 255 / 31 rounds to 165, and 9 gives 74. Every texel is
  // the same, so filtering and exact coordinates cannot affect the result.
  const uint16_t texel = 0x8000 | (31 << 10) | (20 << 5) | 9;  // 255, 165, 74
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) std::memcpy(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch + x * 2, &texel, 2);
  surface->Unlock(nullptr);
  Direct3DTexture* texture = nullptr;
  ASSERT_EQ(surface->QueryTexture(&texture), DD_OK);
  clear(0xFF000000);
  device_->SetTexture(0, texture);
  const D3DCOLOR diffuse = 0xFF80C040;
  draw({vertex(0, 0, 0.5f, diffuse, 0, 0), vertex(64, 0, 0.5f, diffuse, 1, 0), vertex(64, 64, 0.5f, diffuse, 1, 1),
        vertex(0, 64, 0.5f, diffuse, 0, 1)});
  // Unbinds the texture before the references to it are released at the end.
  device_->SetTexture(0, nullptr);
  const uint16_t p = picture()[32 * W + 32];
  // Expected per channel: texel x diffuse / 255, in the screen's levels.
  const int want_r = 255 * 0x80 / 255 >> 3, want_g = 165 * 0xC0 / 255 >> 2, want_b = 74 * 0x40 / 255 >> 3;
  // Red is 255 * 128 / 255 = 128, level 16; green is 165 * 192 / 255 = 124, level 31; blue is 74 *
  // 64 / 255 = 18, level 2.
  EXPECT_NEAR(red_of(p), want_r, 2);
  EXPECT_NEAR(green_of(p), want_g, 2);
  EXPECT_NEAR(blue_of(p), want_b, 2);
  texture->Release();
  surface->Release();
}

// Three checks share one clear by drawing in separate columns, at x = 0, 100 and 200. States
// changed for one part are put back before the next relies on them.
TEST_F(OpenGLDevice, FogBlendsAndDepth) {
  clear(0xFF000000);
  // Fog: colour = mix(fog colour, colour, specular alpha).
  device_->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
  device_->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF);
  // Alpha 128 keeps 128/255 of the vertex colour and takes the rest from the fog. Red comes to
  // about 15.6 of 31 levels and blue to about 15.4, hence 16 and 15 below.
  const D3DCOLOR half_fog = 0x80000000;
  draw({vertex(0, 0, 0.5f, 0xFFFF0000, 0, 0, half_fog), vertex(40, 0, 0.5f, 0xFFFF0000, 0, 0, half_fog),
        vertex(40, 40, 0.5f, 0xFFFF0000, 0, 0, half_fog), vertex(0, 40, 0.5f, 0xFFFF0000, 0, 0, half_fog)});
  device_->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
  uint16_t p = picture()[20 * W + 20];
  EXPECT_NEAR(red_of(p), 16, 1);
  EXPECT_EQ(green_of(p), 0);
  EXPECT_NEAR(blue_of(p), 15, 1);

  // Additive over alpha blend.
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Both quads lie at z 0.5. If the first wrote its depth, the second would fail the LESS test and
  // add no green.
  device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
  draw({vertex(100, 0, 0.5f, 0x80FFFFFF), vertex(140, 0, 0.5f, 0x80FFFFFF), vertex(140, 40, 0.5f, 0x80FFFFFF),
        vertex(100, 40, 0.5f, 0x80FFFFFF)});
  // With ONE and ONE the colours are simply added, so the zero alpha of the second quad has no
  // effect.
  device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  draw({vertex(100, 0, 0.5f, 0x00004000), vertex(140, 0, 0.5f, 0x00004000), vertex(140, 40, 0.5f, 0x00004000),
        vertex(100, 40, 0.5f, 0x00004000)});
  device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
  p = picture()[20 * W + 120];
  EXPECT_NEAR(red_of(p), 16, 1);    // 128 of white over black
  EXPECT_NEAR(green_of(p), 48, 1);  // and 64 more green
  EXPECT_NEAR(blue_of(p), 16, 1);

  // Depth: the nearer quad wins whatever the order.
  draw({vertex(200, 0, 0.3f, 0xFF00FF00), vertex(240, 0, 0.3f, 0xFF00FF00), vertex(240, 40, 0.3f, 0xFF00FF00),
        vertex(200, 40, 0.3f, 0xFF00FF00)});
  // Drawn later but farther away: 0.6 is not less than the stored 0.3, so the green must stay.
  // Without the depth test this quad would cover it.
  draw({vertex(200, 0, 0.6f, 0xFFFF0000), vertex(240, 0, 0.6f, 0xFFFF0000), vertex(240, 40, 0.6f, 0xFFFF0000),
        vertex(200, 40, 0.6f, 0xFFFF0000)});
  EXPECT_EQ(picture()[20 * W + 220], 0x07E0);
}

TEST_F(OpenGLDevice, CullingAndDepthOutsideTheRange) {
  clear(0xFF000000);
  // Clockwise on the screen: (x, y) right, then down.
  auto clockwise = [](float x, D3DCOLOR c, float z = 0.5f) {
    // The same triangle in both helpers, with the last two corners swapped in the other one. Only
    // the winding differs, so a missing triangle can only be due to culling.
    return std::vector<D3DTLVERTEX>{vertex(x, 0, z, c), vertex(x + 40, 0, z, c), vertex(x, 40, z, c)};
  };
  auto counter = [](float x, D3DCOLOR c) {
    return std::vector<D3DTLVERTEX>{vertex(x, 0, 0.5f, c), vertex(x, 40, 0.5f, c), vertex(x + 40, 0, 0.5f, c)};
  };
  // The mode names the winding that is removed: CW drops the triangle at 0 and keeps the one at
  // 50, while CCW keeps 100 and drops 150.
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
  draw(clockwise(0, 0xFFFF0000));
  draw(counter(50, 0xFFFF0000));
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  draw(clockwise(100, 0xFFFF0000));
  draw(counter(150, 0xFFFF0000));
  device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // z below 0: clipped away normally, drawn (at the nearest depth) without clipping.
  draw(clockwise(200, 0xFFFF0000, -0.5f));
  draw(clockwise(250, 0xFFFF0000, -0.5f), D3DDP_DONOTCLIP);
  std::vector<uint16_t> p = picture();
  // Samples the point 10 right and 10 down from the triangle's corner, well inside its 40-pixel
  // legs. The triangles start 50 apart and do not overlap.
  auto drawn = [&](int x) { return p[10 * W + x + 10] == 0xF800; };
  EXPECT_FALSE(drawn(0));
  EXPECT_TRUE(drawn(50));
  EXPECT_TRUE(drawn(100));
  EXPECT_FALSE(drawn(150));
  EXPECT_FALSE(drawn(200));
  EXPECT_TRUE(drawn(250));
}

}  // namespace
