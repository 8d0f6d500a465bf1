// orv-fuzz-seeds OUT: writes the seed corpus of every fuzz target into OUT/<target>/, made by the
// data generator: small valid files of each format and a few variations of them.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datagen/blv.h"
#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/font.h"
#include "datagen/frame_tables.h"
#include "datagen/hwl.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"
#include "datagen/sprites.h"
#include "datagen/texture.h"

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
    for (const Target& t : {Target{"lod_archive", ".lod", lod_seeds()}, Target{"pcx_decoder", ".pcx", pcx_seeds()},
                           Target{"frame_tables", ".bin", frame_table_seeds()},
                           Target{"texture_entry", ".tex", texture_entry_seeds()}, Target{"font", ".fnt", font_seeds()},
                           Target{"blv_level", ".blv", blv_seeds()}, Target{"dlv_state", ".bin", dlv_seeds()},
                           Target{"sprite_entry", ".spr", sprite_entry_seeds()},
                           Target{"hwl_archive", ".hwl", hwl_seeds()}}) {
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
