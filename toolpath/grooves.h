// The Lines pattern: each row is cut as grooves, one per run of pixels to
// cut, whose width follows each pixel's darkness (params::GrooveLaw gives the
// Z per brightness). The plan sizes the program from here, the writer lays
// out the text, and the estimate, the coverage and the preview follow the
// same moves.
//
// Contract:
// - Rows, step, origin and serpentine order are those of the dots. A run is
//   a longest stretch of neighbouring pixels of a row, in the row's cutting
//   order, whose brightness the plan machines, in the picture as cut
//   (Plan::Cut: the light greys decided dot by dot), which is the picture
//   every function here is given.
// - The tool rapids at the clearance height to the run's start, plunges at
//   the feed to the first pixel's Z, feeds at that Z to the first pixel's
//   centre, on through every pixel's centre at its Z (the depth linear in
//   between), on at the last pixel's Z to the run's end, and rapids back up
//   to the clearance height.
// - A groove's end is a half cone: its top a half disc of the groove's width
//   w. The run's start lies GrooveEndReach(w, step) = step / 2 - pi w / 8
//   before the first pixel's centre (pi w / 8 inside its outer edge; the
//   end as far past the last pixel's centre), so that the half disc and the groove on to the centre
//   cover w x step / 2 of the pixel, as half a pixel inside a run does: every pixel's covered share
//   is w / step wherever the depth is even. The half disc reaches 0.11 w past the edge, into the
//   uncut neighbour.
// - The lines of a run of n pixels, every number in F4 form:
//     "G0 X" start " Y" y
//     ["G0 Z" approach]            (with the rapid approach)
//     "G1 Z" z of the first pixel
//     "G1 X" x " Z" z              (one per pixel)
//     "G1 X" end
//     "G0 Z" clearance
//   n + 4 lines (n + 5 with the approach), each under 40 characters for any
//   position below 10^11. The run's start and end are written from their
//   ten-thousandths (GrooveStart, GrooveEnd).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

class ProgramBuffer;

// How far from its end pixel's centre a groove of `width` starts or ends,
// for pixels `step` apart.
inline double GrooveEndReach(double width, double step) {
  return step / 2 - std::numbers::pi * width / 8;
}

struct RunPixel {
  int column;
  int brightness;  // after any inversion
};

// Calls f(y, run) for every run of row y (a std::vector<RunPixel> in cutting
// order), `scratch` holding it.
template <typename F>
void ForEachRunOfRow(const Plan& plan, const picture::Raster& picture, int y,
                     std::vector<RunPixel>& scratch, F&& f) {
  const std::uint8_t* row = picture.row(y);
  const int w = picture.width();
  const bool leftToRight = y % 2 == 0;
  scratch.clear();
  for (int i = 0; i < w; ++i) {
    const int x = leftToRight ? i : w - 1 - i;
    const int b = plan.CutBrightness(row + 3 * static_cast<std::size_t>(x));
    if (plan.machined[static_cast<std::size_t>(b)]) {
      scratch.push_back({x, b});
    } else if (!scratch.empty()) {
      f(y, scratch);
      scratch.clear();
    }
  }
  if (!scratch.empty()) f(y, scratch);
}

// Ten-thousandths of `v`, rounded half up: the four decimals the program
// writes of a position. Beyond what the check lets through (and for a
// position that is not a number) it saturates rather than overflow.
inline std::int64_t TenThousandths(double v) {
  constexpr double kLimit = 1e18;
  const double n = std::floor(v * 10000 + 0.5);
  if (!(n > -kLimit)) return static_cast<std::int64_t>(-kLimit);
  if (!(n < kLimit)) return static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(n);
}

// Where a run's groove starts and ends along X, in ten-thousandths: the
// reach from its end pixel's centre, both to four decimals, so that the
// program writes this very number. `x` the run's first (last) pixel's X,
// `b` its brightness, `y` its row.
inline std::int64_t GrooveStart(const Plan& plan, double x, int b, int y) {
  const std::int64_t reach = TenThousandths(
      GrooveEndReach(plan.holeDiameter[static_cast<std::size_t>(b)], plan.values.step));
  return y % 2 == 0 ? TenThousandths(x) - reach : TenThousandths(x) + reach;
}
inline std::int64_t GrooveEnd(const Plan& plan, double x, int b, int y) {
  const std::int64_t reach = TenThousandths(
      GrooveEndReach(plan.holeDiameter[static_cast<std::size_t>(b)], plan.values.step));
  return y % 2 == 0 ? TenThousandths(x) + reach : TenThousandths(x) - reach;
}
// The same as a length.
inline double GrooveStartX(const Plan& plan, double x, int b, int y) {
  return static_cast<double>(GrooveStart(plan, x, b, y)) / 10000;
}
inline double GrooveEndX(const Plan& plan, double x, int b, int y) {
  return static_cast<double>(GrooveEnd(plan, x, b, y)) / 10000;
}

// The lines and bytes of every run's text.
struct GrooveSize {
  std::int64_t lines = 0;
  std::int64_t bytes = 0;
  std::int64_t runs = 0;
};
GrooveSize SizeGrooves(const Plan& plan, const picture::Raster& picture);

// Writes every run's text; stops early once the buffer's sink failed.
void WriteGrooves(const Plan& plan, const picture::Raster& picture, ProgramBuffer& out);

}  // namespace toolpath
