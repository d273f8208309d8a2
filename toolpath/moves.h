// The program's moves, from its plan, in the program's order and with its
// coordinates as written (X, Y and Z rounded to four decimals, the feed to
// two): what a controller is given, for whatever needs to follow the tool
// without reading the program's text (the time estimate).
//
// Contract:
// - The moves start at the start position at the retract height, where the
//   program's first two moves bring the tool, and end with the program.
// - A sink takes Rapid(x, y, z) for a G0, Feed(x, y, z, feedPerMinute) for a
//   G1, Stop() where the controller waits for the moves so far to finish
//   (M3, M5, the program's end) and Dwell(seconds) for a G4 (a stop, then
//   the wait). Moves that go nowhere are given as written; the sink decides.
// - With the Lines pattern the moves are the grooves' (toolpath/grooves.h).
// - `picture` is the picture as cut (Plan::Cut of the machined picture).
// - The picture is read once, row by row; `cancel`, when given, is read
//   between bands of rows, and ForEachMove then gives false at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "picture/raster.h"
#include "toolpath/grooves.h"
#include "toolpath/plan.h"

namespace toolpath {

// The written positions along one axis: a table where the plan keeps one,
// else each computed when asked (a long and thin picture's long side).
class WrittenPositions {
 public:
  WrittenPositions(const std::vector<double>& table, std::function<double(int)> position)
      : position_(std::move(position)) {
    written_.reserve(table.size());
    for (double value : table) written_.push_back(AsWritten(value));
  }
  double operator[](int i) const {
    return written_.empty() ? AsWritten(position_(i)) : written_[static_cast<std::size_t>(i)];
  }

 private:
  std::vector<double> written_;
  std::function<double(int)> position_;
};

template <typename Sink>
bool ForEachMove(const Plan& plan, const picture::Raster& picture, Sink& sink,
                 const std::atomic<bool>* cancel = nullptr) {
  const ProgramValues& v = plan.values;
  const double feed = FeedAsWritten(v.feed);
  const double clearance = AsWritten(v.clearanceZ);
  const double retract = AsWritten(v.retractZ);
  const bool approach = v.approachZ.has_value();
  const double approachZ = approach ? AsWritten(*v.approachZ) : clearance;
  const WrittenPositions xs(plan.columnX, [&plan](int x) { return plan.X(x); });
  const WrittenPositions ys(plan.rowY, [&plan](int y) { return plan.Y(y); });
  const double startX = AsWritten(v.xOrigin);
  const double startY = AsWritten(v.topRowY);

  // The header: retract (already there), the spindle and its wait, start
  // position (already there), down to the clearance height.
  sink.Rapid(startX, startY, retract);
  if (v.spindle) {
    sink.Stop();
    if (v.dwellSeconds > 0) sink.Dwell(v.dwellSeconds);
  }
  sink.Rapid(startX, startY, retract);
  sink.Rapid(startX, startY, clearance);

  double lastX = startX;
  double lastY = startY;
  const int w = picture.width();
  if (plan.pattern == params::Pattern::Lines) {
    std::vector<RunPixel> run;
    for (int y = 0; y < picture.height(); ++y) {
      if (cancel && y % 64 == 0 && cancel->load(std::memory_order_relaxed)) return false;
      const double rowY = ys[y];
      ForEachRunOfRow(plan, picture, y, run, [&](int, const std::vector<RunPixel>& pixels) {
        const RunPixel& first = pixels.front();
        const RunPixel& last = pixels.back();
        const double startX = (GrooveStartX(plan, plan.X(first.column), first.brightness, y));
        const double endX = (GrooveEndX(plan, plan.X(last.column), last.brightness, y));
        sink.Rapid(startX, rowY, clearance);
        if (approach) sink.Rapid(startX, rowY, approachZ);
        const double firstZ = plan.writtenZ[static_cast<std::size_t>(first.brightness)];
        sink.Feed(startX, rowY, firstZ, feed);
        for (const RunPixel& p : pixels) {
          sink.Feed(xs[p.column], rowY, plan.writtenZ[static_cast<std::size_t>(p.brightness)],
                    feed);
        }
        const double lastZ = plan.writtenZ[static_cast<std::size_t>(last.brightness)];
        sink.Feed(endX, rowY, lastZ, feed);
        sink.Rapid(endX, rowY, clearance);
        lastX = endX;
        lastY = rowY;
      });
    }
  }
  for (int y = 0; plan.pattern == params::Pattern::Dots && y < picture.height(); ++y) {
    if (cancel && y % 64 == 0 && cancel->load(std::memory_order_relaxed)) return false;
    const std::uint8_t* row = picture.row(y);
    const double rowY = ys[y];
    const bool leftToRight = y % 2 == 0;
    for (int i = 0; i < w; ++i) {
      const int x = leftToRight ? i : w - 1 - i;
      const auto b =
          static_cast<std::size_t>(plan.CutBrightness(row + 3 * static_cast<std::size_t>(x)));
      if (!plan.machined[b]) continue;
      const double atX = xs[x];
      sink.Rapid(atX, rowY, clearance);
      if (approach) sink.Rapid(atX, rowY, approachZ);
      sink.Feed(atX, rowY, plan.writtenZ[b], feed);
      sink.Rapid(atX, rowY, clearance);
      lastX = atX;
      lastY = rowY;
    }
  }

  // The trailer: up to the retract height, back to the start, the spindle
  // stopped and the program's end.
  sink.Rapid(lastX, lastY, retract);
  sink.Rapid(startX, startY, retract);
  sink.Stop();
  return true;
}

}  // namespace toolpath
