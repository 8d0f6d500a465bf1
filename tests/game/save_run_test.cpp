// The whole program saves and loads: New Game in "d01" writes the autosave; Escape, Save, a typed
// name and Enter write slot 0; the party walks on; Escape, Load, the slot: the view as saved. A
// second run loads the slot from the title's load list (the autosave listed first).
//
// ORV_SAVE_SHOTS=DIR copies the frames there (PPM).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/view_run.h"

namespace {

namespace fs = std::filesystem;
using orv_run::read_bytes;

class SaveRunTest : public orv_run::ViewRunTest {
 protected:
  void keep(std::initializer_list<const char*> names) {
    if (const char* dir = std::getenv("ORV_SAVE_SHOTS"))
      for (const char* name : names)
        if (fs::exists(root_ / name)) fs::copy_file(root_ / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
  }
  // The save name in a slot file's "header.bin" (searched: the archive keeps entries in order).
  std::string save_name(const fs::path& file) {
    const std::vector<uint8_t> bytes = read_bytes(file);
    for (size_t i = 0; i + 16 < bytes.size(); ++i)
      if (std::memcmp(bytes.data() + i, "header.bin", 11) == 0) {
        int32_t offset = 0;
        std::memcpy(&offset, bytes.data() + i + 16, 4);
        const size_t at = 288 + size_t(offset);  // the directory's start
        if (at + 20 <= bytes.size()) return std::string(reinterpret_cast<const char*>(bytes.data() + at));
      }
    return "";
  }
};

TEST_F(SaveRunTest, SaveThenLoadInTheGameAndFromTheTitle) {
  const fs::path saves = game_ / "Saves";
  // Run 1: New Game, save to slot 0 as "Hall", walk on, load slot 0 (the list's second row: the
  // autosave is first).
  const std::string script = orv_run::new_game_steps() + "wait 60\n" + shot("before.ppm") +
                             "key ESCAPE\nwait 10\nclick 126 229\nwait 10\n" + shot("save_screen.ppm") +
                             "click 110 206\nwait 5\nclick 110 206\nwait 5\ntext Hall\nwait 2\n" +
                             shot("typing.ppm") + "key RETURN\nwait 20\n" + shot("saved.ppm") +
                             "keydown UP\nwait 40\nkeyup UP\nwait 10\n" + shot("moved.ppm") +
                             "key ESCAPE\nwait 10\nclick 126 283\nwait 10\n" + shot("load_screen.ppm") +
                             "click 110 227\nwait 5\n" + shot("slot_chosen.ppm") + "click 290 320\nwait 60\n" + shot("loaded.ppm") + "quit\n";
  ASSERT_EQ(run(write_script("save.script", script)), 0) << log();
  keep({"before.ppm", "save_screen.ppm", "typing.ppm", "saved.ppm", "moved.ppm", "load_screen.ppm", "slot_chosen.ppm",
        "loaded.ppm"});
  // New Game built the working archive and wrote the autosave.
  ASSERT_TRUE(fs::exists(saves / "autosave.orv")) << log();
  ASSERT_TRUE(fs::exists(saves / "save000.orv")) << log();
  EXPECT_EQ(save_name(saves / "save000.orv"), "Hall");
  const std::vector<uint8_t> before = read_bytes(root_ / "before.ppm");
  const std::vector<uint8_t> moved = read_bytes(root_ / "moved.ppm");
  const std::vector<uint8_t> loaded = read_bytes(root_ / "loaded.ppm");
  ASSERT_EQ(before.size(), kPpmSize);
  ASSERT_EQ(moved.size(), kPpmSize);
  ASSERT_EQ(loaded.size(), kPpmSize);
  EXPECT_GT(differing_in_view(before, moved), kViewArea / 10);  // the party walked on
  EXPECT_LT(differing_in_view(before, loaded), kViewArea / 20);  // and the load put it back

  // Run 2: from the title, Load lists the autosave, then slot 0; the slot's row twice loads it.
  const std::string title = "wait 10\nmove 560 240\nwait 3\nclick 560 240\nwait 10\n" + shot("title_list.ppm") +
                            "click 190 287\nwait 5\nclick 190 287\nwait 60\n" + shot("title_loaded.ppm") + "quit\n";
  ASSERT_EQ(run(write_script("title.script", title)), 0) << log();
  keep({"title_list.ppm", "title_loaded.ppm"});
  const std::vector<uint8_t> from_title = read_bytes(root_ / "title_loaded.ppm");
  ASSERT_EQ(from_title.size(), kPpmSize);
  EXPECT_LT(differing_in_view(before, from_title), kViewArea / 20);
}

}  // namespace
