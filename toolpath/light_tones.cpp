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
                              const ToneIndex& index, bool invert) {
  const int w = picture.width();
  const int h = picture.height();
  picture::Raster cut = picture::Raster::Unfilled(w, h);
  const std::uint8_t uncut = invert ? 0 : 255;
  // Through a tone curve each dot is written as the grey it reads as, so
  // that the copy reads through the inversion alone.
  const bool toned = index != MakeToneIndex(invert);
  // Per row, with a dot of room at either end: the share each dot asks for
  // (below 0 for one cut as it is, and outside the picture), and the error
  // handed to it.
  const auto room = static_cast<std::size_t>(w) + 2;
  std::vector<float> shares(room, -1.0f);
  std::vector<float> sharesBelow(room, -1.0f);
  std::vector<double> here(room, 0.0);
  std::vector<double> next(room, 0.0);
  auto readShares = [&](int y, std::vector<float>& out) {
    if (y >= h) {
      std::fill(out.begin(), out.end(), -1.0f);
      return;
    }
    const std::uint8_t* p = picture.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      out[static_cast<std::size_t>(x) + 1] =
          static_cast<float>(markShare[index[static_cast<std::size_t>(p[0] + p[1] + p[2])]]);
    }
  };
  readShares(0, sharesBelow);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* target = cut.row(y);
    if (toned) {
      const std::uint8_t* p = picture.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int read = index[static_cast<std::size_t>(p[0] + p[1] + p[2])];
        picture::SetGrey(target + 3 * static_cast<std::size_t>(x), Brightness(read, invert));
      }
    } else {
      std::memcpy(target, picture.row(y), picture.stride());
    }
    std::swap(shares, sharesBelow);
    readShares(y + 1, sharesBelow);
    std::swap(here, next);
    std::fill(next.begin(), next.end(), 0.0);
    const bool leftToRight = y % 2 == 0;
    const int ahead = leftToRight ? 1 : -1;
    // Indices into the padded rows.
    for (int i = 0; i < w; ++i) {
      const auto x = static_cast<std::size_t>(leftToRight ? i + 1 : w - i);
      const float asked = shares[x];
      if (asked < 0) continue;
      const double value = asked + here[x];
      const bool marked = value >= 0.5;
      if (!marked) std::memset(target + 3 * (x - 1), uncut, 3);
      const double error = value - (marked ? 1.0 : 0.0);
      // Parts for the light dots among the four that follow.
      const std::size_t forward = x + static_cast<std::size_t>(ahead);
      const std::size_t backward = x - static_cast<std::size_t>(ahead);
      const double parts[4] = {
          shares[forward] >= 0 ? kAhead : 0,
          sharesBelow[backward] >= 0 ? kBelowBehind : 0,
          sharesBelow[x] >= 0 ? kBelow : 0,
          sharesBelow[forward] >= 0 ? kBelowAhead : 0,
      };
      const double total = parts[0] + parts[1] + parts[2] + parts[3];
      if (total <= 0) continue;
      const double unit = error / total;
      here[forward] += parts[0] * unit;
      next[backward] += parts[1] * unit;
      next[x] += parts[2] * unit;
      next[forward] += parts[3] * unit;
    }
  }
  return cut;
}

}  // namespace toolpath
