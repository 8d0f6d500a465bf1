// The outdoor frame driver and the outdoor billboards.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "creatures/ActorAI.h"
#include "creatures/WorldObject.h"
#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "engine/system/TrigTables.h"
#include "engine/system/Viewport.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/clock.h"
#include "world/IndoorBillboards.h"
#include "world/LightmapBuilder.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorBuildings.h"
#include "world/OutdoorCamera.h"
#include "world/OutdoorMap.h"
#include "world/OutdoorRenderer.h"
#include "world/OutdoorShade.h"
#include "world/OutdoorSpans.h"
#include "world/OutdoorTerrain.h"
#include "world/StationaryLightStack.h"

namespace {

// The kinds' counts beside the list's count.
struct BillboardCounts {
  int32_t actors = 0, objects = 0, decorations = 0;
};
// Zeroed by render_outdoor_frame before the collectors run: the actor and object collectors return
// their counts, while the decoration collector adds to its own as it goes.
BillboardCounts billboard_counts;

// Quest bits count from 1 and fill each byte from its top bit, so n must be at least 1. Bit 178 is
// byte 177 / 8 = 22, mask 0x80 >> 1 = 0x40.
bool quest_bit(int n) { return (party.quest_bits[(n - 1) / 8] & (0x80 >> ((n - 1) % 8))) != 0; }

int party_hour() {
  // A game minute is 256 ticks. A time of 384000 ticks is 1500 minutes, or 25 hours, which gives
  // hour 1; a zero or negative time counts as midnight.
  const int64_t minutes = party.game_time > 0 ? (party.game_time >> 8) : 0;
  return static_cast<int>((minutes / 60) % 24);
}

// The outdoor view transform of a world point in 16.16 (depth, lateral, vertical).
void view_of(int32_t x, int32_t y, int32_t z, int64_t* depth, int64_t* lateral, int64_t* vertical) {
  const COutdoorRenderer& r = outdoor_renderer;
  // The differences are widened to 64 bits before the shift, so that the products with the 16.16
  // sines and cosines below keep their high bits.
  const int64_t dx = int64_t{x - outdoor_camera.x} << 16, dy = int64_t{y - outdoor_camera.y} << 16,
                dz = int64_t{z - outdoor_camera.z} << 16;
  int64_t d = ((dx * r.cos_yaw) >> 16) + ((dy * r.sin_yaw) >> 16);
  const int64_t l = ((dy * r.cos_yaw) >> 16) - ((dx * r.sin_yaw) >> 16);
  int64_t v = dz;
  if (outdoor_camera.pitch != 0) {
    // Pitch turns only depth and height; lateral stays as it is. The new depth waits in d2 because
    // the vertical line still needs the depth from before the pitch.
    const int64_t d2 = ((d * r.cos_pitch) >> 16) + ((dz * r.sin_pitch) >> 16);
    v = ((dz * r.cos_pitch) >> 16) - ((d * r.sin_pitch) >> 16);
    d = d2;
  }
  *depth = d, *lateral = l, *vertical = v;
}

// Saturates instead of wrapping, so a far off-screen position such as 40000 becomes 32767 and does
// not reappear on the opposite side.
int16_t to16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

bool outdoor_hardware_path() { return viewport.hardware_path; }

// One outdoor billboard: the common steps. Null when not visible or the list is full.
Billboard* make_outdoor_billboard(const SpriteFrame& frame, int32_t x, int32_t y, int32_t z, int32_t facing, int index,
                                  int kind, bool decoration_wedge) {
  int64_t depth, lateral, vertical;
  view_of(x, y, z, &depth, &lateral, &vertical);
  // The near limit is 4 world units in 16.16. It also keeps the division by depth below away from
  // zero and from points behind the camera.
  if (depth < 0x40000 || depth > int64_t{outdoor_renderer.view_distance} << 16) return nullptr;
  const int32_t line_of_sight = trig_tables.atan2(x - outdoor_camera.x, y - outdoor_camera.y);
  // Picks one of eight views, with 2048 angle units to the circle. The 128 rounds to the nearest
  // view: facing 1024 with a line of sight of 0 gives 2176 >> 8 = 8, masked to view 0, the one
  // facing the camera.
  const int view = ((facing + 128 + 1024 - line_of_sight) >> 8) & 7;
  // The scale and the offsets from the centre in 16.16 (the focal length made 16.16 first).
  const int64_t s = (int64_t{outdoor_renderer.focal_length} << 32) / depth;
  // s is pixels per world unit in 16.16. With a focal length of 512 and a depth of 1024 units it
  // is 0x8000, one half, and the frame's own scale then multiplies it.
  const int64_t scale = (s * frame.scale) >> 16;
  // Lateral grows to the left and vertical grows upward, so both are subtracted from the centre.
  // The 0x8000 rounds to the nearest pixel.
  const int32_t sx = viewport.centre_x - static_cast<int32_t>((((lateral * s) >> 16) + 0x8000) >> 16);
  const int32_t sy = viewport.centre_y - static_cast<int32_t>((((vertical * s) >> 16) + 0x8000) >> 16);
  // Decorations may have their centre well outside the view and still show an edge, so they get a
  // wedge twice as wide and then a test of their drawn width against the clip columns. Other
  // billboards are dropped once their centre is more than 45 degrees off the view axis.
  if (decoration_wedge) {
    if (std::llabs(lateral) > 2 * std::llabs(depth)) return nullptr;
    const int sprite = frame.sprite_index[view];
    int half = 0;
    if (sprite >= 0 && sprite < sprite_archive.count())
      half = static_cast<int>((int64_t{sprite_archive.sprite(sprite).width} * scale) >> 17);
    // half is half the drawn width: 64 texels at scale 0x8000 give 16 pixels. An invalid sprite
    // number leaves it 0, and the decoration is then tested as a single column.
    if (sx + half < viewport.clip_x1 || sx - half > viewport.clip_x2) return nullptr;
  } else if (std::llabs(lateral) > std::llabs(depth)) {
    return nullptr;
  }
  if (billboards.count >= BillboardList::kCapacity) return nullptr;
  uint16_t flags = 0;
  if (frame.flags & 0x2) flags |= BILLBOARD_LUMINOUS;
  if (frame.flags & 0x40000) flags |= BILLBOARD_FLAG_40;
  if (frame.flags & 0x20000) flags |= BILLBOARD_FULL_BRIGHT;
  // Bits 8 to 15 of the frame flags hold one mirror bit for each of the eight views.
  if (frame.flags & (0x100u << view)) flags |= BILLBOARD_MIRRORED;
  Billboard& b = billboards.entries[billboards.count++];
  b = Billboard{};
  b.x_scale = b.y_scale = static_cast<int32_t>(std::clamp<int64_t>(scale, 0, INT32_MAX));
  // The upper half is the depth in whole units and the lower half identifies the source, so equal
  // depths still get distinct keys. Depth 300.5 with index 5 and kind 2 gives 0x012C0000 + 42. The
  // kind must stay below 8 and the index below 8192, or they would run into the neighbouring
  // field.
  b.depth_key = static_cast<int32_t>((static_cast<uint32_t>(depth) & 0xFFFF0000u) + uint32_t(index * 8 + kind));
  b.sprite = frame.sprite_index[view];
  b.palette_slot = frame.palette_slot;
  b.flags = static_cast<uint16_t>(flags | 0x200);
  b.world_x = to16(x), b.world_y = to16(y), b.world_z = to16(z);
  b.screen_x = to16(sx), b.screen_y = to16(sy);
  // Only the address is kept, so the frame must outlive the use of this list entry.
  b.frame = &frame;
  return &b;
}

bool quest_decoration_visible(uint8_t* record) {
  uint16_t flags;
  std::memcpy(&flags, record + 2, 2);
  // Visible only in the hour after midnight, while quest bit 178 is clear and bits 164 to 177 are
  // all set; the loop stops at the first one missing.
  bool visible = party_hour() == 0 && !quest_bit(178);
  for (int n = 164; n <= 177 && visible; ++n) visible = quest_bit(n);
  if (visible)
    flags &= ~0x20;
  else
    flags |= 0x20;
  // The result is stored in the record's hidden bit, 0x20, so it lasts beyond this call and the
  // caller has to read the flags again.
  std::memcpy(record + 2, &flags, 2);
  return visible;
}

void collect_outdoor_decorations() {
  const int count = outdoor_map.decoration_count();
  for (int i = 0; i < count; ++i) {
    uint8_t* record = outdoor_map.decoration_record(i);
    if (!record) continue;
    int16_t kind;
    uint16_t flags;
    int32_t at[4];
    std::memcpy(&kind, record, 2);
    std::memcpy(&flags, record + 2, 2);
    std::memcpy(at, record + 4, 16);
    if ((flags & 0x40) && !quest_decoration_visible(record)) continue;
    // Read again because the quest test may just have cleared the hidden bit; the earlier copy
    // would still hide the decoration.
    std::memcpy(&flags, record + 2, 2);
    if (flags & 0x20) continue;
    const DecorationDescription* look = decoration_descriptions.at(kind);
    if (!look) continue;
    // Tested before the invisible and marker kinds, so a kind that has both flags still emits its
    // fire. It gets no billboard.
    if (look->flags & DECORATION_KIND_EMIT_FIRE) {
      emit_decoration_fire(at[0], at[1], at[2]);
      continue;
    }
    if (look->flags & (DECORATION_KIND_INVISIBLE | DECORATION_KIND_MARKER)) continue;
    // The position shifts the animation's start, so that decorations sharing a sprite group do not
    // all move in step.
    const int32_t time = static_cast<int32_t>(game_timer.total) + std::abs(at[0] + at[1]);
    const int frame = sprite_frame_table.frame_at(look->sprite_group, time);
    if (frame < 0 || frame >= sprite_frame_table.frame_count || !sprite_frame_table.frames) continue;
    const SpriteFrame& f = sprite_frame_table.frames[frame];
    if (billboards.count >= BillboardList::kCapacity) return;
    if (!make_outdoor_billboard(f, at[0], at[1], at[2], at[3], i, BILLBOARD_DECORATION, true)) continue;
    ++billboard_counts.decorations;
    // Reached only when a billboard was made, so a decoration out of view adds no light. The light
    // sits at half the decoration's height.
    if (f.light_radius > 0)
      stationary_lights.add(at[0], at[1], at[2] + look->height / 2, f.light_radius, 255, 255, 255, 5);
  }
}

void submit_billboards(const OutdoorFrameTarget& target) {
  for (int i = 0; i < billboards.count; ++i) {
    const Billboard& b = billboards.entries[i];
    if (b.sprite < 0 || b.sprite >= sprite_archive.count()) continue;
    if (outdoor_hardware_path()) {
      // Into the display's sorted translucent list, with the sprite's hardware texture.
      const HardwareSprite* hs = sprite_archive.hardware_sprite(b.sprite);
      if (!hs || !hs->texture) continue;
      BillboardQuad q = billboard_quad(b, i);
      q.outdoor_light = vertex_light(b.light_level, float(q.depth) / 65536.0f, false, i);
      screen.AddBillboardOutdoor(q, *hs);
      continue;
    }
    // The software path needs both the pixels and the depth buffer; without either the sprite is
    // skipped.
    if (!target.pixels || !target.depth) continue;
    SpriteDrawRequest r;
    r.target = target.pixels;
    r.pitch = target.pitch;
    r.target_width = std::min(target.pitch, 640);
    r.target_height = 480;
    r.depth_buffer = target.depth;
    r.x = b.screen_x, r.y = b.screen_y;
    r.horizontal_scale = b.x_scale, r.vertical_scale = b.y_scale;
    r.depth = static_cast<uint32_t>(b.depth_key);
    r.flags = (b.flags & BILLBOARD_MIRRORED) ? SPRITE_DRAW_MIRRORED : 0;
    r.clip_left = viewport.clip_x1, r.clip_top = viewport.clip_y1;
    r.clip_right = viewport.clip_x2 - 1, r.clip_bottom = viewport.clip_y2;
    // Luminous sprites take the palette row at shade 0, whatever their distance; the others are
    // shaded by their depth key.
    if (b.flags & BILLBOARD_LUMINOUS)
      r.palette = palette_shade_row(b.palette_slot, 0, 0);
    else
      r.palette = outdoor_billboard_palette_row(b, b.palette_slot, b.depth_key, 0);
    sprite_archive.sprite(b.sprite).draw_scaled(r);
  }
}

// Draws into the screen's own buffers, taking 640 as the pitch when the screen reports none.
void render_outdoor_frame(bool redraw) {
  OutdoorFrameTarget target;
  target.pixels = screen.pixels;
  target.pitch = screen.pixels_pitch > 0 ? screen.pixels_pitch : 640;
  target.depth = screen.zbuffer;
  render_outdoor_frame(redraw, target);
}

void render_outdoor_frame(bool redraw, const OutdoorFrameTarget& target) {
  const bool hardware = outdoor_hardware_path();
  // The camera is the party's eye, set by the frame composition.
  outdoor_camera.debug_flags = 0;
  outdoor_camera.update_angles();
  // On the software path without a redraw these lists are left alone, because the last frame's
  // polygons and spans are shaded and drawn again. The hardware path rebuilds them each frame.
  if (redraw || hardware) {
    reset_polygon_span_lists();
    update_outdoor_view_angles();
    begin_outdoor_polygon_list();
  }
  outdoor_camera.cell_x = COutdoorMap::world_to_cell_x(outdoor_camera.x);
  outdoor_camera.cell_y = COutdoorMap::world_to_cell_y(outdoor_camera.y);
  if (!hardware && redraw) {
    reset_new_edge_rows();
    clear_polygon_lit_flags();
  }
  // The sun when the clock's minute changed, the darkness always.
  if (outdoor_map.sun_minute != party_clock_hour() * 60 + party_clock_minute()) outdoor_map.update_sun();
  outdoor_map.update_daylight();
  if (hardware) {
    draw_outdoor_sky();
    RenderBuildingsD3D();
    draw_terrain();
  } else if (redraw) {
    // The order matters: buildings and terrain supply the polygons, their edges are then turned
    // into spans, and the finished polygon list is lit last.
    RenderBuildings();
    draw_terrain();
    scan_edges_to_spans();
    light_polygon_list();
  } else {
    shade_polygon_list();
  }
  if (!hardware) {
    span_context.action_time = static_cast<int32_t>(action_timer.total);
    span_context.tick_count = plat::current_clock().tick_ms();
    draw_outdoor_spans(target);
  }
  // Both light stacks hold what the last frame gathered until this frame's terrain and buildings
  // have been lit with it; then they are gathered afresh (outdoors nothing else empties them).
  stationary_lights.clear();
  push_stationary_lights();
  if (redraw) outdoor_map.reveal_around(outdoor_camera.cell_x, outdoor_camera.cell_y, 0);
  // The lightmap store draws for an outdoor view on the hardware path (it always builds lightmaps
  // there).
  if (lightmap_builder) lightmap_builder->outdoor = hardware;
  mobile_lights.clear();
  // The list must be emptied before the collectors, which append to it, and submit_billboards must
  // follow them, as it draws whatever the list then holds.
  billboards.count = 0;
  billboard_counts = {};
  billboard_counts.actors = collect_outdoor_actors();
  if (!ini_settings.no_decorations) collect_outdoor_decorations();
  billboard_counts.objects = collect_outdoor_objects();
  submit_billboards(target);
  advance_outdoor_frame_stamp();
}

// Refreshes the kept polygon list when the view is not redrawn: light levels and animated textures
// change, while the geometry stays.
void shade_polygon_list() {
  for (int i = 0; i < outdoor_polygon_count && i < kMaxOutdoorPolygons; ++i) {
    OutdoorPolygon& p = outdoor_polygons[i];
    if (p.kind == OUTDOOR_POLYGON_TERRAIN) {
      p.light_level = uint8_t(terrain_light_level(p.normal_index));
    } else if (p.kind == OUTDOOR_POLYGON_FACE && p.facet) {
      const ODMFacet& f = *p.facet;
      const int32_t normal[3] = {f.normal_x, f.normal_y, f.normal_z};
      p.light_level = uint8_t(building_light_level(normal));
      if (f.attributes & FACET_ANIMATED) {
        // Animated faces move on with the game timer even when the geometry is reused. A slot that
        // is out of range, unused or without pixels leaves the texture null, though the bitmap
        // number is still stored.
        const int slot = texture_frame_table.texture_at(f.bitmap, static_cast<int32_t>(game_timer.total));
        p.bitmap = int16_t(slot);
        p.texture = (slot >= 0 && slot < LODTextureArchive::kMaxTextures && slot < bitmaps_archive.count() &&
                     bitmaps_archive.texture(slot).in_use() && bitmaps_archive.texture(slot).pixels)
                        ? &bitmaps_archive.texture(slot)
                        : nullptr;
      }
    }
  }
}
