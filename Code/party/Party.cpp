/*
 * Defines the one global `party` record, the state kept beside it, and the operations on its
 * items, effects, members, hired NPCs, food and gold. A static initialiser fills the record before
 * main. After that, `write_to` and `read_from` move it as one raw block of bytes, so its memory
 * layout is also its stored layout. Pointers into the record, such as `hired_npc_names`, therefore
 * live outside it and are rebuilt after a read.
 */
#include "party/Party.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/input/Mouse.h"
#include "engine/sound/Sound.h"

static_assert(std::endian::native == std::endian::little, "the stored records are little-endian");
// Trivially copyable lets `write_to` and `read_from` use memcpy; standard layout keeps the
// offsetof checks below well defined.
static_assert(std::is_trivially_copyable_v<Party> && std::is_standard_layout_v<Party>);
// No padding anywhere: every byte of these records is a field or a reserved range.
static_assert(std::has_unique_object_representations_v<Item>);
static_assert(std::has_unique_object_representations_v<TimedEffect>);
static_assert(std::has_unique_object_representations_v<LocationBeacon>);
static_assert(std::has_unique_object_representations_v<NPCRecord>);
static_assert(std::has_unique_object_representations_v<Player>);

// Documented offsets (a full table is checked by the tests).
static_assert(offsetof(Item, expiry) == 28);
// A field moved or resized in the header would make stored bytes land in the wrong fields, so the
// build stops here instead.
static_assert(offsetof(Player, items) == 0x0214 && offsetof(Player, effects) == 0x17A0 &&
              offsetof(Player, beacons) == 0x1AAC && offsetof(Player, daily_word) == 0x1B38);
static_assert(offsetof(Party, eye_level) == 0x0004 && offsetof(Party, eye_level_copy) == 0x000C &&
              offsetof(Party, walk_speed) == 0x001C && offsetof(Party, speed_x) == 0x06E0 &&
              offsetof(Party, speed_z) == 0x06E8 && offsetof(Party, fall_start_z) == 0x0700);
static_assert(offsetof(Party, game_time) == 0x002C && offsetof(Party, effects) == 0x088C &&
              offsetof(Party, players) == 0x09CC && offsetof(Party, hired_npcs) == 0x76BC &&
              offsetof(Party, cursor_item) == 0x7754 && offsetof(Party, guild_books) == 0x12A5C &&
              offsetof(Party, hired_npc_name_buffers) == 0x16074 &&
              offsetof(Party, indoor_light) == 0x1622C);

Party party;
// Members are numbered from 1: entry 0 is null, and entry 1 is `players[0]`.
Player* const player_slots[Party::kMembers + 1] = {nullptr, &party.players[0], &party.players[1],
                                                   &party.players[2], &party.players[3]};
int active_player = 0;
// Null marks an empty slot; otherwise the entry points at that slot's name buffer inside `party`.
const char* hired_npc_names[Party::kHiredNpcs] = {nullptr, nullptr};
int32_t food_icon_animation_time = 0;
int32_t gold_icon_animation_time = 0;

namespace {

// Runs the program-start set-up of `party` right after its construction (same file, so in order).
const bool party_initialised = [] {
  party.init_static();
  return true;
}();

}  // namespace

void Item::reset() {
  id = 0;
  standard_enchantment = 0;
  enchantment_strength = 0;
  special_enchantment = 0;
  charges = 0;
  flags = 0;
  equipped_slot = 0;
  owner = 0;
  expiry = 0;
}

// The enchantment still holds at the expiry moment itself: with expiry 1000 it stays at now 1000
// and goes at 1001. Items without the temporary flag keep their enchantments whatever `expiry`
// says.
void Item::expire_temporary_enchantment(int64_t now) {
  if ((flags & ITEM_TEMPORARY_ENCHANTMENT) && now > expiry) {
    standard_enchantment = 0;
    special_enchantment = 0;
    flags &= ~ITEM_TEMPORARY_ENCHANTMENT;
  }
}

void TimedEffect::reset() {
  expiry = 0;
  power = 0;
  mastery = 0;
  caster = 0;
  flags = 0;
}

// A new cast never shortens a running effect, but its mastery and power replace the old ones even
// when weaker. Expiry 500 with power 10, given expiry 300 with power 4, becomes expiry 500 with
// power 4.
void TimedEffect::apply(int64_t new_expiry, int new_mastery, int new_power, int new_overlay, int new_caster) {
  if (new_expiry > expiry) expiry = new_expiry;
  mastery = static_cast<uint16_t>(new_mastery);
  power = static_cast<uint16_t>(new_power);
  overlay_id = static_cast<uint16_t>(new_overlay);
  caster = static_cast<uint8_t>(new_caster);
}

// Returns 1 just once, on the call that ends the effect; expiry 0 means not running, so later
// calls return 0.
int TimedEffect::expire(int64_t now) {
  if (expiry == 0 || expiry >= now) return 0;
  expiry = 0;
  power = 0;
  mastery = 0;
  overlay_id = 0;
  return 1;
}

Player::Player() {
  for (Item& item : items) item.reset();
  reset_effects();
}

void Player::reset_effects() {
  for (TimedEffect& effect : effects) effect.reset();
}

// Any face outside 8-19 counts as human.
Race Player::get_race() const {
  if (face >= 8 && face <= 11) return RACE_ELF;
  if (face >= 12 && face <= 15) return RACE_DWARF;
  if (face >= 16 && face <= 19) return RACE_GOBLIN;
  return RACE_HUMAN;
}

bool Player::is_female() const {
  switch (voice) {
    case 4: case 5: case 6: case 7: case 10: case 11: case 14: case 15: case 18: case 19:
    case 21: case 24:
      return true;
    default:
      return false;
  }
}

// The sex follows `voice`, through `is_female`, so `voice` must be set before this call.
void Player::set_sex_from_face() { sex = is_female() ? 1 : 0; }

// Slots count from 1, so slot 1 is `items[0]`; 0 or a number past the end gives null.
Item* Player::item_in_slot(int slot_number) {
  if (slot_number < 1 || slot_number > kItemSlots) return nullptr;
  return &items[slot_number - 1];
}

const Item* Player::item_in_slot(int slot_number) const {
  if (slot_number < 1 || slot_number > kItemSlots) return nullptr;
  return &items[slot_number - 1];
}

// Compares addresses, not contents: a copy of a member gives 0.
int Player::slot_number() const {
  for (int slot = 1; slot <= Party::kMembers; ++slot)
    if (player_slots[slot] == this) return slot;
  return 0;
}

void Party::init_static() {
  for (TimedEffect& effect : effects) effect.reset();
  for (Player& member : players) member = Player();
  cursor_item.reset();
  for (Item& item : standard_goods) item.reset();
  for (Item& item : special_goods) item.reset();
  for (Item& item : guild_books) item.reset();
  set_defaults();
  for (float& value : indoor_light) value = 255.0f;
}

// Restores movement values, position and view, and ends the effects of party and members; items,
// gold and food are left alone.
void Party::set_defaults() {
  field_0000 = 25;
  height = 120;
  radius = 37;
  figure_0018 = 25;
  walk_speed = 384;
  turn_rate = 90;
  jump_strength = 5;
  figure_0028 = 0;
  x = y = z = 0;
  yaw = 0;
  pitch = 0;
  speed_z = 0;
  fall_start_z = 0;
  field_0708 = 15;
  for (Player& member : players) member.reset_effects();
  for (TimedEffect& effect : effects) effect.reset();
}

void Party::write_to(std::span<uint8_t, kSize> out) const { std::memcpy(out.data(), this, kSize); }

// A wrong size is refused before anything is changed.
bool Party::read_from(std::span<const uint8_t> bytes) {
  if (bytes.size() != kSize) return false;
  std::memcpy(static_cast<void*>(this), bytes.data(), kSize);
  // A damaged file must not leave a name without its end: the names are printed as texts.
  for (Player& member : players) member.name[sizeof(member.name) - 1] = 0;
  for (auto& buffer : hired_npc_name_buffers) buffer[kHiredNameSize - 1] = 0;
  // The name pointers refer to the global record, so reading into another Party leaves them as
  // they are.
  if (this == &party) relink_hired_npc_names();
  return true;
}

// An empty or null name clears the slot. `name` must not point into this slot's own buffer, which
// is zeroed before the copy.
void Party::set_hired_npc(int slot, const NPCRecord& record, const char* name) {
  if (slot < 0 || slot >= kHiredNpcs) return;
  if (!name || !name[0]) {
    clear_hired_npc(slot);
    return;
  }
  hired_npcs[slot] = record;
  hired_npcs[slot].name_slot = 0;
  for (int i = 0; i < kHiredNameSize; ++i) hired_npc_name_buffers[slot][i] = 0;
  // Stops one byte short, so a longer name is cut and the last byte stays zero.
  for (int i = 0; i < kHiredNameSize - 1 && name[i]; ++i) hired_npc_name_buffers[slot][i] = name[i];
  if (this == &party) hired_npc_names[slot] = party.hired_npc_name_buffers[slot];
}

void Party::clear_hired_npc(int slot) {
  if (slot < 0 || slot >= kHiredNpcs) return;
  hired_npcs[slot] = NPCRecord();
  for (int i = 0; i < kHiredNameSize; ++i) hired_npc_name_buffers[slot][i] = 0;
  if (this == &party) hired_npc_names[slot] = nullptr;
}

// Needed after the record's bytes are replaced: a buffer starting with a zero byte means an empty
// slot and gives null.
void relink_hired_npc_names() {
  for (int slot = 0; slot < Party::kHiredNpcs; ++slot) {
    hired_npc_names[slot] =
        party.hired_npc_name_buffers[slot][0] ? party.hired_npc_name_buffers[slot] : nullptr;
  }
}

void clear_held_item() {
  party.cursor_item = Item{};
  if (mouse) mouse->show_arrow_unless_targeting();
}

void Party::set_food(int32_t n) {
  food = n;
  food_icon_animation_time = 0;
}

// Food stops at zero: taking 5 from 3 leaves 0. The subtraction is done in 64 bits so it can't
// overflow.
void Party::take_food(int32_t n) {
  food = food - int64_t{n} < 0 ? 0 : static_cast<int32_t>(food - int64_t{n});
  food_icon_animation_time = 0;
}

// The sum is held to the int32 range, so adding 5 to INT32_MAX - 1 gives INT32_MAX instead of
// wrapping.
void Party::add_food(int32_t n) {
  const int64_t sum = int64_t{food} + n;
  food = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
  food_icon_animation_time = 0;
}

void Party::set_gold(int32_t n) {
  gold = n;
  gold_icon_animation_time = 0;
  sound_system.play_sound(200, 0, 0, -1, 0, 0, 0, 0);
}

// Taking more than there is leaves 0: 100 minus 150 gives 0. A negative `n` adds gold, capped at
// INT32_MAX.
void Party::take_gold(int32_t n) {
  gold = gold < n ? 0 : static_cast<int32_t>(int64_t{gold} - n > INT32_MAX ? INT32_MAX : int64_t{gold} - n);
  gold_icon_animation_time = 0;
  sound_system.play_sound(200, 0, 0, -1, 0, 0, 0, 0);
}
