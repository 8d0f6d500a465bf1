/*
 * Paints portrait frames from simple shapes and synthesises short voice clips, with no stored art
 * or sound. A face number fixes a person's build and colours through face_of, a frame number
 * selects a row of kLooks, and draw_face combines the two before the image becomes a keyed
 * texture. The frame table refers to the same one-based frame numbers, so kLooks and
 * portrait_frame_rows must change together. Voices share the face numbering for sex and for
 * zombies. Results depend only on the arguments and the constant tables, so repeated calls give
 * the same data.
 */
#include "datagen/portrait_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "party/ReactionTables.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Handed to texture_from_image as the key colour. Of the pictures here only FACEMASK is filled
// with it, so no drawing colour should equal it.
constexpr Rgb kKey = {255, 0, 255};

// Tests pixel centres (x + 0.5) against the ellipse equation, over a box one pixel larger than
// needed so that truncating the bounds loses no edge pixel. Both radii must be non-zero because
// they divide. Bounds are left to Image::set: the shoulders, centred on row 80, reach well past
// the 76 rows of a portrait.
void fill_ellipse(Image& img, double cx, double cy, double rx, double ry, Rgb c) {
  for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
    for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) img.set(x, y, c);
    }
}

void line(Image& img, int x0, int y0, int x1, int y1, Rgb c) {
  // One step per pixel along the longer axis leaves no gaps, and both end points are drawn. When
  // the ends coincide steps is 0, and t is forced to 0 so that a single pixel is set without
  // dividing by zero.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps ? double(i) / steps : 0.0;
    img.set(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), c);
  }
}

// The faces and voices that are women's (the same numbers for both).
bool female_number(int n) {
  switch (n) {
    case 4: case 5: case 6: case 7: case 10: case 11: case 14: case 15: case 18: case 19: case 21: case 24:
      return true;
    default:
      return false;
  }
}

// ---- the faces ----

enum class Hair { short_crop, long_hair, bald, spiky, bun };
// The permanent traits of one person, the same in all of that person's frames. What varies from
// frame to frame belongs in Look.
struct Face {
  Rgb skin, hair, iris, clothes, background;
  Hair hair_style;
  bool female, beard, pointed_ears, big_ears, zombie;
  double width;  // half width of the head
};

// Derives a person from the number alone, so the 56 frames agree without storing anything. The
// multipliers share no factor with the table sizes, so consecutive faces walk through a whole
// table before a colour repeats. Face 3 takes skin (3 * 5 + 1) % 6 = 4, hair (3 * 3 + 2) % 8 = 3
// and iris 21 % 5 = 1.
Face face_of(int face) {
  static constexpr Rgb kSkins[6] = {{236, 196, 164}, {214, 170, 130}, {176, 128, 92}, {128, 88, 60}, {244, 214, 190}, {200, 150, 110}};
  static constexpr Rgb kHairs[8] = {{40, 28, 20},  {120, 70, 30},  {210, 170, 80}, {160, 50, 20},
                                    {20, 20, 24},  {200, 200, 200}, {90, 60, 40},  {60, 40, 90}};
  static constexpr Rgb kIrises[5] = {{60, 110, 200}, {70, 140, 60}, {110, 70, 40}, {60, 60, 60}, {150, 110, 30}};
  static constexpr Rgb kClothes[7] = {{150, 40, 40}, {40, 90, 150}, {60, 120, 60}, {120, 90, 40},
                                      {100, 50, 120}, {70, 70, 80}, {170, 130, 40}};
  Face f;
  // The codes don't follow the order of the face numbers: 8-11 give 1 (pointed ears, narrow head),
  // 12-15 give 3 (wide head), 16-19 give 2 (big ears), and the rest 0.
  const int race = face >= 8 && face <= 11 ? 1 : face >= 12 && face <= 15 ? 3 : face >= 16 && face <= 19 ? 2 : 0;
  f.female = female_number(face);
  f.zombie = face >= 23;
  f.skin = kSkins[(face * 5 + 1) % 6];
  f.hair = kHairs[(face * 3 + 2) % 8];
  f.iris = kIrises[(face * 7) % 5];
  f.clothes = kClothes[(face * 4 + 3) % 7];
  // The remainders keep the channels within 40..99, 44..93 and 60..129, dim enough to set off the
  // head and well inside a byte.
  f.background = {uint8_t(40 + (face * 37) % 60), uint8_t(44 + (face * 53) % 50), uint8_t(60 + (face * 29) % 70)};
  f.hair_style = f.female ? (face % 3 == 0 ? Hair::bun : Hair::long_hair)
                          : (face % 4 == 0 ? Hair::bald : face % 4 == 1 ? Hair::spiky : Hair::short_crop);
  // Works out to faces 2, 12, 13, 17 and 22; 7 also leaves remainder 2 but is female.
  f.beard = !f.female && (race == 3 || face % 5 == 2);
  f.pointed_ears = race == 1;
  f.big_ears = race == 2;
  f.width = race == 3 ? 17.0 : race == 1 ? 13.5 : 15.0;
  // These overrides must follow the table lookups, which would otherwise replace them. Zombies
  // lose their own skin, hair and iris colours but keep the clothes, background and hair style of
  // their number.
  if (race == 2) f.skin = {150, 170, 90};
  if (f.zombie) {
    f.skin = {140, 160, 130};
    f.hair = {60, 60, 50};
    f.iris = {200, 40, 30};
  }
  return f;
}

// ---- the looks of the 56 frames ----

enum class Eyes { open, half, closed, wide, squint, spiral, left, right, up, down, wink };
enum class Mouth { neutral, smile, grin, frown, o, flat, clench, talk_a, talk_e, talk_o, wavy, tongue, yawn };
enum class Brows { normal, raised, angry, sad };
enum class Tint { none, green, pale, red, grey, purple, yellow, blue };
enum class Extra { none, zzz, tear, sweat, blood, stars, sparkle };

// One frame's expression as five independent choices, which draw_face applies to whichever Face it
// is given.
struct Look {
  Eyes eyes;
  Mouth mouth;
  Brows brows;
  Tint tint;
  Extra extra;
};

// Indexed by frame number minus one, so inserting or moving a row changes the meaning of the
// numbers used in portrait_frame_rows. Too many rows won't compile, but missing ones at the end
// would silently become the plain look, since each enum's first value is its ordinary state.
constexpr Look kLooks[portraits::kPortraitFrames] = {
    /*  1 plain       */ {Eyes::open, Mouth::neutral, Brows::normal, Tint::none, Extra::none},
    /*  2 blink       */ {Eyes::closed, Mouth::neutral, Brows::normal, Tint::none, Extra::none},
    /*  3 cursed      */ {Eyes::squint, Mouth::frown, Brows::angry, Tint::purple, Extra::none},
    /*  4 weak        */ {Eyes::half, Mouth::flat, Brows::sad, Tint::pale, Extra::sweat},
    /*  5 asleep      */ {Eyes::closed, Mouth::flat, Brows::normal, Tint::none, Extra::zzz},
    /*  6 afraid      */ {Eyes::wide, Mouth::o, Brows::raised, Tint::pale, Extra::sweat},
    /*  7 drunk       */ {Eyes::half, Mouth::wavy, Brows::normal, Tint::red, Extra::none},
    /*  8 insane      */ {Eyes::spiral, Mouth::grin, Brows::raised, Tint::none, Extra::none},
    /*  9 poisoned    */ {Eyes::half, Mouth::wavy, Brows::sad, Tint::green, Extra::sweat},
    /* 10 diseased    */ {Eyes::half, Mouth::frown, Brows::sad, Tint::yellow, Extra::none},
    /* 11 paralyzed   */ {Eyes::wide, Mouth::flat, Brows::normal, Tint::blue, Extra::none},
    /* 12 unconscious */ {Eyes::closed, Mouth::o, Brows::normal, Tint::pale, Extra::stars},
    /* 13 stoned      */ {Eyes::open, Mouth::flat, Brows::normal, Tint::grey, Extra::none},
    /* 14 look left   */ {Eyes::left, Mouth::neutral, Brows::normal, Tint::none, Extra::none},
    /* 15 look right  */ {Eyes::right, Mouth::neutral, Brows::normal, Tint::none, Extra::none},
    /* 16 look up     */ {Eyes::up, Mouth::neutral, Brows::raised, Tint::none, Extra::none},
    /* 17 look down   */ {Eyes::down, Mouth::neutral, Brows::normal, Tint::none, Extra::none},
    /* 18 yawn        */ {Eyes::half, Mouth::yawn, Brows::normal, Tint::none, Extra::none},
    /* 19 yawn, shut  */ {Eyes::closed, Mouth::yawn, Brows::normal, Tint::none, Extra::none},
    /* 20 smile       */ {Eyes::open, Mouth::smile, Brows::normal, Tint::none, Extra::none},
    /* 21 hmm         */ {Eyes::squint, Mouth::flat, Brows::raised, Tint::none, Extra::none},
    /* 22 talk a      */ {Eyes::open, Mouth::talk_a, Brows::normal, Tint::none, Extra::none},
    /* 23 talk e      */ {Eyes::open, Mouth::talk_e, Brows::normal, Tint::none, Extra::none},
    /* 24 talk o      */ {Eyes::open, Mouth::talk_o, Brows::normal, Tint::none, Extra::none},
    /* 25 nod         */ {Eyes::down, Mouth::smile, Brows::normal, Tint::none, Extra::none},
    /* 26 shake left  */ {Eyes::left, Mouth::flat, Brows::angry, Tint::none, Extra::none},
    /* 27 shake right */ {Eyes::right, Mouth::flat, Brows::angry, Tint::none, Extra::none},
    /* 28 grin        */ {Eyes::open, Mouth::grin, Brows::raised, Tint::none, Extra::none},
    /* 29 blocked     */ {Eyes::squint, Mouth::frown, Brows::angry, Tint::none, Extra::none},
    /* 30 frown       */ {Eyes::open, Mouth::frown, Brows::angry, Tint::none, Extra::none},
    /* 31 surprise    */ {Eyes::wide, Mouth::o, Brows::raised, Tint::none, Extra::none},
    /* 32 laugh       */ {Eyes::closed, Mouth::grin, Brows::raised, Tint::none, Extra::none},
    /* 33 wink        */ {Eyes::wink, Mouth::smile, Brows::normal, Tint::none, Extra::none},
    /* 34 pain        */ {Eyes::squint, Mouth::clench, Brows::angry, Tint::red, Extra::blood},
    /* 35 pain, shut  */ {Eyes::closed, Mouth::clench, Brows::sad, Tint::none, Extra::tear},
    /* 36 pain, wide  */ {Eyes::wide, Mouth::o, Brows::raised, Tint::red, Extra::blood},
    /* 37 joy, shut   */ {Eyes::closed, Mouth::grin, Brows::raised, Tint::none, Extra::sparkle},
    /* 38 joy         */ {Eyes::open, Mouth::grin, Brows::raised, Tint::none, Extra::sparkle},
    /* 39 think       */ {Eyes::up, Mouth::flat, Brows::raised, Tint::none, Extra::none},
    /* 40 disgust     */ {Eyes::squint, Mouth::tongue, Brows::angry, Tint::green, Extra::none},
    /* 41 angry       */ {Eyes::open, Mouth::frown, Brows::angry, Tint::red, Extra::none},
    /* 42 sad         */ {Eyes::down, Mouth::frown, Brows::sad, Tint::none, Extra::tear},
    /* 43 determined  */ {Eyes::squint, Mouth::flat, Brows::angry, Tint::none, Extra::none},
    /* 44 shock       */ {Eyes::wide, Mouth::o, Brows::raised, Tint::pale, Extra::none},
    /* 45 relief      */ {Eyes::closed, Mouth::smile, Brows::sad, Tint::none, Extra::none},
    /* 46 falling     */ {Eyes::wide, Mouth::o, Brows::raised, Tint::none, Extra::sweat},
    /* 47 tired       */ {Eyes::half, Mouth::flat, Brows::sad, Tint::none, Extra::none},
    /* 48 alone       */ {Eyes::down, Mouth::flat, Brows::sad, Tint::pale, Extra::tear},
    /* 49 greedy      */ {Eyes::wide, Mouth::grin, Brows::raised, Tint::none, Extra::sparkle},
    /* 50 curious     */ {Eyes::right, Mouth::o, Brows::raised, Tint::none, Extra::none},
    /* 51 proud       */ {Eyes::half, Mouth::smile, Brows::raised, Tint::none, Extra::none},
    /* 52 scared look */ {Eyes::left, Mouth::flat, Brows::raised, Tint::pale, Extra::sweat},
    /* 53 cheer       */ {Eyes::open, Mouth::talk_a, Brows::raised, Tint::none, Extra::sparkle},
    /* 54 breath held */ {Eyes::open, Mouth::flat, Brows::normal, Tint::blue, Extra::none},
    /* 55 woken       */ {Eyes::wide, Mouth::neutral, Brows::raised, Tint::none, Extra::none},
    /* 56 lifeless    */ {Eyes::closed, Mouth::flat, Brows::normal, Tint::grey, Extra::none},
};

// Applied to the skin for any tint; draw_face also passes hair and clothes through it, but only
// for grey, which turns the whole figure to stone.
Rgb tinted(Rgb c, Tint tint) {
  switch (tint) {
    case Tint::green: return mix(c, {90, 170, 60}, 2, 5);
    case Tint::pale: return mix(c, {235, 235, 225}, 2, 5);
    case Tint::red: return mix(c, {220, 60, 50}, 1, 3);
    // Two steps: the first pulls the colour towards mid-grey while leaving a trace of the
    // original, the second darkens the result.
    case Tint::grey: return mix(mix(c, {128, 128, 128}, 4, 5), {0, 0, 0}, 1, 5);
    case Tint::purple: return mix(c, {140, 60, 170}, 2, 5);
    case Tint::yellow: return mix(c, {210, 190, 60}, 2, 5);
    case Tint::blue: return mix(c, {90, 130, 220}, 2, 5);
    default: return c;
  }
}

// Shut and squinting eyes are complete after a few strokes and return early; the others get a
// white first and then an iris or spiral on top. left_eye means the eye on the left of the
// picture, and stone replaces the white and the iris colour with greys.
void draw_eye(Image& img, int cx, int cy, Eyes eyes, bool left_eye, const Face& f, Rgb skin_dark, bool stone) {
  const Rgb white = stone ? Rgb{150, 150, 150} : Rgb{245, 245, 240};
  const Rgb iris = stone ? Rgb{110, 110, 110} : f.iris;
  const Rgb pupil = {10, 10, 14};
  // A wink shuts only the picture's left eye; the other falls through to the ordinary open shape.
  const bool shut = eyes == Eyes::closed || (eyes == Eyes::wink && left_eye);
  if (shut) {
    line(img, cx - 3, cy, cx + 3, cy, skin_dark);
    line(img, cx - 3, cy + 1, cx + 3, cy + 1, skin_dark);
    return;
  }
  if (eyes == Eyes::squint) {
    line(img, cx - 3, cy, cx + 3, cy, pupil);
    img.fill_rect(cx - 1, cy - 1, 2, 2, iris);
    return;
  }
  const double ry = eyes == Eyes::wide ? 3.5 : eyes == Eyes::half ? 1.5 : 2.5;
  fill_ellipse(img, cx, cy, 3.8, ry, white);
  if (eyes == Eyes::spiral) {
    // Two turns whose radius a / 4 grows from 0 to about 3 pixels, so the pupil colour winds
    // outwards over the white in place of an iris.
    for (double a = 0; a < 4 * kPi; a += 0.3) img.set(cx + int(std::lround(std::cos(a) * a / 4)), cy + int(std::lround(std::sin(a) * a / 4)), pupil);
    return;
  }
  int dx = 0, dy = 0;
  // The iris is 3 pixels wide, so a shift of 2 brings its edge 3 pixels from the centre, still
  // within the white's half width of 3.8. Vertical shifts are only 1 because the white is lower
  // than it is wide.
  if (eyes == Eyes::left) dx = -2;
  if (eyes == Eyes::right) dx = 2;
  if (eyes == Eyes::up) dy = -1;
  if (eyes == Eyes::down) dy = 1;
  img.fill_rect(cx - 1 + dx, cy - 1 + dy, 3, 3, iris);
  img.set(cx + dx, cy + dy, pupil);
  // Drawn last so that the lid covers the top row of the iris.
  if (eyes == Eyes::half) line(img, cx - 4, cy - 1, cx + 4, cy - 1, skin_dark);
}

// Shapes are placed around (cx, cy), with y growing downwards. lips follows the skin tint, while
// dark is a fixed colour for open mouths and hard lines.
void draw_mouth(Image& img, int cx, int cy, Mouth mouth, Rgb lips, Rgb dark) {
  const Rgb teeth = {240, 240, 230}, tongue = {210, 80, 90};
  switch (mouth) {
    case Mouth::neutral: line(img, cx - 4, cy, cx + 4, cy, lips); break;
    case Mouth::flat: line(img, cx - 5, cy, cx + 5, cy, dark); break;
    case Mouth::smile:
      // Integer division makes the curve: x * x / 16 is 0 up to 3 pixels from the centre, 1 at 4
      // and 5, and 2 at 6. The middle therefore sits at cy + 2 and the ends at cy. A second row
      // below thickens it.
      for (int x = -6; x <= 6; ++x) img.set(cx + x, cy + 2 - (x * x) / 16, lips), img.set(cx + x, cy + 3 - (x * x) / 16, lips);
      break;
    case Mouth::grin:
      fill_ellipse(img, cx, cy + 1, 7, 4, dark);
      // Laid over the dark ellipse after it, so the opening shows below the teeth.
      img.fill_rect(cx - 6, cy - 2, 13, 3, teeth);
      break;
    case Mouth::frown:
      // The smile's curve with the sign reversed: the middle is at cy - 1 and the ends drop to cy
      // + 1.
      for (int x = -6; x <= 6; ++x) img.set(cx + x, cy - 1 + (x * x) / 16, lips), img.set(cx + x, cy + (x * x) / 16, lips);
      break;
    case Mouth::o: fill_ellipse(img, cx, cy + 1, 3.5, 4.5, dark); break;
    case Mouth::clench:
      img.fill_rect(cx - 7, cy - 2, 15, 5, dark);
      img.fill_rect(cx - 6, cy - 1, 13, 3, teeth);
      // Dark strokes two pixels apart split the white bar into single teeth.
      for (int x = -4; x <= 4; x += 2) line(img, cx + x, cy - 1, cx + x, cy + 1, dark);
      break;
    case Mouth::talk_a: fill_ellipse(img, cx, cy + 1, 5, 3.5, dark); break;
    case Mouth::talk_e: fill_ellipse(img, cx, cy, 6, 2, dark); break;
    case Mouth::talk_o: fill_ellipse(img, cx, cy + 1, 3, 3, dark); break;
    case Mouth::wavy:
      // Adding 6 keeps the left operand of % at zero or above; a negative one would give negative
      // remainders and break the pattern of two pixels up, two down.
      for (int x = -6; x <= 6; ++x) img.set(cx + x, cy + ((x + 6) % 4 < 2 ? 0 : 1), lips);
      break;
    case Mouth::tongue:
      line(img, cx - 5, cy, cx + 5, cy, dark);
      fill_ellipse(img, cx + 1, cy + 3, 2.5, 3, tongue);
      break;
    case Mouth::yawn: fill_ellipse(img, cx, cy + 2, 5, 6, dark); break;
  }
}

// Paints back to front, and the order carries the picture: hair and ears behind the head, then the
// head, the front hair, the features, the beard, the mouth and the extras. Moving a step earlier
// lets later shapes hide it.
Image draw_face(int face_number, const Look& look) {
  const Face f = face_of(face_number);
  Image img(kPortraitWidth, kPortraitHeight, f.background);
  // A soft vertical shade behind the head.
  for (int y = 0; y < kPortraitHeight; ++y)
    for (int x = 0; x < kPortraitWidth; ++x)
      if ((x + y) % 7 == 0) img.set(x, y, mix(f.background, {0, 0, 0}, 1, 5));
  const bool stone = look.tint == Tint::grey;
  // The shadow and lip colours are derived from the tinted skin, so a green or pale face keeps
  // matching features without further cases.
  const Rgb skin = tinted(f.skin, look.tint);
  const Rgb skin_dark = mix(skin, {0, 0, 0}, 2, 5);
  const Rgb hair = stone ? tinted(f.hair, Tint::grey) : f.hair;
  const Rgb lips = stone ? skin_dark : mix(skin, {170, 40, 50}, 1, 2);
  const Rgb dark = {50, 20, 20};
  const double cx = kPortraitWidth / 2.0, cy = 34;
  // Shoulders and neck.
  fill_ellipse(img, cx, 80, 26, 16, stone ? tinted(f.clothes, Tint::grey) : f.clothes);
  img.fill_rect(int(cx) - 5, 50, 10, 14, skin_dark);
  // Hair behind the head.
  if (f.hair_style == Hair::long_hair) fill_ellipse(img, cx, cy + 8, f.width + 5, 26, hair);
  // Centred 20 rows above the head's centre, so most of it clears the skull while the front hair
  // drawn later covers its lower part.
  if (f.hair_style == Hair::bun) fill_ellipse(img, cx, cy - 20, 7, 6, hair);
  // Ears.
  const int ear_y = int(cy) + 2;
  if (f.pointed_ears) {
    // Eight rows going up from ear_y, each reaching i / 2 pixels further out, so the tip at i = 7
    // stands 3 pixels beyond the base. The inner ends overlap the head, which is painted
    // afterwards and hides the joint.
    for (int i = 0; i < 8; ++i) {
      line(img, int(cx - f.width) - i / 2, ear_y - i, int(cx - f.width) + 2, ear_y - i, skin);
      line(img, int(cx + f.width) - 2, ear_y - i, int(cx + f.width) + i / 2, ear_y - i, skin);
    }
  } else {
    const double er = f.big_ears ? 6.0 : 3.0;
    fill_ellipse(img, cx - f.width, ear_y, er, er + 1, skin);
    fill_ellipse(img, cx + f.width, ear_y, er, er + 1, skin);
  }
  // The head.
  fill_ellipse(img, cx, cy, f.width, 19, skin);
  if (f.zombie) {  // stitches across the brow
    line(img, int(cx) - 8, int(cy) - 12, int(cx) + 6, int(cy) - 9, skin_dark);
    for (int x = -6; x <= 4; x += 3) line(img, int(cx) + x, int(cy) - 13, int(cx) + x + 1, int(cy) - 8, skin_dark);
  }
  // Hair on top.
  switch (f.hair_style) {
    case Hair::bald: break;
    // Seven spikes, 4 pixels apart. With h / 3 the lower three rows are 5 pixels wide and the
    // upper three 3 pixels, and the ellipse joins their feet.
    case Hair::spiky:
      for (int i = -3; i <= 3; ++i)
        for (int h = 0; h < 6; ++h) line(img, int(cx) + i * 4 - 2 + h / 3, int(cy) - 14 - h, int(cx) + i * 4 + 2 - h / 3, int(cy) - 14 - h, hair);
      fill_ellipse(img, cx, cy - 15, f.width, 5, hair);
      break;
    default:
      fill_ellipse(img, cx, cy - 13, f.width + 1, 8, hair);
      // Strips down both temples join the cap to the sides of the head. They come before brows and
      // eyes so that the features stay on top.
      img.fill_rect(int(cx - f.width) - 1, int(cy) - 13, 4, 12, hair);
      img.fill_rect(int(cx + f.width) - 2, int(cy) - 13, 4, 12, hair);
      break;
  }
  // Brows.
  const int ey = int(cy) - 2, exl = int(cx) - 6, exr = int(cx) + 6;
  const Rgb brow = mix(hair, {0, 0, 0}, 1, 3);
  for (int side = -1; side <= 1; side += 2) {
    const int ex = side < 0 ? exl : exr;
    const int by = ey - 5 - (look.brows == Brows::raised ? 2 : 0);
    // Only the inner end moves: 2 rows down for angry, 2 up for sad. The side factor mirrors the
    // pair, giving columns 17 to 24 on the left and 37 to 30 on the right.
    int inner = 0, outer = 0;  // vertical offsets of the inner and outer ends
    if (look.brows == Brows::angry) inner = 2;
    if (look.brows == Brows::sad) inner = -2;
    const int outer_x = ex + 4 * side, inner_x = ex - 3 * side;
    line(img, outer_x, by + outer, inner_x, by + inner, brow);
    line(img, outer_x, by + outer + 1, inner_x, by + inner + 1, brow);
  }
  draw_eye(img, exl, ey, look.eyes, true, f, skin_dark, stone);
  draw_eye(img, exr, ey, look.eyes, false, f, skin_dark, stone);
  // Nose.
  line(img, int(cx), ey + 2, int(cx) - 1, ey + 8, skin_dark);
  line(img, int(cx) - 1, ey + 8, int(cx) + 2, ey + 8, skin_dark);
  // Beard.
  if (f.beard) {
    fill_ellipse(img, cx, cy + 15, f.width - 2, 9, hair);
    // Clears a patch of skin in the beard around row 46, exactly where the mouth goes. The mouth
    // must therefore be drawn after it.
    fill_ellipse(img, cx, cy + 12, 6, 3, skin);
  }
  draw_mouth(img, int(cx), ey + 14, look.mouth, lips, dark);
  // Extras.
  switch (look.extra) {
    case Extra::zzz:
      for (int i = 0; i < 3; ++i) {
        // Each letter starts 5 pixels further right and higher and is one pixel larger: (38, 14)
        // with size 3, (43, 9) with 4, (48, 4) with 5. The last touches column 53, which the frame
        // line then covers.
        const int zx = 38 + i * 5, zy = 14 - i * 5, s = 3 + i;
        line(img, zx, zy, zx + s, zy, {255, 255, 255});
        line(img, zx + s, zy, zx, zy + s, {255, 255, 255});
        line(img, zx, zy + s, zx + s, zy + s, {255, 255, 255});
      }
      break;
    case Extra::tear: fill_ellipse(img, exl - 1, ey + 6, 1.5, 2.5, {110, 170, 255}); break;
    case Extra::sweat: fill_ellipse(img, int(cx + f.width) - 3, int(cy) - 8, 1.5, 2.5, {150, 200, 255}); break;
    case Extra::blood:
      line(img, int(cx) + 8, int(cy) - 14, int(cx) + 10, int(cy) - 4, {200, 20, 20});
      line(img, int(cx) + 9, int(cy) - 14, int(cx) + 11, int(cy) - 4, {200, 20, 20});
      break;
    case Extra::stars:
      for (int i = 0; i < 3; ++i) {
        // Centres come out at (12, 8), (27, 11) and (42, 8), a shallow arc over the head.
        const int sx = 12 + i * 15, sy = 8 + (i % 2) * 3;
        line(img, sx - 2, sy, sx + 2, sy, {255, 230, 60});
        line(img, sx, sy - 2, sx, sy + 2, {255, 230, 60});
      }
      break;
    case Extra::sparkle:
      for (const auto& [sx, sy] : {std::pair{6, 10}, std::pair{47, 16}, std::pair{44, 6}}) {
        line(img, sx - 2, sy, sx + 2, sy, {255, 250, 180});
        line(img, sx, sy - 2, sx, sy + 2, {255, 250, 180});
      }
      break;
    case Extra::none: break;
  }
  // A dark frame line round the picture.
  img.frame_rect(0, 0, kPortraitWidth, kPortraitHeight, 1, {20, 16, 12});
  return img;
}

// Base for pictures that aren't built from a Face. The frame line is already on when it returns,
// so whatever the caller adds goes over it, unlike in draw_face.
Image whole_picture(Rgb top, Rgb bottom, const char* word, Rgb ink) {
  Image img(kPortraitWidth, kPortraitHeight);
  img.vertical_gradient(top, bottom);
  img.text_centred(kPortraitHeight / 2 - 4, word, 1, ink, {0, 0, 0});
  img.frame_rect(0, 0, kPortraitWidth, kPortraitHeight, 1, {20, 16, 12});
  return img;
}

}  // namespace

// Out-of-range numbers are pulled to the nearest valid one instead of failing: frame 0 gives the
// plain look, face -1 gives face 0. The clamp also keeps frame - 1 a valid index into kLooks.
Texture8 make_portrait_frame(int face, int frame) {
  face = std::clamp(face, 0, portraits::kFaceCount - 1);
  frame = std::clamp(frame, 1, portraits::kPortraitFrames);
  return texture_from_image(draw_face(face, kLooks[frame - 1]), kKey);
}

std::vector<NamedTexture> make_portrait_pictures() {
  std::vector<NamedTexture> out;
  for (int face = 0; face < portraits::kFaceCount; ++face)
    for (int frame = 1; frame <= portraits::kPortraitFrames; ++frame) {
      char name[16];
      // The frame is padded to two digits, so base "pc01-" and frame 7 give "pc01-07". The size
      // limit cuts a longer base name at 15 characters instead of overrunning the buffer.
      std::snprintf(name, sizeof name, "%s%02d", portraits::kFaceBaseNames[face], frame);
      out.push_back({name, make_portrait_frame(face, frame)});
    }
  // A tombstone for the dead, an empty silhouette for the eradicated, a blank mask.
  {
    Image img = whole_picture({60, 60, 70}, {20, 20, 26}, "", {0, 0, 0});
    fill_ellipse(img, kPortraitWidth / 2.0, 36, 17, 22, {130, 130, 135});
    // The ellipse gives the rounded top; this block continues it downwards from the ellipse's
    // widest row with the same half width of 17.
    img.fill_rect(kPortraitWidth / 2 - 17, 36, 34, 34, {130, 130, 135});
    img.fill_rect(kPortraitWidth / 2 - 1, 22, 3, 18, {60, 60, 64});
    img.fill_rect(kPortraitWidth / 2 - 7, 27, 15, 3, {60, 60, 64});
    img.text_centred(48, "RIP", 1, {40, 40, 44}, {160, 160, 165});
    out.push_back({"DEAD", texture_from_image(img, kKey)});
  }
  {
    Image img = whole_picture({10, 10, 14}, {40, 10, 50}, "", {0, 0, 0});
    // 17 shares no factor with the width 54, nor 29 with the height 76, so the 40 dots fall in 40
    // different columns and rows and look scattered. The silhouette covers those in the middle.
    for (int i = 0; i < 40; ++i) img.set((i * 17) % kPortraitWidth, (i * 29) % kPortraitHeight, {200, 180, 255});
    fill_ellipse(img, kPortraitWidth / 2.0, 34, 14, 18, {70, 40, 90});
    // Smaller by 3 in both radii, which leaves the first ellipse visible as a rim.
    fill_ellipse(img, kPortraitWidth / 2.0, 34, 11, 15, {20, 10, 26});
    out.push_back({"ERADCATE", texture_from_image(img, kKey)});
  }
  {
    // Starts from the key colour instead of a gradient, so everything outside the mask turns
    // transparent. It gets no frame line for the same reason.
    Image img(kPortraitWidth, kPortraitHeight, kKey);
    fill_ellipse(img, kPortraitWidth / 2.0, 34, 15, 19, {200, 190, 170});
    fill_ellipse(img, kPortraitWidth / 2.0 - 6, 32, 3.5, 2.5, {40, 36, 30});
    fill_ellipse(img, kPortraitWidth / 2.0 + 6, 32, 3.5, 2.5, {40, 36, 30});
    out.push_back({"FACEMASK", texture_from_image(img, kKey)});
  }
  return out;
}

std::vector<PortraitFrameRow> portrait_frame_rows() {
  std::vector<PortraitFrameRow> rows;
  // An expression: its pictures in order, each shown `duration` (in steps of 8 ticks), the first
  // row marked "New".
  auto add = [&](int expression, std::initializer_list<int> pictures, int duration) {
    // The flag marks where an expression starts, so its rows must stay together and in order.
    // add(5, {6, 52}, 12) appends (5, 6, 12, true) and then (5, 52, 12, false).
    bool first = true;
    for (int p : pictures) {
      rows.push_back({expression, p, duration, first});
      first = false;
    }
  };
  add(1, {1, 2, 1}, 40);            // plain, with a blink
  // add gives all pictures one duration, so the blink is adjusted by index. This holds only while
  // expression 1 is the first one added. The plain face then shows for 40 steps (320 ticks), the
  // blink for 2 (16 ticks) and the plain face again for 8.
  rows[1].duration = 2;
  rows[2].duration = 8;
  // The condition faces 2-12.
  add(2, {3}, 16);
  add(3, {4}, 16);
  add(4, {5}, 16);
  add(5, {6, 52}, 12);
  add(6, {7, 47}, 14);
  add(7, {8, 28}, 10);
  add(8, {9}, 16);
  add(9, {10}, 16);
  add(10, {11}, 16);
  add(11, {12}, 16);
  add(12, {13}, 16);
  // Idle faces 13-20.
  add(13, {14, 1}, 10);
  add(14, {15, 1}, 10);
  add(15, {16, 1}, 10);
  add(16, {17, 1}, 10);
  add(17, {18, 19, 18}, 8);
  add(18, {20}, 16);
  add(19, {2, 1, 2}, 4);
  add(20, {21}, 16);
  // Talking, then the reaction faces.
  add(21, {22, 23, 24, 23}, 2);
  add(22, {25, 1, 25, 1}, 3);
  add(23, {26, 27, 26, 27}, 3);
  add(24, {20}, 16);
  add(25, {29}, 16);
  add(26, {30}, 16);
  add(27, {31}, 12);
  add(28, {32, 28, 32, 28}, 4);
  add(29, {33, 1}, 6);  // idle
  add(30, {39}, 14);    // idle
  add(31, {33}, 10);
  add(32, {16}, 12);
  add(33, {17}, 12);
  // From here to expression 53 the first picture has the expression's own number; before this the
  // two numberings differ, as with expression 2 showing picture 3.
  add(34, {34}, 16);  // pain
  add(35, {35}, 16);
  add(36, {36}, 16);
  add(37, {37, 38}, 8);  // joy
  add(38, {38, 37, 53}, 6);
  add(39, {39}, 16);
  add(40, {40}, 16);
  add(41, {41}, 16);
  add(42, {42}, 20);
  add(43, {43}, 14);
  add(44, {44}, 12);
  add(45, {45}, 14);
  add(46, {46}, 16);
  add(47, {47, 18}, 10);
  add(48, {48}, 24);
  add(49, {49}, 14);
  add(50, {50}, 14);
  add(51, {51}, 14);
  add(52, {52}, 14);
  add(53, {53, 38}, 6);
  // Idle faces 54-57, then waking.
  add(54, {14, 15}, 8);
  add(55, {20, 33}, 8);
  add(56, {39, 21}, 10);
  add(57, {47, 18, 19}, 8);
  add(58, {55, 2, 55}, 6);
  // Dead and eradicated draw their own pictures; the rows keep a lifeless face for completeness.
  add(98, {56}, 16);
  add(99, {56}, 16);
  return rows;
}

// ---- voices ----

SoundClip make_voice_line(int voice, int line, int variant) {
  // The clip is built sample by sample as a harmonic source coloured by two tones and shaped into
  // syllables. The rate sets both the sample count and the time step, so the duration and pitch
  // stay the same if it changes.
  constexpr uint32_t kRate = 11025;
  const bool female = female_number(voice);
  // Zombies speak 30 Hz lower and with added breath. Voice 23 comes to 105 + 9 * 2 - 30 = 93 Hz,
  // and voice 24, which is female, to 200 + 9 * 3 - 30 = 197 Hz.
  const bool zombie = voice >= 23;
  // The voice's pitch, its two formants (vowel colour) and the line's melody.
  const double pitch = (female ? 200.0 : 105.0) + 9.0 * (voice % 7) + (zombie ? -30.0 : 0.0);
  const double f1 = 420.0 + 55.0 * ((line * 3 + voice) % 6);
  const double f2 = 1100.0 + 160.0 * ((line * 5 + voice * 2) % 7);
  // One to three syllables, hence 0.20, 0.28 or 0.36 seconds. The variant shifts the count, so two
  // takes of a line differ in length as well as in pitch.
  const int syllables = 1 + (line + variant) % 3;
  const double seconds = 0.12 + 0.08 * syllables;
  SoundClip clip;
  clip.rate = kRate;
  clip.channels = 1;
  const size_t frames = size_t(seconds * kRate);
  clip.samples.assign(frames, 0);
  double phase = 0;
  // Seeded from the arguments so that a take has the same breath on every run. The noise advances
  // for all voices but is only mixed in for zombies.
  uint32_t noise = uint32_t(voice * 131 + line * 17 + variant * 7 + 1);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double u = t / seconds;
    // Rising for the odd lines, falling for the even; the second take a little higher.
    const double glide = (line % 2 ? 1.0 + 0.25 * u : 1.2 - 0.3 * u) * (variant ? 1.08 : 1.0);
    // The phase is accumulated because the frequency changes with each sample; multiplying the
    // current frequency by t would bend the pitch wrongly.
    phase += 2 * kPi * pitch * glide / kRate;
    // A pulse-like source shaped by two resonances.
    const double source = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.33 * std::sin(3 * phase);
    const double formants = 0.6 * std::sin(2 * kPi * f1 * t) * source + 0.3 * std::sin(2 * kPi * f2 * t) * source;
    // Syllable envelope.
    const double s = u * syllables;
    // The fraction runs from 0 to 1 once per syllable, and the half sine brings each one up from
    // silence and back. With two syllables, u = 0.75 gives s = 1.5 and a fraction of 0.5, the peak
    // of the second.
    const double within = s - std::floor(s);
    double env = std::sin(kPi * within);
    // Fades the last eighth of the clip to zero so that it ends without a click.
    env *= std::min(1.0, (1.0 - u) * 8.0);
    noise = noise * 1664525u + 1013904223u;
    // The top 23 bits scale to 0..1, and centring and scaling turn them into -0.3..0.3.
    const double breath = zombie ? (double(noise >> 9) / double(1u << 23) - 0.5) * 0.6 : 0.0;
    const double v = (formants + breath) * env * 9000.0;
    // At this gain the sum stays below about 17600, so the clamp matters only if the levels are
    // raised. The L suffixes are needed because lround returns long and std::clamp takes one
    // common type.
    clip.samples[i] = int16_t(std::clamp(std::lround(v), -32767L, 32767L));
  }
  return clip;
}

// Lists takes by voice, then line, then variant. Lines start at 1, so index 0 is skipped, and a
// line whose variant count is 0 adds nothing. The variant passed on here is the one
// make_voice_line expects.
std::vector<VoiceTake> voice_takes() {
  std::vector<VoiceTake> out;
  for (int voice = 0; voice < portraits::kVoiceCount; ++voice)
    for (int line = 1; line < portraits::kVoiceLines; ++line)
      for (int variant = 0; variant < portraits::voice_line_variants(voice, line); ++variant)
        out.push_back({voice, line, variant, uint32_t(portraits::voice_sound_id(voice, line, variant))});
  return out;
}

}  // namespace datagen
