// A spell-effects instance of the test's own, with the demo icon animations loaded, standing in
// for the game object's while it lives: the character rules and events start their portrait
// overlays in it, and a test reads which spell's animation runs over a portrait.
#pragma once
#include <gtest/gtest.h>

#include "datagen/frame_tables.h"
#include "engine/data/FrameTables.h"
#include "engine/system/MemoryManager.h"
#include "world/seffects.h"

namespace effects_test {

class ScopedSpellEffects {
 public:
  ScopedSpellEffects() {
    if (!memory_manager.initialised()) memory_manager.reserve(0);
    const datagen::Bytes table = datagen::icon_frame_image(datagen::demo_icon_frames());
    EXPECT_TRUE(icon_frame_table.fromFile(table.data(), table.size()));
    spell_effects = &effects_;
  }
  ~ScopedSpellEffects() {
    spell_effects = nullptr;
    icon_frame_table.release();
  }
  ScopedSpellEffects(const ScopedSpellEffects&) = delete;
  ScopedSpellEffects& operator=(const ScopedSpellEffects&) = delete;

  // The spell whose animation runs over party slot 0..3 (0: none).
  int overlay(int slot) const { return effects_.overlays[slot].spell; }
  void clear() {
    for (CSpellEffects::PortraitOverlay& o : effects_.overlays) o = {};
  }

 private:
  CSpellEffects effects_;
};

}  // namespace effects_test
