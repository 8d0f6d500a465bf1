// The item held on the mouse pointer: its kind's picture as the cursor, and its picture drawn at the
// pointer (red when broken, green when not identified) over the frame, whose background comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "datagen/files.h"
#include "datagen/game_tables.h"
#include "datagen/lod.h"
#include "datagen/texture.h"
#include "engine/display/display_fixture.h"
#include "engine/input/Mouse.h"
#include "engine/system/LockSet.h"
#include "party/ItemTable.h"
#include "party/Party.h"

namespace {

class HeldItemTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::vector<datagen::LodItem> items;
    for (const datagen::NamedTexture& t : datagen::make_item_pictures())
      if (t.name == "item001") items.push_back({t.name, datagen::make_texture_entry(t.name, t.texture), 0, 0});  // 40 x 130
    items.push_back({"pending", datagen::make_texture_entry("pending", datagen::make_pending_texture()), 0, 0});
    datagen::write_file(dir_ / "icons.lod", datagen::make_data_archive({{"icons", items}}));
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    screen.use_d3d = 0;
    ASSERT_TRUE(screen.InitWindowed(make_window()));
    icons_archive.set_pixel_format(screen.red_bits, screen.green_bits, screen.blue_bits);
    mouse_ = std::make_unique<CMouse>(locks_);
    mouse = mouse_.get();
    mouse->init(screen.window);
    item_table.items[1].picture = "item001";
    party.cursor_item = Item();
  }
  void TearDown() override {
    item_table.items[1] = ItemDescription();
    party.cursor_item = Item();
    mouse = nullptr;
    mouse_.reset();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    screen.ReleaseDevices();
    DisplayTest::TearDown();
  }

  // Draws the frame's 2D layer filled with `fill`, the held item at the pointer, and gives the
  // pixels; restores the background and checks it.
  std::vector<uint16_t> draw_at(int x, int y, uint16_t fill) {
    mouse->set_position(x, y);
    screen.Begin2D();
    std::vector<uint16_t> out;
    if (screen.pixels) {
      screen.FillRect(0, 0, 640, 480, fill);
      draw_held_item();
      for (int row = 0; row < 480; ++row)
        out.insert(out.end(), screen.pixels + row * screen.pixels_pitch, screen.pixels + row * screen.pixels_pitch + 640);
      restore_held_item_background();
      bool restored = true;
      for (int row = 0; row < 480 && restored; ++row)
        restored = std::all_of(screen.pixels + row * screen.pixels_pitch, screen.pixels + row * screen.pixels_pitch + 640,
                               [fill](uint16_t p) { return p == fill; });
      EXPECT_TRUE(restored);
    }
    screen.End2D();
    return out;
  }

  static int changed(const std::vector<uint16_t>& px, uint16_t fill, int x, int y, int w, int h) {
    int n = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, 480); ++j)
      for (int i = std::max(x, 0); i < std::min(x + w, 640); ++i) n += px[size_t(j) * 640 + size_t(i)] != fill;
    return n;
  }

  CLockSet locks_;
  std::unique_ptr<CMouse> mouse_;
};

TEST_F(HeldItemTest, TheKindsPictureIsTheCursor) {
  Item sword;
  sword.id = 1;
  set_cursor_item(sword);
  EXPECT_EQ(party.cursor_item.id, 1);
  EXPECT_STREQ(mouse->cursor_name, "item001");
  EXPECT_FALSE(mouse->system_cursor);
  set_item_cursor(900);  // no kind: no picture, no change of shape
  EXPECT_STREQ(mouse->cursor_name, "item001");
  clear_held_item();
  EXPECT_STREQ(mouse->cursor_name, "MICON1");
}

TEST_F(HeldItemTest, ThePictureIsDrawnAtThePointerAndTheBackgroundComesBack) {
  const uint16_t fill = 0x0421;
  // Nothing held: nothing drawn.
  std::vector<uint16_t> px = draw_at(100, 100, fill);
  ASSERT_EQ(px.size(), 640u * 480u);
  EXPECT_EQ(changed(px, fill, 0, 0, 640, 480), 0);

  party.cursor_item.id = 1;
  party.cursor_item.flags = ITEM_IDENTIFIED;
  px = draw_at(100, 120, fill);
  const int drawn = changed(px, fill, 100, 120, 40, 130);
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(changed(px, fill, 0, 0, 640, 480), drawn);  // only inside the picture
  EXPECT_EQ(mouse->held_rect.right - mouse->held_rect.left, 40);

  // Broken: only the red channel; not identified: only the green.
  for (auto [flags, mask] : {std::pair<uint32_t, uint32_t>{ITEM_BROKEN | ITEM_IDENTIFIED, screen.red_mask},
                             std::pair<uint32_t, uint32_t>{0, screen.green_mask}}) {
    party.cursor_item.flags = flags;
    px = draw_at(100, 120, fill);
    for (int j = 120; j < 250; ++j)
      for (int i = 100; i < 140; ++i) {
        const uint16_t p = px[size_t(j) * 640 + size_t(i)];
        if (p != fill) {
          EXPECT_EQ(p & ~mask, 0u) << i << "," << j;
        }
      }
  }

  // At the right edge the picture is cut; past it, or below, nothing is drawn; negative
  // positions draw at the corner.
  party.cursor_item.flags = ITEM_IDENTIFIED;
  px = draw_at(620, 400, fill);
  EXPECT_GT(changed(px, fill, 620, 400, 20, 80), 0);
  EXPECT_EQ(mouse->held_rect.right, 640);
  px = draw_at(640, 10, fill);
  EXPECT_EQ(changed(px, fill, 0, 0, 640, 480), 0);
  px = draw_at(10, 480, fill);
  EXPECT_EQ(changed(px, fill, 0, 0, 640, 480), 0);
  px = draw_at(-30, -50, fill);
  EXPECT_GT(changed(px, fill, 0, 0, 40, 130), 1000);

  // Dropping the item frees the kept background.
  party.cursor_item = Item();
  draw_at(100, 100, fill);
  EXPECT_TRUE(mouse->held_background.empty());
}

}  // namespace
