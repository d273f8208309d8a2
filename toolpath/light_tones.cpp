#include "toolpath/light_tones.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace toolpath {

// Error diffusion rather than a blue-noise threshold: the error each dot's
// decision leaves is handed on, so the marks of a light area add up to its
// darkness however few of them there are and whatever share its grey asks
// for, where a threshold tile keeps only as many levels as it has cells and
// loses what falls between them. It also follows the grey across a gradient
// without a tile's repeat. The dots are visited in the serpentine order the
// program cuts them in, which keeps the diffusion from drifting one way
// along every row (the streaks of a one-way scan), and it is sequential
// anyway, like the cut. The weights are Floyd and Steinberg's (7, 3, 5 and 1
// sixteenths: ahead in the row, then behind, under and ahead in the next);
// only dots that are themselves light take a part, the parts renormalised
// among them, so that no darkness is lost next to a dot cut as it is.
namespace {

constexpr double kAhead = 7.0 / 16;
constexpr double kBelowBehind = 3.0 / 16;
constexpr double kBelow = 5.0 / 16;
constexpr double kBelowAhead = 1.0 / 16;

}  // namespace

bool HasLightTones(const BrightnessCounts& counts, const BrightnessTable& markShare) {
  for (std::size_t b = 0; b < counts.size(); ++b) {
    if (counts[b] > 0 && markShare[b] >= 0) return true;
  }
  return false;
}

picture::Raster CutLightTones(const picture::Raster& picture, const BrightnessTable& markShare,
                              bool invert) {
  const int w = picture.width();
  const int h = picture.height();
  picture::Raster cut = picture::Raster::Unfilled(w, h);
  const std::uint8_t uncut = invert ? 0 : 255;
  // The share a dot asks for, or below 0 for one cut as it is; outside the
  // picture nothing is light.
  auto share = [&](const std::uint8_t* row, int x) {
    if (row == nullptr || x < 0 || x >= w) return -1.0;
    return markShare[static_cast<std::size_t>(Brightness(row + 3 * static_cast<std::size_t>(x),
                                                         invert))];
  };
  // The error handed to this row and to the next, with a dot of room at
  // either end.
  std::vector<double> here(static_cast<std::size_t>(w) + 2, 0.0);
  std::vector<double> next(static_cast<std::size_t>(w) + 2, 0.0);
  auto at = [](std::vector<double>& errors, int x) -> double& {
    return errors[static_cast<std::size_t>(x + 1)];
  };
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* source = picture.row(y);
    const std::uint8_t* below = y + 1 < h ? picture.row(y + 1) : nullptr;
    std::uint8_t* target = cut.row(y);
    std::memcpy(target, source, picture.stride());
    std::swap(here, next);
    std::fill(next.begin(), next.end(), 0.0);
    const bool leftToRight = y % 2 == 0;
    const int ahead = leftToRight ? 1 : -1;
    for (int i = 0; i < w; ++i) {
      const int x = leftToRight ? i : w - 1 - i;
      const double asked = share(source, x);
      if (asked < 0) continue;
      const double value = asked + at(here, x);
      const bool marked = value >= 0.5;
      if (!marked) std::memset(target + 3 * static_cast<std::size_t>(x), uncut, 3);
      const double error = value - (marked ? 1.0 : 0.0);
      // Parts for the light dots among the four that follow.
      const double parts[4] = {
          share(source, x + ahead) >= 0 ? kAhead : 0,
          share(below, x - ahead) >= 0 ? kBelowBehind : 0,
          share(below, x) >= 0 ? kBelow : 0,
          share(below, x + ahead) >= 0 ? kBelowAhead : 0,
      };
      const double total = parts[0] + parts[1] + parts[2] + parts[3];
      if (total <= 0) continue;
      const double unit = error / total;
      at(here, x + ahead) += parts[0] * unit;
      at(next, x - ahead) += parts[1] * unit;
      at(next, x) += parts[2] * unit;
      at(next, x + ahead) += parts[3] * unit;
    }
  }
  return cut;
}

}  // namespace toolpath
