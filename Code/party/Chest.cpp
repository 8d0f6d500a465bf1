/*
 * Works on the shared chests array: opening a chest, laying its items out on the grid, moving
 * items in and out, and crediting found gold. Level loading fills the array through take_chests.
 * open_chest then lays the items out once, settles any trap, and leaves its result in
 * chest_window_request rather than drawing anything. Adding, placing and removing keep two views
 * in step, the item slots and the cells that point at them, so a change to one without the other
 * leaves stale marks. Gold runs separately, with party_gain_gold taking the followers' share from
 * party_follower_fees.
 */
#include "party/Chest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/Damage.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/sound/Sound.h"
#include "engine/system/Errors.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "orvtext/orvtext.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/ItemTable.h"
#include "party/LevelLoad.h"
#include "party/NPCTable.h"
#include "party/StatusLine.h"
#include "party/Events.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "plat/random.h"

Chest chests[kMaxChests];
int32_t chest_count = 0;
int32_t remote_activation = 0;
int32_t chest_window_request = -1;

// A negative count or null records empties all the slots instead of failing, so chests of the
// previous level cannot linger.
void take_chests(int32_t count, const uint8_t* records) {
  if (count < 0 || !records) count = 0;
  if (count > kMaxChests) count = kMaxChests;
  for (int i = 0; i < kMaxChests; ++i) {
    // The records are the in-memory layout of Chest, so they are copied raw with a stride of
    // sizeof(Chest). Changing a field, its order or its padding breaks the reading of existing
    // data.
    if (i < count)
      std::memcpy(static_cast<void*>(&chests[i]), records + size_t(i) * sizeof(Chest), sizeof(Chest));
    else
      chests[i] = Chest();
  }
  // Stores the clamped count, not the one passed in.
  chest_count = count;
}

namespace {

// Indexed by Chest::kind. Each grid is 9 x 9, so 81 of the 140 slots and cells take part; the
// kinds differ only in where cell 0 sits on the screen.
constexpr ChestLayout kLayouts[kChestKinds] = {
    {9, 9, 42, 34}, {9, 9, 18, 30}, {9, 9, 18, 30}, {9, 9, 42, 34},
    {9, 9, 42, 34}, {9, 9, 42, 34}, {9, 9, 18, 30}, {9, 9, 42, 34},
};

constexpr int kNoRoomReaction = 15;
constexpr int kDisarmedReaction = 4;
constexpr int kTrapReaction = 5;
constexpr int kOpenSound = 208;
constexpr int kTrapSound = 8;
constexpr int kFoundGoldText = 467;
constexpr int kFoundGoldShareText = 466;

// A found-gold text from the data used as a format: only when its conversions are exactly
// `numbers` times "%lu" (and "%%").
bool number_format(const char* text, int numbers) {
  if (!text) return false;
  int found = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    // Skips both percent signs, so that the second one is not taken for the start of a conversion.
    if (p[1] == '%') {
      ++p;
      continue;
    }
    // Widths and flags such as "%5lu" are refused too. At the end of the string p[1] is the
    // terminator, so the test stops before p[2] is read.
    if (p[1] != 'l' || p[2] != 'u') return false;
    ++found, p += 2;
  }
  return found == numbers;
}

// Bounds cells and slots alike, and caps them at the array size in case a layout is ever made
// larger than 140.
int grid_size(const ChestLayout& l) { return std::min(l.columns * l.rows, Chest::kSlots); }

// active_player counts from 1, with 0 or any value outside the party giving null, so callers must
// test the result.
Player* active_member() {
  return active_player >= 1 && active_player <= Party::kMembers ? player_slots[active_player] : nullptr;
}

// Writes `value` into every cell of the w x h block at `cell`.
void fill_block(Chest& c, const ChestLayout& l, int cell, int w, int h, int16_t value) {
  const int column = cell % l.columns, row = cell / l.columns;
  for (int r = row; r < row + h && r < l.rows; ++r)
    for (int k = column; k < column + w && k < l.columns; ++k) c.cells[r * l.columns + k] = value;
}

void mark_block(Chest& c, const ChestLayout& l, int cell, int slot, int item_id) {
  int w, h;
  item_cell_size(item_id, &w, &h);
  // Order matters: the whole block is first marked as covered, then its top-left cell is
  // overwritten with the slot. A 2 x 2 item of slot 3 at cell 10 writes -11 to cells 10, 11, 19
  // and 20, then 4 to cell 10.
  fill_block(c, l, cell, w, h, static_cast<int16_t>(-(cell + 1)));
  c.cells[cell] = static_cast<int16_t>(slot + 1);
}

void log_refused(const char* what, int chest, int value) {
  char line[128];
  std::snprintf(line, sizeof line, "Chest %d not opened: %s %d", chest, what, value);
  write_error_log(line);
}

// The trap's point from the activator: a decoration's middle or a facet's box centre.
bool trap_point(int32_t activator, int32_t& x, int32_t& y, int32_t& z) {
  const int index = object_id_index(activator);
  switch (object_id_kind(activator)) {
    case OBJECT_ID_DECORATION: {
      if (index < 0 || index >= decoration_count || index >= kDecorationSlots) return false;
      const Decoration& d = decorations[index];
      const DecorationDescription* description = decoration_descriptions.at(d.kind);
      x = d.x, y = d.y;
      z = d.z + (description ? static_cast<int32_t>(description->height) / 2 : 0);
      return true;
    }
    case OBJECT_ID_FACET:
      if (map_kind == MAP_KIND_OUTDOOR) {
        // An outdoor facet index packs the model above the low six bits: 130 is model 2, facet 2.
        const int model = index >> 6, facet = index & 63;
        const COutdoorMap& map = outdoor_map;
        if (!map.models || model >= map.model_count) return false;
        const ODMModelBuffers& b = map.buffers(model);
        if (!b.facets || facet >= map.models[model].facet_count) return false;
        const ODMFacet& f = b.facets[facet];
        x = (f.min_x + f.max_x) >> 1, y = (f.min_y + f.max_y) >> 1, z = (f.min_z + f.max_z) >> 1;
        return true;
      } else {
        const CIndoorLevel& level = indoor_level;
        if (!level.facets || index < 0 || index >= level.facet_count) return false;
        const BLVFacet& f = level.facets[index];
        x = (f.min_x + f.max_x) >> 1, y = (f.min_y + f.max_y) >> 1, z = (f.min_z + f.max_z) >> 1;
        return true;
      }
    default:
      return false;
  }
}

// The trap goes off at the chest: a blast between the chest and the party's eyes that hurts the
// party. False when the activator gives no point (the chest then opens as untrapped).
bool set_off_trap(Chest& c) {
  // Picks one of the four kinds 811 to 814. The draw comes before the point is looked up, so it
  // uses up a random number even when no trap goes off.
  const int kind = 811 + static_cast<int>(plat::crt_rand() % 4);
  int32_t cx = 0, cy = 0, cz = 0;
  if (!trap_point(event_activator, cx, cy, cz)) return false;
  const double dx = double(party.x) - cx, dy = double(party.y) - cy, dz = double(party.z + party.eye_level) - cz;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  int yaw = 0, pitch = 0;
  // At a distance of 1 or less there is no useful direction, and both angles stay 0.
  if (d > 1) {
    yaw = trig_tables.atan2(int32_t(dx), int32_t(dy));
    pitch = trig_tables.atan2(int32_t(std::sqrt(dx * dx + dy * dy)), int32_t(dz));
  }
  // The blast starts 256 units towards the party, or a quarter of the way when they are nearer: a
  // distance of 200 gives 50.
  const int32_t step = d >= 256 ? 256 : int32_t(d) / 4;
  int32_t bx = 0, by = 0, bz = 0;
  point_along_direction(step, yaw, pitch, cx, cy, cz, &bx, &by, &bz);
  spawn_world_objects(kind, bx, by, bz, 0, 1, false, 0, nullptr);
  WorldObject blast;
  blast.reset();
  blast.item.reset();
  blast.kind = static_cast<int16_t>(kind);
  blast.description_index = static_cast<int16_t>(object_description_row(kind));
  blast.x = bx, blast.y = by, blast.z = bz;
  blast.sector = static_cast<int16_t>(indoor_level.find_sector(bx, by, bz));
  blast.yaw = 0;
  blast.sound_slot = 48;
  blast.launcher_id = blast.target_id = 0;
  const int index = create_world_object(blast, yaw, pitch, 0, 0);
  sound_system.play_sound(kTrapSound, 0, 0, -1, 0, 0, 0, 0);
  // A negative index means that no object was created, so there is nothing to trigger.
  if (index >= 0) trigger_chest_trap(index);
  // The trap is spent, so the next opening of this chest skips the trap test.
  c.flags &= ~CHEST_TRAPPED;
  // The reaction is queued only when none is pending, so it does not replace one already counting
  // down.
  if (active_member() && pending_party_reaction.countdown == 0 && remote_activation == 0) {
    pending_party_reaction.countdown = 256;
    pending_party_reaction.reaction = kTrapReaction;
    pending_party_reaction.member = static_cast<int16_t>(active_player);
  }
  return true;
}

}  // namespace

const ChestLayout* chest_layout(int kind) { return kind >= 0 && kind < kChestKinds ? &kLayouts[kind] : nullptr; }

const ChestLayout* chest_layout_of(int chest) {
  if (chest < 0 || chest >= kMaxChests) return nullptr;
  return chest_layout(chests[chest].kind);
}

bool chest_item_fits_at_cell(int cell, int item_id, int chest) {
  const ChestLayout* l = chest_layout_of(chest);
  if (!l || cell < 0 || cell >= grid_size(*l)) return false;
  int w, h;
  item_cell_size(item_id, &w, &h);
  const int column = cell % l->columns, row = cell / l->columns;
  // Without the column test a block would wrap into the next row: a width of 2 at cell 8 would
  // need column 9, which a 9-column grid lacks.
  if (column + w > l->columns || row + h > l->rows) return false;
  const Chest& c = chests[chest];
  for (int r = row; r < row + h; ++r)
    for (int k = column; k < column + w; ++k)
      if (c.cells[r * l->columns + k] != 0) return false;
  return true;
}

int chest_find_free_slot(int chest) {
  const ChestLayout* l = chest_layout_of(chest);
  if (!l) return -1;
  for (int slot = 0; slot < grid_size(*l); ++slot)
    if (chests[chest].items[slot].id == 0) return slot;
  return -1;
}

int chest_add_item(const Item& item, int chest) {
  const int slot = chest_find_free_slot(chest);
  if (slot < 0) return 0;
  // A slot of 0 or more already proves that the chest has a layout, so the pointer can be
  // dereferenced.
  const ChestLayout& l = *chest_layout_of(chest);
  // Scans row by row from the top left, unlike the random order of the first layout.
  for (int cell = 0; cell < grid_size(l); ++cell) {
    if (!chest_item_fits_at_cell(cell, item.id, chest)) continue;
    Chest& c = chests[chest];
    mark_block(c, l, cell, slot, item.id);
    c.items[slot] = item;
    return cell + 1;
  }
  if (Player* p = active_member()) p->play_reaction(kNoRoomReaction);
  return 0;
}

void chest_place_slot_at_cell(int cell, int slot, int chest) {
  const ChestLayout* l = chest_layout_of(chest);
  if (!l || cell < 0 || cell >= grid_size(*l) || slot < 0 || slot >= grid_size(*l)) return;
  Chest& c = chests[chest];
  Item& item = c.items[slot];
  item_table.apply_fixed_enchantment(item);
  // Only an item of this id range without charges gets 10 to 30 of them; existing charges are
  // kept.
  if (item.id >= 135 && item.id <= 159 && item.charges == 0) {
    item.charges = static_cast<int32_t>(plat::crt_rand() % 21 + 10);
    item.max_charges = static_cast<uint8_t>(item.charges);
  }
  mark_block(c, *l, cell, slot, item.id);
}

void chest_place_items(int chest) {
  const ChestLayout* l = chest_layout_of(chest);
  if (!l) return;
  screen.ClearZBuffer();
  const int n = grid_size(*l);
  // Becomes a random permutation of the cells 0 to n - 1, shared by all the items of this chest.
  uint8_t order[Chest::kSlots] = {};
  for (int i = 0; i < n; ++i) {
    int j;
    // Draws a byte until it falls below n, which keeps each starting position equally likely.
    do j = static_cast<int>(plat::crt_rand() & 255);
    while (j >= n);
    while (order[j] != 0) j = j + 1 == n ? 0 : j + 1;
    order[j] = static_cast<uint8_t>(i);
  }
  Chest& c = chests[chest];
  for (int slot = 0; slot < n; ++slot) {
    if (c.items[slot].id == 0) continue;
    for (int k = 0; k < n; ++k) {
      const int cell = order[k];
      if (!chest_item_fits_at_cell(cell, c.items[slot].id, chest)) continue;
      chest_place_slot_at_cell(cell, slot, chest);
      // An item that found no room misses this step and keeps its identified state as it was.
      if (c.flags & CHEST_IDENTIFY_ITEMS) c.items[slot].flags |= ITEM_IDENTIFIED;
      break;
    }
  }
  c.flags = static_cast<uint16_t>((c.flags & ~CHEST_IDENTIFY_ITEMS) | CHEST_ITEMS_PLACED);
}

void chest_remove_item(int slot, int cell, int chest) {
  const ChestLayout* l = chest_layout_of(chest);
  if (!l || slot < 0 || slot >= grid_size(*l)) return;
  Chest& c = chests[chest];
  // A cell outside the grid, such as -1 for an item that was never placed, skips the unmarking and
  // clears only the slot.
  if (cell >= 0 && cell < grid_size(*l)) {
    int w, h;
    // The block's size comes from the item's id, so it must be read before the slot is reset.
    item_cell_size(c.items[slot].id, &w, &h);
    fill_block(c, *l, cell, w, h, 0);
  }
  c.items[slot].reset();
}

int chest_slot_at_cell(int chest, int cell) {
  const ChestLayout* l = chest_layout_of(chest);
  if (!l || cell < 0 || cell >= grid_size(*l)) return -1;
  const int value = chests[chest].cells[cell];
  // Covered cells hold negative entries and give -1 here; a caller that wants their item must
  // first work out the top-left cell. An entry of 4 gives slot 3.
  if (value <= 0 || value > grid_size(*l)) return -1;
  return chests[chest].items[value - 1].id > 0 ? value - 1 : -1;
}

int open_chest(int chest) {
  if (chest < 0 || chest >= kMaxChests) {
    log_refused("index", chest, chest);
    return 0;
  }
  Chest& c = chests[chest];
  if (!chest_layout(c.kind)) {
    log_refused("kind", chest, c.kind);
    return 0;
  }
  // The failing returns below end this scope again; on success it is left open.
  icons_archive.begin_scope();
  // Runs before the active member is checked, so the layout is fixed even if the chest then does
  // not open.
  if (!(c.flags & CHEST_ITEMS_PLACED)) chest_place_items(chest);
  Player* p = active_member();
  if (!p) {
    icons_archive.end_scope();
    return 0;
  }
  bool disarmed = false;
  if (c.flags & CHEST_TRAPPED) {
    const int row = map_stats.find_by_file_name(current_map_name);
    // Row 0 means that the map is not listed: the chest opens and its trap flag stays set.
    if (row != 0) {
      // With a trap difficulty of 5, a disarm value of 10 is enough and 9 sets the trap off.
      if (p->get_disarm_value() >= 2 * int(map_stats.maps[row].trap_difficulty)) {
        c.flags &= ~CHEST_TRAPPED;
        disarmed = true;
      } else if (set_off_trap(c)) {
        icons_archive.end_scope();
        remote_activation = 0;
        return 0;
      }
    }
  }
  sound_system.stop_all();
  sound_system.play_sound(kOpenSound, 0, 0, -1, 0, 0, 0, 0);
  if (disarmed && remote_activation == 0) p->play_reaction(kDisarmedReaction);
  // Cleared only after the trap and the disarm reaction have read it.
  remote_activation = 0;
  chest_window_request = chest;
  game_timer.pause();
  return 1;
}

// ---- gold ----

int64_t party_follower_fees() {
  const auto cost = [](int32_t profession) -> int64_t {
    return profession > 0 && profession < kNpcProfessions ? npc_table.professions[profession].cost : 0;
  };
  int64_t fee = 0;
  for (int i = 0; i < Party::kHiredNpcs; ++i)
    if (hired_npc_names[i] && hired_npc_names[i][0]) fee += cost(party.hired_npcs[i].profession);
  for (int i = 0; i < kGameNpcCount; ++i) {
    if (!(game_npcs[i].flags & NPC_IN_PARTY)) continue;
    const char* name = i < kNpcRecords && npc_table.game_names[i] ? npc_table.game_names[i] : "";
    bool hired = false;
    for (int k = 0; k < Party::kHiredNpcs; ++k)
      if (hired_npc_names[k] && std::strcmp(hired_npc_names[k], name) == 0) hired = true;
    if (!hired) fee += cost(game_npcs[i].profession);
  }
  return fee;
}

void party_gain_gold(int32_t amount, int mode) {
  int64_t found = amount;
  int64_t share = 0;
  char message[300] = {};
  const auto text = [](int n, int numbers) {
    const char* t = n < kGlobalTextCount ? global_text[n] : nullptr;
    // A missing or unsuitable text falls back to a plain format with the same number of values.
    return number_format(t, numbers) ? t : numbers == 1 ? "+%lu" : "+%lu (-%lu)";
  };
  if (mode == 0) {
    const int64_t fee = party_follower_fees();
    // The raises compound in this order: 1000 with all three professions becomes 1100, then 1320,
    // then 1452.
    if (party_has_npc_profession(31)) found += found * 10 / 100;
    if (party_has_npc_profession(32)) found += found * 20 / 100;
    if (party_has_npc_profession(45)) found += found * 10 / 100;
    if (fee == 0) {
      _snprintfex(message, sizeof message, text(kFoundGoldText, 1), static_cast<unsigned long>(found));
    } else {
      // Whole hundreds of the fee act as a percentage of the raised amount: a fee of 300 on 1452
      // takes 43. A fee below 100 still costs 1.
      share = std::max<int64_t>(fee / 100 * found / 100, 1);
      _snprintfex(message, sizeof message, text(kFoundGoldShareText, 2), static_cast<unsigned long>(found),
                  static_cast<unsigned long>(share));
    }
  } else if (mode == 1) {
    _snprintfex(message, sizeof message, text(kFoundGoldText, 1), static_cast<unsigned long>(found));
  }
  const int64_t gold = std::clamp<int64_t>(int64_t{party.gold} + found - share, 0, INT32_MAX);
  party.set_gold(static_cast<int32_t>(gold));
  if (message[0]) show_status_message(message, 2);
}
