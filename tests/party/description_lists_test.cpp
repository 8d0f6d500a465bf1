// The five description lists: text and binary forms give the same records (and datagen's images),
// damaged images are refused, lookups by name, the object kinds' derived fields, and the text
// forms' line rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datagen/description_lists.h"
#include "datagen/files.h"
#include "datagen/frame_tables.h"
#include "engine/data/FrameTables.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "party/DescriptionLists.h"
#include "plat/cp1251.h"
#include "plat/files.h"

namespace {

// Drives the global description lists through their text and binary loaders and checks the records
// that come out. Text goes in by load_text and images by load_bin; both fill the same records, and
// write_image turns those back into bytes to compare with datagen's. The sprite frame table has to
// be loaded first, since sprite names in the text are looked up in it and end as group indexes in
// the records. The lists, the table and the write fault are globals shared by the tests, so
// teardown releases or resets them.
class DescriptionListsTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The memory manager can already be set up by an earlier test in the same process, so it is
    // reserved only when it is not.
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    // The sprite groups the text forms name.
    const datagen::Bytes frames = datagen::sprite_frame_image(datagen::demo_sprite_frames());
    ASSERT_TRUE(sprite_frame_table.load_binary(frames.data(), frames.size()));
  }
  void TearDown() override {
    decoration_descriptions.release();
    chest_descriptions.release();
    overlay_descriptions.release();
    object_descriptions.release();
    monster_races.release();
    sprite_frame_table.release();
    // Cleared here as well as in the test that sets it, so that a test which ends early does not
    // leave the next one with failing writes.
    plat::set_write_fault(plat::WriteFault::None);
    ShellTest::TearDown();
  }

  // Works for each list type that has image_size() and write_image(). The buffer is sized first
  // because write_image gets only a pointer and no length, so the two methods have to agree on the
  // byte count.
  template <typename List>
  static std::vector<uint8_t> image_of(const List& list) {
    std::vector<uint8_t> out(list.image_size());
    list.write_image(out.data());
    return out;
  }

  // Loads the text form, checks its image is datagen's, then loads that image and checks again.
  template <typename List>
  static void round_trip(List& list, const std::string& text, const datagen::Bytes& image, const char* what) {
    // Names the list in a failure message. The ASSERTs below return only from this helper, so the
    // caller still goes on to the remaining lists.
    SCOPED_TRACE(what);
    ASSERT_TRUE(list.load_text(text.data(), text.size()));
    EXPECT_EQ(image_of(list), image);
    // Loads over the records the text form has just filled, with no release between, so a loader
    // that appended instead of replacing would fail the next comparison.
    ASSERT_TRUE(list.load_bin(image.data(), image.size()));
    EXPECT_EQ(image_of(list), image);
  }
};

TEST_F(DescriptionListsTest, TextAndImageGiveTheSameRecords) {
  round_trip(decoration_descriptions, datagen::decoration_list_text(datagen::demo_decoration_kinds()),
             datagen::decoration_list_image(datagen::demo_decoration_kinds()), "decorations");
  round_trip(chest_descriptions, datagen::chest_list_text(datagen::demo_chest_kinds()),
             datagen::chest_list_image(datagen::demo_chest_kinds()), "chests");
  round_trip(overlay_descriptions, datagen::overlay_list_text(datagen::demo_overlay_kinds()),
             datagen::overlay_list_image(datagen::demo_overlay_kinds()), "overlays");
  round_trip(object_descriptions, datagen::object_list_text(datagen::demo_object_kinds()),
             datagen::object_list_image(datagen::demo_object_kinds()), "objects");
  round_trip(monster_races, datagen::monster_race_list_text(datagen::demo_monster_races()),
             datagen::monster_race_list_image(datagen::demo_monster_races()), "monster races");
}

TEST_F(DescriptionListsTest, DemoKindsAndTheirFields) {
  const datagen::Bytes decorations = datagen::decoration_list_image(datagen::demo_decoration_kinds());
  ASSERT_TRUE(decoration_descriptions.load_bin(decorations.data(), decorations.size()));
  // The two-field line of the text form is no kind.
  EXPECT_EQ(decoration_descriptions.count, int(datagen::demo_decoration_kinds().size()));
  EXPECT_EQ(decoration_descriptions.find_by_name("party start"), 1);
  // Upper and lower case both find kind 1, so the lookup ignores letter case.
  EXPECT_EQ(decoration_descriptions.find_by_name("PARTY START"), 1);
  EXPECT_EQ(decoration_descriptions.find_by_name("null"), 0);  // only kind 0 has it
  // A miss gives 0, which is also a real kind, so callers cannot tell "not found" from kind 0. The
  // object and monster lookups below give -1 instead.
  EXPECT_EQ(decoration_descriptions.find_by_name("nothing"), 0);
  EXPECT_EQ(decoration_descriptions.find_by_name(nullptr), 0);
  const int torch = decoration_descriptions.find_by_name("torch");
  EXPECT_EQ(torch, 10);
  const DecorationDescription& t = *decoration_descriptions.at(torch);
  EXPECT_EQ(t.sprite_group, sprite_frame_table.find("torch"));
  EXPECT_EQ(t.light_radius, 512);
  EXPECT_EQ(t.flags, DECORATION_KIND_LOOP_SLOW);
  EXPECT_EQ(t.light_rgb[1], 170);
  // Hints are held as cp1251 bytes, so the expected literal is converted before the byte-wise
  // comparison.
  EXPECT_STREQ(t.hint, plat::cp1251<"Факел">());
  const DecorationDescription& start = *decoration_descriptions.at(1);
  EXPECT_EQ(start.flags, DECORATION_KIND_MARKER | DECORATION_KIND_INVISIBLE);
  EXPECT_EQ(decoration_descriptions.find_by_name("Event Trigger"), 9);
  for (int kind : {4, 5, 6, 11}) EXPECT_EQ(decoration_descriptions.at(kind)->flags, 0) << kind;
  // Both ends of the index range are checked: -1 and count itself give null, not a neighbouring
  // record.
  EXPECT_EQ(decoration_descriptions.at(-1), nullptr);
  EXPECT_EQ(decoration_descriptions.at(decoration_descriptions.count), nullptr);

  const datagen::Bytes objects = datagen::object_list_image(datagen::demo_object_kinds());
  ASSERT_TRUE(object_descriptions.load_bin(objects.data(), objects.size()));
  // The argument is an object id and the result a row in records; the ASSERT after it keeps a -1
  // from being used as an index.
  const int bolt = object_descriptions.index_of(1020);
  ASSERT_GE(bolt, 0);
  EXPECT_EQ(object_descriptions.records[bolt].flags,
            OBJECT_KIND_NO_GRAVITY | OBJECT_KIND_LIFETIME | OBJECT_KIND_NO_PICKUP | OBJECT_KIND_TRAIL);
  const int burst = object_descriptions.index_of(1021);
  ASSERT_GE(burst, 0);
  const int group = sprite_frame_table.find("spell01");
  // The lifetime is not a plain column here: it comes from the sprite group's total length times
  // 8, so it depends on the sprite frame table.
  EXPECT_EQ(object_descriptions.records[burst].lifetime, sprite_frame_table.frames[group].total * 8);
  EXPECT_EQ(object_descriptions.index_of(7), -1);
  // Packed colours are built by this separate call, one for each record, and share the records'
  // index. For the bolt the bytes from the top are FF, 78, 28, which is 255, 120, 40.
  object_descriptions.pack_colours();
  ASSERT_EQ(object_descriptions.packed_colours.size(), size_t(object_descriptions.count));
  EXPECT_EQ(object_descriptions.packed_colours[size_t(bolt)], 0xFF7828u);
  EXPECT_EQ(object_descriptions.packed_colours[0], 0u);

  const datagen::Bytes races = datagen::monster_race_list_image(datagen::demo_monster_races());
  ASSERT_TRUE(monster_races.load_bin(races.data(), races.size()));
  EXPECT_EQ(monster_races.find_by_name("goblin a"), 0);
  EXPECT_EQ(monster_races.find_by_name("Goblin B"), 1);
  // Here a miss is -1, since race 0 is a valid answer; a null name is treated as a miss too.
  EXPECT_EQ(monster_races.find_by_name("Goblin C"), -1);
  EXPECT_EQ(monster_races.find_by_name(nullptr), -1);
  const MonsterRace& b = monster_races.records[1];
  EXPECT_EQ(b.tint[0], 40);  // column 15 first
  EXPECT_EQ(b.tint[3], 10);
  // The sprite slots do not follow the column order, and one column can fill two slots, so these
  // lines pin the mapping slot by slot.
  EXPECT_STREQ(b.sprite_names[7], "gobAst");  // slot 7 from column 3
  EXPECT_STREQ(b.sprite_names[2], "gobAat");  // slots 2 and 3 from column 4
  EXPECT_STREQ(b.sprite_names[3], "gobAat");
  EXPECT_STREQ(b.sprite_names[6], "gobAdd");  // slot 6 from column 7
  EXPECT_EQ(b.radius, 44);

  const datagen::Bytes overlays = datagen::overlay_list_image(datagen::demo_overlay_kinds());
  ASSERT_TRUE(overlay_descriptions.load_bin(overlays.data(), overlays.size()));
  // Takes the overlay's id and gives its row: id 904 sits in row 0, while 3 is no overlay's id and
  // gives -1.
  EXPECT_EQ(overlay_descriptions.find_row(904), 0);
  EXPECT_EQ(overlay_descriptions.records[0].type, 0);
  EXPECT_EQ(overlay_descriptions.records[1].type, 2);
  EXPECT_EQ(overlay_descriptions.find_row(3), -1);
  // Loading every kind's sprites keeps to the table.
  object_descriptions.load_sprites();
  // These calls have no expectations of their own; they pass by returning normally.
  overlay_descriptions.load_sprites();
  decoration_descriptions.load_sprites(torch);
  decoration_descriptions.load_sprites(999);
}

// An image holds exactly its records; its names end within their fields.
TEST_F(DescriptionListsTest, DamagedImagesAreRefused) {
  datagen::Bytes image = datagen::chest_list_image(datagen::demo_chest_kinds());
  // A 4-byte count followed by 8 records of 36 bytes, 292 bytes in all. Each record is a 32-byte
  // name and 4 bytes of other fields.
  EXPECT_EQ(image.size(), 4u + 8u * 36u);
  // Sizes 0 and 3 cannot hold even the count, and 291 cuts the last record short. After a refusal
  // the list has to be empty, not partly filled.
  for (size_t size : {size_t(0), size_t(3), image.size() - 1}) {
    EXPECT_FALSE(chest_descriptions.load_bin(image.data(), size)) << size;
    EXPECT_EQ(chest_descriptions.count, 0);
  }
  // One byte too many is refused as well: the size must equal 4 + count x 36, not merely reach it.
  datagen::Bytes longer = image;
  longer.push_back(0);
  EXPECT_FALSE(chest_descriptions.load_bin(longer.data(), longer.size()));
  // Read as a little-endian count this is 2147483647. Times 36 it does not fit in 32 bits, so the
  // size check must not be fooled by a wrapped product.
  datagen::Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_FALSE(chest_descriptions.load_bin(huge.data(), huge.size()));
  // A count of 0 with nothing after it is a valid image of an empty list, unlike the zero-length
  // input above.
  const datagen::Bytes empty = {0, 0, 0, 0};
  EXPECT_TRUE(chest_descriptions.load_bin(empty.data(), empty.size()));
  EXPECT_EQ(chest_descriptions.count, 0);
  // Offset 4 is the first record's name, just after the count, and 32 bytes fill that field
  // completely. Loading succeeds but ends the name at 31 characters, and the width behind it stays
  // 14, so only the name is touched.
  std::memset(image.data() + 4, 'x', 32);  // a name without its end
  ASSERT_TRUE(chest_descriptions.load_bin(image.data(), image.size()));
  EXPECT_EQ(std::strlen(chest_descriptions.records[0].name), 31u);
  EXPECT_EQ(chest_descriptions.records[0].width, 14);
}

TEST_F(DescriptionListsTest, TextFormLines) {
  // Comments, a line without fields, a long name cut to its field, a line longer than 490
  // characters whose rest is dropped (not read as a line of its own), and a missing flags column.
  const std::string long_name(40, 'n');
  // The first line has eleven fields, so its tenth is read as flags. In the second, "cut", a tab
  // and 480 letters already take 484 characters, so the limit falls among the numbers, before the
  // quoted flags. The tail has enough tabs to pass for a record of its own if it were read as a
  // new line.
  const std::string text = "/ comment\n\n" + long_name + "\thint\t1\t2\t3\t4\t5\t6\t7\t\"Marker,FS\"\tnote\r\n" + "cut\t" +
                           std::string(480, 'h') + "\t1\t2\t3\t4\t5\t6\t7\t\"Marker\"\tx" + std::string(100, 'y') +
                           "\tMore\t1\t2\n" + "short\thint\t1\t2\t3\t4\t5\t6\t7\tMarker\n";
  ASSERT_TRUE(decoration_descriptions.load_text(text.data(), text.size()));
  // The comment, the empty line and the dropped tail add nothing, which leaves the long name, the
  // cut line and the short one.
  ASSERT_EQ(decoration_descriptions.count, 3);
  EXPECT_EQ(std::string(decoration_descriptions.records[0].name), long_name.substr(0, 31));
  EXPECT_EQ(decoration_descriptions.records[0].flags, DECORATION_KIND_MARKER | DECORATION_KIND_FS);
  // The numbers are 1 to 7 in order, so the last light component is the sixth of them.
  EXPECT_EQ(decoration_descriptions.records[0].light_rgb[2], 6);
  EXPECT_EQ(decoration_descriptions.records[1].flags, 0);  // its flags lie past the cut
  EXPECT_EQ(decoration_descriptions.records[2].flags, 0);  // ten fields: no flags read

  // Chests and overlays split at blanks too; quotes group.
  const std::string chests = "/ chests\n\"big chest\" 9,5 3\nsmall 2 2\n";
  ASSERT_TRUE(chest_descriptions.load_text(chests.data(), chests.size()));
  ASSERT_EQ(chest_descriptions.count, 2);
  EXPECT_STREQ(chest_descriptions.records[0].name, "big chest");
  // A comma separates fields like a blank does, so "9,5 3" gives three values and 5 is the height.
  EXPECT_EQ(chest_descriptions.records[0].height, 5);
  // The second line ends after two numbers; the absent picture reads as 0.
  EXPECT_EQ(chest_descriptions.records[1].picture, 0);
  // "Center" gives type 0 and "other" type 1. The second line has no sprite name, so its group is
  // 0.
  const std::string overlays = "1 Center torch\n2 other\n";
  ASSERT_TRUE(overlay_descriptions.load_text(overlays.data(), overlays.size()));
  EXPECT_EQ(overlay_descriptions.records[0].type, 0);
  EXPECT_EQ(overlay_descriptions.records[0].sprite_group, sprite_frame_table.find("torch"));
  EXPECT_EQ(overlay_descriptions.records[1].type, 1);
  EXPECT_EQ(overlay_descriptions.records[1].sprite_group, 0);
}

TEST_F(DescriptionListsTest, FilesOnDiskAndTheirFailures) {
  std::filesystem::create_directories(dir_ / "data");
  datagen::write_text_file(dir_ / "data" / "chest.def", datagen::chest_list_text(datagen::demo_chest_kinds()));
  // The path is given with backslashes and must still reach the file written just above.
  ASSERT_TRUE(chest_descriptions.load("data\\chest.def"));
  chest_descriptions.save_bin();
  // The temporary image lives until the end of the full expression, long enough for the string to
  // copy its 292 bytes.
  EXPECT_EQ(engine_test::read_file(dir_ / "data" / "dchest.bin"),
            std::string(reinterpret_cast<const char*>(datagen::chest_list_image(datagen::demo_chest_kinds()).data()),
                        4 + 8 * 36));
  // A failed write keeps the old image and ends the program.
  plat::set_write_fault(plat::WriteFault::Rename);
  // Releasing the list makes its image differ from the one on disk, so a write that got through in
  // spite of the fault would show in the size check below.
  chest_descriptions.release();
  EXPECT_EQ(engine_test::exit_code_of([] { chest_descriptions.save_bin(); }), 1);
  plat::set_write_fault(plat::WriteFault::None);
  // Keeps back() from being called on an empty list of message boxes.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Unable to save dchest.bin!");
  EXPECT_EQ(engine_test::read_file(dir_ / "data" / "dchest.bin").size(), 4u + 8u * 36u);
  // A missing text form ends the program.
  EXPECT_EQ(engine_test::exit_code_of([] { monster_races.load("data\\monlist.txt"); }), 1);
  // The message repeats the path as the caller passed it, backslashes included.
  EXPECT_EQ(boxes.back().text, "MonsterRaceListStruct::load - Unable to open file: data\\monlist.txt.");
  EXPECT_EQ(engine_test::exit_code_of([] { overlay_descriptions.load("data\\overlay.def"); }), 1);
  EXPECT_EQ(boxes.back().text, "OverlayDescriptionList::load - Unable to open file: data\\overlay.def.");
}

}  // namespace
