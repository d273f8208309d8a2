// The job's figures: what the program will be and do, from the plan alone.
//
// Contract:
// - Every figure is exact for the plan: the counts are the program's, the
//   lowest Z is the lowest Z that a plunge of the program reaches as written,
//   the tone error and the time are those of toolpath/coverage.h and
//   toolpath/estimate.h.
// - FigureLines gives one "Name: value" line per figure, in a fixed order and
//   form that scripts can read:
//     Plunges: N                                (with Lines: the runs, one plunge each)
//     Lines: N
//     Bytes: N
//     Lowest Z: <number, four decimals> mm|in   ("Lowest Z: none" with no plunge)
//     Finished size: <W> x <H> mm|in            (with the cutter, four decimals)
//     Step: <number, four decimals> mm|in
//     Tone error: <0..1, three decimals>
//     Dot error: <0..1, three decimals>
//     Estimated time: H:MM:SS (<seconds, one decimal> s)
//   A time that cannot be stated (DurationStated) reads "Estimated time:
//   unknown".
// - "Tone error" is the tone as seen (ToneErrors::seen in
//   toolpath/coverage.h): the covered share and the darkness (1 - b / 765,
//   after any inversion) both blurred with a Gaussian of one dot's standard
//   deviation, then the mean absolute difference over all pixels. "Dot
//   error" is the mean of |covered share - darkness| dot by dot, which also
//   counts against light greys whose marks are spread to the right mean.
// - `cancel` as in toolpath/coverage.h: nothing once it is true.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "params/machine.h"
#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

struct Figures {
  std::int64_t plunges = 0;       // machined pixels; with Lines, runs
  std::int64_t lines = 0;         // lines of the program
  std::int64_t bytes = 0;         // bytes of the program file
  std::optional<double> lowestZ;  // as written; nothing when no pixel is plunged
  double finishedWidth = 0;       // the picture's size on the work with the cutter
  double finishedHeight = 0;
  double step = 0;
  double toneError = 0;  // 0 to 1, as seen
  double dotError = 0;   // 0 to 1, dot by dot
  double seconds = 0;    // estimated machining time; infinite when unknown
  bool inches = false;   // units of the lengths
};

std::optional<Figures> ComputeFigures(const Plan& plan, const picture::Raster& picture,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel = nullptr);

// Whether a time can be told in whole seconds: a number from 0 up to 2^53 s,
// below which every whole second is a double. An infinite time (a machine
// figure of 0) or one past that (a rate of 1e-300) is unknown.
inline bool DurationStated(double seconds) { return seconds >= 0 && seconds < 0x1p53; }

// "H:MM:SS", the seconds rounded to the nearest whole; hours are not wrapped.
// "unknown" for a time that cannot be stated.
std::string DurationText(double seconds);

std::vector<std::string> FigureLines(const Figures& figures);

}  // namespace toolpath
