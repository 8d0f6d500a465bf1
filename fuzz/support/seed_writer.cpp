// orv-fuzz-seeds OUT: writes the seed corpus of every fuzz target into OUT/<target>/, made by the
// data generator: small valid files of each format and a few variations of them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datagen/blv.h"
#include "datagen/description_lists.h"
#include "datagen/entry.h"
#include "datagen/events.h"
#include "datagen/files.h"
#include "datagen/credits.h"
#include "datagen/font.h"
#include "datagen/frame_tables.h"
#include "datagen/game_tables.h"
#include "datagen/npc_tables.h"
#include "datagen/grammar.h"
#include "datagen/hwl.h"
#include "datagen/ini.h"
#include "datagen/lod.h"
#include "datagen/movies.h"
#include "datagen/odm.h"
#include "datagen/outdoor_demo.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"
#include "datagen/saved_game.h"
#include "datagen/sounds.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"
#include "datagen/tiles.h"
#include "plat/cp1251.h"
#include "plat/registry.h"

namespace {

using datagen::Bytes;

std::vector<Bytes> pcx_seeds() {
  std::vector<Bytes> out;
  for (int w : {1, 2, 3, 8, 17}) {
    datagen::Image img(w, w % 5 + 1);
    img.horizontal_gradient({255, 10, 200}, {0, 250, 30});
    img.fill_rect(0, 0, 1, 1, {200, 200, 200});
    out.push_back(datagen::make_pcx(img));
  }
  datagen::PictureStyle style{{8, 10, 40}, {70, 50, 110}, {20, 30, 25}, {240, 200, 90}, {30, 20, 10}, 3};
  out.push_back(datagen::make_pcx(datagen::make_backdrop(40, 30, "Ab", "", style)));
  return out;
}

std::vector<Bytes> lod_seeds() {
  std::vector<Bytes> out;
  Bytes pcx = datagen::make_pcx(datagen::Image(3, 2, {1, 2, 3}));
  std::vector<datagen::LodItem> items = {{"title.pcx", datagen::make_plain_entry("title.pcx", pcx), 0, 0},
                                         {"a_b", {1, 2, 3}, 0, 0},
                                         {"ABC", {4}, 0, 0},
                                         {"zz", {}, 0, 0}};
  for (int i = 0; i < 7; ++i) {
    const std::string name{'n', static_cast<char>('0' + i)};
    items.push_back({name, Bytes(size_t(i), uint8_t(i)), 0, 0});
  }
  out.push_back(datagen::make_data_archive({{"icons", items}}));
  out.push_back(datagen::make_data_archive({{"icons", items}, {"bitmaps", {}}, {"sprites08", {items[1]}}}));
  out.push_back(datagen::make_working_archive(items, "chapter", false));
  out.push_back(datagen::make_working_archive({}, "current", true));
  return out;
}

// Texture entries: with and without levels, raw and packed, with and without a palette, odd sizes.
std::vector<Bytes> texture_entry_seeds() {
  std::vector<Bytes> out;
  datagen::Texture8 small = datagen::make_pattern_texture(datagen::TexturePattern::stone, 101, 16);
  out.push_back(datagen::make_texture_entry("x", small, {true, datagen::Packing::zlib, true}));
  out.push_back(datagen::make_texture_entry("x", small, {true, datagen::Packing::raw, true}));
  out.push_back(datagen::make_texture_entry("x", small, {false, datagen::Packing::raw, false}));
  datagen::Texture8 odd;
  odd.width = 12, odd.height = 5;
  odd.pixels.assign(60, 3);
  out.push_back(datagen::make_texture_entry("x", odd, {false, datagen::Packing::zlib, true}));
  out.push_back(datagen::make_palette_entry(7, datagen::make_palette(7)));
  out.push_back(datagen::make_plain_entry("x", {'t', 'e', 'x', 't'}));
  return out;
}

// Fonts: a small one made here and the smallest generated one.
std::vector<Bytes> font_seeds() {
  std::vector<Bytes> out;
  auto tiny = std::make_unique<datagen::FontImage>();
  tiny->first = 'A';
  tiny->last = 'D';
  tiny->line_height = 6;
  for (int c = 'A'; c <= 'D'; ++c) {
    datagen::FontGlyph& g = tiny->glyphs[size_t(c)];
    g.left = c - 'A' - 1;
    g.width = c - 'A' + 1;
    g.right = 1;
    g.pixels.assign(size_t(g.width) * 6, uint8_t(c - 'A'));
  }
  out.push_back(datagen::make_font_data(*tiny));
  const datagen::GeneratedFont* smallest = nullptr;
  for (const datagen::GeneratedFont& f : datagen::generated_fonts())
    if (!smallest || f.size < smallest->size) smallest = &f;
  if (smallest) out.push_back(Bytes(smallest->data, smallest->data + smallest->size));
  return out;
}

// Credits texts: the demo's, an empty one, headings alone, a word wider than the view, and the
// control codes the fonts know.
std::vector<Bytes> credits_seeds() {
  std::vector<Bytes> out;
  for (const std::string& t :
       {datagen::demo_credits_text(), std::string(), std::string("_\n_\n_"), std::string(300, 'W') + "\n_" + std::string(80, 'm'),
        std::string("\t020indent\n\f63488red\n\r010right\n\"\"quoted\"\"")})
    out.push_back(Bytes(t.begin(), t.end()));
  return out;
}

// Frame-table images, each after the byte that picks its table (0 sprite, 1 texture, 2 portrait,
// 3 icon): the demo tables and a few small ones.
std::vector<Bytes> frame_table_seeds() {
  auto with_kind = [](uint8_t kind, const Bytes& image) {
    Bytes b{kind};
    b.insert(b.end(), image.begin(), image.end());
    return b;
  };
  std::vector<Bytes> out;
  out.push_back(with_kind(0, datagen::sprite_frame_image(datagen::demo_sprite_frames())));
  out.push_back(with_kind(1, datagen::texture_frame_image(datagen::demo_texture_frames())));
  out.push_back(with_kind(2, datagen::portrait_frame_image(datagen::demo_portrait_frames())));
  out.push_back(with_kind(3, datagen::icon_frame_image(datagen::demo_icon_frames())));
  datagen::SpriteFrameRow a, b, c;
  a.group = b.group = "b";
  a.sprite = b.sprite = "s";
  a.starts = c.starts = true;
  a.duration = 2;
  b.duration = 3;
  c.group = "a";
  c.sprite = "t";
  out.push_back(with_kind(0, datagen::sprite_frame_image({a, b, c})));
  out.push_back(with_kind(1, datagen::texture_frame_image({{"w", 1, false}, {"v", 0, true}})));
  out.push_back(with_kind(2, datagen::portrait_frame_image({{1, 1, 65535, true}, {1, 2, 1, false}})));
  out.push_back(with_kind(3, datagen::icon_frame_image({{"i", "t", true, -1}})));
  return out;
}

// The generated level in every form its reader takes, and a smaller one without doors or BSP.
std::vector<Bytes> blv_seeds() {
  const datagen::BlvLevel level = datagen::make_demo_level();
  datagen::BlvLevel plain = level;
  plain.doors.clear();
  plain.bsp_nodes.clear();
  plain.sectors[2].flags = 0;
  plain.sectors[2].first_bsp_node = -1;
  std::vector<Bytes> out;
  for (const datagen::BlvLevel* l : {&level, static_cast<const datagen::BlvLevel*>(&plain)}) {
    const Bytes body = datagen::make_blv_body(*l);
    out.push_back(datagen::make_packed_entry(body, datagen::Packing::raw));
    out.push_back(datagen::make_packed_entry(body));
    out.push_back(body);
  }
  out.push_back(datagen::make_blv_loose(level));
  return out;
}

// Levels to draw: the demo level (as a body and packed), the same with a sky ceiling, a fluid
// floor and mirrored walls, the benchmark's larger level, and the hostile chain of facing portals
// over the deepest BSP tree the loader takes (1024 nodes) and over one node more (refused).
std::vector<Bytes> blv_frames_seeds() {
  const datagen::BlvLevel level = datagen::make_demo_level();
  datagen::BlvLevel special = level;
  for (datagen::BlvFacet& f : special.facets) {
    if (f.kind == 5 && f.front_sector == 1) f.attributes |= 0x00400000;  // sky
    if (f.kind == 3 && f.front_sector == 5) f.attributes |= 0x00000010;  // fluid
    if (f.kind == 1 && f.front_sector == 3) f.attributes |= 0x00800000;  // mirrored u
  }
  std::vector<Bytes> out;
  out.push_back(datagen::make_blv_body(level));
  out.push_back(datagen::make_packed_entry(datagen::make_blv_body(level)));
  out.push_back(datagen::make_blv_body(special));
  out.push_back(datagen::make_blv_body(datagen::make_bench_level()));
  out.push_back(datagen::make_blv_body(datagen::make_bsp_chain_level(1024)));
  out.push_back(datagen::make_blv_body(datagen::make_bsp_chain_level(1025)));
  return out;
}

// A level body (u32 length first) followed by a saved state entry.
std::vector<Bytes> dlv_seeds() {
  const datagen::BlvLevel level = datagen::make_demo_level();
  const Bytes body = datagen::make_blv_body(level);
  const Bytes state = datagen::make_dlv_body(level);
  std::vector<Bytes> out;
  for (const Bytes& entry : {datagen::make_packed_entry(state, datagen::Packing::raw), datagen::make_packed_entry(state)}) {
    Bytes seed(4);
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i) seed[size_t(i)] = uint8_t(n >> (8 * i));
    seed.insert(seed.end(), body.begin(), body.end());
    seed.insert(seed.end(), entry.begin(), entry.end());
    out.push_back(seed);
  }
  return out;
}

// Sprite entries: demo sprites raw and packed, at half size, and small odd ones (an empty sprite,
// empty rows, a single pixel).
std::vector<Bytes> sprite_entry_seeds() {
  std::vector<Bytes> out;
  const std::vector<datagen::NamedSprite> demo = datagen::make_demo_sprites();
  for (const datagen::NamedSprite& s : demo) {
    if (s.name != "pending" && s.name != "gobAwkb1" && s.name != "torch01a") continue;
    out.push_back(datagen::make_sprite_entry("x", s.sprite, datagen::Packing::zlib));
    out.push_back(datagen::make_sprite_entry("x", s.sprite, datagen::Packing::raw));
    out.push_back(datagen::make_sprite_entry("x", datagen::half_size(s.sprite)));
  }
  datagen::Sprite8 empty;
  out.push_back(datagen::make_sprite_entry("x", empty));
  datagen::Sprite8 gaps;
  gaps.width = 5, gaps.height = 4;
  gaps.pixels = {0, 0, 0, 0, 0, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 8};
  out.push_back(datagen::make_sprite_entry("x", gaps, datagen::Packing::raw));
  datagen::Sprite8 dot;
  dot.width = dot.height = 1;
  dot.pixels = {7};
  out.push_back(datagen::make_sprite_entry("x", dot, datagen::Packing::raw));
  return out;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The ini file as the demo folder has it, and a few forms the reader must take: comments, quotes,
// hex numbers, blanks, keys before any section and lines without "=".
std::vector<Bytes> ini_seeds() {
  return {text_bytes(datagen::make_default_ini("d01.blv")), text_bytes(datagen::make_default_ini()),
          text_bytes("stray=1\r\n[Screen]\r\nVX1 = 0x10\r\n; a comment\r\n[file]\r\nstartmap = 'out02.odm rest'\r\n"
                     "[settings]\r\nregistry=0\r\nresolution=1\r\nmixerchannels=-3\r\nnosound\r\n"),
          text_bytes("[outdoor]\ngridband1=\"4\"\n[debug]\nrecmod1=1.5e3\nwalkspeed=+12abc\n[]\n[textures\nsky=\n")};
}

// Settings stores written by the store itself: the program key's values of every type, the
// outside driver's key, escapes, an unreadable line and a comment.
std::vector<Bytes> settings_store_seeds() {
  using namespace plat;
  std::vector<Bytes> out;
  registry_use_memory();
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark\\Corvanth VII\\1.0", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                 &key, nullptr);
  const DWORD numbers[] = {9, 1, 0, 0xFFFFFFFFu};
  const char* names[] = {"soundflag", "Use D3D", "TurnDelta", "window X"};
  for (int i = 0; i < 4; ++i) RegSetValueEx(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&numbers[i]), 4);
  const char* forward = plat::cp1251<"ВЛЕВО">();
  RegSetValueEx(key, "KEY_FORWARD", 0, REG_SZ, reinterpret_cast<const BYTE*>(forward), DWORD(std::strlen(forward) + 1));
  RegSetValueEx(key, "KEY_JUMP", 0, REG_SZ, reinterpret_cast<const BYTE*>("a%b\tc"), 6);
  const BYTE raw[] = {0, 1, 0xFF};
  RegSetValueEx(key, "odd", 0, REG_BINARY, raw, sizeof raw);
  RegCloseKey(key);
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Aureal\\A3D", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, "SplashAudio", 0, 3, raw, 2);
  RegCloseKey(key);
  const std::string text = registry_text();
  out.push_back(text_bytes(text));
  out.push_back(text_bytes(text + "# a comment\r\nnot a line of the store\r\nA\tv\tdword\tnot-a-number\n"));
  registry_use_memory();
  out.push_back(text_bytes(registry_text()));
  return out;
}

// Scripts with every command.
std::vector<Bytes> script_seeds() {
  return {text_bytes("# the demo\nwait 30\nshot demo-shot.ppm\nclick 560 180\nwait 60\nshot demo-level.ppm\n"),
          text_bytes("key RETURN\nkeydown shift\nkeyup SHIFT\nkey F12\nkey a\ntext Hello, \xD0\x9C\xD0\xB8\xD1\x80 #x\n"
                     "move 0 479\r\nclick 639 0 right # corner\ndblclick 10 10\ndblclick 1 2 RIGHT\n  \t\nquit\n"),
          text_bytes("wait 1\nkey NOSUCHKEY\n"), text_bytes("click 640 0\n"),
          text_bytes("until 600 turn-based 3 member\nrepeat 20 until actor-dead 0\nkey A\nrepeat 1 until party-hurt\n"
                     "wait 2\nend\nend\nrepeat 3\nwait 1\nend\n"),
          text_bytes("repeat 2\nwait 1\n")};
}

// The key names the bindings store and the scripts' key names.
std::vector<Bytes> key_name_seeds() {
  std::string bindings = "BACKSPACE\nTAB\nRETURN\nCONTROL\nSPACE\nPAGE_UP\nPAGE_DOWN\nEND\nHOME\n";
  bindings += std::string(plat::cp1251<"ВЛЕВО">()) + "\nUP\n" + plat::cp1251<"ВПРАВО">() + "\nDOWN\nINSERT\nDELETE\n";
  bindings += "ADD\nSUBTRACT\nDECIMAL\nSEMICOLON\nCOMMA\nPERIOD\nSLASH\nBACKSLASH\nSQUOTE\nA\nZ\nDEFAULT\n-NO KEY-";
  return {text_bytes(bindings), text_bytes("F1\nf12\nF13\nescape\nPAGEUP\nALT\n0\n9\na\n\n")};
}

// The frame tables' text sources, each after the byte that picks its table (0 sprite, 1 texture,
// 2 portrait, 3 icon): the demo tables and a few small ones.
std::vector<Bytes> frame_table_text_seeds() {
  auto with_kind = [](uint8_t kind, const std::string& text) {
    Bytes b{kind};
    b.insert(b.end(), text.begin(), text.end());
    return b;
  };
  std::vector<Bytes> out;
  out.push_back(with_kind(0, datagen::sprite_frame_text(datagen::demo_sprite_frames())));
  out.push_back(with_kind(1, datagen::texture_frame_text(datagen::demo_texture_frames())));
  out.push_back(with_kind(2, datagen::portrait_frame_text(datagen::demo_portrait_frames())));
  out.push_back(with_kind(3, datagen::icon_frame_text(datagen::demo_icon_frames())));
  datagen::SpriteFrameRow a;
  a.group = "b";
  a.sprite = "s";
  a.starts = true;
  a.duration = 2;
  a.directions = 5;
  a.keywords = {"Luminous", "Mirror3"};
  out.push_back(with_kind(0, datagen::sprite_frame_text({a})));
  out.push_back(with_kind(1, datagen::texture_frame_text({{"w", 1, true}, {"v", 0, false}})));
  out.push_back(with_kind(2, datagen::portrait_frame_text({{1, 1, 65535, true}})));
  out.push_back(with_kind(3, datagen::icon_frame_text({{"i", "t", true, 3}})));
  return out;
}

// Lines of the tables' text sources and lines with quotes, empty fields and too many of them.
std::vector<Bytes> line_seeds() {
  std::vector<Bytes> out;
  for (const std::string& text : {datagen::sprite_frame_text(datagen::demo_sprite_frames()),
                                  datagen::icon_frame_text(datagen::demo_icon_frames())}) {
    size_t begin = 0;
    for (int n = 0; n < 4 && begin < text.size(); ++n) {
      const size_t end = text.find('\n', begin);
      out.push_back(text_bytes(text.substr(begin, end - begin)));
      begin = end == std::string::npos ? text.size() : end + 1;
    }
  }
  out.push_back(text_bytes("a\t\tb,,c \"x y, z\" \"\"\td"));
  std::string many;
  for (int i = 0; i < 40; ++i) ((many += 'f') += std::to_string(i)) += '\t';
  out.push_back(text_bytes(many + std::string(1100, 'x')));
  return out;
}

// The demo grammar files (names, a zero byte, cases) and a short pair.
std::vector<Bytes> grammar_seeds() {
  std::vector<Bytes> out;
  std::string both = datagen::grammar_names_text();
  both += '\0';
  both += datagen::grammar_cases_text();
  out.push_back(text_bytes(both));
  std::string small = std::string("//Male\tFemale\tMiddle\r\n") + plat::cp1251<"Арон\tСекира\tЧудище\r\n">() + '\0' +
                      plat::cp1251<"F\tСекира\tСекиры\tСекире\tСекиру\tСекирой\tСекире\r\n"
                                   "M\t*он\t*она\t*ону\t*она\t@*оном\t*оне\r\n"
                                   "U\tЧудище\tЧудища\tЧудищу\tЧудище\tЧудищем\tЧудище\tЧудищ\r\n">();
  out.push_back(text_bytes(small));
  return out;
}

// Texts with every directive, as the game's tables carry them after formatting.
std::vector<Bytes> directive_seeds() {
  return {text_bytes(plat::cp1251<"Купить еды на ^I[3] д^L1[ень;ня;ней] за ^I[21] золот^L2[ой;ых;ых]">()),
          text_bytes(plat::cp1251<"Вы хотите покинуть ^Pv[Замок Арона]?">()),
          text_bytes(plat::cp1251<"^Pi[Арон] украл^R[;а;] ^I[-5] золот^L[ой;ых;ых]! с ^PT[Секира] о ^Pp[Алиса]">()),
          text_bytes("^P2[x] ^R2[a;b;c] ^L9[a;b] ^i[ 7 ] ^l[a;b;c] no directive"), text_bytes("^P[x]"),
          text_bytes("^I[[nested]]^L[a;[b];c]")};
}

// Outdoor maps: a small plain map and the demo map in every form the reader takes.
std::vector<Bytes> odm_seeds() {
  std::vector<Bytes> out;
  const datagen::OdmMap plain = datagen::make_plain_map("out02.odm", 4);
  const datagen::OdmMap demo = datagen::make_demo_map();
  for (const datagen::OdmMap* m : {&plain, &demo}) {
    const Bytes body = datagen::make_odm_body(*m);
    out.push_back(datagen::make_packed_entry(body));
    out.push_back(datagen::make_odm_loose(*m));
  }
  out.push_back(datagen::make_packed_entry(datagen::make_odm_body(plain), datagen::Packing::raw));
  out.push_back(datagen::make_odm_body(plain));
  return out;
}

// A map body (u32 length first) followed by its state entry as shipped, raw and packed.
std::vector<Bytes> ddm_seeds() {
  std::vector<Bytes> out;
  for (const datagen::OdmMap& m : {datagen::make_plain_map("out02.odm", 4), datagen::make_demo_map()}) {
    const Bytes body = datagen::make_odm_body(m);
    const Bytes state = datagen::make_ddm_body(m);
    for (const Bytes& entry :
         {datagen::make_packed_entry(state, datagen::Packing::raw), datagen::make_packed_entry(state)}) {
      Bytes seed(4);
      const uint32_t n = uint32_t(body.size());
      for (int i = 0; i < 4; ++i) seed[size_t(i)] = uint8_t(n >> (8 * i));
      seed.insert(seed.end(), body.begin(), body.end());
      seed.insert(seed.end(), entry.begin(), entry.end());
      out.push_back(seed);
    }
  }
  return out;
}

// Movie archives: two small movies (paletted with a palette change, 5-6-5 with sound), one
// archive of a single movie, an empty one. Without an encoder only the empty one.
std::vector<Bytes> movie_archive_seeds() {
  std::vector<Bytes> out = {datagen::make_movie_archive({})};
  if (!datagen::movie_encoder_available()) return out;
  const Bytes rings = datagen::make_movie(datagen::make_ring_movie(24, 16, 4, 15, 0x3070C0, 0xC04020, 2, 0));
  const Bytes bars = datagen::make_movie(datagen::make_bar_movie(16, 8, 3, 15, 440));
  out.push_back(datagen::make_movie_archive({{"rings.smk", rings}, {"Bars.BIK", bars}}));
  out.push_back(datagen::make_movie_archive({{"only.smk", rings}}));
  return out;
}

// Sound archives: a few small sounds raw and packed, one archive of a single entry, an empty one.
std::vector<Bytes> sound_archive_seeds() {
  const Bytes click = datagen::make_pcm_wav(datagen::make_click(8000, 1000, 0.01));
  const Bytes hum = datagen::make_adpcm_wav(datagen::make_tone(8000, 200, 0.05, 9000));
  return {datagen::make_sound_archive({{"click", click, true}, {"Hum", hum}, {"zero", {}}, {"b", click},
                                       {"C", hum, true}}),
          datagen::make_sound_archive({{"only", click}}), datagen::make_sound_archive({})};
}

// The sound list: its image (first byte 0) and its text table (first byte 1).
std::vector<Bytes> sound_list_seeds() {
  std::vector<Bytes> out;
  const std::vector<datagen::SoundListEntry> demo = datagen::demo_sound_list();
  const std::vector<datagen::SoundListEntry> few(demo.begin(), demo.begin() + 4);
  for (const auto& list : {demo, few}) {
    Bytes image = datagen::make_dsounds_bin(list);
    image.insert(image.begin(), 0);
    out.push_back(image);
    const std::string text = datagen::make_sounds_def(list) + "\"quoted name\",9,Lock,3D\n/ comment\n";
    Bytes t(text.begin(), text.end());
    t.insert(t.begin(), 1);
    out.push_back(t);
  }
  return out;
}

// The tile table: its text source after a 0, its image after a 1; the demo table and a small one.
std::vector<Bytes> tile_table_seeds() {
  std::vector<Bytes> out;
  std::vector<datagen::TileRow> small = {{"grastyl", 1, 0, "TTtype_Grass", "TTsect_Base1", {}},
                                         {"gw_ne1", 2, 0, "ttType_grass", "TTsect_NE1", {"TTattr_Water2", "odd"}},
                                         {"a_name_longer_than_fifteen", 3, 7, "TTtype_RoadGrassCobble", "TTsect_CROS", {}}};
  for (const std::vector<datagen::TileRow>& r : {small, datagen::demo_tile_rows()}) {
    const std::string text = datagen::tile_table_text(r);
    Bytes a{0};
    a.insert(a.end(), text.begin(), text.end());
    out.push_back(a);
    const Bytes image = datagen::tile_table_image(r);
    Bytes b{1};
    b.insert(b.end(), image.begin(), image.end());
    out.push_back(b);
  }
  return out;
}

// The NPC and journal tables: every demo table, and small ones with the cells the loaders treat
// apart (an empty cell inside a row, an empty first cell, a short file, extra rows, a female
// column that ends early, placeholders at a text's end, an award whose format takes a text).
std::vector<Bytes> npc_table_seeds() {
  std::vector<Bytes> out;
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  for (const datagen::TextTable& t : datagen::make_npc_text_tables()) out.push_back(text(t.bytes));
  out.push_back(text("h\r\nh\r\n1\tName\t5\t\t\t\t21\t45\t3\tyes\t500\t\t501\r\n2\t\t\t\t\t\t-1\t99\t999\r\n"));
  out.push_back(text("h\r\n\t\t300\tact\r\n1\t%01 %17 %\t2\t%99%%12%0\t%08%08%13%5\r\n"));
  out.push_back(text("h\r\nAnna\tBea\r\nAlf\t\r\nBob\tCid\r\n"));
  out.push_back(text("h\r\n1\t%s wins %d\t2\r\n85\t%lu deaths\tx\r\n"));
  return out;
}

// WAV images: PCM of 8 and 16 bits, mono and stereo; IMA ADPCM mono and stereo, with a short last
// block.
std::vector<Bytes> wav_seeds() {
  const datagen::SoundClip mono = datagen::make_tone(8000, 300, 0.02, 12000);
  const datagen::SoundClip stereo = datagen::make_tone(11025, 500, 0.03, 9000, 2);
  return {datagen::make_pcm_wav(mono), datagen::make_pcm_wav(mono, 8), datagen::make_pcm_wav(stereo),
          datagen::make_adpcm_wav(mono, 36), datagen::make_adpcm_wav(stereo, 72), datagen::make_adpcm_wav(stereo)};
}

// Game text tables and description lists: every demo table and both forms of every demo list, and
// a few small tables with the cells the loaders treat apart (quotes, thousands, dice, ids out of
// the table, short lines).
std::vector<Bytes> game_table_seeds() {
  std::vector<Bytes> out;
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  for (const datagen::TextTable& t : datagen::make_game_text_tables()) out.push_back(text(t.bytes));
  out.push_back(text(datagen::decoration_list_text(datagen::demo_decoration_kinds())));
  out.push_back(text(datagen::chest_list_text(datagen::demo_chest_kinds())));
  out.push_back(text(datagen::overlay_list_text(datagen::demo_overlay_kinds())));
  out.push_back(text(datagen::object_list_text(datagen::demo_object_kinds())));
  out.push_back(text(datagen::monster_race_list_text(datagen::demo_monster_races())));
  out.push_back(datagen::decoration_list_image(datagen::demo_decoration_kinds()));
  out.push_back(datagen::chest_list_image(datagen::demo_chest_kinds()));
  out.push_back(datagen::overlay_list_image(datagen::demo_overlay_kinds()));
  out.push_back(datagen::object_list_image(datagen::demo_object_kinds()));
  out.push_back(datagen::monster_race_list_image(datagen::demo_monster_races()));
  out.push_back(text("h\r\nh\r\nh\r\nh\r\n1\tName\tpic\t3\t\"1,300\"\t5\t2,500\t5%L1Ring\t1\tn\tsh\tw\t1\t100\t200\t"
                     "kp3\tage x2\tfire\t2d6+1\tARROW\t10\tmind\t1d4\tFIRE\t20\tFire Bolt E 5\t5\tShield M 3\tImm\r\n"
                     "264\tLast\t\"\r\n265\tOut\r\n"));
  out.push_back(text("h\r\n0\te\r\n7\tp\tn\t10\tweapon\tsword\t3d3\t1\tspecial\t0\tu\t1\tsomething\t2\r\n800\tx\r\n"));
  out.push_back(text("h\r\nh\r\n1\t1\tWeapon\t-\t3\tName\tOwner\tTitle\t2\t\t\t\t1.5\t1.25\r\n2\t2\r\n"));
  out.push_back(text("x\t222\t223\r\n222\ta\tb\tc\t1\t2\t3\tE1\tno\t222\r\n"));
  return out;
}

// Hardware texture archives: world textures raw and packed (one named for mip levels), sprites,
// an odd-sized one and an empty index.
std::vector<Bytes> hwl_seeds() {
  std::vector<Bytes> out;
  const datagen::Texture8 small = datagen::make_pattern_texture(datagen::TexturePattern::stone, 101, 16);
  datagen::HwlEntry raw = datagen::hwl_texture("stone01", small);
  raw.packing = datagen::Packing::raw;
  datagen::HwlEntry packed = datagen::hwl_texture("HDWTR000", small);
  out.push_back(datagen::make_hwl_archive({raw, packed}));
  std::vector<datagen::HwlEntry> sprites;
  for (const datagen::NamedSprite& s : datagen::make_demo_sprites()) {
    if (s.name != "pending" && s.name != "torch01a") continue;
    sprites.push_back(datagen::hwl_sprite(s.name, s.sprite, datagen::make_palette(s.sprite.palette_id)));
  }
  out.push_back(datagen::make_hwl_archive(sprites));
  datagen::HwlEntry odd;
  odd.name = "odd";
  odd.frame_width = odd.content_width = odd.texture_width = 3;
  odd.frame_height = odd.content_height = odd.texture_height = 5;
  odd.pixels.assign(15, 0x8421);
  out.push_back(datagen::make_hwl_archive({odd}));
  out.push_back(datagen::make_hwl_archive({}));
  return out;
}

// Party member records (6972 bytes, offsets of the saved game's record) followed by the target's
// tail (game time, seed, active member, professions, reputation): an empty member, an armed knight
// with a packed inventory, a cursed lich in artifacts, and a record of all ones.
// An event script's ".evt" and ".str" images: a 16-bit size of the first, then both.
Bytes event_pair(const Bytes& evt, const Bytes& str) {
  Bytes out = {uint8_t(evt.size()), uint8_t(evt.size() >> 8)};
  out.insert(out.end(), evt.begin(), evt.end());
  out.insert(out.end(), str.begin(), str.end());
  return out;
}

std::vector<Bytes> event_script_seeds() {
  std::vector<Bytes> out;
  const datagen::EventScript d01 =
      datagen::assemble_events(datagen::demo_event_source("d01"), datagen::EventFileKind::map);
  const datagen::EventScript global =
      datagen::assemble_events(datagen::demo_event_source("global"), datagen::EventFileKind::global);
  out.push_back(event_pair(d01.evt, d01.str));
  out.push_back(event_pair(global.evt, d01.str));
  // Every command once, with small arguments and the question answered.
  std::string every = "str 0 \"answer\"\nstr 1 \"\\\"quoted\\\"\"\nevent 1\n";
  for (int op = 1; op <= 60; ++op) {
    if (!datagen::event_opcode_name(op)) continue;
    every += "raw " + std::to_string(op) + " " + std::to_string(op);
    // Texts stand last in their records: the last byte ends them.
    const int bytes = datagen::event_parameter_bytes(op);
    for (int b = 0; b < bytes; ++b) (every += ' ') += std::to_string(b + 1 == bytes ? 0 : (b * 7 + op) % 5);
    every += "\n";
  }
  const datagen::EventScript all = datagen::assemble_events(every, datagen::EventFileKind::map);
  out.push_back(event_pair(all.evt, all.str));
  // Damaged: a cut record, a text without its end.
  out.push_back(event_pair(Bytes(d01.evt.begin(), d01.evt.end() - 3), d01.str));
  out.push_back(event_pair(d01.evt, Bytes(d01.str.begin(), d01.str.end() - 1)));
  return out;
}

std::vector<Bytes> player_record_seeds() {
  constexpr size_t kRecord = 6972;
  auto put = [](Bytes& b, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  auto stats = [&](Bytes& b, int value) {
    for (int i = 0; i < 7; ++i) put(b, 0xBC + 4 * i, uint64_t(value), 2);
  };
  auto skill = [&](Bytes& b, int skill, int word) { put(b, 0x108 + 2 * skill, uint64_t(word), 2); };
  // Item slot n (1-based) holds an id; `equip` >= 0 wears it in that equipment slot.
  auto item = [&](Bytes& b, int slot, int id, int equip, int special = 0) {
    const size_t at = 0x1F0 + 36 * size_t(slot);
    put(b, at, uint64_t(id), 4);
    put(b, at + 12, uint64_t(special), 4);
    if (equip >= 0) {
      b[at + 24] = uint8_t(equip + 1);
      put(b, 0x1948 + 4 * size_t(equip), uint64_t(slot), 4);
    }
  };
  // Grid: slot n at the top-left cell, -(cell + 1) in the other cells of a w x h rectangle.
  auto place = [&](Bytes& b, int slot, int cell, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) put(b, 0x157C + 4 * size_t(cell + y * 14 + x), uint64_t(-(cell + 1)), 4);
    put(b, 0x157C + 4 * size_t(cell), uint64_t(slot), 4);
  };
  auto tail = [&](Bytes& b, uint64_t time, uint32_t seed, int active, uint64_t professions, int32_t reputation) {
    const size_t at = b.size();
    b.resize(at + 25);
    put(b, at, time, 8);
    put(b, at + 8, seed, 4);
    b[at + 12] = uint8_t(active);
    put(b, at + 13, professions, 8);
    put(b, at + 21, uint32_t(reputation), 4);
  };
  std::vector<Bytes> out;
  out.push_back(Bytes(kRecord, 0));

  Bytes knight(kRecord, 0);
  knight[0xB9] = 1;  // class
  stats(knight, 21);
  put(knight, 0xDA, 12, 2);                    // level
  put(knight, 0xA0, 80000, 8);                 // experience
  put(knight, 0x193C, 90, 4);                  // hit points
  put(knight, 0x1944, 1140, 4);                // birth year
  skill(knight, 1, 8 | 0x80);                  // sword, master
  skill(knight, 4, 5 | 0x100);                 // spear, grand master
  skill(knight, 8, 4 | 0x40);                  // shield, expert
  skill(knight, 11, 7 | 0x80);                 // plate, master
  skill(knight, 24, 6);                        // athletics
  skill(knight, 33, 3 | 0x100);                // weapon mastery
  item(knight, 1, 1, 1);                       // sword in the main hand
  item(knight, 2, 30, 0);                      // shield
  item(knight, 3, 22, 3);                      // plate
  item(knight, 4, 5, 2);                       // bow
  item(knight, 5, 81, 10, 46);                 // ring of strength
  item(knight, 6, 3, -1);
  place(knight, 6, 15, 2, 3);                  // an axe, 2 x 3
  item(knight, 7, 70, -1);
  place(knight, 7, 0, 1, 1);
  item(knight, 8, 222, -1);
  place(knight, 8, 13, 1, 1);
  tail(knight, 138240, 7, 1, (uint64_t(1) << 46) | (uint64_t(1) << 15), 5);
  out.push_back(knight);

  Bytes lich(kRecord, 0);
  lich[0xB9] = 35;
  stats(lich, 60);
  put(lich, 0x00, 500, 8);                     // cursed
  put(lich, 8 * 14, 900, 8);                   // dead (condition 14)
  put(lich, 0xDA, 40, 2);
  for (int s = 12; s <= 20; ++s) skill(lich, s, (10 + s) | 0x40);
  item(lich, 1, 523, 3);                       // an artifact as armour
  item(lich, 2, 527, 6);
  item(lich, 3, 505, 4);
  item(lich, 4, 601, -1);
  lich[0x1F0 + 36 * 4 + 26] = 1;               // its soul jar, owned by slot 1
  place(lich, 4, 50, 1, 1);
  put(lich, 0x1774, 150, 2);                   // fire resistance
  put(lich, 0x1920, 24, 4);                    // voice
  tail(lich, uint64_t(1) << 40, 99, 3, ~uint64_t(0), -30);
  out.push_back(lich);

  Bytes ones(kRecord, 0xFF);
  tail(ones, ~uint64_t(0), 0xFFFFFFFF, 5, ~uint64_t(0), INT32_MIN);
  out.push_back(ones);
  return out;
}

// Slot files: a good one with the demo level's state, and ones the checks refuse (a name without
// its end, a map outside the maps, a short party).
std::vector<Bytes> saved_game_seeds() {
  std::vector<Bytes> out;
  const datagen::BlvLevel level = datagen::make_demo_level();
  datagen::SavedGame good;
  good.name = "by the door";
  good.game_time = 123456789;
  good.state_name = "d01.dlv";
  good.state = datagen::make_packed_entry(datagen::make_dlv_body(level));
  out.push_back(datagen::make_saved_game(good));
  datagen::SavedGame plain;
  plain.picture = false;
  out.push_back(datagen::make_saved_game(plain));
  datagen::SavedGame away = plain;
  away.map = "..\\d01.blv";
  out.push_back(datagen::make_saved_game(away));
  datagen::SavedGame short_party = plain;
  short_party.party = Bytes(90679, 7);
  out.push_back(datagen::make_saved_game(short_party));
  datagen::SavedGame long_name = plain;
  long_name.name = std::string(19, 'x');
  out.push_back(datagen::make_saved_game(long_name));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-fuzz-seeds OUT\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  try {
    struct Target {
      const char* name;
      const char* extension;
      std::vector<Bytes> seeds;
    };
    // One line per fuzz target: its name, the seeds' extension and the seeds.
    for (const Target& t : {
             Target{"lod_archive", ".lod", lod_seeds()},
             Target{"pcx_decoder", ".pcx", pcx_seeds()},
             Target{"frame_tables", ".bin", frame_table_seeds()},
             Target{"texture_entry", ".tex", texture_entry_seeds()},
             Target{"font", ".fnt", font_seeds()},
             Target{"blv_level", ".blv", blv_seeds()},
             Target{"dlv_state", ".bin", dlv_seeds()},
             Target{"sprite_entry", ".spr", sprite_entry_seeds()},
             Target{"teq_ini", ".ini", ini_seeds()},
             Target{"settings_store", ".txt", settings_store_seeds()},
             Target{"script", ".script", script_seeds()},
             Target{"key_names", ".txt", key_name_seeds()},
             Target{"frame_table_texts", ".txt", frame_table_text_seeds()},
             Target{"line_splitters", ".txt", line_seeds()},
             Target{"grammar_files", ".txt", grammar_seeds()},
             Target{"directives", ".txt", directive_seeds()},
             Target{"odm_map", ".odm", odm_seeds()},
             Target{"ddm_state", ".bin", ddm_seeds()},
             Target{"tile_table", ".def", tile_table_seeds()},
             Target{"sound_archive", ".snd", sound_archive_seeds()},
             Target{"movie_archive", ".vid", movie_archive_seeds()},
             Target{"sound_list", ".bin", sound_list_seeds()},
             Target{"wav", ".wav", wav_seeds()},
             Target{"blv_frames", ".blv", blv_frames_seeds()},
             Target{"game_tables", ".txt", game_table_seeds()},
             Target{"npc_tables", ".txt", npc_table_seeds()},
             Target{"hwl_archive", ".hwl", hwl_seeds()},
             Target{"player_record", ".bin", player_record_seeds()},
             Target{"event_script", ".bin", event_script_seeds()},
             Target{"saved_game", ".orv", saved_game_seeds()},
             Target{"credits_layout", ".txt", credits_seeds()},
         }) {
      std::filesystem::remove_all(out / t.name);
      for (size_t i = 0; i < t.seeds.size(); ++i)
        datagen::write_file(out / t.name / ("seed" + std::to_string(i) + t.extension), t.seeds[i]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orv-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
