#include "toolpath/estimate.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "picture/bands.h"
#include "toolpath/motion.h"
#include "toolpath/moves.h"

namespace toolpath {

double MoveSeconds(double length, double ratePerMinute, double acceleration) {
  if (length == 0) return 0;
  params::Machine machine;
  machine.rapidZ = ratePerMinute;
  machine.accelZ = acceleration;
  MotionTimer timer(machine, 0, 0, 0);
  timer.Rapid(0, 0, length);
  return timer.Seconds();
}

namespace {

// Below this many plunges one thread plans the program sooner than several
// are started.
constexpr std::int64_t kPlungesForPieces = std::int64_t{1} << 20;

// Whether every plunge of a Dots program ends in a reversal: its feed goes
// down (from the clearance, or the approach height) and the rapid after it
// goes back up.
bool SplitsAtPlunges(const Plan& plan) {
  if (plan.pattern != params::Pattern::Dots) return false;
  const ProgramValues& v = plan.values;
  const double clearance = AsWritten(v.clearanceZ);
  const double from = v.approachZ ? std::min(clearance, AsWritten(*v.approachZ)) : clearance;
  for (std::size_t b = 0; b < plan.machined.size(); ++b) {
    if (plan.machined[b] && !(plan.writtenZ[b] < from)) return false;
  }
  return true;
}

// One piece's part of the move stream: the moves from the bottom of plunge
// `from` - 1 (or from the start) to the bottom of plunge `to` - 1 (or to the
// end), planned by a timer that starts at rest where the piece starts.
class PieceSink {
 public:
  PieceSink(const params::Machine& machine, const Plan& plan, std::int64_t from, std::int64_t to,
            bool last)
      : machine_(machine), from_(from), to_(to), last_(last) {
    if (from_ == 0) {
      timer_.emplace(machine_, AsWritten(plan.values.xOrigin), AsWritten(plan.values.topRowY),
                     AsWritten(plan.values.retractZ));
    }
  }

  void Rapid(double x, double y, double z) {
    if (Mine()) timer_->Rapid(x, y, z);
  }
  void Feed(double x, double y, double z, double feedPerMinute) {
    if (Mine() && plunges_ < to_) timer_->Feed(x, y, z, feedPerMinute);
    ++plunges_;
    // The next piece starts at rest at the bottom of the plunge before it.
    if (plunges_ == from_) timer_.emplace(machine_, x, y, z);
  }
  void Stop() {
    if (Mine()) timer_->Stop();
  }
  void Dwell(double seconds) {
    if (Mine()) timer_->Dwell(seconds);
  }

  double Seconds() { return timer_ ? timer_->Seconds() : 0; }

 private:
  bool Mine() const { return timer_.has_value() && (plunges_ < to_ || last_); }

  const params::Machine& machine_;
  std::int64_t from_;
  std::int64_t to_;
  bool last_;
  std::int64_t plunges_ = 0;
  std::optional<MotionTimer> timer_;
};

}  // namespace

std::optional<double> EstimateSecondsInPieces(const Plan& plan, const picture::Raster& machined,
                                              const params::Machine& machine, int pieces,
                                              const std::atomic<bool>* cancel) {
  const picture::Raster& cut = plan.Cut(machined);
  const std::int64_t plunges = plan.machinedCount;
  if (pieces <= 1 || plunges < pieces || !SplitsAtPlunges(plan)) {
    MotionTimer timer(machine, AsWritten(plan.values.xOrigin), AsWritten(plan.values.topRowY),
                      AsWritten(plan.values.retractZ));
    if (!ForEachMove(plan, cut, timer, cancel)) return std::nullopt;
    return timer.Seconds();
  }
  std::vector<double> seconds(static_cast<std::size_t>(pieces), 0);
  std::vector<char> done(static_cast<std::size_t>(pieces), 0);
  auto plan_piece = [&](int piece) {
    PieceSink sink(machine, plan, plunges * piece / pieces, plunges * (piece + 1) / pieces,
                   piece == pieces - 1);
    if (!ForEachMove(plan, cut, sink, cancel)) return;
    seconds[static_cast<std::size_t>(piece)] = sink.Seconds();
    done[static_cast<std::size_t>(piece)] = 1;
  };
  picture::RunInBands(pieces, plan_piece);
  if (std::find(done.begin(), done.end(), 0) != done.end()) return std::nullopt;
  long double total = 0;
  for (const double s : seconds) total += s;
  return static_cast<double>(total);
}

std::optional<double> EstimateSeconds(const Plan& plan, const picture::Raster& machined,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel) {
  const int pieces = plan.machinedCount < kPlungesForPieces
                         ? 1
                         : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                                       picture::kMaxBands));
  return EstimateSecondsInPieces(plan, machined, machine, pieces, cancel);
}

}  // namespace toolpath
