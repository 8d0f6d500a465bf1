#include "game/GameSoundScene.h"

#include <cmath>
#include <cstring>

#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "interface/UiWindow.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

constexpr double kTurn = 2048.0;
constexpr int64_t kTicksPerHour = 256 * 60;

int32_t read32(const uint8_t* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

class GameSoundScene : public SoundScene {
 public:
  SoundListener listener() const override {
    return SoundListener{party.x, party.y, party.z, ini_settings.eye_level, party.yaw};
  }

  bool source_position(int32_t source, SoundPoint* point) const override {
    if (source <= 0) return false;
    const int32_t index = source >> 3;
    switch (source & 7) {
      case 1: {  // a door: its first vertex, indoors while its record is in use
        if (map_kind != MAP_KIND_INDOOR || !indoor_level.doors || index >= indoor_level.door_count) return false;
        const BLVDoor& door = indoor_level.doors[index];
        const BLVDoorLists& lists = indoor_level.door_lists(index);
        if (door.door_id == 0 || door.position_count <= 0 || !lists.x || !lists.y || !lists.z) return false;
        *point = SoundPoint{lists.x[0], lists.y[0], lists.z[0]};
        return true;
      }
      case 5: {  // a decoration
        if (index >= indoor_level.decoration_count()) return false;
        const uint8_t* record = indoor_level.decoration_record(index);
        *point = SoundPoint{read32(record + 4), read32(record + 8), read32(record + 12)};
        return true;
      }
      default:
        return false;
    }
  }

  void listener_frame(const SoundPoint& p, float* left, float* ahead) const override {
    const double dx = p.x - party.x, dy = p.y - party.y, dz = p.z - (party.z + ini_settings.eye_level);
    const double yaw = party.yaw * 2.0 * M_PI / kTurn, pitch = party.pitch * 2.0 * M_PI / kTurn;
    const double forward = dx * std::cos(yaw) + dy * std::sin(yaw);
    *left = static_cast<float>(-dx * std::sin(yaw) + dy * std::cos(yaw));
    *ahead = static_cast<float>(forward * std::cos(pitch) + dz * std::sin(pitch));
  }

  bool decoration_sound(int32_t, int32_t*, uint32_t*) const override { return false; }

  int32_t decoration_countdown(int32_t decoration) const override {
    if (decoration < 0 || decoration >= indoor_level.decoration_count()) return 0;
    uint16_t v = 0;
    std::memcpy(&v, indoor_level.decoration_record(decoration) + 30, 2);
    return v;
  }
  void set_decoration_countdown(int32_t decoration, int32_t value) override {
    if (decoration < 0 || decoration >= indoor_level.decoration_count()) return;
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(indoor_level.decoration_record(decoration) + 30, &v, 2);
  }

  bool screen_open() const override { return ui_state != 0; }
  int32_t hour() const override {
    const int64_t t = party.game_time < 0 ? 0 : party.game_time;
    return static_cast<int32_t>(t / kTicksPerHour % 24);
  }
  bool map_music(int32_t*, int32_t*) const override { return false; }
};

}  // namespace

void register_sound_scene() {
  static GameSoundScene scene;
  sound_scene = &scene;
}
