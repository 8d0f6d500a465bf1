// The outdoor light levels, palette rows, shade colours and fog factors.
#include "world/OutdoorShade.h"

#include <algorithm>
#include <cmath>

#include "engine/data/PaletteManager.h"
#include "engine/data/TextureArchive.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "party/CharacterEnums.h"
#include "party/Party.h"
#include "world/FacetHighlight.h"
#include "world/IndoorBillboards.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"

bool is_night = false;
int32_t party_red_flash = 0;

namespace {

constexpr int kShadeRows = CPaletteManager::kLevels;

bool red_flash() { return party_red_flash > 0; }
// The special map counts as fogged whatever fog_flags holds.
bool fogged() { return (fog_flags & 1) != 0 || map_is_out15; }
// The special map is never treated as night here, so after dark its polygons still go down the fog
// branch instead of the torch branch.
int night_mode() { return map_is_out15 ? 0 : (is_night ? 1 : 0); }
float darkness() { return outdoor_map.darkness; }
int32_t sun_level() { return outdoor_map.sun_level; }
// At least 1 before the shift, because the callers divide by it.
int64_t shade_distance16() { return int64_t{std::max(outdoor_render_settings.shade_distance, 1)} << 16; }

int palette_slot_of(const OutdoorPolygon& p) { return p.texture ? p.texture->palette_slot : 0; }

// 27 x (d - start) / (end - start) between the fog's ends (d 16.16, start and end world units).
int32_t fog_level(int64_t d) {
  // Both ends are widened to 64 bits and brought to the 16.16 scale of d. With start 4096 and end
  // 8192, a depth of 6144 gives 27 x 2048 / 4096 = 13, the fraction dropped.
  const int64_t start = int64_t{fog_start} << 16, end = int64_t{fog_end} << 16;
  if (d < start) return 0;
  // An empty or reversed range counts as full fog, which also keeps the division below from a zero
  // divisor.
  if (d > end || end <= start) return 27;
  return static_cast<int32_t>(27 * (d - start) / (end - start));
}

// 27 x d / R at night (d and R 16.16), 27 beyond R.
int32_t night_level(int64_t d) {
  // With light power 2 the radius is 2048, so a depth of 1024 gives level 13.
  const int64_t r = int64_t{night_light_radius()} << 16;
  if (d > r || r <= 0) return 27;
  return static_cast<int32_t>(27 * d / r);
}

}  // namespace

int32_t night_light_radius() {
  const TimedEffect& light = party.effects[PARTY_BUFF_TORCHLIGHT];
  return light.expiry > 0 ? int32_t{light.power} * 1024 : 1024;
}

// The cases are tried in a fixed order: red flash, night, fog, then daylight. Near is the level
// for this depth; far becomes the cap that the lit span loops put on their light.
ShadeLevels polygon_shade_levels(int64_t d, const OutdoorPolygon& p, int bias, bool flat) {
  ShadeLevels s;
  // The ring distance is in whole units, so it is shifted to 16.16 before the tests on d.
  if (d < 0) d = int64_t{p.ring_distance} << 16;
  if (red_flash()) {
    s.near = s.far = -1;
    s.red = true;
    return s;
  }
  if (night_mode() == 1) {
    int32_t near = flat ? 27 : night_level(d);
    // A depth of 0 is taken as the darkest night level, not as a point right at the viewer.
    if (near > 27 || d == 0 || (p.attributes & POLYGON_NIGHT_DARK)) near = 27;
    s.near = near;
    s.far = 27;
    return s;
  }
  if (fogged()) {
    int32_t near = fog_level(d);
    if (near > 27 || d == 0) near = 27;
    // Flat overrides the distance result, even the one for a depth of 0.
    if (flat) near = 31;
    s.near = near;
    s.far = 31;
    s.fog = true;
    return s;
  }
  if (d == 0) {
    s.near = 31;
    s.far = -1;
    return s;
  }
  // Leaves room for the darkness added below; a bias larger than the light level gives 0 and not a
  // negative row.
  const int32_t base = std::clamp(int32_t{p.light_level} - bias, 0, 27);
  s.far = 27;
  const double dark = darkness();
  // With darkness 0.5 at exactly the shade distance, 0.5 x (27 + 4) = 15.5 rounds to 16, so a base
  // of 5 becomes 21. Flat leaves out the distance part.
  const int32_t v = flat ? static_cast<int32_t>(std::lrint(dark * 27.0))
                         : static_cast<int32_t>(std::lrint(dark * (27.0 + 4.0 * double(d) / double(shade_distance16()))));
  int32_t near = base + v;
  near = std::min(near, 27);
  near = std::max(near, base);
  // The sun cap comes last, so it can pull the level below the base that the line before has just
  // enforced.
  near = std::min(near, sun_level());
  s.near = near;
  return s;
}

const uint16_t* palette_row_for_levels(const OutdoorPolygon& p, bool fog, int near, int far) {
  const int slot = palette_slot_of(p);
  if (red_flash()) return red_table_of_slot(slot);
  int level = near;
  int32_t mark = 0;
  // A negative result means the face has no highlight, and the level passed in stays.
  const int32_t highlight = facet_highlight_light_outdoor(p, &mark, kShadeRows - 1);
  if (highlight >= 0) level = highlight;
  if (fog) {
    // Two levels of -1 mean no usable row, so the first fog row of slot 0 is taken instead of
    // indexing with -1.
    if (level == -1 && far == -1) return fog_table_row(0, 0, 0);
    return fog_table_row(slot, level, 0);
  }
  return palette_shade_row(slot, std::clamp(level, 0, kShadeRows - 1), 0);
}

const uint16_t* polygon_palette_row(const OutdoorPolygon& p, int64_t depth, int bias, bool flat) {
  const ShadeLevels s = polygon_shade_levels(depth, p, bias, flat);
  return palette_row_for_levels(p, s.fog, s.near, s.far);
}

// Gives the start of a table instead of one row, because the lit span loops pick a row per pixel
// as level x 256. A highlight therefore has no effect on this result.
const uint16_t* polygon_shade_tables(const OutdoorPolygon& p, bool fog, int near, int far) {
  const int slot = palette_slot_of(p);
  if (red_flash()) return red_table_of_slot(slot);
  if (fog) return (near == -1 && far == -1) ? fog_table_of_slot(0, 0) : fog_table_of_slot(slot, 0);
  return shade_table_of_slot(slot, 0);
}

const uint16_t* outdoor_billboard_palette_row(const Billboard& b, int slot, int32_t depth_key, int bias) {
  if (red_flash()) return red_table_of_slot(slot);
  // Keeps the whole units in the upper 16 bits and drops the lower 16. Going through unsigned
  // stops a key with its top bit set from turning into a negative depth.
  const int64_t depth = static_cast<int64_t>(static_cast<uint32_t>(depth_key) & 0xFFFF0000u);
  if (night_mode() == 1) {
    // The billboard's own lights are applied before the limit, so the level stays within 27
    // whatever they return.
    int level = billboard_light_level(b, night_level(depth));
    if (level > 27 || depth == 0) level = 27;
    return palette_shade_row(slot, level, 0);
  }
  if (fogged()) {
    int level = billboard_light_level(b, fog_level(depth));
    if (level > 27 || depth == 0) level = 27;
    return fog_table_row(slot, level, 0);
  }
  // At full darkness the shade runs from 20 at the viewer to 31 at the shade distance; the limit
  // of 27 below is reached before that.
  const double shade = (20.0 + 11.0 * double(depth) / double(shade_distance16())) * darkness();
  int level = billboard_light_level(b, std::max(bias, 0) + static_cast<int>(std::lrint(shade)));
  level = std::min(level, 27);
  level = std::max(level, bias);
  // As for polygons, the sun cap is applied last and wins over the bias.
  level = std::min(level, int(sun_level()));
  return palette_shade_row(slot, std::clamp(level, 0, kShadeRows - 1), 0);
}

// ---- table accessors ----

const uint16_t* red_table_of_slot(int slot) { return palette_manager.red_row(slot, 0); }

const uint16_t* fog_table_row(int slot, int level, uint32_t flags) {
  if (flags & 2) return palette_manager.red_row(slot, level);
  return palette_manager.fog_row(slot, level);
}

const uint16_t* fog_table_of_slot(int slot, uint32_t flags) {
  return (flags & 2) ? palette_manager.red_row(slot, 0) : palette_manager.fog_row(slot, 0);
}

const uint16_t* shade_table_of_slot(int slot, uint32_t flags) {
  return (flags & 2) ? palette_manager.red_row(slot, 0) : palette_manager.shade_row(slot, 0);
}

// ---- hardware ----

uint32_t fog_color() {
  if (map_is_out15) return 0xFF258F5Cu;
  if (!fogged()) return 0;
  if (is_night) return 0xFF1F1F1Fu;
  const float dark = darkness();
  // Blends from 200 at darkness 0 to 31 at darkness 1. As 31 is 0x1F, the dusk fade ends on the
  // night colour returned above.
  const uint32_t g = static_cast<uint32_t>(std::clamp((1.0f - dark) * 200.0f + dark * 31.0f, 0.0f, 255.0f));
  return 0xFF000000u | (g << 16) | (g << 8) | g;
}

uint32_t fog_factor(float distance, bool flat) {
  // The top byte is what remains of the surface, so 255 means no fog.
  if (red_flash() || !fogged()) return 0xFF000000u;
  const float start = float(fog_start), end = float(fog_end);
  int32_t b;
  if (distance < start) {
    b = 0;
  } else if (distance > end || end <= start) {
    // 216 is 27 x 8, the software path's fog limit on an 8-bit scale; it leaves an alpha of 39.
    b = 216;
  } else {
    const float f = (distance - start) / (end - start) * 216.0f;
    // Night drops the fraction while day rounds to nearest, so the two can differ by one.
    b = night_mode() == 1 ? static_cast<int32_t>(f) : static_cast<int32_t>(std::lrint(f));
  }
  if (b > 216 || distance == 0.0f) b = 216;
  // Applied after the limit of 216, so flat surfaces reach 248 (31 x 8) and keep an alpha of only
  // 7.
  if (flat) b = 248;
  return static_cast<uint32_t>(255 - b) << 24;
}

uint32_t shade_color(int level, int bias, float distance, bool flat, int billboard) {
  auto grey = [](int g) {
    const uint32_t v = static_cast<uint32_t>(std::clamp(g, 0, 255));
    return (v << 16) | (v << 8) | v;
  };
  // The billboard lights work on the 0 to 31 scale, so the 8-bit darkness is divided by 8 and
  // scaled back. This drops the low three bits: 100 becomes 12 and returns as 96 if the lights
  // leave it alone. An index outside the frame's list returns d untouched.
  auto through_lights = [&](int d) {
    if (billboard < 0 || billboard >= billboards.count) return d;
    return billboard_light_level(billboards.entries[billboard], d >> 3) << 3;
  };
  // Indoors the level alone decides: 0 gives 248 and 31 gives black, with no bias, distance or
  // flash.
  if (map_kind == MAP_KIND_INDOOR) return grey((31 - level) * 8);
  if (red_flash()) return 0xFF0000u;
  const float r = float(night_light_radius());
  if (night_mode() == 1) {
    int d = (flat || distance > r) ? 216 : static_cast<int>(std::lrint(distance * 216.0f / r));
    if (distance == 0.0f) d = 216;
    d = std::min(through_lights(d), 216);
    return grey(255 - d);
  }
  if (distance == 0.0f) return 0xF8F8F8u;
  const int base = std::clamp((level - bias) * 8, 0, 216);
  const float dark = darkness();
  const float shade = float(std::max(outdoor_render_settings.shade_distance, 1));
  const int v = flat ? static_cast<int>(std::lrint(dark * 216.0f))
                     : static_cast<int>(std::lrint(dark * (distance / shade * 32.0f + 216.0f)));
  // Here d is darkness, so larger is blacker. With level 10, darkness 0.5 and the distance equal
  // to the shade distance, 80 + 124 = 204, which leaves a grey of 51.
  int d = through_lights(v + base);
  d = std::min(d, 216);
  d = std::max(d, base);
  d = std::min(d, sun_level() * 8);
  // The special map scales a fixed tint by the remaining brightness: a d of 0 gives 16, 194, 153
  // and a d of 216 gives 2, 30, 23.
  if (map_is_out15) {
    const float f = float(255 - d) / 255.0f;
    const uint32_t red = uint32_t(std::lrint(16 * f)), green = uint32_t(std::lrint(194 * f)),
                   blue = uint32_t(std::lrint(153 * f));
    return (red << 16) | (green << 8) | blue;
  }
  return grey(255 - d);
}

VertexLight vertex_light(int level, float distance, bool flat, int billboard) {
  return {shade_color(level, 0, distance, flat, billboard) & 0xFFFFFFu, fog_factor(distance, flat)};
}

std::optional<uint32_t> fog_for_3d_phase() {
  if (map_kind != MAP_KIND_OUTDOOR) return std::nullopt;
  // An outdoor map without fog still returns a value, 0, which differs from the empty result of
  // other maps.
  return fog_color();
}
