/*
 * Turns a job's inputs into cut geometry: the dot grid, the pitch between pixel centres, a V
 * tool's hole width, and the depth laws that map a pixel's brightness to a plunge Z. MakeDepthLaw
 * picks one law; the run then calls DepthFor per pixel with a DepthFrame. For greys too light for
 * their own hole, MarkShare gives the share of dots that carry the mark depth.
 */
#include "params/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "params/number_text.h"

namespace params {

DotGrid DotsFor(int pictureWidth, int pictureHeight, int dots, bool widthSpecified) {
  // A zero or negative dot count, or an empty picture, keeps the picture's own pixel size.
  if (dots <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {pictureWidth, pictureHeight};
  const std::int64_t chosen = widthSpecified ? pictureWidth : pictureHeight;
  const std::int64_t other = widthSpecified ? pictureHeight : pictureWidth;
  // Rounds dots x other / chosen half up in integers: a 4 x 3 picture with 2 dots across the width
  // gives (2x2x3 + 4) / (2x4) = 2, for an exact 1.5.
  const std::int64_t across = std::max<std::int64_t>(1, (2 * dots * other + chosen) / (2 * chosen));
  return widthSpecified ? DotGrid{dots, across} : DotGrid{across, dots};
}

double Step(double dimension, double toolDiameter, int pixelsAlongSide) {
  return (dimension - toolDiameter) / pixelsAlongSide;
}

double HoleDiameter(double depth, double toolEndDiameter, double vAngle) {
  if (!(depth > 0)) return 0;
  return toolEndDiameter + 2 * depth * TanDegrees(vAngle * 0.5);
}

// Example: step 1, tip 0.2 and a 90 degree V (tan 45 = 1) give 1.128 - 0.2 = 0.928 below the
// surface.
ClassicLaw::ClassicLaw(const CutInputs& in)
    : fullPlungeDepth_(static_cast<double>((1.128L * in.step - in.toolEndDiameter) /
                                           static_cast<long double>(TanDegrees(in.vAngle * 0.5)))) {
}

std::optional<double> ClassicLaw::DepthFor(int b, const DepthFrame& frame) const {
  // The scale uses the survey's maximum before inversion, so with inversion on
  // some pixels may come out above the work surface; they are still cut.
  const double depthPerUnit = std::fabs(fullPlungeDepth_ / frame.surveyMax);
  // b = 0 lands at lowestZ and b = surveyMax at workZ; with a full plunge of 0.928 and surveyMax
  // 765, each unit of brightness lifts Z by about 0.0012.
  const double lowestZ = frame.workZ - fullPlungeDepth_;
  const double z = b == kWhiteBrightness ? frame.clearanceZ : b * depthPerUnit + lowestZ;
  // White was sent to the clearance height so that this same test drops it, along with any grey
  // whose Z lands exactly there.
  if (std::isnan(z) || z == frame.clearanceZ) return std::nullopt;
  return z;
}

TrueToneLaw::TrueToneLaw(const CutInputs& inputs)
    : in_(inputs),
      tangent_(TanDegrees(inputs.vAngle * 0.5)),
      minimumMark_(inputs.minimumMark > 0 ? inputs.minimumMark
                   : inputs.inches        ? kMinimumMarkIn
                                          : kMinimumMarkMm) {}

double TrueToneLaw::Coverage(double diameter) const {
  const double s = in_.step;
  const double r = diameter / 2;
  if (!(diameter > 0)) return 0;
  // A disc no wider than the step touches no neighbour: a hole one step wide covers pi / 4, about
  // 0.785.
  if (diameter <= s) return std::numbers::pi * r * r / (s * s);
  if (diameter >= std::numbers::sqrt2 * s) return 1;
  // The lens a disc shares with each of its four neighbours belongs half to
  // each; below sqrt(2) x step no three discs meet.
  const double lens = 2 * r * r * std::acos(s / (2 * r)) - (s / 2) * std::sqrt(4 * r * r - s * s);
  // Each disc has four lenses, half of each its own, so its area loses two whole lenses.
  return (std::numbers::pi * r * r - 2 * lens) / (s * s);
}

double TrueToneLaw::DiameterFor(double darkness) const {
  // Coverage rises monotonically from 0 to 1 over [0, sqrt(2) x step].
  double low = 0;
  double high = std::numbers::sqrt2 * in_.step;
  if (!(darkness < 1)) return high;
  const double tolerance = 1e-9 * in_.step;
  // Bisection on the rising Coverage: each pass halves the interval, about 31 passes from sqrt(2)
  // x step down to 1e-9 x step. A zero step leaves the interval empty and returns 0.
  while (high - low > tolerance) {
    const double mid = (low + high) / 2;
    (Coverage(mid) < darkness ? low : high) = mid;
  }
  return (low + high) / 2;
}

double TrueToneLaw::DepthOf(double diameter) const {
  return (diameter - in_.toolEndDiameter) / (2 * tangent_);
}

double TrueToneLaw::FullPlungeDepth() const { return DepthOf(std::numbers::sqrt2 * in_.step); }

std::optional<double> TrueToneLaw::DepthFor(int b, const DepthFrame& frame) const {
  const double darkness = 1 - b / static_cast<double>(kWhiteBrightness);
  // White (darkness 0) is never cut; a zero step or a tangent that is not positive yields nothing.
  if (!(darkness > 0) || !(in_.step > 0) || !(tangent_ > 0)) return std::nullopt;
  // Too light for a hole of its own: the shallowest hole, which the plan
  // gives only some of such pixels (MarkShare).
  const double depth = std::max(DepthOf(DiameterFor(darkness)), MarkDepth());
  const double z = frame.workZ - depth;
  if (std::isnan(z) || z == frame.clearanceZ) return std::nullopt;
  return z;
}

double TrueToneLaw::MarkDepth() const { return std::min(minimumMark_, FullPlungeDepth()); }

std::optional<double> TrueToneLaw::MarkShare(int b) const {
  const double darkness = 1 - b / static_cast<double>(kWhiteBrightness);
  if (!(darkness > 0) || !(in_.step > 0) || !(tangent_ > 0)) return std::nullopt;
  const double mark = MarkDepth();
  // Only greys whose own hole would be shallower than the mark get a share; the rest are cut at
  // their own depth.
  if (!(DepthOf(DiameterFor(darkness)) < mark)) return std::nullopt;
  const double markCoverage = Coverage(in_.toolEndDiameter + 2 * mark * tangent_);
  if (!(markCoverage > 0)) return std::nullopt;
  // Example: tip 0.2, 90 degree V and mark 0.05 make a 0.3 hole covering about 0.0707 at step 1;
  // darkness 0.035 gives a share of about 0.49.
  return std::min(1.0, darkness / markCoverage);
}

GrooveLaw::GrooveLaw(const CutInputs& inputs)
    : in_(inputs),
      tangent_(TanDegrees(inputs.vAngle * 0.5)),
      minimumMark_(inputs.minimumMark > 0 ? inputs.minimumMark
                   : inputs.inches        ? TrueToneLaw::kMinimumMarkIn
                                          : TrueToneLaw::kMinimumMarkMm) {}

double GrooveLaw::MarkDepth() const { return std::min(minimumMark_, FullPlungeDepth()); }

std::optional<double> GrooveLaw::DepthFor(int b, const DepthFrame& frame) const {
  const double darkness = 1 - b / static_cast<double>(kWhiteBrightness);
  if (!(darkness > 0) || !(in_.step > 0) || !(tangent_ > 0)) return std::nullopt;
  // Too light for a groove of its own: the shallowest groove, which the plan
  // gives only some of such pixels (MarkShare).
  const double depth = std::max(DepthOf(darkness * in_.step), MarkDepth());
  const double z = frame.workZ - depth;
  if (std::isnan(z) || z == frame.clearanceZ) return std::nullopt;
  return z;
}

std::optional<double> GrooveLaw::MarkShare(int b) const {
  const double darkness = 1 - b / static_cast<double>(kWhiteBrightness);
  if (!(darkness > 0) || !(in_.step > 0) || !(tangent_ > 0)) return std::nullopt;
  const double mark = MarkDepth();
  if (!(DepthOf(darkness * in_.step) < mark)) return std::nullopt;
  const double markWidth = (in_.toolEndDiameter + 2 * mark * tangent_) / in_.step;
  if (!(markWidth > 0)) return std::nullopt;
  // Example: tip 0.2, 90 degree V and mark 0.05 at step 1 make a groove 0.3 wide; darkness 0.1
  // gives a share of one third.
  return std::min(1.0, darkness / markWidth);
}

std::unique_ptr<DepthLaw> MakeDepthLaw(DepthLawKind kind, const CutInputs& inputs,
                                       Pattern pattern) {
  // The Lines pattern uses grooves whatever kind is asked.
  if (pattern == Pattern::Lines) return std::make_unique<GrooveLaw>(inputs);
  switch (kind) {
    case DepthLawKind::Classic:
      break;
    case DepthLawKind::TrueTone:
      return std::make_unique<TrueToneLaw>(inputs);
  }
  return std::make_unique<ClassicLaw>(inputs);
}

}  // namespace params
