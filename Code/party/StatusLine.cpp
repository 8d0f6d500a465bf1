#include "party/StatusLine.h"

#include <cstdio>
#include <cstring>

#include "engine/data/Font.h"
#include "party/Events.h"
#include "party/Houses.h"
#include "party/Itemdata.h"
#include "plat/clock.h"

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
  return name ? name : "";
}

}  // namespace

void set_status_line_text(const char* text) {
  std::snprintf(status_text, sizeof status_text, "%s", text ? text : "");
}

void show_status_message(const char* text, int seconds) {
  set_status_line_text(text);
  status_text_expiry = int64_t(plat::GetTickCount()) + int64_t(seconds) * 1000;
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
    return map_event_text(r[5]);
  }
  return nullptr;
}
