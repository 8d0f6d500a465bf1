/*
 * Turns world positions into screen pixels through one small View (centre pixel, centre point,
 * 16.16 scale) and draws two top-down pictures of the level with it. Indoors each walks the
 * level's outline records and draws lines; outdoors each resamples the overview picture into a
 * 16-bit buffer and copies that to the screen. Marks are laid on top in a fixed order, so later
 * steps cover earlier ones. Both views set the display's line clip first, because the mark helpers
 * test against it. The minimap's outdoor buffer outlives the frame and is refilled only on a
 * changed view, while the automap's work buffer is rebuilt on each outdoor draw and then reused
 * for its shading.
 */
#include "interface/Minimap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/PixelFormat.h"
#include "engine/display/Screen16.h"
#include "engine/display/screen16blt.h"
#include "engine/system/Errors.h"
#include "engine/system/Shell.h"
#include "interface/UiResources.h"
#include "interface/UiWindow.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "world/Automap.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"

namespace {

// Bounds both sides of automap_work; draw_automap refuses larger rectangles before it writes to
// the buffer.
constexpr int kAutomapMaxSide = 384;
constexpr int kEventLineLevel = 3;  // the wizard eye's level from which event lines show
constexpr uint32_t kViewChangedBit = 0x0002;  // of view_flags: the party's view moved this frame

// The automap's work buffer: the resampled picture, then its reveal shading.
uint16_t automap_work[kAutomapMaxSide * kAutomapMaxSide];

// Built afresh by each draw call and passed to the helpers, so draw_automap can alter its copy of
// the centre or scale without touching automap_view.
struct View {
  int cx, cy;      // the screen point of the centre
  int32_t px, py;  // the world point at the centre
  int32_t scale;   // 16.16
};

// World to screen: the products in 64 bits, arithmetic shifts.
int screen_x(const View& v, int32_t x) { return v.cx + int((int64_t{x - v.px} * v.scale) >> 16); }
// World y grows upward and screen y downward, hence the minus. At scale 1024 a pixel is 64 world
// units, so a point 640 units north lies 10 pixels above the centre. The shift rounds down, so a
// point 1 unit south already lands one pixel lower.
int screen_y(const View& v, int32_t y) { return v.cy - int((int64_t{y - v.py} * v.scale) >> 16); }

// The minimap's variant for outline vertices: the vertex's scaled coordinate cut to whole pixels
// before the party's is taken off, so lines do not shimmer as the party moves.
int minimap_x(const View& v, int32_t x) {
  // Since a is a whole number of pixels, the party's part moves each vertex by the same amount and
  // distances between vertices stay constant. At scale 1024, x = 100 is cut to 1 pixel; with the
  // party at 130 (2.03 pixels) the difference rounds down to -2, where screen_x would give -1.
  const int64_t a = ((int64_t{x} * v.scale) >> 16) << 16;
  return v.cx + int((a - int64_t{v.px} * v.scale) >> 16);
}
int minimap_y(const View& v, int32_t y) {
  const int64_t a = ((int64_t{y} * v.scale) >> 16) << 16;
  return v.cy - int((a - int64_t{v.py} * v.scale) >> 16);
}

// Both corners are inclusive. The marks test only their centre point, so a mark centred outside is
// dropped whole.
bool inside_line_clip(int x, int y) {
  return x >= screen.line_clip_x1 && x <= screen.line_clip_x2 && y >= screen.line_clip_y1 && y <= screen.line_clip_y2;
}

void vertical(int x, int y1, int y2, uint16_t colour) { screen.DrawLine(x, y1, x, y2, colour); }

const LODTexture* icon_texture(const char* name) {
  // A negative slot means the archive has no such name; the callers then skip the drawing.
  const int slot = icons_archive.find(name);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}

// The overview picture when it has pixels for its whole size; null otherwise.
const LODTexture* map_picture_texture() {
  if (map_picture < 0 || map_picture >= LODTextureArchive::kMaxTextures) return nullptr;
  const LODTexture& t = icons_archive.texture(map_picture);
  // A width_log2 of at most 15 keeps the world units per texel, 65536 >> width_log2, at 2 or more,
  // so the divisions by it later cannot hit zero.
  if (!t.pixels || !t.palette16 || t.width <= 0 || t.height <= 0 || t.width_log2 < 0 || t.width_log2 > 15) return nullptr;
  // resample clamps its coordinates to width and height only, so the buffer has to hold that many
  // texels.
  if (t.buffer_size < int64_t{t.width} * t.height) return nullptr;
  return &t;
}

// Resamples the picture into `out` (w x h, row pitch w) from the 16.16 texel (u0, v0) by `step`
// texels a pixel. Texels outside the picture take the nearest edge texel.
void resample(const LODTexture& t, uint16_t* out, int w, int h, int64_t u0, int64_t v0, int64_t step) {
  int64_t v = v0;
  for (int r = 0; r < h; ++r, v += step) {
    // The shift rounds down, so a position just left of or above the picture becomes -1 and is
    // clamped to 0 rather than being read out of bounds.
    const int64_t row = std::clamp<int64_t>(v >> 16, 0, t.height - 1);
    const uint8_t* line = t.pixels + row * t.width;
    int64_t u = u0;
    uint16_t* o = out + ptrdiff_t(r) * w;
    for (int c = 0; c < w; ++c, u += step) o[c] = t.palette16[line[std::clamp<int64_t>(u >> 16, 0, t.width - 1)]];
  }
}

// The decorations whose event has run, in white: one pixel up to scale 512, else 3 x 3.
void draw_triggered_decorations(const View& v) {
  const uint16_t white = rgb_to_pixel16(255, 255, 255);
  const int count = std::clamp(decoration_count, 0, kDecorationSlots);
  for (int i = 0; i < count; ++i) {
    const Decoration& d = decorations[i];
    if (!(d.flags & DECORATION_FLAG_TRIGGERED)) continue;
    const int sx = screen_x(v, d.x), sy = screen_y(v, d.y);
    if (!inside_line_clip(sx, sy)) continue;
    if (v.scale <= 512) {
      vertical(sx, sy, sy, white);
    } else {
      for (int x = sx - 1; x <= sx + 1; ++x) vertical(x, sy - 1, sy + 1, white);
    }
  }
}

// The wizard eye's objects and actors around the party.
void draw_wizard_eye_marks(const View& v, int level) {
  const uint16_t red = rgb_to_pixel16(255, 0, 0), blue = rgb_to_pixel16(0, 0, 255);
  // Level 1 shows actors only; the object marks need another level.
  if (level != 1) {
    const int count = std::clamp(world_object_count, 0, kMaxWorldObjects);
    for (int i = 0; i < count; ++i) {
      const WorldObject& o = world_objects[i];
      if (o.kind == 0 || o.description_index == 0) continue;
      const ObjectDescription* description = object_descriptions.at(o.description_index);
      if (!description) continue;
      const int sx = screen_x(v, o.x), sy = screen_y(v, o.y);
      if (!inside_line_clip(sx, sy)) continue;
      // Objects with this flag stay a single red pixel at any scale; the others grow from a 2 x 2
      // block to a five-column shape above scale 512.
      if (description->flags & OBJECT_KIND_NO_PICKUP) {
        vertical(sx, sy, sy, red);
      } else if (v.scale <= 512) {
        vertical(sx - 1, sy - 1, sy, blue);
        vertical(sx, sy - 1, sy, blue);
      } else {
        vertical(sx - 2, sy, sy + 1, blue);
        vertical(sx - 1, sy - 1, sy + 1, blue);
        vertical(sx, sy - 2, sy + 1, blue);
        vertical(sx + 1, sy - 1, sy + 1, blue);
        vertical(sx + 2, sy, sy + 1, blue);
      }
    }
  }
  const uint16_t yellow = rgb_to_pixel16(255, 255, 0), green = rgb_to_pixel16(0, 255, 0);
  const int count = std::clamp(actor_count, 0, kMaxActors);
  for (int i = 0; i < count; ++i) {
    const Actor& a = actors[i];
    if (a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED) continue;
    const bool dead = a.ai_state == ACTOR_DEAD;
    // A living actor needs the aware flag to appear, while a dead one is shown without it.
    if (!dead && !(a.flags & ACTOR_AWARE)) continue;
    const uint16_t colour = dead ? yellow : (a.flags & ACTOR_HOSTILE_NEAR) ? red : green;
    const int sx = screen_x(v, a.x), sy = screen_y(v, a.y);
    if (!inside_line_clip(sx, sy)) continue;
    if (v.scale <= 1024) {
      vertical(sx - 1, sy - 1, sy, colour);
      vertical(sx, sy - 1, sy, colour);
    } else {
      // A 5 x 5 block without its four corners.
      vertical(sx - 2, sy - 1, sy + 1, colour);
      for (int x = sx - 1; x <= sx + 1; ++x) vertical(x, sy - 2, sy + 2, colour);
      vertical(sx + 2, sy - 1, sy + 1, colour);
    }
  }
}

// An outline record's facet has an event: the click bit on either facet and an event id on
// either facet's extra.
bool outline_has_event(const BLVMapOutline& o) {
  const CIndoorLevel& level = indoor_level;
  const BLVFacet& f1 = level.facets[o.facet1];
  const BLVFacet& f2 = level.facets[o.facet2];
  // The click bit and the event id need not sit on the same facet: one facet may carry the bit and
  // the other the event.
  if (!((f1.attributes | f2.attributes) & FACET_CLICKABLE)) return false;
  auto event_of = [&](const BLVFacet& f) {
    return level.facet_extras && f.extra >= 0 && f.extra < level.facet_extra_count ? level.facet_extras[f.extra].event_id : 0;
  };
  return event_of(f1) != 0 || event_of(f2) != 0;
}

// Works in two passes: plain lines are drawn at once, event lines are only noted by record number
// and drawn in blue at the end, so that no grey line covers them.
void draw_minimap_outline(const View& v, int eye_level) {
  const CIndoorLevel& level = indoor_level;
  minimap_event_lines.count = 0;
  if (!level.map_outline || !level.vertices || !level.facets) return;
  auto draw_record = [&](const BLVMapOutline& o, uint16_t colour) {
    const BLVVertex& a = level.vertices[o.vertex1];
    const BLVVertex& b = level.vertices[o.vertex2];
    screen.DrawLine(minimap_x(v, a.x), minimap_y(v, a.y), minimap_x(v, b.x), minimap_y(v, b.y), colour);
  };
  for (int i = 0; i < level.map_outline->count; ++i) {
    if (!outline_passes_seen_rule(i)) continue;
    const BLVMapOutline& o = level.map_outline->records[i];
    if (o.vertex1 < 0 || o.vertex1 >= level.vertex_count || o.vertex2 < 0 || o.vertex2 >= level.vertex_count) continue;
    // Once the list is full, further event lines fall through and are drawn in grey like the rest.
    if (eye_level >= kEventLineLevel && minimap_event_lines.count < MinimapEventLines::kCapacity && outline_has_event(o)) {
      minimap_event_lines.records[minimap_event_lines.count++] = static_cast<uint16_t>(i);
      continue;
    }
    // The shade fades with the height difference to the party, one step per 8 units: 240 units
    // give greys[170], and 800 or more give greys[100].
    const int d = std::min<int64_t>(100, std::llabs(int64_t{o.height} - party.z) / 8);
    draw_record(o, automap_view.greys[200 - d]);
  }
  const uint16_t blue = rgb_to_pixel16(0, 0, 255);
  for (int k = 0; k < minimap_event_lines.count; ++k) draw_record(level.map_outline->records[minimap_event_lines.records[k]], blue);
}

// With an unchanged view or no usable picture the cache keeps its last content, which is still
// copied to the screen.
void draw_minimap_picture(int x1, int y1, int w, int h, int32_t zoom, bool view_changed) {
  const LODTexture* t = map_picture_texture();
  if (view_changed && t && zoom > 0) {
    const int log2 = t->width_log2;
    // Texels per pixel in 16.16. For a 512-texel picture at zoom 1024 this is 32768, half a texel
    // a pixel.
    const int64_t step = (int64_t{1} << (log2 + 16)) / zoom;
    const double unit = double(int64_t{1} << 16 >> log2);
    // The world runs from -32768 to 32768 and the picture's rows run from north to south, so y is
    // flipped. With 512 texels a texel is 128 units, and the world's origin falls on texel (256,
    // 256).
    double u = (party.x + 32768.0) / unit, vv = (32768.0 - party.y) / unit;
    const int divisor = zoom == 512 ? 2 : zoom == 1024 ? 4 : zoom == 2048 ? 8 : 0;
    // Moves from the party's texel to the rectangle's top left corner. For 512 texels at zoom
    // 1024, half of 137 pixels at half a texel each is 137 / 4 = 34 texels.
    if (divisor) u -= w / divisor, vv -= h / divisor;
    resample(*t, minimap_cache, w, h, std::llround(u * 65536.0), std::llround(vv * 65536.0), step);
  }
  if (screen.pixels && screen.pixels_pitch > 0)
    copy_rect16(screen.pixels, screen.pixels_pitch, HiScreen16::kHeight, plat::POINT{x1, y1}, minimap_cache,
                kMinimapWidth, kMinimapHeight, plat::RECT{0, 0, kMinimapWidth, kMinimapHeight});
}

void log_refused(const char* view, int x1, int y1, int x2, int y2) {
  char line[128];
  std::snprintf(line, sizeof line, "%s: rectangle (%d, %d)-(%d, %d) not drawn: unsupported size", view, x1, y1, x2, y2);
  write_error_log(line);
}

}  // namespace

void draw_minimap(int x1, int y1, int x2, int y2, int32_t zoom, bool view_changed) {
  // The cache is filled with the rectangle's width as row pitch but copied with kMinimapWidth, so
  // the two must be equal.
  if (x2 - x1 != kMinimapWidth || y2 - y1 != kMinimapHeight) {
    log_refused("Minimap", x1, y1, x2, y2);
    return;
  }
  // 1.
  const View v{(x1 + x2) >> 1, (y1 + y2) >> 1, party.x, party.y, zoom};
  const int eye = wizard_eye_level();
  // The line clip's corners are inclusive while x2 and y2 lie just outside the rectangle, hence
  // the - 1.
  screen.SetLineClip(x1, y1, x2 - 1, y2 - 1);
  if (map_kind == MAP_KIND_INDOOR) {
    // 2.
    screen.FillRect(x1, y1, x2 - x1, y2 - y1, 15);
    draw_minimap_outline(v, eye);
  } else {
    // 3.
    draw_minimap_picture(x1, y1, x2 - x1, y2 - y1, zoom, view_changed);
    // Empties the list so that it holds no record numbers of an indoor outline while outdoors.
    minimap_event_lines.count = 0;
  }
  // 4.
  if (const LODTexture* arrow = icon_texture(automap_arrow_name(party.yaw))) screen.DrawTextureTransparent(v.cx - 3, v.cy - 3, arrow);
  // 5.
  if (eye > 0) draw_wizard_eye_marks(v, eye);
  // 6.
  draw_triggered_decorations(v);
  // 7.
  if (const LODTexture* mask = skin_texture(SKIN_AUTOMAP_MASK)) screen.DrawTextureTransparent(468, 0, mask);
  // 8.
  if (const LODTexture* compass = skin_texture(SKIN_COMPASS)) {
    // Only the slice of the compass strip between these edges shows; the reset afterwards keeps
    // the limit from later drawing.
    screen.SetClipRect(541, 0, 567, 480);
    // The strip slides 240 pixels for 2048 units of yaw: a yaw of 512 puts it at 285 + 60 = 345.
    screen.DrawTexture(285 + int(std::lround(party.yaw * 0.1171875)), 136, compass);
    screen.ResetClipRect();
  }
}

void draw_automap(int x1, int y1, int x2, int y2) {
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  // Rows are packed w pixels apart in automap_work, so these limits keep each r * w + c inside it.
  if (w < 1 || h < 1 || w > kAutomapMaxSide || h > kAutomapMaxSide) {
    log_refused("Automap", x1, y1, x2, y2);
    return;
  }
  // 1.
  screen.SetLineClip(x1, y1, x2, y2);
  // 2.
  View v{(x1 + x2) >> 1, (y1 + y2) >> 1, automap_view.automap_centre_x, automap_view.automap_centre_y,
         automap_view.automap_zoom};
  // At the smallest zoom the map's own centre replaces the scrolled one. The test has to see the
  // zoom before the indoor replacements below.
  if (v.scale == CAutomapView::kMinAutomapZoom) v.px = automap_view.map_centre_x, v.py = automap_view.map_centre_y;
  const bool indoors = map_kind == MAP_KIND_INDOOR;
  // The smaller scale fits more of the level in: 265 pixels span about 49600 world units at 350,
  // against about 45200 at 384.
  if (indoors && v.scale == 384) v.scale = 350;
  if (indoors && v.scale == 768) v.scale = 680;
  // 3., 4.
  const LODTexture* t = nullptr;
  int64_t u0 = 0, v0 = 0, step = 0;
  if (indoors) {
    minimap_event_lines.count = 0;
    const CIndoorLevel& level = indoor_level;
    if (level.map_outline && level.vertices && level.facets)
      for (int i = 0; i < level.map_outline->count; ++i) {
        if (!outline_passes_seen_rule(i)) continue;
        const BLVMapOutline& o = level.map_outline->records[i];
        if (o.vertex1 < 0 || o.vertex1 >= level.vertex_count || o.vertex2 < 0 || o.vertex2 >= level.vertex_count) continue;
        const BLVVertex& a = level.vertices[o.vertex1];
        const BLVVertex& b = level.vertices[o.vertex2];
        screen.DrawLine(screen_x(v, a.x), screen_y(v, a.y), screen_x(v, b.x), screen_y(v, b.y), 0);
      }
  } else {
    t = map_picture_texture();
    // Without a usable picture the rectangle is copied out black.
    std::fill(automap_work, automap_work + w * h, uint16_t{0});
    if (t && v.scale > 0) {
      const int log2 = t->width_log2;
      const int64_t unit = int64_t{1} << 16 >> log2;
      step = (int64_t{1} << (log2 + 16)) / v.scale;
      // Half the world span shown: 22528 units are 132 pixels at scale 384, and 768 halves that to
      // 11264. Below 384 the inner division would give zero, so the full value is used.
      const int64_t half = v.scale >= 384 ? 22528 / (v.scale / 384) : 22528;
      // The division drops to a whole texel before the change to 16.16. Centred on 0 at scale 384
      // with 512 texels, the left edge is (32768 - 22528) / 128 = texel 80, where the visited grid
      // begins.
      u0 = ((int64_t{v.px} - half + 32768) / unit) * 65536;
      v0 = ((32768 - half - int64_t{v.py}) / unit) * 65536;
      resample(*t, automap_work, w, h, u0, v0, step);
    }
    if (screen.pixels && screen.pixels_pitch > 0)
      copy_rect16(screen.pixels, screen.pixels_pitch, HiScreen16::kHeight, plat::POINT{x1, y1}, automap_work, w, h,
                  plat::RECT{0, 0, w, h});
  }
  // 5. The arrow sticks to an edge while the party is at most 3 pixels beyond it.
  int ax = v.cx + int((int64_t{party.x - v.px} * v.scale) >> 16) - 3;
  int ay = v.cy - int((int64_t{party.y - v.py} * v.scale) >> 16) - 3;
  bool shown = true;
  // With x1 = 97 an arrow at 94 is moved to 97 and one at 93 is hidden. Nothing sets shown back to
  // true, so either axis alone can hide the arrow.
  auto stick = [&](int& a, int low, int high) {
    if (a < low) {
      if (a + 3 >= low) a = low;
      else shown = false;
    } else if (a > high) {
      if (a - 3 <= high) a = high;
      else shown = false;
    }
  };
  stick(ax, x1, x2);
  stick(ay, y1, y2);
  if (shown)
    if (const LODTexture* arrow = icon_texture(automap_arrow_name(party.yaw))) screen.DrawTextureRed(ax, ay, arrow);
  // 6.
  draw_triggered_decorations(v);
  // 7. Outdoors: cells not visited are black, or a grey checkerboard over the picture where seen.
  if (map_kind == MAP_KIND_OUTDOOR && screen.pixels && screen.pixels_pitch > 0) {
    const uint16_t grey = rgb_to_pixel16(12, 12, 12);
    // Cells of 4 texels from texel 80; floor division, so texels left of 80 lie outside the grid.
    auto cell = [](int64_t texel) { return int((texel - 80) >> 2); };
    // Walks the same start and step as resample, but unclamped, so each pixel is judged by the
    // texel it was asked for.
    int64_t vv = v0;
    for (int r = 0; r < h; ++r, vv += step) {
      // Texels 80 to 83 are cell 0, 84 starts cell 1, and 79 gives -1.
      const int row_cell = cell(vv >> 16);
      int64_t u = u0;
      for (int c = 0; c < w; ++c, u += step) {
        const int column_cell = cell(u >> 16);
        if (outdoor_map.is_cell_visited(column_cell, row_cell)) continue;
        uint16_t& p = automap_work[r * w + c];
        if (!outdoor_map.is_cell_seen(column_cell, row_cell)) p = 0;
        else if ((r + c) % 2 == 0) p = grey;
      }
    }
    // A second copy, after the arrow and decorations: only black or this grey is written, so the
    // shading covers marks in unvisited cells, and marks stay wherever the work pixel has another
    // colour. The pixels are written directly, so the screen's bounds are checked here.
    for (int r = 0; r < h; ++r) {
      const int y = y1 + r;
      if (y < 0 || y >= HiScreen16::kHeight) continue;
      for (int c = 0; c < w; ++c) {
        const int x = x1 + c;
        const uint16_t p = automap_work[r * w + c];
        if (x >= 0 && x < HiScreen16::kWidth && (p == 0 || p == grey)) screen.pixels[ptrdiff_t(y) * screen.pixels_pitch + x] = p;
      }
    }
  }
}

void zoom_minimap(bool in) {
  // Outside the game view the call has no effect at all, not even the button's feedback.
  if (ui_state != UI_GAME) return;
  party.flags |= PARTY_FLAG_WORLD_CHANGED;
  open_press_feedback(WINDOW_FEEDBACK, in ? main_screen_buttons.zoom_in : main_screen_buttons.zoom_out, 0);
  if (in) automap_view.zoom_minimap_in();
  else automap_view.zoom_minimap_out();
  // The outdoor picture is resampled only on a changed view: a new zoom is one, even while the
  // party stands still.
  view_flags |= kViewChangedBit;
}
