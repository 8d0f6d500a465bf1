// Collision and floor queries on the generated level "d01": the floors (also two stacked in one
// sector), the sweeps against walls (sphere and centre contacts), the portal crossing into the
// corridor, cylinders of actors and decorations.
#include "creatures/movement_fixture.h"

namespace movement_test {
namespace {

using CollisionTest = LevelTest;

// A sweep of the party's two spheres from feet (x, y, z) with velocity (vx, vy, vz) for one second.
void sweep(int sector, int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy, int32_t vz) {
  CollisionState& c = collision_state;
  c = CollisionState{};
  c.two_spheres = 1;
  c.radius = 37;
  c.radius2 = 18;
  c.height_offset = 161;
  c.centre_x = c.centre2_x = x;
  c.centre_y = c.centre2_y = y;
  c.centre_z = z + 38;
  c.centre2_z = z + 161;
  c.velocity_x = vx, c.velocity_y = vy, c.velocity_z = vz;
  c.sector = sector;
  ASSERT_EQ(c.prepare(65536), 0);
  for (int i = 0; i < 100; ++i) {
    collide_facets_indoor(false);
    if (cross_portals()) break;
  }
}

int facet_of(int32_t id) { return (id & 7) == 6 ? id >> 3 : -1; }

TEST_F(CollisionTest, FloorTable) {
  struct Case {
    const char* what;
    int32_t x, y, z;
    int sector;
    bool any_sector;
    int32_t floor;
    int sector_after;
  };
  const Case cases[] = {
      {"hall floor", 100, 100, 40, kHall, false, 0, kHall},
      {"over nothing of the sector", 2500, 500, 40, kHall, false, kNoFloor, kHall},
      {"over the pit from the hall", 512, 512, 40, kHall, false, kNoFloor, kHall},
      {"the pit found by a new lookup", 512, 512, 40, kHall, true, -32, kPit},
      {"the upper room's floor 216 above: the lower room's", 2200, 200, 40, kUpper, true, 0, kLower},
      {"the upper room's floor 50 above is its own", 2200, 200, 206, kUpper, true, 256, kUpper},
      {"outside every sector", 9000, 9000, 40, kHall, true, kNoFloor, 0},
  };
  for (const Case& c : cases) {
    int sector = c.sector, facet = -2;
    const int32_t floor = c.any_sector ? get_floor_z_any_sector(c.x, c.y, c.z, &sector, &facet)
                                       : get_indoor_floor_z(c.x, c.y, c.z, c.sector, &facet);
    EXPECT_EQ(floor, c.floor) << c.what;
    EXPECT_EQ(sector, c.sector_after) << c.what;
    EXPECT_EQ(facet < 0, floor == kNoFloor) << c.what;
  }
  // A sector whose horizontal portals count as floors answers -29000 over its opening.
  indoor_level.sectors[kHall].flags |= SECTOR_PORTAL_FLOORS;
  EXPECT_EQ(get_indoor_floor_z(512, 512, 40, kHall, nullptr), kPortalFloor);
  EXPECT_EQ(get_indoor_floor_z(100, 100, 40, kHall, nullptr), 0);
  // Nearby: a point just outside the level finds the floor 2 units away.
  int sector = 0;
  EXPECT_EQ(get_floor_z_nearby(-1, 100, 0, &sector, nullptr), 0);
  EXPECT_EQ(sector, kHall);
}

TEST_F(CollisionTest, StackedFloorsChooseTheHighestWithinFiveAbove) {
  // The lower room also lists the upper room's floors (256 over its south strip): two stacked
  // floors in one sector.
  datagen::BlvLevel level = datagen::make_demo_level();
  for (int f : level.sectors[kUpper].floors) level.sectors[kLower].floors.push_back(f);
  const datagen::Bytes body = datagen::make_blv_body(level);
  indoor_level.release();
  ASSERT_TRUE(indoor_level.parse_body(body.data(), body.size()));
  indoor_level.loaded = 1;
  struct Case {
    int32_t z;
    int32_t floor;
  };
  const Case cases[] = {
      {300, 256},  // above both: the higher
      {256, 256},
      {251, 256},  // 5 below the upper one: still it
      {250, 0},    // 6 below: the lower one
      {100, 0},
      {-10, 0},    // below both: the lowest
  };
  for (const Case& c : cases) {
    int facet = -1;
    EXPECT_EQ(get_indoor_floor_z(2200, 200, c.z, kLower, &facet), c.floor) << c.z;
    ASSERT_GE(facet, 0);
    EXPECT_EQ(indoor_level.vertices[indoor_level.facet_lists(facet).vertex_ids[0]].z, c.floor) << c.z;
  }
}

TEST_F(CollisionTest, SphereAndCentreContactsNearAWallsEdge) {
  // Diagonally (east and south) towards the hall's east wall south of the opening (x = 1024,
  // y 0..384). The sphere touches the plane 87 units east of x = 900, the centre line meets it
  // after 124: the sphere contact counts when its touch point lies on the wall, else the centre
  // line's, shortened by the radius, else the sweep passes into the opening.
  struct Case {
    int32_t y;
    int32_t distance;  // -1: the wall is not met
  };
  const Case cases[] = {
      {460, 123},  // touch point at y 373: on the wall
      {470, 123},  // 383
      {490, 138},  // touch point at 403 beyond the wall's edge, the centre line at 366 on it
      {507, 138},  // the centre line at 383
      {540, -1},   // both beyond the edge (453, 416)
  };
  for (const Case& c : cases) {
    sweep(kHall, 900, c.y, 0, 707, -707, 0);
    const int facet = facet_of(collision_state.hit_id);
    const bool east_wall = facet >= 0 && indoor_level.facets[facet].normal_x_fixed == -65536 &&
                           indoor_level.facets[facet].max_y <= 384;
    if (c.distance < 0) {
      EXPECT_FALSE(east_wall && collision_state.hit_distance < 300) << c.y;
    } else {
      EXPECT_TRUE(east_wall) << c.y;
      EXPECT_NEAR(collision_state.hit_distance, c.distance, 2) << c.y;
    }
  }
}

TEST_F(CollisionTest, SweepsAgainstTheHallsWalls) {
  // Straight at the west wall (x = 0) from x = 100: the sphere touches it after 100 - 37.
  sweep(kHall, 100, 500, 0, -1000, 0, 0);
  EXPECT_EQ(collision_state.hit_id & 7, 6);
  EXPECT_EQ(collision_state.hit_distance, 63);
  EXPECT_EQ(indoor_level.facets[facet_of(collision_state.hit_id)].kind, POLYGON_WALL);
  // Along the wall, touching it: no contact with it; the north wall ahead stops the sweep.
  const int west_wall = facet_of(collision_state.hit_id);
  sweep(kHall, 37, 500, 0, 0, 1000, 0);
  EXPECT_NE(facet_of(collision_state.hit_id), west_wall);
  EXPECT_EQ(indoor_level.facets[facet_of(collision_state.hit_id)].normal_y_fixed, -65536);
  EXPECT_EQ(collision_state.hit_distance, 1024 - 500 - 37);
  // Already inside the radius of the wall and moving in: contact at once.
  sweep(kHall, 20, 500, 0, -1000, 0, 0);
  EXPECT_EQ(collision_state.hit_distance, 0);
  // Moving away from it, towards the opening: nothing within the second.
  sweep(kHall, 20, 500, 0, 1000, 0, 0);
  EXPECT_EQ(collision_state.hit_id, 0);
  // Falling onto the floor from 100 above: the lower sphere (centre 38 above the feet) lands.
  sweep(kHall, 100, 100, 100, 0, 0, -1000);
  EXPECT_EQ(indoor_level.facets[facet_of(collision_state.hit_id)].kind, POLYGON_FLOOR);
  EXPECT_EQ(collision_state.hit_distance, 100 + 38 - 37);
}

TEST_F(CollisionTest, PortalCrossingIntoTheCorridorReachesTheDoor) {
  // East from the hall through the opening: the sweep moves into the corridor and meets the
  // door's west face at x = 1536.
  sweep(kHall, 900, 512, 0, 1000, 0, 0);
  EXPECT_EQ(collision_state.sector, kCorridor);
  const int facet = facet_of(collision_state.hit_id);
  ASSERT_GE(facet, 0);
  EXPECT_EQ(indoor_level.facets[facet].normal_x_fixed, -65536);
  EXPECT_EQ(collision_state.hit_distance, 1536 - 900 - 37);
  // Through the corridor the other way back into the hall, hitting the hall's west wall.
  sweep(kCorridor, 1200, 512, 0, -2000, 0, 0);
  EXPECT_EQ(collision_state.sector, kHall);
  EXPECT_EQ(collision_state.hit_distance, 1200 - 37);
  // The hall's wall above the opening stops the upper sphere of a party 100 up in the air.
  sweep(kHall, 900, 512, 100, 1000, 0, 0);
  EXPECT_EQ(collision_state.sector, kHall);
  EXPECT_EQ(collision_state.hit_distance, 1024 - 900 - 18);
}

TEST_F(CollisionTest, CylindersOfActorsAndDecorations) {
  actor_count = 6;
  const int16_t states[6] = {ACTOR_STANDING, ACTOR_REMOVED, ACTOR_DYING, ACTOR_DEAD, ACTOR_DISABLED, ACTOR_SUMMONED};
  for (int i = 0; i < 6; ++i) {
    actors[i] = Actor{};
    actors[i].x = 400, actors[i].y = 200, actors[i].z = 0;
    actors[i].radius = 30, actors[i].height = 100;
    actors[i].ai_state = states[i];
  }
  struct Case {
    int slot;
    int hit;
  };
  for (const Case& k : {Case{0, 1}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{5, 0}}) {
    sweep(kHall, 100, 200, 0, 1000, 0, 0);
    collision_state.hit_distance = kNoHitDistance;
    EXPECT_EQ(collide_actor(k.slot, 0), k.hit) << k.slot;
    if (k.hit) {
      EXPECT_EQ(collision_state.hit_id, actor_object_id(0));
      EXPECT_NEAR(collision_state.hit_distance, 300 - 67, 1);  // the speed's odd bit
    }
  }
  // Passing 60 to the side: 30 + 37 reach it, a radius override of 20 does not.
  sweep(kHall, 100, 260, 0, 1000, 0, 0);
  EXPECT_EQ(collide_actor(0, 0), 1);
  EXPECT_EQ(collide_actor(0, 20), 0);
  // Above its head: no contact.
  sweep(kHall, 100, 200, 120, 1000, 0, 0);
  EXPECT_EQ(collide_actor(0, 0), 0);

  // The torch by the hall's corner blocks; hidden or of a non-blocking kind it does not.
  Decoration* torch = level_decoration(0);
  ASSERT_NE(torch, nullptr);
  torch->kind = static_cast<int16_t>(decoration_descriptions.find_by_name("barrel"));
  sweep(kHall, 128, 400, 0, 0, -1000, 0);
  collision_state.hit_distance = kNoHitDistance;
  collide_decorations_indoor();
  EXPECT_EQ(collision_state.hit_id, decoration_object_id(0));
  EXPECT_NEAR(collision_state.hit_distance, 400 - 128 - (40 + 37), 1);
  torch->flags |= DECORATION_FLAG_HIDDEN;
  collision_state.hit_id = 0;
  collide_decorations_indoor();
  EXPECT_EQ(collision_state.hit_id, 0);
  torch->flags = 0;
  torch->kind = static_cast<int16_t>(decoration_descriptions.find_by_name("tree01"));  // NBM
  collide_decorations_indoor();
  EXPECT_EQ(collision_state.hit_id, 0);
}

}  // namespace
}  // namespace movement_test
