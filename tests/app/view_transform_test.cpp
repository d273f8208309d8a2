// The preview window's zoom and pan without any widget: fitting, zooming
// about a point, panning, and what a new face or a resized pane does.
#include "app/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace app {
void PrintTo(const ViewRect& rect, std::ostream* out) {
  *out << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height;
}
}  // namespace app

namespace {

using app::kMaxPixelsPerDot;
using app::ViewPoint;
using app::ViewRect;
using app::ViewSize;
using app::ViewTransform;

// A face of that many dots, fitted to the pane.
ViewTransform Fitted(int wide, int high, ViewSize pane) {
  ViewTransform view;
  view.SetDots(wide, high);
  view.Fit(pane);
  return view;
}

// The dot under a point given from the pane's middle.
ViewPoint DotUnder(const ViewTransform& view, ViewPoint fromMiddle) {
  return {view.centre().x + fromMiddle.x / view.scale(),
          view.centre().y + fromMiddle.y / view.scale()};
}

TEST(ViewTransform, FitShowsTheWholeFaceInTheMiddleWithinTheScaleLimits) {
  struct Case {
    const char* name;
    int wide, high;
    ViewSize pane;
    double scale;
    ViewRect visible;
  };
  const Case kCases[] = {
      {"width and height fill alike", 160, 120, {400, 300}, 2.5, {0, 0, 400, 300}},
      {"the width limits", 160, 120, {300, 300}, 1.875, {0, -38, 300, 300}},
      {"the height limits", 160, 120, {600, 180}, 1.5, {-180, 0, 600, 180}},
      {"a few dots stop at 16 px per dot",
       2,
       2,
       {400, 300},
       kMaxPixelsPerDot,
       {-184, -134, 400, 300}},
      {"a huge face stops at 1/64", 40000, 40000, {400, 300}, 1.0 / 64, {113, 163, 400, 300}},
      {"no face yet", 0, 0, {400, 300}, 1, {-200, -150, 400, 300}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ViewTransform view = Fitted(c.wide, c.high, c.pane);
    EXPECT_DOUBLE_EQ(view.scale(), c.scale);
    EXPECT_DOUBLE_EQ(view.centre().x, c.wide / 2.0);
    EXPECT_DOUBLE_EQ(view.centre().y, c.high / 2.0);
    EXPECT_TRUE(view.fitMode());
    EXPECT_EQ(view.Visible(c.pane), c.visible);
  }
}

TEST(ViewTransform, ZoomKeepsTheDotUnderTheAnchorWithinTheLimits) {
  const ViewSize pane{400, 300};  // a 160 x 120 face fits at 2.5 px per dot
  struct Case {
    const char* name;
    double scale;
    ViewPoint anchor;  // from the pane's middle
    double expectedScale;
    ViewPoint expectedCentre;
  };
  const Case kCases[] = {
      {"in about the middle", 5, {0, 0}, 5, {80, 60}},
      {"in about the cursor", 5, {100, 50}, 5, {100, 70}},
      {"out about the cursor", 1.25, {100, 50}, 1.25, {40, 40}},
      {"beyond 16 px per dot", 100, {0, 0}, kMaxPixelsPerDot, {80, 60}},
      // Half the smaller of the fitting and the one-to-one scale.
      {"below the least", 0.1, {0, 0}, 0.5, {80, 60}},
      {"one to one", 1, {0, 0}, 1, {80, 60}},
      // The dot under the cursor would put the middle off the face.
      {"out about the bottom right corner", 0.5, {200, 150}, 0.5, {0, 0}},
      {"out about the top left corner", 0.5, {-200, -150}, 0.5, {160, 120}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = Fitted(160, 120, pane);
    view.SetScale(c.scale, c.anchor, pane);
    EXPECT_DOUBLE_EQ(view.scale(), c.expectedScale);
    EXPECT_DOUBLE_EQ(view.centre().x, c.expectedCentre.x);
    EXPECT_DOUBLE_EQ(view.centre().y, c.expectedCentre.y);
    EXPECT_FALSE(view.fitMode());
  }
}

// Wheel notches in and the same number out about one cursor point come back
// to the same view, the dot under the cursor staying there at each step.
TEST(ViewTransform, WheelNotchesInAndOutAboutTheCursorComeBack) {
  const ViewSize pane{400, 300};
  for (const ViewPoint cursor : {ViewPoint{0, 0}, ViewPoint{150, -100}, ViewPoint{-190, 140}}) {
    SCOPED_TRACE(testing::Message() << cursor.x << ", " << cursor.y);
    ViewTransform view = Fitted(160, 120, pane);
    const ViewTransform start = view;
    const ViewPoint under = DotUnder(view, cursor);
    for (int notch = 0; notch < 3; ++notch) {
      view.ZoomBy(app::kWheelStep, cursor, pane);
      EXPECT_NEAR(DotUnder(view, cursor).x, under.x, 1e-9);
      EXPECT_NEAR(DotUnder(view, cursor).y, under.y, 1e-9);
    }
    EXPECT_NEAR(view.scale(), start.scale() * std::pow(app::kWheelStep, 3), 1e-12);
    for (int notch = 0; notch < 3; ++notch) view.ZoomBy(1 / app::kWheelStep, cursor, pane);
    EXPECT_NEAR(view.scale(), start.scale(), 1e-12);
    EXPECT_NEAR(view.centre().x, start.centre().x, 1e-9);
    EXPECT_NEAR(view.centre().y, start.centre().y, 1e-9);
  }
}

TEST(ViewTransform, ZoomButtonsStopAtTheLimits) {
  const ViewSize pane{400, 300};
  struct Case {
    const char* name;
    double scale;
    bool canZoomIn;
    bool canZoomOut;
  };
  const Case kCases[] = {
      {"fitted", 2.5, true, true},
      {"at 16 px per dot", kMaxPixelsPerDot, false, true},
      {"at the least", 0.5, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = Fitted(160, 120, pane);
    view.SetScale(c.scale, {}, pane);
    EXPECT_EQ(view.CanZoomIn(), c.canZoomIn);
    EXPECT_EQ(view.CanZoomOut(pane), c.canZoomOut);
  }
}

TEST(ViewTransform, PanMovesTheFaceWithTheDragAndStopsAtItsEdges) {
  const ViewSize pane{400, 300};
  struct Case {
    const char* name;
    ViewPoint drag;  // screen pixels, at 10 px per dot
    ViewPoint centre;
  };
  const Case kCases[] = {
      {"right shows more of the left", {100, 0}, {70, 60}},
      {"up shows more of the bottom", {0, -50}, {80, 65}},
      {"far right stops at the left edge", {5000, 0}, {0, 60}},
      {"far down and left stops at the corner", {-5000, 5000}, {160, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = Fitted(160, 120, pane);
    view.SetScale(10, {}, pane);
    view.PanBy(c.drag);
    EXPECT_DOUBLE_EQ(view.scale(), 10);
    EXPECT_DOUBLE_EQ(view.centre().x, c.centre.x);
    EXPECT_DOUBLE_EQ(view.centre().y, c.centre.y);
    EXPECT_FALSE(view.fitMode());
  }
}

// Fit is kept as the pane is resized until the user zooms or pans; a face of
// another size fits again, one of the same size keeps the user's view.
TEST(ViewTransform, FitModeFollowsThePaneAndANewFaceSize) {
  const ViewSize pane{400, 300};
  const ViewSize wider{800, 300};
  struct Case {
    const char* name;
    std::function<void(ViewTransform&)> before;
    bool fitMode;
    double scaleAfterResize;
  };
  const Case kCases[] = {
      {"fitted", [](ViewTransform&) {}, true, 2.5},
      {"zoomed", [&](ViewTransform& v) { v.SetScale(4, {}, pane); }, false, 4},
      {"panned",
       [](ViewTransform& v) {
         v.PanBy({10, 10});
       },
       false, 2.5},
      {"zoomed, then the same face again",
       [&](ViewTransform& v) {
         v.SetScale(4, {}, pane);
         EXPECT_FALSE(v.SetDots(160, 120));
       },
       false, 4},
      {"zoomed, then a face of another size",
       [&](ViewTransform& v) {
         v.SetScale(4, {}, pane);
         EXPECT_TRUE(v.SetDots(80, 120));
       },
       true, 2.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = Fitted(160, 120, pane);
    c.before(view);
    EXPECT_EQ(view.fitMode(), c.fitMode);
    view.Resized(wider);
    EXPECT_DOUBLE_EQ(view.scale(), c.scaleAfterResize);
    EXPECT_EQ(view.fitMode(), c.fitMode);
  }
}

}  // namespace
