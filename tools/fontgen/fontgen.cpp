// orv-fontgen OUT_CPP OUT_DIR FONT_DIR: rasterises the game's bitmap fonts from the DejaVu
// TrueType fonts in FONT_DIR with FreeType (monochrome, hinted), in code page 1251 (Latin and
// Cyrillic), and writes each as a ".fnt" file into OUT_DIR and all of them as byte arrays into the
// C++ source OUT_CPP, which datagen compiles (datagen::generated_fonts). Run by the build; the
// output depends only on the font files and the FreeType version.
//
// orv-fontgen --form OUT_CPP FONT_FILE: the form font of the platform's form service (the
// installer's window), 11 pixels to the em, in code page 1251, as 8-bit coverage with hinting,
// written as the C++ source OUT_CPP that the platform library compiles (plat::form_font).
//
// Each glyph cell is one line high: the baseline lies `ascent` rows down, the letters' pixels take
// the gradient values 2-33 by row, and a shadow (value 1) is cast one pixel right and down. The
// line height is ascent + descent + 4, so that lines (line height - 3 apart) keep one free row
// below the shadow.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datagen/font.h"
#include "plat/cp1251.h"

namespace {

struct FontSpec {
  const char* name;
  const char* face;
  int pixels;  // FreeType pixel size (em)
};

// The game's fonts, in name order.
constexpr FontSpec kFonts[] = {
    {"arrus.fnt", "DejaVuSans.ttf", 13},       {"autonote.fnt", "DejaVuSans.ttf", 11},
    {"book.fnt", "DejaVuSerif.ttf", 12},       {"book2.fnt", "DejaVuSerif-Bold.ttf", 16},
    {"cchar.fnt", "DejaVuSerif-Bold.ttf", 20}, {"comic.fnt", "DejaVuSerif.ttf", 14},
    {"create.fnt", "DejaVuSans-Bold.ttf", 13}, {"endgame.fnt", "DejaVuSerif-Bold.ttf", 18},
    {"lucida.fnt", "DejaVuSans.ttf", 10},      {"quick.fnt", "DejaVuSans.ttf", 12},
    {"smallnum.fnt", "DejaVuSans-Bold.ttf", 9}, {"spell.fnt", "DejaVuSans-Bold.ttf", 11},
};

constexpr int kFirst = 32, kLast = 255;

bool rasterise(FT_Library library, const std::filesystem::path& file, int pixels, datagen::FontImage& font) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.string().c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "orv-fontgen: cannot open %s\n", file.string().c_str());
    return false;
  }
  bool ok = FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0;
  const int ascent = int(face->size->metrics.ascender >> 6);
  const int descent = int(-face->size->metrics.descender >> 6);
  const int height = ascent + descent + 4;
  font.first = kFirst;
  font.last = kLast;
  font.line_height = height;
  for (int c = kFirst; ok && c <= kLast; ++c) {
    datagen::FontGlyph& g = font.glyphs[size_t(c)];
    char32_t u = plat::cp1251_detail::to_unicode(static_cast<unsigned char>(c));
    if (u == 0xA0) u = ' ';  // no-break space: a blank
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(u));
    if (index == 0 || u == 0xAD || u == 0x98) {
      g = {};
      continue;  // not in the face (or invisible): drawn as nothing
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      ok = false;
      break;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int advance = int(slot->advance.x >> 6);
    // A blank advances by its width alone (left and right spacing are not added to it).
    if (u == ' ' || bm.width == 0 || bm.rows == 0) {
      g.left = g.right = 0;
      // Blanks a little wider than the face has them: the shadow column takes up some of the
      // letters' own spacing.
      g.width = advance + std::max(1, pixels / 8);
      g.pixels.assign(size_t(g.width) * size_t(height), 0);
      continue;
    }
    const int bw = int(bm.width);
    g.left = std::max(0, int(slot->bitmap_left));
    g.width = bw + 1;  // one more column for the shadow
    g.right = advance - g.left - g.width;
    g.pixels.assign(size_t(g.width) * size_t(height), 0);
    const int top = ascent - int(slot->bitmap_top);
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int y = 0; y < int(bm.rows); ++y) {
      const int row = top + y;
      if (row < 0 || row >= height) continue;
      const unsigned char* line = bm.buffer + size_t(y) * size_t(pitch);
      for (int x = 0; x < bw; ++x)
        if (line[x >> 3] & (0x80 >> (x & 7)))
          g.pixels[size_t(row) * size_t(g.width) + size_t(x)] =
              uint8_t(datagen::kFontBodyFirst + std::min(datagen::kFontBodyLevels - 1, row * datagen::kFontBodyLevels / height));
    }
    // The shadow: one pixel right and down of the body, where the body is not.
    for (int y = height - 2; y >= 0; --y)
      for (int x = g.width - 2; x >= 0; --x) {
        const uint8_t body = g.pixels[size_t(y) * size_t(g.width) + size_t(x)];
        uint8_t& below = g.pixels[size_t(y + 1) * size_t(g.width) + size_t(x + 1)];
        if (body >= datagen::kFontBodyFirst && below == 0) below = datagen::kFontShadow;
      }
  }
  FT_Done_Face(face);
  return ok;
}

// The form font: every cp1251 code from 32 to 255 with its advance, its bitmap's place relative
// to the pen (left) and to the top of the line (top), and its coverage bytes.
constexpr int kFormPixels = 11;

bool write_source(const std::filesystem::path& out_cpp, const std::string& source) {
  // Written beside its final name and renamed, so that a failed run leaves no half file.
  std::error_code ec;
  const std::filesystem::path temp = out_cpp.string() + ".tmp";
  std::filesystem::create_directories(out_cpp.parent_path(), ec);
  {
    std::ofstream out(temp, std::ios::binary);
    out << source;
    if (!out.flush()) {
      std::fprintf(stderr, "orv-fontgen: cannot write %s\n", temp.string().c_str());
      return false;
    }
  }
  std::filesystem::rename(temp, out_cpp, ec);
  if (ec) {
    std::fprintf(stderr, "orv-fontgen: cannot write %s\n", out_cpp.string().c_str());
    return false;
  }
  return true;
}

int make_form_font(const std::filesystem::path& out_cpp, const std::filesystem::path& font_file) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "orv-fontgen: FreeType does not start\n");
    return 1;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, font_file.string().c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(kFormPixels)) != 0) {
    std::fprintf(stderr, "orv-fontgen: cannot open %s\n", font_file.string().c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  const int ascent = int(face->size->metrics.ascender >> 6);
  const int descent = int(-face->size->metrics.descender >> 6);
  std::string glyphs, coverage;
  size_t offset = 0;
  int status = 0;
  for (int c = 0; c < 256; ++c) {
    int advance = 0, left = 0, top = 0, width = 0, height = 0;
    const size_t start = offset;
    char32_t u = plat::cp1251_detail::to_unicode(static_cast<unsigned char>(c));
    if (u == 0xA0) u = ' ';
    const FT_UInt index = c < 32 || u == 0xAD || u == 0x98 ? 0 : FT_Get_Char_Index(face, FT_ULong(u));
    if (index != 0) {
      if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        status = 1;
        break;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      advance = int((slot->advance.x + 32) >> 6);
      left = slot->bitmap_left;
      top = ascent - slot->bitmap_top;
      width = int(bm.width);
      height = int(bm.rows);
      const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          if (offset % 32 == 0) coverage += "\n";
          coverage += std::to_string(bm.buffer[size_t(y) * size_t(pitch) + size_t(x)]) + ",";
          ++offset;
        }
    }
    glyphs += "    {" + std::to_string(advance) + ", " + std::to_string(left) + ", " + std::to_string(top) + ", " +
              std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(start) + "},\n";
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (status != 0) return status;
  if (offset == 0) coverage = "0,";
  const std::string source =
      "// Generated by orv-fontgen from " + font_file.filename().string() + " at " + std::to_string(kFormPixels) +
      " pixels; do not edit.\n#include \"form_font.h\"\n\nnamespace plat::form_font {\n\n"
      "const int ascent = " + std::to_string(ascent) + ";\nconst int line_height = " +
      std::to_string(ascent + descent) + ";\n\nconst Glyph glyphs[256] = {\n" + glyphs +
      "};\n\nconst uint8_t coverage[] = {" + coverage + "\n};\n\n}  // namespace plat::form_font\n";
  return write_source(out_cpp, source) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--form") return make_form_font(argv[2], argv[3]);
  if (argc != 4) {
    std::fprintf(stderr, "usage: orv-fontgen OUT_CPP OUT_DIR FONT_DIR\n       orv-fontgen --form OUT_CPP FONT_FILE\n");
    return 2;
  }
  const std::filesystem::path out_cpp = argv[1], out_dir = argv[2], font_dir = argv[3];
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "orv-fontgen: FreeType does not start\n");
    return 1;
  }
  std::string source =
      "// Generated by orv-fontgen from the DejaVu fonts; do not edit.\n"
      "#include \"datagen/font.h\"\n\nnamespace datagen {\n\nnamespace {\n\n";
  std::string table = "constexpr GeneratedFont kFonts[] = {\n";
  int status = 0;
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  for (size_t i = 0; i < std::size(kFonts) && status == 0; ++i) {
    const FontSpec& spec = kFonts[i];
    auto image = std::make_unique<datagen::FontImage>();
    if (!rasterise(library, font_dir / spec.face, spec.pixels, *image)) {
      status = 1;
      break;
    }
    const datagen::Bytes data = datagen::make_font_data(*image);
    std::ofstream(out_dir / spec.name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    source += "constexpr uint8_t kFont" + std::to_string(i) + "[] = {";
    for (size_t k = 0; k < data.size(); ++k) {
      if (k % 40 == 0) source += "\n";
      source += std::to_string(data[k]) + ",";
    }
    source += "\n};\n\n";
    table += "    {\"" + std::string(spec.name) + "\", kFont" + std::to_string(i) + ", sizeof kFont" + std::to_string(i) + "},\n";
  }
  FT_Done_FreeType(library);
  if (status != 0) return status;
  source += table + "};\n\n}  // namespace\n\nstd::span<const GeneratedFont> generated_fonts() { return kFonts; }\n\n}  // namespace datagen\n";
  return write_source(out_cpp, source) ? 0 : 1;
}
