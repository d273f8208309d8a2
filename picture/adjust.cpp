#include "picture/adjust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace picture {

namespace {

constexpr double kTop = kWhiteBrightness;  // white, as a double
constexpr double kMidGrey = kTop / 2;

double Clamped(double value) { return std::clamp(value, 0.0, kTop); }

// The bytes of a grey of each brightness: the remainder of the division by
// 3 goes to the first bytes, so the sum is the brightness exactly.
using GreyTable = std::array<std::array<std::uint8_t, 3>, kWhiteBrightness + 1>;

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

// The unsharp mask in whole numbers: the blur is the binomial kernel
// 1 4 6 4 1 (a Gaussian of one dot's standard deviation, the finest that
// still spans a dot's neighbours) along each axis, so a blurred value is
// its sum over 256; the amount is in hundredths, as the option keeps it.
constexpr int kBlurTotal = 256;
constexpr int kAmountScale = 100;
constexpr std::int32_t kDivisor = kBlurTotal * kAmountScale;
// Keeps the numerator positive so that the division rounds half up: the
// detail never goes below -3 x 100 x 256 x 765 = -2295 divisors.
constexpr std::int32_t kBias = kDivisor * 2400;
static_assert(std::int64_t{kBias} + 3 * kAmountScale * kBlurTotal * kWhiteBrightness + kDivisor <
              std::int64_t{1} << 31);

// Toned brightnesses of one row, edge pixels repeated twice on either side
// for the horizontal blur.
void TonedRow(const std::uint8_t* p, int width, const ToneTable& tones, std::int16_t* toned) {
  for (int x = 0; x < width; ++x, p += 3) {
    toned[x + 2] = static_cast<std::int16_t>(tones[static_cast<std::size_t>(p[0] + p[1] + p[2])]);
  }
  toned[0] = toned[1] = toned[2];
  toned[width + 3] = toned[width + 2] = toned[width + 1];
}

void BlurAcross(const std::int16_t* toned, int width, std::int16_t* blurred) {
  for (int x = 0; x < width; ++x) {
    const std::int16_t* t = toned + x;
    blurred[x] = static_cast<std::int16_t>(t[0] + 4 * t[1] + 6 * t[2] + 4 * t[3] + t[4]);
  }
}

void Sharpen(const Raster& source, const ToneTable& tones, int amount, Raster& target) {
  const int w = source.width();
  const int h = source.height();
  const auto width = static_cast<std::size_t>(w);
  std::vector<std::int16_t> toned(width + 4);
  // The rows blurred across, five at a time around the row written; rows
  // beyond the edges repeat the edge row. Row y + 2 is read from the source
  // before row y is written, so the source may be the target.
  std::vector<std::int16_t> across(5 * width);
  auto slot = [&](int y) { return across.data() + static_cast<std::size_t>((y + 5) % 5) * width; };
  auto load = [&](int y) {
    TonedRow(source.row(std::clamp(y, 0, h - 1)), w, tones, toned.data());
    BlurAcross(toned.data(), w, slot(y));
  };
  for (int y = -2; y < 2; ++y) load(y);
  const GreyTable& greys = Greys();
  for (int y = 0; y < h; ++y) {
    load(y + 2);
    const std::int16_t* r0 = slot(y - 2);
    const std::int16_t* r1 = slot(y - 1);
    const std::int16_t* r2 = slot(y);
    const std::int16_t* r3 = slot(y + 1);
    const std::int16_t* r4 = slot(y + 2);
    const std::uint8_t* p = source.row(y);
    std::uint8_t* q = target.row(y);
    for (std::size_t x = 0; x < width; ++x, p += 3, q += 3) {
      const std::int32_t v = tones[static_cast<std::size_t>(p[0] + p[1] + p[2])];
      const std::int32_t blurred = r0[x] + 4 * (r1[x] + r3[x]) + 6 * r2[x] + r4[x];
      const std::int32_t detail = amount * (kBlurTotal * v - blurred);
      const std::int32_t sharpened =
          v + (detail + kDivisor / 2 + kBias) / kDivisor - kBias / kDivisor;
      const auto& grey =
          greys[static_cast<std::size_t>(std::clamp(sharpened, 0, kWhiteBrightness))];
      q[0] = grey[0];
      q[1] = grey[1];
      q[2] = grey[2];
    }
  }
}

}  // namespace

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
  gamma = std::clamp(gamma, 0.2, 5.0);
  // Exactly as it is: the power of 1 would not give every value back to
  // the last bit, and a half would round the other way.
  if (gamma == 1) return Clamped(value);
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
  BrightnessHistogram histogram{};
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.row(y);
    for (int x = 0; x < picture.width(); ++x, p += 3) {
      ++histogram[static_cast<std::size_t>(p[0] + p[1] + p[2])];
    }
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

void Adjust(const Raster& source, const Adjustments& adjustments, Raster& target) {
  if (&target != &source) target = Raster::Unfilled(source.width(), source.height());
  if (source.empty()) return;
  const ToneTable tones = MakeToneTable(
      adjustments, adjustments.normalize ? NormalizeRange(Histogram(source)) : ToneRange{});
  const int amount = static_cast<int>(std::lround(std::clamp(adjustments.sharpen, 0.0, 3.0) * 100));
  if (amount > 0) {
    Sharpen(source, tones, amount, target);
    return;
  }
  const GreyTable& greys = Greys();
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* p = source.row(y);
    std::uint8_t* q = target.row(y);
    for (int x = 0; x < source.width(); ++x, p += 3, q += 3) {
      const auto& grey = greys[tones[static_cast<std::size_t>(p[0] + p[1] + p[2])]];
      q[0] = grey[0];
      q[1] = grey[1];
      q[2] = grey[2];
    }
  }
}

}  // namespace picture
