// The party records' operations: timed effects, items, the skill word, race and sex, the
// program-start defaults, the stored record round trip and the hired followers' names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "party/Party.h"

namespace {

// Checks the party record and its parts by setting fields to telling values, running one operation
// and looking at what changed and what was left. Single effects, items and players are tested on
// local objects; whole records go through write_to and read_from, with bytes_of giving the stored
// image to compare. Most record tests build their own Party on the heap, while the hired follower
// tests work on the global party and hired_npc_names, so their fixture saves and restores that
// shared state.
std::vector<uint8_t> bytes_of(const Party& p) {
  std::vector<uint8_t> out(Party::kSize);
  p.write_to(std::span<uint8_t, Party::kSize>(out.data(), Party::kSize));
  return out;
}

// Fields start non-zero so that a cleared one can be told from one never touched. Only overlay_id
// survives reset, unlike in expire, which clears it.
TEST(TimedEffect, ResetKeepsTheOverlay) {
  TimedEffect e;
  e.expiry = 1000;
  e.power = 5;
  e.mastery = 3;
  e.overlay_id = 7;
  e.caster = 2;
  e.flags = 1;
  e.reset();
  EXPECT_EQ(int64_t{e.expiry}, 0);
  EXPECT_EQ(e.power, 0);
  EXPECT_EQ(e.mastery, 0);
  EXPECT_EQ(e.caster, 0);
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.overlay_id, 7);
  EXPECT_FALSE(e.is_active());
}

// An effect ends only when its expiry is non-zero and strictly earlier than now: 99 at time 100
// ends, 100 at 100 does not, and 0 means not running. The return value is 1 only for the call that
// ended it.
TEST(TimedEffect, Expire) {
  struct Case {
    int64_t expiry, now;
    int result;
  };
  for (Case c : {Case{0, 100, 0}, Case{100, 100, 0}, Case{101, 100, 0}, Case{99, 100, 1},
                 Case{int64_t(1) << 40, (int64_t(1) << 40) + 1, 1}}) {
    TimedEffect e;
    e.expiry = c.expiry;
    e.power = 4;
    e.mastery = 2;
    e.overlay_id = 9;
    e.caster = 3;
    e.flags = 1;
    EXPECT_EQ(e.expire(c.now), c.result) << c.expiry << " " << c.now;
    if (c.result) {
      EXPECT_EQ(int64_t{e.expiry}, 0);
      EXPECT_EQ(e.power, 0);
      EXPECT_EQ(e.mastery, 0);
      EXPECT_EQ(e.overlay_id, 0);
      EXPECT_EQ(e.caster, 3);  // expiring leaves the caster and flags
      EXPECT_EQ(e.flags, 1);
    } else {
      EXPECT_EQ(int64_t{e.expiry}, c.expiry);
      EXPECT_EQ(e.power, 4);
      EXPECT_EQ(e.overlay_id, 9);
    }
  }
}

TEST(Item, ResetKeepsBytes25And27) {
  Item item;
  // The fill makes kept bytes recognisable: after reset a byte reads 0 if it was cleared and 0xAB
  // if it was skipped. Comparing raw bytes also covers parts of the item that have no named field.
  std::memset(static_cast<void*>(&item), 0xAB, sizeof item);
  item.reset();
  uint8_t raw[sizeof(Item)];
  std::memcpy(raw, &item, sizeof raw);
  for (size_t i = 0; i < sizeof raw; ++i) {
    const uint8_t expected = (i == 25 || i == 27) ? 0xAB : 0;
    EXPECT_EQ(raw[i], expected) << "byte " << i;
  }
}

// Expiry needs both the temporary flag and a time past the stored moment: 501 clears against 500,
// 500 itself does not. Without the flag the enchantments are permanent, so even 9999 leaves them.
TEST(Item, TemporaryEnchantmentExpires) {
  struct Case {
    uint32_t flags;
    int64_t now;
    bool cleared;
  };
  for (Case c : {Case{ITEM_TEMPORARY_ENCHANTMENT | ITEM_IDENTIFIED, 501, true},
                 Case{ITEM_TEMPORARY_ENCHANTMENT, 500, false}, Case{ITEM_IDENTIFIED, 9999, false}}) {
    Item item;
    item.id = 10;
    item.standard_enchantment = 3;
    item.special_enchantment = 4;
    item.flags = c.flags;
    item.expiry = 500;
    item.expire_temporary_enchantment(c.now);
    EXPECT_EQ(item.standard_enchantment, c.cleared ? 0 : 3);
    EXPECT_EQ(item.special_enchantment, c.cleared ? 0 : 4);
    // Only the temporary bit is dropped; other flags, such as identified, must stay.
    EXPECT_EQ(item.flags, c.cleared ? (c.flags & ~ITEM_TEMPORARY_ENCHANTMENT) : c.flags);
    EXPECT_EQ(item.id, 10);
  }
}

// The low six bits hold the level and the bits above them the mastery, where the highest one set
// wins. 0x0145 is 0x100 + 0x40 + 5, so level 5 and mastery 4; 0x00C3 has both 0x80 and 0x40 and
// gives 3. With none set the mastery is 1, even at level 0.
TEST(SkillWord, LevelAndMastery) {
  struct Case {
    uint16_t word;
    int level, mastery;
  };
  for (Case c : {Case{0x0145, 5, 4}, Case{0x0000, 0, 1}, Case{0x0007, 7, 1}, Case{0x0043, 3, 2},
                 Case{0x0083, 3, 3}, Case{0x00C3, 3, 3}, Case{0x013F, 63, 4}}) {
    EXPECT_EQ(skill_level(c.word), c.level) << c.word;
    EXPECT_EQ(skill_mastery(c.word), c.mastery) << c.word;
  }
}

// The cases sit on both edges of each range: 8 to 11 elf, 12 to 15 dwarf, 16 to 19 goblin. Faces
// outside these, including -1, count as human.
TEST(PlayerRules, RaceFromFace) {
  struct Case {
    int face;
    Race race;
  };
  for (Case c : {Case{0, RACE_HUMAN}, Case{7, RACE_HUMAN}, Case{8, RACE_ELF}, Case{11, RACE_ELF},
                 Case{12, RACE_DWARF}, Case{15, RACE_DWARF}, Case{16, RACE_GOBLIN}, Case{19, RACE_GOBLIN},
                 Case{20, RACE_HUMAN}, Case{24, RACE_HUMAN}, Case{-1, RACE_HUMAN}}) {
    Player p;
    p.face = static_cast<int8_t>(c.face);
    EXPECT_EQ(p.get_race(), c.race) << c.face;
  }
}

TEST(PlayerRules, SexFromVoice) {
  const bool female[] = {false, false, false, false, true,  true,  true,  true,  false, false, true,  true, false,
                         false, true,  true,  false, false, true,  true,  false, true,  false, false, true, false};
  for (int voice = 0; voice < int(std::size(female)); ++voice) {
    Player p;
    p.voice = voice;
    EXPECT_EQ(p.is_female(), female[voice]) << voice;
    // 7 is neither valid result, so a call that left the field alone would fail. The face stays at
    // its default here, so the outcome follows the voice alone.
    p.sex = 7;
    p.set_sex_from_face();
    EXPECT_EQ(p.sex, female[voice] ? 1 : 0) << voice;
  }
}

TEST(PlayerRules, StatStorageOrder) {
  EXPECT_EQ(stat_slot_of(ATTRIBUTE_SPEED), STAT_SPEED);
  EXPECT_EQ(stat_slot_of(ATTRIBUTE_ACCURACY), STAT_ACCURACY);
  EXPECT_EQ(STAT_SPEED, 4);
  EXPECT_EQ(STAT_ACCURACY, 5);
  // Hit points have no slot among the stored stats, so callers must check for -1 before using the
  // result as an index.
  EXPECT_EQ(stat_slot_of(ATTRIBUTE_HIT_POINTS), -1);
}

TEST(PartyRecord, ProgramStartDefaults) {
  auto p = std::make_unique<Party>();
  // These values dirty the record first, including the last guild book, so the zeros below come
  // from init_static and not from construction.
  p->players[2].effects[5].expiry = 77;
  p->players[2].effects[5].overlay_id = 3;
  p->effects[8].expiry = 5;
  p->cursor_item.id = 12;
  p->guild_books[383].id = 400;
  p->x = 1000;
  p->speed_z = -40;
  p->fall_start_z = 700;
  p->init_static();
  EXPECT_EQ(p->field_0000, 25);
  EXPECT_EQ(p->height, 120);
  EXPECT_EQ(p->height_copy, 0);
  EXPECT_EQ(p->radius, 37);
  EXPECT_EQ(p->figure_0018, 25);
  EXPECT_EQ(p->walk_speed, 384);
  EXPECT_EQ(p->turn_rate, 90);
  EXPECT_EQ(p->jump_strength, 5);
  EXPECT_EQ(p->figure_0028, 0);
  EXPECT_EQ(p->x, 0);
  EXPECT_EQ(p->speed_z, 0);
  EXPECT_EQ(p->fall_start_z, 0);
  EXPECT_EQ(p->field_0708, 15);
  EXPECT_EQ(int64_t{p->players[2].effects[5].expiry}, 0);
  EXPECT_EQ(p->players[2].effects[5].overlay_id, 0);  // the member was constructed anew
  EXPECT_EQ(int64_t{p->effects[8].expiry}, 0);
  EXPECT_EQ(p->cursor_item.id, 0);
  EXPECT_EQ(p->guild_books[383].id, 0);
  for (float light : p->indoor_light) EXPECT_EQ(light, 255.0f);

  // The global party has had the same set-up, and the slots point into it.
  EXPECT_EQ(party.height, 120);
  EXPECT_EQ(party.indoor_light[1], 255.0f);
  // The slots count from 1: slot 0 stays null and slot i points to players[i - 1].
  EXPECT_EQ(player_slots[0], nullptr);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(player_slots[i], &party.players[i - 1]);
}

// set_defaults works on a record in use: it resets the effects in place, so overlay ids stay, and
// it leaves the gold alone. init_static, by contrast, rebuilds the members and loses the ids.
TEST(PartyRecord, SetDefaultsResetsEveryEffect) {
  auto p = std::make_unique<Party>();
  p->init_static();
  for (Player& member : p->players)
    for (TimedEffect& e : member.effects) e.expiry = 9;
  for (TimedEffect& e : p->effects) e.expiry = 9;
  p->players[0].effects[0].overlay_id = 4;
  p->gold = 300;
  p->set_defaults();
  for (const Player& member : p->players)
    for (const TimedEffect& e : member.effects) EXPECT_EQ(int64_t{e.expiry}, 0);
  for (const TimedEffect& e : p->effects) EXPECT_EQ(int64_t{e.expiry}, 0);
  EXPECT_EQ(p->players[0].effects[0].overlay_id, 4);  // reset keeps the overlay id
  EXPECT_EQ(p->gold, 300);
}

TEST(PartyRecord, DefaultPartyRoundTripsByteForByte) {
  auto original = std::make_unique<Party>();
  original->init_static();
  const std::vector<uint8_t> first = bytes_of(*original);
  auto loaded = std::make_unique<Party>();
  ASSERT_TRUE(loaded->read_from(first));
  EXPECT_EQ(bytes_of(*loaded), first);
  // Comparing the objects in memory as well catches a difference that writing both out might hide.
  EXPECT_EQ(std::memcmp(loaded.get(), original.get(), Party::kSize), 0);
}

TEST(PartyRecord, ReservedBytesAndFieldsKeptAsRead) {
  // A record with every byte set (names terminated) reads back and writes out unchanged.
  std::vector<uint8_t> stored(Party::kSize);
  // The multiplier is odd, so any 256 bytes in a row are all different and a field read from a
  // nearby wrong offset is likely to show.
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 131 + 7);
  // Loading ends names at their last byte, so those bytes must already be 0 or the written record
  // would differ. Members are 6972 bytes apart, with a 16-byte name at 0x00A8; the two follower
  // buffers take 100 bytes each.
  for (int m = 0; m < 4; ++m) stored[0x09CC + m * 6972 + 0x00A8 + 15] = 0;
  stored[0x16074 + 99] = 0;
  stored[0x160D8 + 99] = 0;
  auto p = std::make_unique<Party>();
  ASSERT_TRUE(p->read_from(stored));
  EXPECT_EQ(bytes_of(*p), stored);
  // Little-endian fields land where the layout says.
  int32_t gold;
  std::memcpy(&gold, &stored[0x0734], 4);
  EXPECT_EQ(p->gold, gold);
  int64_t time;
  // memcpy reads the value whatever its alignment; offset 0x002C is not a multiple of 8.
  std::memcpy(&time, &stored[0x002C], 8);
  EXPECT_EQ(int64_t{p->game_time}, time);
  int16_t hp_base;
  std::memcpy(&hp_base, &stored[0x09CC + 6972 + 0x00BC], 2);
  EXPECT_EQ(p->players[1].stats[0].base, hp_base);
}

TEST(PartyRecord, RefusesAWrongSizeAndTerminatesNames) {
  auto p = std::make_unique<Party>();
  p->init_static();
  p->gold = 55;
  std::vector<uint8_t> short_file(Party::kSize - 1, 0xFF);
  EXPECT_FALSE(p->read_from(short_file));
  std::vector<uint8_t> long_file(Party::kSize + 1, 0xFF);
  EXPECT_FALSE(p->read_from(long_file));
  // A refused record must leave the party as it was; the gold would have changed had any of the
  // 0xFF bytes been copied over it.
  EXPECT_EQ(p->gold, 55);

  // Names without an end in a damaged file are ended at their last byte.
  std::vector<uint8_t> damaged(Party::kSize, 'A');
  ASSERT_TRUE(p->read_from(damaged));
  for (const Player& member : p->players) {
    EXPECT_EQ(std::strlen(member.name), 15u);
  }
  EXPECT_EQ(std::strlen(p->hired_npc_name_buffers[0]), 99u);
  EXPECT_EQ(std::strlen(p->hired_npc_name_buffers[1]), 99u);
}

// Restoring through read_from also relinks hired_npc_names from the saved buffers, so a follower
// hired in one test does not leak into the next.
class HiredNpcs : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = bytes_of(party); }
  void TearDown() override {
    ASSERT_TRUE(party.read_from(saved_));
  }
  std::vector<uint8_t> saved_;
};

TEST_F(HiredNpcs, NameSlotStaysZeroAndLiveNameSitsBeside) {
  NPCRecord record;
  // A non-zero value shows that set_hired_npc clears the slot instead of copying it from the
  // record.
  record.name_slot = 0xDEADBEEF;
  record.portrait = 12;
  record.profession = 31;
  record.flags = NPC_IN_PARTY;
  party.set_hired_npc(1, record, "Yaroslav");
  EXPECT_EQ(party.hired_npcs[1].name_slot, 0u);
  EXPECT_EQ(party.hired_npcs[1].portrait, 12);
  EXPECT_EQ(hired_npc_names[0], nullptr);
  ASSERT_NE(hired_npc_names[1], nullptr);
  EXPECT_STREQ(hired_npc_names[1], "Yaroslav");

  // The stored record keeps 0 in the pointer slot; a load relinks the live name from the buffer.
  std::vector<uint8_t> stored = bytes_of(party);
  uint32_t slot;
  std::memcpy(&slot, &stored[0x7708], 4);
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(std::memcmp(&stored[0x160D8], "Yaroslav", std::strlen("Yaroslav") + 1), 0);
  // Clearing first makes the live pointer null, so the name seen after the load can only come from
  // the stored buffer.
  party.clear_hired_npc(1);
  EXPECT_EQ(hired_npc_names[1], nullptr);
  ASSERT_TRUE(party.read_from(stored));
  ASSERT_NE(hired_npc_names[1], nullptr);
  EXPECT_STREQ(hired_npc_names[1], "Yaroslav");
  EXPECT_EQ(hired_npc_names[0], nullptr);
}

TEST_F(HiredNpcs, LongNamesAreCutAndEmptyNamesFreeTheSlot) {
  NPCRecord record;
  std::string long_name(150, 'x');
  party.set_hired_npc(0, record, long_name.c_str());
  ASSERT_NE(hired_npc_names[0], nullptr);
  // The buffer holds 100 bytes, so 150 characters are cut to 99 plus the terminator.
  EXPECT_EQ(std::strlen(hired_npc_names[0]), 99u);
  party.set_hired_npc(0, record, "");
  EXPECT_EQ(hired_npc_names[0], nullptr);
  EXPECT_EQ(party.hired_npc_name_buffers[0][0], 0);
  party.set_hired_npc(5, record, "x");  // no such slot: nothing
  party.set_hired_npc(-1, record, "x");
  EXPECT_EQ(hired_npc_names[0], nullptr);
  EXPECT_EQ(hired_npc_names[1], nullptr);
}

}  // namespace
