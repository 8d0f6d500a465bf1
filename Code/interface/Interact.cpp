/*
 * Finds what lies in front of the party or near it, then acts on it, names it or lists it.
 * Z-buffer values carry depth in the upper 16 bits and an object id in the lower 16, so sorting
 * whole values puts the nearest first. interact_with_object picks a handler by the id's kind; a
 * handler returns true to let the search go on to the next object and false to stop it. The
 * hardware path asks vis and the sorted billboards where the software path scans the z-buffer.
 */
#include "interface/Interact.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "creatures/CombatRules.h"
#include "creatures/WorldObject.h"
#include "engine/display/Screen16.h"
#include "engine/display/screen16_3d.h"
#include "engine/system/Errors.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/GameText.h"
#include "engine/system/Shell.h"
#include "engine/system/Viewport.h"
#include "interface/UiActionQueue.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "orvtext/orvtext.h"
#include "party/Chest.h"
#include "party/DescriptionLists.h"
#include "party/Events.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/Picking.h"

namespace {

constexpr int kTalkAction = 161;
constexpr int kInteractiveDecorationEvent = 380;
constexpr int kFoundItemText = 471;
constexpr int kBufferWidth = 640, kBufferHeight = 480;

// The actor states no collection takes.
bool excluded_state(const Actor& a) {
  switch (a.ai_state) {
    case ACTOR_DYING:
    case ACTOR_DEAD:
    case ACTOR_REMOVED:
    case ACTOR_SUMMONED:
    case ACTOR_DISABLED:
      return true;
    default:
      return false;
  }
}

// Both the count in use and the array's capacity are tested, so a count larger than the array
// cannot lead to an index outside it.
bool valid_actor(int index) { return index >= 0 && index < actor_count && index < kMaxActors; }
bool valid_decoration(int index) { return index >= 0 && index < decoration_count && index < kDecorationSlots; }
// A slot below world_object_count may be free, so the slot itself is tested last, once the index
// is known to be in range.
bool valid_object(int index) {
  return index >= 0 && index < kMaxWorldObjects && index < world_object_count && !world_objects[index].is_free();
}

struct Rect {
  int x1, y1, x2, y2;
};

// The 3D view rectangle clamped to the buffer.
Rect view_rect() {
  // Sorts the corners, then clamps them to the last valid pixel: an x of 640 becomes 639, so loops
  // may include x2 and y2.
  const int x1 = std::clamp(std::min(view_settings.x1, view_settings.x2), 0, kBufferWidth - 1);
  const int x2 = std::clamp(std::max(view_settings.x1, view_settings.x2), 0, kBufferWidth - 1);
  const int y1 = std::clamp(std::min(view_settings.y1, view_settings.y2), 0, kBufferHeight - 1);
  const int y2 = std::clamp(std::max(view_settings.y1, view_settings.y2), 0, kBufferHeight - 1);
  return {x1, y1, x2, y2};
}

bool hardware() { return viewport.hardware_path; }

const ObjectDescription* object_description(const WorldObject& o) {
  return object_descriptions.at(o.description_index);
}

// A game text used as a format with one string: only when it holds exactly one "%s" and no other
// conversion (the text comes from the data).
bool single_string_format(const char* text) {
  // "100%% %s" passes, since a doubled percent sign is skipped. "%d", "%5s" and a lone percent
  // sign at the end fail, because the character right after the sign must be 's'.
  if (!text) return false;
  int strings = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (p[1] != 's') return false;
    ++strings, ++p;
  }
  return strings == 1;
}

void show_found_item(const char* name) {
  char text[512];
  const char* format = kFoundItemText < kGlobalTextCount ? global_text[kFoundItemText] : nullptr;
  // The combined length limit keeps the formatted text well inside the 512 bytes. Otherwise the
  // name is shown alone, cut to fit.
  if (single_string_format(format) && std::strlen(format) + std::strlen(name) < 200)
    _snprintfex(text, sizeof text, format, name);
  else
    std::snprintf(text, sizeof text, "%s", name);
  show_status_message(text, 2);
}

bool pick_up_object(int index) {
  WorldObject& o = world_objects[index];
  const ObjectDescription* d = object_description(o);
  if (o.kind == 0 || !d || (d->flags & 0x10)) return true;
  const ItemDescription& kind = item_table.kind(o.item.id);
  // For gold, special_enchantment holds the amount. Gold needs no free cursor, so it is handled
  // before that test.
  if (kind.equip_kind == EQUIP_KIND_GOLD) {
    const int32_t amount = o.item.special_enchantment;
    party_gain_gold(amount, 0);
    redraw_all = 1;
  } else {
    // With an item already on the cursor the object stays where it is, and no message or quest bit
    // is set.
    if (party.cursor_item.id != 0) return true;
    show_found_item(kind.unidentified_name ? kind.unidentified_name : "");
    if (o.item.id == 506) set_bit(party.quest_bits, 184, true);
    if (o.item.id == 455) set_bit(party.quest_bits, 185, true);
    // If addItem finds no place, the item goes to the cursor, which the test above found empty, so
    // no held item is overwritten.
    Item item = o.item;
    if (!addItem(item)) party.cursor_item = item;
  }
  // Removal comes last because o refers to the slot in world_objects and is read until here.
  remove_world_object(index);
  return false;
}

bool interact_with_actor(int index) {
  Actor& a = actors[index];
  // These actors are passed over, so an object behind them can still be reached.
  if (a.ai_state == ACTOR_DYING || a.ai_state == ACTOR_SUMMONED) return true;
  if (a.ai_state == ACTOR_DEAD) {
    combat_state.loot_actor(a);
    return false;
  }
  // A hostile actor, or one unable to act, gets no reaction, yet false ends the search: nothing
  // behind it is tried.
  if (actor_relation(&a, nullptr) != 0 || (a.flags & ACTOR_HOSTILE) || !a.can_act()) return false;
  actor_face_party(index, PARTY_OBJECT_ID, nullptr);
  // The actor has already turned to the party, even without an npc_id. Talking is queued rather
  // than started here, and with a full queue the request is dropped.
  if (a.npc_id != 0) {
    if (!ui_action_queue.full()) ui_action_queue.push(kTalkAction, index, 0);
  }
  return false;
}

bool interact_with_decoration(int index) {
  Decoration& d = decorations[index];
  // A decoration's own event takes precedence over the event of its interactive kind, and this
  // branch alone sets the triggered flag.
  if (d.event_id != 0) {
    run_event(d.event_id, decoration_object_id(index), 1);
    d.flags |= DECORATION_FLAG_TRIGGERED;
    return false;
  }
  if (is_interactive_decoration(d.kind)) {
    // The clamp keeps the index inside map_variables. The variable's value selects the event: a
    // value of 2 runs event 382.
    const int variable = std::clamp<int>(d.event_variable, 0, kMapVariableCount - 1);
    const int32_t saved = global_event_source;
    // The source names this decoration while the event runs. The previous value is put back
    // afterwards, so an outer event that set it finds it unchanged.
    global_event_source = EVENT_SOURCE_DECORATION + index;
    run_event(kInteractiveDecorationEvent + map_variables[variable], decoration_object_id(index), 1);
    global_event_source = saved;
    return false;
  }
  return true;
}

bool interact_with_facet(int index) {
  if (map_kind == MAP_KIND_OUTDOOR) {
    // Outdoors the index packs the model above six bits of facet number: 130 means model 2, facet
    // 2.
    const int model = index >> 6, facet = index & 63;
    const COutdoorMap& map = outdoor_map;
    if (!map.models || model >= map.model_count) return true;
    const ODMModelBuffers& b = map.buffers(model);
    if (!b.facets || facet >= map.models[model].facet_count) return true;
    const ODMFacet& f = b.facets[facet];
    if ((f.attributes & FACET_FLUID) || f.event_id == 0) return true;
    run_event(f.event_id, make_object_id(OBJECT_ID_FACET, index), 1);
    return false;
  }
  const CIndoorLevel& level = indoor_level;
  if (!level.facets || index >= level.facet_count) return true;
  const BLVFacet& f = level.facets[index];
  // Indoors the event number sits in the facet's extra record. It stays 0 when there is no valid
  // record, and the facet then counts as having no event.
  int event = 0;
  if (level.facet_extras && f.extra >= 0 && f.extra < level.facet_extra_count) event = level.facet_extras[f.extra].event_id;
  if ((f.attributes & FACET_CLICKABLE) && !(f.attributes & FACET_HINT_ONLY) && event != 0) {
    // In state 19 the event is not run, but the facet still counts as handled and stops the
    // search.
    if (ui_state != 19) run_event(event, make_object_id(OBJECT_ID_FACET, index), 1);
    return false;
  }
  show_default_status_message();
  return true;
}

// The decoration's description radius (0 for a kind outside the list).
int decoration_radius(int index) {
  if (!valid_decoration(index)) return 0;
  const DecorationDescription* d = decoration_descriptions.at(decorations[index].kind);
  return d ? d->radius : 0;
}

}  // namespace

bool interact_with_object(int32_t id) {
  const int index = object_id_index(id);
  switch (object_id_kind(id)) {
    case OBJECT_ID_WORLD_OBJECT:
      if (index >= 1000 || !valid_object(index)) return true;
      return pick_up_object(index);
    case OBJECT_ID_ACTOR:
      if (!valid_actor(index)) return true;
      return interact_with_actor(index);
    case OBJECT_ID_DECORATION:
      if (!valid_decoration(index)) return true;
      return interact_with_decoration(index);
    case OBJECT_ID_FACET:
      return interact_with_facet(index);
    default:
      // An unknown kind is reported and then passed over like an object that cannot be used.
      CDebugWarning::report("Warning: Invalid ID reached!", __FILE__, __LINE__);
      return true;
  }
}

void interact_with_object_in_front() {
  if (hardware()) {
    if (!vis) return;
    // This path tries a single picked object; the software path below can go on to farther ones.
    vis->pick_in_range(nullptr, vis_filter_event_decorations, vis_filter_event_facets);
    const int32_t key = vis->get_picked_zbuf_val();
    if (key != -1) interact_with_object(key & 0xFFFF);
    return;
  }
  if (!screen.zbuffer) return;
  const Rect r = view_rect();
  const int centre_x = (r.x1 + r.x2) / 2;
  // The scan covers a strip around the view's centre over its full height, taking every second
  // pixel. With a centre of 320 it runs from 270 to 370.
  const int from_x = std::max(centre_x - 50, 0), to_x = std::min(centre_x + 50, kBufferWidth - 1);
  uint32_t found[100];
  int count = 0;
  for (int y = r.y1; y <= r.y2 && count < 100; y += 2) {
    const uint32_t* row = screen.zbuffer + static_cast<size_t>(y) * kBufferWidth;
    for (int x = from_x; x <= to_x && count < 100; x += 2) {
      const uint32_t value = row[x];
      const uint16_t id = static_cast<uint16_t>(value & 0xFFFF);
      if (id == 0) continue;
      bool seen = false;
      // Each id is stored once, with the depth of the first pixel met from the top; later pixels
      // of the same object are ignored.
      for (int k = 0; k < count && !seen; ++k) seen = (found[k] & 0xFFFF) == id;
      if (seen) continue;
      if (object_id_kind(id) == OBJECT_ID_DECORATION) {
        // A decoration is measured from its edge, not its centre: depth 600 with radius 100 gives
        // 500 and is in reach.
        if (static_cast<int32_t>(value >> 16) - decoration_radius(object_id_index(id)) > 512) continue;
      } else if (value > 0x2000000u) {
        // The limit is depth 512 with an empty id part. Since the id here is not 0, depth 511
        // passes and depth 512 does not.
        continue;
      }
      found[count++] = value;
    }
  }
  // Nearest first, with equal depths ordered by id. The loop below stops at the first object whose
  // handler returns false.
  std::sort(found, found + count);
  for (int k = 0; k < count; ++k)
    if (!interact_with_object(static_cast<int32_t>(found[k] & 0xFFFF))) break;
}

int collect_actors_in_view(int32_t* ids, int n, int32_t depth) {
  int count = 0;
  const auto add = [&](int index) {
    // At most n - 1 ids are stored, so the last element of the array is not written: n = 10 gives
    // up to nine actors.
    if (count >= n - 1 || !valid_actor(index) || excluded_state(actors[index])) return;
    const int32_t id = actor_object_id(index);
    for (int k = 0; k < count; ++k)
      if (ids[k] == id) return;
    ids[count++] = id;
  };
  // Brings the depth into the form of a z-buffer value, so whole values can be compared. A
  // negative depth becomes 0, and a depth of 65536 or more would lose its upper bits in the shift.
  const uint32_t limit = static_cast<uint32_t>(std::max(depth, 0)) << 16;
  if (hardware()) {
    const int entries = std::clamp<int>(num_sorted_polygons, 0, kSortedPolygonCapacity);
    for (int i = 0; i < entries && count < n - 1; ++i) {
      const int b = sorted_polygons[i].billboard;
      // Entries without a valid billboard are skipped before the index is used.
      if (b < 0 || b >= billboards.count || b >= BillboardList::kCapacity) continue;
      const uint32_t key = static_cast<uint32_t>(billboards.entries[b].depth_key);
      if (object_id_kind(key & 0xFFFF) != OBJECT_ID_ACTOR || key > limit) continue;
      const int index = object_id_index(key & 0xFFFF);
      // add tests this again; doing it here spares excluded actors the visibility test.
      if (!valid_actor(index) || excluded_state(actors[index])) continue;
      // The visibility test takes the position in sorted_polygons, not the billboard index b.
      if (vis && !vis->is_billboard_visible(float(depth), i)) continue;
      add(index);
    }
    return count;
  }
  if (!screen.zbuffer) return 0;
  const Rect r = view_rect();
  // An actor usually covers many pixels, so the scan relies on add to drop repeats.
  for (int y = r.y1; y <= r.y2 && count < n - 1; y += 2) {
    const uint32_t* row = screen.zbuffer + static_cast<size_t>(y) * kBufferWidth;
    for (int x = r.x1; x <= r.x2 && count < n - 1; x += 2) {
      const uint32_t value = row[x];
      if (object_id_kind(value & 0xFFFF) != OBJECT_ID_ACTOR || value > limit) continue;
      add(object_id_index(value & 0xFFFF));
    }
  }
  return count;
}

// Goes by position alone, so actors behind walls or behind the party count too. The ids come in
// actor order, not by distance, and an actor exactly at the distance is included.
int collect_actors_in_range(int32_t* ids, int n, int32_t distance) {
  int count = 0;
  for (int i = 0; i < actor_count && i < kMaxActors && count < n - 1; ++i) {
    const Actor& a = actors[i];
    if (excluded_state(a)) continue;
    const int32_t d = approx_distance(std::abs(a.x - party.x), std::abs(a.y - party.y), std::abs(a.z - party.z));
    if (d <= distance) ids[count++] = actor_object_id(i);
  }
  return count;
}

const char* decoration_or_facet_hint(int32_t id, bool* silent) {
  *silent = false;
  const int index = object_id_index(id);
  const char* name = nullptr;
  switch (object_id_kind(id)) {
    case OBJECT_ID_DECORATION: {
      if (!valid_decoration(index)) break;
      const Decoration& d = decorations[index];
      if (d.event_id != 0) {
        name = get_event_hint(d.event_id);
        // An event without a hint makes the decoration silent: the caller stops at it instead of
        // naming something farther away. A facet without a hint is merely passed over.
        if (!name) {
          *silent = true;
          return nullptr;
        }
      } else if (is_interactive_decoration(d.kind)) {
        const int32_t saved = global_event_source;
        // Uses the same source and event number as interact_with_decoration, so the hint belongs
        // to the event that an interaction would run.
        global_event_source = EVENT_SOURCE_DECORATION + index;
        const int variable = std::clamp<int>(d.event_variable, 0, kMapVariableCount - 1);
        name = get_event_hint(kInteractiveDecorationEvent + map_variables[variable]);
        global_event_source = saved;
      } else if (const DecorationDescription* dd = decoration_descriptions.at(d.kind)) {
        // The buffer is one byte longer than the description's array, so a hint that fills the
        // array still ends in a zero. Being static, it stays valid after the return, until the
        // next such hint overwrites it.
        static char hint[sizeof dd->hint + 1];
        std::memcpy(hint, dd->hint, sizeof dd->hint);
        hint[sizeof dd->hint] = 0;
        name = hint;
      }
      break;
    }
    case OBJECT_ID_FACET: {
      int event = 0;
      if (map_kind == MAP_KIND_OUTDOOR) {
        const int model = index >> 6, facet = index & 63;
        if (outdoor_map.models && model < outdoor_map.model_count && outdoor_map.buffers(model).facets &&
            facet < outdoor_map.models[model].facet_count)
          event = outdoor_map.buffers(model).facets[facet].event_id;
      } else if (indoor_level.facets && index < indoor_level.facet_count) {
        const BLVFacet& f = indoor_level.facets[index];
        if (indoor_level.facet_extras && f.extra >= 0 && f.extra < indoor_level.facet_extra_count)
          event = indoor_level.facet_extras[f.extra].event_id;
      }
      if (event != 0) name = get_event_hint(event);
      break;
    }
    default:
      break;
  }
  return name;
}

// Shows the name of the nearest nameable object around the view's centre and returns its id, or 0
// when there is none. It reads the z-buffer and has no separate hardware path.
int32_t name_of_object_in_front() {
  if (!screen.zbuffer) return 0;
  const Rect r = view_rect();
  const int cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
  uint32_t found[99];
  int count = 0;
  // Unlike the interaction scan, this reads every pixel of a square of 100 by 100: a centre row of
  // 240 gives rows 190 to 289.
  for (int y = std::max(cy - 50, 0); y <= std::min(cy + 49, kBufferHeight - 1) && count < 99; ++y) {
    const uint32_t* row = screen.zbuffer + static_cast<size_t>(y) * kBufferWidth;
    for (int x = std::max(cx - 50, 0); x <= std::min(cx + 49, kBufferWidth - 1) && count < 99; ++x) {
      const uint32_t value = row[x];
      const uint16_t id = static_cast<uint16_t>(value & 0xFFFF);
      // Depth 512 itself still passes here, and no decoration radius is subtracted.
      if ((value >> 16) > 512 || object_id_kind(id) == 0) continue;
      bool seen = false;
      for (int k = 0; k < count && !seen; ++k) seen = (found[k] & 0xFFFF) == id;
      if (!seen) found[count++] = value;
    }
  }
  std::sort(found, found + count);
  for (int k = 0; k < count; ++k) {
    const int32_t id = static_cast<int32_t>(found[k] & 0xFFFF);
    const int index = object_id_index(id);
    const char* name = nullptr;
    switch (object_id_kind(id)) {
      case OBJECT_ID_WORLD_OBJECT: {
        // Such an index ends the whole search, while an invalid slot below it just moves on to the
        // next object.
        if (index > 999) return 0;
        if (!valid_object(index)) break;
        const ObjectDescription* d = object_description(world_objects[index]);
        // Objects with this flag are not named, just as pick_up_object does not take them.
        if (d && !(d->flags & 0x10)) name = item_table.kind(world_objects[index].item.id).name;
        break;
      }
      case OBJECT_ID_ACTOR:
        if (valid_actor(index)) name = actors[index].name;
        break;
      case OBJECT_ID_DECORATION:
      case OBJECT_ID_FACET: {
        bool silent = false;
        name = decoration_or_facet_hint(id, &silent);
        // The id is returned with the status text left as it was.
        if (silent) return id;
        break;
      }
      default:
        break;
    }
    // An empty name counts as none, and the next farther object is tried.
    if (name && *name) {
      set_status_text(name);
      return id;
    }
  }
  return 0;
}
