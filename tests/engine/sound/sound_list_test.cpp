/*
 * Checks the two stores behind the sound system: the archive that holds the sound data, and the
 * list that maps sound ids to names, kinds and loaded data. The tests build archive and list
 * images in memory with datagen, write them to files or pass them straight in, and compare what is
 * read back with the source. Faults are observed through the recorded message boxes, errorlog.txt
 * and the exit code. List tests that load data call start() first, because load_sound fails while
 * the sound system is off. The last test checks the ADPCM decoder against datagen's encoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/sound/sound_fixture.h"
#include "plat/wav.h"

using namespace sound_test;

namespace {

using datagen::Bytes;

// Milliseconds become seconds here, so 20 gives 0.02 s. A steady tone compresses well, which the
// tests that need an entry stored smaller than its size rely on.
Bytes tone_wav(int ms) { return datagen::make_pcm_wav(datagen::make_tone(11025, 300, ms / 1000.0, 8000)); }

class SoundArchiveTest : public SoundTest {};

TEST_F(SoundArchiveTest, FiveEntriesAreAllFoundWithoutRegardToCase) {
  std::vector<datagen::SoundArchiveItem> items;
  for (const char* name : {"echo", "Alpha", "delta", "charlie", "BRAVO"}) items.push_back({name, tone_wav(20)});
  datagen::write_file("five.snd", datagen::make_sound_archive(items));
  CSoundArchive archive;
  ASSERT_TRUE(archive.open("five.snd"));
  ASSERT_EQ(archive.count, 5);
  // Sorted without regard to case, each found by the search and by the scan.
  const char* order[] = {"Alpha", "BRAVO", "charlie", "delta", "echo"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(archive.directory[i].name, order[i]);
    EXPECT_EQ(archive.find(order[i]), i);
    std::string upper = order[i];
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(archive.find(upper.c_str()), i) << upper;
    EXPECT_EQ(archive.find_linear(upper.c_str()), i) << upper;
  }
  EXPECT_EQ(archive.find("foxtrot"), -1);
  // "a" is the start of "Alpha", so this also shows that a prefix is not a match.
  EXPECT_EQ(archive.find("a"), -1);
  EXPECT_EQ(archive.find(""), -1);

  // Larger archives still find every entry (the search narrows before its scan).
  items.clear();
  for (int i = 0; i < 40; ++i) items.push_back({"s" + std::to_string(i), tone_wav(5)});
  datagen::write_file("forty.snd", datagen::make_sound_archive(items));
  CSoundArchive big;
  ASSERT_TRUE(big.open("forty.snd"));
  // Only presence is checked, not the index, because names sort as text: "s10" comes before "s2".
  for (int i = 0; i < 40; ++i) EXPECT_GE(big.find(("S" + std::to_string(i)).c_str()), 0) << i;
  EXPECT_EQ(big.find("s40"), -1);
}

TEST_F(SoundArchiveTest, EntriesLoadRawAndInflated) {
  const Bytes noisy = datagen::make_pcm_wav(datagen::make_crackle(11025, 0.1, 7));
  const Bytes quiet = tone_wav(100);
  datagen::write_file("two.snd", datagen::make_sound_archive({{"raw", noisy, true}, {"packed", quiet}}));
  CSoundArchive archive;
  ASSERT_TRUE(archive.open("two.snd"));
  const SoundFileEntry& packed = archive.directory[archive.find("packed")];
  EXPECT_LT(packed.stored_size, packed.size);
  // Loading "raw" first is deliberate: the directory sorts "packed" ahead of it, yet the table of
  // loaded sounds fills in the order of the loads, so "raw" takes entry 0 and "packed" entry 1.
  for (auto [name, image] : {std::pair{"raw", &noisy}, std::pair{"packed", &quiet}}) {
    uint8_t* block = archive.load(name);
    ASSERT_TRUE(block) << name;
    uint32_t size = 0;
    // A loaded block starts with a 4-byte size and the data follow at offset 4. The size is the
    // inflated one, even for a packed entry.
    std::memcpy(&size, block, 4);
    ASSERT_EQ(size, image->size());
    EXPECT_EQ(std::memcmp(block + 4, image->data(), size), 0) << name;
    EXPECT_EQ(std::string(archive.loaded[name == std::string("raw") ? 0 : 1].name), name);
  }
  // The total counts inflated data only, without the 4-byte prefix of each block.
  EXPECT_EQ(archive.loaded_bytes, noisy.size() + quiet.size());
  archive.release(archive.loaded[0].block);
  EXPECT_EQ(archive.loaded[0].block, nullptr);
  EXPECT_EQ(archive.loaded_bytes, quiet.size());
  uint8_t stray[8] = {};
  archive.release(stray);  // not in the table: left alone
  EXPECT_EQ(archive.load("missing"), nullptr);
}

TEST_F(SoundArchiveTest, DamagedArchivesAreTreatedAsMissing) {
  const Bytes good = datagen::make_sound_archive({{"a", tone_wav(20)}, {"b", tone_wav(20)}});
  // Returns a copy of the good archive with some bytes overwritten, so each case differs from a
  // valid file in a single field.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + ptrdiff_t(at));
    return b;
  };
  // Spells the number out in little-endian order, the way the archive stores it.
  auto u32 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
  const uint32_t size_b = uint32_t(good.size());
  struct Case {
    const char* what;
    Bytes file;
  };
  // The offsets follow the layout: a 4-byte count, then 52-byte entries with the name at 0 (40
  // bytes), data offset at 40, stored size at 44 and size at 48. So 4 + 52 + 44 is the second
  // entry's stored size. Cutting at 60 bytes leaves the first entry, which ends at 56, and 4 bytes
  // of the second.
  const Case cases[] = {
      {"empty file", Bytes{}},
      {"a count beyond the file", patched(0, u32(100))},
      {"a directory cut short", Bytes(good.begin(), good.begin() + 60)},
      {"a name without its end", patched(4, std::vector<uint8_t>(40, 'x'))},
      {"data past the end", patched(4 + 40, u32(size_b))},
      {"stored larger than its size", patched(4 + 52 + 44, u32(0x7FFF))},
      {"a size over the cap", patched(4 + 48, u32(uint32_t(kMaxSoundSize) + 1))},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the count of 1 below means one box per refused file.
    boxes.clear();
    datagen::write_file("Sounds/Audio.snd", c.file);
    CSoundArchive archive;
    EXPECT_FALSE(archive.open("Sounds\\Audio.snd")) << c.what;
    EXPECT_EQ(archive.count, 0) << c.what;
    EXPECT_EQ(archive.find("a"), -1) << c.what;
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].caption, "Sound File Error");
    EXPECT_EQ(boxes[0].text, "Can't open file - Sounds\\Audio.snd");
  }
  // The box has the same text for a damaged and a missing file; the log tells that a file was
  // refused.
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("refused"), std::string::npos);
  boxes.clear();
  std::filesystem::remove("Sounds/Audio.snd");
  CSoundArchive missing;
  EXPECT_FALSE(missing.open("Sounds\\Audio.snd"));
  ASSERT_EQ(boxes.size(), 1u);
}

TEST_F(SoundArchiveTest, BadDataZeroSizeAndAFullTable) {
  // A zlib entry that inflates to less than its stated size is not loaded.
  Bytes file = datagen::make_sound_archive({{"short", tone_wav(200)}, {"zero", Bytes{}}});
  CSoundArchive probe;
  datagen::write_file("probe.snd", file);
  ASSERT_TRUE(probe.open("probe.snd"));
  const int s = probe.find("short");
  // The case only makes sense for a compressed entry, so this guards against the tone being stored
  // raw.
  ASSERT_LT(probe.directory[s].stored_size, probe.directory[s].size);
  const uint32_t stated = probe.directory[s].size + 1;
  // Offset 48 in the entry is its size field. One more than the true size keeps the directory
  // acceptable, so open succeeds and the fault shows only when load inflates the data and comes
  // out a byte short.
  std::memcpy(file.data() + 4 + 52 * size_t(s) + 48, &stated, 4);
  datagen::write_file("bad.snd", file);
  CSoundArchive archive;
  ASSERT_TRUE(archive.open("bad.snd"));
  EXPECT_EQ(archive.load("short"), nullptr);
  // A failed load must not use up a place in the table.
  EXPECT_EQ(archive.loaded[0].block, nullptr);

  // A zero-size entry is reported and loaded as an empty block.
  boxes.clear();
  uint8_t* zero = archive.load("zero");
  ASSERT_TRUE(zero);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Fatal Exception");
  EXPECT_EQ(boxes[0].text.rfind("Can't load sound file!", 0), 0u);
  uint32_t size = 1;
  std::memcpy(&size, zero, 4);
  EXPECT_EQ(size, 0u);

  // The table of loaded sounds holds 3000 blocks; a load into a full table is refused and logged.
  uint8_t placeholder = 0;
  // Fills only the free places, so the block just loaded keeps its own and the table is full
  // without 3000 real loads.
  for (auto& l : archive.loaded)
    if (!l.block) l.block = &placeholder;
  EXPECT_EQ(archive.load("zero"), nullptr);
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("Too many sounds loaded: zero"), std::string::npos);
  // The placeholder is a local variable and not a loaded block, so its places are emptied before
  // anything could release it.
  for (auto& l : archive.loaded)
    if (l.block == &placeholder) l.block = nullptr;
  archive.release(zero);
}

class SoundListTest : public SoundTest {};

TEST_F(SoundListTest, TextAndImageGiveTheSameList) {
  std::vector<datagen::SoundListEntry> list = datagen::demo_sound_list();
  std::string text = datagen::make_sounds_def(list);
  // Kind words are read without regard to case; unknown words and missing ones are kind 0.
  text += "\r\n/ a comment line\r\n   \r\n\"quoted name\",77,SWAP,3d\r\nodd 78 loud\r\n";
  // This name has 34 characters and does not fit the 32-byte name field, so the line is logged and
  // gets no counterpart in the expected list.
  text += "a_name_that_is_far_too_long_for_it 79 system\r\n";
  datagen::write_text_file("data/sounds.def", text);
  sound_list.load("data\\sounds.def");
  list.push_back({"quoted name", 77, "swap", true});
  list.push_back({"odd", 78, "", false});
  const datagen::Bytes image = datagen::make_dsounds_bin(list);
  // Comparing whole images checks names, ids, kinds, flags and order at once.
  EXPECT_EQ(sound_list.binary_image(), image);
  EXPECT_EQ(sound_list.count, list.size());
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("a_name_that_is_far_too_long_for_it"), std::string::npos);

  // The image written with -usedefs reads back to the same records, data fields all zero.
  sound_list.to_file();
  const std::string written = engine_test::read_file("data/dsounds.bin");
  EXPECT_EQ(written, std::string(image.begin(), image.end()));
  SoundListClass again;
  ASSERT_TRUE(again.from_file(image.data(), image.size()));
  ASSERT_EQ(again.count, sound_list.count);
  EXPECT_EQ(std::memcmp(again.records, sound_list.records, sizeof(SoundDesc) * again.count), 0);
  for (uint32_t i = 0; i < again.count; ++i)
    for (uint32_t slot : again.records[i].data_slots) EXPECT_EQ(slot, 0u);
  EXPECT_EQ(again.records[again.find(77)].kind, SOUND_KIND_SWAP);
  EXPECT_EQ(again.records[again.find(77)].flags, SOUND_FLAG_3D);
  EXPECT_EQ(again.records[again.find(78)].kind, SOUND_KIND_NORMAL);
  // Index 0 means not found, so id 79 from the rejected line is absent.
  EXPECT_EQ(again.find(79), 0);
  again.free();
}

TEST_F(SoundListTest, DamagedImagesLeaveTheListEmpty) {
  const datagen::Bytes image = datagen::make_dsounds_bin(datagen::demo_sound_list());
  datagen::Bytes longer = image;
  longer.push_back(0);
  datagen::Bytes unterminated = image;
  // Records start after the 4-byte count and are 120 bytes apart, so this fills the second
  // record's whole name field and leaves no terminator.
  std::memset(unterminated.data() + 4 + 120, 'x', 32);
  for (const datagen::Bytes& bad : {datagen::Bytes(image.begin(), image.end() - 1), longer, unterminated,
                                    datagen::Bytes{1, 0}}) {
    EXPECT_FALSE(sound_list.from_file(bad.data(), bad.size()));
    // The fixture has already filled the list with the demo sounds, so a count of 0 shows that a
    // failed read empties it and does not keep the old content.
    EXPECT_EQ(sound_list.count, 0u);
  }
  EXPECT_NE(engine_test::read_file("errorlog.txt").find("dsounds.bin is damaged"), std::string::npos);
}

TEST_F(SoundListTest, MissingTextTableEndsTheProgram) {
  // Loading ends the program here, so it runs inside a helper that hands back the exit code.
  EXPECT_EQ(engine_test::exit_code_of([] { sound_list.load("data\\sounds.def"); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "SoundListClass::load - Unable to open file: data\\sounds.def.");
}

TEST_F(SoundListTest, KindsDecideHowLongDataStay) {
  start();
  sound_list.preload_system_sounds();
  // Looks at data slot 0, which load_sound fills; slots for caller buffers are not considered.
  auto loaded = [](int32_t id) { return sound_list.live[size_t(sound_list.find(id))].data[0] != nullptr; };
  EXPECT_TRUE(loaded(75));
  EXPECT_TRUE(loaded(66));
  EXPECT_FALSE(loaded(64));
  EXPECT_NE(sound_list.load_sound(64, false), 0);
  // The second argument locks the sound, which shows as the flag checked below.
  EXPECT_NE(sound_list.load_sound(300, true), 0);
  EXPECT_EQ(sound_list.load_sound(4242, false), 0);
  EXPECT_EQ(sound_list.load_sound(0, false), 0);  // entry 0 is never found
  EXPECT_TRUE(sound_list.records[sound_list.find(300)].flags & SOUND_FLAG_LOCKED);
  // A level change keeps system sounds; locked "lock" sounds only stay when asked; the others go.
  sound_list.records[sound_list.find(300)].kind = SOUND_KIND_LOCK;
  // The argument tells whether locked sounds go as well: with false 300 survives and only 64 is
  // dropped, with true 300 is released and loses its lock flag.
  sound_list.release_level_sounds(false);
  EXPECT_TRUE(loaded(75));
  EXPECT_FALSE(loaded(64));
  EXPECT_TRUE(loaded(300));
  sound_list.release_level_sounds(true);
  EXPECT_FALSE(loaded(300));
  EXPECT_FALSE(sound_list.records[sound_list.find(300)].flags & SOUND_FLAG_LOCKED);
  sound_list.release_sound(sound_list.find(75), true);
  EXPECT_TRUE(loaded(75));  // never a system sound
  sound_system.shutdown();
  // Shutting down is what finally frees system sounds; neither a level change nor a release by
  // index does.
  EXPECT_FALSE(loaded(75));
  EXPECT_EQ(sound_list.load_sound(64, false), 0);  // sound is off again
}

TEST_F(SoundListTest, CallerBuffersAndTheirSizeLimit) {
  start();
  std::vector<uint8_t> buffer(64 * 1024);
  uint32_t size = 0;
  const int index = sound_list.load_sound_into(300, buffer.data(), uint32_t(buffer.size()), &size, 3);
  ASSERT_NE(index, 0);
  plat::WavInfo info;
  ASSERT_TRUE(plat::parse_wav(buffer.data(), size, &info));
  uint32_t bytes = 0;
  // The list keeps the caller's pointer and makes no copy, so the buffer must outlive any use of
  // slot 3.
  EXPECT_EQ(sound_list.live[size_t(index)].image(3, &bytes), buffer.data());
  EXPECT_EQ(bytes, size);
  // The buffer plays as data slot 3.
  sound_system.play_sound(300, -1, 0, -1, 0, 3, 0, 0);
  EXPECT_EQ(starts().size(), 1u);

  std::vector<uint8_t> small(100);
  // A buffer that is too small ends the program instead of cutting the sound short. The message
  // names both sizes, so size must hold the sound's full length.
  EXPECT_EQ(engine_test::exit_code_of([&] { sound_list.load_sound_into(300, small.data(), 100, &size, 1); }), 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Sound door300 is size " + std::to_string(size) + " bytes, sound buffer size is 100 bytes");
}

TEST_F(SoundListTest, AdpcmDecodesWithinTheCodecsError) {
  // Tones and a melody, mono and stereo, through datagen's encoder and the platform's decoder.
  const datagen::SoundClip clips[] = {datagen::make_tone(22050, 440, 0.3, 20000),
                                      datagen::make_tone(22050, 1000, 0.2, 12000, 2),
                                      datagen::make_melody(11025, {0, 4, 7, 12, -1, 7}, 0.15, 2)};
  for (const datagen::SoundClip& clip : clips) {
    const Bytes image = datagen::make_adpcm_wav(clip);
    plat::WavInfo info;
    ASSERT_TRUE(plat::parse_wav(image.data(), image.size(), &info));
    // The frame count must be exact: ADPCM works in whole blocks, and any padding in the last one
    // must not appear as extra sound.
    EXPECT_EQ(info.frames, clip.frames());
    std::vector<int16_t> pcm;
    ASSERT_TRUE(plat::decode_wav(image.data(), image.size(), info, &pcm));
    ASSERT_EQ(pcm.size(), clip.samples.size());
    // Sums of squares over all samples. Their ratio in decibels must exceed 20, so the signal
    // needs over 100 times the energy of the error. An error below 1 counts as 1, which avoids
    // dividing by zero on a perfect match.
    double error = 0, signal = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
      error += std::pow(double(pcm[i]) - clip.samples[i], 2);
      signal += std::pow(double(clip.samples[i]), 2);
    }
    // 4-bit ADPCM keeps well over 20 dB of signal to noise on such material.
    EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 20.0) << clip.channels << " " << clip.rate;
  }
}

}  // namespace
