#include "params/geometry.h"

#include <cmath>

#include "params/number_text.h"

namespace params {

double Step(double dimension, double toolDiameter, int pixelsAlongSide) {
  return (dimension - toolDiameter) / pixelsAlongSide;
}

ClassicLaw::ClassicLaw(const CutInputs& in)
    : fullPlungeDepth_(static_cast<double>((1.128L * in.step - in.toolEndDiameter) /
                                           static_cast<long double>(TanDegrees(in.vAngle * 0.5)))) {
}

std::optional<double> ClassicLaw::DepthFor(int b, const DepthFrame& frame) const {
  // The scale uses the survey's maximum before inversion, so with inversion on
  // some pixels may come out above the work surface; they are still cut.
  const double depthPerUnit = std::fabs(fullPlungeDepth_ / frame.surveyMax);
  const double lowestZ = frame.workZ - fullPlungeDepth_;
  const double z = b == kWhiteBrightness ? frame.clearanceZ : b * depthPerUnit + lowestZ;
  if (std::isnan(z) || z == frame.clearanceZ) return std::nullopt;
  return z;
}

std::unique_ptr<DepthLaw> MakeDepthLaw(DepthLawKind kind, const CutInputs& inputs) {
  switch (kind) {
    case DepthLawKind::Classic:
      break;
  }
  return std::make_unique<ClassicLaw>(inputs);
}

}  // namespace params
