// The data generator's files read back by the engine: data archives (sorted indexes, binary
// search, letter case, several directories), PCX pictures, and the demo game folder of orv-mkdata.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "orvtext/GrammarTables.h"
#include "orvtext/orvtext.h"
#include "plat/cp1251.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"
#include "engine/LODFile.h"
#include "engine/MemoryManager.h"
#include "engine/PCXImage.h"
#include "engine/engine_fixture.h"

namespace {

using datagen::Bytes;

Bytes read_all(FILE* f, int32_t size) {
  Bytes b(static_cast<size_t>(size));
  if (size) {
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  }
  return b;
}

class DatagenTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    PCXImage::set_pixel_layout(PixelLayout16::rgb565());
  }
};

TEST_F(DatagenTest, DataArchiveIndexesAreSortedAndSearchable) {
  // Names in no particular order, with letter case and underscores mixed in.
  std::vector<datagen::LodItem> items;
  for (int i = 0; i < 300; ++i) {
    std::string name = (i % 3 ? "Tex" : "tex") + std::to_string((i * 7919) % 1000) + (i % 2 ? ".pcx" : "_b");
    items.push_back({name, Bytes(size_t(i % 9), uint8_t(i)), 0, 0});
  }
  items.push_back({"ab_c", {1}, 0, 0});
  items.push_back({"abac", {2}, 0, 0});
  items.push_back({"ARRUS.FNT", {3, 4}, 0, 0});
  datagen::write_file(dir_ / "data.lod",
                      datagen::make_data_archive({{"icons", items}, {"empty", {}}, {"bitmaps", {items[0]}}}));
  LODFile lod;
  ASSERT_EQ(lod.open_archive("data.lod", true), 0);
  ASSERT_EQ(lod.select_directory("ICONS"), 0);
  ASSERT_EQ(lod.entry_count(), int(items.size()));
  for (int i = 1; i < lod.entry_count(); ++i)
    EXPECT_LT(lod_name_compare(lod.entry(i - 1).name, lod.entry(i).name), 0) << i;
  // "_" (95) sorts before the letters after folding.
  EXPECT_LT(lod.binary_search("ab_c"), lod.binary_search("abac"));
  for (const auto& item : items) {
    for (bool linear : {false, true}) {
      int32_t size = -1;
      FILE* f = lod.find(item.name.c_str(), linear, &size);
      ASSERT_NE(f, nullptr) << item.name;
      EXPECT_EQ(read_all(f, size), item.data) << item.name;
    }
  }
  EXPECT_EQ(read_all(lod.find("arrus.fnt", false), 2), (Bytes{3, 4}));
  for (const char* absent : {"", "aaa", "zzz", "tex", "ab_", "abac.", "\xFF"})
    EXPECT_EQ(lod.find(absent, false), nullptr) << absent;
  ASSERT_EQ(lod.select_directory("empty"), 0);
  EXPECT_EQ(lod.entry_count(), 0);
  EXPECT_EQ(lod.find("arrus.fnt", false), nullptr);
  ASSERT_EQ(lod.select_directory("bitmaps"), 0);
  EXPECT_EQ(lod.directory_number(), 2);
  EXPECT_NE(lod.find(items[0].name.c_str(), false), nullptr);
  EXPECT_THROW(datagen::make_data_archive({{"x", {{"same", {}, 0, 0}, {"SAME", {}, 0, 0}}}}), std::invalid_argument);
  EXPECT_THROW(datagen::make_data_archive({{"x", {{"sixteen_letters_", {}, 0, 0}}}}), std::invalid_argument);
}

TEST_F(DatagenTest, WorkingArchiveKeepsItsOrder) {
  datagen::write_file(dir_ / "new.lod",
                      datagen::make_working_archive({{"party.bin", {1, 2}, 3, 4}, {"clock.bin", {5}, 0, 0}}));
  LODFile lod;
  lod.allocate_buffers(300, 1000);
  ASSERT_TRUE(lod.open("new.lod", false));
  EXPECT_STREQ(lod.entry(0).name, "party.bin");
  EXPECT_EQ(lod.entry(0).version1, 3);
  EXPECT_EQ(read_all(lod.find("CLOCK.BIN", true), 1), (Bytes{5}));
  EXPECT_EQ(lod.directory_offset(), 288);
}

// Pictures made by the generator's encoder decode to the same colours (their top bits).
TEST_F(DatagenTest, PicturesDecodeToTheirColours) {
  for (int w : {1, 2, 5, 64, 641}) {
    datagen::Image img(w, 3);
    img.horizontal_gradient({255, 0, 10}, {0, 200, 255});
    img.set(0, 1, {192, 193, 255});
    Bytes pcx = datagen::make_pcx(img);
    PCXImage picture;
    ASSERT_EQ(picture.load_memory(pcx.data(), pcx.size(), 0), 0) << w;
    ASSERT_EQ(picture.width, w);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        datagen::Rgb c = img.at(x, y);
        ASSERT_EQ(picture.pixels[y * w + x], PixelLayout16::rgb565().pack(c.r, c.g, c.b)) << x << "," << y;
      }
  }
}

TEST_F(DatagenTest, GameFolderArchivesAreValid) {
  datagen::write_game_folder(dir_ / "game");
  const std::string first_icons = engine_test::read_file(dir_ / "game" / "data" / "icons.lod");
  datagen::write_game_folder(dir_ / "game");  // re-running rewrites the same files
  EXPECT_EQ(engine_test::read_file(dir_ / "game" / "data" / "icons.lod"), first_icons);
  std::filesystem::current_path(dir_ / "game");
  EXPECT_TRUE(std::filesystem::is_directory("Saves"));
  EXPECT_NE(engine_test::read_file("teq.ini").find("startmap=out01.odm"), std::string::npos);
  // The text library's grammar files sit beside the program and load.
  orvtext::InitGrammarTables((dir_ / "game").string());
  char text[64];
  _snprintfex(text, sizeof text, plat::cp1251<"Удар ^PT[%s]">(), plat::cp1251<"Длинный меч">());
  EXPECT_EQ(plat::cp1251_to_utf8(text), "Удар Длинным мечом");

  struct Archive {
    const char* path;
    const char* directory;
  };
  for (Archive a : {Archive{"data\\icons.lod", "icons"}, Archive{"data\\events.lod", "icons"},
                    Archive{"data\\bitmaps.lod", "bitmaps"}, Archive{"data\\sprites.lod", "sprites08"}}) {
    LODFile lod;
    ASSERT_EQ(lod.open_archive(a.path, true), 0) << a.path;
    ASSERT_EQ(lod.select_directory(a.directory), 0) << a.path;
    for (int i = 1; i < lod.entry_count(); ++i)
      EXPECT_LT(lod_name_compare(lod.entry(i - 1).name, lod.entry(i).name), 0) << a.path;
  }
  LODFile games;
  games.allocate_buffers(300, 0);
  EXPECT_TRUE(games.open("data\\games.lod", true));

  LODFile icons;
  ASSERT_EQ(icons.open_archive("data\\icons.lod", true), 0);
  ASSERT_EQ(icons.select_directory("icons"), 0);
  std::vector<std::string> names;
  for (int i = 0; i < icons.entry_count(); ++i) names.push_back(icons.entry(i).name);
  for (const char* required : {"title.pcx", "teqtitle.pcx", "lsave640.pcx", "makeme.pcx", "winbg.pcx", "loading1.pcx",
                               "loading5.pcx"})
    EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
  for (const std::string& name : names) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pcx") != 0) continue;
    PCXImage picture;
    ASSERT_EQ(picture.load_from_lod(icons, name.c_str(), 0), 0) << name;
    EXPECT_EQ(picture.width, 640) << name;
    EXPECT_EQ(picture.height, 480) << name;
  }
}

}  // namespace
