// Shared set-up of the game-table tests: a shell test folder with the memory manager, tables fed
// from text (cp1251 from UTF-8 here), and the demo events archive opened as the game opens it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/game_folder.h"
#include "datagen/game_tables.h"
#include "engine/data/TextureArchive.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "party/TextTable.h"
#include "plat/cp1251.h"

namespace tables_test {

// A table's text as the loaders take it: UTF-8 lines joined with CR LF, converted to cp1251.
inline TableText text_of(const std::vector<std::string>& lines) {
  std::string utf8;
  for (const std::string& line : lines) utf8 += line + "\r\n";
  const std::string bytes = datagen::cp1251_text(utf8);
  return table_text_copy(bytes.data(), bytes.size());
}

inline TableText bytes_of(const std::string& bytes) { return table_text_copy(bytes.data(), bytes.size()); }

// UTF-8 as the game's cp1251.
inline std::string cp(const std::string& utf8) { return datagen::cp1251_text(utf8); }

inline std::string or_empty(const char* text) { return text ? text : "(null)"; }

class TablesTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!memory_manager.initialised()) memory_manager.reserve(0);
  }
  void TearDown() override {
    events_archive.release_all();
    events_archive.file().close_and_free();
    ShellTest::TearDown();
  }

  // The demo "data\events.lod" opened as the events archive.
  void open_demo_events() {
    datagen::write_file(dir_ / "events.lod", datagen::make_events_archive(datagen::events_entries()));
    ASSERT_TRUE(events_archive.open_icons("events.lod"));
  }

  std::string error_log() const { return engine_test::read_file(dir_ / "errorlog.txt"); }
};

}  // namespace tables_test
