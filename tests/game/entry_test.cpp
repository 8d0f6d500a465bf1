// Program entry and start-up: the single-instance check before anything is read, the disk-space
// test and its text, the window position, the missing-archive box and the construction failure
// of the game object.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "game/Game.h"
#include "game/InitGame.h"
#include "game/WinMain.h"
#include "plat/cp1251.h"
#include "plat/files.h"
#include "plat/msgbox.h"
#include "plat/registry.h"
#include "plat/window.h"

namespace {

// Runs the program's entry and start-up functions against the platform layer's window, settings
// and message box calls, and checks what each leaves behind. A test first arranges the outside
// state (free disk space, stored settings, an existing window, a creation hook), then calls one
// start-up function and reads the globals and the recorded boxes. That state is global to the
// process, so set-up and tear-down put it back around each test. A test that loops over cases also
// resets what the case before it left.
class EntryTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plat::registry_use_memory();
    plat::reset_window_system();
    // The pool is reserved once and then shared: tear-down does not release it, so a later test in
    // the same process finds it initialised.
    if (!memory_manager.initialised()) memory_manager.reserve(0);
  }
  // The hook and the disk-space override are process-wide: left set, a throwing hook would make
  // the next test's create_game() fail too. The window handle is cleared because the reset before
  // it leaves it stale.
  void TearDown() override {
    destroy_game();
    CGame::part_created = nullptr;
    icons_archive.release_all();
    events_archive.release_all();
    plat::reset_window_system();
    plat::set_free_disk_space_override(std::nullopt);
    main_window = nullptr;
    ShellTest::TearDown();
  }

  // Whether the settings store holds a value of the game's key.
  static bool stored(const char* name) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark\\Corvanth VII\\1.0", 0,
                           plat::KEY_QUERY_VALUE, &key) != plat::ERROR_SUCCESS)
      return false;
    plat::DWORD size = 0;
    // With no data buffer the query only asks for the value's size, so success means the value
    // exists, whatever its type. A missing key has already returned false above.
    const bool found = plat::RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size) == plat::ERROR_SUCCESS;
    plat::RegCloseKey(key);
    return found;
  }
};

plat::LRESULT plain_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}

TEST_F(EntryTest, DiskSpaceTestAndItsText) {
  struct Case {
    uint64_t free_bytes;
    bool enough;
    const char* shown;  // the kilobytes in the box
  };
  // The box shows whole kilobytes rounded down: 31457279 / 1024 is 30719.99, shown as 30719. The
  // case of 4 GB and 5 bytes catches a count cut to 32 bits, which would leave 5 and look like a
  // full disk.
  const Case cases[] = {
      {31457279, false, "30719"},     // one byte short of 30 MB
      {31457280, true, nullptr},      // exactly 30 MB
      {uint64_t{1} << 32, true, nullptr},  // 4 GB: a 32-bit product would wrap to 0
      {(uint64_t{1} << 32) + 5, true, nullptr},
      {0, false, "0"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    plat::set_free_disk_space_override(c.free_bytes);
    EXPECT_EQ(check_free_disk_space(), c.enough) << c.free_bytes;
    // These cases have a null text, so leaving here also keeps it out of the string built below.
    if (c.enough) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "More Hard Drive Space Required");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].flags, plat::MB_OK | plat::MB_ICONWARNING);
    const std::string expected = std::string(plat::cp1251<"Due to Window Virtual Memory requirements Corvanth® VII\n">()) +
                                 "requires 30MB of free hard drive space to operate properly.\n\n"
                                 "Available on Current Drive = " + c.shown + "k";
    EXPECT_EQ(boxes[0].text, expected);
  }
}

TEST_F(EntryTest, SecondStartReturnsAtOnceWithoutReadingSettings) {
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = "ORV";
  ASSERT_NE(plat::RegisterClass(&wc), 0);
  plat::HWND first = plat::CreateWindow("ORV", "first", plat::WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                        nullptr);
  ASSERT_NE(first, nullptr);
  // Minimised first, so that the restore by the second start can be seen.
  plat::ShowWindow(first, plat::SW_MINIMIZE);
  EXPECT_EQ(WinMain(nullptr, nullptr, "-window -nosound", plat::SW_SHOWNORMAL), 0);
  // Brought back and forward; nothing read or written, no switch taken.
  EXPECT_FALSE(plat::IsIconic(first));
  EXPECT_EQ(plat::GetForegroundWindow(), first);
  EXPECT_FALSE(stored("Use D3D"));
  EXPECT_FALSE(stored("KEY_FORWARD"));
  EXPECT_EQ(dev_options, 0u);
  EXPECT_EQ(app_flags, 0u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(main_window, nullptr);
}

TEST_F(EntryTest, WindowPositionOutsideTheScreenReturnsToTheCentre) {
  const int width = plat::GetSystemMetrics(plat::SM_CXSCREEN);
  const int height = plat::GetSystemMetrics(plat::SM_CYSCREEN);
  const int frame = plat::GetSystemMetrics(plat::SM_CYFRAME);
  const int caption = plat::GetSystemMetrics(plat::SM_CYCAPTION);
  // Centres the 640 x 480 client area plus its borders, never left of or above the screen. With a
  // 1024 wide screen and a frame of 4, x is (1024 - 8 - 640) / 2 = 188.
  const int centred_x = std::max(0, (width - 2 * frame - 640) / 2);
  const int centred_y = std::max(0, (height - caption - 2 * frame - 480) / 2);
  struct Case {
    int x, y, want_x, want_y;
  };
  // One coordinate outside recentres both: (-5, 40) does not keep its 40. The limits themselves
  // still count as inside, so a position equal to the screen's width and height is kept.
  const Case cases[] = {
      {-5, 40, centred_x, centred_y},
      {width + 1, 40, centred_x, centred_y},
      {100, height + 1, centred_x, centred_y},
      {100, 50, 100, 50},
      {width, height, width, height},
  };
  for (const Case& c : cases) {
    // Drops the window of the case before; the position must be stored before the window is
    // created.
    plat::reset_window_system();
    registry_write_dword("window X", c.x);
    registry_write_dword("window Y", c.y);
    ASSERT_TRUE(create_main_window(nullptr));
    EXPECT_EQ(window_x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(window_y, c.want_y) << c.x << "," << c.y;
    char title[32] = {};
    plat::GetWindowText(main_window, title, sizeof title);
    EXPECT_STREQ(title, plat::cp1251<"Corvanth® VII">());
  }
}

TEST_F(EntryTest, MissingArchiveShowsFilesMissing) {
  // 8 GB free lets start-up pass the disk-space test and get as far as the archives.
  plat::set_free_disk_space_override(uint64_t{1} << 33);
  EXPECT_FALSE(init_game(nullptr, ""));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "Files Missing");
  EXPECT_EQ(boxes.back().text, "Some files are missing\n\nPlease Reinstall.");
  EXPECT_EQ(boxes.back().owner, nullptr);
  EXPECT_EQ(boxes.back().flags, plat::MB_OK | plat::MB_ICONWARNING);
  // What came before the archives is in place: the window with a 640 x 480 client area, the game.
  ASSERT_NE(main_window, nullptr);
  plat::RECT client{};
  plat::GetClientRect(main_window, &client);
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_NE(game, nullptr);
}

TEST_F(EntryTest, GameConstructionFailureShowsInitializationError) {
  // The hook throws a plain C string, and that string becomes the box's text.
  CGame::part_created = [](const char* part) {
    if (std::strcmp(part, "3D core") == 0) throw "Could not create the 3D core";
  };
  create_game();
  EXPECT_EQ(game, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Initialization Error");
  EXPECT_EQ(boxes[0].text, "Could not create the 3D core");
  // With the hook gone a second attempt succeeds, so a failed construction does not block a later
  // one.
  CGame::part_created = nullptr;
  create_game();
  EXPECT_NE(game, nullptr);
}

TEST_F(EntryTest, CdVolumeSteps) {
  // Seven per step, held at 63: step 9 gives 63 exactly, and step 12 would give 84 without the
  // cap.
  EXPECT_EQ(cd_volume_for_step(0), 0);
  EXPECT_EQ(cd_volume_for_step(1), 7);
  EXPECT_EQ(cd_volume_for_step(9), 63);
  EXPECT_EQ(cd_volume_for_step(12), 63);
}

}  // namespace
