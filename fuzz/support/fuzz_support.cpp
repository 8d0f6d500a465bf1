/*
 * Gives the fuzz targets one shared process state and builds small inputs and worlds for them.
 * prepare() comes first: it sets up memory, settings and hooks once and moves the process into a
 * scratch folder, where relative file names then land. The other helpers act on the program's
 * global screen, party, level and archives, so what one input leaves there is seen by the next
 * unless it is reset. For a world run, the level is loaded first, the party is placed in it, and
 * step_world then fires objects and advances the frames.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "creatures/Actor.h"
#include "creatures/PartyMovement.h"
#include "creatures/WorldObject.h"
#include "datagen/description_lists.h"
#include "datagen/texture.h"
#include "engine/data/TextureArchive.h"
#include "engine/display/Screen16.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Settings.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "plat/d3d.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace fuzz_support {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  memory_manager.reserve(0);
  plat::registry_use_memory();
  // Every box is answered with OK at once, so a run never waits for a user.
  plat::set_message_box_hook([](plat::HWND, const std::string&, const std::string&, uint32_t) { return plat::IDOK; });
  plat::set_debug_output_hook([](const std::string&) {});
  // Error logs and input files land in a folder of their own.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("orv-fuzz-" + std::to_string(static_cast<unsigned long>(::getpid())));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  // The exit handler captures nothing, so it needs a static path. This one is constructed before
  // the handler is registered and is therefore destroyed only after the handler has run.
  static std::filesystem::path scratch = dir;
  std::atexit([] {
    std::error_code ec;
    // The process steps out of the folder before deleting it. The error codes keep a failure here
    // from throwing during exit.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(scratch, ec);
  });
}

// Only the pointer to the name is kept, so the string must outlive the object; the destructor uses
// it again.
MemoryFile::MemoryFile(const char* name, const void* data, size_t size) : name_(name) {
  plat::set_memory_file(name, data, size);
}

MemoryFile::~MemoryFile() { plat::remove_memory_file(name_); }

bool write_input(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands first so that the file is closed even after a short write, and a failed flush
  // also counts as failure.
  return std::fclose(f) == 0 && ok;
}

void hardware_display(bool on) {
  // The window outlives switching off, so its class is registered once and later calls reuse it.
  static plat::HWND window = nullptr;
  if (!on) {
    screen.ReleaseDevices();
    screen.use_d3d = 0;
    plat::set_d3d_machine(nullptr);
    return;
  }
  if (screen.D3Drend) return;  // already on
  static const plat::D3DMachine machine = plat::d3d_typical_machine();
  plat::set_d3d_machine(&machine);
  plat::d3d_record(false);
  if (!window) {
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "FuzzDisplay";
    plat::RegisterClass(&wc);
    window = plat::CreateWindow("FuzzDisplay", "fuzz", plat::WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                nullptr);
    plat::ShowWindow(window, plat::SW_SHOW);
    // The display is released before the window system goes at exit.
    std::atexit([] { hardware_display(false); });
  }
  plat::registry_use_memory();
  registry_write_dword("Use D3D", 1);
  registry_write_dword("D3D Device", 0);
  screen.use_d3d = 1;
  screen.device_setting = 0;
  screen.InitWindowed(window);
}

// Overwrites four existing bytes and never grows the vector: 288 (0x120) is stored as 20 01 00 00.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Entry offsets count from the directory's start at 288, not from the file's start. With a 52-byte
// "pending", its offset 64 means file position 352, and "x" has offset 116, position 404. The
// directory name must be shorter than 16 bytes, as its offset field follows there.
std::vector<uint8_t> archive_of_pending_and_input(const char* directory, const std::vector<uint8_t>& pending,
                                                  const uint8_t* data, size_t size) {
  const size_t count = 2;
  std::vector<uint8_t> f(288 + count * 32, 0);
  std::memcpy(f.data(), "LOD", 4);
  put32(f, 172, 1);
  std::memcpy(f.data() + 256, directory, std::strlen(directory));
  put32(f, 256 + 16, 288);
  put32(f, 256 + 20, uint32_t(count * 32 + pending.size() + size));
  f[256 + 28] = uint8_t(count);
  std::memcpy(f.data() + 288, "pending", 7);
  put32(f, 288 + 16, uint32_t(count * 32));
  put32(f, 288 + 20, uint32_t(pending.size()));
  std::memcpy(f.data() + 320, "x", 1);
  put32(f, 320 + 16, uint32_t(count * 32 + pending.size()));
  put32(f, 320 + 20, uint32_t(size));
  f.insert(f.end(), pending.begin(), pending.end());
  f.insert(f.end(), data, data + size);
  return f;
}

namespace {

// Objects in flight from the party into whatever the input built: a bolt, two arrows, the
// bursting and the scattering kinds, a spike and a bouncing item, each its own way.
void launch_objects() {
  if (object_descriptions.count == 0) {
    static const datagen::Bytes kinds = datagen::object_list_image(datagen::demo_object_kinds());
    object_descriptions.load_bin(kinds.data(), kinds.size());
  }
  static constexpr struct {
    int kind, yaw, pitch, speed;
  } kShots[] = {{1010, 0, 0, 1200},    {545, 512, 40, 1000}, {550, 300, 2000, 900}, {3090, 1024, 0, 1000},
                {4090, 1536, 256, 800}, {1060, 256, 1948, 600}, {1, 768, 300, 400}};
  for (const auto& s : kShots) {
    WorldObject t;
    t.reset();
    t.kind = static_cast<int16_t>(s.kind);
    t.description_index = static_cast<int16_t>(object_description_row(s.kind));
    // Row 0 stands for a kind without a description, and such a shot is skipped.
    if (t.description_index == 0) continue;
    t.x = party.x, t.y = party.y, t.z = party.z + party.height / 3;
    t.sector = static_cast<int16_t>(map_kind == MAP_KIND_INDOOR ? indoor_level.find_sector(t.x, t.y, t.z) : 0);
    t.launcher_id = member_source_id(1);
    // Kinds from 1000 up encode their spell, eleven to each thousand: 1010 gives 0 * 11 + 1 + 1 =
    // 2, and 3090 gives 2 * 11 + 9 + 1 = 32.
    if (s.kind >= 1000) t.spell_id = (s.kind / 1000 - 1) * 11 + (s.kind % 1000) / 10 + 1;
    t.spell_level = 5;
    t.spell_mastery = 4;
    create_world_object(t, s.yaw, s.pitch, s.speed, 1);
  }
}

}  // namespace

// count must be above 0 when frames is, because the commands are picked by remainder: 3 commands
// over 5 frames run as 0, 1, 2, 0, 1.
void step_world(const int32_t* commands, int count, int frames) {
  game_timer.frame_delta = 8;
  game_timer.frame_delta_fixed = 8 * 512;
  plat::throw_on_exit();
  try {
    launch_objects();
    for (int i = 0; i < frames; ++i) {
      party_move_queue.push(commands[i % count]);
      update_world();
    }
  } catch (const plat::ExitRequested&) {
  }
  free_world_object_slots();  // the next input starts with an empty pool
}

void place_party_in_first_sector() {
  party = Party{};
  party.set_defaults();
  party.height = 192;
  // Sector 0 is passed over, so a level needs at least two sectors for the party to be moved.
  if (indoor_level.sector_count > 1) {
    const BLVSector& s = indoor_level.sectors[1];
    party.x = (s.min_x + s.max_x) / 2, party.y = (s.min_y + s.max_y) / 2, party.z = s.min_z;
  }
  reset_party_movement();
}

void load_demo_races() {
  // The static initialiser runs the load a single time; a failed load is not tried again.
  static const bool loaded = [] {
    const datagen::Bytes image = datagen::monster_race_list_image(datagen::demo_monster_races());
    return monster_races.load_bin(image.data(), image.size());
  }();
  (void)loaded;
}

void open_pending_bitmaps() {
  static const std::vector<uint8_t> archive = datagen::make_pending_bitmaps_archive();
  static bool open = false;
  // Both tests are needed: the flag tells that this function opened the archive before, and
  // is_open() notices when it has been closed since.
  if (open && bitmaps_archive.file().is_open()) return;
  plat::set_memory_file("pending.lod", archive.data(), archive.size());
  open = bitmaps_archive.open_bitmaps("pending.lod");
  if (!open) std::abort();
}

}  // namespace fuzz_support
