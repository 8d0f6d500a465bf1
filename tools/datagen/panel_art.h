// The character sheet's pictures of the icons archive: the panel frames "fr_stats" (statistics),
// "fr_skill" (skills) and "fr_award" (awards), each 460 x 337 and drawn at (8, 8) under the panel's
// texts; "quikref" (the quick-reference screen, 460 x 344 at (8, 8)); and "BUTTEXI1" (75 x 33, the
// quick reference's exit plate). The frames are stone-grey boards with darker wells where the
// texts go: the statistics' two columns, the skills' two columns, the awards' text box and its
// scroll trough (the arrows and the bar are buttons drawn over it), and the quick reference's
// grid of a label column and four member columns.
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

constexpr int kPanelWidth = 460, kPanelHeight = 337;
constexpr int kQuickReferenceHeight = 344;

std::vector<NamedTexture> make_panel_pictures();

}  // namespace datagen
