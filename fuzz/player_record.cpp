// Fuzz target: a party member's record as a saved game brings it. The input's first 6972 bytes
// are the record (a shorter input is padded with zeros); the bytes after it give the game time,
// the random seed, the active member and the NPCs travelling with the party. The record is put
// into the first two party slots and goes, with the demo item table and the demo item pictures,
// through every getter of the character rules, every roll, the resistance and recovery figures,
// stealing, the conditions, damage, special attacks, healing, a full rest, the inventory
// operations and the paper doll's queries; then the character screen over it: the pack and the
// doll drawn (and stamped), clicks over every pack cell and over the doll with and without an item
// held, items held and used on the member, and equipping by every kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "creatures/SpellQueue.h"
#include "datagen/game_tables.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "interface/CharacterScreen.h"
#include "interface/HeldItemUse.h"
#include "interface/UiActionQueue.h"
#include "interface/UiWindow.h"
#include "fuzz_support.h"
#include "interface/PaperDoll.h"
#include "party/ItemTable.h"
#include "party/LoadSave.h"
#include "party/NPCTable.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "party/TextTable.h"
#include "plat/random.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

// The parameters after the record.
struct Tail {
  int64_t game_time = 0;
  uint32_t seed = 0;
  uint8_t active = 0;
  uint64_t professions = 0;  // bit p % 64: profession p travels with the party
  int32_t reputation = 0;
};

template <typename T>
void take(const uint8_t*& at, const uint8_t* end, T* out) {
  if (end - at < static_cast<ptrdiff_t>(sizeof(T))) return;
  std::memcpy(out, at, sizeof(T));
  at += sizeof(T);
}

// The demo item table, game texts and item pictures, loaded once and kept.
void load_demo_data() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string items = datagen::items_table();
  item_table.load_items(table_text_copy(items.data(), items.size(), "items"));
  const std::string texts = datagen::global_text_table();
  load_global_text(table_text_copy(texts.data(), texts.size(), "global"));
  std::vector<datagen::LodItem> icons;
  for (const datagen::NamedTexture& t : datagen::make_item_pictures())
    icons.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});
  // The character screen's art: the dolls' bodies and the worn items' pictures; "pending" stands
  // for a picture the archive lacks (a face outside the 25), as in the game's archive.
  for (datagen::NamedEntry& e : datagen::make_interface_art()) icons.push_back({e.name, std::move(e.entry), 0, 0});
  icons.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture()), 0, 0});
  static const std::vector<uint8_t> archive = datagen::make_data_archive({{"icons", icons}});
  static fuzz_support::MemoryFile file("icons.lod", archive);
  if (!icons_archive.open_icons("icons.lod")) std::abort();
}

// Keeps the answers alive (each taken on its own: the sum of two answers may not fit an int).
volatile uint64_t sum = 0;
template <typename... T>
void use(T... values) {
  uint64_t s = 0;
  ((s += static_cast<uint64_t>(static_cast<int64_t>(values))), ...);
  sum = sum + s;
}

void getters(const Player& p) {
  for (int a = -2; a <= 50; ++a) {
    use(p.get_item_bonus(a, false), p.get_item_bonus(a, true));
    use(p.get_effect_bonus(a), p.get_skill_bonus(a));
    use(p.get_base_stat(a), p.get_actual_stat(a));
    use(p.get_base_resistance(a), p.get_resistance(a));
  }
  for (int s = -2; s <= 40; ++s) {
    use(p.get_skill(s));
    use(p.has_skill_or_say(s));
  }
  use(p.get_base_level(), p.get_actual_level(), p.get_age(), p.get_actual_age());
  use(p.get_item_special_percent(17), p.get_item_special_percent(24), p.get_item_special_percent(3));
  use(p.get_athletics_bonus(), p.get_meditation_bonus());
  use(p.get_trade_value(), p.get_perception_value(), p.get_disarm_value(), p.get_learning_bonus());
  use(p.has_stealing(), p.worst_condition(), p.can_act());
  for (int id : {-1, 0, 1, 64, 135, 500, 799, 800}) {
    Item item;
    item.id = id;
    use(p.can_identify_item(item), p.can_repair_item(item), p.can_use_artifact(id));
  }
  for (int slot = -1; slot <= 17; ++slot) {
    use(p.has_item_in_slot(slot), p.get_slot_equip_kind(slot), p.get_slot_skill(slot));
    use(p.has_item_id_equipped(64, slot), p.has_item_id_equipped(500, slot));
  }
  use(p.is_unarmed(), p.has_equipped_special(25), p.equips_only_blasters());
  use(p.get_attack(false), p.get_attack(true), p.get_shooting());
  const int melee_min = p.get_melee_damage_min(), melee_max = p.get_melee_damage_max();
  const int ranged_min = p.get_ranged_damage_min(), ranged_max = p.get_ranged_damage_max();
  if (melee_min < 1 || melee_max < 1 || ranged_min < 0 || ranged_max < 0) std::abort();
  use(std::strlen(p.get_melee_damage_text()), std::strlen(p.get_ranged_damage_text()));
  use(p.get_recovery(false), p.get_recovery(true));
  if (p.get_recovery(false) < 0 || p.get_recovery(true) < 0) std::abort();
  use(p.can_train_level(), p.get_level_text_colour());
  if (p.get_max_health() < 1 || p.get_max_magic() < 0) std::abort();
  if (p.get_base_armor_class() < 0 || p.get_armor_class() < 0) std::abort();
  for (int t = -1; t <= 36; ++t) use(p.can_be_class(t, true), p.can_be_class(t, false));
  for (int cell = -1; cell <= 126; ++cell) use(p.item_at_cell(cell));
  for (int cell : {-1, 0, 12, 13, 69, 97, 125, 126}) use(p.item_fits_at_cell(cell, 3));
  use(p.find_free_item_slot());
}

void rolls(const Player& p) {
  for (int monster : {0, 1, 23, 26, 50, 212, 70}) {
    use(p.roll_melee_damage(false, false, monster), p.roll_melee_damage(true, true, monster));
    use(p.roll_ranged_damage(monster));
    if (p.roll_melee_damage(false, false, monster) < 1) std::abort();
  }
  for (int kind = -1; kind <= 10; ++kind)
    for (int damage : {-5, 0, 1, 17, 1000000}) {
      const int after = p.apply_resistance(kind, damage);
      if (damage > 0 && (after > damage || after < 0)) std::abort();
    }
  int difficulty = 0;
  for (int i = 0; i < 4; ++i) use(p.steal_from_shop(&p.items[i], i, 3 - i, i & 1, &difficulty), difficulty);
  use(p.steal_from_shop(nullptr, 0, 0, false, nullptr));
}

void changes(Player& p) {
  Player copy = p;
  for (int c = -1; c <= 19; ++c) {
    use(p.set_condition(c, (c & 1) != 0));
    use(p.cure_condition_if_recent(c, c * 1000));
  }
  p = copy;
  for (int kind = -1; kind <= 24; ++kind) {
    Item attacker[2];
    attacker[1].id = 7;
    use(p.receive_special_attack(kind, kind == 20 ? attacker : nullptr));
    use(p.receive_special_attack(kind, attacker));
  }
  p = copy;
  for (int damage : {0, 3, 40, 100000}) use(p.receive_damage(damage, damage % 9));
  p.heal(5);
  p.heal(1000000);
  p = copy;
  party.rest_and_recover();
  p = copy;
}

void inventory(Player& p) {
  for (int id : {3, 20, 70, 9, 0, -1, 604}) {
    use(p.add_item_by_id(-1, id));
    use(p.add_item_by_id(13, id));
    Item item;
    item.id = id;
    use(p.add_item(-1, item));
    use(p.put_item_at_cell(id & 127, item));
    p.equip_new_item(id);
  }
  for (int slot : {-1, 0, 5, 125, 126}) use(p.place_slot_at_cell(slot, 40));
  for (int cell = -1; cell <= 126; ++cell) p.remove_item_at_cell(cell);
  for (int i = 0; i < 3; ++i) {
    Item item;
    item.id = 70 + i;
    use(addItem(item));
  }
  use(party_carries_item(70), party_wears_item_604(0), party_wears_item_604(1));
  // The paper doll's queries over the record's grid and equipment.
  use(doll_body_type(p), party_has_body_group(0), party_has_body_group(1));
  for (int b = -1; b <= 4; ++b) use(party_has_body_type(b));
  char name[32];
  for (int s = 0; s < kEquipSlots; ++s)
    if (const Item* worn = p.equipped_item(s))
      for (int piece = 0; piece < 3; ++piece) use(item_doll_picture_name(name, sizeof name, worn->id, 4, piece));
  for (int id : {0, 3, 70, 604}) use(player_has_item(id, 1, true), player_has_item(id, 5, false));
  use(party.total_experience_thousands());
}

// The character screen over the first member: drawn, clicked cell by cell and over the doll,
// with the pointer empty and holding items of every use.
void character_screen() {
  static std::vector<uint16_t> frame(640 * 480);
  static CLockSet locks;
  static CMouse pointer{locks};
  pointer.initialised = true;
  mouse = &pointer;
  screen.pixels = frame.data();
  screen.pixels_pitch = 640;
  screen.nest_2d = 1;
  screen.ResetClipRect();
  if (!screen.zbuffer) screen.AllocZBuffer();
  const int saved_active = active_player;
  const int32_t saved_state = ui_state;
  auto draw = [&] {
    screen.ClearZBuffer();
    draw_inventory(1);
    draw_paper_doll(1);
    draw_jewellery_view(1);
  };
  auto point = [&](int x, int y) {
    pointer.x = x;
    pointer.y = y;
  };
  active_player = 1;
  draw();
  for (int cell = 0; cell < 126; cell += 5) {
    point(14 + (cell % 14) * 32 + 16, 17 + (cell / 14) * 32 + 16);
    inventory_click();  // takes, then drops or swaps
    inventory_click();
  }
  draw();
  for (int y = 10; y < 345; y += 47)
    for (int x = 480; x < 640; x += 37) {
      point(x, y);
      paper_doll_click();  // takes off what the point shows
      draw();
      paper_doll_click();  // and puts it back on (or where it fits)
    }
  // Items held and used on the member: reagents, potions, a scroll, a book, a message scroll, the
  // calendar gift, food, and worn kinds put on through the doll.
  for (int id : {160, 161, 162, 222, 228, 252, 264, 271, 303, 401, 498, 700, 616, 630, 632, 646, 1, 2, 3, 20, 30, 45,
                 47, 52, 55, 60, 70, 75, 90, 135, 604, -1, 9999}) {
    party.cursor_item = Item();
    party.cursor_item.id = id;
    party.cursor_item.standard_enchantment = id & 15;
    use_held_item_on_character(1);
    point(560, 150);
    paper_doll_click();
    point(620, 200);
    paper_doll_click();
    for (int kind = -1; kind <= 13; ++kind) equip_held_item_by_kind(kind);
    draw();
  }
  active_player = 5;  // out of range: nothing
  equip_held_item_by_kind(3);
  paper_doll_click();
  active_player = saved_active;
  ui_state = saved_state;
  party.cursor_item = Item();
  spell_queue = SpellQueue{};
  reset_ui_windows();
  ui_action_queue.clear();
  ui_action_queue_next.clear();
  mouse = nullptr;
  screen.pixels = nullptr;
  screen.pixels_pitch = 0;
  screen.nest_2d = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  load_demo_data();
  party.init_static();

  std::unique_ptr<Player> record = std::make_unique<Player>();
  const size_t record_bytes = size < sizeof(Player) ? size : sizeof(Player);
  if (record_bytes) std::memcpy(static_cast<void*>(record.get()), data, record_bytes);
  Tail tail;
  const uint8_t* at = data + record_bytes;
  const uint8_t* end = data + size;
  take(at, end, &tail.game_time);
  take(at, end, &tail.seed);
  take(at, end, &tail.active);
  take(at, end, &tail.professions);
  take(at, end, &tail.reputation);

  party.game_time = tail.game_time;
  plat::crt_srand(tail.seed);
  active_player = tail.active % 6;  // 0 none, 1-4, and 5 out of range
  // The professions' bits put NPCs of those professions with the party (bit 63 the familiar);
  // the reputation is the indoor level's standing.
  for (int k = 0; k < kNpcRecords; ++k) game_npcs[k] = NPCRecord();
  for (int bit = 0; bit < 63; ++bit)
    if ((tail.professions >> bit) & 1) {
      game_npcs[400 + bit].profession = bit;
      game_npcs[400 + bit].flags = NPC_IN_PARTY;
    }
  if (tail.professions >> 63) game_npcs[kFamiliarNpc].flags |= NPC_IN_PARTY;
  map_kind = MAP_KIND_INDOOR;
  indoor_level.state_header.standing = tail.reputation;

  party.players[0] = *record;
  party.players[1] = *record;
  Player& p = party.players[0];
  getters(p);
  rolls(p);
  changes(p);
  inventory(p);
  getters(p);
  party.players[0] = *record;
  character_screen();

  party.init_static();
  active_player = 0;
  return 0;
}
