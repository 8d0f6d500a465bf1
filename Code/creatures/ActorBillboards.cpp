// The billboards of the actors, indoors and outdoors.
#include <algorithm>
#include <cstring>

#include "creatures/Actor.h"
#include "creatures/ActorAI.h"
#include "engine/data/FrameTables.h"
#include "engine/system/Timer.h"
#include "party/DescriptionLists.h"
#include "party/Party.h"
#include "world/IndoorBillboards.h"
#include "world/IndoorCamera.h"
#include "world/MobileLightStack.h"
#include "world/OutdoorRenderer.h"
#include "world/seffects.h"

namespace {

// One actor's billboard, indoors or outdoors. True when one was made.
bool collect_actor(int i, bool outdoors) {
  const CSpriteFrameTable& table = sprite_frame_table;
  Actor& a = actors[i];
  // Cleared before any early return, so the flag ends up set only for an actor whose billboard was
  // made in this pass.
  a.flags &= ~ACTOR_ON_SCREEN;
  if (a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED) return false;
  if (a.animation < 0 || a.animation > 7) return false;
  // Walkers step with the clock, each a little apart; the others run their action's time.
  int32_t time = a.action_time;
  if (a.animation == ANIM_WALK) {
    const int64_t clock = party.turn_based ? int64_t(action_timer.total)
                                           : outdoors ? int64_t(game_timer.total) : int64_t(indoor_camera.time);
    time = static_cast<int32_t>(clock) + i * 32;
  }
  const bool stoned = a.effects[ACTOR_BUFF_STONED].expiry > 0;
  // Time 0 holds the animation at its start, so a stoned or paralyzed actor does not move.
  if (stoned || a.effects[ACTOR_BUFF_PARALYZED].expiry > 0) time = 0;
  const int group = a.sprite_groups[a.animation];
  if (group < 0 || group >= table.frame_count) return false;
  // Resurrection runs the dying group backwards, matching the animation and length that
  // actor_revive sets.
  const int frame =
      a.ai_state == ACTOR_RESURRECTING ? table.frame_at_reversed(group, time) : table.frame_at(group, time);
  if (frame < 0 || frame >= table.frame_count) return false;
  const SpriteFrame& f = table.frames[frame];
  // The light is added before the sector test, so a glowing actor still lights its surroundings
  // when its own sector is not in view.
  if (f.light_radius != 0)
    mobile_lights.add(a.x, a.y, a.z, outdoors ? 0 : a.sector, f.light_radius, 255, 255, 255, 10);
  Billboard* b = nullptr;
  if (outdoors) {
    b = make_outdoor_billboard(f, a.x, a.y, a.z, a.yaw, i, BILLBOARD_ACTOR, false);
  } else {
    if (!indoor_view_list.sector_visible(a.sector)) return false;
    b = make_billboard(f, a.x, a.y, a.z, a.yaw, i, BILLBOARD_ACTOR, a.sector, true);
  }
  if (!b) return false;
  if (a.buff_active(ACTOR_BUFF_SIZE)) {
    const int p = a.effects[ACTOR_BUFF_SIZE].power;
    // The scale is divided by the power: 2 gives a factor of 32768 / 65536, half size. Power 0 is
    // skipped to avoid dividing by zero.
    if (p != 0) {
      b->x_scale = int32_t(int64_t{b->x_scale} * (65536 / p) >> 16);
      b->y_scale = int32_t(int64_t{b->y_scale} * (65536 / p) >> 16);
    }
  } else if (a.effects[10].expiry > 0) {
    // The pulse changes the height only, and applies only when no size buff is active.
    b->y_scale = int32_t(int64_t{b->y_scale} * actor_pulse_scale(a.effects[10]) >> 16);
  }
  a.flags |= ACTOR_ON_SCREEN;
  // Monster ids count from 1 and the race table from 0.
  const MonsterRace* race = monster_races.at(int(a.monster.id) - 1);
  if (race) std::memcpy(&b->tint, race->tint, sizeof b->tint);
  if (stoned) b->flags |= BILLBOARD_FROZEN;
  return true;
}

}  // namespace

void collect_actor_billboards() {
  if (!sprite_frame_table.frames) return;
  for (int i = 0; i < actor_count; ++i) collect_actor(i, false);
}

// Returns the number of billboards made, not the number of actors looked at, and stops early once
// the shared list is full.
int collect_outdoor_actors() {
  if (!sprite_frame_table.frames) return 0;
  int made = 0;
  for (int i = 0; i < actor_count; ++i) {
    if (billboards.count >= BillboardList::kCapacity) break;
    made += collect_actor(i, true) ? 1 : 0;
  }
  return made;
}
