// The stored layout of the actor and decoration records, the object ids and the record-level
// operations: reset, the animation chosen from the AI state.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "creatures/Actor.h"

namespace {

// Pins the creature records to fixed byte positions and checks the operations that work on a
// single record. The layout tests build tables of actual against expected offsets and sizes
// through one macro and pass them to a shared checker, so a moved or resized member is reported by
// name. The other tests fill records by hand and check raw copies, object id packing, reset, and
// which AI states and effects stop a monster from acting. No level or party is set up, and each
// test makes its own records.
struct FieldCase {
  const char* name;
  size_t offset, size;
  size_t expected_offset, expected_size;
};

// Takes the offset and size from the compiler and the expected pair from the table. The
// stringified name, such as "Actor::flags", is what a failure prints.
#define FIELD(Type, member, off, width) \
  FieldCase { #Type "::" #member, offsetof(Type, member), sizeof(Type::member), off, width }

// Uses EXPECT rather than ASSERT, so one run lists every displaced field; a single inserted member
// usually shifts all those after it.
void check(const FieldCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(cases[i].offset, cases[i].expected_offset) << cases[i].name;
    EXPECT_EQ(cases[i].size, cases[i].expected_size) << cases[i].name;
  }
}

TEST(CreatureRecords, ActorLayout) {
  // The last row ends exactly here: reserved_824 starts at 824 and is 12 bytes long, giving 836.
  EXPECT_EQ(sizeof(Actor), 836u);
  const FieldCase cases[] = {
      FIELD(Actor, name, 0, 32),          FIELD(Actor, npc_id, 32, 2),
      FIELD(Actor, flags, 36, 4),         FIELD(Actor, hit_points, 40, 2),
      FIELD(Actor, monster, 44, 88),      FIELD(Actor, race_id, 134, 2),
      FIELD(Actor, radius, 136, 2),       FIELD(Actor, height, 138, 2),
      FIELD(Actor, move_speed, 140, 2),   FIELD(Actor, x, 142, 2),
      FIELD(Actor, y, 144, 2),            FIELD(Actor, z, 146, 2),
      FIELD(Actor, velocity_x, 148, 2),   FIELD(Actor, velocity_z, 152, 2),
      FIELD(Actor, yaw, 154, 2),          FIELD(Actor, pitch, 156, 2),
      FIELD(Actor, sector, 158, 2),       FIELD(Actor, action_length, 160, 2),
      FIELD(Actor, start_x, 162, 2),      FIELD(Actor, start_z, 166, 2),
      FIELD(Actor, second_x, 168, 2),     FIELD(Actor, tether, 174, 2),
      FIELD(Actor, ai_state, 176, 2),     FIELD(Actor, animation, 178, 2),
      FIELD(Actor, carried_item, 180, 2), FIELD(Actor, action_time, 184, 4),
      FIELD(Actor, sprite_groups, 188, 16), FIELD(Actor, sound_ids, 204, 8),
      FIELD(Actor, effects, 212, 352),    FIELD(Actor, items, 564, 144),
      FIELD(Actor, group, 708, 4),        FIELD(Actor, ally_class, 712, 4),
      FIELD(Actor, schedule, 716, 96),    FIELD(Actor, summoner_id, 812, 4),
      FIELD(Actor, last_attacker, 816, 4), FIELD(Actor, name_number, 820, 4),
      FIELD(Actor, reserved_824, 824, 12),
  };
  check(cases, std::size(cases));
  // Within the monster copy: the live hostility and recovery.
  EXPECT_EQ(offsetof(Actor, monster) + offsetof(MonsterInfo, hostility), 44u + 17u);
  // The monster copy starts at 44, so its recovery lies at byte 124 of the actor. A change inside
  // MonsterInfo can therefore break this layout too.
  EXPECT_EQ(offsetof(Actor, monster) + offsetof(MonsterInfo, recovery), 44u + 80u);
}

TEST(CreatureRecords, DecorationAndScheduleLayout) {
  EXPECT_EQ(sizeof(Decoration), 32u);
  EXPECT_EQ(sizeof(ActorScheduleEntry), 12u);
  const FieldCase cases[] = {
      FIELD(Decoration, kind, 0, 2),          FIELD(Decoration, flags, 2, 2),
      FIELD(Decoration, x, 4, 4),             FIELD(Decoration, y, 8, 4),
      FIELD(Decoration, z, 12, 4),            FIELD(Decoration, yaw, 16, 4),
      FIELD(Decoration, event_id2, 20, 2),    FIELD(Decoration, event_id, 22, 2),
      FIELD(Decoration, trigger_radius, 24, 2), FIELD(Decoration, direction_degrees, 26, 2),
      FIELD(Decoration, event_variable, 28, 2), FIELD(Decoration, sound_countdown, 30, 2),
      FIELD(ActorScheduleEntry, flags, 6, 1), FIELD(ActorScheduleEntry, movement, 8, 1),
      FIELD(ActorScheduleEntry, start_hour, 9, 1),
  };
  check(cases, std::size(cases));
}

// A record written out byte for byte and read back into a fresh record is the same record.
TEST(CreatureRecords, RecordsSurviveAByteCopy) {
  Actor a;
  std::strcpy(a.name, "Goblin");
  a.flags = ACTOR_HOSTILE | ACTOR_AWARE;
  a.monster.id = 7;
  a.monster.hostility = 4;
  a.x = -1234;
  a.yaw = 2047;
  // Needs more than 32 bits, so an expiry narrowed to 32 bits would fail the check below.
  a.effects[ACTOR_BUFF_AFRAID].expiry = 0x123456789ll;
  a.items[3].id = 197;
  a.schedule[7].start_hour = 23;
  a.name_number = 9;
  std::vector<uint8_t> bytes(sizeof(Actor));
  std::memcpy(bytes.data(), &a, sizeof a);
  Actor b;
  std::memcpy(&b, bytes.data(), sizeof b);
  // Compares padding as well as members; this holds because the copy into b overwrote all its
  // bytes.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(int64_t{b.effects[ACTOR_BUFF_AFRAID].expiry}, 0x123456789ll);
  // name_number starts at byte 820, and a little-endian machine stores its low byte first.
  EXPECT_EQ(bytes[820], 9);

  Decoration d;
  d.kind = 12;
  d.flags = DECORATION_FLAG_TRIGGERED | DECORATION_FLAG_HIDDEN;
  d.event_id2 = 20;
  d.sound_countdown = 640;
  Decoration e;
  std::memcpy(&e, &d, sizeof d);
  EXPECT_EQ(std::memcmp(&d, &e, sizeof d), 0);
  d.clear();
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.flags, 0);
  EXPECT_EQ(d.event_id2, 0);
}

TEST(CreatureRecords, ObjectIds) {
  // An id is the index times 8 plus the kind, and the party's kind is 4 with index 0.
  EXPECT_EQ(PARTY_OBJECT_ID, 4);
  EXPECT_EQ(make_object_id(OBJECT_ID_PARTY, 1), 12);  // the first member's shooting point
  EXPECT_EQ(member_aim_id(1), 12);
  // Aim ids count members from 1: 4 * 8 + 4 = 36.
  EXPECT_EQ(member_aim_id(4), 36);
  EXPECT_EQ(member_source_id(1), PARTY_OBJECT_ID);     // as stored: member 1 reads as 4
  // Source ids count members from 0: 3 * 8 + 4 = 28. Mixing the two forms names the wrong member.
  EXPECT_EQ(member_source_id(4), 28);
  // Member 3 is stored as 2 * 8 + 4 = 20, and decoding adds the one back.
  EXPECT_EQ(source_id_member(member_source_id(3)), 3);
  EXPECT_EQ(actor_object_id(499), 499 * 8 + 3);
  EXPECT_EQ(object_id_kind(actor_object_id(17)), OBJECT_ID_ACTOR);
  // 17 * 8 + 3 = 139; the low three bits give kind 3 and the rest gives 17.
  EXPECT_EQ(object_id_index(actor_object_id(17)), 17);
  EXPECT_EQ(object_id_kind(decoration_object_id(2999)), OBJECT_ID_DECORATION);
  EXPECT_EQ(object_id_kind(world_object_id(5)), OBJECT_ID_WORLD_OBJECT);
}

TEST(CreatureRecords, ResetKeepsTheMonsterAndItems) {
  Actor a;
  EXPECT_EQ(a.radius, 32);
  EXPECT_EQ(a.height, 128);
  EXPECT_EQ(a.move_speed, 200);
  EXPECT_EQ(a.tether, 256);
  a.monster.id = 5;
  a.hit_points = 30;
  a.items[2].id = 100;
  a.sound_ids[1] = 77;
  // Sets every bit, so a flag that survived the reset would show.
  a.flags = 0xFFFFFFFF;
  a.ai_state = ACTOR_DEAD;
  a.summoner_id = 12;
  a.name_number = 3;
  a.effects[ACTOR_BUFF_CHARM].expiry = 99;
  a.second_x = 5;
  a.tether = 3;
  a.reset();
  EXPECT_EQ(a.monster.id, 5);
  EXPECT_EQ(a.hit_points, 30);
  EXPECT_EQ(a.items[2].id, 100);
  EXPECT_EQ(a.sound_ids[1], 77);
  EXPECT_EQ(a.flags, 0u);
  EXPECT_EQ(a.ai_state, ACTOR_STANDING);
  EXPECT_EQ(a.summoner_id, 0u);
  EXPECT_EQ(a.name_number, 0u);
  EXPECT_EQ(int64_t{a.effects[ACTOR_BUFF_CHARM].expiry}, 0);
  EXPECT_EQ(a.second_x, 0);
  // Reset restores the tether to its starting value instead of zeroing it.
  EXPECT_EQ(a.tether, 256);
}

// Acting and being defeated are separate questions: a paralyzed monster can't act yet isn't
// defeated, while a stoned one counts as both.
TEST(CreatureRecords, AbilityToActAndDefeat) {
  struct Case {
    int16_t state;
    int buff;  // -1 none
    bool acts, defeated;
  } cases[] = {
      {ACTOR_STANDING, -1, true, false},     {ACTOR_PURSUING, -1, true, false},
      {ACTOR_DYING, -1, false, true},        {ACTOR_DEAD, -1, false, true},
      {ACTOR_REMOVED, -1, false, true},      {ACTOR_SUMMONED, -1, false, true},
      {ACTOR_DISABLED, -1, false, true},     {ACTOR_RESURRECTING, -1, true, false},
      {ACTOR_STANDING, ACTOR_BUFF_STONED, false, true},
      {ACTOR_STANDING, ACTOR_BUFF_PARALYZED, false, false},
      {ACTOR_STANDING, ACTOR_BUFF_SLOWED, true, false},
  };
  for (const Case& c : cases) {
    Actor a;
    a.ai_state = c.state;
    // A nonzero expiry alone makes the effect count; no game clock is set here.
    if (c.buff >= 0) a.effects[c.buff].expiry = 1000;
    EXPECT_EQ(a.can_act(), c.acts) << c.state << " " << c.buff;
    EXPECT_EQ(a.is_defeated(), c.defeated) << c.state << " " << c.buff;
  }
}

}  // namespace
