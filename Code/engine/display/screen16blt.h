// 2D drawing into the display's frame buffer: the 2D phase, the clip rectangle, pictures,
// palette textures with their pixel rules, glyphs, fills, the object-id buffer stamps, the view
// blend and the hardware path's layer composition. The members live in HiScreen16
// (Screen16.h); this header adds the free functions of the family.
//
// Owned by the display. Users: the interface windows, fonts, the mouse cursor, the minimap and
// automap, the loading screen, movies, the spell screen effects and the card game.
//
// Every member draw does nothing outside the 2D phase (Begin2D/End2D), without a source, or (for
// palette draws) without a 16-bit palette. Draws clip to the clip rectangle (SetClipRect); every
// draw, also FillRect and the stamps, stays inside the 640 x 480 buffer whatever it is given.
// The key colour is (0, 255, 255) in the screen's format: HiScreen16::key_colour().
#pragma once
#include <cstdint>

#include "engine/display/Screen16.h"
#include "plat/window.h"

// Copies the rectangle (right and bottom exclusive) of a 16-bit source to the point of a 16-bit
// destination. Pitches in pixels double as the buffers' widths; the rectangle is cut to the
// source and the copy to the destination, so nothing outside either buffer is touched.
void copy_rect16(uint16_t* dest, int dest_pitch, int dest_height, plat::POINT point, const uint16_t* src,
                 int src_pitch, int src_height, plat::RECT rect);

// Object-id writes at a position of the display's depth and id buffer (rows of 640 values),
// cut at the buffer's right and bottom edges; a position outside the buffer writes nothing.
// The values under the texture's non-zero pixels become the id:
void stamp_texture_mask(uint32_t* position, const LODTexture* texture, uint32_t id);
// The same with the icons archive's texture in `slot` (nothing for slot -1 or a slot not loaded):
void stamp_icon_mask(uint32_t* position, int slot, uint32_t id);
// Every value of the texture's rectangle becomes the id:
void stamp_texture_box(uint32_t* position, const LODTexture* texture, uint32_t id);
