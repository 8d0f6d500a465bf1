/*
 * Checks the sprite, texture, portrait and icon frame tables against small text files written into
 * the test's own data directory. The usual path is to write the text, load it into a fixture
 * table, then look at the parsed frames, the name lookups or the frame chosen for a time. Binary
 * images come from a loaded table or are built byte by byte, and go back through the image loaders
 * intact or damaged. The sprite loader hook and the write fault live outside the tables, so tests
 * that set them rely on the teardown to put them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/FrameTables.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "plat/files.h"
#include "plat/random.h"

namespace {

using engine_test::exit_code_of;
using Bytes = std::vector<uint8_t>;

// Owns one table of each kind, so a test fills what it needs and leaves the cleanup to TearDown.
// Tables that a test declares locally are outside this care and are released by the test itself.
class FrameTableTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The memory manager outlives a single test, so it is reserved only if an earlier test in the
    // process has not done so.
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    // std::ofstream does not create directories, so this one has to exist before write_text runs.
    std::filesystem::create_directories(dir_ / "data");
  }
  void TearDown() override {
    sprites.release();
    textures.release();
    portraits.release();
    icons.release();
    // Tests store lambdas here that capture their local variables by reference. One left in place
    // would refer to dead locals when a later test loads a sprite.
    frame_table_sprite_loader = {};
    // A fault still armed here would carry over into the writes of the next test.
    plat::set_write_fault(plat::WriteFault::None);
    ShellTest::TearDown();
  }
  // Binary mode keeps CRLF and LF ends exactly as the test spelled them. The temporary stream
  // closes at the end of the statement, so the file is complete before a loader opens it.
  void write_text(const char* name, const std::string& text) {
    std::ofstream(dir_ / "data" / name, std::ios::binary) << text;
  }
  std::string error_log() { return engine_test::read_file(dir_ / "errorlog.txt"); }

  // Serialises a table in memory through the two methods that the four tables have in common. The
  // buffer needs its full size first, because write_binary receives a bare pointer and cannot
  // check the room behind it.
  template <typename Table>
  static Bytes image_of(const Table& table) {
    Bytes b(table.binary_size());
    table.write_binary(b.data());
    return b;
  }

  CSpriteFrameTable sprites;
  CTextureFrameTable textures;
  PlayerFrameTable portraits;
  IconFrameTable icons;
};

// A sprite table with comments, an empty line, CRLF ends and every column kind.
const char* kSpriteText =
    "/Group\tSprite\tNew\tPal\tScale\tLight\tTime\tDirs\n"
    "walk\twlk\tnew\t3\t1.5\t0\t2\t5\t0\t0\t1\t0\t1\tMirror2\r\n"
    "walk\twlk\t\t3\t1.5\t0\t3\t5\n"
    "\n"
    "walk\twlk\t\t3\t1.5\t0\t5\t5\n"
    "Torch\ttrc\tNEW\t4\t0.75\t96\t4\t1\t0\t0\t0\t1\t0\tluminous\n"
    "/ a comment between runs\n"
    "apple\tapl\tnew\t0\t1\t0\t7\t3\t\t\t\t\t\tLuminous\tMirror0\tMIRROR7\n"
    "averyveryverylongname\tsprite_name_too_long\tnew\t1\t2\t0\t1\n";

// The text has six data rows, so the comment lines and the empty line must not count as frames.
// The empty line sits inside the walk run and must not split it either: the third walk row still
// belongs to the first one.
TEST_F(FrameTableTest, SpriteTextColumnsFlagsAndRuns) {
  write_text("sft.txt", kSpriteText);
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  ASSERT_EQ(sprites.frame_count, 6);
  ASSERT_EQ(sprites.animation_count, 4);
  const SpriteFrame* f = sprites.frames;
  EXPECT_EQ(frame_name(f[0].animation_name), "walk");
  EXPECT_EQ(frame_name(f[0].sprite_name), "wlk");
  EXPECT_EQ(f[0].palette_id, 3);
  // Scale is 16.16 fixed point: 1.5 * 65536 = 98304 = 0x18000, and the Torch row's 0.75 gives
  // 49152.
  EXPECT_EQ(f[0].scale, 0x18000);
  // Five directions in the Dirs column add 0xE000, and three add 0x1E000 in the apple row. The
  // column flags count from one, so the 1s in the eleventh and thirteenth fields set COLUMN11 and
  // COLUMN13. Mirror2 is the last word before a CRLF and must be recognised despite the carriage
  // return.
  EXPECT_EQ(f[0].flags, SPRITE_FRAME_FIRST | SPRITE_FRAME_CONTINUES | 0xE000u | SPRITE_FRAME_COLUMN11 |
                            SPRITE_FRAME_COLUMN13 | (SPRITE_FRAME_MIRROR0 << 2));
  EXPECT_EQ(f[1].flags, SPRITE_FRAME_CONTINUES | 0xE000u);
  EXPECT_EQ(f[2].flags, 0xE000u);  // the run's last frame does not continue
  EXPECT_EQ(f[0].duration, 2);
  // The first frame of a run carries the sum of the durations, 2 + 3 + 5 = 10, and later frames
  // hold 0. The time lookups use this sum as their modulus.
  EXPECT_EQ(f[0].total, 10);
  EXPECT_EQ(f[1].total, 0);
  EXPECT_EQ(f[3].light_radius, 96);
  EXPECT_EQ(f[3].scale, 49152);
  EXPECT_EQ(f[3].flags, SPRITE_FRAME_FIRST | SPRITE_FRAME_LUMINOUS | SPRITE_FRAME_ONE_PICTURE |
                            SPRITE_FRAME_COLUMN12);
  EXPECT_EQ(f[3].total, 4);
  // Flag words match in any letter case and may stand in several trailing columns. The empty
  // fields before them still count as columns.
  EXPECT_EQ(f[4].flags, SPRITE_FRAME_FIRST | SPRITE_FRAME_LUMINOUS | 0x1E000u | SPRITE_FRAME_MIRROR0 |
                            (SPRITE_FRAME_MIRROR0 << 7));
  // Names keep 11 characters and a zero byte.
  EXPECT_EQ(frame_name(f[5].animation_name), "averyveryve");
  EXPECT_EQ(frame_name(f[5].sprite_name), "sprite_name");
  EXPECT_EQ(f[5].flags, SPRITE_FRAME_FIRST);  // the table's last frame never continues
  // The index is sorted by name without regard to case.
  const int16_t want[] = {4, 5, 3, 0};  // apple, averyveryve, Torch, walk
  // The index stores frame numbers, while animation_frames holds pointers into the same frame
  // array, so both must follow one order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sprites.animation_index[i], want[i]);
    EXPECT_EQ(sprites.animation_frames[i], &sprites.frames[want[i]]);
  }
  // The result is the number of the animation's first frame, not its place in the index: Torch is
  // third in name order but starts at frame 3.
  EXPECT_EQ(sprites.find("TORCH"), 3);
  EXPECT_EQ(sprites.last_search, 3);
  EXPECT_EQ(sprites.find("walk"), 0);
  EXPECT_EQ(sprites.find("Apple"), 4);
  EXPECT_EQ(sprites.find("averyveryverylongname"), 0);  // only the kept 11 characters match
  EXPECT_EQ(sprites.find("averyveryve"), 5);
  EXPECT_EQ(sprites.find("nothing"), 0);
  // A failed search also resets last_search, which the successful search for frame 5 came before.
  EXPECT_EQ(sprites.last_search, 0);
}

TEST_F(FrameTableTest, FindUsesBinarySearchOverManyAnimations) {
  std::string text;
  // 7919 and 300 have no common factor, so the remainders visit each of the 300 values once, out
  // of order: g1000, g1119, g1238, g1057 and so on. The names are therefore unique and the loader
  // really has to sort them.
  for (int i = 0; i < 300; ++i) text += "g" + std::to_string(1000 + (i * 7919) % 300) + "\ts\tnew\t0\t1\t0\t1\n";
  write_text("sft.txt", text);
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  for (int i = 0; i < 300; ++i) {
    const std::string name = "G" + std::to_string(1000 + (i * 7919) % 300);
    // Each row starts its own animation, so the expected frame is the row number, however far the
    // sorting moved the name in the index.
    EXPECT_EQ(sprites.find(name.c_str()), i) << name;
  }
}

// Runs of durations 2, 3, 5 (total 10), then a single frame, in each table.
TEST_F(FrameTableTest, FrameAtTimeAndReversed) {
  // The four files describe the same timing in their own column layouts, so one list of expected
  // frames serves every table.
  write_text("sft.txt", "a\ts\tnew\t0\t1\t0\t2\na\ts\t\t0\t1\t0\t3\na\ts\t\t0\t1\t0\t5\nb\ts\tnew\t0\t1\t0\t4\n");
  write_text("tft.def", "t1 2 New\nt2 3\nt3 5\nt4 4 new\n");
  write_text("pft.def", "1 10 2 New\n1 11 3\n1 12 5\n2 13 4 New\n");
  write_text("ift.txt", "a\tt1\tnew\t2\na\tt2\t\t3\na\tt3\t\t5\nb\tt4\tnew\t4\n");
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  ASSERT_TRUE(textures.load("data\\tft.def"));
  ASSERT_TRUE(portraits.load("data\\pft.def"));
  ASSERT_TRUE(icons.loadText("data\\ift.txt"));
  // texture_at returns the slot rather than the frame number. Slots from 100 up keep the two apart
  // in the checks below.
  for (int i = 0; i < 4; ++i) textures.frames[i].texture_slot = static_cast<int16_t>(100 + i);
  EXPECT_EQ(textures.frames[0].total, 10);
  EXPECT_EQ(portraits.frames[0].total, 10);
  EXPECT_EQ(icons.frames[0].total, 10);

  // e = (time >> 3) mod 10: 0-2 first, 3-5 second, 6-9 third; time 80 wraps to the first.
  struct { int32_t time; int frame; } forward[] = {
      {0, 0}, {23, 0}, {24, 1}, {47, 1}, {48, 2}, {79, 2}, {80, 0}, {-5, 0},
  };
  // A frame is left only once e exceeds the running sum of durations, here 2, 5 and 10. Time 23
  // gives e = 2 and stays on the first frame, while 24 gives 3 and moves on. A negative time falls
  // on the first frame.
  for (auto c : forward) {
    EXPECT_EQ(sprites.frame_at(0, c.time), c.frame) << c.time;
    EXPECT_EQ(textures.texture_at(0, c.time), 100 + c.frame) << c.time;
    EXPECT_EQ(portraits.get_frame(0, c.time), &portraits.frames[c.frame]) << c.time;
    EXPECT_EQ(icons.getFrame(0, c.time), &icons.frames[c.frame]) << c.time;
  }
  // e = 10 - (time mod 10), not divided by 8: the animation runs backwards.
  struct { int32_t time; int frame; } backward[] = {
      {0, 2}, {1, 2}, {4, 2}, {5, 1}, {7, 1}, {8, 0}, {9, 0}, {10, 2}, {INT32_MIN, 2},
  };
  // Time 5 gives e = 5, still within the sum of the first two frames, so the second is shown. Time
  // 10 gives e = 10 and the third. INT32_MIN has remainder -8, so e = 18 lies beyond the total and
  // the walk must stop on the run's last frame.
  for (auto c : backward) EXPECT_EQ(sprites.frame_at_reversed(0, c.time), c.frame) << c.time;
  // A single frame whatever the time; frames outside the table come back as they are.
  for (int32_t t : {0, 7, 1000, INT32_MAX}) {
    EXPECT_EQ(sprites.frame_at(3, t), 3);
    EXPECT_EQ(sprites.frame_at_reversed(3, t), 3);
    EXPECT_EQ(textures.texture_at(3, t), 103);
  }
  // Each kind of table answers a bad frame number differently: sprites hand the number back,
  // textures give -1, and portraits and icons give a null pointer.
  EXPECT_EQ(sprites.frame_at(-1, 5), -1);
  EXPECT_EQ(sprites.frame_at(4, 5), 4);
  EXPECT_EQ(textures.texture_at(4, 5), -1);
  EXPECT_EQ(portraits.get_frame(-1, 5), nullptr);
  EXPECT_EQ(icons.getFrame(4, 5), nullptr);
}

// Totals that disagree with the durations (from a damaged or hand-made image) never walk out of
// the run or the table.
TEST_F(FrameTableTest, WalksStayInsideTheirRun) {
  write_text("sft.txt", "a\ts\tnew\t0\t1\t0\t1\na\ts\t\t0\t1\t0\t1\nb\ts\tnew\t0\t1\t0\t1\n");
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  // The true total is 2. With 30000 as the modulus, e can be far larger than the run's durations,
  // so only the frame flags can keep the walk from entering frame 2, which belongs to the next
  // animation.
  sprites.frames[0].total = 30000;
  sprites.frames[2].total = 500;  // a single frame claiming a run
  sprites.frames[2].flags |= SPRITE_FRAME_CONTINUES;  // and even continuing past the table
  // Time is divided by 8, so reaching 240000 sweeps e over nearly the whole false total of 30000.
  // The reversed lookup does not divide and wraps about eight times.
  for (int32_t t = 0; t < 240000; t += 997) {
    EXPECT_LE(sprites.frame_at(0, t), 1);
    EXPECT_LE(sprites.frame_at_reversed(0, t), 1);
    EXPECT_EQ(sprites.frame_at(2, t), 2);
  }
  sprites.frames[0].total = -4;  // a negative total is no modulus
  EXPECT_EQ(sprites.frame_at(0, 100), 0);
  EXPECT_EQ(sprites.frame_at_reversed(0, 100), 0);
}

TEST_F(FrameTableTest, BinaryImagesRoundTrip) {
  write_text("sft.txt", kSpriteText);
  // The texture text mixes separators on purpose: a comma parts name and duration just as a space
  // does, and quotes keep a space inside a name.
  write_text("tft.def", "/x\nwater1 3 New\nwater2,3\n\"wat er3\" 3\nlava 8 New\n");
  write_text("pft.def", "1 1 40 New\n1 2 2\n2 3 16 New\n");
  write_text("ift.txt", "glow\tglow1\tnew\t2\nglow\tglow2\t\t2\nbar\tbar1\tnew\t9\n");
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  ASSERT_TRUE(textures.load("data\\tft.def"));
  ASSERT_TRUE(portraits.load("data\\pft.def"));
  ASSERT_TRUE(icons.loadText("data\\ift.txt"));
  EXPECT_EQ(frame_name(textures.frames[2].name), "wat er3");

  // The save methods take no path. Each one writes under its own fixed name in the data directory,
  // as the file comparisons below show.
  sprites.save_binary();
  textures.save_binary();
  portraits.to_file();
  icons.toFile();
  const Bytes sft = image_of(sprites), tft = image_of(textures), pft = image_of(portraits), ift = image_of(icons);
  // A sprite image has two 4-byte counts, then 60 bytes a frame and 2 bytes an index entry: 8 +
  // 360 + 8 = 376. The other images have a single count and no index, for example 4 + 80 = 84
  // bytes for the textures.
  EXPECT_EQ(sft.size(), 8 + 6 * 60 + 4 * 2u);
  EXPECT_EQ(tft.size(), 4 + 4 * 20u);
  EXPECT_EQ(pft.size(), 4 + 3 * 10u);
  EXPECT_EQ(ift.size(), 4 + 3 * 32u);
  auto as_string = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
  EXPECT_EQ(engine_test::read_file(dir_ / "data" / "dsft.bin"), as_string(sft));
  EXPECT_EQ(engine_test::read_file(dir_ / "data" / "dtft.bin"), as_string(tft));
  EXPECT_EQ(engine_test::read_file(dir_ / "data" / "dpft.bin"), as_string(pft));
  EXPECT_EQ(engine_test::read_file(dir_ / "data" / "dift.bin"), as_string(ift));

  CSpriteFrameTable s2;
  CTextureFrameTable t2;
  PlayerFrameTable p2;
  IconFrameTable i2;
  ASSERT_TRUE(s2.load_binary(sft.data(), sft.size()));
  ASSERT_TRUE(t2.load_binary(tft.data(), tft.size()));
  ASSERT_TRUE(p2.from_file(pft.data(), pft.size()));
  ASSERT_TRUE(i2.fromFile(ift.data(), ift.size()));
  // Serialising the reloaded tables compares every stored field at once, without naming them one
  // by one.
  EXPECT_EQ(image_of(s2), sft);
  EXPECT_EQ(image_of(t2), tft);
  EXPECT_EQ(image_of(p2), pft);
  EXPECT_EQ(image_of(i2), ift);
  EXPECT_EQ(s2.find("torch"), 3);
  // An image holds frame numbers and no pointers, so loading has to rebuild animation_frames
  // against the newly allocated frames. Torch is third in name order and starts at frame 3.
  EXPECT_EQ(s2.animation_frames[2], &s2.frames[3]);
  // These four tables are locals, which TearDown does not know about.
  s2.release();
  t2.release();
  p2.release();
  i2.release();
  EXPECT_EQ(s2.frames, nullptr);
  EXPECT_EQ(s2.animation_count, 0);
}

TEST_F(FrameTableTest, ImagesForgetWhatAnotherProcessLoaded) {
  write_text("sft.txt", "a\ts\tnew\t0\t1\t0\t2\n");
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  // The loaded mark, sprite indexes and palette slot refer to resources held by the running
  // process. If the mark survived a save and a load, load_group_sprites would take the group as
  // done and skip it.
  sprites.frames[0].flags |= SPRITE_FRAME_LOADED;
  sprites.frames[0].sprite_index[3] = 77;
  sprites.frames[0].palette_slot = 9;
  const Bytes image = image_of(sprites);
  CSpriteFrameTable loaded;
  ASSERT_TRUE(loaded.load_binary(image.data(), image.size()));
  EXPECT_EQ(loaded.frames[0].flags, SPRITE_FRAME_FIRST);
  EXPECT_EQ(loaded.frames[0].sprite_index[3], 0);
  EXPECT_EQ(loaded.frames[0].palette_slot, 0);
  loaded.release();
}

// 12-byte names may fill their field without a zero byte; they are read with a bound.
TEST_F(FrameTableTest, UnterminatedNamesInImages) {
  // One frame and one index entry. The zero-filled index entry already points at frame 0, and
  // setting the low byte of each little-endian count to 1 completes the header. The animation name
  // starts at byte 8 and the sprite name 12 bytes later.
  Bytes image(8 + 60 + 2, 0);
  image[0] = 1;
  image[4] = 1;
  std::memcpy(&image[8], "twelve_chars", 12);
  std::memcpy(&image[20], "spritename12", 12);
  ASSERT_TRUE(sprites.load_binary(image.data(), image.size()));
  EXPECT_EQ(frame_name(sprites.frames[0].animation_name), "twelve_chars");
  EXPECT_EQ(sprites.find("TWELVE_CHARS"), 0);
  EXPECT_EQ(sprites.last_search, 0);
  std::vector<std::string> asked;
  frame_table_sprite_loader = [&](const char* name, int) {
    asked.push_back(name);
    return 1;
  };
  // With this flag the sprite name is requested unchanged for all eight directions. Without it a
  // direction digit would be added and the comparison with the full 12 characters would not hold.
  sprites.frames[0].flags |= SPRITE_FRAME_ONE_PICTURE;
  sprites.load_group_sprites(0);
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked[0], "spritename12");

  // Apart from the count, every byte is a letter, so no zero byte anywhere in the record could end
  // a name that is read without a bound.
  Bytes icon(4 + 32, 'x');
  icon[0] = 1;
  icon[1] = icon[2] = icon[3] = 0;
  ASSERT_TRUE(icons.fromFile(icon.data(), icon.size()));
  EXPECT_EQ(icons.findIcon("xxxxxxxxxxxx"), 0);
  EXPECT_EQ(frame_name(icons.frames[0].texture_name), "xxxxxxxxxxxx");
  Bytes texture(4 + 20, 'y');
  texture[0] = 1;
  texture[1] = texture[2] = texture[3] = 0;
  ASSERT_TRUE(textures.load_binary(texture.data(), texture.size()));
  EXPECT_EQ(textures.find("yyyyyyyyyyyy"), 0);
  // Eleven characters must not match a twelve-character name, so the comparison has to look at the
  // full field.
  EXPECT_EQ(textures.find("yyyyyyyyyyy"), -1);
}

TEST_F(FrameTableTest, DamagedImagesAreRefused) {
  // Builds a zeroed image with the given counts. The size is chosen separately so that it can
  // contradict them, and must be at least 4 because the first count is written unconditionally.
  auto sprite_image = [](uint32_t frames, uint32_t animations, size_t size) {
    Bytes b(size, 0);
    std::memcpy(&b[0], &frames, 4);
    if (size >= 8) std::memcpy(&b[4], &animations, 4);
    return b;
  };
  // Several sizes miss by a single byte: one frame needs 68 bytes and gets 67. The huge animation
  // count targets the size arithmetic: 0x80000000 * 2 is 0 in 32 bits, so the 68-byte image would
  // seem to fit exactly.
  struct { Bytes bytes; const char* why; } sprite_cases[] = {
      {Bytes{}, "empty"},
      {Bytes{1, 0, 0}, "short count"},
      {sprite_image(1, 0, 8 + 59), "frame cut short"},
      {sprite_image(1, 1, 8 + 60 + 1), "index cut short"},
      {sprite_image(0xFFFFFFFF, 0, 64), "huge frame count"},
      {sprite_image(1, 0x80000000u, 8 + 60), "huge animation count"},
      {sprite_image(0, 1, 8 + 2), "index without frames"},
  };
  for (auto& c : sprite_cases) {
    EXPECT_FALSE(sprites.load_binary(c.bytes.data(), c.bytes.size())) << c.why;
    // A refusal must leave the table empty, with no count that lacks frames behind it.
    EXPECT_EQ(sprites.frame_count, 0) << c.why;
    EXPECT_EQ(sprites.frames, nullptr) << c.why;
  }
  // An index entry outside the frames, or negative.
  for (int16_t bad : {int16_t{1}, int16_t{-1}}) {
    Bytes b = sprite_image(1, 1, 8 + 60 + 2);
    // Byte 68 is the single index entry, after 8 bytes of counts and 60 of frame. With one frame,
    // 0 is its only valid value.
    std::memcpy(&b[68], &bad, 2);
    EXPECT_FALSE(sprites.load_binary(b.data(), b.size()));
    EXPECT_EQ(sprites.frames, nullptr);
  }
  EXPECT_NE(error_log().find("dsft.bin is damaged"), std::string::npos);

  // A count of 2 followed by three bytes is too short for the records of any of these three
  // tables.
  const Bytes short_count{2, 0, 0, 0, 1, 2, 3};
  EXPECT_FALSE(textures.load_binary(short_count.data(), short_count.size()));
  EXPECT_FALSE(portraits.from_file(short_count.data(), short_count.size()));
  EXPECT_FALSE(icons.fromFile(short_count.data(), short_count.size()));
  EXPECT_EQ(textures.count + portraits.count + icons.count, 0);
  // A count of zero is a valid image. It loads without allocating frames, and searches in it still
  // have to work.
  const Bytes empty{0, 0, 0, 0};
  EXPECT_TRUE(textures.load_binary(empty.data(), empty.size()));
  EXPECT_EQ(textures.frames, nullptr);
  EXPECT_EQ(textures.find("x"), -1);
}

TEST_F(FrameTableTest, TextFaultsEndTheProgramWithTheirMessages) {
  struct { std::function<void()> load; const char* text; } cases[] = {
      {[&] { sprites.load("data\\none.txt"); }, "CSpriteFrameTable::load - Unable to open file: data\\none.txt."},
      {[&] { textures.load("data\\none.def"); }, "CTextureFrameTable::load - Unable to open file: data\\none.def."},
      {[&] { portraits.load("data\\none.def"); }, "PlayerFrameTable::load - Unable to open file: data\\none.def."},
      {[&] { icons.loadText("data\\none.txt"); }, "IconFrameTable::load - Unable to open file: data\\none.txt."},
      {[&] {
         write_text("tft.def", "/c\nwater 3\n\nlava\n");
         textures.load("data\\tft.def");
       },
       "CTextureFrameTable::load, too few arguments, data\\tft.def line 4."},
      {[&] {
         write_text("pft.def", "1 2 3\n1 2\n");
         portraits.load("data\\pft.def");
       },
       "PlayerFrameTable::load, too few arguments, data\\pft.def line 2."},
      {[&] {
         write_text("ift.txt", "a\tb\n");
         icons.loadText("data\\ift.txt");
       },
       "IconFrameTable::loadText, too few arguments, data\\ift.txt line 1."},
  };
  for (auto& c : cases) {
    // Cleared for each case, so that the size check proves exactly one message box came from this
    // load.
    boxes.clear();
    EXPECT_EQ(exit_code_of(c.load), 1) << c.text;
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Error");
  }
}

TEST_F(FrameTableTest, ImagesThatCannotBeWrittenEndTheProgram) {
  write_text("tft.def", "water 3 New\n");
  ASSERT_TRUE(textures.load("data\\tft.def"));
  struct { std::function<void()> save; const char* text; } cases[] = {
      {[&] { sprites.save_binary(); }, "Unable to save dsft.bin!"},
      {[&] { textures.save_binary(); }, "Unable to save dtft.bin!"},
      {[&] { portraits.to_file(); }, "Unable to save dpft.bin!"},
      {[&] { icons.toFile(); }, "Unable to save dift.bin!"},
  };
  // Armed after the text is loaded and kept for all four cases. Three of the tables are empty, and
  // saving them has to report the failure just the same.
  plat::set_write_fault(plat::WriteFault::Write);
  for (auto& c : cases) {
    boxes.clear();
    EXPECT_EQ(exit_code_of(c.save), 1) << c.text;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
  }
}

TEST_F(FrameTableTest, LongLinesAreCutNotSplit) {
  // A 600-character line keeps its first 489 characters and stays one line.
  std::string long_line = "water 3 New " + std::string(600, 'x') + "\n";
  write_text("tft.def", long_line + "lava 8\n");
  // The tail beyond the cut is a single word of x characters. Read as a line of its own, it would
  // end the program with too few arguments.
  ASSERT_TRUE(textures.load("data\\tft.def"));
  EXPECT_EQ(textures.count, 2);
}

TEST_F(FrameTableTest, SpriteGroupsLoadTheirPictures) {
  write_text("sft.txt",
             "one\tone\tnew\t0\t1\t0\t1\t1\n"
             "three\tthr\tnew\t0\t1\t0\t1\t3\n"
             "mirr\tmir\tnew\t0\t1\t0\t1\t0\t0\t0\t0\t0\t0\tMirror1\tMirror2\tMirror3\tMirror0\tMirror4\n"
             "mirr\tmis\t\t0\t1\t0\t1\n"
             "next\tnxt\tnew\t0\t1\t0\t1\n");
  ASSERT_TRUE(sprites.load("data\\sft.txt"));
  std::vector<std::string> asked;
  // Returns the running number of the request plus the palette. With palette 0 the stored sprite
  // index therefore tells which request filled it.
  frame_table_sprite_loader = [&](const char* name, int palette_id) {
    asked.push_back(name);
    return static_cast<int>(asked.size()) + palette_id;
  };
  // Joins the names requested by one call in order, so each expectation shows directions 0 to 7
  // from left to right.
  auto load = [&](int frame) {
    asked.clear();
    sprites.load_group_sprites(frame);
    std::string all;
    for (const std::string& n : asked) all += n + " ";
    return all;
  };
  EXPECT_EQ(load(0), "one one one one one one one one ");
  EXPECT_EQ(load(0), "");  // once only
  // Three directions means pictures 0, 2 and 4 exist. The odd directions borrow a neighbour: 1 and
  // 7 use picture 0, while 3 and 5 use picture 4. Direction 6 reuses picture 2.
  EXPECT_EQ(load(1), "thr0 thr0 thr2 thr4 thr4 thr4 thr2 thr0 ");
  // A mirrored direction d takes picture (8 - d) mod 8, so 1 becomes 7 and 3 becomes 5, while 0
  // and 4 stay. The second frame has no mirror words and asks for 0 to 7 plainly. One call covers
  // the whole run.
  EXPECT_EQ(load(2), "mir0 mir7 mir6 mir5 mir4 mir5 mir6 mir7 mis0 mis1 mis2 mis3 mis4 mis5 mis6 mis7 ");
  EXPECT_EQ(sprites.frames[2].sprite_index[7], 8);
  EXPECT_TRUE(sprites.frames[2].flags & SPRITE_FRAME_LOADED);
  EXPECT_FALSE(sprites.frames[3].flags & SPRITE_FRAME_LOADED);  // the mark sits on the first frame
  EXPECT_EQ(load(-1), "");
  EXPECT_EQ(load(5), "");
  sprites.clear_loaded_marks();
  EXPECT_EQ(load(0), "one one one one one one one one ");
  // Without a sprite archive only the palettes are loaded.
  frame_table_sprite_loader = {};
  sprites.clear_loaded_marks();
  // The group is marked as loaded even though no sprite could be requested.
  sprites.load_group_sprites(4);
  EXPECT_TRUE(sprites.frames[4].flags & SPRITE_FRAME_LOADED);
  // Outside the table the texture and icon loaders do nothing.
  textures.load_group_textures(0);
  textures.load_group_textures(-3);
  icons.loadIconTextures(7);
}

TEST_F(FrameTableTest, PortraitLookups) {
  std::string text;
  // Entry i has duration i + 1. The first three rows share expression 1 and form one run; from row
  // 3 on, the expression equals the entry number.
  for (int i = 0; i < 25; ++i) text += std::to_string(i < 3 ? 1 : i) + " " + std::to_string(i) + " " + std::to_string(i + 1) +
                                       (i == 1 || i == 2 ? "\n" : " New\n");
  write_text("pft.def", text);
  ASSERT_TRUE(portraits.load("data\\pft.def"));
  EXPECT_EQ(portraits.find_expression(1), 0);
  EXPECT_EQ(portraits.find_expression(7), 7);
  EXPECT_EQ(portraits.find_expression(99), 0);
  EXPECT_EQ(portraits.frames[0].total, 1 + 2 + 3);

  // Entry 5 lasts 6 units = 48 ticks: the time advances inside it, then a talking face follows.
  int32_t time = 10;
  EXPECT_EQ(portraits.get_idle_frame(5, &time, 20), 5);
  EXPECT_EQ(time, 30);
  // Draws the first number after a fixed seed, then seeds again, so that the call below meets the
  // same number. This holds as long as get_idle_frame takes its choice from the first draw.
  plat::crt_srand(7);
  const int roll = plat::crt_rand() % 4;
  plat::crt_srand(7);
  const int next = portraits.get_idle_frame(5, &time, 20);
  EXPECT_EQ(next, 21 + roll);
  // 30 + 20 = 50 passes the 48 ticks of entry 5. The new time is reduced by the new entry's
  // duration, next + 1: for entry 21 that is 50 mod 22 = 6 units, or 48 ticks.
  EXPECT_EQ(time, (50 % (next + 1)) * 8);
  EXPECT_EQ(portraits.get_idle_frame(-1, &time, 20), -1);

  // A table without talking faces restarts the entry.
  write_text("pft.def", "1 1 1 New\n");
  ASSERT_TRUE(portraits.load("data\\pft.def"));
  time = 100;
  // The only entry lasts 8 ticks, so 100 + 1 is past its end and the time goes back to 0.
  EXPECT_EQ(portraits.get_idle_frame(0, &time, 1), 0);
  EXPECT_EQ(time, 0);
}

TEST_F(FrameTableTest, IconAndTextureNameLookups) {
  write_text("ift.txt", "/a\tb\tc\nglow03\tg1\tnew\t2\nglow03\tg2\t\t2\nTorchA\tt1\tnew\n");
  write_text("tft.def", "Water1 3 New\nwater2 3\nlava 8 NEW\n");
  ASSERT_TRUE(icons.loadText("data\\ift.txt"));
  ASSERT_TRUE(textures.load("data\\tft.def"));
  EXPECT_EQ(icons.findIcon("torcha"), 2);
  EXPECT_EQ(icons.findIcon("GLOW03"), 0);
  // A missing icon gives 0, the same value as the first frame, whereas a missing texture gives -1.
  EXPECT_EQ(icons.findIcon("none"), 0);
  EXPECT_EQ(icons.frames[2].duration, 0);  // a missing column counts as 0
  EXPECT_EQ(icons.frames[0].flags, ICON_FRAME_FIRST | ICON_FRAME_CONTINUES);
  EXPECT_EQ(textures.find("WATER1"), 0);
  EXPECT_EQ(textures.find("lava"), 2);
  EXPECT_EQ(textures.find("none"), -1);
  // A frame continues when the next row lacks the New word. Lava is the last row and has nothing
  // to continue into.
  EXPECT_EQ(textures.frames[0].flags, TEXTURE_FRAME_FIRST | TEXTURE_FRAME_CONTINUES);
  EXPECT_EQ(textures.frames[2].flags, TEXTURE_FRAME_FIRST);
}

}  // namespace
