// What the scripted runs in the town of "out01" share: a game folder whose town script enters the
// street's houses, gives the party gold when the map loads and keeps the chosen houses open round
// the clock, with a quicker walk; and a script writer that walks the party from the square down
// the street and in and out of the houses.
//
// The writer keeps the party's facing: a key press turns it by 128 of the 2048 angle units (RIGHT
// clockwise, from north at 512 to east at 0). Every walk waits on where the party stands, every
// entry on the house it is in, never on how many frames a step takes.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "datagen/entry.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/game_tables.h"
#include "datagen/ini.h"
#include "datagen/outdoor_demo.h"
#include "game/orv_run.h"
#include "game/table_rows.h"

namespace town_run {

// The houses table with the given houses open at every hour (the open and close cells 0).
inline std::string open_round_the_clock(const std::string& table, const std::vector<int>& houses) {
  return orv_run::change_rows(table, houses, [](std::vector<std::string>& cells) {
    if (cells.size() > 19) cells[18] = "0", cells[19] = "0";
  });
}

// Rewrites the game folder's events archive (the town script with `gold` given at the map's load,
// `open` houses round the clock) and its ini (the town as the start, walking speed `walk_speed`).
// False when an entry or the ini's walking speed is not where it is expected.
// `doors` sends the party through one house's door into another: {house whose door, house
// entered}.
inline bool write_town_folder(const std::filesystem::path& game, int gold, const std::vector<int>& open,
                              int walk_speed = 1024, const std::vector<std::pair<int, int>>& doors = {}) {
  std::vector<datagen::LodItem> items = datagen::events_entries();
  std::string houses = datagen::town_house_events();
  for (const auto& [from, to] : doors) {
    const std::string line = "enter_house " + std::to_string(from) + "\n";
    const size_t at = houses.find(line);
    if (at == std::string::npos) return false;
    houses.replace(at, line.size(), "enter_house " + std::to_string(to) + "\n");
  }
  const datagen::EventScript out01 = datagen::assemble_events(
      datagen::demo_event_source("out01") + houses + "event 69\n0 on_map_load\n1 set_variable 21 " +
          std::to_string(gold) + "\n2 stop\n",
      datagen::EventFileKind::map);
  int replaced = 0;
  for (datagen::LodItem& item : items) {
    if (item.name == "out01.evt") item.data = datagen::make_plain_entry("out01.evt", out01.evt), ++replaced;
    if (item.name == "2dEvents.txt") {
      const std::string table = open_round_the_clock(datagen::houses_table(), open);
      item.data = datagen::make_plain_entry("2dEvents.txt", datagen::Bytes(table.begin(), table.end()));
      ++replaced;
    }
  }
  if (replaced != 2) return false;
  datagen::write_file(game / "data" / "events.lod", datagen::make_events_archive(items));
  std::string ini = datagen::make_default_ini("out01.odm");
  const size_t at = ini.find("walkspeed=384");
  if (at == std::string::npos) return false;
  ini.replace(at, 13, "walkspeed=" + std::to_string(walk_speed));
  std::ofstream(game / "teq.ini", std::ios::binary) << ini;
  return true;
}

// The street's lot of house `house` (datagen's town list).
inline int lot_of(int house) {
  for (const datagen::TownHouse& h : datagen::town_houses())
    if (h.house == house) return h.lot;
  throw std::logic_error("house " + std::to_string(house) + " is not on the town street");
}

// The street's middle line (doors face it from both sides).
inline int32_t street_y() { return (datagen::town_door(0).y + datagen::town_door(1).y) / 2; }

class TownWalk {
 public:
  std::string s;

  // New Game from the title, then east from the square and onto the street's middle line, facing
  // east.
  TownWalk() {
    s = orv_run::new_game_steps() + "wait 60\n";
    yaw_ = 512;
    turn_to(0);
    walk_to(12900, 1816);
    turn_to(512);
    walk_to(12900, street_y());
    turn_to(0);
  }

  // Turns the party to face `yaw` (a multiple of 128), the shorter way.
  void turn_to(int yaw) {
    int diff = ((yaw - yaw_) % 2048 + 2048) % 2048;
    if (diff > 1024) diff -= 2048;
    for (; diff > 0; diff -= 128) s += "key LEFT\nwait 4\n";
    for (; diff < 0; diff += 128) s += "key RIGHT\nwait 4\n";
    yaw_ = yaw;
  }
  // Walks straight ahead until the party stands within 60 of (x, y).
  void walk_to(int32_t x, int32_t y) {
    s += "keydown UP\nuntil 3000 party-near " + std::to_string(x) + " " + std::to_string(y) + " 60\nkeyup UP\nwait 2\n";
  }
  // From the street's middle line: along it to the door of house `door_of` (by default the
  // house's own), then into house `house`.
  void enter(int house, int door_of = 0) {
    const datagen::TownDoor door = datagen::town_door(lot_of(door_of ? door_of : house));
    const int32_t street = street_y();
    if (std::abs(door.x - x_) > 30) {
      turn_to(door.x > x_ ? 0 : 1024);
      walk_to(door.x, street);
    }
    x_ = door.x;
    turn_to(door.yaw);
    s += "keydown UP\nuntil 600 in-house " + std::to_string(house) + "\nkeyup UP\nwait 5\n";
  }
  // Out of the house by Escape (each press one level back), about, back to the street's middle.
  void leave() {
    s += "repeat 8 until in-house 0\nkey ESCAPE\nwait 3\nend\nuntil 10 in-house 0\nwait 3\n";
    turn_to((yaw_ + 1024) % 2048);
    walk_to(x_, street_y());
  }
  void shot(const std::filesystem::path& file) { s += "shot " + file.string() + "\n"; }

 private:
  int yaw_ = 512;
  int32_t x_ = 12900;
};

}  // namespace town_run
