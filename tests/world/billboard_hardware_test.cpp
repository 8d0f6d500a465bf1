// Indoor billboards on the hardware path: draw_indoor_billboards files every billboard into the
// display's sorted translucent list with its sprite's hardware texture, and the list draws them on
// the real machine's OpenGL device (llvmpipe), far to near, where their sprites' content lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/sprites.h"
#include "engine/data/SpriteArchive.h"
#include "engine/display/hardware_display.h"
#include "engine/engine_fixture.h"
#include "engine/system/MemoryManager.h"
#include "world/IndoorBillboards.h"
#include "world/world_fixture.h"

namespace {

class BillboardHardwareTest : public engine_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world_test::reset_world_state();
    memory_manager.reserve(0);
    billboards.count = 0;
  }
  void TearDown() override {
    billboards.count = 0;
    sprite_archive.release_range(0, LODSpriteArchive::kMaxSprites);
    sprite_archive.release_level_sprites();
    sprite_archive.set_hardware_enabled(false);
    world_test::reset_world_state();
    ShellTest::TearDown();
  }

  // A billboard of sprite slot `slot` anchored at (x, y), drawn 10 screen pixels a sprite pixel.
  static void add(int slot, int x, int y, int depth, int tint = 0) {
    Billboard& b = billboards.entries[billboards.count++];
    b = Billboard{};
    b.sprite = int16_t(slot);
    b.screen_x = int16_t(x), b.screen_y = int16_t(y);
    b.x_scale = b.y_scale = 10 << 16;
    b.depth_key = (depth << 16) | (billboards.count * 8 + BILLBOARD_DECORATION);
    b.tint = tint;
  }
};

TEST_F(BillboardHardwareTest, BillboardsGoThroughTheSortedListOntoTheDevice) {
  std::string why;
  const bool rendering = plat::d3d_rendering_available(&why);
  // Two sprites: an opaque red one and a green one whose left half is transparent.
  datagen::HwlEntry red = hardware_test::flat_entry("redspr", 4, 6, 0xFC00);
  red.frame_width = 6, red.frame_height = 8, red.content_left = 1, red.content_top = 2;
  datagen::HwlEntry green = hardware_test::flat_entry("greenspr", 4, 6, 0x83E0);
  for (int y = 0; y < 6; ++y) green.pixels[size_t(y) * 4] = green.pixels[size_t(y) * 4 + 1] = 0;
  hardware_test::HardwareDisplay display(
      {}, {red, green},
      rendering ? hardware_test::HardwareDisplay::Machine::real : hardware_test::HardwareDisplay::Machine::described);
  ASSERT_NE(screen.D3Drend, nullptr);
  datagen::Sprite8 picture;
  picture.width = 6, picture.height = 8;
  picture.pixels.assign(48, 3);
  datagen::LodDirectory dir{"sprites08",
                            {{"redspr", datagen::make_sprite_entry("redspr", picture), 0, 0},
                             {"greenspr", datagen::make_sprite_entry("greenspr", picture), 0, 0}}};
  datagen::write_file("sprites.lod", datagen::make_data_archive({dir}, {}));
  ASSERT_TRUE(sprite_archive.open("sprites.lod"));
  sprite_archive.set_hardware_enabled(true);
  const int r = sprite_archive.load_sprite("redspr", 1), g = sprite_archive.load_sprite("greenspr", 1);
  ASSERT_GE(r, 0);
  ASSERT_GE(g, 0);
  ASSERT_NE(sprite_archive.hardware_sprite(r)->texture, nullptr);

  viewport.hardware_path = true;
  map_kind = MAP_KIND_INDOOR;
  // The green one nearer, its transparent half over the red one's right part.
  add(r, 200, 300, 400);
  add(g, 230, 300, 100);
  screen.Begin3D();
  draw_indoor_billboards();
  ASSERT_EQ(sorted_polygon_count(), 2);
  EXPECT_EQ(sorted_polygon_billboard(0), 1);  // the nearer first
  EXPECT_EQ(sorted_polygon_billboard(1), 0);
  EXPECT_EQ(sorted_polygons[1].texture, sprite_archive.hardware_sprite(r)->texture);
  EXPECT_EQ(sorted_polygons[1].depth, 400.0f);
  // The red content: x from 200 - (3 - 1) x 10 to 200 + (1 + 4 - 6 + 3) x 10, y from
  // 300 - (8 - 2) x 10 to 300 - (8 - 2 - 6) x 10.
  EXPECT_FLOAT_EQ(sorted_polygons[1].vertices[0].sx, 180.0f);
  EXPECT_FLOAT_EQ(sorted_polygons[1].vertices[1].sx, 220.0f);
  EXPECT_FLOAT_EQ(sorted_polygons[1].vertices[0].sy, 240.0f);
  EXPECT_FLOAT_EQ(sorted_polygons[1].vertices[2].sy, 300.0f);
  screen.End3D();
  if (!rendering) GTEST_SKIP() << "the list's drawing needs OpenGL: " << why;

  uint16_t* p = nullptr;
  int pitch = 0;
  ASSERT_TRUE(screen.LockBackBuffer(&p, &pitch));
  auto at = [&](int x, int y) { return p[y * pitch + x]; };
  // Level 0 lights with grey 248: full red stays 31 of 31, full green becomes 62 of 63.
  EXPECT_EQ(at(190, 270), 0xF800);
  EXPECT_EQ(at(215, 270), 0xF800);  // under the green one's transparent half
  EXPECT_EQ(at(225, 270), 0x0000);  // its transparent half over nothing
  EXPECT_EQ(at(240, 270), 0x07C0);  // its opaque half, in front
  EXPECT_EQ(at(175, 270), 0x0000);
  EXPECT_EQ(at(190, 235), 0x0000);
  screen.UnlockBackBuffer();
}

}  // namespace
