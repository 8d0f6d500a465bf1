#include "creatures/Damage.h"

#include "creatures/Actor.h"

namespace {

struct IdRange {
  int first, last;
};

template <int N>
bool in_ranges(int id, const IdRange (&ranges)[N]) {
  for (const IdRange& r : ranges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

constexpr IdRange kUndead[] = {{70, 72}, {91, 93}, {199, 201}, {217, 219}, {223, 225}, {229, 231}, {256, 258}};
constexpr IdRange kKind2[] = {{22, 24}};
constexpr IdRange kKind3[] = {{25, 27}};
constexpr IdRange kKind4[] = {{49, 54}, {133, 150}};
constexpr IdRange kKind5[] = {{46, 48}};
constexpr IdRange kKind6[] = {{253, 255}};
constexpr IdRange kKind7[] = {{211, 213}};
constexpr IdRange kKind8[] = {{97, 99}, {190, 192}, {196, 198}, {258, 260}, {262, 264}};

}  // namespace

bool monster_is_of_kind(int monster_id, int kind) {
  switch (kind) {
    case 1: return in_ranges(monster_id, kUndead);
    case 2: return in_ranges(monster_id, kKind2);
    case 3: return in_ranges(monster_id, kKind3);
    case 4: return in_ranges(monster_id, kKind4);
    case 5: return in_ranges(monster_id, kKind5);
    case 6: return in_ranges(monster_id, kKind6);
    case 7: return in_ranges(monster_id, kKind7);
    case 8: return in_ranges(monster_id, kKind8);
    default: return false;
  }
}


namespace {

int family_of(const Actor& actor) {
  if (actor.ally_class != 0) return static_cast<int>(actor.ally_class);
  return (int(actor.monster.id) - 1) / 3 + 1;
}

// The townsfolk range 1-4 a family lies in, 0 for none.
int townsfolk_range(int family) {
  if (family >= 39 && family <= 44) return 1;
  if (family >= 45 && family <= 50) return 2;
  if (family >= 51 && family <= 62) return 3;
  if (family >= 78 && family <= 83) return 4;
  return 0;
}

}  // namespace

bool actor_is_peasant(const Actor& actor) { return townsfolk_range(family_of(actor)) != 0; }

bool actors_same_family(const Actor& a, const Actor& b) {
  const int fa = family_of(a), fb = family_of(b);
  if (fa == fb) return true;
  const int ra = townsfolk_range(fa);
  return ra != 0 && ra == townsfolk_range(fb);
}
