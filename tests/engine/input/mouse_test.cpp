// The mouse object: cursor shapes and names, the targeting flag, the asynchronous mouse's seam,
// picture cursors from the icons archive, and the clamped position.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/engine_fixture.h"
#include "engine/input/Mouse.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/LockSet.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "game/Game.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "plat/backend.h"
#include "plat/surface.h"
#include "plat/window.h"
#include "world/Core3D.h"
#include "world/OutdoorCamera.h"
#include "world/ScreenAngles.h"

namespace {

// Does no handling of its own: the window class needs some procedure, and default handling is
// enough because the tests read the cursor state back instead of watching messages.
plat::LRESULT plain_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}

// Gives each test a headless window and a fresh game object. owner holds the game, while the
// globals game, main_window and mouse_async are what the tests and the mouse code work through.
// async_ and ddraw_ stay empty unless a test calls async_mouse().
class MouseTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The backend goes in before the first window call, so that registering the class and creating
    // the window already run on it.
    plat::set_backend(plat::make_headless_backend());
    plat::reset_window_system();
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "MouseTest";
    plat::RegisterClass(&wc);
    // A framed window: its client area starts at (103, 71) on the desktop.
    main_window = plat::CreateWindow("MouseTest", "t", plat::WS_CAPTION | plat::WS_VISIBLE, 100, 50, 646, 504,
                                     nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main_window, nullptr);
    mouse_async = nullptr;
    owner = std::make_unique<CGame>();
    game = owner.get();
  }
  // Takes things down in reverse order of dependence. The global mouse_async is cleared before its
  // object dies, so nothing can reach a dead one. async_ goes before ddraw_ and owner, because it
  // was built on the DirectDraw object and on a reference to the game's lock set. A test may
  // already have reset owner; doing so again is harmless.
  void TearDown() override {
    mouse_async = nullptr;
    async_.reset();
    if (ddraw_) ddraw_->Release();
    game = nullptr;
    owner.reset();
    plat::reset_window_system();
    ShellTest::TearDown();
  }

  // Reads the cursor back from the window's class and turns the handle into a shape, so tests see
  // what the window really has and not just what the mouse object remembers.
  plat::CursorShape class_cursor() const {
    return plat::cursor_shape(reinterpret_cast<plat::HCURSOR>(plat::GetClassLong(main_window, plat::GCL_HCURSOR)));
  }

  // An asynchronous mouse (stepped by hand, never resumed) that the mouse object hands its shapes.
  CMouseAsync& async_mouse() {
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns a reference.
    EXPECT_EQ(plat::DirectDrawCreate(nullptr, &ddraw_, nullptr), plat::DD_OK);
    async_ = std::make_unique<CMouseAsync>(ddraw_, *owner->lock_set, CMouseAsync::Polling::manual);
    // From here on the mouse object finds the asynchronous mouse through this global, so tests
    // call async_mouse() before init to have the initial shapes reach it too.
    mouse_async = async_.get();
    return *async_;
  }

  std::unique_ptr<CGame> owner;
  plat::DirectDraw* ddraw_ = nullptr;
  std::unique_ptr<CMouseAsync> async_;
};

}  // namespace

TEST_F(MouseTest, ShapesFollowTheNames) {
  CMouse& m = *game->mouse;
  m.set_cursor("MICON2");  // before init: ignored
  EXPECT_EQ(m.cursor_name[0], '\0');
  EXPECT_FALSE(m.targeting);

  m.init(main_window);
  EXPECT_TRUE(m.initialised);
  EXPECT_STREQ(m.cursor_name, "MICON1");
  EXPECT_EQ(class_cursor(), plat::CursorShape::arrow);
  EXPECT_TRUE(m.system_cursor);
  EXPECT_FALSE(m.stale);

  // The rows form a sequence, not independent cases: each starts from the state the one before it
  // left. That is why "micon1" expects the wait shape. It differs from the current name "MICON3",
  // so it is stored, but it is not an exact shape name, so the class cursor stays as MICON3 set
  // it.
  struct {
    const char* name;
    plat::CursorShape shape;  // the class cursor afterwards
    bool targeting;
    const char* stored;
  } rows[] = {
      {"MICON2", plat::CursorShape::crosshair, true, "MICON2"},
      {"micon2", plat::CursorShape::crosshair, true, "MICON2"},  // same name: kept as it was
      {"MICON3", plat::CursorShape::wait, false, "MICON3"},
      {"micon1", plat::CursorShape::wait, false, "micon1"},      // a MICON name that is no shape
      {"MICON9", plat::CursorShape::wait, false, "MICON9"},
      {"MICON1", plat::CursorShape::arrow, false, "MICON1"},
  };
  for (const auto& row : rows) {
    m.set_cursor(row.name);
    EXPECT_EQ(class_cursor(), row.shape) << row.name;
    EXPECT_EQ(m.targeting, row.targeting) << row.name;
    EXPECT_STREQ(m.cursor_name, row.stored) << row.name;
  }
  // A null name changes nothing: the name stored by the last row stays.
  m.set_cursor(nullptr);
  EXPECT_STREQ(m.cursor_name, "MICON1");
  m.set_cursor("MICON3");
  // Restoring must leave the shape of the current name, here the wait cursor, and not fall back to
  // the arrow that init chose.
  m.restore_cursor();
  EXPECT_EQ(class_cursor(), plat::CursorShape::wait);
}

TEST_F(MouseTest, TheGameObjectPublishesItsMouseWhileItExists) {
  EXPECT_EQ(mouse, game->mouse.get());
  game->mouse->init(main_window);
  game->mouse->set_position(33, 44);
  int x = 0, y = 0;
  EXPECT_TRUE(mouse_position(x, y));
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  // The raw pointer is cleared before its owner, so it never points at a destroyed game.
  game = nullptr;
  owner.reset();
  EXPECT_EQ(mouse, nullptr);
  // With no mouse the free function reports failure and also zeroes x, so the earlier 33 cannot be
  // taken for a fresh reading.
  EXPECT_FALSE(mouse_position(x, y));
  EXPECT_EQ(x, 0);
}

TEST_F(MouseTest, TheAsynchronousMouseGetsEveryShapeAndGivesThePosition) {
  CMouseAsync& a = async_mouse();
  CMouse& m = *game->mouse;
  // A value that init does not use: the zeros read below must then come from init's last shape and
  // not from the starting state.
  a.set_hot_spot(3.0f, 3.0f);
  m.init(main_window);  // MICON3, MICON2 (hot spot 14, 14), MICON1 (0, 0)
  EXPECT_EQ(a.hot_x.load(), 0);
  EXPECT_EQ(a.hot_y.load(), 0);
  m.set_cursor("MICON2");
  EXPECT_EQ(a.hot_x.load(), 14);
  EXPECT_EQ(a.hot_y.load(), 14);
  m.set_cursor("micon1");  // only the exact names move the hot spot and the class cursor
  EXPECT_EQ(a.hot_x.load(), 14);
  EXPECT_EQ(class_cursor(), plat::CursorShape::crosshair);

  // Written straight into the asynchronous mouse, as its polling would do. While one is published
  // get_xy answers from it at once, and update_position copies the same pair into the mouse
  // object's own x and y.
  a.x.store(200);
  a.y.store(100);
  int32_t x = -1, y = -1;
  m.get_xy(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  m.update_position();
  EXPECT_EQ(m.x.load(), 200);
  EXPECT_EQ(m.y.load(), 100);
  EXPECT_EQ(m.get_position().x, 200);
}

TEST_F(MouseTest, PositionsAreStoredAsRead) {
  CMouse& m = *game->mouse;
  m.init(main_window);
  // Negative and far too large values come back unchanged: neither set_position nor get_xy limits
  // them to a 640 x 480 screen.
  struct {
    int32_t x, y, stored_x, stored_y;
  } rows[] = {{10, 20, 10, 20}, {-5, 479, -5, 479}, {640, -1, 640, -1}, {100000, 100000, 100000, 100000}};
  for (const auto& row : rows) {
    m.set_position(row.x, row.y);
    int32_t x = 0, y = 0;
    m.get_xy(&x, &y);
    EXPECT_EQ(x, row.stored_x);
    EXPECT_EQ(y, row.stored_y);
  }

  // In a window the system pointer is read in client coordinates.
  plat::SetCursorPos(103 + 300, 71 + 200);
  // The client origin is taken off the desktop position: 403 - 103 gives 300 and 271 - 71 gives
  // 200.
  m.update_position();
  EXPECT_EQ(m.get_position().x, 300);
  EXPECT_EQ(m.get_position().y, 200);
  // Left of the client area: stored as it is, negative.
  plat::SetCursorPos(50, 71 + 10);
  m.update_position();
  EXPECT_EQ(m.get_position().x, 50 - 103);
  EXPECT_EQ(m.get_position().y, 10);
  // Full screen: desktop coordinates as they are.
  auto display = std::make_unique<HiScreen16>(HiScreen16::DeferSettings{});
  // With windowed at 0 the origin is no longer subtracted. In the window the same pointer at (150,
  // 60) would read as (47, -11).
  display->windowed = 0;
  HiScreen16::set_active(display.get());
  plat::SetCursorPos(150, 60);
  m.update_position();
  EXPECT_EQ(m.get_position().x, 150);
  EXPECT_EQ(m.get_position().y, 60);
}

TEST_F(MouseTest, StalePositionOfAPictureCursor) {
  CMouse& m = *game->mouse;
  m.init(main_window);
  // Drawing marks the position stale even for a system cursor, and the next draw_cursor clears the
  // mark again.
  m.mark_drawn();
  EXPECT_TRUE(m.stale);
  m.draw_cursor();
  EXPECT_FALSE(m.stale);

  // A picture cursor (system_cursor clear): a stale position is read again when drawn, unless
  // the pointer lies outside the window's client area.
  m.system_cursor = false;
  plat::SetCursorPos(103 + 40, 71 + 30);
  m.set_stale(true);
  m.draw_cursor();
  EXPECT_FALSE(m.stale);
  EXPECT_EQ(m.get_position().x, 40);
  plat::SetCursorPos(103 + 50, 71 + 30);
  m.set_stale(true);
  // The flag says that a read is in progress, so draw_cursor must not start a second one: the
  // position stays 40 although the pointer has moved to 50.
  m.updating = true;  // being read already: left alone
  m.draw_cursor();
  EXPECT_EQ(m.get_position().x, 40);
  m.updating = false;
  m.set_stale(true);
  // Hiding drops a pending stale mark.
  m.hide();
  EXPECT_FALSE(m.stale);
}

namespace {

// An icons archive (one directory "icons") with the 4 x 4 textures "ArrowUp" and "pending".
void write_icons(const std::string& path) {
  const char* names[] = {"ArrowUp", "pending"};  // in the archive's name order
  std::vector<std::vector<uint8_t>> entries;
  for (const char* name : names) {
    LODTextureHeader t;
    t.clear_header();
    std::strcpy(t.name, name);
    t.width = t.height = 4;
    t.pixel_count = 16;
    t.stored_size = 16;
    // The logarithm and mask must agree with the size: 4 is 2 to the power 2, and the mask 3 wraps
    // coordinates into 0 to 3.
    t.width_log2 = t.height_log2 = 2;
    t.width_mask = t.height_mask = 3;
    // Each entry is a 48-byte texture header, 16 pixels and 768 bytes of palette (256 colours of 3
    // bytes), 832 bytes in all. The ones are a filler, and the header is then written over the
    // first 48.
    std::vector<uint8_t> bytes(48 + 16 + 768, 1);
    t.serialize(bytes.data());
    entries.push_back(bytes);
  }
  LODHeader header;
  header.clear();
  std::memcpy(header.magic, "LOD", 4);
  header.number164 = 100;
  header.directory_count = 1;
  // Room for the 256-byte archive header and one 32-byte directory entry, which is filled in
  // later, once its size is known.
  std::vector<uint8_t> file(288, 0);
  header.serialize(file.data());
  int32_t index_size = static_cast<int32_t>(entries.size() * 32);
  // Offsets count from the start of the directory's index, not of the file. Two entries make an
  // index of 64 bytes, so the textures lie at 64 and 896, and offset ends at 1728, the directory's
  // whole size.
  int32_t offset = index_size;
  for (size_t i = 0; i < entries.size(); ++i) {
    LODEntry e;
    std::strcpy(e.name, names[i]);
    e.offset = offset;
    e.size = static_cast<int32_t>(entries[i].size());
    offset += e.size;
    uint8_t raw[32];
    e.serialize(raw);
    file.insert(file.end(), raw, raw + 32);
  }
  LODEntry dir;
  std::strcpy(dir.name, "icons");
  dir.offset = 288;
  dir.size = offset;
  dir.set_entry_count(static_cast<int16_t>(entries.size()));
  dir.serialize(file.data() + 256);
  for (const auto& e : entries) file.insert(file.end(), e.begin(), e.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper; the caller notices through its own check that the
  // archive opens.
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  std::fclose(f);
}

}  // namespace

TEST_F(MouseTest, APictureCursorKeepsNoTextureOfItsOwn) {
  memory_manager.reserve(0);
  write_icons("icons.lod");
  ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
  CMouse& m = *game->mouse;
  m.init(main_window);
  // The count is also the slot the next texture takes, so the look-up below is expected to land
  // exactly there.
  int before = icons_archive.count();

  m.set_cursor("ArrowUp");
  EXPECT_STREQ(m.cursor_name, "ArrowUp");
  EXPECT_FALSE(m.system_cursor);
  EXPECT_TRUE(m.stale);
  // Only the slot number is kept. The texture itself is released again, so the number does not
  // prove that the slot still holds it.
  EXPECT_EQ(m.cursor_texture, before);
  EXPECT_EQ(icons_archive.count(), before);  // loaded for the look-up, released again
  EXPECT_EQ(icons_archive.find("ArrowUp"), -1);
  EXPECT_EQ(class_cursor(), plat::CursorShape::arrow);

  // Loaded by someone else: it stays.
  int slot = icons_archive.load_texture("ArrowUp", LODTextureArchive::kPalette16);
  m.set_cursor("ArrowUp");
  EXPECT_EQ(m.cursor_texture, slot);
  EXPECT_EQ(icons_archive.find("ArrowUp"), slot);
  // The archive is a global, so it is emptied for the tests that follow.
  icons_archive.release_all();
}

TEST_F(MouseTest, ClearingTheHeldItemKeepsTheTargetingCursor) {
  CMouse& m = *game->mouse;
  m.init(main_window);
  for (const char* name : {"MICON3", "MICON2"}) {
    // Any id but 0 stands for a held item. Clearing it puts the cursor back to MICON1, except
    // while the targeting cursor MICON2 is up, which must survive.
    party.cursor_item.id = 7;
    m.set_cursor(name);
    clear_held_item();
    EXPECT_EQ(party.cursor_item.id, 0);
    bool targeting = std::string(name) == "MICON2";
    EXPECT_STREQ(m.cursor_name, targeting ? "MICON2" : "MICON1");
    EXPECT_EQ(class_cursor(), targeting ? plat::CursorShape::crosshair : plat::CursorShape::arrow);
  }
}

TEST_F(MouseTest, ScreenPointsToViewAngles) {
  // The view settings are globals shared with other tests, so they are saved or reset at the end.
  // The loop uses only EXPECT checks, so a failure cannot skip that.
  CViewport saved_viewport = viewport;
  int32_t saved_kind = map_kind;
  viewport = CViewport{};
  viewport.set_rect(8, 8, 468, 351);
  const int32_t cx = viewport.centre_x, cy = viewport.centre_y;
  struct {
    int32_t kind;
    bool hardware;
    int32_t focal;  // set where that kind reads it
  } views[] = {{MAP_KIND_OUTDOOR, false, 300}, {MAP_KIND_OUTDOOR, true, 300},
               {MAP_KIND_INDOOR, true, 250},   {MAP_KIND_INDOOR, false, 200}};
  for (const auto& v : views) {
    map_kind = v.kind;
    viewport.hardware_path = v.hardware;
    // Each row puts its focal length into the one place its map kind and path read and 1 into the
    // other two, so reading the wrong source gives clearly wrong angles. The added fractions must
    // be dropped: 300.75 counts as 300, and the indoor eye's 16.16 value (200 << 16) | 0x8000,
    // which is 200.5, counts as 200.
    outdoor_camera.focal_length = v.kind == MAP_KIND_OUTDOOR ? static_cast<float>(v.focal) + 0.75f : 1.0f;
    game->core3d->projection_scale = v.kind == MAP_KIND_INDOOR && v.hardware ? static_cast<float>(v.focal) + 0.5f : 1.0f;
    core3d_indoor_eye.focal_length = v.kind == MAP_KIND_INDOOR && !v.hardware ? (v.focal << 16) | 0x8000 : 1 << 16;
    EXPECT_EQ(screen_x_to_yaw_offset(cx), 0);
    EXPECT_EQ(screen_y_to_pitch_offset(cy), 0);
    // A point one focal length to the side lies about an eighth of a turn away.
    const int32_t eighth = trig_tables.atan2(v.focal, v.focal) - 512;
    // A full turn is 2048 units, so 45 degrees is 256 and straight ahead is 512 in the table. 256
    // - 512 gives -256: points right of the centre have negative offsets. The margin of 1 allows
    // for the table's rounding.
    EXPECT_NEAR(eighth, -256, 1);
    EXPECT_EQ(screen_x_to_yaw_offset(cx + v.focal), eighth) << v.kind << v.hardware;
    EXPECT_EQ(screen_x_to_yaw_offset(cx - v.focal), trig_tables.atan2(-v.focal, v.focal) - 512);
    EXPECT_EQ(screen_y_to_pitch_offset(cy + v.focal), eighth) << v.kind << v.hardware;
    EXPECT_EQ(screen_x_to_yaw_offset(cx + 1), trig_tables.atan2(1, v.focal) - 512);
  }
  viewport = saved_viewport;
  map_kind = saved_kind;
  core3d_indoor_eye = IndoorEye{};
  outdoor_camera = OutdoorCamera{};
}
