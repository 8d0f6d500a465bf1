// What the indoor view tests share: the scene's globals put back to their defaults, the bitmaps
// archive of the demo art with the indoor textures (and whatever more a test needs), and the
// generated level "d01" parsed.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "datagen/blv.h"
#include "datagen/files.h"
#include "datagen/indoor_textures.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "plat/clock.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Viewport.h"
#include "world/Core3D.h"
#include "world/IndoorCamera.h"
#include "world/IndoorDraw.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace indoor_test {

// Scrolling textures and the sky follow the clock's tick: while this lives the tick stands still at
// the given millisecond.
class StillClock {
 public:
  explicit StillClock(uint64_t ms = 0) : clock_(ms), previous_(plat::set_clock(&clock_)) {}
  ~StillClock() { plat::set_clock(previous_); }
  StillClock(const StillClock&) = delete;
  StillClock& operator=(const StillClock&) = delete;
  void set_ms(uint64_t ms) { clock_.set_ms(ms); }

 private:
  plat::VirtualClock clock_;
  plat::Clock* previous_;
};

// The indoor scene's globals as a fresh start leaves them.
inline void reset_indoor_scene() {
  if (!memory_manager.initialised()) memory_manager.reserve(0);
  viewport = CViewport{};
  map_kind = MAP_KIND_INDOOR;
  core3d_indoor_eye = IndoorEye{};
}

// Writes "bitmaps.lod" into `folder` with the demo bitmaps, the indoor textures and `extra`.
inline void write_demo_bitmaps(const std::filesystem::path& folder, std::vector<datagen::NamedEntry> extra = {}) {
  std::vector<datagen::LodItem> items;
  for (datagen::NamedEntry& e : datagen::make_demo_bitmaps()) items.push_back({e.name, std::move(e.entry), 0, 0});
  for (datagen::NamedEntry& e : datagen::make_indoor_textures()) items.push_back({e.name, std::move(e.entry), 0, 0});
  for (datagen::NamedEntry& e : extra) items.push_back({e.name, std::move(e.entry), 0, 0});
  datagen::write_file(folder / "bitmaps.lod", datagen::make_data_archive({{"bitmaps", items}}));
}

// Parses the generated level "d01" into `indoor_level` (its geometry, not its saved state).
inline bool load_demo_level() {
  indoor_level.release();
  const datagen::Bytes body = datagen::make_blv_body(datagen::make_demo_level());
  if (!indoor_level.parse_body(body.data(), body.size())) return false;
  indoor_level.loaded = 1;
  return true;
}

}  // namespace indoor_test
