// The motion planner's junctions against times worked by hand from the model
// in toolpath/motion.h: a straight chain, right angles, a reversal, the axes'
// limits along a diagonal, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "toolpath/motion.h"

namespace {

struct Target {
  bool rapid;
  double x, y, z;
  double feed = 0;  // per minute, for a feed
};

// Rest to rest over `length` at speed v with acceleration a.
double RestToRest(double length, double v, double a) {
  return length >= v * v / a ? length / v + v / a : 2 * std::sqrt(length / a);
}

// The same, leaving at speed v1 squared, for a move too short to cruise.
double Triangle(double length, double a, double v12) {
  const double peak = std::sqrt(a * length + v12 / 2);
  return (2 * peak - std::sqrt(v12)) / a;
}

// The default machine: XY 50 mm/s at 200 mm/s^2, Z 16.667 mm/s at 100.
// A right angle in XY: the turn's direction is (-1, 1) / sqrt(2), so each
// axis' 200 allows 200 sqrt(2); s = sin(45 degrees); v^2 = a d s / (1 - s).
const double kS45 = std::sqrt(0.5);
const double kXYCorner2 = 200 * std::sqrt(2.0) * 0.01 * kS45 / (1 - kS45);
// From X to Z: Z's 100 limits the turn to 100 sqrt(2).
const double kXZCorner2 = 100 * std::sqrt(2.0) * 0.01 * kS45 / (1 - kS45);

TEST(Motion, JunctionsWorkedByHand) {
  struct Case {
    const char* name;
    double deviation;
    std::vector<Target> moves;  // from (0, 0, 0)
    double seconds;
  };
  const std::vector<Case> cases = {
      {"one move", 0.01, {{true, 100, 0, 0}}, RestToRest(100, 50, 200)},
      // Two 10 mm feeds straight on take what one 20 mm feed takes.
      {"straight chain",
       0.01,
       {{false, 10, 0, 0, 600}, {false, 20, 0, 0, 600}},
       RestToRest(20, 10, 200)},
      // A hundred short steps of one groove: still one move.
      {"straight chain of 100", 0.01,
       [] {
         std::vector<Target> moves;
         for (int i = 1; i <= 100; ++i) moves.push_back({false, 0.1 * i, 0, 0, 600});
         return moves;
       }(),
       RestToRest(10, 10, 200)},
      // 10 mm in X then 10 mm in Y, neither reaching the rapid rate: each a
      // triangle between rest and the corner's speed.
      {"right angle",
       0.01,
       {{true, 10, 0, 0}, {true, 10, 10, 0}},
       2 * Triangle(10, 200, kXYCorner2)},
      {"right angle, deviation 0",
       0,
       {{true, 10, 0, 0}, {true, 10, 10, 0}},
       2 * RestToRest(10, 50, 200)},
      {"right angle into Z",
       0.01,
       {{true, 10, 0, 0}, {true, 10, 0, -2}},
       Triangle(10, 200, kXZCorner2) + Triangle(2, 100, kXZCorner2)},
      {"reversal", 0.01, {{true, 10, 0, 0}, {true, 0, 0, 0}}, 2 * RestToRest(10, 50, 200)},
      // A diagonal: each axis may take its rate and its acceleration, so the
      // move goes sqrt(2) times as fast as either axis alone.
      {"diagonal",
       0.01,
       {{true, 100, 100, 0}},
       RestToRest(100 * std::sqrt(2.0), 50 * std::sqrt(2.0), 200 * std::sqrt(2.0))},
      // A feed above an axis' rate is held to it: Z at 1000 mm/min.
      {"feed above the rate", 0.01, {{false, 0, 0, -10, 6000}}, RestToRest(10, 1000 / 60.0, 100)},
  };
  for (const Case& c : cases) {
    params::Machine machine;
    machine.junctionDeviation = c.deviation;
    toolpath::MotionTimer timer(machine, 0, 0, 0);
    for (const Target& t : c.moves) {
      if (t.rapid) {
        timer.Rapid(t.x, t.y, t.z);
      } else {
        timer.Feed(t.x, t.y, t.z, t.feed);
      }
    }
    EXPECT_NEAR(timer.Seconds(), c.seconds, 1e-9) << c.name;
  }
}

// A right angle through which the machine would carry speed, with the
// controller made to wait between: two moves from rest to rest, and the
// dwell on top.
TEST(Motion, AStopEndsTheMovesAtRest) {
  toolpath::MotionTimer timer(params::Machine{}, 0, 0, 0);
  timer.Rapid(10, 0, 0);
  timer.Dwell(1.5);
  timer.Rapid(10, 10, 0);
  timer.Stop();
  timer.Rapid(10, 10, 0);  // nowhere: no time
  EXPECT_NEAR(timer.Seconds(), 2 * RestToRest(10, 50, 200) + 1.5, 1e-12);
}

// Speed carried into a short move must still be braked within it and the
// moves after it: a long rapid straight into two short ones ends at rest.
TEST(Motion, LookAheadBrakesForTheEnd) {
  toolpath::MotionTimer timer(params::Machine{}, 0, 0, 0);
  timer.Rapid(100, 0, 0);
  timer.Rapid(100.5, 0, 0);
  timer.Rapid(101, 0, 0);
  EXPECT_NEAR(timer.Seconds(), RestToRest(101, 50, 200), 1e-9);
}

TEST(Motion, AMachineThatCannotMoveTakesForever) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    params::Machine machine;
    double feed;
  };
  for (const Case& c :
       {Case{{3000, 0, 200, 100, 0.01}, 200}, Case{{3000, 1000, 200, 0, 0.01}, 200}, Case{{}, 0}}) {
    toolpath::MotionTimer timer(c.machine, 0, 0, 0);
    timer.Feed(0, 0, -1, c.feed);
    EXPECT_EQ(timer.Seconds(), inf);
  }
}

}  // namespace
