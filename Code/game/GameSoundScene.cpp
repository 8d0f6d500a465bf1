/*
 * Answers the sound system's questions about the running game by reading the party, level and
 * object tables at the moment of each call, so it holds no state of its own. Sources arrive as
 * packed integers and decorations as indices; both are resolved against the current level, and a
 * failed lookup returns false or 0 with the output arguments untouched. The decoration countdown
 * is the one value written back. register_sound_scene must run before sound_scene can lead here.
 */
#include "game/GameSoundScene.h"

#include <cmath>

#include "creatures/Actor.h"
#include "creatures/Collision.h"
#include "creatures/WorldObject.h"
#include "engine/sound/Sound.h"
#include "engine/system/Settings.h"
#include "engine/system/Shell.h"
#include "interface/UiWindow.h"
#include "party/DescriptionLists.h"
#include "party/Itemdata.h"
#include "party/Party.h"
#include "world/IndoorLevel.h"
#include "world/OutdoorCamera.h"

namespace {

// Angle units in a full turn: a yaw of 512 becomes 512 * 2 * pi / 2048, a quarter turn.
constexpr double kTurn = 2048.0;
constexpr int64_t kTicksPerHour = 256 * 60;

class GameSoundScene : public SoundScene {
 public:
  SoundListener listener() const override {
    return SoundListener{party.x, party.y, party.z, ini_settings.eye_level, party.yaw};
  }

  bool source_position(int32_t source, SoundPoint* point) const override {
    // Refusing negatives here keeps the shifted index at 0 or above, so the array cases below test
    // only the upper bound.
    if (source <= 0) return false;
    // The low three bits hold the kind and the rest the index: 43 is 5 * 8 + 3, actor 5.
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
      case 2: {  // a world object in use
        if (index >= world_object_count || world_objects[index].is_free()) return false;
        const WorldObject& o = world_objects[index];
        *point = SoundPoint{o.x, o.y, o.z};
        return true;
      }
      case 3: {  // an actor of the level
        if (index >= actor_count) return false;
        const Actor& a = actors[index];
        *point = SoundPoint{a.x, a.y, a.z};
        return true;
      }
      case 5: {  // a decoration of the indoor level or the outdoor map
        const Decoration* d = level_decoration(index);
        if (!d) return false;
        *point = SoundPoint{d->x, d->y, d->z};
        return true;
      }
      default:
        return false;
    }
  }

  void listener_frame(const SoundPoint& p, float* left, float* ahead) const override {
    const double dx = p.x - party.x, dy = p.y - party.y, dz = p.z - (party.z + ini_settings.eye_level);
    const double yaw = party.yaw * 2.0 * M_PI / kTurn, pitch = party.pitch * 2.0 * M_PI / kTurn;
    // With yaw and pitch 0, a point 100 further along x is 100 ahead, and one 100 further along y
    // is 100 to the left.
    const double forward = dx * std::cos(yaw) + dy * std::sin(yaw);
    *left = static_cast<float>(-dx * std::sin(yaw) + dy * std::cos(yaw));
    *ahead = static_cast<float>(forward * std::cos(pitch) + dz * std::sin(pitch));
  }

  bool decoration_sound(int32_t decoration, int32_t* sound_id, uint32_t* flags) const override {
    const Decoration* d = level_decoration(decoration);
    const DecorationDescription* kind = d ? decoration_descriptions.at(d->kind) : nullptr;
    if (!kind || kind->sound_id == 0) return false;
    *sound_id = kind->sound_id;
    *flags = kind->flags;
    return true;
  }

  int32_t decoration_countdown(int32_t decoration) const override {
    const Decoration* d = level_decoration(decoration);
    return d ? d->sound_countdown : 0;
  }
  void set_decoration_countdown(int32_t decoration, int32_t value) override {
    // The countdown is cut to 16 bits, so -1 would be passed on as 65535.
    if (Decoration* d = level_decoration(decoration)) d->sound_countdown = static_cast<uint16_t>(value);
  }

  bool screen_open() const override { return ui_state != 0; }
  int32_t hour() const override {
    // A negative clock counts as 0; a clock of 40000 gives 40000 / 15360 = 2.
    const int64_t t = party.game_time < 0 ? 0 : party.game_time;
    return static_cast<int32_t>(t / kTicksPerHour % 24);
  }
  // The current map's row of the map statistics.
  bool map_music(int32_t* cd_track, int32_t* room) const override {
    const int row = map_stats.find_by_file_name(current_map_name);
    if (row == 0) return false;
    *cd_track = map_stats.maps[row].music_track;
    *room = map_stats.maps[row].sound_environment;
    return true;
  }
};

}  // namespace

void register_sound_scene() {
  static GameSoundScene scene;
  sound_scene = &scene;
}
