// The machining time of a plan's program, estimated from the plan without
// writing the program.
//
// The time model:
// - The program's own coordinates and feed are used as written: X, Y and Z
//   rounded to four decimals, the feed to two.
// - The tool starts at the start position at the retract height, where the
//   program's first two moves bring it; then it follows the program move by
//   move to its last line.
// - Every move starts and ends at rest. A move of length L at rate v with
//   acceleration a takes L / v + v / a when L >= v^2 / a (it reaches v), else
//   2 x sqrt(L / a) (it accelerates half way and brakes the other half).
// - G0 moves in X and Y run at the rapid XY rate with the XY acceleration, over
//   their straight length; G0 moves in Z at the rapid Z rate with the Z
//   acceleration; G1 moves (the plunges, in Z) at the program's feed with the
//   Z acceleration. Rates are per minute, accelerations per second squared,
//   both in the job's units.
// - A move of length 0 takes no time.
// - With a rapid approach height, each plunge starts with a G0 Z down to it
//   from the clearance height and feeds from there; with the spindle started
//   by the program, its dwell (G4 P) adds its seconds.
// A rate or acceleration of 0 or less, or a feed of 0 or less with a plunge to
// make, gives an infinite time.
//
// Contract: exact for the model (sums in long double); the picture is read
// once, row by row, as the plan cuts it (Plan::Cut); `cancel`, when given, is read between bands of
// rows and stops the estimate, which then gives nothing.
#pragma once

#include <atomic>
#include <optional>

#include "params/machine.h"
#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

// Seconds that a move of `length` takes from rest to rest at `ratePerMinute`
// with `acceleration` (per second squared).
double MoveSeconds(double length, double ratePerMinute, double acceleration);

// Seconds the program of `plan` on `picture` takes on `machine`.
std::optional<double> EstimateSeconds(const Plan& plan, const picture::Raster& picture,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace toolpath
