// The stored layout of the party records: every documented field at its offset with its width.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "party/Party.h"

namespace {

// Pins the byte layout of the party records by comparing what the compiler gives with numbers
// written by hand. Each case holds one field: the FIELD macro fills in the measured offset and
// size beside the expected ones, and check() compares the pairs. The tests build on each other:
// record sizes first, then field tables, then proof that no byte lies between fields. A change to
// a record therefore has to be matched in its table, in the record's total size, and in the
// records that contain it.
struct FieldCase {
  const char* name;
  size_t offset, size;
  size_t expected_offset, expected_size;
};

// The measured pair comes from offsetof and sizeof on the type itself, so no object is needed. The
// name is joined from string pieces, so FIELD(Item, id, 0, 4) is reported as "Item::id". Widths of
// arrays are written as count times element size, such as 7 * 4, which shows what the total is
// made of.
#define FIELD(Type, member, off, width) \
  FieldCase { #Type "::" #member, offsetof(Type, member), sizeof(Type::member), off, width }

// The count is passed separately because the array decays to a pointer here. EXPECT rather than
// ASSERT lets one run list every field that moved: a field that grows shifts those after it, so
// the first name reported is usually the cause. The name has to be streamed, since every failure
// comes from the same two source lines.
void check(const FieldCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const FieldCase& c = cases[i];
    EXPECT_EQ(c.offset, c.expected_offset) << c.name;
    EXPECT_EQ(c.size, c.expected_size) << c.name;
  }
}

// These records nest, so one change spreads. Four more bytes in Item would add 138 * 4 = 552 to
// Player, and to Party 4 * 552 for the players, 4 for the cursor item and 1656 * 4 for the goods
// and guild books, 8836 in all. When several sizes fail together, look at the smallest record
// first.
TEST(PartyLayout, RecordSizes) {
  EXPECT_EQ(sizeof(Party), 90680u);
  EXPECT_EQ(sizeof(Player), 6972u);
  EXPECT_EQ(sizeof(TimedEffect), 16u);
  EXPECT_EQ(sizeof(Item), 36u);
  EXPECT_EQ(sizeof(NPCRecord), 76u);
  EXPECT_EQ(sizeof(LocationBeacon), 28u);
}

// The 8-byte expiry sits at 28, which is not a multiple of 8. With 8-byte alignment it would move
// to 32 and the record would grow from 36 to 40, so the packing of the record matters as much as
// the order of its fields.
TEST(PartyLayout, Item) {
  const FieldCase cases[] = {
      FIELD(Item, id, 0, 4),
      FIELD(Item, standard_enchantment, 4, 4),
      FIELD(Item, enchantment_strength, 8, 4),
      FIELD(Item, special_enchantment, 12, 4),
      FIELD(Item, charges, 16, 4),
      FIELD(Item, flags, 20, 4),
      FIELD(Item, equipped_slot, 24, 1),
      FIELD(Item, max_charges, 25, 1),
      FIELD(Item, owner, 26, 1),
      FIELD(Item, reserved_27, 27, 1),
      FIELD(Item, expiry, 28, 8),
  };
  check(cases, std::size(cases));
}

// The listed fields of each of the three records add up to its whole size: the beacon ends at 26 +
// 2 = 28 and the NPC record at 72 + 4 = 76. The 24 bytes of topics are six 4-byte entries.
TEST(PartyLayout, TimedEffectBeaconAndNpc) {
  const FieldCase cases[] = {
      FIELD(TimedEffect, expiry, 0, 8),
      FIELD(TimedEffect, power, 8, 2),
      FIELD(TimedEffect, mastery, 10, 2),
      FIELD(TimedEffect, overlay_id, 12, 2),
      FIELD(TimedEffect, caster, 14, 1),
      FIELD(TimedEffect, flags, 15, 1),
      FIELD(LocationBeacon, expiry, 0, 8),
      FIELD(LocationBeacon, x, 8, 4),
      FIELD(LocationBeacon, y, 12, 4),
      FIELD(LocationBeacon, z, 16, 4),
      FIELD(LocationBeacon, yaw, 20, 2),
      FIELD(LocationBeacon, pitch, 22, 2),
      FIELD(LocationBeacon, map_index, 24, 2),
      FIELD(LocationBeacon, unused, 26, 2),
      FIELD(NPCRecord, name_slot, 0, 4),
      FIELD(NPCRecord, portrait, 4, 4),
      FIELD(NPCRecord, flags, 8, 4),
      FIELD(NPCRecord, experience_needed, 12, 4),
      FIELD(NPCRecord, reputation, 16, 4),
      FIELD(NPCRecord, house, 20, 4),
      FIELD(NPCRecord, profession, 24, 4),
      FIELD(NPCRecord, greeting, 28, 4),
      FIELD(NPCRecord, joins, 32, 4),
      FIELD(NPCRecord, spare, 36, 4),
      FIELD(NPCRecord, topics, 40, 24),
      FIELD(NPCRecord, sex, 64, 4),
      FIELD(NPCRecord, used_today, 68, 4),
      FIELD(NPCRecord, spare2, 72, 4),
  };
  check(cases, std::size(cases));
}

// This table is not walked for gaps as the Party one is. The one-byte bonuses from 0x1A90 to
// 0x1A9A stand two bytes apart, and the byte after each is not listed; PlayerFieldsFollowEachOther
// covers those bytes.
TEST(PartyLayout, Player) {
  const FieldCase cases[] = {
      FIELD(Player, conditions, 0x0000, 20 * 8),
      FIELD(Player, experience, 0x00A0, 8),
      FIELD(Player, name, 0x00A8, 16),
      FIELD(Player, sex, 0x00B8, 1),
      FIELD(Player, player_class, 0x00B9, 1),
      FIELD(Player, face, 0x00BA, 1),
      FIELD(Player, reserved_00BB, 0x00BB, 1),
      FIELD(Player, stats, 0x00BC, 7 * 4),
      FIELD(Player, armor_class_bonus, 0x00D8, 2),
      FIELD(Player, level, 0x00DA, 2),
      FIELD(Player, level_bonus, 0x00DC, 2),
      FIELD(Player, age_bonus, 0x00DE, 2),
      FIELD(Player, timers, 0x00E0, 10 * 4),
      FIELD(Player, skills, 0x0108, 37 * 2),
      FIELD(Player, award_bits, 0x0152, 64),
      FIELD(Player, spells_known, 0x0192, 100),
      FIELD(Player, reserved_01F6, 0x01F6, 30),
      FIELD(Player, items, 0x0214, 138 * 36),
      FIELD(Player, inventory_grid, 0x157C, 126 * 4),
      FIELD(Player, base_resistances, 0x1774, 11 * 2),
      FIELD(Player, resistance_bonuses, 0x178A, 11 * 2),
      FIELD(Player, effects, 0x17A0, 24 * 16),
      FIELD(Player, voice, 0x1920, 4),
      FIELD(Player, voice_before_zombie, 0x1924, 4),
      FIELD(Player, face_before_zombie, 0x1928, 4),
      FIELD(Player, event_counter, 0x192C, 4),
      FIELD(Player, skill_points, 0x1930, 4),
      FIELD(Player, recovery, 0x1934, 2),
      FIELD(Player, reserved_1936, 0x1936, 6),
      FIELD(Player, hit_points, 0x193C, 4),
      FIELD(Player, spell_points, 0x1940, 4),
      FIELD(Player, birth_year, 0x1944, 4),
      FIELD(Player, equipment, 0x1948, 16 * 4),
      FIELD(Player, stat_potions_drunk, 0x1988, 7),
      FIELD(Player, reserved_198F, 0x198F, 191),
      FIELD(Player, spell_book_page, 0x1A4E, 1),
      FIELD(Player, quick_spell, 0x1A4F, 1),
      FIELD(Player, event_bits, 0x1A50, 64),
      FIELD(Player, attack_bonus, 0x1A90, 1),
      FIELD(Player, melee_damage_bonus, 0x1A92, 1),
      FIELD(Player, shooting_bonus, 0x1A94, 1),
      FIELD(Player, ranged_damage_bonus, 0x1A96, 1),
      FIELD(Player, hit_point_bonus, 0x1A98, 1),
      FIELD(Player, spell_point_bonus, 0x1A9A, 1),
      FIELD(Player, expression, 0x1A9C, 2),
      FIELD(Player, expression_time, 0x1A9E, 2),
      FIELD(Player, expression_length, 0x1AA0, 2),
      FIELD(Player, portrait_frame, 0x1AA2, 2),
      FIELD(Player, reserved_1AA4, 0x1AA4, 8),
      FIELD(Player, beacons, 0x1AAC, 5 * 28),
      FIELD(Player, daily_word, 0x1B38, 4),
  };
  check(cases, std::size(cases));
  // Item slot n (1-based) is the Item at 0x01F0 + 36 n.
  Player player;
  // Slot 1 lands on 0x0214, the start of items, and slot 138 ends at 0x157C, where inventory_grid
  // begins.
  for (int n : {1, 2, 126, 138}) {
    // Casting to char pointers makes the difference a count of bytes.
    const auto offset = reinterpret_cast<const char*>(player.item_in_slot(n)) - reinterpret_cast<const char*>(&player);
    EXPECT_EQ(offset, 0x01F0 + 36 * n) << n;
  }
  // Both neighbours of the valid range give null. By the formula, slot 0 would point into
  // spells_known and slot 139 at inventory_grid.
  EXPECT_EQ(player.item_in_slot(0), nullptr);
  EXPECT_EQ(player.item_in_slot(139), nullptr);
}

// The rows must stay in offset order and leave nothing out, reserved bytes included, because the
// loop below adds them up.
TEST(PartyLayout, Party) {
  const FieldCase cases[] = {
      FIELD(Party, field_0000, 0x0000, 4),
      FIELD(Party, eye_level, 0x0004, 4),
      FIELD(Party, height, 0x0008, 4),
      FIELD(Party, eye_level_copy, 0x000C, 4),
      FIELD(Party, height_copy, 0x0010, 4),
      FIELD(Party, radius, 0x0014, 4),
      FIELD(Party, figure_0018, 0x0018, 4),
      FIELD(Party, walk_speed, 0x001C, 4),
      FIELD(Party, turn_rate, 0x0020, 4),
      FIELD(Party, jump_strength, 0x0024, 4),
      FIELD(Party, figure_0028, 0x0028, 4),
      FIELD(Party, game_time, 0x002C, 8),
      FIELD(Party, last_regeneration_time, 0x0034, 8),
      FIELD(Party, bounty_change_time, 0x003C, 5 * 8),
      FIELD(Party, reserved_0064, 0x0064, 40),
      FIELD(Party, restock_time, 0x008C, 85 * 8),
      FIELD(Party, ban_time, 0x0334, 53 * 8),
      FIELD(Party, time_stamps, 0x04DC, 10 * 8),
      FIELD(Party, history_times, 0x052C, 29 * 8),
      FIELD(Party, time_stamps2, 0x0614, 20 * 8),
      FIELD(Party, x, 0x06B4, 4),
      FIELD(Party, y, 0x06B8, 4),
      FIELD(Party, z, 0x06BC, 4),
      FIELD(Party, yaw, 0x06C0, 4),
      FIELD(Party, pitch, 0x06C4, 4),
      FIELD(Party, saved_view, 0x06C8, 5 * 4),
      FIELD(Party, reserved_06DC, 0x06DC, 4),
      FIELD(Party, speed_x, 0x06E0, 4),
      FIELD(Party, speed_y, 0x06E4, 4),
      FIELD(Party, speed_z, 0x06E8, 4),
      FIELD(Party, last_event_facet, 0x06EC, 4),
      FIELD(Party, movement_state, 0x06F0, 3 * 4),
      FIELD(Party, next_hazard_damage_time, 0x06FC, 4),
      FIELD(Party, fall_start_z, 0x0700, 4),
      FIELD(Party, flying, 0x0704, 4),
      FIELD(Party, field_0708, 0x0708, 1),
      FIELD(Party, party_variables, 0x0709, 2),
      FIELD(Party, reserved_070B, 0x070B, 1),
      FIELD(Party, calendar, 0x070C, 7 * 4),
      FIELD(Party, food, 0x0728, 4),
      FIELD(Party, reserved_072C, 0x072C, 8),
      FIELD(Party, gold, 0x0734, 4),
      FIELD(Party, bank_gold, 0x0738, 4),
      FIELD(Party, event_counters, 0x073C, 4 * 4),
      FIELD(Party, reserved_074C, 0x074C, 4),
      FIELD(Party, bounty_monster, 0x0750, 5 * 2),
      FIELD(Party, bounty_killed, 0x075A, 5 * 2),
      FIELD(Party, days_without_rest, 0x0764, 1),
      FIELD(Party, quest_bits, 0x0765, 64),
      FIELD(Party, reserved_07A5, 0x07A5, 16),
      FIELD(Party, arena_state, 0x07B5, 1),
      FIELD(Party, arena_wins, 0x07B6, 4),
      FIELD(Party, artifacts_found, 0x07BA, 29),
      FIELD(Party, reserved_07D7, 0x07D7, 39),
      FIELD(Party, autonote_bits, 0x07FE, 86),
      FIELD(Party, permutation, 0x0854, 32),
      FIELD(Party, card_game_results, 0x0874, 2 * 4),
      FIELD(Party, turn_based, 0x087C, 4),
      FIELD(Party, reserved_0880, 0x0880, 4),
      FIELD(Party, mode_bits, 0x0884, 4),
      FIELD(Party, new_game_field, 0x0888, 4),
      FIELD(Party, effects, 0x088C, 20 * 16),
      FIELD(Party, players, 0x09CC, 4 * 6972),
      FIELD(Party, hired_npcs, 0x76BC, 2 * 76),
      FIELD(Party, cursor_item, 0x7754, 36),
      FIELD(Party, flags, 0x7778, 4),
      FIELD(Party, standard_goods, 0x777C, 636 * 36),
      FIELD(Party, special_goods, 0xD0EC, 636 * 36),
      FIELD(Party, guild_books, 0x12A5C, 384 * 36),
      FIELD(Party, reserved_1605C, 0x1605C, 24),
      FIELD(Party, hired_npc_name_buffers, 0x16074, 2 * 100),
      FIELD(Party, armageddon_ticks, 0x1613C, 4),
      FIELD(Party, armageddon_level, 0x16140, 4),
      FIELD(Party, turn_recovery, 0x16144, 16),
      FIELD(Party, theft_marks, 0x16154, 53 * 4),
      FIELD(Party, fine, 0x16228, 4),
      FIELD(Party, indoor_light, 0x1622C, 3 * 4),
  };
  check(cases, std::size(cases));
  // The fields follow each other without a gap and end with the record.
  size_t end = 0;
  // Uses the expected numbers, which check() has already tied to the real ones. For example,
  // game_time at 0x002C with 8 bytes ends at 0x0034, where last_regeneration_time starts.
  for (const FieldCase& c : cases) {
    EXPECT_EQ(c.expected_offset, end) << c.name;
    end = c.expected_offset + c.expected_size;
  }
  // Catches bytes after the last row, such as a new field at the end that was not added to the
  // table.
  EXPECT_EQ(end, sizeof(Party));
  // The second follower slot and its name buffer.
  EXPECT_EQ(offsetof(Party, hired_npcs) + sizeof(NPCRecord), 0x7708u);
  // The table fixes only the 200 bytes of both buffers together; this ties kHiredNameSize to 100.
  EXPECT_EQ(offsetof(Party, hired_npc_name_buffers) + Party::kHiredNameSize, 0x160D8u);
}

// The trait is false when a type has padding, but also when it holds a float or is not trivially
// copyable, so a failure here need not mean a gap.
TEST(PartyLayout, PlayerFieldsFollowEachOther) {
  // Named and reserved fields cover the record without a gap (no padding anywhere).
  EXPECT_TRUE(std::has_unique_object_representations_v<Player>);
  EXPECT_TRUE(std::has_unique_object_representations_v<Item>);
  EXPECT_TRUE(std::has_unique_object_representations_v<TimedEffect>);
  EXPECT_TRUE(std::has_unique_object_representations_v<NPCRecord>);
}

}  // namespace
