// orv-fuzz-seeds OUT: writes the seed corpus of every fuzz target into OUT/<target>/, made by the
// data generator: small valid files of each format and a few variations of them.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen/entry.h"
#include "datagen/files.h"
#include "datagen/lod.h"
#include "datagen/pcx.h"
#include "datagen/pictures.h"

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
  for (int i = 0; i < 7; ++i) items.push_back({"n" + std::to_string(i), Bytes(size_t(i), uint8_t(i)), 0, 0});
  out.push_back(datagen::make_data_archive({{"icons", items}}));
  out.push_back(datagen::make_data_archive({{"icons", items}, {"bitmaps", {}}, {"sprites08", {items[1]}}}));
  out.push_back(datagen::make_working_archive(items, "chapter", false));
  out.push_back(datagen::make_working_archive({}, "current", true));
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
    for (const Target& t : {Target{"lod_archive", ".lod", lod_seeds()}, Target{"pcx_decoder", ".pcx", pcx_seeds()}}) {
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
