/*
 * Moves the item on the pointer into a pack or out into the world, trying the active member, then
 * members 1 to 4, then a throw, and drops the item's icon again if it was loaded only for this.
 */
#include "party/HeldItem.h"

#include "creatures/Actor.h"
#include "creatures/WorldObject.h"
#include "engine/data/TextureArchive.h"
#include "party/Party.h"

int put_held_item_away() {
  Item& held = party.cursor_item;
  if (held.is_empty()) return 1;
  const char* picture = item_table.picture_of(held.id);
  // Noted before the load below, since afterwards the icon is found either way and the cleanup
  // could not tell whose it is.
  const bool was_loaded = picture[0] && icons_archive.find(picture) >= 0;
  if (picture[0]) icons_archive.load_texture(picture, LODTextureArchive::kPalette16);
  auto give = [&](Player& p) {
    const int k = p.add_item_by_id(-1, held.id);
    if (k == 0) return false;
    // The slot number is 1-based, with 0 meaning no room. Copying the whole record keeps what the
    // id alone does not carry, and must precede the clear because `held` refers to the pointer's
    // item itself.
    p.items[k - 1] = held;
    clear_held_item();
    return true;
  };
  bool placed = false;
  if (active_player >= 1 && active_player <= Party::kMembers) placed = give(*player_slots[active_player]);
  for (int member = 1; member <= Party::kMembers && !placed; ++member) placed = give(*player_slots[member]);
  if (!placed) {
    // No room anywhere: thrown on the ground in front of the party.
    WorldObject t = world_object_template(item_table.kind(held.id).sprite_index, party.x, party.y,
                                          party.z + party.eye_level, OBJECT_ID_PARTY);
    t.sound_slot = 8;
    t.item = held;
    create_world_object(t, party.yaw & 2047, 184, 200, 0);
    clear_held_item();
  }
  if (!was_loaded && picture[0]) {
    if (const int slot = icons_archive.find(picture); slot >= 0) icons_archive.texture(slot).release();
    icons_archive.trim_free_tail();
  }
  return 1;
}

