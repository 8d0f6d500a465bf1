// Procedural pictures for the demo data: backdrops drawn by code (gradients, hills, stars, a moon,
// framed panels) with lettering, in the game's full-screen size or any other.
#pragma once
#include <string>
#include <vector>

#include "datagen/image.h"

namespace datagen {

struct PictureStyle {
  Rgb sky_top, sky_bottom;   // background gradient
  Rgb ground;                // the hills; the same as sky_bottom for none
  Rgb ink, shadow;           // lettering
  unsigned seed = 1;         // star positions
};

// A landscape backdrop with a title line and an optional second line.
Image make_backdrop(int width, int height, const std::string& title, const std::string& subtitle,
                    const PictureStyle& style);

// A backdrop with a framed panel in the middle (load, save and party-creation screens).
Image make_panel_screen(int width, int height, const std::string& title, const PictureStyle& style);

// A named picture of the demo data.
struct NamedPicture {
  std::string name;  // archive entry or file name, e.g. "title.pcx"
  Image picture;
};

// The full-screen interface pictures of the icons archive: "title.pcx", "teqtitle.pcx",
// "lsave640.pcx", "makeme.pcx", "winbg.pcx" and "loading1.pcx" to "loading5.pcx".
std::vector<NamedPicture> make_interface_pictures();

}  // namespace datagen
