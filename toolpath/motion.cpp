#include "toolpath/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace toolpath {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

bool Usable(double figure) { return figure > 0 && std::isfinite(figure); }

// The most of `limits` (per axis) that a move along `unit` may take: each
// axis' limit divided by its share of the direction, the least of those.
double Limited(const double (&limits)[3], const double (&unit)[3]) {
  double limit = kInfinite;
  for (int i = 0; i < 3; ++i) {
    if (unit[i] != 0) limit = std::min(limit, limits[i] / std::fabs(unit[i]));
  }
  return limit;
}

// Squared speed through a junction whose half-angle sine is `s`, with the
// junction's acceleration `a` and deviation `d`.
double JunctionSpeed2(double a, double d, double s) { return std::max(0.0, a * d * s / (1 - s)); }

// Seconds of a move of `length` from speed v0 to v1 (squares given too)
// cruising at most at `nominal`, accelerating and braking at `a`; `reach` is
// 2 a length, and the inverses are given for speed.
double BlockSeconds(double length, double inverseA, double reach, double nominal,
                    double inverseNominal, double v0, double v02, double v1, double v12) {
  const double n2 = nominal * nominal;
  const double up = (n2 - v02) * 0.5 * inverseA;
  const double down = (n2 - v12) * 0.5 * inverseA;
  if (up + down <= length) {
    return (2 * nominal - v0 - v1) * inverseA + (length - up - down) * inverseNominal;
  }
  const double peak = std::sqrt((reach + v02 + v12) * 0.5);
  return (2 * peak - v0 - v1) * inverseA;
}

}  // namespace

MotionTimer::MotionTimer(const params::Machine& machine, double x, double y, double z)
    : rate_{machine.rapidXY / 60, machine.rapidXY / 60, machine.rapidZ / 60},
      accel_{machine.accelXY, machine.accelXY, machine.accelZ},
      deviation_(machine.junctionDeviation > 0 ? machine.junctionDeviation : 0),
      at_{x, y, z} {
  // A right angle between two axes: the turn's direction has 1/sqrt(2) of
  // each, and the half angle's sine is sqrt(1/2).
  const double s = std::sqrt(0.5);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double a = std::min(accel_[i], accel_[j]) / s;
      rightAngle2_[i][j] = deviation_ > 0 ? JunctionSpeed2(a, deviation_, s) : 0;
    }
  }
  waiting_.reserve(64);
}

void MotionTimer::Add(double x, double y, double z, double speed) {
  const double delta[3] = {x - at_[0], y - at_[1], z - at_[2]};
  const int moved = (delta[0] != 0) + (delta[1] != 0) + (delta[2] != 0);
  if (moved == 0) return;
  at_[0] = x;
  at_[1] = y;
  at_[2] = z;
  if (infinite_) return;

  // Most moves of a program are along one axis (the XY rapids along a row,
  // every plunge and retract): their direction, limits and corners need no
  // roots or quotients.
  double length;
  double unit[3];
  double acceleration;
  double rapid;
  int axis = -1;
  if (moved == 1) {
    axis = delta[0] != 0 ? 0 : delta[1] != 0 ? 1 : 2;
    length = std::fabs(delta[axis]);
    unit[0] = unit[1] = unit[2] = 0;
    unit[axis] = delta[axis] > 0 ? 1 : -1;
    acceleration = accel_[axis];
    rapid = rate_[axis];
  } else {
    length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    for (int i = 0; i < 3; ++i) unit[i] = delta[i] / length;
    acceleration = Limited(accel_, unit);
    rapid = Limited(rate_, unit);
  }
  const double nominal = speed == 0 ? rapid : std::min(speed, rapid);
  if (!Usable(acceleration) || !Usable(nominal) || speed < 0) {
    infinite_ = true;
    return;
  }
  if (nominal != inverted_[0]) {
    inverted_[0] = nominal;
    inverted_[1] = 1 / nominal;
  }
  if (acceleration != inverted_[2]) {
    inverted_[2] = acceleration;
    inverted_[3] = 1 / acceleration;
  }

  // The junction with the move before, if the machine is moving.
  double junction2 = 0;
  if (moving_ && axis >= 0 && axis_ >= 0) {
    if (axis != axis_) {
      junction2 = rightAngle2_[axis][axis_];
    } else if (unit[axis] == unit_[axis]) {
      junction2 = kInfinite;  // straight on; else a reversal
    }
  } else if (moving_) {
    const double cosine =
        -(unit_[0] * unit[0] + unit_[1] * unit[1] + unit_[2] * unit[2]);  // 1: a reversal
    if (cosine < -0.999999) {
      junction2 = kInfinite;  // straight on
    } else if (cosine <= 0.999999 && deviation_ > 0) {
      double turn[3] = {unit[0] - unit_[0], unit[1] - unit_[1], unit[2] - unit_[2]};
      const double norm = std::sqrt(turn[0] * turn[0] + turn[1] * turn[1] + turn[2] * turn[2]);
      for (double& t : turn) t /= norm;
      junction2 = JunctionSpeed2(Limited(accel_, turn), deviation_, std::sqrt(0.5 * (1 - cosine)));
    }
  }
  axis_ = axis;
  const double nominal2 = nominal * nominal;
  const double maxEntry2 =
      std::min(junction2, moving_ ? std::min(nominal2, lastNominal_ * lastNominal_) : 0.0);
  std::copy(std::begin(unit), std::end(unit), std::begin(unit_));
  moving_ = true;
  lastNominal_ = nominal;

  // Backward: the new move brakes to rest at its end; each move before it
  // may now enter faster, until one whose speed does not change. A move
  // held at its junction's limit stays there whatever comes later, so all
  // moves before it are settled.
  const double reach = 2 * acceleration * length;
  waiting_.push_back(
      {length, inverted_[3], nominal, inverted_[1], maxEntry2, std::min(maxEntry2, reach), reach});
  std::size_t settled = waiting_.back().entry2 == maxEntry2 ? waiting_.size() - 1 : first_;
  for (std::size_t i = waiting_.size() - 1; i-- > first_;) {
    Block& b = waiting_[i];
    const double entry2 = std::min(b.maxEntry2, waiting_[i + 1].entry2 + b.brakeReach);
    if (entry2 == b.entry2) break;
    b.entry2 = entry2;
    if (entry2 == b.maxEntry2 && settled == first_) settled = i;
  }
  if (waiting_.size() - first_ > kLookAheadMoves) settled = std::max(settled, first_ + 1);
  Settle(settled);
}

void MotionTimer::Settle(std::size_t end) {
  for (; first_ < end; ++first_) {
    const Block& b = waiting_[first_];
    const double next = first_ + 1 < waiting_.size() ? waiting_[first_ + 1].entry2 : 0;
    const double v12 = std::min(next, entry_ + b.brakeReach);
    const double v1 = v12 > 0 ? std::sqrt(v12) : 0;
    seconds_ += BlockSeconds(b.length, b.inverseAcceleration, b.brakeReach, b.nominal,
                             b.inverseNominal, entrySpeed_, entry_, v1, v12);
    entry_ = v12;
    entrySpeed_ = v1;
  }
  if (first_ == waiting_.size()) {
    waiting_.clear();
    first_ = 0;
  } else if (first_ > 1024 && first_ * 2 > waiting_.size()) {
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(first_));
    first_ = 0;
  }
}

void MotionTimer::Stop() {
  Settle(waiting_.size());
  entry_ = 0;
  entrySpeed_ = 0;
  moving_ = false;
}

void MotionTimer::Dwell(double seconds) {
  Stop();
  if (seconds > 0) seconds_ += seconds;
}

double MotionTimer::Seconds() {
  Stop();
  return infinite_ ? kInfinite : static_cast<double>(seconds_);
}

}  // namespace toolpath
