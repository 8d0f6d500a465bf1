// The indoor frame's billboards of the actors.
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
#include "world/seffects.h"

void collect_actor_billboards() {
  const CSpriteFrameTable& table = sprite_frame_table;
  if (!table.frames) return;
  for (int i = 0; i < actor_count; ++i) {
    Actor& a = actors[i];
    a.flags &= ~ACTOR_ON_SCREEN;
    if (a.ai_state == ACTOR_REMOVED || a.ai_state == ACTOR_DISABLED) continue;
    if (a.animation < 0 || a.animation > 7) continue;
    // Walkers step with the clock, each a little apart; the others run their action's time.
    int32_t time = a.action_time;
    if (a.animation == ANIM_WALK) time = (party.turn_based ? action_timer.total : indoor_camera.time) + i * 32;
    const bool stoned = a.effects[ACTOR_BUFF_STONED].expiry > 0;
    if (stoned || a.effects[ACTOR_BUFF_PARALYZED].expiry > 0) time = 0;
    const int group = a.sprite_groups[a.animation];
    if (group < 0 || group >= table.frame_count) continue;
    const int frame =
        a.ai_state == ACTOR_RESURRECTING ? table.frame_at_reversed(group, time) : table.frame_at(group, time);
    if (frame < 0 || frame >= table.frame_count) continue;
    const SpriteFrame& f = table.frames[frame];
    if (f.light_radius != 0)
      mobile_lights.add(a.x, a.y, a.z, a.sector, f.light_radius, 255, 255, 255, 10);
    if (!indoor_view_list.sector_visible(a.sector)) continue;
    Billboard* b = make_billboard(f, a.x, a.y, a.z, a.yaw, i, BILLBOARD_ACTOR, a.sector, true);
    if (!b) continue;
    if (a.buff_active(ACTOR_BUFF_SIZE)) {
      const int p = a.effects[ACTOR_BUFF_SIZE].power;
      if (p != 0) {
        b->x_scale = int32_t(int64_t{b->x_scale} * (65536 / p) >> 16);
        b->y_scale = int32_t(int64_t{b->y_scale} * (65536 / p) >> 16);
      }
    } else if (a.effects[10].expiry > 0) {
      b->y_scale = int32_t(int64_t{b->y_scale} * actor_pulse_scale(a.effects[10]) >> 16);
    }
    a.flags |= ACTOR_ON_SCREEN;
    const MonsterRace* race = monster_races.at(int(a.monster.id) - 1);
    if (race) std::memcpy(&b->tint, race->tint, sizeof b->tint);
    if (stoned) b->flags |= BILLBOARD_FROZEN;
  }
}
