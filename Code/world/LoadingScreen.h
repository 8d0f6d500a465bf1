// The loading screen: `loading_screen`, the one CLoadingScreen of the program.
//
// Owned by the 3D world. The level load begins it (kind 1: a full-screen picture with a progress
// bar, for a level entered through the game loop; any other kind: a small progress panel over the
// last frame, for a level change in place), the level loaders advance it step by step while they
// read, and the level load ends it. Each step draws and presents the screen at once, since nothing
// else is drawn during a load. The event code sets the kind before a map change.
//
// The full-screen pictures "loading1.pcx" to "loading5.pcx" come from the icons archive, each shown
// once before any repeats; the bar is the icons texture "loadprog", grown in 15-pixel steps up to
// 300 pixels. The panel art follows the interface skin ("bardata-b", "bardata", "bardata-c"), with
// the first frame of the "turnhour" icon animation when it is loaded and a red bar up to 113
// pixels. A bar of 0 steps is not drawn.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"

class CLoadingScreen {
 public:
  static constexpr int kPictures = 5;
  static constexpr int kDefaultSteps = 26;
  static constexpr int kKindPicture = 1;

  // The full-screen bar: left edge, row, height, widest length and growth step.
  static constexpr int kBarLeft = 172, kBarTop = 459, kBarHeight = 12, kBarLength = 300, kBarStep = 15;
  // The small panel: where its art, the hourglass and the bar go; the bar's widest length and
  // its height.
  static constexpr int kPanelX = 80, kPanelY = 122;
  static constexpr int kHourglassX = 100, kHourglassY = 146;
  static constexpr int kPanelBarX = 174, kPanelBarY = 164, kPanelBarLength = 113, kPanelBarHeight = 16;

  CLoadingScreen() = default;
  CLoadingScreen(const CLoadingScreen&) = delete;
  CLoadingScreen& operator=(const CLoadingScreen&) = delete;

  // Suspends the asynchronous mouse; false when a picture is already showing. Otherwise a
  // non-zero kind replaces the stored one, the art is loaded, the bar starts empty with 26 steps,
  // and the screen is drawn. The small panel is the interface skin's.
  bool begin(int kind, int skin = 1);
  // Position 0 and `n` steps (0 to 255).
  void set_steps(int n);
  // One step more (never beyond the steps) and draw.
  void step();
  // Resumes the asynchronous mouse; the bar of a picture is drawn full once; the art is freed.
  void end();
  // Draws the picture or the panel with its bar and presents the frame.
  void draw();

  // The right edge (exclusive) of the full-screen bar, kBarLeft when no bar is drawn.
  static int bar_right_edge(int position, int steps);
  // The width of the small panel's bar (the fraction of 113 pixels, rounded to nearest even).
  static int panel_bar_width(int position, int steps);
  // The panel art of an interface skin (skin 1, and any unknown skin, "bardata").
  static const char* panel_art_name(int skin);

  uint8_t steps = 0;
  uint8_t position = 0;
  int32_t kind = 0;
  uint8_t shown[kPictures] = {};  // pictures 1 to 5 shown in this round
  PCXImage picture;
  LODTexture panel_art;
  LODTexture bar_art;
};

// The program's loading screen (it lives for the whole process, like the archives its art comes
// from).
extern CLoadingScreen& loading_screen;

