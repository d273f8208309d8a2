// How much of each picture pixel the cut darkens: the share of the pixel's
// step x step square that the holes of the plan cover, and the tone error
// that follows from it.
//
// Contract:
// - Every plunged pixel leaves a round hole of the plan's top diameter for its
//   brightness (Plan::holeDiameter, from the Z as written), centred on the
//   pixel's centre; the centres lie on the lattice of pitch `step` (the
//   printed X and Y differ from it by less than half their last digit).
//   Overlapping holes count once; a hole may reach any number of pixels away.
// - A pixel's coverage is the sum of the exact areas that each hole reaching
//   into its square covers there (closed forms of a disc clipped to a
//   square), less the parts that two or more holes cover at once, which are
//   counted on a grid of kCoverageSamples x kCoverageSamples points of the
//   square. So it is exact (to rounding) wherever no two holes overlap inside
//   the square, and otherwise off by at most the counting error of the
//   overlap: a few thousandths of the square for the usual lens between two
//   neighbours (the sum over a picture of two overlapping holes is within
//   0.2% of two discs less their lens).
// - With the Lines pattern a pixel's coverage is the share of its square
//   that the grooves cover (toolpath/grooves.h): each groove's top width
//   linear along X between the written points of its moves, a half disc of
//   its width at each end (the part past the end pixel's edge counted in the
//   neighbour), exact; a groove is taken to stay within its row's band.
// - Which brightnesses occur is the plan's survey (Plan::brightnessCounts);
//   the picture itself is read only for where each brightness is, and its
//   dots as the plan cuts them (Plan::Cut).
// - Rows are computed top to bottom and handed to the caller one at a time,
//   so memory does not grow with the picture (tables per brightness and
//   neighbour, at most about 12 MB of them, and a few rows per band). Large
//   pictures are computed in bands on all processors (ToneError, the
//   preview).
// - `cancel`, when given, is read between bands of rows; once it is true the
//   computation stops and reports that it did not finish.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <span>

#include "picture/bands.h"
#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

inline constexpr int kCoverageSamples = 32;

// The share (0 to 1) of a square of side `side` that a disc of `diameter`
// centred in it covers, exactly.
double CentredDiscShare(double diameter, double side);

// Computes the coverage of every pixel of `picture` (the picture `plan` was
// made for) in `bands` bands of rows computed at once, one thread each (one
// band runs on the caller's thread alone): `sink` receives each row's
// coverage, 0 to 1 per pixel, left to right. It is called from the bands'
// threads (never twice at once for one band), each band's rows in order.
// Nothing is shared between the calls of different bands but what the caller
// shares. False when cancelled.
inline constexpr unsigned kMaxCoverageBands = picture::kMaxBands;
using BandRowSink = std::function<void(int band, int y, std::span<const float> coverage)>;
bool ComputeCoverageInBands(const Plan& plan, const picture::Raster& picture, int bands,
                            const BandRowSink& sink, const std::atomic<bool>* cancel = nullptr);

// The same for the rows of `ranges` only: range i is computed on a thread
// of its own as band i (the first on the caller's thread), its rows in
// order, all of them on one set of tables. Ranges may overlap (a row in two
// of them is computed in each, alike) and are clipped to the picture.
struct CoverageRows {
  int from = 0;  // the first row
  int to = 0;    // one past the last
};
bool ComputeCoverageOfRows(const Plan& plan, const picture::Raster& picture,
                           std::span<const CoverageRows> ranges, const BandRowSink& sink,
                           const std::atomic<bool>* cancel = nullptr);

// The bands worth using on this machine for `picture`: one per processor (at
// most kMaxCoverageBands), one for a small picture.
int CoverageBandCount(const picture::Raster& picture);

// How far the cut's tone is from the picture's, each 0 to 1, a pixel's
// darkness being 1 - b / 765 of its brightness b after any inversion in the
// picture the cut aims at (`picture`, not the dots as cut):
// - seen: the coverage and the darkness both blurred with a Gaussian of one
//   dot's standard deviation (cut off at three, and renormalised over the
//   dots inside the picture at its edges), then the mean over all pixels of
//   their absolute difference. The tone as seen from where single dots run
//   together, so that marks spread to the right mean are not counted
//   against, and a tone that is off over an area is.
// - dot: the mean over all pixels of |coverage - darkness|, dot by dot.
// Nothing when cancelled.
struct ToneErrors {
  double seen = 0;
  double dot = 0;
};
std::optional<ToneErrors> MeasureTone(const Plan& plan, const picture::Raster& picture,
                                      const std::atomic<bool>* cancel = nullptr);

// The seen tone error alone.
std::optional<double> ToneError(const Plan& plan, const picture::Raster& picture,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace toolpath
