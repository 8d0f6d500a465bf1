// Fuzz target: an event script and its texts. The input is a ".evt" and a ".str" image (a 16-bit
// little-endian size of the ".evt" part, its bytes, then the ".str" bytes). Both are loaded and
// indexed as the map's script; every event id of the index (at most 64) then runs with allow_ui 0
// and 1, and the same image, loaded as the global script, runs as an NPC topic and as an
// interactive decoration, its topic rules read. The seams record nothing but answer as a level
// with NPCs, chests and houses would. A file the game refuses ends the program (caught here).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "fuzz_support.h"
#include "party/Events.h"
#include "party/NPCTable.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Shell.h"
#include "party/Chest.h"
#include "party/HouseEntry.h"
#include "party/HouseState.h"
#include "party/Houses.h"
#include "party/Party.h"
#include "party/StatusLine.h"
#include "plat/process.h"
#include "plat/random.h"

namespace {

void answer_seams() {
  event_dialog_request = {};
  requested_interface_skin = -1;
  // The movie command plays nothing: the video player has its own target (movie_archive).
  app_flags |= APP_NO_ANIM;
  // Houses are entered for real (every house of the empty table is open round the clock); the
  // windows they ask for are the interface's and never open here.
  for (House& h : houses) h = House{};
  house_state = {};
  house_request = {};
  icons_archive.release_scope();
  // Even chests open; odd ones are of no kind and refuse (the run then ends there).
  for (int k = 0; k < kMaxChests; ++k) {
    chests[k] = Chest();
    chests[k].kind = static_cast<int16_t>(k & 1 ? 99 : 0);
  }
  // Texts for every third NPC text and quest, every other award, and autonotes of each category.
  static const char* kText = "text";
  for (int k = 1; k < kNpcTopicEntries; ++k) npc_topics[k].text = k % 3 == 0 ? kText : nullptr;
  for (int k = 1; k < kQuestTexts; ++k) quest_texts[k] = k % 3 == 0 ? kText : nullptr;
  for (int k = 1; k < kAwardTexts; ++k) award_texts[k].text = k % 2 == 0 ? kText : nullptr;
  for (int k = 1; k < kAutonoteTexts; ++k) autonote_texts[k] = {k % 5 ? kText : nullptr, k % 6};
}

void run_all(const EventFile& file, int allow_ui) {
  std::set<int> ids;
  for (int i = 0; i < file.count && ids.size() < 64; ++i) ids.insert(file.index[i].event_id);
  for (int id : ids) {
    event_start_step = 0;
    run_event(id, 0, allow_ui);
    event_start_step = 1;  // a resumed question
    set_status_line_text("answer");
    run_event(id, 0, allow_ui);
    event_start_step = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::prepare();
  plat::throw_on_exit();
  event_command_budget = 512;  // a looping script costs a bounded scan
  if (size < 2) return 0;
  const size_t evt_size = data[0] | (size_t(data[1]) << 8);
  if (evt_size > size - 2) return 0;
  const uint8_t* evt = data + 2;
  const uint8_t* str = evt + evt_size;
  const size_t str_size = size - 2 - evt_size;
  party = Party{};
  active_player = 0;
  for (NPCRecord& npc : game_npcs) npc = NPCRecord{};
  std::memset(map_variables, 0, sizeof map_variables);
  answer_seams();
  plat::crt_srand(1);
  try {
    global_event_source = EVENT_SOURCE_MAP;
    set_map_event_bytes(evt, evt_size, str, str_size, "fuzz");
    index_map_events();
    run_all(map_events, 0);
    active_player = 2;
    run_all(map_events, 1);
    set_global_event_bytes(evt, evt_size);
    global_event_source = EVENT_SOURCE_TOPIC;
    run_all(global_events, 1);
    global_event_source = EVENT_SOURCE_DECORATION;
    run_all(global_events, 1);
    global_event_source = EVENT_SOURCE_MAP;
    for (int i = 0; i < global_events.count && i < 64; ++i) is_topic_available(global_events.index[i].event_id);
  } catch (const plat::ExitRequested&) {
  }
  global_event_source = EVENT_SOURCE_MAP;
  event_start_step = 0;
  return 0;
}
