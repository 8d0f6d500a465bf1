/*
 * Runs a fixed pool of timed sprite animations and paints those that belong to a party portrait. A
 * record counts as free once its remaining time is 0 or less, so add reuses the first such record
 * in place and nothing is allocated. Drawing goes from the record's kind row to a description,
 * from there to a sprite group, then by elapsed time to one frame with its sprite and palette; a
 * record that fails at one of these steps is skipped.
 */
#include "world/ActiveOverlayList.h"

#include <cstdint>

#include "engine/data/FrameTables.h"
#include "engine/data/PaletteManager.h"
#include "engine/data/SpriteArchive.h"
#include "engine/display/Screen16.h"
#include "party/DescriptionLists.h"

ActiveOverlayList active_overlays;

namespace {

// The overlay kind's sprite group, -1 for a row outside the list or a group outside the table.
int sprite_group_of(int row) {
  const OverlayDescription* kind = overlay_descriptions.at(row);
  if (!kind) return -1;
  const int group = kind->sprite_group;
  return group < sprite_frame_table.frame_count ? group : -1;
}

}  // namespace

// Leaves target_code alone, which is why clear zeroes it separately.
void ActiveOverlay::reset() {
  kind_row = 0;
  elapsed = 0;
  remaining = 0;
  x = 0;
  y = 0;
  target = 0;
  flags = 0;
  scale = 0x10000;
}

int32_t ActiveOverlayList::add(int32_t kind_id, int32_t target, int32_t duration, int32_t scale, int32_t flags) {
  ActiveOverlay* free_record = nullptr;
  for (ActiveOverlay& o : overlays)
    if (o.remaining <= 0) {
      free_record = &o;
      break;
    }
  if (!free_record) return 0;
  ActiveOverlay& o = *free_record;
  // A reused record still holds its last portrait code and position. Code 0 keeps
  // draw_portrait_overlays away from the new overlay, since it takes only codes from 300 up.
  o.target_code = 0;
  o.x = 0;
  o.y = 0;
  o.target = static_cast<int16_t>(target);
  o.elapsed = 0;
  int row = overlay_descriptions.find_row(kind_id);
  if (row < 0) row = 0;
  o.kind_row = static_cast<int16_t>(row);
  int32_t remaining = duration;
  // A group total of 40 gives 320 ticks; a total of 5000 gives 40000, which the limit below turns
  // into 32767 instead of letting it wrap negative and free the record.
  if (remaining == 0) {
    const int group = sprite_group_of(row);
    remaining = group >= 0 ? int32_t{sprite_frame_table.frames[group].total} * 8 : 0;
  }
  // The record holds 16 bits: a longer run (a long group's total x 8) lasts as long as it can.
  if (remaining > INT16_MAX) remaining = INT16_MAX;
  o.remaining = static_cast<int16_t>(remaining);
  o.scale = scale;
  o.flags = static_cast<int16_t>(flags);
  changed = 1;
  return 1;
}

int32_t ActiveOverlayList::add_stub(int32_t, int32_t, int32_t, int32_t) { return 0; }

void ActiveOverlayList::clear() {
  for (ActiveOverlay& o : overlays) {
    o.reset();
    o.target_code = 0;
  }
  changed = 0;
}

void draw_portrait_overlays(int slot) {
  if (!screen.pixels || screen.pixels_pitch <= 0) return;
  int drawn = 0;
  for (const ActiveOverlay& o : active_overlays.overlays) {
    if (drawn >= ActiveOverlayList::kMaxPortraitOverlays) break;
    if (o.remaining <= 0 || o.target_code < 300 || o.target != 0) continue;
    // For slot 2 the code 322 becomes 320 and passes, while 323 becomes 321 and is left for slot
    // 3.
    const int code = o.target_code - slot;
    if (code != 310 && code != 320 && code != 330 && code != 340 && code != 350) continue;
    const int group = sprite_group_of(o.kind_row);
    if (group < 0) continue;
    const int index = sprite_frame_table.frame_at(group, o.elapsed);
    if (index < 0 || index >= sprite_frame_table.frame_count) continue;
    const SpriteFrame& frame = sprite_frame_table.frames[index];
    const int sprite_slot = frame.sprite_index[0];
    if (sprite_slot < 0 || sprite_slot >= sprite_archive.count()) continue;
    const LODSprite& sprite = sprite_archive.sprite(sprite_slot);
    if (!sprite.in_use()) continue;
    const uint16_t* palette = palette_manager.shade_row(frame.palette_slot, 0);
    if (!palette) continue;
    // Counted only after the lookups have succeeded, so skipped records don't use up the limit of
    // five.
    ++drawn;
    // Both scales are 16.16, so 0x8000 (a half) times 0x18000 (one and a half) gives 0xC000; the
    // product needs 64 bits before the shift.
    const int32_t scale = static_cast<int32_t>((int64_t{frame.scale} * o.scale) >> 16);
    // Types 0 and 2 hang half their height lower on a portrait.
    const OverlayDescription* kind = overlay_descriptions.at(o.kind_row);
    const int type = kind ? kind->type : -1;
    int32_t y = o.y;
    if (type == 0 || type == 2) y += sprite.height / 2;
    SpriteDrawRequest request;
    request.target = screen.pixels;
    request.pitch = screen.pixels_pitch;
    request.target_width = HiScreen16::kWidth;
    request.target_height = HiScreen16::kHeight;
    request.x = o.x;
    request.y = y;
    request.horizontal_scale = scale;
    request.vertical_scale = scale;
    request.palette = palette;
    request.clip_left = 0;
    request.clip_top = 0;
    request.clip_right = HiScreen16::kWidth - 1;
    request.clip_bottom = HiScreen16::kHeight - 1;
    sprite.draw_scaled(request);
  }
}
