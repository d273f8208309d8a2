#include "toolpath/coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "picture/bands.h"
#include "toolpath/grooves.h"
#include "toolpath/moves.h"

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;
// A class per brightness after inversion, and one for the border around the
// picture, where nothing is cut.
constexpr int kBorderClass = kWhite + 1;
constexpr int kClasses = kWhite + 2;
constexpr int kSamples = kCoverageSamples;
constexpr int kWords = kSamples * kSamples / 64;
// Tables of sample masks up to this much memory; neighbours further away
// than the tables reach have their masks made when needed.
constexpr std::size_t kTableBudget = std::size_t{12} << 20;
constexpr int kBand = 16;  // rows between looks at the cancel flag

// Which of the kSamples x kSamples points of a square a disc covers, row by
// row, bit i of row j being the point ((i + 0.5) / n, (j + 0.5) / n).
struct Mask {
  std::uint64_t words[kWords] = {};
  Mask& operator|=(const Mask& other) {
    for (int k = 0; k < kWords; ++k) words[k] |= other.words[k];
    return *this;
  }
};

// The points of the unit square centred on the origin that lie inside the
// disc of radius `radius` (in pixels) centred at (dx, dy).
Mask MakeMask(double radius, int dx, int dy) {
  Mask mask;
  const double r2 = radius * radius;
  for (int j = 0; j < kSamples; ++j) {
    const double py = (j + 0.5) / kSamples - 0.5 - dy;
    for (int i = 0; i < kSamples; ++i) {
      const double px = (i + 0.5) / kSamples - 0.5 - dx;
      if (px * px + py * py < r2) {
        const int bit = j * kSamples + i;
        mask.words[bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
    }
  }
  return mask;
}

// The area that the disc of radius r centred at the origin shares with the
// rectangle [x1, x2] x [y1, y2], exactly: the integral of the disc's chord
// clipped to [y1, y2], split where the chord meets y1 or y2 so that each
// piece has a closed form.
double DiscRectangleArea(double r, double x1, double x2, double y1, double y2) {
  if (!(r > 0)) return 0;
  const double from = std::max(x1, -r);
  const double to = std::min(x2, r);
  if (!(from < to)) return 0;
  auto half = [r](double x) { return std::sqrt(std::max(0.0, r * r - x * x)); };
  // Antiderivative of the half chord.
  auto integral = [r](double x) {
    const double c = std::clamp(x / r, -1.0, 1.0);
    return 0.5 * (x * std::sqrt(std::max(0.0, r * r - x * x)) + r * r * std::asin(c));
  };
  double cuts[6] = {from, to};
  int n = 2;
  for (const double y : {y1, y2}) {
    if (std::abs(y) >= r) continue;
    const double x = std::sqrt(r * r - y * y);
    for (const double c : {-x, x}) {
      if (c > from && c < to) cuts[n++] = c;
    }
  }
  for (int i = 1; i < n; ++i) {  // a handful of cuts: insertion sort
    for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  }
  double area = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const double a = cuts[i];
    const double b = cuts[i + 1];
    if (!(a < b)) continue;
    const double mid = (a + b) / 2;
    const double h = half(mid);
    const bool topClipped = y2 < h;
    const bool bottomClipped = y1 > -h;
    if ((topClipped ? y2 : h) <= (bottomClipped ? y1 : -h)) continue;
    const double chord = integral(b) - integral(a);
    area += (topClipped ? y2 * (b - a) : chord) - (bottomClipped ? y1 * (b - a) : -chord);
  }
  return std::max(0.0, area);
}

// Bits set in a word, without relying on the processor's instruction (not in
// the baseline instruction set the program is built for).
inline int BitCount(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ULL);
  v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// Darkness the picture asks of a pixel of brightness `b` (0..765, after any
// inversion).
double Darkness(int b) { return 1 - b / static_cast<double>(kWhite); }

// The distances, in pixels, from a neighbour's centre at (dx, dy) to the
// nearest and the farthest point of the unit square around the origin: a
// disc reaches into the square when its radius exceeds the first and covers
// it when its radius is at least the second.
double NearDistance(int dx, int dy) {
  const double x = std::max(0.0, std::abs(dx) - 0.5);
  const double y = std::max(0.0, std::abs(dy) - 0.5);
  return std::sqrt(x * x + y * y);
}

double FarDistance(int dx, int dy) {
  const double x = std::abs(dx) + 0.5;
  const double y = std::abs(dy) + 0.5;
  return std::sqrt(x * x + y * y);
}

class CoverageComputer {
 public:
  CoverageComputer(const Plan& plan, const picture::Raster& picture)
      : plan_(plan), picture_(picture), w_(picture.width()), h_(picture.height()) {
    Survey();
    reach_ = 0;
    for (int c = 0; c < kClasses; ++c) {
      if (radius_[c] <= 0) continue;
      // The furthest neighbour whose square the disc enters: k - 0.5 < r.
      const double k = std::ceil(radius_[c] + 0.5) - 1;
      reach_ = std::max(reach_, static_cast<int>(std::min<double>(k, std::max(w_, h_))));
    }
    span_ = 2 * reach_ + 1;
    for (int dy = -reach_; dy <= reach_; ++dy) {
      for (int dx = -reach_; dx <= reach_; ++dx) {
        near_.push_back(NearDistance(dx, dy));
        far_.push_back(FarDistance(dx, dy));
      }
    }
    BuildTables();
    stride_ = static_cast<std::size_t>(w_) + 2 * static_cast<std::size_t>(reach_);
  }

  // Rows [from, to) in order into `sink`; the tables are only read, so
  // several bands may run at once.
  bool Run(int from, int to, const std::function<void(int, std::span<const float>)>& sink,
           const std::atomic<bool>* cancel) const {
    Ring ring{std::vector<std::uint16_t>(static_cast<std::size_t>(span_) * stride_, kBorderClass),
              std::vector<std::uint8_t>(stride_, 0)};
    std::vector<float> row(static_cast<std::size_t>(w_));
    // Rows y - reach .. y + reach sit in a ring of span_ rows.
    for (int y = from - reach_; y < from + reach_; ++y) FillClassRow(ring, y);
    for (int y = from; y < to; ++y) {
      if (cancel && (y - from) % kBand == 0 && cancel->load(std::memory_order_relaxed)) {
        return false;
      }
      FillClassRow(ring, y + reach_);
      CoverRow(ring, y, row.data());
      sink(y, row);
    }
    return true;
  }

 private:
  struct Ring {
    std::vector<std::uint16_t> classes;  // span_ rows of stride_ classes
    std::vector<std::uint8_t> nearby;    // per column of the window
  };

  // The radius of each class's hole in pixels (0: none), its share of its own
  // square, and which classes occur (from the plan's survey of the picture).
  void Survey() {
    const double step = plan_.values.step;
    for (int b = 0; b <= kWhite; ++b) {
      const auto i = static_cast<std::size_t>(b);
      const double d = plan_.holeDiameter[i];
      if (plan_.machined[i] && step > 0 && std::isfinite(step) && d > 0 && std::isfinite(d)) {
        radius_[b] = d / (2 * step);
        ownShare_[b] = CentredDiscShare(d, step);
      }
    }
    for (int c = 0; c < kClasses; ++c) {
      const bool present = c <= kWhite && plan_.brightnessCounts[static_cast<std::size_t>(c)] > 0;
      if (!present) radius_[c] = 0;
      reaches_[c] = radius_[c] > 0.5 ? 1 : 0;
    }
  }

  // Masks of every class that occurs, at every offset within the tables'
  // reach where its disc enters the square without covering it.
  void BuildTables() {
    const auto perClass = static_cast<std::size_t>(span_) * static_cast<std::size_t>(span_);
    tableReach_ = reach_;
    while (tableReach_ > 0 && static_cast<std::size_t>(2 * tableReach_ + 1) *
                                      (2 * tableReach_ + 1) * kClasses * sizeof(Mask) >
                                  kTableBudget) {
      --tableReach_;
    }
    const auto tableSpan = static_cast<std::size_t>(2 * tableReach_ + 1);
    tablePerClass_ = tableSpan * tableSpan;
    masks_.assign(tablePerClass_ * kClasses, Mask{});
    nets_.assign(tablePerClass_ * kClasses, 0.0);
    entries_.assign(perClass * kClasses, kMissed);
    for (int c = 0; c < kClasses; ++c) {
      if (radius_[c] <= 0) continue;
      for (int dy = -reach_; dy <= reach_; ++dy) {
        for (int dx = -reach_; dx <= reach_; ++dx) {
          const std::size_t o = Offset(dx, dy);
          const std::size_t at = static_cast<std::size_t>(c) * perClass + o;
          if (radius_[c] <= near_[o]) continue;
          if (radius_[c] >= far_[o]) {
            entries_[at] = kCovered;
          } else if (std::abs(dx) <= tableReach_ && std::abs(dy) <= tableReach_) {
            const std::size_t t = TableIndex(c, dx, dy);
            entries_[at] = static_cast<std::int32_t>(t);
            masks_[t] = MakeMask(radius_[c], dx, dy);
            nets_[t] = Net(Intrusion(radius_[c], dx, dy), masks_[t]);
          } else {
            entries_[at] = kEntered;
          }
        }
      }
      // A hole's own square takes its exact share (the same number as
      // where no neighbour reaches in), less its sample points.
      if (entries_[static_cast<std::size_t>(c) * perClass + Offset(0, 0)] >= 0) {
        const std::size_t t = TableIndex(c, 0, 0);
        nets_[t] = Net(ownShare_[c], masks_[t]);
      }
    }
    for (int dy = -reach_; dy <= reach_; ++dy) {
      for (int dx = -reach_; dx <= reach_; ++dx) {
        if (dx != 0 || dy != 0) neighbours_.push_back({dx, dy + reach_, Offset(dx, dy)});
      }
    }
  }

  // The area of the unit square around the origin inside the disc of radius
  // r centred at (dx, dy).
  static double Intrusion(double r, int dx, int dy) {
    return DiscRectangleArea(r, -0.5 - dx, 0.5 - dx, -0.5 - dy, 0.5 - dy);
  }

  // A mask's exact area less its sample points' share: the coverage of a
  // square is the sum of these over the holes reaching into it plus the
  // share of the points that any of them covers, so that each point
  // covered more than once is taken off once for every further hole.
  static double Net(double area, const Mask& m) {
    return area - static_cast<double>(Count(m)) / (kSamples * kSamples);
  }

  static int Count(const Mask& m) {
    int n = 0;
    for (int k = 0; k < kWords; ++k) n += BitCount(m.words[k]);
    return n;
  }

  std::size_t TableIndex(int c, int dx, int dy) const {
    return static_cast<std::size_t>(c) * tablePerClass_ +
           static_cast<std::size_t>(dy + tableReach_) *
               static_cast<std::size_t>(2 * tableReach_ + 1) +
           static_cast<std::size_t>(dx + tableReach_);
  }

  std::size_t Offset(int dx, int dy) const {
    return static_cast<std::size_t>(dy + reach_) * static_cast<std::size_t>(span_) +
           static_cast<std::size_t>(dx + reach_);
  }

  std::uint16_t* ClassRow(Ring& ring, int y) const {
    return ring.classes.data() + static_cast<std::size_t>((y % span_ + span_) % span_) * stride_;
  }

  // Row y of classes into the ring; beyond the picture a row is all border.
  void FillClassRow(Ring& ring, int y) const {
    std::uint16_t* out = ClassRow(ring, y) + reach_;
    if (y < 0 || y >= h_) {
      std::fill(out, out + w_, static_cast<std::uint16_t>(kBorderClass));
      return;
    }
    const std::uint8_t* p = picture_.row(y);
    for (int x = 0; x < w_; ++x, p += 3) {
      out[x] = static_cast<std::uint16_t>(plan_.CutBrightness(p));
    }
  }

  // Built twice, and the processor picks at start: for the base instruction
  // set and for one with 256-bit vectors and a bit count instruction, which
  // the masks' unions and counts spend most of the preview's time on.
  __attribute__((target_clones("arch=x86-64-v3", "default"))) void CoverRow(Ring& ring, int y,
                                                                            float* out) const {
    const auto perClass = static_cast<std::size_t>(span_) * static_cast<std::size_t>(span_);
    std::vector<const std::uint16_t*> rows(static_cast<std::size_t>(span_));
    for (int dy = -reach_; dy <= reach_; ++dy) {
      rows[static_cast<std::size_t>(dy + reach_)] = ClassRow(ring, y + dy) + reach_;
    }
    const std::uint16_t* own = rows[static_cast<std::size_t>(reach_)];
    // Whether any hole in each column of the window reaches out of its own
    // square: most pixels of a picture have no such neighbour and take
    // their own hole's exact share at once.
    std::uint8_t* column = ring.nearby.data() + reach_;
    for (int x = -reach_; x < w_ + reach_; ++x) {
      std::uint8_t any = 0;
      for (const std::uint16_t* row : rows) any |= reaches_[row[x]];
      column[x] = any;
    }
    for (int x = 0; x < w_; ++x) {
      const int c = own[x];
      const double share = ownShare_[c];
      if (share >= 1) {
        out[x] = 1;
        continue;
      }
      std::uint8_t near = 0;
      for (int dx = -reach_; dx <= reach_; ++dx) near |= column[x + dx];
      if (!near) {
        out[x] = static_cast<float>(share);
        continue;
      }
      // Every hole's own part of the square exactly, less what the sample
      // points show to be covered more than once.
      const std::size_t ownAt = TableIndex(c, 0, 0);
      Mask union_ = masks_[ownAt];
      double net = nets_[ownAt];
      bool any = false;
      bool full = false;
      for (const Neighbour& nb : neighbours_) {
        const int n = rows[static_cast<std::size_t>(nb.row)][x + nb.dx];
        const std::int32_t entry = entries_[static_cast<std::size_t>(n) * perClass + nb.offset];
        if (entry == kMissed) continue;
        if (entry == kCovered) {
          full = true;
          break;
        }
        if (entry >= 0) {
          union_ |= masks_[static_cast<std::size_t>(entry)];
          net += nets_[static_cast<std::size_t>(entry)];
        } else {
          const int dy = nb.row - reach_;
          const Mask m = MakeMask(radius_[n], nb.dx, dy);
          union_ |= m;
          net += Net(Intrusion(radius_[n], nb.dx, dy), m);
        }
        any = true;
      }
      if (full) {
        out[x] = 1;
        continue;
      }
      if (!any) {
        out[x] = static_cast<float>(share);
        continue;
      }
      out[x] = static_cast<float>(
          std::clamp(net + static_cast<double>(Count(union_)) / (kSamples * kSamples), 0.0, 1.0));
    }
  }

  const Plan& plan_;
  const picture::Raster& picture_;
  int w_;
  int h_;
  double radius_[kClasses] = {};
  // 1 when the class's hole enters some neighbour's square (radius > 1/2).
  std::uint8_t reaches_[kClasses] = {};
  double ownShare_[kClasses] = {};
  int reach_ = 0;
  int span_ = 1;
  int tableReach_ = 0;
  std::vector<double> near_;
  std::vector<double> far_;
  // Per class and offset: how the class's hole at that offset meets the
  // square: its place in the tables, or one of these.
  static constexpr std::int32_t kMissed = -1;
  static constexpr std::int32_t kCovered = -2;
  static constexpr std::int32_t kEntered = -3;  // beyond the tables: made when needed
  struct Neighbour {
    int dx;
    int row;  // dy + reach
    std::size_t offset;
  };
  std::vector<Neighbour> neighbours_;
  std::vector<std::int32_t> entries_;
  std::vector<Mask> masks_;
  std::vector<double> nets_;  // Net of each mask
  std::size_t tablePerClass_ = 1;
  std::size_t stride_ = 0;
};

// The coverage of the Lines pattern's grooves (toolpath/grooves.h), row by
// row: a groove stays within its row's band, its top width linear between
// the written points of its moves, a half disc at each end.
class GrooveCoverage {
 public:
  GrooveCoverage(const Plan& plan, const picture::Raster& picture)
      : plan_(plan), picture_(picture), xs_(plan.columnX, [&plan](int x) { return plan.X(x); }) {
    for (int b = 0; b <= kWhite; ++b) {
      const auto i = static_cast<std::size_t>(b);
      width_[i] = plan.machined[i] ? plan.holeDiameter[i] : 0;
    }
  }

  bool Run(int from, int to, const std::function<void(int, std::span<const float>)>& sink,
           const std::atomic<bool>* cancel) const {
    const auto w = static_cast<std::size_t>(picture_.width());
    std::vector<double> area(w);
    std::vector<float> row(w);
    std::vector<RunPixel> run;
    const double step = plan_.values.step;
    for (int y = from; y < to; ++y) {
      if (cancel && (y - from) % 64 == 0 && cancel->load(std::memory_order_relaxed)) return false;
      std::fill(area.begin(), area.end(), 0.0);
      ForEachRunOfRow(plan_, picture_, y, run,
                      [&](int, const std::vector<RunPixel>& pixels) { AddRun(y, pixels, area); });
      for (std::size_t x = 0; x < w; ++x) {
        row[x] = static_cast<float>(std::min(1.0, area[x] / (step * step)));
      }
      sink(y, row);
    }
    return true;
  }

 private:
  // The pixel whose square holds `x` (clamped to the row).
  int Column(double x) const {
    const double step = plan_.values.step;
    const int c = static_cast<int>(std::floor((x - plan_.values.xOrigin) / step + 0.5));
    return std::clamp(c, 0, picture_.width() - 1);
  }
  double Left(int c) const { return plan_.X(c) - plan_.values.step / 2; }

  // Adds the area under the width, linear from w1 at x1 to w2 at x2, to the
  // pixels it crosses.
  void AddSegment(double x1, double w1, double x2, double w2, std::vector<double>& area) const {
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(w1, w2);
    }
    if (!(x2 > x1)) return;
    const double step = plan_.values.step;
    const auto at = [&](double x) { return w1 + (w2 - w1) * (x - x1) / (x2 - x1); };
    for (int c = Column(x1); c <= Column(x2); ++c) {
      const double u = std::max(x1, Left(c));
      const double v = std::min(x2, Left(c) + step);
      if (v > u) area[static_cast<std::size_t>(c)] += (v - u) * (at(u) + at(v)) / 2;
    }
  }

  // Adds a half disc of `width` at `x` on the side `outward` (-1 or 1) of it:
  // to the pixel holding x, less the part past that pixel's edge, which goes
  // to the neighbour.
  void AddEnd(double x, double width, int outward, std::vector<double>& area) const {
    const double r = width / 2;
    const int c = Column(x);
    const double edge = outward > 0 ? Left(c) + plan_.values.step : Left(c);
    const double h = std::fabs(edge - x);
    double spill = 0;
    if (h < r) spill = r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h);
    area[static_cast<std::size_t>(c)] += std::numbers::pi * r * r / 2 - spill;
    const int neighbour = c + outward;
    if (neighbour >= 0 && neighbour < picture_.width()) {
      area[static_cast<std::size_t>(neighbour)] += spill;
    }
  }

  void AddRun(int y, const std::vector<RunPixel>& pixels, std::vector<double>& area) const {
    const RunPixel& first = pixels.front();
    const RunPixel& last = pixels.back();
    const double startX = (GrooveStartX(plan_, plan_.X(first.column), first.brightness, y));
    const double endX = (GrooveEndX(plan_, plan_.X(last.column), last.brightness, y));
    const int forward = y % 2 == 0 ? 1 : -1;
    double atX = startX;
    double atW = width_[static_cast<std::size_t>(first.brightness)];
    AddEnd(startX, atW, -forward, area);
    for (const RunPixel& p : pixels) {
      const double x = xs_[p.column];
      const double wide = width_[static_cast<std::size_t>(p.brightness)];
      AddSegment(atX, atW, x, wide, area);
      atX = x;
      atW = wide;
    }
    AddSegment(atX, atW, endX, atW, area);
    AddEnd(endX, atW, forward, area);
  }

  const Plan& plan_;
  const picture::Raster& picture_;
  WrittenPositions xs_;
  std::array<double, kWhite + 1> width_{};
};

}  // namespace

double CentredDiscShare(double diameter, double side) {
  if (!(diameter > 0) || !(side > 0)) return 0;
  const double r = diameter / 2;
  const double h = side / 2;
  if (r >= h * std::numbers::sqrt2) return 1;
  double area = std::numbers::pi * r * r;
  if (r > h) {
    // Four caps beyond the sides; below the half diagonal they do not meet.
    const double cap = r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h);
    area -= 4 * cap;
  }
  return std::min(1.0, area / (side * side));
}

int CoverageBandCount(const picture::Raster& picture) {
  return picture::BandCount(static_cast<std::int64_t>(picture.width()) * picture.height(),
                            picture.height());
}

bool ComputeCoverageInBands(const Plan& plan, const picture::Raster& picture, int bands,
                            const BandRowSink& sink, const std::atomic<bool>* cancel) {
  if (picture.empty()) return true;
  const int h = picture.height();
  bands = std::clamp(bands, 1, h);
  std::vector<CoverageRows> ranges;
  for (int band = 0; band < bands; ++band) {
    ranges.push_back({static_cast<int>(static_cast<std::int64_t>(h) * band / bands),
                      static_cast<int>(static_cast<std::int64_t>(h) * (band + 1) / bands)});
  }
  return ComputeCoverageOfRows(plan, picture, ranges, sink, cancel);
}

bool ComputeCoverageOfRows(const Plan& plan, const picture::Raster& picture,
                           std::span<const CoverageRows> ranges, const BandRowSink& sink,
                           const std::atomic<bool>* cancel) {
  if (picture.empty() || ranges.empty()) return true;
  const bool lines = plan.pattern == params::Pattern::Lines;
  const picture::Raster& cut = plan.Cut(picture);
  std::optional<CoverageComputer> computer;
  std::optional<GrooveCoverage> grooves;
  if (lines) {
    grooves.emplace(plan, cut);
  } else {
    computer.emplace(plan, cut);
  }
  const int h = picture.height();
  auto runBand = [&](int band) {
    const CoverageRows rows = ranges[static_cast<std::size_t>(band)];
    const int from = std::clamp(rows.from, 0, h);
    const int to = std::clamp(rows.to, from, h);
    const auto rowSink = [&](int y, std::span<const float> row) { sink(band, y, row); };
    return lines ? grooves->Run(from, to, rowSink, cancel)
                 : computer->Run(from, to, rowSink, cancel);
  };
  const int bands = static_cast<int>(ranges.size());
  std::vector<char> finished(static_cast<std::size_t>(bands), 0);
  picture::RunInBands(bands,
                      [&](int band) { finished[static_cast<std::size_t>(band)] = runBand(band); });
  return std::all_of(finished.begin(), finished.end(), [](char f) { return f != 0; });
}

namespace {

// The seen tone's Gaussian: a standard deviation of one dot, cut off at
// three, where less than 0.3 % of its weight lies beyond.
constexpr int kBlurReach = 3;
constexpr int kBlurRows = 2 * kBlurReach + 1;

struct Gaussian {
  float weights[kBlurRows];
  Gaussian() {
    for (int k = -kBlurReach; k <= kBlurReach; ++k) {
      weights[k + kBlurReach] = static_cast<float>(std::exp(-0.5 * k * k));
    }
  }
  // The sum of the weights of offsets from `from` to `to` (inclusive).
  double Sum(int from, int to) const {
    double sum = 0;
    for (int k = from; k <= to; ++k) sum += weights[k + kBlurReach];
    return sum;
  }
};

// One band's part of the seen tone: the difference of coverage and darkness,
// blurred along each row as the rows come, and down the columns once a row's
// neighbours above and below have come; rows are kept only as far as the
// Gaussian reaches.
class SeenBand {
 public:
  SeenBand(const Gaussian& gaussian, int width, int height, int from, int to)
      : g_(gaussian),
        w_(width),
        h_(height),
        from_(from),
        to_(to),
        rows_(static_cast<std::size_t>(kBlurRows) * static_cast<std::size_t>(width)),
        difference_(static_cast<std::size_t>(width)),
        column_(static_cast<std::size_t>(width)) {
    // Near the left and right edges the weights are renormalised over the
    // dots inside the picture.
    for (int x = 0; x < std::min(w_, kBlurReach); ++x) EdgeScale(x);
    for (int x = std::max(kBlurReach, w_ - kBlurReach); x < w_; ++x) EdgeScale(x);
    inner_ = static_cast<float>(1 / g_.Sum(-kBlurReach, kBlurReach));
  }

  // Row `y` (rows come in order) of coverage and darkness.
  void Add(int y, std::span<const float> coverage, const float* darkness) {
    for (int x = 0; x < w_; ++x) {
      difference_[static_cast<std::size_t>(x)] =
          coverage[static_cast<std::size_t>(x)] - darkness[x];
    }
    if (y >= from_ && y < to_) {
      double dot = 0;
      for (int x = 0; x < w_; ++x) dot += std::fabs(difference_[static_cast<std::size_t>(x)]);
      dot_ += dot;
    }
    BlurRow(Slot(y));
    // The rows whose neighbours down to the Gaussian's reach, or to the
    // picture's last row, are all here now.
    const int last = y == h_ - 1 ? y : y - kBlurReach;
    for (int row = std::max(from_, y - kBlurReach); row <= std::min(last, to_ - 1); ++row) {
      if (row + kBlurReach == y || y == h_ - 1) Emit(row);
    }
  }

  long double seen() const { return seen_; }
  long double dot() const { return dot_; }

 private:
  float* Slot(int y) {
    return rows_.data() + static_cast<std::size_t>(y % kBlurRows) * static_cast<std::size_t>(w_);
  }

  void EdgeScale(int x) {
    edges_.push_back({x, static_cast<float>(1 / g_.Sum(std::max(-kBlurReach, -x),
                                                       std::min(kBlurReach, w_ - 1 - x)))});
  }

  void BlurRow(float* out) const {
    const float* d = difference_.data();
    for (int x = kBlurReach; x < w_ - kBlurReach; ++x) {
      float sum = 0;
      for (int k = 0; k < kBlurRows; ++k) sum += g_.weights[k] * d[x - kBlurReach + k];
      out[x] = sum * inner_;
    }
    for (const Edge& edge : edges_) {
      float sum = 0;
      for (int k = -kBlurReach; k <= kBlurReach; ++k) {
        const int at = edge.x + k;
        if (at >= 0 && at < w_) sum += g_.weights[k + kBlurReach] * d[at];
      }
      out[edge.x] = sum * edge.scale;
    }
  }

  void Emit(int y) {
    const int top = std::max(0, y - kBlurReach);
    const int bottom = std::min(h_ - 1, y + kBlurReach);
    float* sum = column_.data();
    std::fill(column_.begin(), column_.end(), 0.0f);
    for (int row = top; row <= bottom; ++row) {
      const float weight = g_.weights[row - y + kBlurReach];
      const float* blurred = Slot(row);
      for (int x = 0; x < w_; ++x) sum[x] += weight * blurred[x];
    }
    const auto scale = static_cast<float>(1 / g_.Sum(top - y, bottom - y));
    double total = 0;
    for (int x = 0; x < w_; ++x) total += std::fabs(sum[x] * scale);
    seen_ += total;
  }

  struct Edge {
    int x;
    float scale;
  };
  const Gaussian& g_;
  int w_;
  int h_;
  int from_;
  int to_;
  float inner_ = 1;
  std::vector<Edge> edges_;
  std::vector<float> rows_;  // kBlurRows rows blurred along the row, by y modulo kBlurRows
  std::vector<float> difference_;
  std::vector<float> column_;
  long double seen_ = 0;
  long double dot_ = 0;
};

}  // namespace

std::optional<ToneErrors> MeasureTone(const Plan& plan, const picture::Raster& picture,
                                      const std::atomic<bool>* cancel) {
  float darkness[kWhite + 1];
  for (int b = 0; b <= kWhite; ++b) darkness[b] = static_cast<float>(Darkness(b));
  const int w = picture.width();
  const int h = picture.height();
  if (picture.empty()) return ToneErrors{};
  const int bands = std::clamp(CoverageBandCount(picture), 1, h);
  // Each band computes the coverage of the rows the Gaussian reaches beyond
  // it too, so that no band waits for another.
  const Gaussian gaussian;
  std::vector<CoverageRows> ranges;
  std::vector<SeenBand> parts;
  for (int band = 0; band < bands; ++band) {
    const auto from = static_cast<int>(static_cast<std::int64_t>(h) * band / bands);
    const auto to = static_cast<int>(static_cast<std::int64_t>(h) * (band + 1) / bands);
    ranges.push_back({std::max(0, from - kBlurReach), std::min(h, to + kBlurReach)});
    parts.emplace_back(gaussian, w, h, from, to);
  }
  std::vector<std::vector<float>> rowDarkness(static_cast<std::size_t>(bands),
                                              std::vector<float>(static_cast<std::size_t>(w)));
  const bool done = ComputeCoverageOfRows(
      plan, picture, ranges,
      [&](int band, int y, std::span<const float> coverage) {
        float* d = rowDarkness[static_cast<std::size_t>(band)].data();
        const std::uint8_t* p = picture.row(y);
        for (int x = 0; x < w; ++x, p += 3) d[x] = darkness[plan.AimBrightness(p)];
        parts[static_cast<std::size_t>(band)].Add(y, coverage, d);
      },
      cancel);
  if (!done) return std::nullopt;
  long double seen = 0;
  long double dot = 0;
  for (const SeenBand& part : parts) {
    seen += part.seen();
    dot += part.dot();
  }
  const long double pixels = static_cast<long double>(w) * h;
  return ToneErrors{static_cast<double>(seen / pixels), static_cast<double>(dot / pixels)};
}

std::optional<double> ToneError(const Plan& plan, const picture::Raster& picture,
                                const std::atomic<bool>* cancel) {
  const std::optional<ToneErrors> tone = MeasureTone(plan, picture, cancel);
  if (!tone) return std::nullopt;
  return tone->seen;
}

}  // namespace toolpath
