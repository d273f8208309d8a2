// The time a controller takes to run a stream of straight moves, planned the
// way GRBL 1.1's planner plans them: a program is mostly short moves joined
// at corners, and how fast the machine gets through each corner decides the
// time far more than the rates do.
//
// The model:
// - Each move goes in a straight line from where the last one ended to its
//   target. Its nominal speed is, for a rapid, the fastest speed at which no
//   axis exceeds its rate along the move's direction (an axis' rate divided
//   by its share of the direction, the least of those); for a feed, its feed
//   capped the same way. Its acceleration is the axes' accelerations limited
//   the same way. X and Y each have the XY figures, Z the Z figures.
// - A move of length 0 is no move: it takes no time and makes no corner.
// - The speed through a junction of two moves is at most the slower of their
//   nominal speeds, and at most sqrt(a d s / (1 - s)): s is the sine of half
//   the angle between the reversed first direction and the second (1 for a
//   straight on, 0 for a reversal), d the junction deviation, a the axes'
//   accelerations limited along the junction's direction (the second
//   direction minus the first). A straight on has no such limit; a reversal,
//   or any corner with d = 0, stops.
// - Look-ahead over the whole stream: each move's entry speed is the highest
//   that its junction allows, that the moves before it can reach accelerating
//   at their accelerations, and from which the moves after it can still brake
//   for every later junction and for the end. The machine starts at rest and
//   ends at rest. Each move then accelerates, cruises at its nominal speed and
//   brakes (a trapezoid), or, too short for that, accelerates and brakes (a
//   triangle).
// - Stop() is where the controller waits for the moves so far to finish (a
//   dwell, a spindle start or stop, the end of the program): those moves end
//   at rest, and the next starts from rest. Dwell adds its seconds.
// - A rate, an acceleration or a feed of 0 or less (or not a finite number)
//   on a move makes the time infinite.
//
// Contract: exact for the model (sums in long double) while no more than
// kLookAheadMoves moves wait for the look-ahead to settle their speeds; past
// that the oldest is timed as if the stream ended there, slower but never
// faster than the model (no program of this tool comes near). Memory is that
// window, however long the stream.
#pragma once

#include <cstddef>
#include <vector>

#include "params/machine.h"

namespace toolpath {

// Moves that may wait for the look-ahead at once.
inline constexpr std::size_t kLookAheadMoves = 4096;

class MotionTimer {
 public:
  // The machine at rest at (x, y, z).
  MotionTimer(const params::Machine& machine, double x, double y, double z);

  // A G0 to (x, y, z).
  void Rapid(double x, double y, double z) { Add(x, y, z, 0); }
  // A G1 to (x, y, z) at `feedPerMinute`.
  void Feed(double x, double y, double z, double feedPerMinute) {
    Add(x, y, z, feedPerMinute > 0 ? feedPerMinute / 60 : -1);
  }
  // The controller lets the moves so far finish.
  void Stop();
  // It waits `seconds` after they finish.
  void Dwell(double seconds);

  // The time so far, with the moves so far finished; infinite when a move
  // could not be made.
  double Seconds();

 private:
  struct Block {
    double length;
    double inverseAcceleration;
    double nominal;  // speed
    double inverseNominal;
    double maxEntry2;   // squared speeds from here on
    double entry2;      // the most from which the moves after it can brake
    double brakeReach;  // 2 x acceleration x length
  };
  // Speed 0: a rapid; below 0: a feed that cannot move.
  void Add(double x, double y, double z, double speed);
  void Settle(std::size_t end);  // times the blocks before `end`

  double rate_[3];
  double accel_[3];
  double deviation_;
  double at_[3];
  double rightAngle2_[3][3];    // squared speed through a right angle between two axes
  double unit_[3] = {0, 0, 0};  // direction of the last move
  int axis_ = -1;               // the axis it went along; -1 for more than one
  bool moving_ = false;         // a move before the next one's junction
  double lastNominal_ = 0;
  std::vector<Block> waiting_;
  std::size_t first_ = 0;              // first block not yet timed
  double entry_ = 0;                   // the squared speed the first block not yet timed starts at
  double entrySpeed_ = 0;              // and its root
  double inverted_[4] = {0, 0, 0, 0};  // the last nominal and acceleration, and their inverses
  long double seconds_ = 0;
  bool infinite_ = false;
};

}  // namespace toolpath
