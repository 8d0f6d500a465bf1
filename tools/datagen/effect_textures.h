// The textures of the visual effects, for the bitmaps archive and the hardware texture archive:
// the particle sparks "effpar01" (a soft round spark) and "effpar02" (a four-pointed sparkle), the
// light falloff "effpar03" the lightmaps are drawn with (white at the centre, black at the edge of
// its inscribed circle), the splat "hwsplat04" the decals are drawn with, and the trail strips
// "sp18h1" to "sp18h6". All 64 x 64 with their three smaller levels, in grey (palette "pal108"):
// the effects tint them by their vertex colours and add them to the frame.
#pragma once
#include <vector>

#include "datagen/texture.h"

namespace datagen {

constexpr int kEffectPalette = 108;

std::vector<NamedTexture> make_effect_textures();
// Those textures and their palette as entries of the bitmaps archive.
std::vector<NamedEntry> make_effect_entries();

}  // namespace datagen
