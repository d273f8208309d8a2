// The machining time of a plan's program, estimated from the plan without
// writing the program.
//
// The time model:
// - The program's own moves (toolpath/moves.h), with its coordinates and feed
//   as written: X, Y and Z rounded to four decimals, the feed to two.
// - The tool starts at the start position at the retract height, where the
//   program's first two moves bring it; then it follows the program move by
//   move to its last line.
// - The moves are planned as GRBL 1.1's planner plans them
//   (toolpath/motion.h): each move's rate and acceleration are the axes'
//   figures limited along its direction (G0 at the rapid rates, G1 at the
//   program's feed), the speed through each corner follows the junction
//   deviation, and look-ahead over the whole program makes each move's entry
//   speed the highest from which the machine can still brake where it must.
//   Each move is then a trapezoid, or a triangle when too short to cruise.
//   Rates are per minute, accelerations per second squared, the junction
//   deviation a length, all in the job's units.
// - Two moves straight on (a rapid down to the approach height and the
//   plunge after it) keep their speed; a plunge and the rapid back up stop
//   between them; an XY rapid and a Z move turn a right angle, at a speed
//   the junction deviation sets (0: a stop).
// - With the spindle started by the program, the controller waits for it:
//   the dwell (G4 P) adds its seconds; M3 and M5 take none.
// A rate or acceleration of 0 or less, or a feed of 0 or less with a move to
// make at it, gives an infinite time.
//
// Contract: exact for the model (sums in long double); the picture is read
// row by row, as the plan cuts it (Plan::Cut); `cancel`, when given, is read
// between bands of rows and stops the estimate, which then gives nothing.
// A large Dots program is planned in pieces on several threads: the bottom
// of every plunge is a reversal, where the planner stops the machine, so the
// program splits there into pieces that do not affect each other's times.
// Only the order of the sums differs from planning it in one piece.
#pragma once

#include <atomic>
#include <optional>

#include "params/machine.h"
#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

// Seconds that a single move of `length` takes from rest to rest at
// `ratePerMinute` with `acceleration` (per second squared): L / v + v / a when
// L >= v^2 / a (it reaches v), else 2 x sqrt(L / a).
double MoveSeconds(double length, double ratePerMinute, double acceleration);

// Seconds the program of `plan` on `picture` takes on `machine`.
std::optional<double> EstimateSeconds(const Plan& plan, const picture::Raster& picture,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel = nullptr);

// The same in `pieces` pieces (one each on a thread of its own) where the
// program splits at its plunges, else in one; what EstimateSeconds does for
// a large program.
std::optional<double> EstimateSecondsInPieces(const Plan& plan, const picture::Raster& picture,
                                              const params::Machine& machine, int pieces,
                                              const std::atomic<bool>* cancel = nullptr);

}  // namespace toolpath
