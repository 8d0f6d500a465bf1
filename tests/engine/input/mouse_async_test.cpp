// The asynchronous mouse stepped by hand on a manual clock over memory surfaces: clicks and
// double clicks, the full lists, the cursor's geometry and picture, a lost front, the idle test,
// the flip's bracket, the order of the events, the clip failure; and one real thread against a
// thousand presents and boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "datagen/cursor_art.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/input/MouseAsync.h"
#include "engine/input/input_fixture.h"
#include "engine/system/Errors.h"
#include "engine/system/LockSet.h"
#include "engine/system/MemoryManager.h"
#include "plat/backend.h"
#include "plat/clock.h"
#include "plat/input.h"
#include "plat/msgbox.h"
#include "plat/registry.h"
#include "plat/surface.h"
#include "plat/window.h"

namespace {

constexpr uint16_t kFrame = 0x1111;   // what the "flips" put on the front
constexpr uint16_t kCursor = 0xF800;  // a cursor picture drawn in one colour

class MouseAsyncTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::registry_use_memory();
    engine_test::open_input_test_window("MouseAsyncTest");
    if (HasFatalFailure()) return;
    plat::set_debug_output_hook([this](const std::string& text) { debug += text; });
    plat::set_clock(&clock);
    ASSERT_EQ(plat::DirectDrawCreate(nullptr, &ddraw, nullptr), plat::DD_OK);
    front = make_surface(640, 480);
    ASSERT_NE(front, nullptr);
    fill(front, kFrame);
    mouse_async = nullptr;
  }
  void TearDown() override {
    mouse_async = nullptr;
    if (front) front->Release();
    if (ddraw) ddraw->Release();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    plat::set_clock(nullptr);
    plat::set_debug_output_hook({});
    plat::reset_window_system();
    plat::reset_input_devices();
    ShellTest::TearDown();
  }

  plat::DirectDrawSurface* make_surface(int w, int h) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
    d.dwWidth = static_cast<plat::DWORD>(w);
    d.dwHeight = static_cast<plat::DWORD>(h);
    d.ddsCaps.dwCaps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    plat::DirectDrawSurface* s = nullptr;
    return ddraw->CreateSurface(&d, &s, nullptr) == plat::DD_OK ? s : nullptr;
  }

  static void fill(plat::DirectDrawSurface* s, uint16_t colour) {
    plat::DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx), plat::DD_OK);
  }

  static uint16_t pixel(plat::DirectDrawSurface* s, int x, int y) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (s->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr) != plat::DD_OK) return 0xDEAD;
    uint16_t v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch + x * 2, 2);
    s->Unlock(nullptr);
    return v;
  }

  // The front's pixels that are not the frame colour, in the rectangle.
  std::vector<std::pair<int, int>> marked(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> out;
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(front->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr), plat::DD_OK);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint16_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch + x * 2, 2);
        if (v != kFrame) out.push_back({x, y});
      }
    front->Unlock(nullptr);
    return out;
  }

  // A mouse stepped by hand, drawing on `front`, its pointer brought to the corner.
  std::unique_ptr<CMouseAsync> make_mouse(CMouseAsync::Polling polling = CMouseAsync::Polling::manual) {
    auto m = std::make_unique<CMouseAsync>(ddraw, locks, polling);
    m->front_surface = [this] { return front; };
    m->dispatch = [this](MouseAsyncCall call, const MouseEvent& e) {
      static const char* names[] = {"click", "double", "close", "clear pick"};
      calls.push_back(std::string(names[static_cast<int>(call)]) + " " + std::to_string(e.button) + " " +
                      std::to_string(e.x) + "," + std::to_string(e.y));
    };
    mouse_async = m.get();
    m->resume();
    // The first pointer position counts its motion from where the cursor was: a move far left and
    // up brings the device to the corner, from where the motions are the positions.
    plat::input_mouse_move(0, 0);
    if (polling == CMouseAsync::Polling::manual) m->update();
    return m;
  }

  // A cursor picture of one colour over all of its 32 x 32.
  void solid_cursor(CMouseAsync& m) {
    plat::DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(m.cursor_surface()->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr), plat::DD_OK);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        std::memcpy(static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch + x * 2, &kCursor, 2);
    m.cursor_surface()->Unlock(nullptr);
  }

  void press(CMouseAsync& m, int button, int x, int y) {
    plat::input_mouse_button(button, true, x, y);
    m.update();
    plat::input_mouse_button(button, false, x, y);
    m.update();
  }

  CLockSet locks;
  plat::VirtualClock clock{100000};
  plat::DirectDraw* ddraw = nullptr;
  plat::DirectDrawSurface* front = nullptr;
  std::vector<std::string> calls;
  std::string debug;
};

}  // namespace

TEST_F(MouseAsyncTest, PressesQueueClicksAndPressesWithin250MsDoubleClicks) {
  auto m = make_mouse();
  // Three presses 100 ms apart, then 249 ms later (a double click) and 250 ms after that (none).
  for (uint64_t gap : {0u, 100u, 100u, 249u, 250u}) {
    clock.advance_ms(gap);
    plat::input_mouse_button(0, true, 10, 10);
    m->update();
    plat::input_mouse_button(0, false, 10, 10);
    m->update();
  }
  EXPECT_EQ(m->queued_clicks(), 5u);
  EXPECT_EQ(m->queued_double_clicks(), 3u);
  // A right press right after left ones pairs with nothing.
  press(*m, 1, 10, 10);
  EXPECT_EQ(m->queued_clicks(), 6u);
  EXPECT_EQ(m->queued_double_clicks(), 3u);
  EXPECT_TRUE(m->close_popups);
}

TEST_F(MouseAsyncTest, AListOfMoreThan128UndispatchedClicksIsEmptiedFirst) {
  auto m = make_mouse();
  for (int i = 0; i < 129; ++i) {
    clock.advance_ms(300);
    press(*m, 0, 20, 20);
  }
  EXPECT_EQ(m->queued_clicks(), 129u);
  clock.advance_ms(300);
  press(*m, 0, 20, 20);
  EXPECT_EQ(m->queued_clicks(), 1u);
}

TEST_F(MouseAsyncTest, TheCursorIsCutAtTheRightAndBottomAndNeverWrapped) {
  auto m = make_mouse();
  solid_cursor(*m);
  struct Case {
    int x, y, hot;
    int left, top, columns, rows;
  } cases[] = {
      {100, 50, 0, 100, 50, 31, 31},  // at most 31 x 31 of the 32 x 32 shows
      {630, 100, 0, 630, 100, 10, 31},
      {639, 479, 0, 639, 479, 1, 1},
      {5, 5, 14, 0, 0, 31, 31},       // position - hot spot below 0: drawn from 0
      {200, 3, 14, 186, 0, 31, 31},
  };
  for (const Case& c : cases) {
    fill(front, kFrame);
    m->background_saved = false;
    m->set_hot_spot(static_cast<float>(c.hot), static_cast<float>(c.hot));
    plat::input_mouse_move(c.x, c.y);
    m->update();
    const auto cursor = marked(0, 0, 640, 480);
    ASSERT_EQ(cursor.size(), static_cast<size_t>(c.columns * c.rows)) << c.x << "," << c.y;
    EXPECT_EQ(cursor.front(), (std::pair<int, int>{c.left, c.top}));
    EXPECT_EQ(cursor.back(), (std::pair<int, int>{c.left + c.columns - 1, c.top + c.rows - 1}));
    EXPECT_EQ(m->x.load(), c.x);
    EXPECT_EQ(m->y.load(), c.y);
  }
  // Moving on puts back what lay under it.
  fill(front, kFrame);
  m->background_saved = false;
  m->set_hot_spot(0, 0);
  plat::input_mouse_move(300, 300);
  m->update();
  plat::input_mouse_move(320, 310);
  m->update();
  const auto cursor = marked(0, 0, 640, 480);
  ASSERT_EQ(cursor.size(), 31u * 31u);
  EXPECT_EQ(cursor.front(), (std::pair<int, int>{320, 310}));
}

TEST_F(MouseAsyncTest, ALargePictureShowsItsTopLeft32x32AndBlackIsSeeThrough) {
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  // A 64 x 64 picture: index 1 + (x / 8) + 8 * (y / 8) with distinct grey levels, black at (3, 3).
  datagen::Texture8 t;
  t.width = t.height = 64;
  t.pixels.resize(64 * 64);
  for (int i = 1; i < 256; ++i) t.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 40};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) t.pixels[static_cast<size_t>(y * 64 + x)] = static_cast<uint8_t>(1 + x / 8 + 8 * (y / 8));
  t.pixels[3 * 64 + 3] = 0;
  std::vector<datagen::LodItem> icons = {{"bigitem", datagen::make_texture_entry("bigitem", t), 0, 0}};
  for (const datagen::NamedTexture& c : datagen::make_cursor_pictures())
    icons.push_back({c.name, datagen::make_texture_entry(c.name, c.texture), 0, 0});
  datagen::write_file("icons.lod", datagen::make_data_archive({{"icons", icons}}));
  ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
  icons_archive.set_pixel_format(5, 6, 5);

  auto m = make_mouse();
  ASSERT_TRUE(m->set_cursor_image("bigitem"));
  LODTexture loaded;
  ASSERT_EQ(icons_archive.read_texture(loaded, "bigitem", LODTextureArchive::kPalette16), 1);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint16_t want = (x == 3 && y == 3) ? 0 : loaded.palette16[loaded.pixels[y * 64 + x]];
      ASSERT_EQ(pixel(m->cursor_surface(), x, y), want) << x << "," << y;
    }
  plat::input_mouse_move(100, 100);
  m->update();
  EXPECT_EQ(pixel(front, 100 + 30, 100 + 30), loaded.palette16[loaded.pixels[30 * 64 + 30]]);
  EXPECT_EQ(pixel(front, 103, 103), kFrame);  // black: the frame shows through
  EXPECT_EQ(pixel(front, 131, 131), kFrame);  // the 32nd row and column never show

  // The three cursors of the game folder load; a missing one leaves the cursor empty.
  for (const char* name : {"MICON3", "MICON2", "MICON1"}) EXPECT_TRUE(m->set_cursor_image(name)) << name;
  EXPECT_NE(pixel(m->cursor_surface(), 0, 0), 0);  // the arrow's tip is its top-left pixel
  EXPECT_FALSE(m->set_cursor_image("nosuch"));
  EXPECT_EQ(marked(0, 0, 640, 480).size(), 31u * 31u - 1);  // still the picture drawn before
}

TEST_F(MouseAsyncTest, ALostFrontDrawsNothingUntilRestored) {
  auto m = make_mouse();
  solid_cursor(*m);
  front->InjectLoss();
  plat::input_mouse_move(50, 60);
  m->update();
  EXPECT_FALSE(m->draw(50, 60));
  ASSERT_EQ(front->Restore(), plat::DD_OK);
  fill(front, kFrame);
  EXPECT_TRUE(m->draw(50, 60));
  EXPECT_EQ(marked(0, 0, 640, 480).size(), 31u * 31u);
}

TEST_F(MouseAsyncTest, ThePointerIsIdleOnceItHasNotMovedFor51Ms) {
  auto m = make_mouse();
  plat::input_mouse_move(40, 40);
  m->update();
  clock.advance_ms(50);
  m->update();
  EXPECT_FALSE(m->idle);
  clock.advance_ms(1);
  m->update();
  EXPECT_TRUE(m->idle);
  plat::input_mouse_move(41, 40);
  m->update();
  EXPECT_TRUE(m->idle);  // judged before the move is remembered
  m->update();
  EXPECT_FALSE(m->idle);
}

TEST_F(MouseAsyncTest, TheFlipsBracketSavesTheNewFrameUnderTheCursor) {
  auto m = make_mouse();
  solid_cursor(*m);
  plat::input_mouse_move(200, 200);
  m->update();
  ASSERT_EQ(marked(0, 0, 640, 480).size(), 31u * 31u);

  // The flip: a new picture (another colour) replaces the front whole.
  m->begin_present();
  EXPECT_FALSE(m->background_saved);
  fill(front, 0x2222);
  m->end_present();
  EXPECT_TRUE(m->background_saved);
  EXPECT_EQ(pixel(m->background_surface(), 0, 0), 0x2222);  // saved from the new picture
  // The next turn puts the new picture back where the cursor was, not the old one.
  plat::input_mouse_move(300, 250);
  m->update();
  EXPECT_EQ(pixel(front, 200, 200), 0x2222);
  EXPECT_EQ(pixel(front, 300, 250), kCursor);

  // Idle without always_draw: the bracket draws the cursor on the new picture itself, and the
  // thread's turns leave it there.
  clock.advance_ms(100);
  m->update();
  ASSERT_TRUE(m->idle);
  m->set_always_draw(false);
  m->begin_present();
  fill(front, kFrame);
  m->end_present();
  EXPECT_EQ(pixel(front, 300, 250), kCursor);
  EXPECT_EQ(pixel(m->background_surface(), 0, 0), kFrame);
  m->update();
  EXPECT_EQ(marked(0, 0, 640, 480).size(), 31u * 31u);
  // Moving again: the saved frame goes back.
  plat::input_mouse_move(10, 10);
  m->update();
  m->update();
  EXPECT_EQ(pixel(front, 300, 250), kFrame);
}

TEST_F(MouseAsyncTest, EventsGoOutClicksFirstThenDoubleClicksThenTheRelease) {
  auto m = make_mouse();
  press(*m, 0, 10, 20);   // left click
  clock.advance_ms(100);
  press(*m, 0, 10, 20);   // left click and double click
  clock.advance_ms(10);
  press(*m, 2, 30, 40);   // middle click
  m->process_events(false);
  const std::vector<std::string> expected = {"click 1 10,20", "click 1 10,20", "click 4 30,40", "double 1 10,20",
                                             "close 0 0,0"};
  EXPECT_EQ(calls, expected);
  // Not cleared: the same events again, but the release was handled.
  calls.clear();
  m->process_events(true);
  EXPECT_EQ(calls.size(), 4u);
  calls.clear();
  m->process_events(true);
  EXPECT_TRUE(calls.empty());
  // A suspension forgets the hover pick first; without a device a second one only warns.
  m->suspend();
  EXPECT_EQ(calls, (std::vector<std::string>{"clear pick 0 0,0"}));
  m->suspend();
  EXPECT_NE(debug.find("DI_Mouse pointer invalid; bailing out from suspend()"), std::string::npos);
  const int32_t kept_x = m->x.load();
  m->update();  // a suspended mouse takes no turn
  EXPECT_EQ(m->x.load(), kept_x);
  int32_t rx = -1, ry = -1;
  m->update_mouse_data(&rx, &ry);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(ry, 0);
  EXPECT_NE(debug.find("DI_Mouse pointer invalid bailing out from update_mouse_data()"), std::string::npos);
  m->resume();
  EXPECT_TRUE(m->has_device());
  EXPECT_EQ(m->suspensions, 1u);
  EXPECT_EQ(m->resumptions, 1u);
}

// A report box stops the mouse thread while it is up and lets it go on afterwards.
TEST_F(MouseAsyncTest, AReportBoxSuspendsTheThreadWhileItIsUp) {
  auto m = make_mouse();
  const uint32_t suspended = m->suspensions, resumed = m->resumptions;
  uint32_t suspended_at_box = 0, resumed_at_box = 0;
  plat::set_message_box_hook([&](plat::HWND, const std::string&, const std::string&, uint32_t) {
    suspended_at_box = m->suspensions;
    resumed_at_box = m->resumptions;
    return plat::IDOK;
  });
  CFatalException::report("Can't load file!", "Mouse", 1);
  EXPECT_EQ(suspended_at_box, suspended + 1);
  EXPECT_EQ(resumed_at_box, resumed);
  EXPECT_EQ(m->resumptions, resumed + 1);
  EXPECT_TRUE(m->has_device());
}

TEST_F(MouseAsyncTest, ResumeConfinesTheCursorAndReportsAClipFailure) {
  auto display = std::make_unique<HiScreen16>(HiScreen16::DeferSettings{});
  display->windowed = 0;
  HiScreen16::set_active(display.get());
  auto m = make_mouse();
  plat::RECT clip{};
  ASSERT_TRUE(plat::GetClipCursor(&clip));
  EXPECT_EQ(clip.left, 325);
  EXPECT_EQ(clip.top, 245);
  EXPECT_EQ(clip.right, 326);
  EXPECT_EQ(clip.bottom, 246);
  plat::RECT window{};
  plat::GetWindowRect(main_window, &window);
  EXPECT_EQ(window.left, 320);
  EXPECT_EQ(window.top, 240);
  EXPECT_TRUE(boxes.empty());

  plat::ClipCursor(nullptr);
  m->suspend();
  plat::fail_next_clip_cursor();
  m->resume();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Fatal Exception");
  EXPECT_EQ(boxes[0].text.rfind("Could not clip cursor to screen!", 0), 0u) << boxes[0].text;
  // Play goes on.
  EXPECT_TRUE(m->has_device());
  press(*m, 0, 5, 5);
  EXPECT_EQ(m->queued_clicks(), 1u);
}

TEST_F(MouseAsyncTest, ConstructionFailsWithoutAMouse) {
  plat::set_attached_input_devices(true, false);
  std::string thrown;
  try {
    CMouseAsync m(ddraw, locks, CMouseAsync::Polling::thread);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "Error: No mouse found");
  thrown.clear();
  try {
    CMouseAsync m(nullptr, locks, CMouseAsync::Polling::manual);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "Could not initialize CMouseAsync object");
}

// The real thread draws while the main thread presents a thousand frames and shows a box every
// hundred: every suspension returns, and whenever the display holds the cursor section the
// front shows the current frame and at most the one cursor, never an older frame's pixels.
TEST_F(MouseAsyncTest, ARealThreadAgainstAThousandPresentsAndBoxes) {
  plat::set_clock(nullptr);  // the thread sleeps on the real clock
  auto m = make_mouse(CMouseAsync::Polling::thread);
  ASSERT_TRUE(m->has_thread());
  solid_cursor(*m);
  uint16_t colour = kFrame;
  int suspended = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    plat::input_mouse_move(100 + (frame * 7) % 90, 100 + (frame * 13) % 90);
    m->begin_present();
    {
      // What the front shows now: the frame's colour and, inside one 31 x 31 square, the cursor.
      plat::DDSURFACEDESC2 d{};
      d.dwSize = sizeof d;
      ASSERT_EQ(front->Lock(nullptr, &d, plat::DDLOCK_WAIT, nullptr), plat::DD_OK);
      int cursor_pixels = 0;
      for (int y = 90; y < 240; ++y)
        for (int x = 90; x < 240; ++x) {
          uint16_t v = 0;
          std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch + x * 2, 2);
          if (v == kCursor) ++cursor_pixels;
          else ASSERT_EQ(v, colour) << "frame " << frame << " at " << x << "," << y;
        }
      front->Unlock(nullptr);
      ASSERT_LE(cursor_pixels, 31 * 31);
    }
    colour = static_cast<uint16_t>(frame % 2 ? kFrame : 0x2222);
    fill(front, colour);  // the flip
    m->end_present();
    if (frame % 100 == 99) {
      m->suspend();  // a box
      ++suspended;
      m->resume();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_EQ(m->suspensions, static_cast<uint32_t>(suspended));
  mouse_async = nullptr;
  m.reset();  // stops and joins
}
