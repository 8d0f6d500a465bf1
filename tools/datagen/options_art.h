// The options screens' pictures of the icons archive, in the bronze of the start-up skin:
// - the controls screen: "ControlBG" (460 x 220, drawn at (8, 132) over the game menu's
//   background) with the key-binding and video plates, the three volume tracks with their
//   arrows' places, the turn-step plates, the four option boxes and the back plate; the lit
//   turn-step markers "con_16x", "con_32x", "con_Smoo" (68 x 20), the arrows "con_ArrL" and
//   "con_ArrR" (16 x 16), the lit option boxes "option01"-"option04" (104 x 20) and the slider
//   knobs "convol10", "convol20" ... "convol90", "convol00" (16 x 17, level n uses the n-th);
// - the video options: "optvid" (460 x 344, at (8, 8)) with the gamma track, the preview's well,
//   the text box and the three Direct3D rows; their lit pictures "opvdH-bs", "opvdH-cl",
//   "opvdH-tn" and greyed ones "opvdG-bs", "opvdG-cl", "opvdG-tn" (212 x 16);
// - the key-binding screen: "optkb" (460 x 344, at (8, 8)) with two columns of seven rows and the
//   page, defaults, controls and back plates; the lit page plates "optkb_1" and "optkb_2"
//   (108 x 20) and the row highlight "optkb_h" (70 x 19).
// Every place matches the screens' button rectangles (screen positions less the picture's corner).
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

std::vector<NamedEntry> make_options_art();

}  // namespace datagen
