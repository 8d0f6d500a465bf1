#include "datagen/game_folder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "datagen/arena_level.h"
#include "datagen/blv.h"
#include "datagen/book_art.h"
#include "datagen/card_art.h"
#include "datagen/chest_art.h"
#include "datagen/cursor_art.h"
#include "datagen/credits.h"
#include "datagen/creation_art.h"
#include "datagen/outdoor_second.h"
#include "datagen/panel_art.h"
#include "datagen/portrait_art.h"
#include "datagen/rest_art.h"
#include "datagen/description_lists.h"
#include "datagen/effect_textures.h"
#include "datagen/entry.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/font_entries.h"
#include "datagen/frame_tables.h"
#include "datagen/game_frame_art.h"
#include "datagen/game_tables.h"
#include "datagen/grammar.h"
#include "datagen/hwl.h"
#include "datagen/indoor_textures.h"
#include "datagen/ini.h"
#include "datagen/interface_art.h"
#include "datagen/lod.h"
#include "datagen/movies.h"
#include "datagen/npc_tables.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"
#include "datagen/sounds.h"
#include "datagen/spellbook_art.h"
#include "datagen/options_art.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"
#include "datagen/tiles.h"

namespace datagen {

namespace {

LodHeaderText data_header(const char* what) {
  LodHeaderText h;
  h.version = "ORVEN";
  h.description = what;
  return h;
}

// "icons": interface pictures (later also fonts, cursors and interface textures).
LodDirectory icons_directory() {
  LodDirectory dir{"icons", {}};
  for (const NamedPicture& p : make_interface_pictures())
    dir.items.push_back({p.name, make_plain_entry(p.name, make_pcx(p.picture)), 0, 0});
  // Fonts, their palette picture "FONTPAL" and the placeholder of missing pictures.
  for (NamedEntry& e : make_font_entries()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  dir.items.push_back({"pending", make_texture_entry("pending", make_pending_texture(), {true}), 0, 0});
  // The interface's borders, buttons, bars and animation frames in their three skins.
  for (NamedEntry& e : make_interface_art()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The loading screen's bar and its small panels (the full-screen pictures are among the above).
  for (NamedEntry& e : make_loading_art()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The buff icons, buff animations and turn-based indicator of the game view.
  for (NamedEntry& e : make_game_frame_art()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The outdoor map's overview, for the minimap and the automap.
  dir.items.push_back({"out01", make_texture_entry("out01", make_map_overview(make_demo_map())), 0, 0});
  dir.items.push_back({"out07", make_texture_entry("out07", make_map_overview(make_second_map())), 0, 0});
  // The item kinds' pictures.
  for (const NamedTexture& t : make_item_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The chest screen's pictures of the chest kinds.
  for (const NamedTexture& t : make_chest_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The book window's pictures (the beacon and town-portal pages).
  for (const NamedTexture& t : make_book_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The rest screen: its background, buttons, the landscapes of the day and the hourglass.
  for (const NamedTexture& t : make_rest_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The character sheet's panel frames and the quick reference.
  for (const NamedTexture& t : make_panel_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The party-creation screen: its background, frame, sky, class icons, arrows and buttons.
  for (LodItem& item : dir.items)
    if (item.name == "makeme.pcx") item.data = make_plain_entry("makeme.pcx", make_pcx(make_creation_background()));
  for (const NamedTexture& t : make_creation_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The tavern card game's table and its pieces.
  dir.items.push_back({"layout.pcx", make_plain_entry("layout.pcx", make_pcx(make_card_layout())), 0, 0});
  dir.items.push_back({"sprites.pcx", make_plain_entry("sprites.pcx", make_pcx(make_card_sprites())), 0, 0});
  // The spellbook's pages, tabs, spell pictures and buttons.
  for (NamedEntry& e : make_spellbook_art()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The controls, video options and key-binding screens.
  for (NamedEntry& e : make_options_art()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The NPC portraits "npc%03u".
  for (const NamedTexture& t : make_npc_portraits()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The asynchronous mouse's cursor pictures "MICON1"-"MICON3".
  for (const NamedTexture& t : make_cursor_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  // The party's portraits: 25 faces of 56 frames, "ERADCATE", "DEAD" and "FACEMASK".
  for (const NamedTexture& t : make_portrait_pictures()) dir.items.push_back({t.name, make_texture_entry(t.name, t.texture), 0, 0});
  return dir;
}

// "bitmaps": world textures, the palettes "pal%03i" and "pending".
LodDirectory bitmaps_directory() {
  LodDirectory dir{"bitmaps", {}};
  for (NamedEntry& e : make_demo_bitmaps()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The indoor level's sky and fluid textures with their palettes.
  for (NamedEntry& e : make_indoor_textures()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The visual effects' sparks, light falloff, splat and trails.
  for (NamedEntry& e : make_effect_entries()) dir.items.push_back({e.name, std::move(e.entry), 0, 0});
  // The ground tiles, the outdoor skies and the animated water.
  for (NamedEntry& e : make_tile_textures()) dir.items.push_back({e.name, e.entry, 0, 0});
  for (NamedEntry& e : make_outdoor_textures()) dir.items.push_back({e.name, e.entry, 0, 0});
  // The palettes the sprites are drawn with.
  for (int id : demo_sprite_palette_ids())
    dir.items.push_back({palette_entry_name(id), make_palette_entry(id, make_palette(id)), 0, 0});
  return dir;
}

// "sprites08": the demo sprites, at full size or (low resolution) at half size.
LodDirectory sprites_directory(bool low_resolution) {
  LodDirectory dir{"sprites08", {}};
  for (const NamedSprite& s : make_demo_sprites())
    dir.items.push_back({s.name, make_sprite_entry(s.name, low_resolution ? half_size(s.sprite) : s.sprite), 0, 0});
  return dir;
}

// ---- what the program's start-up and title menu open ----

// The title menu's buttons: texture name, label, y (all at x 495).
struct TitleEntry {
  const char* texture;
  const char* label;
  int y;
};
constexpr TitleEntry kTitleEntries[4] = {
    {"title_new", "NEW GAME", 172}, {"title_load", "LOAD", 227}, {"title_cred", "CREDITS", 282}, {"title_exit", "EXIT", 337}};
constexpr int kTitleX = 495, kTitleButtonW = 128, kTitleButtonH = 40;

// One menu plate: dim on the title picture, lit in the button's own picture (shown on hover and
// while pressed).
void draw_title_plate(Image& img, int x, int y, const char* label, bool lit) {
  const Rgb face = lit ? Rgb{70, 50, 120} : Rgb{24, 20, 52};
  const Rgb edge = lit ? Rgb{255, 220, 120} : Rgb{120, 100, 70};
  const Rgb ink = lit ? Rgb{255, 240, 170} : Rgb{200, 170, 110};
  img.fill_rect(x, y, kTitleButtonW, kTitleButtonH, face);
  img.frame_rect(x, y, kTitleButtonW, kTitleButtonH, 2, edge);
  const int scale = 2;
  const int w = Image::text_width(label, scale);
  img.text_shadowed(x + (kTitleButtonW - w) / 2, y + (kTitleButtonH - Image::kGlyphHeight * scale) / 2, label, scale,
                    ink, {10, 8, 20});
}

Image make_title_picture() {
  const PictureStyle night{{8, 10, 40}, {70, 50, 110}, {20, 30, 25}, {240, 200, 90}, {30, 20, 10}, 7};
  Image img = make_backdrop(640, 480, "Corvanth VII", "", night);
  for (const TitleEntry& e : kTitleEntries) draw_title_plate(img, kTitleX, e.y, e.label, false);
  return img;
}

// An 8-bit texture of a picture of few colours (index 0 is left unused).
Texture8 few_colour_texture(const Image& img) {
  Texture8 t;
  t.width = img.width();
  t.height = img.height();
  t.pixels.assign(size_t(t.width) * size_t(t.height), 0);
  int used = 1;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      const Rgb c = img.at(x, y);
      int i = 1;
      while (i < used && !(t.palette[size_t(i)].r == c.r && t.palette[size_t(i)].g == c.g && t.palette[size_t(i)].b == c.b))
        ++i;
      if (i == used) {
        if (used == 256) throw std::runtime_error("a title button has too many colours");
        t.palette[size_t(used++)] = c;
      }
      t.pixels[size_t(y) * size_t(t.width) + size_t(x)] = uint8_t(i);
    }
  return t;
}

void add_title_entries(LodDirectory& icons) {
  for (LodItem& item : icons.items)
    if (item.name == "title.pcx") item.data = make_plain_entry("title.pcx", make_pcx(make_title_picture()));
  for (const TitleEntry& e : kTitleEntries) {
    Image img(kTitleButtonW, kTitleButtonH);
    draw_title_plate(img, 0, 0, e.label, true);
    icons.items.push_back({e.texture, make_texture_entry(e.texture, few_colour_texture(img)), 0, 0});
  }
}

void add_water_textures(LodDirectory& bitmaps) {
  for (const NamedTexture& t : make_water_frames())
    bitmaps.items.push_back({t.name, make_texture_entry(t.name, t.texture, {true}), 0, 0});
}

Bytes hardware_bitmaps() { return make_hwl_archive(hardware_bitmap_entries()); }
Bytes hardware_sprites() { return make_hwl_archive(hardware_sprite_entries()); }

}  // namespace

std::vector<NamedTexture> make_water_frames() {
  std::vector<NamedTexture> out;
  for (int i = 0; i < 7; ++i) {
    // The demo water "WtrTyl" with its own palette, so that both paths show the same water.
    Texture8 t = make_pattern_texture(TexturePattern::water, 104, 128);
    // Each frame shifts the ripples by a few rows.
    std::rotate(t.pixels.begin(), t.pixels.begin() + ptrdiff_t(i) * 4 * t.width, t.pixels.end());
    char name[16];
    std::snprintf(name, sizeof name, "HDWTR%03d", i);
    out.push_back({name, std::move(t)});
  }
  return out;
}

std::vector<HwlEntry> hardware_bitmap_entries() {
  std::vector<HwlEntry> entries;
  for (const NamedTexture& t : make_demo_world_textures()) entries.push_back(hwl_texture(t.name, t.texture));
  entries.push_back(hwl_texture("sky01", make_sky_texture()));
  entries.push_back(hwl_texture("lava01", make_lava_texture()));
  // The outdoor map's ground tiles, skies and animated water.
  for (const NamedTexture& t : make_tile_texture_images()) entries.push_back(hwl_texture(t.name, t.texture));
  for (const NamedTexture& t : make_outdoor_texture_images()) entries.push_back(hwl_texture(t.name, t.texture));
  for (const NamedTexture& t : make_water_frames()) entries.push_back(hwl_texture(t.name, t.texture));
  for (const NamedTexture& t : make_effect_textures()) entries.push_back(hwl_texture(t.name, t.texture));
  return entries;
}

std::vector<HwlEntry> hardware_sprite_entries() {
  std::vector<HwlEntry> entries;
  for (const NamedSprite& s : make_demo_sprites()) {
    entries.push_back(hwl_sprite(s.name, s.sprite, make_palette(s.sprite.palette_id)));
    entries.back().packing = Packing::raw;  // sprites stored raw, textures packed: both forms ship
  }
  return entries;
}

std::vector<LodItem> events_entries() {
  std::vector<LodItem> items;
  add_frame_table_entries(items);        // "dsft.bin", "dtft.bin", "dpft.bin", "dift.bin"
  add_description_list_entries(items);   // "ddeclist.bin", "dobjlist.bin", "dmonlist.bin", ...
  items.push_back({"dtile.bin", make_plain_entry("dtile.bin", tile_table_image(demo_tile_rows())), 0, 0});
  items.push_back({"dsounds.bin", make_plain_entry("dsounds.bin", make_dsounds_bin(demo_sound_list())), 0, 0});
  // The global script and the scripts of the demo level and the outdoor map with their texts.
  add_event_entries(items);
  for (TextTable& t : make_game_text_tables())
    items.push_back({t.name, make_plain_entry(t.name, Bytes(t.bytes.begin(), t.bytes.end())), 0, 0});
  // The NPC and journal tables.
  for (TextTable& t : make_npc_text_tables())
    items.push_back({t.name, make_plain_entry(t.name, Bytes(t.bytes.begin(), t.bytes.end())), 0, 0});
  // The credits screen's text.
  const std::string credits = demo_credits_text();
  items.push_back({"credits.txt", make_plain_entry("credits.txt", Bytes(credits.begin(), credits.end())), 0, 0});
  return items;
}

Bytes make_events_archive(const std::vector<LodItem>& items) {
  // The events archive keeps its entries (event scripts, text tables, binary tables) in "icons".
  return make_data_archive({{"icons", items}}, data_header("events for ORVEN"));
}

void write_game_folder(const std::filesystem::path& out) {
  const std::filesystem::path data = out / "data";
  LodDirectory icons = icons_directory();
  add_title_entries(icons);  // the title menu's picture and buttons
  write_file(data / "icons.lod", make_data_archive({icons}, data_header("icons for ORVEN")));
  write_file(data / "events.lod", make_events_archive(events_entries()));
  // The frame tables' text sources, which the game reads with "-usedefs".
  write_frame_table_texts(data);
  write_description_list_texts(data);
  write_text_file(data / "tile.def", tile_table_text(demo_tile_rows()));
  write_text_file(data / "sounds.def", make_sounds_def(demo_sound_list()));
  // The sounds, and the music tracks as files.
  write_file(out / "Sounds" / "Audio.snd", make_demo_sound_archive());
  write_music(out);
  // The movie archives (none when datagen was built without an encoder).
  write_movie_archives(out);
  LodDirectory bitmaps = bitmaps_directory();
  add_water_textures(bitmaps);
  write_file(data / "bitmaps.lod", make_data_archive({bitmaps}, data_header("bitmaps for ORVEN")));
  write_file(data / "sprites.lod", make_data_archive({sprites_directory(false)}, data_header("sprites for ORVEN")));
  write_file(data / "spriteLO.lod", make_data_archive({sprites_directory(true)}, data_header("sprites for ORVEN")));
  write_file(data / "d3dbitmap.hwl", hardware_bitmaps());
  write_file(data / "d3dsprite.hwl", hardware_sprites());
  // The maps as shipped: one directory, read like a working archive. Each indoor level has its
  // level file and its pristine state.
  const BlvLevel level = make_demo_level();
  const OdmMap outdoor = make_demo_map();
  std::vector<LodItem> maps = {{kDemoLevelName, make_packed_entry(make_blv_body(level)), 0, 0},
                               {kDemoStateName, make_packed_entry(make_dlv_body(level)), 0, 0},
                               {kDemoMapName, make_packed_entry(make_odm_body(outdoor)), 0, 0},
                               {kDemoMapStateName, make_packed_entry(make_ddm_body(outdoor)), 0, 0}};
  // The meadows south of the town, reached by walking off the town map's south edge.
  const OdmMap second = make_second_map();
  maps.push_back({kSecondMapName, make_packed_entry(make_odm_body(second)), 0, 0});
  maps.push_back({kSecondMapStateName, make_packed_entry(make_ddm_body(second)), 0, 0});
  const BlvLevel arena = make_arena_level();
  maps.push_back({kArenaLevelName, make_packed_entry(make_blv_body(arena)), 0, 0});
  maps.push_back({kArenaStateName, make_packed_entry(make_dlv_body(arena)), 0, 0});
  write_file(data / "games.lod", make_working_archive(maps, "chapter", true, data_header("maps for ORVEN")));
  // The level's loose developer form under a name no map uses: a loose file named like a map
  // would be read in place of the archive entry, without its saved state.
  write_file(out / "levels" / "d01dev.blv", make_blv_loose(level));
  write_file(out / "levels" / "out01dev.odm", make_odm_loose(outdoor));
  // A new game starts outdoors in the town of "out01.odm"; a folder whose ini names "d01.blv"
  // starts in the generated indoor level.
  write_text_file(out / "teq.ini", make_default_ini(kDemoMapName));
  std::filesystem::create_directories(out / "Saves");
  // The text library reads its grammar files from the program's folder.
  if (!write_grammar_files(out.string())) throw std::runtime_error("the grammar files could not be written");
}

}  // namespace datagen
