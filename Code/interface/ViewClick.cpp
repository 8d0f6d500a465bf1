/*
 * Handles one click on the 3D view. view_click unpacks the pick under the pointer into an object
 * id and a depth, then hands them to one helper according to the kind of object. A helper answers
 * true when it has used up the click, even if nothing visible happened, and false sends the click
 * on to throw_held_item. The helpers change the party, the actors and the world objects directly,
 * or queue a UI action through post.
 */
#include "interface/ViewClick.h"

#include <cstdio>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/SpellQueue.h"
#include "creatures/TurnBased.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "interface/EventDialogs.h"
#include "interface/Interact.h"
#include "interface/UiActionQueue.h"
#include "interface/UiActions.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/NPCTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/keys.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Picking.h"
#include "world/ScreenAngles.h"

namespace {

// Compared with the depth in the upper half of the pick; taking, looting, talking and walls need
// less than this, while attacking has no limit.
constexpr int32_t kNear = 512;
constexpr int kFoundItemText = 471;
constexpr int kTalkAction = 161;

bool shift_held() { return (plat::GetAsyncKeyState(plat::VK_SHIFT) & 0x8000) != 0; }

// With a full queue the action is dropped silently, and the callers still count the click as
// taken.
void post(int id, int param) {
  if (!ui_action_queue.full()) ui_action_queue.push(id, param, 0);
}

// The found-item line: game text 471 with the name when it holds one "%s" and nothing else.
void show_found(const char* name) {
  const char* format = kFoundItemText < kGlobalTextCount ? global_text[kFoundItemText] : nullptr;
  int strings = 0;
  bool plain = format != nullptr;
  for (const char* p = format; p && *p && plain; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (p[1] != 's') plain = false;
    ++strings, ++p;
  }
  char text[512];
  // The text serves as a format only after the scan has proved that it takes exactly one string:
  // "Found %s" passes, "%d %s" falls back to the bare name. "%%" is skipped as a literal percent
  // sign.
  if (plain && strings == 1 && std::strlen(format) + std::strlen(name) < 200)
    _snprintfex(text, sizeof text, format, name);
  else
    std::snprintf(text, sizeof text, "%s", name);
  show_status_message(text, 2);
}

// A world object near by: its item is taken. False when it does not take the click.
bool take_world_object(int index, int32_t depth) {
  // A slot must lie inside the fixed array and below the live count, since the id may refer to an
  // object that is already gone.
  if (index < 0 || index >= kMaxWorldObjects || index >= world_object_count) return false;
  WorldObject& o = world_objects[index];
  if (o.description_index == 0 || depth >= kNear) return false;
  const ObjectDescription* d = object_descriptions.at(o.description_index);
  if (!d || (d->flags & 0x10)) return false;
  const ItemDescription& kind = item_table.kind(o.item.id);
  // For gold the amount is carried in special_enchantment, and no item enters the inventory.
  if (kind.equip_kind == EQUIP_KIND_GOLD) {
    party_gain_gold(o.item.special_enchantment, 0);
    redraw_all = 1;
  } else {
    show_found(kind.unidentified_name ? kind.unidentified_name : "");
    if (o.item.id == 506) set_bit(party.quest_bits, 184, true);
    if (o.item.id == 455) set_bit(party.quest_bits, 185, true);
    // Worked on as a copy because the world object is removed below, whether the inventory or the
    // pointer receives the item.
    Item item = o.item;
    if (!addItem(item)) set_cursor_item(item);
  }
  remove_world_object(index);
  return true;
}

// An actor under the pointer. False when the click goes on to the throw.
bool click_actor(int index, int32_t depth) {
  if (index < 0 || index >= actor_count || index >= kMaxActors) return false;
  Actor& a = actors[index];
  // Tested before Shift and hostility, so a corpse is never attacked. One too far away lets the
  // held item be thrown.
  if (a.ai_state == ACTOR_DEAD) {
    if (depth >= kNear) return false;
    combat_state.loot_actor(a);
    return true;
  }
  const bool phase3 = turn_based_in_phase(3);
  // Shift uses up the click even when no spell is cast. active_player counts from 1 and
  // quick_spell_of from 0, so player 1 asks for spell slot 0; in phase 3 the party's moves end
  // instead.
  if (shift_held()) {
    if (phase3) {
      turn_based_combat.end_party_moves();
    } else if (active_player >= 1 && active_player <= Party::kMembers &&
               spell_needs_target(quick_spell_of(active_player - 1))) {
      post(ACTION_CAST_QUICK_SPELL, 0);
    }
    return true;
  }
  // No depth test here: a hostile actor can be attacked from any distance.
  if (actor_relation(&a, nullptr) != 0 || (a.flags & ACTOR_HOSTILE)) {
    if (phase3)
      turn_based_combat.end_party_moves();
    else
      post(ACTION_ATTACK, 0);
    return true;
  }
  if (depth >= kNear) return false;
  // An actor that cannot act still takes the click, so the held item is not thrown at it.
  if (!a.can_act()) return true;
  actor_face_party(index, PARTY_OBJECT_ID, nullptr);
  if (a.npc_id != 0) {
    post(kTalkAction, index);
    return true;
  }
  const uint32_t group = a.group;
  // The unsigned type lets one comparison also reject a negative group, which becomes a huge
  // number.
  if (group >= uint32_t(kNpcGroups)) return true;
  const int news = npc_group_news[group];
  const char* text = news >= 0 && news < kNpcGroups ? npc_table.news_texts[news] : nullptr;
  if (!text || !text[0]) return true;
  party.flags |= PARTY_FLAG_WORLD_CHANGED;
  std::snprintf(event_message_text, sizeof event_message_text, "%s", text);
  open_event_question_window(0, 0, 0);
  return true;
}

// A wall under the pointer, near by: its click event. False when it goes on to the throw.
bool click_facet(int index, int32_t depth) {
  if (depth >= kNear) return false;
  uint32_t flags = 0;
  int event = 0;
  if (map_kind == MAP_KIND_OUTDOOR) {
    // Outdoors the index packs the model above six bits of facet number: 325 is model 5, facet 5.
    const int model = index >> 6, facet = index & 63;
    if (!outdoor_map.models || model >= outdoor_map.model_count || !outdoor_map.buffers(model).facets ||
        facet >= outdoor_map.models[model].facet_count)
      return false;
    const ODMFacet& f = outdoor_map.buffers(model).facets[facet];
    flags = f.attributes;
    event = f.event_id;
  } else {
    if (!indoor_level.facets || index < 0 || index >= indoor_level.facet_count) return false;
    const BLVFacet& f = indoor_level.facets[index];
    flags = f.attributes;
    // Without a valid extra record the event stays 0 and the facet counts as inert.
    if (indoor_level.facet_extras && f.extra >= 0 && f.extra < indoor_level.facet_extra_count)
      event = indoor_level.facet_extras[f.extra].event_id;
  }
  if ((flags & FACET_CLICKABLE) && event != 0) {
    run_event(event, make_object_id(OBJECT_ID_FACET, index), 1);
    return true;
  }
  // An inert wall lets a held item fly on; with an empty pointer it takes the click and only
  // resets the status line.
  if (party.cursor_item.id != 0) return false;
  show_default_status_message();
  return true;
}

// The held item flies from the party's eyes towards the pointer.
void throw_held_item() {
  if (party.cursor_item.id == 0) return;
  const int kind = item_table.kind(party.cursor_item.id).sprite_index;
  WorldObject o = world_object_template(kind, party.x, party.y, party.z + party.eye_level, 4);
  o.yaw = 0;
  o.sound_slot = 8;
  o.item = party.cursor_item;
  int x = 0, y = 0;
  mouse_position(x, y);
  // A full turn is 2048 units, so the mask wraps the sum: 2000 + 100 gives 52. The pointer's
  // column alone sets the direction; its row is not used.
  create_world_object(o, (party.yaw + screen_x_to_yaw_offset(x)) & 2047, 184, 200, 0);
  // Looked up while the pointer still holds the item; its texture is released before the archive's
  // free tail is trimmed.
  const char* picture = item_table.picture_of(party.cursor_item.id);
  if (picture[0]) {
    const int slot = icons_archive.find(picture);
    if (slot >= 0) icons_archive.texture(slot).release();
  }
  clear_held_item();
  icons_archive.trim_free_tail();
}

}  // namespace

void view_click() {
  const int32_t pick = pick_value_under_cursor();
  // A pick of -1 becomes id 0 at depth 65535, beyond every near limit. Otherwise 0x01000022 splits
  // into depth 256 and id 0x22.
  const uint32_t value = pick == -1 ? 0xFFFF0000u : static_cast<uint32_t>(pick);
  const int32_t id = static_cast<int32_t>(value & 0xFFFF), depth = static_cast<int32_t>(value >> 16);
  const int index = object_id_index(id);
  bool taken = false;
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT:
      taken = take_world_object(index, depth);
      break;
    case OBJECT_ID_ACTOR:
      taken = click_actor(index, depth);
      break;
    case OBJECT_ID_DECORATION: {
      if (index < 0 || index >= decoration_count || index >= kDecorationSlots) break;
      const DecorationDescription* d = decoration_descriptions.at(decorations[index].kind);
      // The radius is subtracted so that wide decorations are measured from their edge: depth 600
      // with radius 100 counts as 500 and is near enough.
      if (depth - (d ? d->radius : 0) >= kNear) break;
      interact_with_object(id);
      taken = true;
      break;
    }
    case OBJECT_ID_FACET:
      taken = click_facet(index, depth);
      break;
    default:
      break;
  }
  if (!taken) throw_held_item();
}
