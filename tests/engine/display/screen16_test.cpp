// The display object: settings read at construction, the device-slot choice and the hardware
// path's messages (without and with a renderer double), the software path's frames in a window
// and full screen, nested phases, lost-surface recovery, the clears, the depth and id buffer,
// DrawLine's clipping and the screen format after a mode set.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <thread>
#include <utility>

#include "engine/data/PCXImage.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/DisplayMode.h"
#include "engine/display/display_fixture.h"
#include "engine/display/screen16blt.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"

namespace {

using display_test::DisplayTest;
using display_test::call_names;
using display_test::machine_with;
using engine_test::exit_code_of;

TEST(DeviceSlot, Choice) {
  struct Case {
    bool present[4];
    int setting;
    bool windowed;
    int want;
  };
  const Case cases[] = {
      {{true, true, true, true}, 2, false, 2},     // the setting when present
      {{true, true, false, false}, 3, false, 1},   // absent setting: slot 1
      {{true, false, false, false}, 3, false, 0},  // then slot 0
      {{false, false, true, true}, 0, false, -1},  // only software devices, none named: none
      {{false, false, false, false}, 1, false, -1},
      {{true, true, true, true}, 1, true, 0},      // slot 1 never in a window
      {{true, true, true, true}, 3, true, 3},
      {{false, true, false, false}, 1, true, -1},
      {{true, true, true, true}, 7, false, 1},     // outside 0-3: absent
      {{true, true, true, true}, -1, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_device_slot(c.present, c.setting, c.windowed), c.want)
        << c.setting << (c.windowed ? " window" : " full");
}

TEST_F(DisplayTest, ConstructionReadsTheDisplaySettings) {
  plat::registry_use_memory();
  registry_write_dword("Use D3D", 1);
  registry_write_dword("D3D Device", 2);
  registry_write_dword("Colored Lights", 1);
  HiScreen16 s;
  EXPECT_EQ(s.use_d3d, 1);
  EXPECT_EQ(s.device_setting, 2);
  EXPECT_EQ(s.colored_lights, 1);
  EXPECT_FALSE(s.IsSoftwareRequested());
  EXPECT_TRUE(viewport.hardware_path);
  // Missing values are created with their defaults.
  EXPECT_EQ(registry_read_dword("startinwindow", 77), 0);
  EXPECT_EQ(registry_read_dword("Detail Level", 77), 1);
  EXPECT_EQ(s.windowed, 1);
  EXPECT_EQ(s.hw_ready, 0);
  EXPECT_EQ(s.tinting, 1);
  EXPECT_EQ(s.zbuffer, nullptr);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.line_clip_x2, 639);
  EXPECT_EQ(s.line_clip_y2, 479);
  EXPECT_EQ(s.clip_right, 640);
  EXPECT_EQ(s.clip_bottom, 480);
  EXPECT_TRUE(s.clip_enabled);

  plat::registry_use_memory();
  HiScreen16 fresh;
  EXPECT_EQ(fresh.use_d3d, 0);
  EXPECT_EQ(fresh.device_setting, 1);
  EXPECT_TRUE(fresh.IsSoftwareRequested());
  EXPECT_FALSE(fresh.HasSurfaces());
}

TEST_F(DisplayTest, WithoutDirect3DTheHardwarePathEndsTheProgram) {
  struct Case {
    bool fullscreen;
    const char* message;
  };
  install_machine(machine_with({false, false, false, false}));
  for (const Case& c : {Case{true, "There aren't any D3D devices to create."},
                        Case{false, "There aren't any D3D devices to init."}}) {
    boxes.clear();
    HiScreen16& s = make_display(1);
    plat::HWND w = make_window();
    EXPECT_EQ(exit_code_of([&] { c.fullscreen ? s.InitFullscreen(w) : s.InitWindowed(w); }), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(s.Present(), 0);
    display.reset();
    plat::reset_window_system();
  }
}

TEST_F(DisplayTest, HardwareSlotAndSmallestTexture) {
  struct Case {
    bool present[4];
    int setting;
    bool fullscreen;
    int min_side;
    int want_slot, want_min;
  };
  const Case cases[] = {
      {{true, true, true, true}, 1, true, 1, 1, 4},   // full screen raises to 4
      {{true, true, true, true}, 1, false, 1, 0, 1},  // a window: slot 0, not raised
      {{true, false, true, true}, 3, true, 8, 3, 8},
      {{true, false, true, true}, 1, true, 2, 0, 4},  // absent slot 1: slot 0
      {{true, true, false, false}, 2, true, 16, 1, 16},
  };
  for (const Case& c : cases) {
    install_machine(machine_with({c.present[0], c.present[1], c.present[2], c.present[3]},
                                 plat::DWORD(c.min_side + 3), plat::DWORD(c.min_side)));
    HiScreen16& s = make_display(1, c.setting);
    plat::HWND w = make_window();
    ASSERT_TRUE(c.fullscreen ? s.InitFullscreen(w) : s.InitWindowed(w));
    EXPECT_EQ(s.device_slot, c.want_slot);
    EXPECT_EQ(s.min_texture_size, c.want_min);
    ASSERT_NE(s.D3Drend, nullptr);
    EXPECT_EQ(s.D3Drend->windowed, c.fullscreen ? 0 : 1);
    EXPECT_EQ(s.windowed, c.fullscreen ? 0 : 1);
    EXPECT_EQ(shell_is_fullscreen(), c.fullscreen);
    EXPECT_EQ(s.hw_ready, 1);
    EXPECT_TRUE(s.HasSurfaces());
    display.reset();
    EXPECT_EQ(plat::live_dx_objects(), 0);
    plat::reset_window_system();
  }
}

TEST_F(DisplayTest, HardwareSetUpFailures) {
  struct Case {
    const char* failing_call;  // injected once
    plat::DWORD src_blend, dest_blend, texture_caps;
    const char* message;  // null: accepted
  };
  constexpr plat::DWORD all = 0x7FF;
  const Case cases[] = {
      {"CreateDevice", all, all, 0, "D3Drend->Init failed."},
      {"GetCaps3D", all, all, 0, "Direct3D renderer:  The device failed to return capabilities."},
      {nullptr, all & ~plat::D3DPBLENDCAPS_ONE, all, 0,
       "Direct3D renderer:  The device doesn't support the necessary alpha blending modes."},
      {nullptr, all, all & ~plat::D3DPBLENDCAPS_ONE,
       0, "Direct3D renderer:  The device doesn't support the necessary alpha blending modes."},
      {nullptr, all, all, plat::D3DPTEXTURECAPS_SQUAREONLY,
       "Direct3D renderer:  The device doesn't support non-square textures."},
      {nullptr, all, all & ~plat::D3DPBLENDCAPS_SRCCOLOR, 0, nullptr},  // bit 0x40 alone is accepted
  };
  for (const Case& c : cases) {
    boxes.clear();
    plat::D3DMachine m = machine_with({true, true, true, true});
    for (plat::D3DMachineDevice& d : m.drivers[1].devices) {
      d.src_blend_caps = c.src_blend;
      d.dest_blend_caps = c.dest_blend;
      d.texture_caps |= c.texture_caps;
    }
    install_machine(m);
    if (c.failing_call) plat::inject_dx_failure(c.failing_call, 1, plat::DDERR_GENERIC);
    HiScreen16& s = make_display(1);
    plat::HWND w = make_window();
    auto code = exit_code_of([&] { s.InitFullscreen(w); });
    plat::clear_dx_failures();
    if (c.message) {
      EXPECT_EQ(code, 1);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      if (!c.failing_call || std::string(c.failing_call) != "CreateDevice") {
        EXPECT_EQ(s.D3Drend, nullptr);  // released before the box
      }
      display.reset();
      EXPECT_EQ(plat::live_dx_objects(), 0) << c.message;
    } else {
      EXPECT_FALSE(code);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(s.hw_ready, 1);
    }
    display.reset();
    plat::reset_window_system();
  }
}

// Draws a frame on the hardware path: the 3D phase clears to black; the interface fills the
// screen with red, the view with the key colour, and one red pixel inside the view.
void draw_hardware_frame(HiScreen16& s) {
  s.Begin3D();
  s.Begin3D();
  s.End3D();
  s.End3D();
  s.Begin2D();
  s.FillRect(0, 0, 640, 480, 0xF800);
  s.FillRect(viewport.x1, viewport.y1, viewport.x2 - viewport.x1 + 1, viewport.y2 - viewport.y1 + 1,
             s.key_colour());
  s.FillRect(100, 100, 1, 1, 0xF800);
  s.FillRect(101, 100, 1, 1, 0x07E0);  // a pair of interface pixels
  s.FillRect(103, 100, 1, 1, 0x001F);  // one interface pixel beside a key-coloured one
  s.End2D();
}

void expect_composed(const plat::Frame& f) {
  ASSERT_EQ(f.pixels.size(), 640u * 480u);
  auto at = [&](int x, int y) { return f.pixels[size_t(y) * 640 + x]; };
  EXPECT_EQ(at(0, 0), 0xF800);
  EXPECT_EQ(at(639, 479), 0xF800);
  EXPECT_EQ(at(7, 200), 0xF800);
  EXPECT_EQ(at(500, 200), 0xF800);
  EXPECT_EQ(at(8, 8), 0x0000);      // the 3D picture shows through the key
  EXPECT_EQ(at(468, 351), 0x0000);
  EXPECT_EQ(at(100, 100), 0xF800);
  EXPECT_EQ(at(101, 100), 0x07E0);
  EXPECT_EQ(at(102, 100), 0x0000);
  EXPECT_EQ(at(103, 100), 0x001F);
}

TEST_F(DisplayTest, HardwareLayerBlockIsCopiedOverTheView) {
  install_machine(machine_with({true, true, true, true}));
  viewport.set_rect(8, 8, 468, 351);
  HiScreen16& s = make_display(1, 0);
  plat::HWND w = make_window();
  ASSERT_TRUE(s.InitFullscreen(w));
  EXPECT_EQ(s.layer_in_system_memory, 0);
  ASSERT_NE(s.layer_block, nullptr);
  ASSERT_NE(s.pixels, nullptr);
  EXPECT_EQ(s.pixels_pitch, 640);
  EXPECT_GE(reinterpret_cast<uint8_t*>(s.pixels), s.layer_block);
  EXPECT_LE(reinterpret_cast<uint8_t*>(s.pixels + 640 * 480), s.layer_block + 640 * 480 * 2 + 32);

  // Not ready: no present.
  s.hw_ready = 0;
  const uint64_t presented = plat::presented_frame_count();
  EXPECT_EQ(s.Present(), 0);
  EXPECT_EQ(plat::presented_frame_count(), presented);
  s.hw_ready = 1;

  plat::d3d_clear_calls();
  draw_hardware_frame(s);
  const std::vector<std::string> names = call_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginScene"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "EndScene"), 1);
  EXPECT_NE(s.pixels, nullptr);  // the block stays the drawing buffer after the 2D phase
  EXPECT_EQ(s.Present(), 1);
  expect_composed(last_frame());

  // A DirectDraw failure report clears the ready flag of the display that set the mode.
  EXPECT_TRUE(CFatalException::report_directdraw_error(plat::DDERR_GENERIC, "Screen16", 1));
  EXPECT_EQ(s.hw_ready, 0);
  EXPECT_EQ(s.Present(), 0);
}

TEST_F(DisplayTest, HardwareLayerSurfaceIsBlittedWithTheKey) {
  install_machine(machine_with({true, true, true, true}));
  viewport.set_rect(8, 8, 468, 351);
  HiScreen16& s = make_display(1, 1);
  plat::HWND w = make_window();
  ASSERT_TRUE(s.InitFullscreen(w));
  EXPECT_EQ(s.device_slot, 1);
  EXPECT_EQ(s.layer_in_system_memory, 1);
  ASSERT_NE(s.layer_surface, nullptr);
  EXPECT_EQ(s.pixels, nullptr);  // locked only inside the 2D phase
  draw_hardware_frame(s);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.Present(), 1);
  expect_composed(last_frame());

  // On device slot 1 the window is taken out of the topmost band before a box.
  plat::SetWindowPos(w, plat::HWND_TOPMOST, 0, 0, 0, 0, plat::SWP_NOMOVE | plat::SWP_NOSIZE);
  ASSERT_TRUE(plat::GetWindowLong(w, plat::GWL_EXSTYLE) & plat::WS_EX_TOPMOST);
  bool topmost_at_box = true;
  plat::set_message_box_hook([&](plat::HWND, const std::string&, const std::string&, uint32_t) {
    topmost_at_box = plat::GetWindowLong(w, plat::GWL_EXSTYLE) & plat::WS_EX_TOPMOST;
    return plat::IDOK;
  });
  CFatalException::report("Invalid light type!", "Lights", 3);
  EXPECT_FALSE(topmost_at_box);
  EXPECT_FALSE(plat::GetWindowLong(w, plat::GWL_EXSTYLE) & plat::WS_EX_TOPMOST);
}

TEST_F(DisplayTest, HardwareFrameStepsFogBlendAndRelease) {
  install_machine(machine_with({true, true, true, true}));
  std::vector<std::string> steps;
  struct Effects : ScreenEffects {
    std::function<void()> step;
    void draw_screen_effects() override { step(); }
  } effects;
  effects.step = [&] {
    steps.push_back("effects");
    EXPECT_NE(call_names().back(), "EndScene");
  };
  uint32_t fog = 0x80123456;  // an outdoor map's fog colour, handed to each Begin3D
  HiScreen16& s = make_display(1, 0);
  s.spell_screen_effects = &effects;
  ASSERT_TRUE(s.InitFullscreen(make_window()));
  plat::d3d_clear_calls();
  num_sorted_polygons = 5;  // left from a frame before: the begin empties the list
  s.Begin3D(fog);
  EXPECT_EQ(num_sorted_polygons, 0);
  EXPECT_EQ(s.fog_on, 1);
  EXPECT_TRUE(s.outdoor_3d);
  const auto& calls = plat::d3d_calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].name, "Clear");
  EXPECT_EQ(calls[0].a, plat::D3DCLEAR_TARGET | plat::D3DCLEAR_ZBUFFER);
  EXPECT_EQ(calls[0].z, 1.0f);
  EXPECT_EQ(calls[1].name, "BeginScene");
  EXPECT_EQ(calls[2].a, plat::D3DRENDERSTATE_FOGENABLE);
  EXPECT_EQ(calls[2].b, 1u);
  EXPECT_EQ(calls[3].a, plat::D3DRENDERSTATE_FOGCOLOR);
  EXPECT_EQ(calls[3].b, 0x123456u);
  EXPECT_EQ(calls[4].a, plat::D3DRENDERSTATE_FOGTABLEMODE);
  EXPECT_EQ(calls[4].b, plat::DWORD(plat::D3DFOG_NONE));
  s.End3D();
  EXPECT_EQ(calls.back().name, "EndScene");
  fog = 0x00123456;  // no alpha: no fog
  plat::d3d_clear_calls();
  s.Begin3D(fog);
  EXPECT_EQ(s.fog_on, 0);
  EXPECT_TRUE(s.outdoor_3d);  // still an outdoor map, without fog
  EXPECT_EQ(calls.back().a, plat::D3DRENDERSTATE_FOGENABLE);
  EXPECT_EQ(calls.back().b, 0u);
  s.End3D();
  EXPECT_EQ(steps, (std::vector<std::string>{"effects", "effects"}));
  s.spell_screen_effects = nullptr;
  steps.clear();
  {
    // The flip is bracketed by the asynchronous mouse: its cursor section is free again after
    // it, the new picture's pixels under the cursor saved; a mouse without a thread takes its
    // turn right after.
    main_window = s.window;
    CLockSet locks;
    CMouseAsync m(s.ddraw, locks, CMouseAsync::Polling::manual);
    m.front_surface = [&s] { return s.front; };
    mouse_async = &m;
    s.Present();
    mouse_async = nullptr;
    EXPECT_TRUE(m.background_saved);
    bool free_after = false;
    std::thread([&] {
      free_after = locks.cursor.TryEnter();
      if (free_after) locks.cursor.Leave();
    }).join();
    EXPECT_TRUE(free_after);
  }

  // The view blend: one quad in the colour with the alpha, source-alpha blending, the depth test
  // off, then the states back.
  viewport.set_rect(8, 8, 468, 351);
  s.Begin3D();  // no outdoor fog given: not an outdoor map, no fog
  EXPECT_FALSE(s.outdoor_3d);
  EXPECT_EQ(s.fog_on, 0);
  plat::d3d_clear_calls();
  s.BlendViewColour(0xFF0000, 0.5f);
  s.End3D();
  const plat::D3DCall* quad = nullptr;
  for (const plat::D3DCall& c : calls)
    if (c.name == "DrawPrimitive") quad = &c;
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->vertices.size(), 4u);
  EXPECT_EQ(quad->vertices[0].sx, 8.0f);
  EXPECT_EQ(quad->vertices[0].sy, 8.0f);
  EXPECT_EQ(quad->vertices[2].sx, 469.0f);
  EXPECT_EQ(quad->vertices[2].sy, 352.0f);
  EXPECT_EQ(quad->vertices[0].color, 0x80FF0000u);
  EXPECT_EQ(calls[0].a, plat::D3DRENDERSTATE_ALPHABLENDENABLE);
  EXPECT_EQ(calls[1].b, plat::DWORD(plat::D3DBLEND_SRCALPHA));
  EXPECT_EQ(calls[2].b, plat::DWORD(plat::D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(calls[3].a, plat::D3DRENDERSTATE_ZENABLE);
  EXPECT_EQ(calls[3].b, 0u);

  plat::d3d_clear_calls();
  const uint64_t presented = plat::presented_frame_count();
  s.ReleaseDevices();
  EXPECT_EQ(call_names(), (std::vector<std::string>{"Clear", "Clear"}));  // both buffers end black
  EXPECT_EQ(plat::presented_frame_count(), presented + 1);
  EXPECT_EQ(s.D3Drend, nullptr);
  EXPECT_EQ(s.layer_block, nullptr);
  EXPECT_FALSE(s.HasSurfaces());
}

// ---- software path ----

// A picture that differs everywhere.
uint16_t pattern(int x, int y) { return uint16_t(x * 31 + y * 1021); }

void draw_software_frame(HiScreen16& s) {
  s.Begin3D();
  ASSERT_NE(s.pixels, nullptr);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) s.pixels[y * s.pixels_pitch + x] = pattern(x, y);
  s.End3D();
  s.Begin2D();
  s.FillRect(10, 20, 30, 5, 0xFFFF);
  s.End2D();
}

void expect_software_frame(const plat::Frame& f) {
  ASSERT_EQ(f.pixels.size(), 640u * 480u);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool filled = x >= 10 && x < 40 && y >= 20 && y < 25;
      wrong += f.pixels[size_t(y) * 640 + x] != (filled ? 0xFFFF : pattern(x, y));
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(DisplayTest, SoftwareFramesInAWindowAndFullScreen) {
  for (bool fullscreen : {false, true}) {
    HiScreen16& s = make_display(0);
    plat::HWND w = make_window();
    ASSERT_TRUE(fullscreen ? s.InitFullscreen(w) : s.InitWindowed(w));
    EXPECT_EQ(s.windowed, fullscreen ? 0 : 1);
    EXPECT_EQ(shell_is_fullscreen(), fullscreen);
    EXPECT_EQ(s.window, w);
    EXPECT_EQ(s.D3Drend, nullptr);
    EXPECT_TRUE(s.HasSurfaces());
    EXPECT_EQ(s.D3Drend, nullptr);
    EXPECT_EQ(viewport.horizon, 36044);
    uint64_t before = plat::presented_frame_count();
    draw_software_frame(s);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.Present(), 1);
    EXPECT_GT(plat::presented_frame_count(), before);
    expect_software_frame(last_frame());

    // The back buffer keeps the frame for a second present.
    EXPECT_EQ(s.Present(), 1);
    expect_software_frame(last_frame());

    s.ClearAndPresent();
    plat::Frame f = last_frame();
    EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.end(), 0), 640 * 480);

    s.Shutdown();
    EXPECT_EQ(s.windowed, 1);
    EXPECT_FALSE(s.HasSurfaces());
    EXPECT_FALSE(shell_is_fullscreen());
    display.reset();
    plat::reset_window_system();
  }
}

TEST_F(DisplayTest, ModeSetsRedrawWholeAndTheToggle) {
  HiScreen16& s = make_display(0);
  plat::HWND w = make_window();
  // Every mode set asks for a whole frame and puts the view's horizon at 0.55.
  auto mode_set = [&](bool fullscreen) {
    redraw_all = false;
    view_horizon = 0.0f;
    viewport.set_horizon(0x8000);
    const bool made = fullscreen ? s.InitFullscreen(w) : s.InitWindowed(w);
    EXPECT_TRUE(redraw_all) << fullscreen;
    EXPECT_FLOAT_EQ(view_horizon, 0.55f) << fullscreen;
    EXPECT_EQ(viewport.horizon, 36044) << fullscreen;
    return made;
  };
  ASSERT_TRUE(mode_set(false));
  ASSERT_TRUE(mode_set(true));  // the toggle: the window's objects are released first
  ASSERT_TRUE(mode_set(false));
  redraw_all = false;
  draw_software_frame(s);
  s.Present();
  expect_software_frame(last_frame());
}

TEST_F(DisplayTest, NestedPhasesActOnlyAtTheOutermostPair) {
  HiScreen16& s = make_display(0);
  ASSERT_TRUE(s.InitWindowed(make_window()));
  s.End3D();  // unmatched: nothing happens, the count stays at 0
  s.End2D();
  EXPECT_EQ(s.nest_3d, 0);
  EXPECT_EQ(s.nest_2d, 0);
  s.Begin3D();
  uint16_t* first = s.pixels;
  ASSERT_NE(first, nullptr);
  s.Begin3D();
  EXPECT_EQ(s.nest_3d, 2);
  EXPECT_EQ(s.pixels, first);
  s.End3D();
  s.End3D();
  EXPECT_EQ(s.nest_3d, 0);
  EXPECT_EQ(s.pixels, first);  // still locked for the 2D phase
  s.Begin2D();
  s.Begin2D();
  EXPECT_EQ(s.pixels, first);
  s.End2D();
  EXPECT_EQ(s.pixels, first);
  s.End2D();
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.pixels_pitch, 0);
  // A 2D phase on its own locks and unlocks the back buffer.
  s.Begin2D();
  EXPECT_NE(s.pixels, nullptr);
  s.End2D();
  EXPECT_EQ(s.pixels, nullptr);
  // Present closes a 3D phase's lock that no 2D phase closed.
  s.Begin3D();
  s.End3D();
  EXPECT_EQ(s.Present(), 1);
  EXPECT_EQ(s.pixels, nullptr);
  s.Begin2D();
  EXPECT_NE(s.pixels, nullptr);
  s.End2D();
}

TEST_F(DisplayTest, LostSurfacesAreRestoredWhenLocked) {
  struct Case {
    plat::HRESULT failure;
    int failures;
    bool opens;
  };
  const Case cases[] = {
      {plat::DD_OK, 0, true},
      {plat::DDERR_WRONGMODE, 1, true},   // restore the front buffer, then the surface again
      {plat::DDERR_GENERIC, 1, false},    // the restore fails: the phase stays closed
  };
  for (const Case& c : cases) {
    HiScreen16& s = make_display(0);
    main_window = make_window();
    ASSERT_TRUE(s.InitFullscreen(main_window));
    // An asynchronous mouse (stepped by hand) that the restoring suspends and resumes.
    CLockSet locks;
    auto mouse = std::make_unique<CMouseAsync>(s.ddraw, locks, CMouseAsync::Polling::manual);
    mouse->front_surface = [&s] { return s.front; };
    mouse_async = mouse.get();
    const uint32_t& suspends = mouse->suspensions;
    const uint32_t& resumes = mouse->resumptions;
    draw_software_frame(s);
    s.ddraw->InjectLoss();
    if (c.failures) s.ddraw->InjectRestoreFailure(c.failure, c.failures);
    s.Begin2D();
    EXPECT_EQ(suspends, 1u);
    EXPECT_EQ(resumes, 1u);
    EXPECT_TRUE(boxes.empty());
    if (c.opens) {
      ASSERT_NE(s.pixels, nullptr);
      EXPECT_EQ(s.nest_2d, 1);
      EXPECT_EQ(s.pixels[0], 0);  // restored surfaces are black
      EXPECT_EQ(s.front->IsLost(), plat::DD_OK);
      s.FillRect(0, 0, 2, 2, 0x1234);
      s.End2D();
      s.Present();
      EXPECT_EQ(last_frame().pixels[0], 0x1234);
    } else {
      EXPECT_EQ(s.pixels, nullptr);
      EXPECT_EQ(s.nest_2d, 0);
      s.FillRect(0, 0, 2, 2, 0x1234);  // draws nothing, touches nothing
      s.End2D();
      EXPECT_EQ(s.nest_2d, 0);
      // The next lock recovers.
      s.Begin2D();
      EXPECT_NE(s.pixels, nullptr);
      s.End2D();
    }
    mouse_async = nullptr;
    mouse.reset();
    display.reset();
    plat::reset_window_system();
  }
}

TEST_F(DisplayTest, HardwareRecoveryRestoresEverySurface) {
  install_machine(machine_with({true, true, true, true}));
  HiScreen16& s = make_display(1, 1);
  ASSERT_TRUE(s.InitFullscreen(make_window()));
  s.ddraw->InjectLoss();
  s.Begin2D();  // the layer surface is locked
  EXPECT_NE(s.pixels, nullptr);
  EXPECT_EQ(s.back->IsLost(), plat::DD_OK);  // every surface of the object came back
  s.End2D();
}

TEST_F(DisplayTest, ClearsHonourThePitch) {
  HiScreen16& s = make_display(0);
  std::vector<uint16_t> buffer(6 * 3, 0xAAAA);
  s.width = 4, s.height = 3;
  s.pixels = buffer.data();
  s.pixels_pitch = 6;
  s.FillScreen(0x22221111);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(buffer[y * 6 + 0], 0x1111);
    EXPECT_EQ(buffer[y * 6 + 1], 0x2222);
    EXPECT_EQ(buffer[y * 6 + 3], 0x2222);
    EXPECT_EQ(buffer[y * 6 + 4], 0xAAAA);  // the pad is not part of the screen
  }
  s.ClearScreen();
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 12);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAAAA), 6);
  s.pixels = nullptr;
  s.pixels_pitch = 0;
  s.FillScreen(0x12341234);  // nothing open: nothing happens
}

TEST_F(DisplayTest, DepthAndIdBuffer) {
  HiScreen16& s = make_display(0);
  const int blocks = memory_manager.block_count();
  s.AllocZBuffer();
  ASSERT_NE(s.zbuffer, nullptr);
  EXPECT_EQ(memory_manager.block_count(), blocks + 1);
  int slot = 0;
  while (slot < CMemoryManager::kMaxBlocks && memory_manager.block(slot) != s.zbuffer) ++slot;
  ASSERT_LT(slot, CMemoryManager::kMaxBlocks);
  if (memory_manager.pool_mode()) {
    EXPECT_STREQ(memory_manager.block_tag(slot), "Z Buf.");
  }
  EXPECT_EQ(memory_manager.block_size(slot), 640 * 480 * 4);
  EXPECT_EQ(std::count(s.zbuffer, s.zbuffer + 640 * 480, 0xFFFF0000u), 640 * 480);
  uint32_t* first = s.zbuffer;
  s.zbuffer[1234] = 7;
  s.AllocZBuffer();  // kept
  EXPECT_EQ(s.zbuffer, first);
  EXPECT_EQ(s.zbuffer[1234], 7u);
  s.ClearZBuffer();
  EXPECT_EQ(s.zbuffer[1234], 0xFFFF0000u);
  display.reset();
  EXPECT_EQ(memory_manager.block_count(), blocks);
}

TEST_F(DisplayTest, ScreenFormatFollowsThePrimarySurface) {
  plat::set_desktop_format_555(true);
  HiScreen16& s = make_display(0);
  ASSERT_TRUE(s.InitWindowed(make_window()));
  EXPECT_EQ(s.red_mask, 0x7C00u);
  EXPECT_EQ(s.green_mask, 0x03E0u);
  EXPECT_EQ(s.green_bits, 5);
  EXPECT_EQ(s.key_colour(), 0x03FF);
  EXPECT_EQ(screen_pixel_format().green_bits, 5);
  EXPECT_EQ(PCXImage::pixel_layout().red_mask, 0x7C00);
  EXPECT_EQ(rgb_to_pixel16(255, 255, 255), 0x7FFF);
}

// The switch there and back: full screen keeps the window's place (registry and window_x/y) and
// takes its frame away; the window gets its style, place and size back. A changed pixel format is
// reported and the palettes follow it; an unchanged one is not.
TEST_F(DisplayTest, TheModeSwitchKeepsThePlaceAndReportsAFormatChange) {
  plat::set_desktop_format_555(true);
  HiScreen16& s = make_display(0);
  main_window = make_window();
  ASSERT_TRUE(s.InitWindowed(main_window));
  palette_manager.set_pixel_format(s.red_bits, s.green_bits, s.blue_bits);
  plat::MoveWindow(main_window, 70, 30, 600, 400, 1);
  EXPECT_EQ(display_mode_refusal(s, true), 0);
  redraw_all = false;
  plat::set_desktop_format_555(false);
  EXPECT_TRUE(switch_display_mode(s, true));  // a 5-5-5 window to a 5-6-5 full screen
  EXPECT_EQ(s.windowed, 0);
  EXPECT_TRUE(redraw_all);
  EXPECT_EQ(palette_manager.green_bits(), 6);
  EXPECT_EQ(registry_read_dword("window X", -1), 70);
  EXPECT_EQ(registry_read_dword("window Y", -1), 30);
  EXPECT_EQ(window_x, 70);
  EXPECT_EQ(window_y, 30);
  EXPECT_EQ(uint32_t(plat::GetWindowLong(main_window, plat::GWL_STYLE)) & window_style, 0u);
  EXPECT_FALSE(switch_display_mode(s, false));  // back to the window, in 5-6-5 now
  EXPECT_EQ(s.windowed, 1);
  EXPECT_EQ(palette_manager.green_bits(), 6);
  EXPECT_EQ(uint32_t(plat::GetWindowLong(main_window, plat::GWL_STYLE)) & window_style, window_style);
  plat::RECT r{};
  ASSERT_TRUE(plat::GetWindowRect(main_window, &r));
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.right - r.left, window_width);
  palette_manager.set_pixel_format(5, 6, 5);
  window_x = window_y = 0;
  main_window = nullptr;
}

// A box that ends the program comes up over the window: the fatal error and the quit prompt first
// switch the display that set a mode last out of full screen (the window gets its style back, the
// palettes follow the window's pixel format). A desktop that allows full screen only keeps it.
TEST_F(DisplayTest, ReportsThatEndTheProgramLeaveFullScreenBeforeTheirBox) {
  struct Case {
    bool quit_prompt, fullscreen_only, desktop_555;
    int windowed_at_box;
  } cases[] = {{false, false, false, 1}, {true, false, true, 1}, {false, true, false, 0}, {true, true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.quit_prompt ? "quit prompt" : "fatal error") + (c.fullscreen_only ? ", full screen only" : ""));
    plat::set_desktop_format_555(false);
    HiScreen16& s = make_display(0);
    main_window = make_window();
    ASSERT_TRUE(s.InitFullscreen(main_window));
    ASSERT_EQ(HiScreen16::active(), &s);
    palette_manager.set_pixel_format(s.red_bits, s.green_bits, s.blue_bits);
    plat::set_desktop_format_555(c.desktop_555);  // the window then comes up in 5-5-5
    app_flags = c.fullscreen_only ? APP_FULLSCREEN_ONLY : 0;
    quit_prompt_shown = false;
    int windowed_at_box = -1;
    uint32_t style_at_box = 0;
    plat::set_message_box_hook([&](plat::HWND, const std::string&, const std::string&, uint32_t) {
      windowed_at_box = s.windowed;
      style_at_box = uint32_t(plat::GetWindowLong(main_window, plat::GWL_STYLE));
      return plat::IDNO;
    });
    const auto report = c.quit_prompt ? +[] { quit_with_save_prompt(); }
                                      : +[] { fatal_error("Unable to open %s", "x"); };
    EXPECT_EQ(exit_code_of(report), 1);
    EXPECT_EQ(windowed_at_box, c.windowed_at_box);
    if (c.windowed_at_box) {
      EXPECT_EQ(style_at_box & window_style, window_style);
    }
    EXPECT_EQ(palette_manager.green_bits(), s.green_bits);
    EXPECT_EQ(s.green_bits, c.windowed_at_box && c.desktop_555 ? 5 : 6);
  }
  palette_manager.set_pixel_format(5, 6, 5);
  main_window = nullptr;
  app_flags = 0;
  quit_prompt_shown = false;
}

// ---- DrawLine ----

class LineTest : public DisplayTest {
 protected:
  static constexpr int W = 10, H = 8, P = 12;
  void SetUp() override {
    DisplayTest::SetUp();
    s = &make_display(0);
    buffer.assign(P * H, 0);
    s->width = W, s->height = H;
    s->pixels = buffer.data();
    s->pixels_pitch = P;
    s->SetLineClip(0, 0, W - 1, H - 1);
  }
  std::set<std::pair<int, int>> drawn() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < P; ++x)
        if (buffer[y * P + x]) out.insert({x, y});
    return out;
  }
  static std::set<std::pair<int, int>> run(int x1, int y1, int x2, int y2) {
    std::set<std::pair<int, int>> out;
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= n; ++i)
      out.insert({x1 + (n ? (x2 - x1) * i / n : 0), y1 + (n ? (y2 - y1) * i / n : 0)});
    return out;
  }
  HiScreen16* s = nullptr;
  std::vector<uint16_t> buffer;
};

TEST_F(LineTest, ClipCases) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> want;
  };
  const Case cases[] = {
      {2, 3, 2, 3, {{2, 3}}},                            // a point
      {1, 2, 6, 2, run(1, 2, 6, 2)},                     // inside, both ends included
      {6, 5, 1, 5, run(1, 5, 6, 5)},                     // drawn backwards
      {3, 0, 3, 7, run(3, 0, 3, 7)},
      {0, 0, 7, 7, run(0, 0, 7, 7)},
      {-5, 2, 20, 2, run(0, 2, 9, 2)},                   // crosses: clipped ends included
      {4, -100, 4, 100, run(4, 0, 4, 7)},
      {-3, -3, 20, 20, run(0, 0, 7, 7)},                 // through two edges
      {-5, -1, -1, 6, {}},                               // both left
      {12, 0, 30, 7, {}},                                // both right
      {0, -4, 9, -1, {}},                                // both above
      {0, 9, 9, 20, {}},                                 // both below
      {-10, 7, 2, 20, {}},                               // outside without touching
      {INT_MIN / 2, 3, INT_MAX / 2, 3, run(0, 3, 9, 3)},  // huge coordinates, 64-bit intersections
      {-1000000, -1000000, 1000000, 1000000, run(0, 0, 7, 7)},
  };
  for (const Case& c : cases) {
    std::fill(buffer.begin(), buffer.end(), 0);
    s->DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFF);
    EXPECT_EQ(drawn(), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(LineTest, ClipRectangleAndBuffer) {
  s->SetLineClip(2, 2, 5, 4);
  s->DrawLine(0, 3, 9, 3, 1);
  EXPECT_EQ(drawn(), run(2, 3, 5, 3));
  // A clip rectangle larger than the buffer still stays inside it.
  std::fill(buffer.begin(), buffer.end(), 0);
  s->SetLineClip(-50, -50, 500, 500);
  s->DrawLine(-20, 4, 40, 4, 1);
  EXPECT_EQ(drawn(), run(0, 4, 9, 4));
  // No buffer: nothing.
  s->pixels_pitch = 0;
  std::fill(buffer.begin(), buffer.end(), 0);
  s->DrawLine(0, 0, 5, 5, 1);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(LineTest, ShallowLinesStepOnePixelPerColumn) {
  s->DrawLine(0, 0, 9, 3, 1);
  auto d = drawn();
  EXPECT_EQ(d.size(), 10u);
  EXPECT_TRUE(d.count({0, 0}));
  EXPECT_TRUE(d.count({9, 3}));
  for (int x = 0; x < 10; ++x) {
    int n = 0;
    for (int y = 0; y < H; ++y) n += d.count({x, y});
    EXPECT_EQ(n, 1) << x;
  }
}

}  // namespace
