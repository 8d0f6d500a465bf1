/*
 * Builds four animation frame tables, for sprites, textures, portraits and icons, each as a text
 * source and as a binary image. The rows carry only a start mark and a duration; the run data the
 * images need, the continue flags and run totals, is worked out from neighbouring rows by one
 * shared helper. The archive entries and the text files are both fed from the same demo functions,
 * so the two forms describe the same animations.
 */
#include "datagen/frame_tables.h"

#include <cstdlib>
#include <utility>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/game_frame_art.h"
#include "datagen/portrait_art.h"
#include "engine/data/LODFile.h"

namespace datagen {

namespace {

// Name fields keep at most 11 characters and always end in a zero byte.
std::string stored_name(const std::string& s) { return s.substr(0, 11); }

// Continues flags and run totals of a table: frame i continues unless i + 1 starts an animation;
// the first frame of each run holds the sum of the run's durations (kept in 16 bits).
struct Runs {
  std::vector<bool> continues;
  // Filled only at the first frame of a run; the other frames keep 0.
  std::vector<int> totals;
};

// Starts T F F T with durations 2 3 4 8 give continues T T F F and totals 9 0 0 8.
Runs compute_runs(const std::vector<bool>& starts, const std::vector<int>& durations) {
  const size_t n = starts.size();
  Runs r{std::vector<bool>(n, false), std::vector<int>(n, 0)};
  // The last frame keeps false, which is what stops the summing loop below at the end of the
  // table. Writing i + 1 < n instead of i < n - 1 also holds for an empty table, where n - 1 would
  // wrap.
  for (size_t i = 0; i + 1 < n; ++i) r.continues[i] = !starts[i + 1];
  for (size_t i = 0; i < n; ++i) {
    const size_t first = i;
    // i is moved on by the summing, so the outer loop resumes at the next run.
    long long sum = durations[i];
    while (r.continues[i]) sum += durations[++i];
    // Cut to 16 bits as in the file: a sum of 40000 turns into -25536.
    r.totals[first] = static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(sum)));
  }
  return r;
}

// Serves the four row types alike; a row type needs only starts and duration.
template <typename Row>
Runs runs_of(const std::vector<Row>& rows) {
  std::vector<bool> starts;
  std::vector<int> durations;
  for (const Row& row : rows) {
    starts.push_back(row.starts);
    durations.push_back(row.duration);
  }
  return compute_runs(starts, durations);
}

bool same_word(const std::string& a, const char* b) { return lod_name_compare(a.c_str(), b) == 0; }

// 0x4 marks a start. The mirror bits are 0x100 << view: Mirror5 to Mirror7 are 0x2000 + 0x4000 +
// 0x8000 = 0xE000, the same value five directions give; three directions add 0x10000 to it. The
// continue bit 0x1 depends on the next row and is added by sprite_frame_image.
uint32_t sprite_flags(const SpriteFrameRow& row) {
  uint32_t flags = 0;
  if (row.starts) flags |= 0x4;
  if (row.light_radius != 0) flags |= 0x2;
  if (row.directions == 1) flags |= 0x10;
  if (row.directions == 3) flags |= 0x1E000;
  if (row.directions == 5) flags |= 0xE000;
  if (row.column11) flags |= 0x40000;
  if (row.column12) flags |= 0x20000;
  if (row.column13) flags |= 0x20;
  for (const std::string& word : row.keywords) {
    // Sets the bit that a non-zero light radius also sets, so either is enough.
    if (same_word(word, "Luminous")) flags |= 0x2;
    for (int d = 0; d < 8; ++d)
      if (same_word(word, ("Mirror" + std::to_string(d)).c_str())) flags |= 0x100u << d;
  }
  return flags;
}

// Fixed point with 16 fraction bits: "0.75" becomes 49152 and "1.5" becomes 98304. Text that is no
// number gives 0.
int32_t scale_of(const std::string& text) {
  return static_cast<int32_t>(std::strtod(text.c_str(), nullptr) * 65536.0);
}

}  // namespace

// ---- text sources ----

std::string sprite_frame_text(const std::vector<SpriteFrameRow>& rows) {
  std::string out =
      "/Group\tSprite\tNew\tPalette\tScale\tLight\tTime\tDirections\t-\t-\tC11\tC12\tC13\tKeywords\n";
  for (const SpriteFrameRow& r : rows) {
    out += r.group + "\t" + r.sprite + "\t" + (r.starts ? "new" : "") + "\t" + std::to_string(r.palette) +
           "\t" + r.scale + "\t" + std::to_string(r.light_radius) + "\t" + std::to_string(r.duration) + "\t" +
           std::to_string(r.directions) + "\t0\t0\t" + (r.column11 ? "1" : "0") + "\t" +
           (r.column12 ? "1" : "0") + "\t" + (r.column13 ? "1" : "0");
    // Keywords come last because their number varies; each takes a column of its own.
    for (const std::string& word : r.keywords) out += "\t" + word;
    out += "\n";
  }
  return out;
}

std::string texture_frame_text(const std::vector<TextureFrameRow>& rows) {
  std::string out = "/Texture Time Flags\n";
  for (const TextureFrameRow& r : rows)
    out += r.name + "\t" + std::to_string(r.duration) + (r.starts ? "\tNew" : "") + "\n";
  return out;
}

std::string portrait_frame_text(const std::vector<PortraitFrameRow>& rows) {
  std::string out = "/Expression Frame Time Flags\n";
  for (const PortraitFrameRow& r : rows)
    out += std::to_string(r.expression) + "\t" + std::to_string(r.texture_frame) + "\t" +
           std::to_string(r.duration) + (r.starts ? "\tNew" : "") + "\n";
  return out;
}

std::string icon_frame_text(const std::vector<IconFrameRow>& rows) {
  std::string out = "/Animation\tTexture\tNew\tTime\n";
  for (const IconFrameRow& r : rows)
    out += r.group + "\t" + r.texture + "\t" + (r.starts ? "new" : "") + "\t" + std::to_string(r.duration) + "\n";
  return out;
}

// ---- binary images ----

Bytes sprite_frame_image(const std::vector<SpriteFrameRow>& rows) {
  const Runs runs = runs_of(rows);
  // Lists the row of each animation's first frame. Sorted by name and written after the frames, it
  // lets a reader search by name while the frames keep their order.
  std::vector<int> index;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].starts) index.push_back(static_cast<int>(i));
  // Exchange sort by the stored animation name, folded as the archives fold names.
  for (size_t i = 0; i < index.size(); ++i)
    for (size_t j = i + 1; j < index.size(); ++j)
      if (lod_name_compare(stored_name(rows[size_t(index[j])].group).c_str(),
                           stored_name(rows[size_t(index[i])].group).c_str()) < 0)
        std::swap(index[i], index[j]);

  ByteWriter w;
  // Both counts lead; a frame takes 12 + 12 + 16 + 4 + 4 + 6 x 2 = 60 bytes, so the index begins
  // at 8 + 60 x rows.
  w.u32(static_cast<uint32_t>(rows.size()));
  w.u32(static_cast<uint32_t>(index.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const SpriteFrameRow& r = rows[i];
    w.text(r.group, 12);
    w.text(r.sprite, 12);
    w.zeros(16);  // sprite indices
    w.s32(scale_of(r.scale));
    w.u32(sprite_flags(r) | (runs.continues[i] ? 0x1u : 0u));
    w.s16(r.light_radius);
    w.s16(r.palette);
    w.s16(0);  // palette slot
    w.s16(r.duration);
    w.s16(runs.totals[i]);
    w.s16(0);
  }
  // Row numbers are stored in 16 signed bits, so a start row beyond 32767 does not fit.
  for (int i : index) w.s16(i);
  return w.take();
}

Bytes texture_frame_image(const std::vector<TextureFrameRow>& rows) {
  const Runs runs = runs_of(rows);
  ByteWriter w;
  w.u32(static_cast<uint32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    w.text(rows[i].name, 12);
    w.s16(0);  // texture slot
    w.s16(rows[i].duration);
    w.s16(runs.totals[i]);
    // The start mark is 0x2 in this table but 0x4 in the other three.
    w.u16((runs.continues[i] ? 0x1u : 0u) | (rows[i].starts ? 0x2u : 0u));
  }
  return w.take();
}

Bytes portrait_frame_image(const std::vector<PortraitFrameRow>& rows) {
  const Runs runs = runs_of(rows);
  ByteWriter w;
  w.u32(static_cast<uint32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    // Five 16-bit fields, 10 bytes a frame; pictures are numbers here, not names.
    w.u16(static_cast<uint32_t>(rows[i].expression));
    w.u16(static_cast<uint32_t>(rows[i].texture_frame));
    w.u16(static_cast<uint32_t>(rows[i].duration));
    w.u16(static_cast<uint32_t>(runs.totals[i]));
    w.u16((runs.continues[i] ? 0x1u : 0u) | (rows[i].starts ? 0x4u : 0u));
  }
  return w.take();
}

Bytes icon_frame_image(const std::vector<IconFrameRow>& rows) {
  const Runs runs = runs_of(rows);
  ByteWriter w;
  w.u32(static_cast<uint32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    w.text(rows[i].group, 12);
    w.text(rows[i].texture, 12);
    w.s16(rows[i].duration);
    w.s16(runs.totals[i]);
    w.u16((runs.continues[i] ? 0x1u : 0u) | (rows[i].starts ? 0x4u : 0u));
    // Closes the frame at 12 + 12 + 4 x 2 = 32 bytes.
    w.s16(0);  // texture slot
  }
  return w.take();
}

// ---- demo content ----

std::vector<SpriteFrameRow> demo_sprite_frames() {
  std::vector<SpriteFrameRow> rows;
  // Adds an animation of one frame: it starts its own run, so its total is its duration, 8.
  auto single = [&](const char* group, const char* sprite, int palette) {
    SpriteFrameRow r;
    r.group = group;
    r.sprite = sprite;
    r.starts = true;
    r.palette = palette;
    r.duration = 8;
    r.directions = 1;
    rows.push_back(r);
  };
  // The sky objects of outdoor maps.
  single("LUN-SUN", "sun", 1);
  single("LUN1-4", "lun14", 1);
  single("LUN1-2", "lun12", 1);
  single("LUN3-4", "lun34", 1);
  single("LUNFULL", "lunful", 1);
  // A monster standing (five pictures, 5 to 7 mirrored) and walking.
  for (int i = 0; i < 2; ++i) {
    SpriteFrameRow r;
    r.group = "gobAst";
    r.sprite = i ? "gobAstb" : "gobAsta";
    r.starts = i == 0;
    r.palette = 2;
    r.duration = 6;
    r.directions = 5;
    rows.push_back(r);
  }
  for (int i = 0; i < 4; ++i) {
    SpriteFrameRow r;
    r.group = "gobAwk";
    r.sprite = std::string("gobAwk") + char('a' + i);
    r.starts = i == 0;
    r.palette = 2;
    // Durations 2, 3, 4 and 5 give the first frame a total of 14.
    r.duration = 2 + i;
    // Mirrors the same three views as directions = 5 does, this time spelt out by keywords.
    r.keywords = {"Mirror5", "Mirror6", "Mirror7"};
    rows.push_back(r);
  }
  // The monsters' attack, hit, dying and dead groups, and the townsperson's whole set; their
  // pictures are named group + frame letter + view, five views (5 to 7 mirrored).
  const struct {
    const char* group;
    int frames, duration;
  } kActorGroups[] = {{"gobAat", 2, 8}, {"gobAht", 1, 8}, {"gobAdy", 3, 8}, {"gobAdd", 1, 8},
                      {"pplAst", 2, 6}, {"pplAwk", 4, 3}, {"pplAat", 2, 8}, {"pplAht", 1, 8},
                      {"pplAdy", 3, 8}, {"pplAdd", 1, 8}};
  for (const auto& g : kActorGroups)
    for (int i = 0; i < g.frames; ++i) {
      SpriteFrameRow r;
      r.group = g.group;
      // Frame letters follow the group name: gobAdy gives gobAdya, gobAdyb and gobAdyc.
      r.sprite = std::string(g.group) + char('a' + i);
      r.starts = i == 0;
      r.palette = 2;
      r.duration = g.duration;
      r.directions = 5;
      rows.push_back(r);
    }
  // A torch that gives light (the decoration kind "torch" is named after it), a tree drawn larger,
  // a spell burst of three pictures.
  for (int i = 0; i < 4; ++i) {
    SpriteFrameRow r;
    r.group = "torch";
    r.sprite = std::string("torch01") + char('a' + i);
    r.starts = i == 0;
    r.palette = 3;
    r.scale = "0.75";
    r.duration = 2;
    r.directions = 1;
    r.keywords = {"Luminous"};
    rows.push_back(r);
  }
  SpriteFrameRow tree;
  tree.group = "tree01";
  tree.sprite = "tree01";
  tree.starts = true;
  tree.palette = 4;
  tree.scale = "1.5";
  tree.duration = 16;
  tree.directions = 1;
  tree.column11 = true;
  rows.push_back(tree);
  for (int i = 0; i < 3; ++i) {
    SpriteFrameRow r;
    r.group = "spell01";
    r.sprite = std::string("sp01") + char('a' + i);
    r.starts = i == 0;
    r.palette = 5;
    r.light_radius = 256;
    // Durations 1, 2 and 3 make a run of 6; only the last picture has column12.
    r.duration = 1 + i;
    r.directions = 3;
    r.column12 = i == 2;
    r.column13 = true;
    rows.push_back(r);
  }
  // The interactive decorations (one picture each) and an item lying on the ground.
  single("barrel", "barrel", 3);
  single("keg", "keg", 3);
  single("cask", "cask", 3);
  single("crate", "crate", 3);
  single("itemgrnd", "itemgrnd", 4);
  // A glowing missile and a splash of water.
  single("missile", "msl01", 5);
  single("splash", "splash01", 5);
  return rows;
}

std::vector<TextureFrameRow> demo_texture_frames() {
  std::vector<TextureFrameRow> rows;
  // Four frames of 3 make a run of 12, and so do the three of 4 below.
  for (int i = 0; i < 4; ++i) rows.push_back({std::string("wtrtyl") + char('a' + i), 3, i == 0});
  for (int i = 0; i < 3; ++i) rows.push_back({"lava0" + std::to_string(i + 1), 4, i == 0});
  rows.push_back({"slime1", 8, true});
  return rows;
}

// Every expression the portraits name, as rows of the faces' pictures (portrait_art.cpp).
std::vector<PortraitFrameRow> demo_portrait_frames() { return portrait_frame_rows(); }

std::vector<IconFrameRow> demo_icon_frames() {
  std::vector<IconFrameRow> rows;
  // Names run from the letter a, and only the first frame starts: wizeyeA with 6 frames of 1 has a
  // total of 6.
  auto animation = [&](const char* group, const char* texture, int frames, int duration) {
    for (int i = 0; i < frames; ++i)
      rows.push_back({group, std::string(texture) + char('a' + i), i == 0, duration});
  };
  // The interface animations start-up places, and one spell's icon animation.
  animation("glow03", "glow03", 4, 2);
  animation("glow05", "glow05", 4, 2);
  animation("torchA", "torchA", 6, 1);
  animation("wizeyeA", "wizeyeA", 6, 1);
  animation("zapp", "zapp", 2, 3);
  // The game view's buff animations and turn-based indicator.
  for (IconFrameRow& r : game_frame_icon_frames()) rows.push_back(r);
  return rows;
}

void add_frame_table_entries(std::vector<LodItem>& items) {
  // Each image is built from freshly made rows, then stored raw or compressed by make_plain_entry,
  // whichever is smaller.
  const std::pair<const char*, Bytes> images[] = {
      {"dsft.bin", sprite_frame_image(demo_sprite_frames())},
      {"dtft.bin", texture_frame_image(demo_texture_frames())},
      {"dpft.bin", portrait_frame_image(demo_portrait_frames())},
      {"dift.bin", icon_frame_image(demo_icon_frames())},
  };
  for (const auto& [name, bytes] : images) items.push_back({name, make_plain_entry(name, bytes), 0, 0});
}

void write_frame_table_texts(const std::filesystem::path& data_folder) {
  // Text counterparts of dsft.bin, dtft.bin, dpft.bin and dift.bin, in that order.
  write_text_file(data_folder / "sft.txt", sprite_frame_text(demo_sprite_frames()));
  write_text_file(data_folder / "tft.def", texture_frame_text(demo_texture_frames()));
  write_text_file(data_folder / "pft.def", portrait_frame_text(demo_portrait_frames()));
  write_text_file(data_folder / "ift.txt", icon_frame_text(demo_icon_frames()));
}

}  // namespace datagen
