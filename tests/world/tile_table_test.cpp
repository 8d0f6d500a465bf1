// The tile table: its text source (comments, keywords without regard to case, transition pieces,
// attributes, what does not parse), its binary image (written atomically, a damaged one ends
// start-up), the record and search rules, and the random variants.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "plat/random.h"
#include "world/TileTable.h"

namespace {

class TileTableTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
  }
  void TearDown() override {
    table.release();
    ShellTest::TearDown();
  }
  void load_text(const std::string& text) {
    std::ofstream("tile.def", std::ios::binary) << text;
    ASSERT_TRUE(table.load("tile.def"));
  }
  TileTable table;
};

TEST_F(TileTableTest, TextSourceKeywordsAndComments) {
  load_text(
      "/name id bitmap type section attributes\r\n"
      "\r\n"
      "grastyl\t1\t5\tTTtype_Grass\tTTsect_Base1\n"
      "   \n"
      "/ a comment line does not count\n"
      "gw_ne1 2 0 ttTYPE_grass TTsect_NE1 TTattr_Water2\n"
      "gw_se1,3,0,TTtype_Grass,TTsect_SE1\n"
      "rgc_cros\t4\t0\tTTtype_RoadGrassCobble\tTTsect_CROS\n"
      "wtrtyl\t5\t0\tTTtype_Water\tTTsect_Special8\tTTattr_Water\tttattr_wave\tTTattr_Unknown\tTTattr_Transition\n"
      "\"odd name\"\tx12\t-3\tTTtype_Nothing\tTTsect_Nothing\n"
      "a_name_longer_than_fifteen\t7\t0\tTTtype_RoadCityStone\tTTsect_DNW\n"
      "short\t8\n");
  ASSERT_EQ(table.count, 8);
  struct Expected {
    const char* name;
    int16_t id, bitmap, type, section;
    uint16_t attributes;
  };
  const Expected expected[] = {
      {"grastyl", 1, 5, 0, 0, 0},
      {"gw_ne1", 2, 0, 0, 12, 0x0300},
      {"gw_se1", 3, 0, 0, 12, 0x0200},   // NE1 and SE1 are the same section
      {"rgc_cros", 4, 0, 10, 0, 0x0200},  // CROS: section 0, a transition piece
      {"wtrtyl", 5, 0, 5, 11, 0x0222},    // the attribute keyword Transition leaves the section
      {"odd name", 0, -3, 0, 0, 0},       // what does not parse stays cleared
      {"a_name_longer_t", 7, 0, 28, 22, 0x0200},  // cut to 15 characters
      {"short", 8, 0, 0, 0, 0},
  };
  for (int i = 0; i < table.count; ++i) {
    const TileDescriptor& d = table.record(i);
    const Expected& e = expected[i];
    EXPECT_STREQ(d.name, e.name) << i;
    EXPECT_EQ(d.tile_id, e.id) << i;
    EXPECT_EQ(d.bitmap, e.bitmap) << i;
    EXPECT_EQ(d.type, e.type) << i;
    EXPECT_EQ(d.section, e.section) << i;
    EXPECT_EQ(d.attributes, e.attributes) << i;
  }
  // Records and searches.
  EXPECT_STREQ(table.record(-1).name, "grastyl");
  EXPECT_STREQ(table.record(8).name, "grastyl");
  EXPECT_EQ(table.find(0, 0), 0);      // the first record matches
  EXPECT_EQ(table.find(77, 0), 0);     // nothing matches
  EXPECT_EQ(table.find(0, 12), 1);     // the first of two
  EXPECT_EQ(table.find(28, 22), 6);
  EXPECT_EQ(table.random_variant(10, false), 3);  // a type above 8 takes section 0
  EXPECT_EQ(table.random_variant(0, true), 0);

  // The image holds the count and the records as they are.
  const std::vector<uint8_t> image = table.binary_image();
  ASSERT_EQ(image.size(), 4u + 8u * 26u);
  TileTable copy;
  ASSERT_TRUE(copy.read_bin(image.data(), image.size()));
  EXPECT_EQ(copy.count, 8);
  EXPECT_EQ(std::memcmp(copy.descriptors, table.descriptors, 8 * 26), 0);
  copy.release();
}

TEST_F(TileTableTest, RandomVariantsDrawBasesAndSpecials) {
  std::string text;
  for (int s = 0; s < 12; ++s)
    text += "t" + std::to_string(s) + "\t0\t0\tTTtype_Sand\t" +
            (s < 4 ? "TTsect_Base" + std::to_string(s + 1) : "TTsect_Special" + std::to_string(s - 3)) + "\n";
  load_text(text);
  plat::crt_srand(5);
  int counts[12] = {};
  for (int i = 0; i < 5000; ++i) ++counts[table.random_variant(2, false)];
  // Sections 0-3 take 20, 10, 10 and 8 in 50 draws; the specials share the rest.
  EXPECT_NEAR(counts[0], 2000, 150);
  EXPECT_NEAR(counts[1], 1000, 120);
  EXPECT_NEAR(counts[2], 1000, 120);
  EXPECT_NEAR(counts[3], 800, 120);
  for (int s = 4; s < 12; ++s) EXPECT_GT(counts[s], 0) << s;
  EXPECT_EQ(table.random_variant(2, true), 0);
}

TEST_F(TileTableTest, ImagesAreWrittenAtomicallyAndCheckedBySize) {
  load_text("grastyl\t1\t5\tTTtype_Grass\tTTsect_Base1\n");
  std::filesystem::create_directories("data");
  table.write_bin();
  const std::string written = engine_test::read_file("data/dtile.bin");
  ASSERT_EQ(written.size(), 30u);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), table.binary_image());

  // An image one byte too long or too short ends start-up.
  for (int delta : {-1, 1}) {
    std::vector<uint8_t> image = table.binary_image();
    image.resize(size_t(int(image.size()) + delta));
    boxes.clear();
    EXPECT_EQ(engine_test::exit_code_of([&] { table.read_bin(image.data(), image.size()); }), 1) << delta;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "dtile.bin is damaged");
  }
  const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(engine_test::exit_code_of([&] { table.read_bin(huge, 4); }), 1);
  // An empty image is a valid, empty table; its records read as zero.
  const uint8_t empty[4] = {};
  table.read_bin(empty, 4);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.record(0).type, 0);
  EXPECT_EQ(table.find(0, 0), 0);
  // A missing source ends the program.
  boxes.clear();
  EXPECT_EQ(engine_test::exit_code_of([&] { table.load("missing.def"); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "TileTable::load - Unable to open file: missing.def.");
}

}  // namespace
