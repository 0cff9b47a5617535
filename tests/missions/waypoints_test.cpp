/*
 * Checks the tables of flight and vehicle waypoints and the functions that steer aircraft and
 * vehicles along them. The tests fill a set, put an entity on one of its points by set number and
 * index, then call the tracking functions and look at the index, the action returned and the point
 * handed to the brain. The tables, GameTime, GroundHeight, PlayerEntity and WaypointServices are
 * shared globals, so the fixture sets up the tables and services before a test and forgets the
 * points after it. The default waypoint must exist first, because an aircraft whose own point is
 * missing is flown to it.
 */
#include "missions/waypoints/waypoints.h"

#include <cmath>
#include <cstring>

#include "core/base/timer.h"

#include "tests/ai/world_fixture.h"

using namespace world_test;

namespace {

class WaypointsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    InstallWaypointServices();
    CreateDefaultWaypoint();
    GameTime = 0;
    // Puts the editor altitude back to 0.1 and removes the radio report hook, since tests here
    // change both.
    WaypointServices = {0.1f, nullptr};
  }
  void TearDown() override {
    ForgetAllWaypoints();
    WorldTest::TearDown();
  }
  // A flight set of points at (x, 1000, 0) for each given x and action.
  int Route(std::initializer_list<std::pair<float, int>> points) {
    // The first point is created at height 3000, above the limit under which the ground height is
    // added, so it stays at 3000 whatever the ground.
    float p[3] = {points.begin()->first, 3000.0f, 0};
    int set = CreateWaypointSet(p);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_GE(set, 0);
    for (auto it = points.begin() + 1; it != points.end(); ++it) {
      int index = AppendWaypoint(set, 0);
      EXPECT_GE(index, 1);
      FlightWaypoint* w = FlightPoint(set, index);
      // AppendWaypoint chooses a place from the points before it, so x and z are overwritten to
      // put the whole route on the line z = 0.
      w->x = it->first;
      w->z = 0;
    }
    int index = 0;
    for (auto& [x, action] : points) FlightPoint(set, index++)->action = action;
    return set;
  }
  // The aircraft stands at z = 0, on the line of the route, so its ground distance to a point is
  // just the difference in x. It needs its brain before tracking, as the steering point is written
  // there.
  AircraftEntity* Plane(int set, int index, float x) {
    AircraftEntity* a = Spawn<AircraftEntity>("P51", x, 0);
    a->AttachBrain(0);
    a->waypointSet = set;
    a->currentWaypoint = index;
    return a;
  }
};

TEST_F(WaypointsTest, TheDefaultWaypointAndNewSets) {
  FlightWaypoint* d = DefaultWaypoint();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FlightPoint(DefaultWaypointSet, 0), d);
  EXPECT_EQ(FlightPoint(DefaultWaypointSet, 1), nullptr);
  EXPECT_FLOAT_EQ(d->x, 100000.0f);
  EXPECT_FLOAT_EQ(d->y, 3000.0f);
  EXPECT_FLOAT_EQ(d->z, 80000.0f);
  EXPECT_FLOAT_EQ(d->targetSpeed, 300.0f);
  EXPECT_EQ(d->pointNumber, 1);
  EXPECT_EQ(d->words[1], 0xFFFF);
  EXPECT_FLOAT_EQ(d->altitude, 1000.0f);
  EXPECT_FLOAT_EQ(d->radius, 10.0f);

  // Low altitudes are taken above the ground (400 x 3.275 < 4990), high ones not.
  GroundHeight = 250.0f;
  float low[3] = {10, 400, 20};
  int set = CreateWaypointSet(low);
  EXPECT_EQ(set, 0);
  EXPECT_FLOAT_EQ(FlightPoint(set, 0)->y, 650.0f);
  EXPECT_FLOAT_EQ(FlightPoint(set, 0)->targetSpeed, 250.0f);
  EXPECT_EQ(FlightPoint(set, 0)->set, 0);
  float high[3] = {10, 2000, 20};
  // 2000 x 3.275 = 6550 is over 4990, so the ground height of 250 is not added.
  EXPECT_EQ(CreateWaypointSet(high), 1);
  EXPECT_FLOAT_EQ(FlightPoint(1, 0)->y, 2000.0f);

  // Appended points: +2000 in x and z, then the line continued; the
  // editor's altitude setting gives the height.
  WaypointServices.editorAltitude = 0.3f;
  EXPECT_EQ(AppendWaypoint(1, 0), 1);
  EXPECT_FLOAT_EQ(FlightPoint(1, 1)->x, 2010.0f);
  EXPECT_FLOAT_EQ(FlightPoint(1, 1)->z, 2020.0f);
  EXPECT_FLOAT_EQ(FlightPoint(1, 1)->y, 3000.0f);
  // Moving point 1 shows that the next one continues the line from the last two points: x = 500 +
  // (500 - 10) = 990 and z = 2020 + (2020 - 20) = 4020.
  FlightPoint(1, 1)->x = 500.0f;
  EXPECT_EQ(AppendWaypoint(1, 0), 2);
  EXPECT_FLOAT_EQ(FlightPoint(1, 2)->x, 990.0f);
  EXPECT_FLOAT_EQ(FlightPoint(1, 2)->z, 4020.0f);
  EXPECT_EQ(AppendWaypoint(1, 1), -1);   // refused
  EXPECT_EQ(AppendWaypoint(5, 0), -1);   // no first point
  EXPECT_EQ(AppendWaypoint(-1, 0), -1);
  for (int i = 3; i < FlightPointsPerSet; ++i) EXPECT_EQ(AppendWaypoint(1, 0), i);
  EXPECT_EQ(AppendWaypoint(1, 0), -1);  // full
  // Sets are handed out in rising order until the table is full. The default waypoint exists all
  // the while and takes none of these numbers.
  for (int s = 2; s < WaypointSetCount; ++s) EXPECT_EQ(CreateWaypointSet(high), s);
  EXPECT_EQ(CreateWaypointSet(high), -1);
}

TEST_F(WaypointsTest, TrackingWrapsButNextOrDefaultLeavesTheRoute) {
  int set = Route({{0, ActionTransit}, {10000, ActionCap}, {20000, ActionTransit}});
  // 100 short of nothing but past the last point at 20000, which is near enough to count as
  // reached, so tracking advances and wraps to point 0.
  AircraftEntity* a = Plane(set, 2, 20100.0f);
  WaypointInfo info{};
  float distance = 0;
  EXPECT_EQ(TrackWaypoint(a, &info, &distance), ActionTransit);  // point 0's action
  EXPECT_EQ(a->currentWaypoint, 0);
  EXPECT_FLOAT_EQ(distance, 100.0f);  // to the point before the advance
  auto* pilot = dynamic_cast<PilotBrain*>(a->controller);
  // The advance shows in the index and the returned action at once, but this call still steers to
  // the point that was just reached.
  EXPECT_FLOAT_EQ(pilot->steerPoint[0], 20000.0f);
  EXPECT_FLOAT_EQ(pilot->targetSpeed, 250.0f);

  a->currentWaypoint = 2;
  EXPECT_EQ(NextWaypointOrDefault(a), ActionTransit);
  EXPECT_EQ(a->waypointSet, DefaultWaypointSet);
  EXPECT_EQ(a->currentWaypoint, 0);

  // A landing point at the end keeps the aircraft on it.
  FlightPoint(set, 2)->action = ActionLand;
  // The set has to be given back, because the call above moved the aircraft to the default set.
  a->waypointSet = set;
  a->currentWaypoint = 2;
  EXPECT_EQ(NextWaypointOrDefault(a), ActionLand);
  EXPECT_EQ(a->waypointSet, set);
  EXPECT_EQ(a->currentWaypoint, 2);
  // Within the route it moves on.
  a->currentWaypoint = 0;
  EXPECT_EQ(NextWaypointOrDefault(a), ActionCap);
  EXPECT_EQ(a->currentWaypoint, 1);
}

TEST_F(WaypointsTest, StrikeAndLandingAltitudes) {
  int set = Route({{0, ActionStrike}, {50000, ActionLand}});
  FlightPoint(set, 0)->y = 900.0f;
  FlightPoint(set, 0)->target = 77;
  FlightPoint(set, 1)->y = 5000.0f;
  // 30000 is far from both points, so neither counts as reached and the index stays where the test
  // puts it.
  AircraftEntity* a = Plane(set, 0, 30000.0f);
  WaypointInfo info{};
  EXPECT_EQ(TrackWaypoint(a, &info, nullptr), ActionStrike);
  // The raised height is written into the stored point, not only into the steering target. That is
  // why it is still 1650 after the action becomes transit.
  EXPECT_FLOAT_EQ(FlightPoint(set, 0)->y, 1650.0f);
  EXPECT_EQ(info.target, 77);
  EXPECT_FLOAT_EQ(info.reals[2], -1.0f);
  FlightPoint(set, 0)->action = ActionTransit;
  TrackWaypoint(a, &info, nullptr);
  EXPECT_FLOAT_EQ(FlightPoint(set, 0)->y, 1650.0f);  // stays raised

  float at[3], speed = 0;
  a->currentWaypoint = 1;
  GetWaypointTarget(a, at, &speed);
  EXPECT_FLOAT_EQ(at[1], 1650.0f);  // landing points are flown at 1650
  EXPECT_FLOAT_EQ(speed, 250.0f);
  // With no set at all the function fills in fixed values, unlike a missing point in a valid set,
  // which leaves the outputs alone.
  a->waypointSet = -1;
  GetWaypointTarget(a, at, &speed);
  EXPECT_FLOAT_EQ(at[0], 0.0f);
  EXPECT_FLOAT_EQ(at[1], 10000.0f);
  EXPECT_FLOAT_EQ(speed, 200.0f);
  a->waypointSet = set;
  a->currentWaypoint = 7;  // missing: untouched
  // A marker value: if the call wrote a height, -5 would be gone.
  at[1] = -5;
  GetWaypointTarget(a, at, &speed);
  EXPECT_FLOAT_EQ(at[1], -5.0f);
}

TEST_F(WaypointsTest, InfoFollowsTheAction) {
  int set = Route({{0, ActionArmedRecon}, {90000, ActionCap}});
  FlightPoint(set, 0)->targetClass = 5;
  FlightPoint(set, 0)->radius = 3000.0f;
  FlightPoint(set, 1)->radius = 1500.0f;
  // Half way between the points, so tracking reports on the chosen point without advancing.
  AircraftEntity* a = Plane(set, 0, 45000.0f);
  WaypointInfo info{};
  EXPECT_EQ(TrackWaypoint(a, &info, nullptr), ActionArmedRecon);
  EXPECT_EQ(info.target, -1);
  EXPECT_EQ(info.targetClass, 5);
  EXPECT_FLOAT_EQ(info.reals[0], -1.0f);
  // For both armed recon and cap this slot carries the radius of the point; the target class is
  // filled in for recon and is 0 for cap.
  EXPECT_FLOAT_EQ(info.reals[2], 3000.0f);
  a->currentWaypoint = 1;
  EXPECT_EQ(TrackWaypoint(a, &info, nullptr), ActionCap);
  EXPECT_EQ(info.targetClass, 0);
  EXPECT_FLOAT_EQ(info.reals[2], 1500.0f);
  EXPECT_EQ(IsWaypointReached(a, 1), 0);
  // The limit is strict: at 399 the point is reached, at exactly 400 it is not. An index without a
  // point reads as not reached.
  a->position[0] = 90000.0f + 399.0f;
  EXPECT_EQ(IsWaypointReached(a, 1), 1);
  a->position[0] = 90000.0f + 400.0f;
  EXPECT_EQ(IsWaypointReached(a, 1), 0);
  EXPECT_EQ(IsWaypointReached(a, -1), 0);
  EXPECT_EQ(IsWaypointReached(a, 5), 0);
}

TEST_F(WaypointsTest, NextAndPreviousKeys) {
  int set = Route({{0, ActionTransit}, {10000, ActionEscort}});
  // The aircraft is far from both points, as these keys move the index whatever the distance.
  AircraftEntity* a = Plane(set, 0, 50000.0f);
  EXPECT_EQ(GoToNextWaypoint(a), ActionEscort);
  EXPECT_EQ(a->currentWaypoint, 1);
  EXPECT_EQ(GoToNextWaypoint(a), ActionNoNextPoint);
  EXPECT_EQ(a->currentWaypoint, 1);
  EXPECT_EQ(GoToPreviousWaypoint(a), ActionTransit);
  EXPECT_EQ(a->currentWaypoint, 0);
  // At the first point the call returns the action of the point it stays on, so the result alone
  // does not tell that nothing moved. Going forward from the last point has a code of its own.
  EXPECT_EQ(GoToPreviousWaypoint(a), ActionTransit);
  EXPECT_EQ(a->currentWaypoint, 0);
}

TEST_F(WaypointsTest, AFullSetEndsAtItsLastPoint) {
  // Set 0 full with 20 points, set 1 right behind it in the table.
  float p[3] = {0, 3000, 0};
  ASSERT_EQ(CreateWaypointSet(p), 0);
  for (int i = 1; i < FlightPointsPerSet; ++i) ASSERT_EQ(AppendWaypoint(0, 0), i);
  float far[3] = {500000, 3000, 0};
  ASSERT_EQ(CreateWaypointSet(far), 1);
  // Gives the neighbouring set an action that set 0 does not have, so a step past the end of set 0
  // would show up as ActionStrike.
  FlightPoint(1, 0)->action = ActionStrike;
  FlightWaypoint* last = FlightPoint(0, FlightPointsPerSet - 1);
  AircraftEntity* a = Plane(0, FlightPointsPerSet - 1, last->x);
  // Appended points run on in z as well as x, so both must match for the aircraft to stand on the
  // last one.
  a->position[2] = last->z;

  EXPECT_EQ(GoToNextWaypoint(a), ActionNoNextPoint);
  EXPECT_EQ(a->currentWaypoint, FlightPointsPerSet - 1);
  EXPECT_EQ(TrackWaypoint(a, nullptr, nullptr), ActionTransit);
  EXPECT_EQ(a->currentWaypoint, 0);  // wrapped within its own set
  a->currentWaypoint = FlightPointsPerSet - 1;
  EXPECT_EQ(NextWaypointOrDefault(a), ActionTransit);
  EXPECT_EQ(a->waypointSet, DefaultWaypointSet);

  // The same for a full vehicle path.
  for (int i = 0; i < VehiclePointsPerSet; ++i) {
    float q[3] = {static_cast<float>(i) * 100, 0, 0};
    ASSERT_EQ(AddVehicleWaypoint(2, q, -1, -1), i);
  }
  // A far-off first point in the next set, so that a read past the end of set 2 would change the
  // destination checked below.
  float q[3] = {99999, 0, 99999};
  ASSERT_EQ(AddVehicleWaypoint(3, q, -1, -1), 0);
  // An index of -1 appends, which a full set refuses. An explicit index one past the end is
  // refused too.
  EXPECT_EQ(AddVehicleWaypoint(2, q, -1, -1), -1);
  EXPECT_EQ(AddVehicleWaypoint(2, q, VehiclePointsPerSet, -1), -1);
  // Points lie 100 apart from 0, so the last is at (VehiclePointsPerSet - 1) x 100 = 9900 and the
  // vehicle starts on it.
  VehicleEntity* v = Spawn<VehicleEntity>("KINGTIGER", 9900, 0);
  v->AttachBrain(1);
  v->waypointSet = 2;
  v->currentWaypoint = VehiclePointsPerSet - 1;
  EXPECT_EQ(FollowVehiclePath(v), ActionStop);
  EXPECT_EQ(v->currentWaypoint, VehiclePointsPerSet - 1);
  EXPECT_FLOAT_EQ(GroundBrainOf(v)->destination[0], 9900.0f);
}

TEST_F(WaypointsTest, AMissingPointIsReportedAndTheDefaultFlown) {
  // Set 3 was never created, so the aircraft has no point of its own. The z of 80000 checked below
  // is that of the default waypoint.
  AircraftEntity* a = Plane(3, 0, 0);
  std::strcpy(a->callSign, "Blue 2");
  WaypointInfo info{};
  EXPECT_EQ(TrackWaypoint(a, &info, nullptr), ActionTransit);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Error!  Waypoint for Blue 2 is not valid.");
  EXPECT_FLOAT_EQ(dynamic_cast<PilotBrain*>(a->controller)->steerPoint[2], 80000.0f);
  // A set number from outside the table reads as missing, not out of bounds.
  a->waypointSet = 4000;
  a->currentWaypoint = -3;
  EXPECT_EQ(TrackWaypoint(a, &info, nullptr), ActionTransit);
  AdvanceWaypointIfReached(a);
  // One message from the first tracking call and one each from the two calls with the bad set and
  // index.
  EXPECT_EQ(Messages.size(), 3u);
  EXPECT_EQ(GoToNextWaypoint(a), ActionNoNextPoint);
}

TEST_F(WaypointsTest, ThePlayerHearsOfANewWaypoint) {
  // Static so that the captureless lambda can reach them, and cleared by hand because they keep
  // their values if the test is run again in one process.
  static int reports;
  static FlightWaypoint* reported;
  reports = 0;
  WaypointServices.radioReportWaypoint = [](AircraftEntity*, FlightWaypoint* p, int) {
    ++reports;
    reported = p;
  };
  int set = Route({{0, ActionTransit}, {10000, ActionTransit}});
  AircraftEntity* a = Plane(set, 0, 100.0f);
  PlayerEntity = a;
  GameTime = 0.5f;  // too early in the flight
  AdvanceWaypointIfReached(a);
  // The time check holds back only the report; the aircraft moves on to the next point all the
  // same.
  EXPECT_EQ(a->currentWaypoint, 1);
  EXPECT_EQ(reports, 0);
  GameTime = 5.0f;
  a->currentWaypoint = 0;
  AdvanceWaypointIfReached(a);
  EXPECT_EQ(reports, 1);
  // The report names the point now being flown to, not the one just reached.
  EXPECT_EQ(reported, FlightPoint(set, 1));
  a->position[0] = 5000.0f;  // not there
  AdvanceWaypointIfReached(a);
  EXPECT_EQ(reports, 1);
  PlayerEntity = nullptr;
  a->position[0] = 10000.0f;
  TrackWaypoint(a, nullptr, nullptr);  // someone else's aircraft: no report
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(a->currentWaypoint, 0);
}

TEST_F(WaypointsTest, VehiclePathsStopAtTheirLastPoint) {
  GroundHeight = 12.0f;
  float first[3] = {0, 500, 0};
  ASSERT_EQ(CreateVehiclePath(first), 0);
  // Without a position the place is worked out: point 1 is one step of 50 from the first, then
  // point 2 is 50 + (50 - 0) = 100.
  EXPECT_EQ(AddVehicleWaypoint(0, nullptr, -1, 7), 1);  // +50 in x and z
  EXPECT_EQ(AddVehicleWaypoint(0, nullptr, -1, 8), 2);  // the line continued
  VehicleWaypoint* p2 = VehiclePoint(0, 2);
  EXPECT_FLOAT_EQ(p2->x, 100.0f);
  EXPECT_FLOAT_EQ(p2->z, 100.0f);
  EXPECT_FLOAT_EQ(p2->y, 12.0f);
  EXPECT_FLOAT_EQ(VehiclePoint(0, 0)->y, 12.0f);  // on the ground whatever was given
  EXPECT_EQ(VehiclePoint(0, 0)->action, ActionContinue);
  EXPECT_EQ(VehiclePoint(0, 1)->action, ActionContinue);
  // Only the last point of the path stops; the ones before it say continue. Point numbers count
  // from 1, so index 2 has number 3.
  EXPECT_EQ(p2->action, ActionStop);
  EXPECT_EQ(p2->pointNumber, 3);
  ASSERT_NE(p2->marker, nullptr);
  // The last argument of AddVehicleWaypoint ends up as the tag of the marker, and the marker
  // points back to its waypoint.
  EXPECT_EQ(p2->marker->missionTag, 8);
  EXPECT_EQ(p2->marker->iconHidden, 0);
  EXPECT_FLOAT_EQ(p2->marker->position[0], 100.0f);
  EXPECT_EQ(p2->marker->routePoint, p2);
  EXPECT_EQ(AddVehicleWaypoint(-1, first, -1, -1), -1);
  EXPECT_EQ(AddVehicleWaypoint(5, nullptr, -1, -1), -1);  // no first point to go on from

  VehicleEntity* v = Spawn<VehicleEntity>("KINGTIGER", 0, 0);
  v->AttachBrain(1);
  v->waypointSet = 0;
  v->currentWaypoint = 0;
  EXPECT_EQ(FollowVehiclePath(v), ActionContinue);  // reached point 0: on to 1
  EXPECT_EQ(v->currentWaypoint, 1);
  v->position[0] = v->position[2] = 100.0f;
  v->currentWaypoint = 2;
  EXPECT_TRUE(VehicleWaypointReached(v));
  EXPECT_EQ(FollowVehiclePath(v), ActionStop);
  EXPECT_EQ(v->currentWaypoint, 2);  // stays at the end
  // A last point set to continue by other code: driven again from point 0.
  p2->action = ActionContinue;
  EXPECT_EQ(FollowVehiclePath(v), ActionContinue);
  EXPECT_EQ(v->currentWaypoint, 0);
  EXPECT_FLOAT_EQ(GroundBrainOf(v)->destination[0], 0.0f);
  // Set 9 has no points, which gives a result of its own instead of a stop.
  v->waypointSet = 9;
  EXPECT_EQ(FollowVehiclePath(v), ActionNoPath);
  EXPECT_FALSE(VehicleWaypointReached(v));
}

TEST_F(WaypointsTest, MarkersBySetAndTheirLinks) {
  float p[3] = {10, 0, 10};
  ASSERT_EQ(AddVehicleWaypoint(0, p, -1, -1), 0);
  ASSERT_EQ(AddVehicleWaypoint(1, p, -1, -1), 0);
  ASSERT_EQ(AddVehicleWaypoint(6, p, -1, -1), 0);
  ASSERT_EQ(AddVehicleWaypoint(7, p, -1, -1), 0);
  // Of the sets tried here, the even ones get friendly markers and the odd ones enemy markers.
  EXPECT_STREQ(VehiclePoint(0, 0)->marker->type->name, "WPMARKFRIEND");
  EXPECT_STREQ(VehiclePoint(1, 0)->marker->type->name, "WPMARKENEMY");
  EXPECT_STREQ(VehiclePoint(6, 0)->marker->type->name, "WPMARKFRIEND");
  EXPECT_STREQ(VehiclePoint(7, 0)->marker->type->name, "WPMARKENEMY");

  // Moving the marker moves the point; deleting it unlinks the point.
  MarkerEntity* m = VehiclePoint(1, 0)->marker;
  m->position[0] = 777.0f;
  // Writing the position alone does not move the waypoint; the marker's callback carries the new
  // place over.
  m->moved(m);
  EXPECT_FLOAT_EQ(VehiclePoint(1, 0)->x, 777.0f);
  DeleteMarkerEntity(m);
  EXPECT_EQ(VehiclePoint(1, 0)->marker, nullptr);

  int markers = 0;
  for (SimEntity* e = FirstMarkerEntity(); e; e = NextMarkerEntity()) ++markers;
  // Four were made and one deleted. Freeing the points then removes the remaining markers with
  // them.
  EXPECT_EQ(markers, 3);
  FreeVehicleWaypoints();
  EXPECT_EQ(FirstMarkerEntity(), nullptr);
  for (int s : {0, 1, 6, 7}) EXPECT_EQ(VehiclePoint(s, 0), nullptr);

  // The dispatcher's waypoint check reads the tables.
  int set = Route({{0, ActionTransit}, {100, ActionTransit}});
  AircraftEntity* a = Plane(set, 0, 0);
  EXPECT_EQ(WorldEventHooks.waypointSlotOccupied(a, 1), 1);
  EXPECT_EQ(WorldEventHooks.waypointSlotOccupied(a, 2), 0);
  // Clears the created sets but keeps the default waypoint, so aircraft still have a point to fall
  // back on.
  FreeFlightWaypoints();
  EXPECT_EQ(FlightPoint(set, 0), nullptr);
  EXPECT_NE(DefaultWaypoint(), nullptr);
}

TEST_F(WaypointsTest, TheRegistrysEndUnlinksThePoints) {
  float p[3] = {10, 0, 10};
  ASSERT_EQ(AddVehicleWaypoint(2, p, -1, -1), 0);
  ASSERT_NE(VehiclePoint(2, 0)->marker, nullptr);
  // The order matters: the registry goes first while the point still holds a marker pointer, which
  // must be cleared before FreeVehicleWaypoints goes through the points.
  DestroyEntityRegistry();  // the end of a flight destroys the markers
  EXPECT_EQ(VehiclePoint(2, 0)->marker, nullptr);
  FreeVehicleWaypoints();  // so clearing the world later touches no freed marker
  EXPECT_EQ(VehiclePoint(2, 0), nullptr);
  // Made again so that the fixture's TearDown runs with a registry in place, as it does after the
  // other tests.
  ASSERT_EQ(CreateEntityRegistry(), 1);
}

}  // namespace
