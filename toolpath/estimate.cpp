#include "toolpath/estimate.h"

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// One axis' rate and acceleration, with the threshold length at which a move
// reaches its rate.
struct Axis {
  double rate = 0;  // per second
  double acceleration = 0;
  double Seconds(double length) const {
    if (length == 0) return 0;
    if (!(rate > 0) || !(acceleration > 0)) return kInfinite;
    if (length >= rate * rate / acceleration) return length / rate + rate / acceleration;
    return 2 * std::sqrt(length / acceleration);
  }
};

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

}  // namespace

double MoveSeconds(double length, double ratePerMinute, double acceleration) {
  return Axis{ratePerMinute / 60, acceleration}.Seconds(length);
}

std::optional<double> EstimateSeconds(const Plan& plan, const picture::Raster& machined,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel) {
  const picture::Raster& picture = plan.Cut(machined);
  const ProgramValues& v = plan.values;
  const Axis rapidXY{machine.rapidXY / 60, machine.accelXY};
  const Axis rapidZ{machine.rapidZ / 60, machine.accelZ};
  const Axis feedZ{FeedAsWritten(v.feed) / 60, machine.accelZ};
  const double clearance = AsWritten(v.clearanceZ);
  const double retract = AsWritten(v.retractZ);
  const WrittenPositions xs(plan.columnX, [&plan](int x) { return plan.X(x); });
  const WrittenPositions ys(plan.rowY, [&plan](int y) { return plan.Y(y); });

  // The Z moves of a pixel's block, per brightness: the plunge (from the
  // clearance height, or after a rapid down to the approach height from
  // there) and the rapid back up. Everything a block does besides its move to
  // the pixel belongs here.
  const double plungeFrom = v.approachZ ? AsWritten(*v.approachZ) : clearance;
  const double approach = rapidZ.Seconds(std::fabs(clearance - plungeFrom));
  std::array<double, kWhite + 1> blockZ{};
  for (int b = 0; b <= kWhite; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (!plan.machined[i]) continue;
    blockZ[i] = approach + feedZ.Seconds(std::fabs(plungeFrom - plan.writtenZ[i])) +
                rapidZ.Seconds(std::fabs(clearance - plan.writtenZ[i]));
  }

  // The header's moves: retract (already there), start position (already
  // there), down to the clearance height.
  // The spindle's dwell, where the program waits for it.
  long double total = v.dwellSeconds + rapidZ.Seconds(std::fabs(retract - clearance));
  double atX = AsWritten(v.xOrigin);
  double atY = AsWritten(v.topRowY);
  const double startX = atX;
  const double startY = atY;
  const int w = picture.width();
  for (int y = 0; y < picture.height(); ++y) {
    if (cancel && y % 64 == 0 && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    const std::uint8_t* row = picture.row(y);
    const double rowY = ys[y];
    const bool leftToRight = y % 2 == 0;
    long double rowTotal = 0;
    for (int i = 0; i < w; ++i) {
      const int x = leftToRight ? i : w - 1 - i;
      const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      const int b = Brightness(p, plan.invert);
      if (!plan.machined[static_cast<std::size_t>(b)]) continue;
      const double toX = xs[x];
      const double dx = toX - atX;
      const double dy = rowY - atY;
      rowTotal +=
          rapidXY.Seconds(std::sqrt(dx * dx + dy * dy)) + blockZ[static_cast<std::size_t>(b)];
      atX = toX;
      atY = rowY;
    }
    total += rowTotal;
  }
  // The trailer's moves: up to the retract height, back to the start.
  total += rapidZ.Seconds(std::fabs(clearance - retract));
  const double dx = startX - atX;
  const double dy = startY - atY;
  total += rapidXY.Seconds(std::sqrt(dx * dx + dy * dy));
  return static_cast<double>(total);
}

}  // namespace toolpath
