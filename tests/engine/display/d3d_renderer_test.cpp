// The Direct3D renderer on described machines: the device survey's slots, every Init failure
// with its text (everything made released), the capability bits, the mip counts of
// CreateTexture, clears and presents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/display/D3DRenderer.h"
#include "engine/display/display_fixture.h"

namespace {

using display_test::DisplayTest;
using display_test::machine_with;

// Flattens the slot table into one string, so that a single comparison checks every slot and a
// mismatch prints the whole table. An empty slot shows a dash, and no blank follows the last one.
// It reads devices, which Shutdown leaves null, so call it on a renderer that has not been shut
// down.
std::string slot_names(const CD3DRenderer& r) {
  std::string out;
  for (int i = 0; i < CD3DRenderer::kSlots; ++i) {
    out += std::to_string(i) + ":";
    out += r.devices[i].present ? r.devices[i].device_name : "-";
    out += i + 1 < CD3DRenderer::kSlots ? " " : "";
  }
  return out;
}

TEST_F(DisplayTest, DeviceSurveyFilesSlots) {
  // The primary driver's hardware device and its two software devices: slots 0, 2 and 3.
  install_machine(machine_with({true, false, true, true}));
  {
    // The constructor alone runs the survey; the slots are filled without Init. The machine
    // therefore has to be installed before the renderer is made.
    CD3DRenderer r;
    EXPECT_EQ(slot_names(r), "0:Direct3D HAL 1:- 2:RGB Emulation 3:Reference Rasterizer");
    const D3DDeviceInfo& d = r.devices[0];
    EXPECT_STREQ(d.driver_description, "Primary Display Driver");
    EXPECT_STREQ(d.driver_identifier, "Display Adapter");
    EXPECT_EQ(d.driver_guid, nullptr);  // the primary driver has no identifier
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(d.device_guid, nullptr);
    EXPECT_EQ(*d.device_guid, plat::IID_IDirect3DHALDevice);
    EXPECT_EQ(d.video_memory, 8u << 20);
    EXPECT_EQ(d.missing_caps, D3DCAPS_MISSING_NONLOCAL_TEXTURES);
  }
  // A second card adds slot 1 with its driver's identifier.
  install_machine(machine_with({true, true, true, true}));
  {
    CD3DRenderer r;
    EXPECT_EQ(slot_names(r), "0:Direct3D HAL 1:Direct3D HAL 2:RGB Emulation 3:Reference Rasterizer");
    ASSERT_NE(r.devices[1].driver_guid, nullptr);
    EXPECT_STREQ(r.devices[1].device_description, "3D Accelerator HAL");
    EXPECT_EQ(r.devices[1].video_memory, 4u << 20);
  }
  // A second driver without a 640 x 480 mode in 16 bits adds none; one whose identifier cannot be
  // read still does, without the text.
  plat::D3DMachine m = machine_with({true, true, true, true});
  // install_machine copies m into the fixture, so a change to m takes effect only after another
  // install and in a renderer constructed after that.
  m.drivers[1].has_640x480x16 = false;
  install_machine(m);
  {
    CD3DRenderer r;
    EXPECT_EQ(slot_names(r), "0:Direct3D HAL 1:- 2:RGB Emulation 3:Reference Rasterizer");
  }
  // The mode is put back so that the unreadable identifier is the only difference from the machine
  // that filled slot 1.
  m.drivers[1].has_640x480x16 = true;
  m.drivers[1].identifier_readable = false;
  install_machine(m);
  {
    CD3DRenderer r;
    EXPECT_TRUE(r.devices[1].present);
    EXPECT_EQ(r.devices[1].driver_identifier, nullptr);
  }
  // A later device that maps to an occupied slot replaces it; devices of no slot are skipped.
  m = machine_with({true, false, false, false});
  plat::D3DMachineDevice second = m.drivers[0].devices[0];
  // Flipping one bit gives the copy an identifier of its own. It keeps the hardware flag and the
  // name, so it still maps to slot 0.
  second.guid.Data1 ^= 0x100;
  second.description = "second HAL";
  plat::D3DMachineDevice other = second;
  // A software device under a name that fits neither slot 2 nor slot 3; the dashes expected there
  // show that it was skipped.
  other.hardware = false;
  other.name = "Ramp Emulation";
  m.drivers[0].devices.push_back(second);
  m.drivers[0].devices.push_back(other);
  install_machine(m);
  {
    CD3DRenderer r;
    EXPECT_EQ(slot_names(r), "0:Direct3D HAL 1:- 2:- 3:-");
    // Both hardware devices carry the same name, so slot_names cannot tell them apart; only the
    // description shows that the later one won.
    EXPECT_STREQ(r.devices[0].device_description, "second HAL");
  }
  // None of these renderers was opened or shut down, so neither the survey nor the destructor may
  // leave an object behind.
  EXPECT_EQ(plat::live_dx_objects(), 0);
}

// Each case makes one step of Init fail, checks the text and the clean-up, then opens the same
// renderer again with the failure lifted. Some steps share a text, such as CreateViewport and
// SetViewport2, so the text alone does not always identify the call.
TEST_F(DisplayTest, RendererInitFailuresNameTheStepAndReleaseEverything) {
  struct Case {
    bool windowed;
    // Null injects nothing; the case then runs on a 32-bit desktop instead.
    const char* call;  // injected
    // Counts from 1 and selects among repeated calls. CreateSurface makes the front buffer first;
    // full screen, the second call is the z-buffer, while in a window the second is the back
    // buffer and the third the z-buffer.
    int nth;
    const char* text;
  };
  const Case cases[] = {
      {false, "DirectDrawCreate", 1, "Init - Failed to create DirectDraw interface.\n"},
      {false, "QueryDirectDraw4", 1, "Init - Failed to create DirectDraw4 interface.\n"},
      {false, "SetCooperativeLevel", 1, "Init - Failed to set cooperative level.\n"},
      {false, "SetDisplayMode", 1, "Init - Failed to set display mode.\n"},
      {false, "CreateSurface", 1, "Init - Failed to create front buffer.\n"},
      {false, "GetAttachedSurface", 1, "Init - Failed to get D3D interface.\n"},
      {false, "QueryDirect3D", 1, "Init - Failed to get D3D interface.\n"},
      {false, "EnumZBufferFormats", 1, "Init - Failed to enumerate Z buffer formats.\n"},
      {false, "CreateSurface", 2, "Init - Failed to create z-buffer.\n"},
      {false, "AddAttachedSurface", 1, "Init - Failed to attach z-buffer to back buffer.\n"},
      {false, "CreateDevice", 1, "Init - Failed to create D3D device.\n"},
      {false, "CreateViewport", 1, "Init - Failed to create viewport.\n"},
      {false, "SetViewport2", 1, "Init - Failed to create viewport.\n"},
      {true, "SetCooperativeLevel", 1, "Init - Failed to set cooperative level.\n"},
      {true, "CreateSurface", 1, "Init - Failed to create front buffer.\n"},
      {true, nullptr, 0, "Init - Desktop isn't in 16 bit mode.\n"},
      {true, "CreateSurface", 2, "Init - Failed to create back buffer.\n"},
      {true, "CreateClipper", 1, "Init - Failed to create clipper.\n"},
      {true, "CreateSurface", 3, "Init - Failed to create z-buffer.\n"},
      {true, "CreateDevice", 1, "Init - Failed to create D3D device.\n"},
  };
  install_machine(machine_with({true, true, true, true}));
  for (const Case& c : cases) {
    plat::HWND w = make_window();
    {
      CD3DRenderer r;
      // Taken after construction, so that anything the renderer already holds is not counted as
      // left over from Init.
      const int before = plat::live_dx_objects();
      // Injected only once the renderer exists, so the failure can hit calls from Init onwards but
      // not those of the survey.
      if (c.call) plat::inject_dx_failure(c.call, c.nth, plat::DDERR_GENERIC);
      else plat::set_desktop_bit_count(32);
      EXPECT_EQ(r.Init(0, c.windowed ? 1 : 0, w), 0) << c.text;
      EXPECT_STREQ(r.error_text, c.text);
      EXPECT_EQ(plat::live_dx_objects(), before) << c.text;
      EXPECT_EQ(r.ddraw, nullptr);
      EXPECT_EQ(r.device, nullptr);
      EXPECT_FALSE(plat::headless_record().fullscreen) << c.text;  // the desktop's mode is back
      // Both settings are undone whichever one the case used; otherwise the second Init could meet
      // the same obstacle.
      plat::clear_dx_failures();
      plat::set_desktop_bit_count(16);
      // The same renderer opens afterwards.
      ASSERT_EQ(r.Init(0, c.windowed ? 1 : 0, w), 1) << c.text;
      // A successful Init leaves the text empty, so the message of the failed attempt does not
      // linger.
      EXPECT_EQ(r.error_text[0], 0);
      r.Shutdown();
      // Shutdown drops the slot table too, which is why the count below is compared with 0 and not
      // with the earlier one.
      EXPECT_EQ(r.devices, nullptr);
      EXPECT_EQ(plat::live_dx_objects(), 0) << c.text;
    }
    plat::reset_window_system();
  }
}

TEST_F(DisplayTest, RendererOpensFullScreenWindowsAndSlotOneAlwaysFullScreen) {
  install_machine(machine_with({true, true, true, true}));
  plat::HWND w = make_window();
  struct Case {
    int slot;
    int windowed;
    // Expected full-screen state, which also decides the back buffer count: 1 when flipping, 0 in
    // a window. Slot 1 is asked for a window below and must still flip.
    bool flips;
    // True for the software devices in slots 2 and 3, whose z-buffer has to lie in system memory.
    bool system_depth;
  };
  for (const Case& c : {Case{0, 0, true, false}, Case{0, 1, false, false}, Case{1, 1, true, false},
                        Case{2, 1, false, true}, Case{3, 0, true, true}}) {
    CD3DRenderer r;
    ASSERT_EQ(r.Init(c.slot, c.windowed, w), 1) << c.slot;
    EXPECT_EQ(plat::headless_record().fullscreen, c.flips) << c.slot;
    plat::DDSURFACEDESC2 d{};
    // DirectDraw requires the size field to be set before the description is passed in.
    d.dwSize = sizeof d;
    r.front->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwBackBufferCount, c.flips ? 1u : 0u);
    r.zbuffer->GetSurfaceDesc(&d);
    EXPECT_EQ((d.ddsCaps.dwCaps & plat::DDSCAPS_SYSTEMMEMORY) != 0, c.system_depth) << c.slot;
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);  // the 16-bit format without stencil is taken
    EXPECT_EQ(r.Clear(false, 0, false, 0.0f), 0);
    // Emptied here so that the size check below counts only the next Clear, which must reach the
    // device as one call carrying both flags.
    plat::d3d_clear_calls();
    EXPECT_EQ(r.Clear(true, 0xFF00FF00, true, 0.5f), plat::DD_OK);
    ASSERT_EQ(plat::d3d_calls().size(), 1u);
    EXPECT_EQ(plat::d3d_calls()[0].a, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER);
    EXPECT_EQ(plat::d3d_calls()[0].b, 0xFF00FF00u);
    // Earlier rounds have presented frames as well, so only the increase is checked.
    const uint64_t presented = plat::presented_frame_count();
    r.Present();
    EXPECT_EQ(plat::presented_frame_count(), presented + 1);
    plat::Frame f;
    ASSERT_TRUE(plat::last_presented_frame(&f));
    // Green 255 keeps its top 6 bits in a 5-6-5 pixel: 63 shifted left by 5 is 0x07E0.
    EXPECT_EQ(f.pixels[1000], 0x07E0);  // the cleared green
    r.Shutdown();
  }
  // No 16-bit depth format without stencil: the first one offered.
  plat::D3DMachine m = machine_with({true, false, false, false});
  // The 16-bit format has a stencil bit and so does not qualify. The 24-bit one has none but gets
  // no preference, so the 32-bit format wins by coming first.
  m.drivers[0].devices[0].zbuffer_formats = {plat::d3d_zbuffer_format(32, 8), plat::d3d_zbuffer_format(24, 0),
                                             plat::d3d_zbuffer_format(16, 1)};
  install_machine(m);
  CD3DRenderer r;
  ASSERT_EQ(r.Init(0, 0, w), 1);
  plat::DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  r.zbuffer->GetSurfaceDesc(&d);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
  r.Shutdown();
}

// Starts from a description that lacks nothing, then changes one capability per case and expects
// exactly one bit in the result.
TEST(D3DCaps, MissingBitsAndMipCounts) {
  plat::D3DDEVICEDESC d{};
  d.dwFlags = 1;
  d.dpcTriCaps.dwSrcBlendCaps = 0x7FF;
  d.dpcTriCaps.dwDestBlendCaps = 0x7FF;
  EXPECT_EQ(missing_caps_of(d), 0u);
  struct Case {
    plat::DWORD src_off, dest_off, texture;
    uint32_t want;
  };
  const Case cases[] = {
      {plat::D3DPBLENDCAPS_SRCALPHA, 0, 0, 0x02}, {plat::D3DPBLENDCAPS_ONE, 0, 0, 0x04},
      {plat::D3DPBLENDCAPS_ZERO, 0, 0, 0x08},     {0, plat::D3DPBLENDCAPS_INVSRCALPHA, 0, 0x10},
      {0, plat::D3DPBLENDCAPS_ONE, 0, 0x20},      {0, plat::D3DPBLENDCAPS_SRCCOLOR, 0, 0x40},
      {0, 0, plat::D3DPTEXTURECAPS_SQUAREONLY, 0x80},
  };
  for (const Case& c : cases) {
    plat::D3DDEVICEDESC e = d;
    e.dpcTriCaps.dwSrcBlendCaps &= ~c.src_off;
    e.dpcTriCaps.dwDestBlendCaps &= ~c.dest_off;
    // Works the opposite way to the blend bits: square-only is a restriction, so its presence, not
    // its absence, is reported.
    e.dpcTriCaps.dwTextureCaps = c.texture;
    EXPECT_EQ(missing_caps_of(e), c.want);
  }
  // A software device's capabilities come from its emulation description.
  plat::D3DDEVICEDESC empty{};
  // Comparing addresses shows that the function returns one of its arguments by reference. The
  // filled description is chosen whether it comes first or second.
  EXPECT_EQ(&device_description_of(empty, d), &d);
  EXPECT_EQ(&device_description_of(d, empty), &d);

  // The count is log2 of the shorter side minus log2 of the minimum: 8 - 2 = 6 here, 6 - 5 = 1 and
  // 6 - 6 = 0 below. It can be zero or negative, so a caller must not use it as a level count
  // unchecked.
  EXPECT_EQ(texture_mip_count(256, 256, 4), 6);
  EXPECT_EQ(texture_mip_count(64, 64, 32), 1);
  EXPECT_EQ(texture_mip_count(64, 64, 64), 0);
  EXPECT_EQ(texture_mip_count(64, 128, 4), 4);   // the shorter side
  EXPECT_EQ(texture_mip_count(100, 100, 4), -2);  // no power of two: log2 taken as 0
}

TEST_F(DisplayTest, CreateTextureMakesManagedTexturesWithTheirLevels) {
  install_machine(machine_with({true, true, true, true}));
  plat::HWND w = make_window();
  CD3DRenderer r;
  ASSERT_EQ(r.Init(0, 1, w), 1);
  struct Case {
    int w, h;
    bool mips;
    int min_side;
    std::vector<int> widths;  // of the levels
    // Whether the surface carries the mipmap flag. The widths cannot show this, as a chain of one
    // level and a plain texture both give just 64.
    bool chain;
  };
  const Case cases[] = {
      {256, 256, true, 4, {256, 128, 64, 32, 16, 8}, true},  // 6 levels: the last twice the minimum
      {64, 64, true, 32, {64}, true},
      {64, 64, true, 64, {64}, false},  // a count of 0: a plain texture
      {64, 32, false, 4, {64}, true},   // no mips wanted: a chain of one
  };
  for (const Case& c : cases) {
    plat::DirectDrawSurface* surface = nullptr;
    plat::Direct3DTexture* texture = nullptr;
    ASSERT_EQ(r.CreateTexture(c.w, c.h, &surface, &texture, c.mips, c.min_side), 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->surface(), surface);
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    surface->GetSurfaceDesc(&d);
    EXPECT_EQ((d.ddsCaps.dwCaps & plat::DDSCAPS_MIPMAP) != 0, c.chain) << c.w << " " << c.min_side;
    // Together with the red mask below this is the 1-5-5-5 layout: one alpha bit on top, then five
    // bits of red.
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBAlphaBitMask, 0x8000u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0x7C00u);
    std::vector<int> widths;
    plat::DirectDrawSurface* level = surface;
    // The walk releases every level it visits, the first included. This extra reference keeps the
    // surface alive for the release at the end of the round.
    level->AddRef();
    while (level) {
      level->GetSurfaceDesc(&d);
      widths.push_back(int(d.dwWidth));
      plat::DDSCAPS2 caps{plat::DDSCAPS_MIPMAP, 0, 0, 0};
      plat::DirectDrawSurface* next = nullptr;
      // A failed lookup means there is no smaller level, and the null ends the loop.
      if (level->GetAttachedSurface(&caps, &next) != plat::DD_OK) next = nullptr;
      // Released only after the next level has been fetched through it; GetAttachedSurface hands
      // out a reference of its own, which the next round gives back.
      level->Release();
      level = next;
    }
    EXPECT_EQ(widths, c.widths) << c.w << " " << c.min_side;
    // The caller owns a reference to both the texture and the surface and has to release each.
    texture->Release();
    surface->Release();
  }
  // A texture the driver refuses: 0, with the surface null.
  plat::inject_dx_failure("QueryTexture", 1, plat::DDERR_GENERIC);
  plat::DirectDrawSurface* surface = nullptr;
  plat::Direct3DTexture* texture = nullptr;
  // The renderer is still open and holds its own objects, so the count is compared with this one
  // and not with 0.
  const int before = plat::live_dx_objects();
  EXPECT_EQ(r.CreateTexture(8, 8, &surface, &texture, false, 1), 0);
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(plat::live_dx_objects(), before);
  r.Shutdown();
}

}  // namespace
