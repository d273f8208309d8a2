/*
 * Holds zoom as a scale in pixels per dot and pan as a centre in dots. Every method that changes
 * them ends with KeepCentreOnFace. Zooming or panning by hand clears fit mode, and Resized fits
 * again only while fit mode is set.
 */
#include "app/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace app {

double ViewTransform::FitScale(ViewSize pane) const {
  if (dotsWide_ <= 0 || dotsHigh_ <= 0) return 1;
  return std::min(static_cast<double>(pane.width) / dotsWide_,
                  static_cast<double>(pane.height) / dotsHigh_);
}

// For a 200x100 pane on a 1000x500 face the fit is 0.2, so zooming out stops at 0.1. A face
// smaller than the pane caps at 1, which gives 0.5.
double ViewTransform::MinScale(ViewSize pane) const { return std::min(FitScale(pane), 1.0) / 2; }

ViewRect ViewTransform::Visible(ViewSize pane) const {
  return {static_cast<int>(std::lround(centre_.x * scale_ - pane.width / 2.0)),
          static_cast<int>(std::lround(centre_.y * scale_ - pane.height / 2.0)), pane.width,
          pane.height};
}

void ViewTransform::SetScale(double scale, ViewPoint anchor, ViewSize pane) {
  scale = std::clamp(scale, MinScale(pane), kMaxPixelsPerDot);
  // The dot under the anchor stays put.
  const ViewPoint under{centre_.x + anchor.x / scale_, centre_.y + anchor.y / scale_};
  // The dot under the anchor is found at the old scale, then the centre moves so that the same dot
  // sits there at the new scale. With anchor 0,0 the centre is unchanged.
  centre_ = {under.x - anchor.x / scale, under.y - anchor.y / scale};
  scale_ = scale;
  fitMode_ = false;
  KeepCentreOnFace();
}

void ViewTransform::ZoomBy(double factor, ViewPoint anchor, ViewSize pane) {
  SetScale(scale_ * factor, anchor, pane);
}

void ViewTransform::Fit(ViewSize pane) {
  scale_ = std::clamp(FitScale(pane), kMinFitScale, kMaxPixelsPerDot);
  centre_ = {dotsWide_ / 2.0, dotsHigh_ / 2.0};
  fitMode_ = true;
  KeepCentreOnFace();
}

void ViewTransform::PanBy(ViewPoint pixels) {
  centre_.x -= pixels.x / scale_;
  centre_.y -= pixels.y / scale_;
  fitMode_ = false;
  KeepCentreOnFace();
}

void ViewTransform::Resized(ViewSize pane) {
  if (fitMode_) {
    Fit(pane);
  } else {
    KeepCentreOnFace();
  }
}

bool ViewTransform::SetDots(int wide, int high) {
  const bool resized = wide != dotsWide_ || high != dotsHigh_;
  dotsWide_ = wide;
  dotsHigh_ = high;
  if (resized) fitMode_ = true;
  return resized;
}

void ViewTransform::KeepCentreOnFace() {
  centre_.x = std::clamp(centre_.x, 0.0, static_cast<double>(dotsWide_));
  centre_.y = std::clamp(centre_.y, 0.0, static_cast<double>(dotsHigh_));
}

}  // namespace app
