// The five description lists: the kinds of the things that levels place. Decoration kinds
// (`decoration_descriptions`), chest kinds (`chest_descriptions`), spell and portrait overlay
// kinds (`overlay_descriptions`), world-object kinds (`object_descriptions`) and monster races
// (`monster_races`).
//
// Owned by the game rules. The start-up reads each from its text form with "-usedefs" (and then
// writes its binary image), else from its binary image in the events archive; the lists live until
// the program ends. Read by the level loaders (decoration kinds by name), the billboards, the
// overlays, world objects, actors, chests and monster generation. Main thread only.
//
// Records keep the byte layout of the binary images ({u32 count, records}); they live in
// memory-manager blocks tagged per list. Names are fixed fields that end within them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- records ----

// Decoration flag words.
constexpr uint16_t DECORATION_KIND_NBM = 0x0001;
constexpr uint16_t DECORATION_KIND_INVISIBLE = 0x0002;
constexpr uint16_t DECORATION_KIND_FS = 0x0004;
constexpr uint16_t DECORATION_KIND_FM = 0x0008;
constexpr uint16_t DECORATION_KIND_FF = 0x0010;
constexpr uint16_t DECORATION_KIND_MARKER = 0x0020;
constexpr uint16_t DECORATION_KIND_LOOP_SLOW = 0x0040;
constexpr uint16_t DECORATION_KIND_EMIT_FIRE = 0x0080;
constexpr uint16_t DECORATION_KIND_DAWN = 0x0100;
constexpr uint16_t DECORATION_KIND_DUSK = 0x0200;

struct DecorationDescription {
  char name[32];        // the kind's name ("Party Start" and the other start markers are kinds)
  char hint[32];        // what the player is shown
  uint16_t reserved;
  uint16_t height;
  uint16_t radius;
  uint16_t light_radius;  // 0 = no light
  uint16_t sprite_group;  // first frame of the sprite frame table's group of the same name
  uint16_t flags;
  uint16_t sound_id;
  uint16_t unfilled_78;
  uint8_t light_rgb[3];
  uint8_t unfilled_83;
};
static_assert(sizeof(DecorationDescription) == 84);
static_assert(offsetof(DecorationDescription, height) == 66 && offsetof(DecorationDescription, sprite_group) == 72 &&
              offsetof(DecorationDescription, sound_id) == 76 && offsetof(DecorationDescription, light_rgb) == 80);

struct ChestDescription {
  char name[32];
  uint8_t width;   // grid cells
  uint8_t height;
  uint16_t picture;  // the chest's background picture number
};
static_assert(sizeof(ChestDescription) == 36);

struct OverlayDescription {
  uint16_t id;
  uint16_t type;          // "center" 0, "transparent" 2, other words 1
  uint16_t sprite_group;
  uint16_t spare;
};
static_assert(sizeof(OverlayDescription) == 8);

// Object flag words.
constexpr uint16_t OBJECT_KIND_NO_DRAW = 0x0001;
constexpr uint16_t OBJECT_KIND_LIFETIME = 0x0004;
constexpr uint16_t OBJECT_KIND_FT_LIFETIME = 0x0008;
constexpr uint16_t OBJECT_KIND_NO_PICKUP = 0x0010;
constexpr uint16_t OBJECT_KIND_NO_GRAVITY = 0x0020;
constexpr uint16_t OBJECT_KIND_FLAG_ON_INTERCEPT = 0x0040;
constexpr uint16_t OBJECT_KIND_BOUNCE = 0x0080;
constexpr uint16_t OBJECT_KIND_TRAIL = 0x0100;  // "bits": a particle trail of the colour
constexpr uint16_t OBJECT_KIND_FIRE = 0x0200;
constexpr uint16_t OBJECT_KIND_LINES = 0x0400;

struct ObjectDescription {
  char name[32];
  uint16_t object_id;     // the kind number world objects and spells use
  uint16_t radius;
  uint16_t height;
  uint16_t flags;
  uint16_t sprite_group;
  uint16_t lifetime;      // ticks
  uint16_t unfilled_44[2];
  uint16_t speed;
  uint8_t trail_rgb[3];
  uint8_t unfilled_53[3];
};
static_assert(sizeof(ObjectDescription) == 56);
static_assert(offsetof(ObjectDescription, object_id) == 32 && offsetof(ObjectDescription, sprite_group) == 40 &&
              offsetof(ObjectDescription, speed) == 48 && offsetof(ObjectDescription, trail_rgb) == 50);

struct MonsterRace {
  uint16_t height;
  uint16_t radius;
  uint16_t value_9;    // column 9
  uint16_t value_11;   // column 11
  uint8_t tint[4];     // columns 15, 14, 13, 12 in this order
  uint16_t sounds[4];
  char name[32];       // "Angel A"
  char sprite_names[8][10];  // the sprite groups of the eight animation slots
  uint8_t unfilled_132[20];
};
static_assert(sizeof(MonsterRace) == 152);
static_assert(offsetof(MonsterRace, sounds) == 12 && offsetof(MonsterRace, name) == 20 &&
              offsetof(MonsterRace, sprite_names) == 52 && offsetof(MonsterRace, unfilled_132) == 132);

// ---- lists ----

// One list {count, records}. `load` reads the text form (a missing file ends the program),
// `load_text` the same from memory; `save_bin` writes the binary image (through a temporary file
// and a rename; a failure ends the program); `load_bin` takes an image and gives false, with the
// list left empty, when its size is not 4 + count x record size.
template <typename Record>
class DescriptionList {
 public:
  DescriptionList() = default;
  DescriptionList(const DescriptionList&) = delete;
  DescriptionList& operator=(const DescriptionList&) = delete;

  int32_t count = 0;
  Record* records = nullptr;

  bool load(const char* path);
  bool load_text(const char* text, size_t size);
  void save_bin() const;
  bool load_bin(const uint8_t* image, size_t size);
  // The image as bytes (count, then the records).
  size_t image_size() const { return 4 + size_t(count) * sizeof(Record); }
  void write_image(uint8_t* out) const;
  // Empty: the records given back, count 0.
  void release();
  // Record `index`, null outside the list.
  const Record* at(int index) const { return index >= 0 && index < count ? &records[index] : nullptr; }
};

class DecorationDescriptionList : public DescriptionList<DecorationDescription> {
 public:
  // The first kind from index 1 on whose name equals `name` without regard to case; 0 when none
  // (and for no name).
  int find_by_name(const char* name) const;
  // Loads the sprites of the kind's sprite group.
  void load_sprites(int kind) const;
  // A level's decoration of this kind: when the kind has an ambient sound and fewer than 9
  // decorations are in sound_decorations, loads the sound and lists the decoration there.
  void list_ambient_sound(int32_t decoration, int kind) const;
};

class ObjectDescriptionList : public DescriptionList<ObjectDescription> {
 public:
  // Loads the sprites of every kind's sprite group.
  void load_sprites() const;
  // The index of the kind with that object id, -1 when none.
  int index_of(int object_id) const;
  // Packs each kind's trail colour into one 0x00RRGGBB word (`packed_colours`, by index).
  void pack_colours();
  std::vector<uint32_t> packed_colours;
};

class OverlayDescriptionList : public DescriptionList<OverlayDescription> {
 public:
  // Loads the sprites of every kind's sprite group.
  void load_sprites() const;
  // The row of the kind whose id is `id`, -1 when none.
  int find_row(int id) const;
};

class MonsterRaceListStruct : public DescriptionList<MonsterRace> {
 public:
  // The first row whose name equals `name` without regard to case; -1 when none or null.
  int16_t find_by_name(const char* name) const;
};

using ChestDescriptionList = DescriptionList<ChestDescription>;

extern DecorationDescriptionList decoration_descriptions;
extern ChestDescriptionList chest_descriptions;
extern OverlayDescriptionList overlay_descriptions;
extern ObjectDescriptionList object_descriptions;
extern MonsterRaceListStruct monster_races;
