// The party's portraits and voices, drawn and synthesised by code: the 25 faces' 56 frames
// ("pc01-01" ... "pc25-56", the base names of party/ReactionTables.h; 54 x 76 pictures, index 0
// transparent), each face with its own skin, hair, eyes and build (faces 8-11 elves, 12-15 dwarves,
// 16-19 goblins, 23 and 24 zombies) and each frame one look (plain, blink, pain, joy, asleep,
// cursed, talking...); the whole-portrait pictures "ERADCATE", "DEAD" and "FACEMASK"; the portrait
// frame table (every expression the rules name, as rows of pictures); and the voice lines: short
// formant blips, one per take of every line a reaction says, pitched by voice.
#pragma once
#include <cstdint>
#include <vector>

#include "datagen/frame_tables.h"
#include "datagen/sounds.h"
#include "datagen/texture.h"

namespace datagen {

constexpr int kPortraitWidth = 54, kPortraitHeight = 76;

// Face 0-24, frame 1-56.
Texture8 make_portrait_frame(int face, int frame);
// Every portrait picture of the icons archive, named.
std::vector<NamedTexture> make_portrait_pictures();
// The portrait frame table's rows ("dpft.bin", "pft.def").
std::vector<PortraitFrameRow> portrait_frame_rows();

// One take of a voice line: voice 0-24, line 1-39, variant 0 or 1.
SoundClip make_voice_line(int voice, int line, int variant);
// Every take the variant table lists, with its sound id and name ("voice03_15b").
struct VoiceTake {
  int voice, line, variant;
  uint32_t sound_id;
};
std::vector<VoiceTake> voice_takes();

}  // namespace datagen
