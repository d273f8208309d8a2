#include "picture/adjust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "picture/bands.h"

namespace picture {

namespace {

constexpr double kTop = kWhiteBrightness;  // white, as a double
constexpr double kMidGrey = kTop / 2;

double Clamped(double value) { return std::clamp(value, 0.0, kTop); }

// The bytes of a grey of each brightness: the remainder of the division by
// 3 goes to the first bytes, so the sum is the brightness exactly. A fourth
// byte makes each pixel one 4-byte store.
using GreyTable = std::array<std::array<std::uint8_t, 4>, kWhiteBrightness + 1>;

GreyTable MakeGreys() {
  GreyTable greys{};
  for (int b = 0; b <= kWhiteBrightness; ++b) {
    const int third = b / 3;
    const int rest = b % 3;
    for (int i = 0; i < 3; ++i) {
      greys[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(third + (i < rest ? 1 : 0));
    }
  }
  return greys;
}

const GreyTable& Greys() {
  static const GreyTable greys = MakeGreys();
  return greys;
}

// One row of greys of the brightnesses `values`: four bytes a pixel, the
// spare one overwritten by the next pixel, and three for the last pixel, so
// that nothing beyond the row is touched.
void WriteGreys(const std::uint16_t* values, int width, std::uint8_t* q) {
  const GreyTable& greys = Greys();
  for (int x = 0; x + 1 < width; ++x, q += 3) std::memcpy(q, greys[values[x]].data(), 4);
  std::memcpy(q, greys[values[width - 1]].data(), 3);
}

void TonedRow(const std::uint8_t* p, int width, const ToneTable& tones, std::uint16_t* toned) {
  for (int x = 0; x < width; ++x, p += 3) {
    toned[x] = tones[static_cast<std::size_t>(p[0] + p[1] + p[2])];
  }
}

}  // namespace

int AdjustBandCount(const Raster& picture) {
  return BandCount(static_cast<std::int64_t>(picture.width()) * picture.height(), picture.height());
}

namespace {

struct Rows {
  int from = 0;
  int to = 0;
};

Rows BandRows(int height, int band, int bands) {
  return {static_cast<int>(static_cast<std::int64_t>(height) * band / bands),
          static_cast<int>(static_cast<std::int64_t>(height) * (band + 1) / bands)};
}

// The unsharp mask's blur is the binomial kernel 1 4 6 4 1 (a Gaussian of
// one dot's standard deviation, the finest that still spans a dot's
// neighbours) along each axis: a blurred value is its sum over 256.
constexpr int kBlurTotal = 256;

// What one band of the unsharp mask keeps: the toned rows and the rows
// blurred across, five of each around the row written (row y in slot
// (y + 5) mod 5, beyond the picture's edges the edge row again), the row
// to be written, and, when the picture is adjusted in place, the two source
// rows on either side of the band, which the neighbouring bands may have
// written before this one reads them.
class SharpenBand {
 public:
  SharpenBand(const Raster& source, Rows rows, bool inPlace)
      : source_(source),
        rows_(rows),
        width_(static_cast<std::size_t>(source.width())),
        toned_(5 * (width_ + 4)),
        across_(5 * width_),
        out_(width_) {
    if (!inPlace) return;
    for (const int y : {rows.from - 2, rows.from - 1, rows.to, rows.to + 1}) {
      const int clamped = std::clamp(y, 0, source.height() - 1);
      if (clamped >= rows.from && clamped < rows.to) continue;
      const std::uint8_t* row = source.row(clamped);
      outside_.emplace_back(clamped, std::vector<std::uint8_t>(row, row + source.stride()));
    }
  }

  void Run(const ToneTable& tones, int amount, Raster& target, int band,
           const AdjustedRowSink& sink) {
    for (int y = rows_.from - 2; y < rows_.from + 2; ++y) Load(y, tones);
    // The detail scaled by the amount in hundredths: exact in a float for
    // the usual amounts (1, 0.5 ...), so the hand-worked values hold.
    const float gain = static_cast<float>(amount) / (100.0f * kBlurTotal);
    const std::size_t w = width_;
    for (int y = rows_.from; y < rows_.to; ++y) {
      Load(y + 2, tones);
      const std::int16_t* __restrict r0 = Across(y - 2);
      const std::int16_t* __restrict r1 = Across(y - 1);
      const std::int16_t* __restrict r2 = Across(y);
      const std::int16_t* __restrict r3 = Across(y + 1);
      const std::int16_t* __restrict r4 = Across(y + 2);
      const std::int16_t* __restrict centre = Toned(y) + 2;
      std::uint16_t* __restrict out = out_.data();
      for (std::size_t x = 0; x < w; ++x) {
        const std::int32_t blurred = r0[x] + 4 * (r1[x] + r3[x]) + 6 * r2[x] + r4[x];
        const std::int32_t v = centre[x];
        const float sharpened =
            static_cast<float>(v) + gain * static_cast<float>(kBlurTotal * v - blurred);
        // Rounded half up; below -0.5 the truncation is clamped to black anyway.
        const auto rounded = static_cast<std::int32_t>(sharpened + 0.5f);
        out[x] = static_cast<std::uint16_t>(std::clamp(rounded, 0, kWhiteBrightness));
      }
      WriteGreys(out_.data(), static_cast<int>(w), target.row(y));
      if (sink) sink(band, y, out_);
    }
  }

 private:
  std::int16_t* Toned(int y) {
    return toned_.data() + static_cast<std::size_t>((y + 5) % 5) * (width_ + 4);
  }
  std::int16_t* Across(int y) {
    return across_.data() + static_cast<std::size_t>((y + 5) % 5) * width_;
  }

  const std::uint8_t* SourceRow(int y) const {
    for (const auto& [at, row] : outside_) {
      if (at == y) return row.data();
    }
    return source_.row(y);
  }

  void Load(int y, const ToneTable& tones) {
    const std::uint8_t* p = SourceRow(std::clamp(y, 0, source_.height() - 1));
    std::int16_t* __restrict t = Toned(y);
    const std::size_t w = width_;
    for (std::size_t x = 0; x < w; ++x, p += 3) {
      t[x + 2] = static_cast<std::int16_t>(tones[static_cast<std::size_t>(p[0] + p[1] + p[2])]);
    }
    t[0] = t[1] = t[2];
    t[w + 3] = t[w + 2] = t[w + 1];
    std::int16_t* __restrict a = Across(y);
    for (std::size_t x = 0; x < w; ++x) {
      a[x] = static_cast<std::int16_t>(t[x] + 4 * (t[x + 1] + t[x + 3]) + 6 * t[x + 2] + t[x + 4]);
    }
  }

  const Raster& source_;
  Rows rows_;
  std::size_t width_;
  std::vector<std::int16_t> toned_;
  std::vector<std::int16_t> across_;
  std::vector<std::uint16_t> out_;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> outside_;
};

}  // namespace

void SetGrey(std::uint8_t* rgb, int brightness) {
  std::memcpy(rgb, Greys()[static_cast<std::size_t>(brightness)].data(), 3);
}

double Brightened(double value, int brightness) {
  return Clamped(value + kTop * std::clamp(brightness, -100, 100) / 100.0);
}

double Contrasted(double value, int contrast) {
  contrast = std::clamp(contrast, -100, 100);
  // Below 0 the tones close in on mid grey until all are mid grey; above 0
  // they spread from it, until at 100 each is black or white.
  if (contrast == 100) return value < kMidGrey ? 0 : value > kMidGrey ? kTop : kMidGrey;
  const double slope = contrast <= 0 ? (100 + contrast) / 100.0 : 100.0 / (100 - contrast);
  return Clamped(kMidGrey + (value - kMidGrey) * slope);
}

double GammaCorrected(double value, double gamma) {
  // Exactly as it is: the power of 1 would not give every value back to
  // the last bit, and a half would round the other way. Not a number is no
  // gamma at all.
  if (gamma == 1 || std::isnan(gamma)) return Clamped(value);
  gamma = std::clamp(gamma, 0.2, 5.0);
  return Clamped(kTop * std::pow(Clamped(value) / kTop, 1 / gamma));
}

double Stretched(double value, int dark, int light) {
  if (light - dark < 1) return Clamped(value);
  return Clamped((value - dark) * kTop / (light - dark));
}

ToneRange NormalizeRange(const BrightnessHistogram& histogram) {
  std::int64_t total = 0;
  for (const std::int64_t n : histogram) total += n;
  if (total == 0) return {};
  // The first brightness at which the pixels counted from that end reach
  // 0.5 % of all (n / total >= 1 / 200, in whole numbers): at least that
  // share becomes black (white), and always the darkest (lightest) tone.
  ToneRange range;
  std::int64_t seen = 0;
  for (int b = 0; b <= kWhiteBrightness; ++b) {
    seen += histogram[static_cast<std::size_t>(b)];
    if (seen * 200 >= total) {
      range.dark = b;
      break;
    }
  }
  seen = 0;
  for (int b = kWhiteBrightness; b >= 0; --b) {
    seen += histogram[static_cast<std::size_t>(b)];
    if (seen * 200 >= total) {
      range.light = b;
      break;
    }
  }
  return range;
}

BrightnessHistogram Histogram(const Raster& picture) {
  const int bands = AdjustBandCount(picture);
  std::vector<BrightnessHistogram> counts(static_cast<std::size_t>(bands));
  RunInBands(bands, [&](int band) {
    const Rows rows = BandRows(picture.height(), band, bands);
    // Four counts a brightness, so that neighbouring pixels of one tone do
    // not wait on each other's increment; no picture has 2^32 pixels.
    std::array<std::array<std::uint32_t, kWhiteBrightness + 1>, 4> partial{};
    BrightnessHistogram& total = counts[static_cast<std::size_t>(band)];
    for (int y = rows.from; y < rows.to; ++y) {
      const std::uint8_t* p = picture.row(y);
      int x = 0;
      for (; x + 4 <= picture.width(); x += 4, p += 12) {
        ++partial[0][static_cast<std::size_t>(p[0] + p[1] + p[2])];
        ++partial[1][static_cast<std::size_t>(p[3] + p[4] + p[5])];
        ++partial[2][static_cast<std::size_t>(p[6] + p[7] + p[8])];
        ++partial[3][static_cast<std::size_t>(p[9] + p[10] + p[11])];
      }
      for (; x < picture.width(); ++x, p += 3) {
        ++partial[0][static_cast<std::size_t>(p[0] + p[1] + p[2])];
      }
    }
    for (const auto& part : partial) {
      for (std::size_t b = 0; b < total.size(); ++b) total[b] += part[b];
    }
  });
  BrightnessHistogram histogram{};
  for (const BrightnessHistogram& band : counts) {
    for (std::size_t b = 0; b < histogram.size(); ++b) histogram[b] += band[b];
  }
  return histogram;
}

ToneTable MakeToneTable(const Adjustments& adjustments, ToneRange range) {
  ToneTable tones{};
  for (int b = 0; b <= kWhiteBrightness; ++b) {
    double value = b;
    if (adjustments.normalize) value = Stretched(value, range.dark, range.light);
    value = Brightened(value, adjustments.brightness);
    value = Contrasted(value, adjustments.contrast);
    value = GammaCorrected(value, adjustments.gamma);
    tones[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(std::lround(value));
  }
  return tones;
}

void Adjust(const Raster& source, const Adjustments& adjustments, Raster& target,
            const AdjustedRowSink& sink) {
  const bool inPlace = &target == &source;
  if (!inPlace) target = Raster::Unfilled(source.width(), source.height());
  if (source.empty()) return;
  const ToneTable tones = MakeToneTable(
      adjustments, adjustments.normalize ? NormalizeRange(Histogram(source)) : ToneRange{});
  // In hundredths, as the option keeps it; not a number is none.
  const double sharpen = adjustments.sharpen > 0 ? std::min(adjustments.sharpen, 3.0) : 0.0;
  const int amount = static_cast<int>(std::lround(sharpen * 100));
  const int bands = AdjustBandCount(source);
  if (amount > 0) {
    std::vector<SharpenBand> work;
    work.reserve(static_cast<std::size_t>(bands));
    for (int band = 0; band < bands; ++band) {
      work.emplace_back(source, BandRows(source.height(), band, bands), inPlace);
    }
    RunInBands(bands, [&](int band) {
      work[static_cast<std::size_t>(band)].Run(tones, amount, target, band, sink);
    });
    return;
  }
  // A row's brightnesses are taken before its greys are written over it.
  std::vector<std::vector<std::uint16_t>> rows(
      static_cast<std::size_t>(bands),
      std::vector<std::uint16_t>(static_cast<std::size_t>(source.width())));
  RunInBands(bands, [&](int band) {
    const Rows range = BandRows(source.height(), band, bands);
    std::uint16_t* toned = rows[static_cast<std::size_t>(band)].data();
    for (int y = range.from; y < range.to; ++y) {
      TonedRow(source.row(y), source.width(), tones, toned);
      WriteGreys(toned, source.width(), target.row(y));
      if (sink) sink(band, y, rows[static_cast<std::size_t>(band)]);
    }
  });
}

}  // namespace picture
