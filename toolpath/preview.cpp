#include "toolpath/preview.h"

#include "toolpath/grooves.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "picture/bands.h"
#include "toolpath/coverage.h"

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;
constexpr std::uint8_t kAimWhite = 255;  // the aim image's grey of a white dot

int Side(int dots, double pixelsPerDot) {
  const double side = std::round(dots * pixelsPerDot);
  if (!(side >= 1)) return 1;
  return side > 1e9 ? 1000000000 : static_cast<int>(side);
}

std::uint8_t GreyFor(double share) {
  share = std::clamp(share, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(kSurfaceGrey + (kHoleGrey - kSurfaceGrey) * share));
}

// The pieces of output pixels that each dot covers along one side, with the
// length of each piece in output pixels.
struct Piece {
  int out;
  double weight;  // 0 to 1
};

std::vector<std::vector<Piece>> Pieces(int dots, int outputs) {
  std::vector<std::vector<Piece>> pieces(static_cast<std::size_t>(dots));
  const double scale = static_cast<double>(outputs) / dots;
  for (int d = 0; d < dots; ++d) {
    const double from = d * scale;
    const double to = (d + 1) * scale;
    for (int o = static_cast<int>(std::floor(from)); o < to && o < outputs; ++o) {
      const double piece = std::min<double>(to, o + 1) - std::max<double>(from, o);
      if (piece > 0) pieces[static_cast<std::size_t>(d)].push_back({o, piece});
    }
  }
  return pieces;
}

// At one output pixel per dot or fewer: each output pixel is the area-weighted
// mean of the coverage of the pixels it spans. The bands of rows run at once;
// an output row that straddles two bands is summed after both.
std::optional<PreviewImage> BoxAverage(const Plan& plan, const picture::Raster& picture,
                                       PreviewImage image, const std::atomic<bool>* cancel) {
  const auto columns = Pieces(picture.width(), image.width);
  const auto rows = Pieces(picture.height(), image.height);
  // The first and the last dot row of each output row.
  std::vector<int> firstDot(static_cast<std::size_t>(image.height), picture.height());
  std::vector<int> lastDot(static_cast<std::size_t>(image.height), -1);
  for (int y = 0; y < picture.height(); ++y) {
    for (const Piece& r : rows[static_cast<std::size_t>(y)]) {
      const auto j = static_cast<std::size_t>(r.out);
      firstDot[j] = std::min(firstDot[j], y);
      lastDot[j] = std::max(lastDot[j], y);
    }
  }
  const int bands = CoverageBandCount(picture);
  const int h = picture.height();
  struct Open {
    int row;
    std::vector<double> share;
  };
  std::vector<std::vector<Open>> open(static_cast<std::size_t>(bands));
  std::vector<std::vector<Open>> edges(static_cast<std::size_t>(bands));
  const auto outWidth = static_cast<std::size_t>(image.width);
  auto finish = [&](const Open& row) {
    std::uint8_t* out = image.grey.data() + static_cast<std::size_t>(row.row) * outWidth;
    for (std::size_t i = 0; i < outWidth; ++i) out[i] = GreyFor(row.share[i]);
  };
  const bool done = ComputeCoverageInBands(
      plan, picture, bands,
      [&](int band, int y, std::span<const float> coverage) {
        const int from = static_cast<int>(static_cast<std::int64_t>(h) * band / bands);
        const int to = static_cast<int>(static_cast<std::int64_t>(h) * (band + 1) / bands);
        std::vector<Open>& mine = open[static_cast<std::size_t>(band)];
        for (const Piece& r : rows[static_cast<std::size_t>(y)]) {
          auto it =
              std::find_if(mine.begin(), mine.end(), [&](const Open& o) { return o.row == r.out; });
          if (it == mine.end()) {
            mine.push_back({r.out, std::vector<double>(outWidth, 0.0)});
            it = mine.end() - 1;
          }
          double* share = it->share.data();
          for (std::size_t x = 0; x < coverage.size(); ++x) {
            const double c = coverage[x] * r.weight;
            if (c == 0) continue;
            for (const Piece& p : columns[x]) share[p.out] += c * p.weight;
          }
        }
        // Rows that no later dot row of the band adds to.
        for (auto it = mine.begin(); it != mine.end();) {
          const auto j = static_cast<std::size_t>(it->row);
          if (lastDot[j] > y && y + 1 < to) {
            ++it;
            continue;
          }
          if (firstDot[j] >= from && lastDot[j] < to) {
            finish(*it);
          } else {
            edges[static_cast<std::size_t>(band)].push_back(std::move(*it));
          }
          it = mine.erase(it);
        }
      },
      cancel);
  if (!done) return std::nullopt;
  std::vector<Open> straddling;
  for (std::vector<Open>& band : edges) {
    for (Open& row : band) {
      auto it = std::find_if(straddling.begin(), straddling.end(),
                             [&](const Open& o) { return o.row == row.row; });
      if (it == straddling.end()) {
        straddling.push_back(std::move(row));
      } else {
        for (std::size_t i = 0; i < outWidth; ++i) it->share[i] += row.share[i];
      }
    }
  }
  for (const Open& row : straddling) finish(row);
  return image;
}

// The dots that each of the output pixels [from, from + count) spans along
// one side, with the length of each piece in output pixels (as Pieces
// measures them).
std::vector<std::vector<Piece>> Spans(int dots, int outputs, int from, int count) {
  std::vector<std::vector<Piece>> spans(static_cast<std::size_t>(count));
  const double scale = static_cast<double>(outputs) / dots;
  for (int i = 0; i < count; ++i) {
    const int o = from + i;
    const int first = std::max(0, static_cast<int>(std::floor(o / scale)) - 1);
    const int last = std::min(dots - 1, static_cast<int>(std::ceil((o + 1) / scale)));
    for (int d = first; d <= last; ++d) {
      const double piece =
          std::min<double>((d + 1) * scale, o + 1) - std::max<double>(d * scale, o);
      if (piece > 0) spans[static_cast<std::size_t>(i)].push_back({d, piece});
    }
    if (spans[static_cast<std::size_t>(i)].empty()) {  // rounding at the far edge
      spans[static_cast<std::size_t>(i)].push_back({std::clamp(first, 0, dots - 1), 1.0});
    }
  }
  return spans;
}

// Above one output pixel per dot where no discs are drawn: each output pixel
// of `region` is the area-weighted mean of the coverage of the dots it spans,
// from the coverage of only the rows of dots that the region reaches. The
// output rows run in bands at once, each band computing its own rows of
// dots (a row that two bands need is computed in both).
std::optional<PreviewImage> AreaMean(const Plan& plan, const picture::Raster& picture,
                                     PreviewSize size, PreviewRect region, PreviewImage image,
                                     const std::atomic<bool>* cancel) {
  const auto columns = Spans(picture.width(), size.width, region.x, region.width);
  const auto rows = Spans(picture.height(), size.height, region.y, region.height);
  const auto width = static_cast<std::size_t>(region.width);
  // Pixels' coverage to compute, and the bands worth it.
  const int firstDot = rows.front().front().out;
  const int lastDot = rows.back().back().out;
  const std::int64_t work = static_cast<std::int64_t>(lastDot - firstDot + 1) * picture.width();
  const int bands = picture::BandCount(work, region.height);
  struct Band {
    int fromRow = 0;  // output rows of the region [fromRow, toRow)
    int toRow = 0;
    int next = 0;  // the next output row to finish
    // The rows of dots read so far and still needed, each summed across
    // the region's columns.
    std::vector<std::pair<int, std::vector<double>>> across;
    std::vector<std::pair<const double*, double>> parts;  // of the row being finished
  };
  std::vector<Band> state(static_cast<std::size_t>(bands));
  std::vector<CoverageRows> ranges;
  for (int b = 0; b < bands; ++b) {
    Band& band = state[static_cast<std::size_t>(b)];
    band.fromRow = static_cast<int>(static_cast<std::int64_t>(region.height) * b / bands);
    band.toRow = static_cast<int>(static_cast<std::int64_t>(region.height) * (b + 1) / bands);
    band.next = band.fromRow;
    ranges.push_back({rows[static_cast<std::size_t>(band.fromRow)].front().out,
                      rows[static_cast<std::size_t>(band.toRow - 1)].back().out + 1});
  }
  const bool done = ComputeCoverageOfRows(
      plan, picture, ranges,
      [&](int b, int y, std::span<const float> coverage) {
        Band& band = state[static_cast<std::size_t>(b)];
        std::vector<double> sum(width, 0.0);
        for (std::size_t i = 0; i < width; ++i) {
          for (const Piece& c : columns[i]) {
            sum[i] += coverage[static_cast<std::size_t>(c.out)] * c.weight;
          }
        }
        band.across.emplace_back(y, std::move(sum));
        auto& parts = band.parts;
        // The output rows whose last row of dots this is.
        for (; band.next < band.toRow; ++band.next) {
          const std::vector<Piece>& spanned = rows[static_cast<std::size_t>(band.next)];
          if (spanned.back().out > y) break;
          parts.clear();
          for (const Piece& r : spanned) {
            for (const auto& [dot, values] : band.across) {
              if (dot == r.out) parts.emplace_back(values.data(), r.weight);
            }
          }
          std::uint8_t* out = image.grey.data() + static_cast<std::size_t>(band.next) * width;
          for (std::size_t i = 0; i < width; ++i) {
            double share = 0;
            for (const auto& [values, weight] : parts) share += values[i] * weight;
            out[i] = GreyFor(share);
          }
        }
        // Rows of dots that no later output row of the band spans.
        const int needed = band.next < band.toRow
                               ? rows[static_cast<std::size_t>(band.next)].front().out
                               : picture.height();
        std::erase_if(band.across, [&](const auto& row) { return row.first < needed; });
      },
      cancel);
  if (!done) return std::nullopt;
  return image;
}

// Bits set in each byte (the processor's own count is not in the baseline
// instruction set the program is built for).
constexpr std::array<std::uint8_t, 256> kByteBits = [] {
  std::array<std::uint8_t, 256> bits{};
  for (int i = 0; i < 256; ++i)
    bits[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return bits;
}();

// Above one output pixel per dot: the holes drawn as discs. Each output row is
// looked at on kPreviewSubRows lines; along a line every disc covers an exact
// span, marked in 16 sample bits per output pixel, so that overlapping discs
// count once.
class DiscPainter {
 public:
  // `image` is `region` of the whole preview, which is `size`.
  DiscPainter(const Plan& plan, const picture::Raster& picture, PreviewSize size,
              PreviewRect region, PreviewImage& image)
      : plan_(plan), picture_(picture), region_(region), image_(image) {
    const double step = plan.values.step;
    for (int b = 0; b <= kWhite; ++b) {
      const auto i = static_cast<std::size_t>(b);
      const double d = plan.holeDiameter[i];
      if (plan.machined[i] && step > 0 && std::isfinite(step) && d > 0 && std::isfinite(d)) {
        radius_[i] = std::min(d / (2 * step), 1.0 * (picture.width() + picture.height()));
        largest_ = std::max(largest_, radius_[i]);
      }
    }
    sx_ = static_cast<double>(size.width) / picture.width();
    sy_ = static_cast<double>(size.height) / picture.height();
    // The dot columns whose discs can reach the region.
    firstColumn_ = std::max(0, static_cast<int>(std::floor(region.x / sx_ - 0.5 - largest_)));
    lastColumn_ = std::min(picture.width() - 1,
                           static_cast<int>(std::ceil((region.x + region.width) / sx_ + largest_)));
  }

  // Output rows [fromRow, toRow) of the whole preview, within the region.
  bool Paint(int fromRow, int toRow, const std::atomic<bool>* cancel) const {
    const auto width = static_cast<std::size_t>(image_.width);
    std::vector<std::uint16_t> lines(width * kPreviewSubRows);
    std::vector<int> counts(width);
    for (int oy = fromRow; oy < toRow; ++oy) {
      if (cancel && (oy - fromRow) % 16 == 0 && cancel->load(std::memory_order_relaxed)) {
        return false;
      }
      std::fill(lines.begin(), lines.end(), 0);
      // The output row in dot units: dot row y's centre is at y.
      const double top = oy / sy_ - 0.5;
      const double bottom = (oy + 1) / sy_ - 0.5;
      const int firstDot = std::max(0, static_cast<int>(std::ceil(top - largest_)));
      const int lastDot =
          std::min(picture_.height() - 1, static_cast<int>(std::floor(bottom + largest_)));
      for (int y = firstDot; y <= lastDot; ++y) {
        if (plan_.pattern == params::Pattern::Lines) {
          PaintGrooveRow(y, oy, lines.data());
        } else {
          PaintDotRow(y, oy, lines.data());
        }
      }
      std::uint8_t* out = image_.grey.data() + static_cast<std::size_t>(oy - region_.y) * width;
      std::fill(counts.begin(), counts.end(), 0);
      for (int k = 0; k < kPreviewSubRows; ++k) {
        const std::uint16_t* line = lines.data() + static_cast<std::size_t>(k) * width;
        for (std::size_t i = 0; i < width; ++i) {
          counts[i] += kByteBits[line[i] & 0xFF] + kByteBits[line[i] >> 8];
        }
      }
      for (std::size_t i = 0; i < width; ++i) {
        out[i] = GreyFor(static_cast<double>(counts[i]) / (16 * kPreviewSubRows));
      }
    }
    return true;
  }

 private:
  // The discs of dot row y on the sub-rows of output row oy.
  void PaintDotRow(int y, int oy, std::uint16_t* lines) const {
    const std::uint8_t* p = picture_.row(y) + 3 * static_cast<std::size_t>(firstColumn_);
    for (int x = firstColumn_; x <= lastColumn_; ++x, p += 3) {
      const int b = plan_.CutBrightness(p);
      const double r = radius_[static_cast<std::size_t>(b)];
      if (r <= 0) continue;
      const double centre = (y + 0.5) * sy_;
      const auto [kFrom, kTo] = SubRows(centre, r * sy_, oy);
      for (int k = kFrom; k <= kTo; ++k) {
        const double dy = (oy + (k + 0.5) / kPreviewSubRows - centre) / sy_;  // dot units
        const double h2 = r * r - dy * dy;
        if (!(h2 > 0)) continue;
        const double half = std::sqrt(h2);
        Span(lines, k, x + 0.5 - half, x + 0.5 + half);
      }
    }
  }

  // The sub-rows of output row oy (sub-row k lies at oy + (k + 0.5) / n in
  // output rows) within `reach` output rows of `centre`: first and last, the
  // first past the last when none is.
  static std::pair<int, int> SubRows(double centre, double reach, int oy) {
    return {std::max(0, static_cast<int>(std::ceil((centre - reach - oy) * kPreviewSubRows - 0.5))),
            std::min(kPreviewSubRows - 1,
                     static_cast<int>(std::floor((centre + reach - oy) * kPreviewSubRows - 0.5)))};
  }

  // Sets the samples of sub-row k between a and e (in dot units along the
  // row, dot column x spanning [x, x + 1)).
  void Span(std::uint16_t* lines, int k, double a, double e) const {
    const auto width = static_cast<std::size_t>(image_.width);
    const double left = region_.x * 16.0;
    const double from16 = a * sx_ * 16 - left;
    const double to16 = e * sx_ * 16 - left;
    const std::int64_t from =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(from16 - 0.5)));
    const std::int64_t to =
        std::min<std::int64_t>(static_cast<std::int64_t>(width) * 16,
                               static_cast<std::int64_t>(std::ceil(std::min(to16, 1e15) - 0.5)));
    if (from < to) SetBits(lines + static_cast<std::size_t>(k) * width, from, to);
  }

  // The grooves of dot row y on the sub-rows of output row oy: along each
  // run, the half width linear between its moves' points, a disc at each
  // end (toolpath/grooves.h); in dot units.
  void PaintGrooveRow(int y, int oy, std::uint16_t* lines) const {
    const double step = plan_.values.step;
    if (!(step > 0)) return;
    const double centre = (y + 0.5) * sy_;
    // Plain names, not a structured binding: the lambda below uses them.
    const std::pair<int, int> subRows = SubRows(centre, largest_ * sy_, oy);
    const int kFrom = subRows.first;
    const int kTo = subRows.second;
    if (kFrom > kTo) return;
    const auto dotX = [&](double x) { return (x - plan_.values.xOrigin) / step + 0.5; };
    std::vector<RunPixel> run;
    std::vector<std::pair<double, double>> points;  // along the row, half width
    ForEachRunOfRow(plan_, picture_, y, run, [&](int, const std::vector<RunPixel>& pixels) {
      const RunPixel& first = pixels.front();
      const RunPixel& last = pixels.back();
      points.clear();
      points.emplace_back(dotX(GrooveStartX(plan_, plan_.X(first.column), first.brightness, y)),
                          radius_[static_cast<std::size_t>(first.brightness)]);
      for (const RunPixel& p : pixels) {
        points.emplace_back(p.column + 0.5, radius_[static_cast<std::size_t>(p.brightness)]);
      }
      points.emplace_back(dotX(GrooveEndX(plan_, plan_.X(last.column), last.brightness, y)),
                          radius_[static_cast<std::size_t>(last.brightness)]);
      for (int k = kFrom; k <= kTo; ++k) {
        const double dy = std::fabs((oy + (k + 0.5) / kPreviewSubRows - centre) / sy_);
        for (const auto& end : {points.front(), points.back()}) {
          const double h2 = end.second * end.second - dy * dy;
          if (h2 > 0) Span(lines, k, end.first - std::sqrt(h2), end.first + std::sqrt(h2));
        }
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
          double a = points[i].first;
          double e = points[i + 1].first;
          const double ra = points[i].second;
          const double re = points[i + 1].second;
          if (ra < dy && re < dy) continue;
          if (ra < dy) a += (dy - ra) / (re - ra) * (e - a);
          if (re < dy) e += (dy - re) / (ra - re) * (a - e);
          Span(lines, k, std::min(a, e), std::max(a, e));
        }
      }
    });
  }

  static void SetBits(std::uint16_t* line, std::int64_t from, std::int64_t to) {
    std::int64_t first = from / 16;
    const std::int64_t last = (to - 1) / 16;
    const auto lowMask = static_cast<std::uint16_t>(0xFFFFu << (from % 16));
    const auto highMask = static_cast<std::uint16_t>(0xFFFFu >> (15 - (to - 1) % 16));
    if (first == last) {
      line[first] |= static_cast<std::uint16_t>(lowMask & highMask);
      return;
    }
    line[first] |= lowMask;
    for (++first; first < last; ++first) line[first] = 0xFFFF;
    line[last] |= highMask;
  }

  const Plan& plan_;
  const picture::Raster& picture_;
  PreviewRect region_;
  PreviewImage& image_;
  int firstColumn_ = 0;
  int lastColumn_ = -1;
  std::array<double, kWhite + 1> radius_{};
  double largest_ = 0;
  double sx_ = 1;
  double sy_ = 1;
};

// Runs paint(from, to) on the output rows [0, rows) in bands, one thread each
// (at most one per processor and picture::kMaxBands; painting discs is
// worth a thread however small the region); false when a band was
// cancelled.
template <typename Paint>
bool PaintInBands(int rows, const Paint& paint) {
  const int bands = picture::BandCount(picture::kBandWorthPixels, rows);
  std::vector<char> finished(static_cast<std::size_t>(bands), 0);
  picture::RunInBands(bands, [&](int i) {
    const int from = static_cast<int>(static_cast<std::int64_t>(rows) * i / bands);
    const int to = static_cast<int>(static_cast<std::int64_t>(rows) * (i + 1) / bands);
    finished[static_cast<std::size_t>(i)] = paint(from, to);
  });
  return std::all_of(finished.begin(), finished.end(), [](char f) { return f != 0; });
}

std::optional<PreviewImage> Discs(const Plan& plan, const picture::Raster& picture,
                                  PreviewSize size, PreviewRect region, PreviewImage image,
                                  const std::atomic<bool>* cancel) {
  const DiscPainter painter(plan, picture, size, region, image);
  const bool done = PaintInBands(image.height, [&](int from, int to) {
    return painter.Paint(region.y + from, region.y + to, cancel);
  });
  if (!done) return std::nullopt;
  return image;
}

// A dot's grey in the aim image: its brightness after any inversion over 3,
// rounded, so that 0 is black and 255 white.
std::uint8_t AimGrey(double brightness) {
  return static_cast<std::uint8_t>(
      std::clamp(std::lround(brightness / 3), 0L, static_cast<long>(kAimWhite)));
}

// The aim image at one output pixel per dot or fewer: each output pixel of
// `region` is the area-weighted mean of the brightness of the dots it spans.
// Only the dots that reach the region are read.
std::optional<PreviewImage> AimBoxAverage(const Plan& plan, const picture::Raster& picture,
                                          PreviewSize size, PreviewRect region, PreviewImage image,
                                          const std::atomic<bool>* cancel) {
  const auto columns = Pieces(picture.width(), size.width);
  // The dot rows of each output row of the region, with the share of the
  // output row each one covers.
  struct DotRow {
    int y;
    double weight;
  };
  std::vector<std::vector<DotRow>> dotRows(static_cast<std::size_t>(region.height));
  const auto rows = Pieces(picture.height(), size.height);
  for (int y = 0; y < picture.height(); ++y) {
    for (const Piece& r : rows[static_cast<std::size_t>(y)]) {
      if (r.out < region.y || r.out >= region.y + region.height) continue;
      dotRows[static_cast<std::size_t>(r.out - region.y)].push_back({y, r.weight});
    }
  }
  // The dot columns that reach the region's columns, with a dot to spare on
  // either side.
  const double dotsPerPixel = static_cast<double>(picture.width()) / size.width;
  const int firstColumn = std::max(0, static_cast<int>(std::floor(region.x * dotsPerPixel)) - 1);
  const int lastColumn =
      std::min(picture.width() - 1,
               static_cast<int>(std::ceil((region.x + region.width) * dotsPerPixel)) + 1);
  const auto width = static_cast<std::size_t>(region.width);
  const bool done = PaintInBands(region.height, [&](int from, int to) {
    std::vector<double> across(width);
    std::vector<double> sum(width);
    for (int row = from; row < to; ++row) {
      if (cancel && (row - from) % 16 == 0 && cancel->load(std::memory_order_relaxed)) {
        return false;
      }
      std::fill(sum.begin(), sum.end(), 0.0);
      for (const DotRow& dotRow : dotRows[static_cast<std::size_t>(row)]) {
        std::fill(across.begin(), across.end(), 0.0);
        const std::uint8_t* p = picture.row(dotRow.y) + 3 * static_cast<std::size_t>(firstColumn);
        for (int x = firstColumn; x <= lastColumn; ++x, p += 3) {
          const double b = plan.AimBrightness(p);
          for (const Piece& c : columns[static_cast<std::size_t>(x)]) {
            const int i = c.out - region.x;
            if (i >= 0 && i < region.width) across[static_cast<std::size_t>(i)] += b * c.weight;
          }
        }
        for (std::size_t i = 0; i < width; ++i) sum[i] += dotRow.weight * across[i];
      }
      std::uint8_t* out = image.grey.data() + static_cast<std::size_t>(row) * width;
      for (std::size_t i = 0; i < width; ++i) out[i] = AimGrey(sum[i]);
    }
    return true;
  });
  if (!done) return std::nullopt;
  return image;
}

// The aim image above one output pixel per dot: each output pixel of `region`
// takes the dot it lies on, so that dots show as the blocks the face's holes
// sit in.
PreviewImage AimDots(const Plan& plan, const picture::Raster& picture, PreviewSize size,
                     PreviewRect region, PreviewImage image) {
  const double sx = static_cast<double>(picture.width()) / size.width;
  const double sy = static_cast<double>(picture.height()) / size.height;
  std::vector<int> columns(static_cast<std::size_t>(region.width));
  for (int x = 0; x < region.width; ++x) {
    columns[static_cast<std::size_t>(x)] =
        std::min(picture.width() - 1, static_cast<int>((region.x + x + 0.5) * sx));
  }
  for (int y = 0; y < region.height; ++y) {
    const std::uint8_t* dots =
        picture.row(std::min(picture.height() - 1, static_cast<int>((region.y + y + 0.5) * sy)));
    std::uint8_t* out = image.grey.data() + static_cast<std::size_t>(y) * region.width;
    for (int x = 0; x < region.width; ++x) {
      const std::uint8_t* p = dots + 3 * static_cast<std::size_t>(columns[x]);
      out[x] = AimGrey(plan.AimBrightness(p));
    }
  }
  return image;
}

// `region` clipped to a preview of `size`; an empty region is 0 x 0,
// whichever side is empty.
PreviewRect ClipRegion(PreviewSize size, PreviewRect region) {
  const int x0 = std::clamp(region.x, 0, size.width);
  const int y0 = std::clamp(region.y, 0, size.height);
  const int x1 = std::clamp(region.x + std::max(0, region.width), x0, size.width);
  const int y1 = std::clamp(region.y + std::max(0, region.height), y0, size.height);
  region = {x0, y0, x1 - x0, y1 - y0};
  if (region.width == 0 || region.height == 0) region.width = region.height = 0;
  return region;
}

PreviewImage Blank(int width, int height, std::uint8_t grey) {
  PreviewImage image;
  image.width = width;
  image.height = height;
  image.grey.assign(static_cast<std::size_t>(width) * height, grey);
  return image;
}

// `region` of `whole`.
PreviewImage Cut(PreviewImage whole, PreviewRect region) {
  if (region.width == whole.width && region.height == whole.height) return whole;
  PreviewImage image = Blank(region.width, region.height, 0);
  for (int y = 0; y < region.height; ++y) {
    const std::uint8_t* from =
        whole.grey.data() + static_cast<std::size_t>(y + region.y) * whole.width + region.x;
    std::copy(from, from + region.width,
              image.grey.data() + static_cast<std::size_t>(y) * region.width);
  }
  return image;
}

}  // namespace

PreviewSize PreviewSizeAt(const Plan& plan, double pixelsPerDot) {
  return {Side(plan.values.width, pixelsPerDot), Side(plan.values.height, pixelsPerDot)};
}

bool DrawsDiscs(const Plan& plan, double pixelsPerDot) {
  const PreviewSize size = PreviewSizeAt(plan, pixelsPerDot);
  const int wide = plan.values.width;
  const int high = plan.values.height;
  if (wide <= 0 || high <= 0 || (size.width <= wide && size.height <= high)) return false;
  if (size.width >= kDiscPixelsPerDot * wide && size.height >= kDiscPixelsPerDot * high) {
    return true;
  }
  return size.width % wide == 0 && size.height % high == 0;
}

double FitPreviewScale(const Plan& plan, int maxWidth, int maxHeight) {
  return std::min(static_cast<double>(maxWidth) / plan.values.width,
                  static_cast<double>(maxHeight) / plan.values.height);
}

double CappedPreviewScale(const Plan& plan, double pixelsPerDot, int maxSide) {
  const int longer = std::max(plan.values.width, plan.values.height);
  return std::min(pixelsPerDot, static_cast<double>(maxSide) / longer);
}

std::optional<PreviewImage> RenderPreview(const Plan& plan, const picture::Raster& picture,
                                          double pixelsPerDot, const std::atomic<bool>* cancel) {
  const PreviewSize size = PreviewSizeAt(plan, pixelsPerDot);
  return RenderPreviewRegion(plan, picture, pixelsPerDot, {0, 0, size.width, size.height}, cancel);
}

std::optional<PreviewImage> RenderPreviewRegion(const Plan& plan, const picture::Raster& machined,
                                                double pixelsPerDot, PreviewRect region,
                                                const std::atomic<bool>* cancel) {
  const picture::Raster& picture = plan.Cut(machined);
  const PreviewSize size = PreviewSizeAt(plan, pixelsPerDot);
  region = ClipRegion(size, region);
  PreviewImage image = Blank(region.width, region.height, kSurfaceGrey);
  if (picture.empty() || image.grey.empty()) return image;
  if (size.width <= picture.width() && size.height <= picture.height()) {
    // No larger than the picture: drawn whole and cut out.
    std::optional<PreviewImage> drawn =
        BoxAverage(plan, picture, Blank(size.width, size.height, kSurfaceGrey), cancel);
    if (!drawn) return std::nullopt;
    return Cut(std::move(*drawn), region);
  }
  if (!DrawsDiscs(plan, pixelsPerDot)) {
    return AreaMean(plan, picture, size, region, std::move(image), cancel);
  }
  return Discs(plan, picture, size, region, std::move(image), cancel);
}

std::optional<PreviewImage> RenderAimRegion(const Plan& plan, const picture::Raster& picture,
                                            double pixelsPerDot, PreviewRect region,
                                            const std::atomic<bool>* cancel) {
  const PreviewSize size = PreviewSizeAt(plan, pixelsPerDot);
  region = ClipRegion(size, region);
  PreviewImage image = Blank(region.width, region.height, kAimWhite);
  if (picture.empty() || image.grey.empty()) return image;
  if (!DrawsDiscs(plan, pixelsPerDot)) {
    return AimBoxAverage(plan, picture, size, region, std::move(image), cancel);
  }
  return AimDots(plan, picture, size, region, std::move(image));
}

}  // namespace toolpath
