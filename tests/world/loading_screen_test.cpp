// The loading screen on the headless display: bar lengths, the five pictures shown once per round,
// a second begin while a picture shows, more steps than the count, a bar of no steps, the end
// drawing the bar full, the small panel with its hourglass and red bar, the skins' panel art, and
// a presented frame checked by hash. The icons archive is built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/FrameTables.h"
#include "engine/data/LODFile.h"
#include "engine/data/TextureArchive.h"
#include "engine/data/archive_fixture.h"
#include "engine/display/PcxWriter.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/display_fixture.h"
#include "engine/display/pixel_hash.h"
#include "engine/input/MouseAsync.h"
#include "engine/system/LockSet.h"
#include "plat/backend.h"
#include "plat/random.h"
#include "world/LoadingScreen.h"

namespace {

using archive_test::Bytes;
using archive_test::icons_lod;
using archive_test::put16;
using archive_test::put32;

// An 8-bit texture entry: pixel(x, y) gives each index; colour i is (i, 255 - i, 3 * i).
Bytes texture_entry(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& pixel) {
  Bytes e(48, 0);
  std::memcpy(e.data(), name.data(), std::min<size_t>(name.size(), 15));
  put32(e, 16, int64_t(w) * h);
  put32(e, 20, int64_t(w) * h);
  put16(e, 24, w);
  put16(e, 26, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) e.push_back(pixel(x, y));
  for (int i = 0; i < 256; ++i) {
    e.push_back(uint8_t(i));
    e.push_back(uint8_t(255 - i));
    e.push_back(uint8_t(3 * i));
  }
  return e;
}

uint16_t colour(int i) { return rgb_to_pixel16(uint8_t(i), uint8_t(255 - i), uint8_t(3 * i)); }

// A full-screen PCX entry: a gradient tinted by `n`, so that each picture can be told apart.
Bytes picture_entry(const std::string& name, int n) {
  std::vector<uint16_t> pixels(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      pixels[size_t(y) * 640 + size_t(x)] = PixelLayout16::rgb565().pack(uint8_t(n * 40), uint8_t(x * 255 / 639), uint8_t(y * 255 / 479));
  Bytes file(pcx_encoded_bound(640, 480));
  size_t size = 0;
  EXPECT_TRUE(EncodePcxToMemory(pixels.data(), 640, 480, file.data(), file.size(), &size, PixelLayout16::rgb565()));
  file.resize(size);
  Bytes e(48, 0);
  std::memcpy(e.data(), name.data(), std::min<size_t>(name.size(), 15));
  put32(e, 20, int64_t(file.size()));
  e.insert(e.end(), file.begin(), file.end());
  return e;
}

// The icon frame table's image: one animation of one frame.
Bytes icon_table(const std::string& animation, const std::string& texture) {
  Bytes b(4 + 32, 0);
  put32(b, 0, 1);
  std::memcpy(b.data() + 4, animation.data(), animation.size());
  std::memcpy(b.data() + 16, texture.data(), texture.size());
  put16(b, 28, 4);
  put16(b, 30, 4);
  put16(b, 32, 0x4);
  return b;
}

using engine_test::hash_pixels16;

class LoadingScreenTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    plat::crt_srand(1);
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"pending", texture_entry("pending", 4, 4, [](int, int) { return 1; })},
        // The bar: index 0 at its two ends' corners, a gradient between.
        {"loadprog", texture_entry("loadprog", 300, 12, [](int x, int y) {
           return uint8_t((x == 0 || x == 299) && (y == 0 || y == 11) ? 0 : 100 + x / 3);
         })},
        {"turnhoura", texture_entry("turnhoura", 8, 8, [](int x, int) { return uint8_t(x < 4 ? 0 : 220); })},
        {"othera", texture_entry("othera", 8, 8, [](int, int) { return 230; })},
    };
    for (int skin = 0; skin < 3; ++skin) {
      const char* name = CLoadingScreen::panel_art_name(skin);
      entries.push_back({name, texture_entry(name, 240, 84, [skin](int x, int y) { return uint8_t(10 + skin * 20 + (x + y) % 7); })});
    }
    for (int n = 1; n <= 5; ++n) {
      const std::string name = "loading" + std::to_string(n) + ".pcx";
      entries.push_back({name, picture_entry(name, n)});
    }
    FILE* f = std::fopen("icons.lod", "wb");
    ASSERT_NE(f, nullptr);
    const Bytes lod = icons_lod(entries);
    std::fwrite(lod.data(), 1, lod.size(), f);
    std::fclose(f);
    ASSERT_TRUE(icons_archive.open_icons("icons.lod"));
    icons_archive.set_pixel_format(5, 6, 5);
    reset_loading_screen();
    screen.use_d3d = 0;
    main_window = make_window();
    ASSERT_TRUE(screen.InitWindowed(main_window));
    // An asynchronous mouse (stepped by hand) whose suspensions the loading screen brackets.
    ASSERT_EQ(plat::DirectDrawCreate(nullptr, &ddraw_, nullptr), plat::DD_OK);
    async_ = std::make_unique<CMouseAsync>(ddraw_, locks_, CMouseAsync::Polling::manual);
    mouse_async = async_.get();
  }
  void TearDown() override {
    mouse_async = nullptr;
    async_.reset();
    if (ddraw_) ddraw_->Release();
    reset_loading_screen();
    icon_frame_table.release();
    icons_archive.release_all();
    icons_archive.file().close_and_free();
    screen.ReleaseDevices();
    screen.windowed = 1;
    DisplayTest::TearDown();
  }

  static void reset_loading_screen() {
    CLoadingScreen& s = loading_screen;
    s.picture.release();
    s.panel_art.release();
    s.bar_art.release();
    s.kind = 0;
    s.steps = s.position = 0;
    std::memset(s.shown, 0, sizeof s.shown);
  }

  // The hourglass animation in the icon frame table, its texture loaded.
  void load_hourglass(const std::string& animation, const std::string& texture) {
    const Bytes table = icon_table(animation, texture);
    ASSERT_TRUE(icon_frame_table.fromFile(table.data(), table.size()));
    icon_frame_table.loadIconTextures(0);
  }

  static uint16_t at(const plat::Frame& f, int x, int y) { return f.pixels[size_t(y) * 640 + size_t(x)]; }
  // The picture number (1 to 5) of a presented loading picture, from its red channel.
  static int picture_number(const plat::Frame& f) { return ((at(f, 10, 10) >> 11) << 3) / 40; }

  // Suspensions not yet resumed.
  int suspended() const { return static_cast<int>(async_->suspensions) - static_cast<int>(async_->resumptions); }

  CLockSet locks_;
  plat::DirectDraw* ddraw_ = nullptr;
  std::unique_ptr<CMouseAsync> async_;
};

TEST_F(LoadingScreenTest, BarLengths) {
  struct Case {
    int position, steps, right_edge, panel_width;
  };
  const Case cases[] = {
      {13, 26, 322, 56},   // 150 pixels; 56.5 rounds to the even 56
      {0, 26, 172, 0},     {1, 26, 172, 4},  // 11 pixels: not yet one 15-pixel step
      {2, 26, 187, 9},     {26, 26, 472, 113}, {30, 26, 472, 113},  // never beyond full
      {3, 255, 172, 1},    {255, 255, 472, 113},
      {5, 0, 172, 0},  // no steps: no bar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CLoadingScreen::bar_right_edge(c.position, c.steps), c.right_edge) << c.position << "/" << c.steps;
    EXPECT_EQ(CLoadingScreen::panel_bar_width(c.position, c.steps), c.panel_width) << c.position << "/" << c.steps;
  }
}

TEST_F(LoadingScreenTest, FivePicturesEachShownOnceBeforeAnyRepeats) {
  std::vector<int> shown;
  for (int load = 0; load < 6; ++load) {
    ASSERT_TRUE(loading_screen.begin(1));
    EXPECT_EQ(loading_screen.steps, 26);
    EXPECT_EQ(loading_screen.position, 0);
    shown.push_back(picture_number(last_frame()));
    loading_screen.end();
    EXPECT_EQ(loading_screen.picture.pixels, nullptr);
    EXPECT_EQ(loading_screen.bar_art.pixels, nullptr);
  }
  EXPECT_EQ(std::set<int>(shown.begin(), shown.begin() + 5), (std::set<int>{1, 2, 3, 4, 5}));
  // The sixth load starts a new round: one mark.
  EXPECT_EQ(std::count(std::begin(loading_screen.shown), std::end(loading_screen.shown), 1), 1);
  EXPECT_EQ(loading_screen.shown[shown[5] - 1], 1);
  EXPECT_EQ(suspended(), 0);
}

TEST_F(LoadingScreenTest, SecondBeginWhileAPictureShowsKeepsIt) {
  ASSERT_TRUE(loading_screen.begin(1));
  const uint16_t* pixels = loading_screen.picture.pixels;
  const int first = picture_number(last_frame());
  EXPECT_FALSE(loading_screen.begin(2));
  EXPECT_EQ(loading_screen.picture.pixels, pixels);
  EXPECT_EQ(loading_screen.kind, 1);
  loading_screen.end();
  loading_screen.end();
  EXPECT_EQ(suspended(), 0);
  EXPECT_EQ(loading_screen.shown[first - 1], 1);
}

TEST_F(LoadingScreenTest, BarGrowsInStepsAndNeverOverflows) {
  ASSERT_TRUE(loading_screen.begin(1));
  const plat::Frame bare = last_frame();
  loading_screen.set_steps(3);
  loading_screen.step();
  // One step of three: 100 pixels, shown as six steps of 15.
  plat::Frame f = last_frame();
  EXPECT_EQ(at(f, 172 + 89, 465), colour(100 + 89 / 3));
  EXPECT_EQ(at(f, 172 + 90, 465), at(bare, 172 + 90, 465));
  for (int i = 0; i < 5; ++i) loading_screen.step();
  EXPECT_EQ(loading_screen.position, 3);
  f = last_frame();
  EXPECT_EQ(at(f, 471, 465), colour(100 + 299 / 3));
  EXPECT_EQ(at(f, 173, 470), colour(100));
  EXPECT_EQ(at(f, 172, 459), at(bare, 172, 459));  // index 0 lets the picture through
  for (auto [x, y] : {std::pair{472, 465}, {300, 471}, {300, 458}, {171, 465}})
    EXPECT_EQ(at(f, x, y), at(bare, x, y)) << x << "," << y;
  // The clip is put back.
  EXPECT_EQ(screen.clip_left, 0);
  EXPECT_EQ(screen.clip_right, 640);
  loading_screen.end();
}

TEST_F(LoadingScreenTest, NoStepsDrawsNoBarAndEndDrawsTheBarFullOnce) {
  ASSERT_TRUE(loading_screen.begin(1));
  loading_screen.set_steps(0);
  loading_screen.step();
  loading_screen.step();
  EXPECT_EQ(loading_screen.position, 0);
  const plat::Frame empty_bar = last_frame();
  EXPECT_NE(at(empty_bar, 200, 465), colour(100 + 28 / 3));
  loading_screen.end();  // no bar to fill
  EXPECT_EQ(loading_screen.picture.pixels, nullptr);

  ASSERT_TRUE(loading_screen.begin(1));
  loading_screen.step();
  loading_screen.end();
  EXPECT_EQ(loading_screen.position, 26);
  EXPECT_EQ(at(last_frame(), 471, 465), colour(100 + 299 / 3));
}

TEST_F(LoadingScreenTest, SmallPanelWithHourglassAndRedBar) {
  load_hourglass("turnhour", "turnhoura");
  ASSERT_TRUE(loading_screen.begin(2));
  EXPECT_EQ(suspended(), 1);
  for (int i = 0; i < 13; ++i) loading_screen.step();
  const plat::Frame f = last_frame();
  // The panel art of the default skin at (80, 122).
  EXPECT_EQ(at(f, 80, 122), colour(30));
  EXPECT_EQ(at(f, 319, 205), colour(30 + (239 + 83) % 7));
  EXPECT_EQ(at(f, 320, 205), at(f, 500, 300));  // the last frame around it
  // The hourglass at (100, 146) with index 0 transparent.
  EXPECT_EQ(at(f, 100, 146), colour(30 + (20 + 24) % 7));
  EXPECT_EQ(at(f, 104, 146), colour(220));
  // 56 pixels of red from (174, 164), 16 rows.
  const uint16_t red = uint16_t(screen.red_mask);
  for (int x = 174; x < 230; ++x) ASSERT_EQ(at(f, x, 164), red) << x;
  EXPECT_EQ(at(f, 174, 179), red);
  EXPECT_NE(at(f, 230, 164), red);
  EXPECT_NE(at(f, 174, 180), red);
  loading_screen.end();
  EXPECT_EQ(suspended(), 0);
  EXPECT_EQ(loading_screen.panel_art.pixels, nullptr);
}

TEST_F(LoadingScreenTest, HourglassOnlyFromItsOwnAnimation) {
  // An icon table without "turnhour": findIcon's 0 names another animation, which is not drawn.
  load_hourglass("other", "othera");
  ASSERT_TRUE(loading_screen.begin(2));
  EXPECT_EQ(at(last_frame(), 104, 146), colour(30 + (24 + 24) % 7));
  loading_screen.end();
}

TEST_F(LoadingScreenTest, PanelArtFollowsTheSkin) {
  EXPECT_STREQ(CLoadingScreen::panel_art_name(0), "bardata-b");
  EXPECT_STREQ(CLoadingScreen::panel_art_name(1), "bardata");
  EXPECT_STREQ(CLoadingScreen::panel_art_name(2), "bardata-c");
  EXPECT_STREQ(CLoadingScreen::panel_art_name(-1), "bardata");  // no skin loaded yet
}

TEST_F(LoadingScreenTest, PresentedFrameMatchesItsHash) {
  load_hourglass("turnhour", "turnhoura");
  ASSERT_TRUE(loading_screen.begin(1));
  for (int i = 0; i < 13; ++i) loading_screen.step();
  const plat::Frame picture = last_frame();
  loading_screen.end();
  ASSERT_TRUE(loading_screen.begin(2));
  for (int i = 0; i < 7; ++i) loading_screen.step();
  const plat::Frame panel = last_frame();
  loading_screen.end();
  // The picture chosen by the seeded generator with its bar half full; then the panel over it at
  // 7 of 26 steps (30 pixels of red) with the hourglass.
  EXPECT_EQ(hash_pixels16(picture.pixels), 8634297816395105598ull);
  EXPECT_EQ(hash_pixels16(panel.pixels), 399339819936630239ull);
}

}  // namespace
