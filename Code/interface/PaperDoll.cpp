/*
 * Draws a party member's figure in layers from back to front, along with the rings, amulet and
 * gauntlets view. The load functions record in suited whether a member shows the suit's body or
 * the face's own, and later naming and drawing depend on that flag. Item ids are turned into table
 * indexes for positions and into picture names for art, both selected by body type. In the plain
 * view worn items also stamp their equipment value into the id mask, so a later layer takes over
 * the pixels it covers. The jewellery view draws the doll unstamped and marks its own items
 * instead.
 */
#include "interface/PaperDoll.h"

#include <cstdio>
#include <cstring>

#include "engine/data/PCXImage.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "interface/CharacterScreen.h"
#include "interface/DollOffsets.h"
#include "interface/UiResources.h"
#include "party/ItemTable.h"
#include "party/Party.h"
#include "plat/clock.h"

namespace {

using doll::Point;

constexpr int kSuit = 604;
constexpr int kSandals = 529;

// Per member 1-4: wearing the suit (its body art loaded in place of the face's).
bool suited[Party::kMembers + 1] = {};

// The doll picture number of an item (its id, except the artifacts that share another's art).
int doll_picture_number(int id) {
  switch (id) {
    case 504: return 235;
    case 505: return 236;
    case 512: return 312;
    case 516: return 234;
    case 521: return 239;
    case 522: return 240;
    case 523: return 241;
    case 524: return 324;
    case 525: return 325;
    case 530: return 330;
    case 532: return 93;
    case 533: return 73;
    case 535: return 104;
    case 544: return 344;
    case 547: return 347;
    case 548: return 348;
    case 550: return 350;
    default: return id;
  }
}

// The result is a column of the armour position tables: 66-78 give 0-12 and the four artifacts
// follow as 13-16. The order must match those tables. -1 means the item has no place on the doll
// and is not drawn; the other index functions follow the same scheme.
int armour_index(int id) {
  if (id >= 66 && id <= 78) return id - 66;
  switch (id) {
    case 516: return 13;
    case 505: return 14;
    case 504: return 15;
    case 533: return 16;
    default: return -1;
  }
}
int cloak_index(int id) {
  if (id >= 105 && id <= 109) return id - 105;
  switch (id) {
    case 525: return 5;
    case 530: return 6;
    case 547: return 7;
    case 548: return 8;
    case 550: return 9;
    default: return -1;
  }
}
int belt_index(int id) {
  if (id >= 100 && id <= 104) return id - 100;
  return id == 524 ? 5 : id == 535 ? 6 : -1;
}
int helm_index(int id) {
  if (id >= 89 && id <= 99) return id - 89;
  switch (id) {
    case 521: return 11;
    case 522: return 12;
    case 523: return 13;
    case 532: return 14;
    case 544: return 15;
    default: return -1;
  }
}
// Boots 115-119 give 0-4, the sandals 5 and item 512 gives 6. The sandals need a position although
// their picture is named differently.
int boots_index(int id) {
  if (id >= 115 && id <= 119) return id - 115;
  return id == kSandals ? 5 : id == 512 ? 6 : -1;
}
// Tells whether an item has art named by body type. The sandals are left out because their picture
// is named by the member's face, so they must not go through item_doll_picture_name.
bool has_doll_picture(int id) {
  return armour_index(id) >= 0 || cloak_index(id) >= 0 || belt_index(id) >= 0 || helm_index(id) >= 0 ||
         (boots_index(id) >= 0 && id != kSandals);
}

int load(const char* name) { return icons_archive.load_texture(name, LODTextureArchive::kPalette16); }
// A worn item whose id the table does not know (a saved game is outside input) has no picture
// name: nothing is drawn rather than the archive's "Can't find" ending the game.
const LODTexture* picture(const char* name) {
  if (!name || !name[0]) return nullptr;
  const int slot = load(name);
  return slot >= 0 ? &icons_archive.texture(slot) : nullptr;
}
// Art that is null or carries the name "pending" counts as absent, which lets the drawing skip the
// piece or fall back to another.
bool is_pending(const LODTexture* t) { return !t || (t->name[0] && std::strcmp(t->name, "pending") == 0); }

Player* member_of(int member) { return member >= 1 && member <= Party::kMembers ? player_slots[member] : nullptr; }

// The face's or the suit's body-part picture names.
void part_name(char* out, size_t size, int member, const char* part) {
  const Player& p = *player_slots[member];
  if (suited[member])
    std::snprintf(out, size, "pc23v%d%s", doll_body_type(p) + 1, part);
  else
    std::snprintf(out, size, "pc%02d%s", p.face + 1, part);
}
const LODTexture* part(int member, const char* name) {
  char buffer[32];
  part_name(buffer, sizeof buffer, member, name);
  return picture(buffer);
}

// The left arm is raised for a two-handed weapon, and for a spear while the off hand is empty. A
// spear with something in the off hand keeps the arm down.
bool two_handed_pose(const Player& p) {
  const Item* main = p.equipped_item(EQUIP_MAIN_HAND);
  if (!main) return false;
  const ItemDescription& kind = item_table.kind(main->id);
  return kind.equip_kind == EQUIP_KIND_WEAPON2 || (kind.skill == SKILL_SPEAR && p.equipment[EQUIP_OFF_HAND] == 0);
}

// An item on the doll: by its flags, then its slot number stamped under its pixels (not in the
// jewellery view, not while it glows). `green` draws an unidentified item green (all but the cloak).
void draw_worn(const LODTexture* t, int x, int y, Item& item, int slot_number, bool stamp, bool green) {
  if (!t) return;
  // A glowing item takes this path whether it is broken or unidentified, and returns before the
  // stamp. If the glow picture is absent, the item is not drawn at all in that frame.
  if (item.flags & ITEM_GLOW_BITS) {
    const LODTexture* glow = picture(item_glow_picture(item.flags));
    advance_item_glow(item);
    // The tick count times 0.1 moves the colour cycle by one step every 10 milliseconds,
    // independent of the frame rate.
    if (glow) screen.DrawTextureMaskedCycle(x, y, t, glow, static_cast<int>(plat::GetTickCount() * 0.1), 0, 255);
    return;
  }
  // Broken is tested first, so a broken item that is also unidentified is red, not green.
  if (item.flags & ITEM_BROKEN)
    screen.DrawTextureRed(x, y, t);
  else if ((item.flags & ITEM_IDENTIFIED) || !green)
    screen.DrawTextureTransparent(x, y, t);
  else
    screen.DrawTextureGreen(x, y, t);
  if (stamp) screen.StampIdMask(x, y, t, static_cast<uint32_t>(slot_number));
}

// Turns body type 0-3 into the 1-4 used in file names. Piece 0 is the main picture; piece 1 is the
// lowered sleeve of armour or the collar of a cloak, and piece 2 the sleeve for the raised arm.
const LODTexture* item_piece(int id, int b, int piece) {
  char name[32];
  if (!item_doll_picture_name(name, sizeof name, id, b + 1, piece)) return nullptr;
  return picture(name);
}

void draw_weapon(Player& p, int slot, Point anchor, bool stamp, const char* own_name = nullptr) {
  Item* item = p.equipped_item(slot);
  if (!item) return;
  const ItemDescription& kind = item_table.kind(item->id);
  const LODTexture* t = own_name ? picture(own_name) : picture(item_table.picture_of(item->id));
  // Subtracting the item's equip offset puts its grip point on the hand's anchor, whatever the
  // size of the picture. With own_name only the picture changes; the offset still comes from the
  // item.
  draw_worn(t, doll::kOrigin.x + anchor.x - kind.equip_x, doll::kOrigin.y + anchor.y - kind.equip_y, *item,
            p.equipment[slot], stamp, true);
}

void draw_at(const LODTexture* t, Point at) {
  if (t && !is_pending(t)) screen.DrawTextureTransparent(doll::kOrigin.x + at.x, doll::kOrigin.y + at.y, t);
}

// The order of the numbered steps is the overlap: whatever is drawn later covers the earlier
// layers, in the picture and in the id mask alike. Moving a step changes both.
void draw_doll(int member, bool jewellery) {
  Player* pp = member_of(member);
  if (!pp) return;
  Player& p = *pp;
  const bool stamp = !jewellery;
  // 1. Cells whose item is gone are cleared.
  for (int cell = 0; cell < Player::kInventorySlots; ++cell) {
    int top_left = cell;
    // A negative cell belongs to an item whose top-left cell is -(value + 1), so -1 points to cell
    // 0 and -6 to cell 5. A positive cell is its own top-left and holds the item's slot number,
    // counted from 1.
    if (p.inventory_grid[cell] < 0) top_left = -(p.inventory_grid[cell] + 1);
    if (top_left < 0 || top_left >= Player::kInventorySlots) {
      p.inventory_grid[cell] = 0;
      continue;
    }
    const int slot = p.inventory_grid[top_left];
    // A follower cell whose top-left cell was just cleared reads slot 0 here and is cleared as
    // well, so no part of a vanished item stays behind.
    if (slot < 1 || slot > Player::kInventorySlots || p.items[slot - 1].id == 0) p.inventory_grid[cell] = 0;
  }
  // 2.
  screen.ResetClipRect();
  if (const LODTexture* back = picture("BACKDOLL")) screen.DrawTexture(467, 0, back);
  const int b = doll_body_type(p);
  const bool pose = two_handed_pose(p);
  auto O = [](Point at) { return Point{doll::kOrigin.x + at.x, doll::kOrigin.y + at.y}; };
  if (suited[member]) {
    // 3. The suit: body, arm, weapon, hands.
    if (const LODTexture* body = part(member, "Bod")) {
      screen.DrawTextureTransparent(doll::kOrigin.x, doll::kOrigin.y, body);
      // The suit's body stands for the armour, so it carries the armour's equipment value in the
      // mask. In this branch no cloak, belt, boots or helm is drawn.
      if (stamp && p.equipment[EQUIP_ARMOR]) screen.StampIdMask(doll::kOrigin.x, doll::kOrigin.y, body, p.equipment[EQUIP_ARMOR]);
    }
    if (!pose) draw_at(part(member, "lad"), doll::kLeftArmDown[b]);
  } else {
    // 4. The bow.
    draw_weapon(p, EQUIP_BOW, doll::kBowAnchor[b], stamp);
    // 5. The cloak.
    Item* cloak = p.equipped_item(EQUIP_CLOAK);
    const int ci = cloak ? cloak_index(cloak->id) : -1;
    // An id that the index function does not know gives -1 and skips the layer, which also keeps
    // the position tables from being read out of range.
    if (ci >= 0) {
      const Point at = O(doll::kCloak[b][ci]);
      draw_worn(item_piece(cloak->id, b, 0), at.x, at.y, *cloak, p.equipment[EQUIP_CLOAK], stamp, false);
    }
    // 6. The body.
    if (const LODTexture* body = part(member, "bod")) screen.DrawTextureTransparent(doll::kOrigin.x, doll::kOrigin.y, body);
    // 7. The armour.
    Item* armour = p.equipped_item(EQUIP_ARMOR);
    const int ai = armour ? armour_index(armour->id) : -1;
    if (ai >= 0) {
      const Point at = O(doll::kArmour[b][ai]);
      draw_worn(item_piece(armour->id, b, 0), at.x, at.y, *armour, p.equipment[EQUIP_ARMOR], stamp, true);
    }
    // 8. The boots (the sandals with the face's own picture).
    Item* boots = p.equipped_item(EQUIP_BOOTS);
    const int bi = boots ? boots_index(boots->id) : -1;
    if (bi >= 0) {
      char name[32];
      std::snprintf(name, sizeof name, "item281pc%02d", p.face + 1);
      const LODTexture* t = boots->id == kSandals ? picture(name) : item_piece(boots->id, b, 0);
      const Point at = O(doll::kBoots[b][bi]);
      draw_worn(t, at.x, at.y, *boots, p.equipment[EQUIP_BOOTS], stamp, true);
    }
    // 9. The left arm down.
    if (!pose) draw_at(part(member, "lad"), doll::kLeftArmDown[b]);
    // 10. The belt (a dwarf wears the other body's belt art, except 524).
    Item* belt = p.equipped_item(EQUIP_BELT);
    const int li = belt ? belt_index(belt->id) : -1;
    if (li >= 0) {
      // Types 2 and 3 become 0 and 1 for the art, so both sexes keep their own cut, while the
      // position is still taken from the dwarf's row of kBelt.
      const int art = b >= 2 && belt->id != 524 ? b - 2 : b;
      const Point at = O(doll::kBelt[b][li]);
      draw_worn(item_piece(belt->id, art, 0), at.x, at.y, *belt, p.equipment[EQUIP_BELT], stamp, true);
    }
    // 11. The left arm up.
    if (pose) draw_at(part(member, "lau"), doll::kLeftArmUp[b]);
    // 12. The armour's arm piece.
    if (ai >= 0) {
      const LODTexture* a2 = pose ? item_piece(armour->id, b, 2) : nullptr;
      // When the raised sleeve has no art, the lowered one is used at its own position, even in
      // the two-handed pose. The sleeve comes after the arm and belt so that it covers them.
      if (pose && !is_pending(a2)) {
        const Point at = O(doll::kArmourArmUp[b][ai]);
        draw_worn(a2, at.x, at.y, *armour, p.equipment[EQUIP_ARMOR], stamp, true);
      } else if (const LODTexture* a1 = item_piece(armour->id, b, 1); !is_pending(a1)) {
        const Point at = O(doll::kArmourArmDown[b][ai]);
        draw_worn(a1, at.x, at.y, *armour, p.equipment[EQUIP_ARMOR], stamp, true);
      }
    }
    // 13. The cloak's collar.
    if (ci >= 0)
      if (const LODTexture* collar = item_piece(cloak->id, b, 1); !is_pending(collar)) {
        const Point at = O(doll::kCloakCollar[b][ci]);
        draw_worn(collar, at.x, at.y, *cloak, p.equipment[EQUIP_CLOAK], stamp, false);
      }
    // 14. The beard.
    if (p.face + 1 == 13) draw_at(part(member, "brd"), doll::kBeard13);
    if (p.face + 1 == 14) draw_at(part(member, "brd"), doll::kBeard14);
    // 15. The helm (by sex; a dwarf in helm 92 has its own picture).
    Item* helm = p.equipped_item(EQUIP_HELM);
    const int hi = helm ? helm_index(helm->id) : -1;
    if (hi >= 0) {
      // b & 1 keeps only the sex, so a dwarf of type 2 uses the art of type 0. The position still
      // uses the full body type.
      const LODTexture* t = helm->id == 92 && b >= 2 ? picture("item092v3") : item_piece(helm->id, b & 1, 0);
      const Point at = O(doll::kHelm[b][hi]);
      draw_worn(t, at.x, at.y, *helm, p.equipment[EQUIP_HELM], stamp, true);
    }
  }
  // 16. The main hand (the blaster has its own doll picture).
  const Item* main = p.equipped_item(EQUIP_MAIN_HAND);
  draw_weapon(p, EQUIP_MAIN_HAND, doll::kMainHandAnchor[b], stamp, main && main->id == 64 ? "item64v1" : nullptr);
  if (!suited[member]) {
    // 17. The off hand, with the left hand over a sword or dagger.
    draw_weapon(p, EQUIP_OFF_HAND, doll::kOffHandAnchor[b], stamp);
    // -1 stands for an empty off hand and matches neither skill. For anything but a sword or
    // dagger, such as a shield, no hand is drawn on top.
    const int off_skill = p.equipped_item(EQUIP_OFF_HAND) ? p.get_slot_skill(EQUIP_OFF_HAND) : -1;
    if (off_skill == SKILL_SWORD || off_skill == SKILL_DAGGER) draw_at(part(member, "lh"), doll::kLeftHand[b]);
  }
  // 18. The hands.
  draw_at(part(member, "rh"), doll::kRightHand[b]);
  if (pose) draw_at(part(member, "lhu"), doll::kLeftArmUp[b]);
  // 19. The view toggle. The skin's right border picture is not drawn over the doll: it is the
  // game screen's whole right panel, opaque, and would hide the doll, its background and this very
  // toggle (the doll's background already frames the panel).
  if (!jewellery)
    if (const LODTexture* t = picture("MAGNIF-B")) screen.DrawTextureTransparent(603, 299, t);
}

}  // namespace

int doll_body_type(const Player& p) { return doll::body_type_of(p.get_race() == RACE_DWARF ? 12 : 0, p.is_female()); }

// The caller passes v already counted from 1. Item 70 with v 1 gives item070v1, and with piece 2
// item070v1a2. On false the buffer is left untouched, so it must not be read.
bool item_doll_picture_name(char* buffer, size_t size, int item_id, int v, int piece) {
  if (!buffer || size == 0 || piece < 0 || piece > 2 || !has_doll_picture(item_id)) return false;
  const int number = doll_picture_number(item_id);
  if (piece == 0)
    std::snprintf(buffer, size, "item%3.3dv%d", number, v);
  else
    std::snprintf(buffer, size, "item%3.3dv%da%d", number, v, piece);
  return true;
}

// Group 1 asks for a dwarf; any other value asks for a member who is not one. All four party slots
// must be filled, as they are read without a check.
bool party_has_body_group(int group) {
  for (int m = 1; m <= Party::kMembers; ++m)
    if ((player_slots[m]->get_race() == RACE_DWARF) == (group == 1)) return true;
  return false;
}

bool party_has_body_type(int body_type) {
  for (int m = 1; m <= Party::kMembers; ++m) {
    const Player& p = *player_slots[m];
    const bool dwarf = p.get_race() == RACE_DWARF;
    switch (body_type) {
      // Types 0 and 2 need a male of the group, while 1 and 3 are met by a member of either sex.
      case 0: if (!dwarf && !p.is_female()) return true; break;
      case 1: if (!dwarf) return true; break;
      case 2: if (dwarf && !p.is_female()) return true; break;
      case 3: if (dwarf) return true; break;
      default: return false;
    }
  }
  return false;
}

bool player_has_item(int item_id, int member, bool with_cursor) {
  // The cursor is tested before the member number, so an item held there counts even when the
  // member is not valid.
  if (with_cursor && party.cursor_item.id == item_id) return true;
  const Player* p = member_of(member);
  if (!p) return false;
  for (int cell = 0; cell < Player::kInventorySlots; ++cell) {
    const int slot = p->inventory_grid[cell];
    // Only positive cells are looked up; the negative ones repeat an item already found through
    // its top-left cell. Worn items are searched separately below.
    if (slot >= 1 && slot <= Player::kInventorySlots && p->items[slot - 1].id == item_id) return true;
  }
  for (int s = 0; s < kEquipSlots; ++s) {
    const Item* worn = p->equipped_item(s);
    if (worn && worn->id == item_id) return true;
  }
  return false;
}

void load_doll_body_art(int member) {
  if (!member_of(member)) return;
  // The flag must be set before the pictures are requested, because part_name reads it to choose
  // between the suit's names and the face's.
  suited[member] = true;
  for (const char* name : {"Bod", "lad", "lau", "rh", "lh", "lhu"}) part(member, name);
}

void load_doll_portrait_art(int member) {
  if (!member_of(member)) return;
  suited[member] = false;
  for (const char* name : {"bod", "lad", "lau", "rh", "lh", "lhu"}) part(member, name);
  const Player& p = *player_slots[member];
  if (p.face + 1 == 13 || p.face + 1 == 14) part(member, "brd");
  char sandals[32];
  std::snprintf(sandals, sizeof sandals, "item281pc%02d", p.face + 1);
  picture(sandals);
}

void load_character_screen_art() {
  for (const char* name : {"MAGNIF-B", "BACKDOLL", "BACKHAND", "ar_up_up", "ar_up_dn", "ar_dn_up",
                           "ar_dn_dn", "ib-cd1-d", "ib-cd2-d", "ib-cd3-d", "ib-cd4-d", "ib-cd5-d"})
    load(name);
  for (int m = 1; m <= Party::kMembers; ++m) {
    // This pass decides the suited flag for each member, so it must run before the doll is first
    // drawn with their current clothes.
    if (party_wears_item_604(m))
      load_doll_body_art(m);
    else
      load_doll_portrait_art(m);
  }
  // The doll pictures of the worn or carried kinds, for the body types present.
  for (int m = 1; m <= Party::kMembers; ++m) {
    const Player& p = *player_slots[m];
    const int b = doll_body_type(p);
    for (int s = 0; s < kEquipSlots; ++s)
      if (const Item* worn = p.equipped_item(s))
        for (int piece = 0; piece < 3; ++piece) item_piece(worn->id, b, piece);
  }
  if (party_has_body_group(1)) load("item092v3");
}

void draw_paper_doll(int member) { draw_doll(member, false); }

void draw_jewellery_view(int member) {
  Player* pp = member_of(member);
  if (!pp) return;
  // The full doll is drawn first without stamps, then the hand background goes over it, so the
  // mask gets entries only from the jewels below.
  draw_doll(member, true);
  Player& p = *pp;
  if (const LODTexture* back = picture("BACKHAND")) screen.DrawTexture(473, 0, back);
  if (const LODTexture* close = skin_texture(SKIN_CLOSE_BUTTON)) screen.DrawTextureTransparent(470, 445, close);
  auto jewel = [&](int slot, Point at) {
    Item* item = p.equipped_item(slot);
    if (!item) return;
    const LODTexture* t = picture(item_table.picture_of(item->id));
    if (!t) return;
    // Read before draw_worn, which passes the item to advance_item_glow; the test below thus
    // refers to the state in which the item was drawn.
    const bool glowing = (item->flags & ITEM_GLOW_BITS) != 0;
    draw_worn(t, at.x, at.y, *item, p.equipment[slot], false, true);
    // The whole rectangle of the picture takes the equipment value, not just its visible pixels,
    // which gives small rings a larger area to hit. A glowing item is left out, as on the doll.
    if (!glowing) screen.FillIdRect(at.x, at.y, t, static_cast<uint32_t>(p.equipment[slot]));
  };
  // The six ring slots must follow one another from EQUIP_RING_1, in the order of the positions in
  // kRings.
  for (int r = 0; r < 6; ++r) jewel(EQUIP_RING_1 + r, doll::kRings[r]);
  jewel(EQUIP_AMULET, doll::kAmulet);
  jewel(EQUIP_GAUNTLETS, doll::kGauntlets);
}
