// Picture adjustments: the tone changes and the sharpening a photo usually
// needs before it is cut (brightness, contrast, gamma, normalize, sharpen).
//
// Contract:
// - Everything works on a pixel's brightness, the sum of its three bytes
//   (0 black to kWhite white), since that is all the cut reads. An adjusted
//   pixel is written as a grey whose bytes sum to the adjusted brightness
//   exactly (they differ by at most 1), so no brightness is lost to
//   multiples of 3; the colour is dropped.
// - The order is fixed: normalize (from the picture's own histogram), then
//   brightness, contrast and gamma, each a transfer function over the
//   brightness scale clamped to 0..kWhite, composed into one table and
//   rounded once; then sharpen, an unsharp mask on the toned picture,
//   rounded and clamped again. Normalize comes first because it reads the
//   picture as it is, so the other tones then start from its full range;
//   sharpening comes last, so that a curve applied after it cannot steepen
//   or flatten the halo it adds.
// - Neutral adjustments change nothing: Adjust is never to be called with
//   them (the caller keeps the picture as it is, and nothing is copied).
// - Adjust works in place (`source` may be `target`) with a few rows of
//   memory beside the pictures; `target` takes `source`'s size.
// - Amounts outside their ranges are clamped to them; a gamma or a sharpen
//   that is not a number is taken as none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "picture/raster.h"

namespace picture {

inline constexpr int kWhiteBrightness = 765;

struct Adjustments {
  int brightness = 0;      // -100 (black) to 100 (white): the share of white added
  int contrast = 0;        // -100 (flat mid grey) to 100 (black or white), about mid grey
  double gamma = 1;        // 0.2 to 5; above 1 lifts the dark and middle tones
  bool normalize = false;  // stretch the tones so that the darkest and the
                           // lightest 0.5 % of the pixels are black and white
  double sharpen = 0;      // 0 to 3: how much of the detail finer than a dot is added again

  bool neutral() const {
    return brightness == 0 && contrast == 0 && gamma == 1 && !normalize && sharpen == 0;
  }
};

// The transfer functions, brightness in and out on the scale 0..kWhite,
// clamped to it.
double Brightened(double value, int brightness);
double Contrasted(double value, int contrast);
double GammaCorrected(double value, double gamma);
// Stretches [dark, light] to the whole scale; a range of less than one step
// is left as it is.
double Stretched(double value, int dark, int light);

using BrightnessHistogram = std::array<std::int64_t, kWhiteBrightness + 1>;

// The range that normalize stretches: the brightness below which no more
// than 0.5 % of the pixels lie, and the one above which no more than 0.5 %
// lie. {0, kWhite} for a picture without pixels.
struct ToneRange {
  int dark = 0;
  int light = kWhiteBrightness;
};
ToneRange NormalizeRange(const BrightnessHistogram& histogram);

// The pixels per brightness.
BrightnessHistogram Histogram(const Raster& picture);

// The tone curve per brightness: normalize (with `range`), brightness,
// contrast and gamma composed, rounded to whole brightnesses.
using ToneTable = std::array<std::uint16_t, kWhiteBrightness + 1>;
ToneTable MakeToneTable(const Adjustments& adjustments, ToneRange range = {});

// Large pictures are adjusted in bands of rows, one thread each: how many
// for `picture` (1 for a small one).
int AdjustBandCount(const Raster& picture);

// Receives each adjusted row's brightnesses as it is written, so that what
// needs them (a count of the tones) does not read the picture again: from
// the band's thread, a band's rows in order, bands at once.
using AdjustedRowSink =
    std::function<void(int band, int y, std::span<const std::uint16_t> brightness)>;

// Writes at `rgb` the grey whose three bytes sum to `brightness` (0 to
// kWhiteBrightness), as Adjust writes its pixels.
void SetGrey(std::uint8_t* rgb, int brightness);

// Writes `source` adjusted into `target` (which may be `source` itself),
// each row also into `sink` when one is given.
void Adjust(const Raster& source, const Adjustments& adjustments, Raster& target,
            const AdjustedRowSink& sink = {});

}  // namespace picture
