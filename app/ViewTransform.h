// The preview window's zoom and pan as a value: how many screen pixels a dot
// takes and which dot sits at the middle of a pane, for a face of
// dotsWide x dotsHigh dots. Plain C++, so that it is tested without widgets.
//
// Contract:
// - The scale runs from MinScale (half the fitting or the one-to-one scale,
//   whichever is smaller) up to kMaxPixelsPerDot; SetScale clamps to that.
//   Fit takes the fitting scale (kept from 1/64 up to kMaxPixelsPerDot) with
//   the face's middle at the pane's middle.
// - SetScale keeps the dot under `anchor` (a point in screen pixels from the
//   pane's middle) where it is: the wheel zooms about the cursor, "+" and "-"
//   about the middle (anchor 0, 0).
// - PanBy moves the face by screen pixels (a drag to the right shows more of
//   the left).
// - After every change the middle dot lies within the face, 0 to dotsWide
//   and 0 to dotsHigh.
// - Fit mode: Fit sets it, SetScale and PanBy clear it; while it is set a
//   resized pane (Resized) or a face of another size (SetDots) fits again.
// - Every figure that depends on the pane takes its size in screen pixels,
//   at least 1 x 1.
#pragma once

namespace app {

inline constexpr double kMaxPixelsPerDot = 16;
inline constexpr double kWheelStep = 1.25;  // zoom factor per notch of the wheel, and per key
inline constexpr double kMinFitScale = 1.0 / 64;

struct ViewPoint {
  double x = 0;
  double y = 0;
};

struct ViewSize {
  int width = 1;
  int height = 1;
};

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

class ViewTransform {
 public:
  double scale() const { return scale_; }
  ViewPoint centre() const { return centre_; }
  bool fitMode() const { return fitMode_; }
  int dotsWide() const { return dotsWide_; }
  int dotsHigh() const { return dotsHigh_; }

  // The scale at which the whole face fills the pane on one side; 1 without
  // a face.
  double FitScale(ViewSize pane) const;
  double MinScale(ViewSize pane) const;
  bool CanZoomIn() const { return scale_ < kMaxPixelsPerDot; }
  bool CanZoomOut(ViewSize pane) const { return scale_ > MinScale(pane); }

  // The part of the whole face at this scale that the pane shows, in its
  // pixels (it may reach beyond the face).
  ViewRect Visible(ViewSize pane) const;

  void SetScale(double scale, ViewPoint anchor, ViewSize pane);
  // SetScale(scale() * factor, anchor, pane).
  void ZoomBy(double factor, ViewPoint anchor, ViewSize pane);
  void Fit(ViewSize pane);
  void PanBy(ViewPoint pixels);
  // The pane changed size: fits again in fit mode.
  void Resized(ViewSize pane);
  // A face of that size; one of another size than before sets fit mode
  // (the caller then fits). True when the size changed.
  bool SetDots(int wide, int high);

 private:
  void KeepCentreOnFace();

  double scale_ = 1;
  ViewPoint centre_;  // the dot at the middle of each pane, in dots
  bool fitMode_ = true;
  int dotsWide_ = 0;
  int dotsHigh_ = 0;
};

}  // namespace app
