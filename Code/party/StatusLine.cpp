/*
 * Keeps one timed message in a shared buffer with its expiry tick, and finds the hint texts of
 * script events and map points. A message is copied, given its end time, trimmed to the pixel
 * width and then passed to the trace; it counts as showing until the expiry goes back to 0, which
 * leaves the text itself in the buffer. Both map hints turn a mouse offset into a world position,
 * look for a building model near it and read the text through the event lookup.
 */
#include "party/StatusLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/data/Font.h"
#include "engine/system/FixedPoint.h"
#include "engine/system/Shell.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "plat/clock.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

char status_text[kStatusTextSize] = {};
int64_t status_text_expiry = 0;
std::function<void(const char* text, int seconds)> status_message_trace;

namespace {

int32_t s32(const uint8_t* r, int at) {
  return int32_t(uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 | uint32_t(r[at + 3]) << 24);
}

const char* house_name(int32_t house) {
  if (house < 1 || house > kHouseCount) return nullptr;
  const char* name = houses[house - 1].name;
  // Null is kept for an id outside the table; a house without a name gives an empty text, which
  // still ends a caller's search.
  return name ? name : "";
}

// The hint of the first building model (in map order) whose centre lies closer to (x, y) than
// `reach` times its radius (z ignored) and that has a facet with a hint: the last such facet's.
const char* model_hint_near(int32_t x, int32_t y, int64_t reach) {
  for (int m = 0; m < outdoor_map.model_count && outdoor_map.models; ++m) {
    const ODMModel& model = outdoor_map.models[m];
    const int32_t distance =
        approx_distance(std::abs(model.centre_x - x), std::abs(model.centre_y - y), 0);
    // The comparison is strict, so a model of radius 0 never matches; `reach` is 64 bits wide,
    // which keeps the product from overflowing.
    if (distance >= reach * model.radius) continue;
    const ODMFacet* facets = outdoor_map.buffers(m).facets;
    const char* found = nullptr;
    for (int f = 0; facets && f < model.facet_count; ++f) {
      if (facets[f].event_id == 0 || (facets[f].attributes & FACET_HINT_ONLY)) continue;
      const char* hint = get_event_hint(facets[f].event_id);
      if (hint && hint[0]) found = hint;
    }
    // A model in reach without any hint does not end the search; the next one in map order gets
    // its turn.
    if (found) return found;
  }
  return nullptr;
}

// A screen offset at a 16.16 zoom in world units (towards zero).
int32_t screen_to_world(int offset, int32_t zoom) {
  // At zoom 0x8000 (half a pixel per unit) an offset of 10 gives 10 x 65536 / 32768 = 20 units. A
  // zoom of 0 or less gives 0 instead of a division by zero.
  return zoom > 0 ? int32_t(double(offset) * 65536.0 / double(zoom)) : 0;
}

constexpr int32_t kWalkableHalf = 0x5800;  // the map's walkable square: 88 cells of 512 around the origin

}  // namespace

void set_status_line_text(const char* text) {
  std::snprintf(status_text, sizeof status_text, "%s", text ? text : "");
}

void show_status_message(const char* text, int seconds) {
  set_status_line_text(text);
  status_text_expiry = int64_t(plat::GetTickCount()) + int64_t(seconds) * 1000;
  // 0 means that no message shows, so an end time that falls on 0 is moved to 1.
  if (status_text_expiry == 0) status_text_expiry = 1;
  if (font_lucida) {
    for (size_t n = std::strlen(status_text); n > 0 && font_lucida->text_width(status_text) > kStatusTextWidth;)
      status_text[--n] = 0;
  }
  if (status_message_trace) status_message_trace(status_text, seconds);
}

void show_default_status_message() {
  if (!status_message_showing()) show_status_message(game_text(kTextNothingHere), 2);
}

bool status_message_showing() { return status_text_expiry != 0; }

void expire_status_message(bool force) {
  if (force || (status_text_expiry != 0 && int64_t(plat::GetTickCount()) >= status_text_expiry)) status_text_expiry = 0;
}

const char* get_event_hint(int event_id) {
  const int32_t count = map_events.image ? map_events.count : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (map_events.index[i].event_id != event_id) continue;
    const uint8_t* r = event_record(map_events, i);
    if (r[4] != EVENT_HINT) continue;
    if (i + 1 < count) {
      const uint8_t* next = event_record(map_events, i + 1);
      if (next[4] == EVENT_ENTER_HOUSE) {
        if (const char* name = house_name(s32(next, 5))) return name;
      }
    }
    for (int32_t j = i; j < count && map_events.index[j].event_id == event_id; ++j) {
      const uint8_t* e = event_record(map_events, j);
      if (e[4] != EVENT_ENTER_HOUSE) continue;
      if (const char* name = house_name(s32(e, 5))) return name;
    }
    // Reached only when neither the record after the hint nor a later record of the same event
    // names a valid house.
    return map_event_text(r[5]);
  }
  return nullptr;
}

const char* minimap_hint_text(int mouse_x, int mouse_y, int32_t zoom) {
  if (map_kind == MAP_KIND_OUTDOOR) {
    const int32_t x = party.x + screen_to_world(mouse_x - 557, zoom);
    const int32_t y = party.y - screen_to_world(mouse_y - 74, zoom);
    if (const char* hint = model_hint_near(x, y, 2)) return hint;
  }
  const int row = map_stats.find_by_file_name(current_map_name);
  if (!row) return "No Maze Info for this maze on file!";
  return map_stats.maps[row].name ? map_stats.maps[row].name : "";
}

const char* automap_hint_text(int mouse_x, int mouse_y, int32_t zoom, int32_t centre_x, int32_t centre_y) {
  if (map_kind != MAP_KIND_OUTDOOR) return nullptr;
  if (zoom == 384) centre_x = party.x, centre_y = party.y;
  const int32_t x = centre_x + screen_to_world(mouse_x - 229, zoom);
  const int32_t y = centre_y - screen_to_world(mouse_y - 181, zoom);
  // The shift rounds down, so points beyond the edge stay negative: x = -22528 is column 0, 22527
  // is column 87, and 22528 is column 88 and refused. Rows count down from the top edge, y = 22528
  // being row 0.
  const int64_t column = (int64_t{x} + kWalkableHalf) >> 9, row = (int64_t{kWalkableHalf} - y) >> 9;
  if (column < 0 || column >= 2 * kWalkableHalf / 512 || row < 0 || row >= 2 * kWalkableHalf / 512) return nullptr;
  return model_hint_near(x, y, 1);
}
