#include "toolpath/preview.h"

#include <algorithm>
#include <cmath>

#include "toolpath/coverage.h"

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;

int Side(int dots, double pixelsPerDot) {
  const double side = std::round(dots * pixelsPerDot);
  if (!(side >= 1)) return 1;
  return side > 1e9 ? 1000000000 : static_cast<int>(side);
}

std::uint8_t GreyFor(double share) {
  share = std::clamp(share, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(kSurfaceGrey + (kHoleGrey - kSurfaceGrey) * share));
}

// The spans of output pixels that each dot covers along one side, with the
// share of the output pixel that each piece is.
struct Piece {
  int out;
  double weight;  // area of the piece in output pixels, 0 to 1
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

std::optional<PreviewImage> BoxAverage(const Plan& plan, const picture::Raster& picture,
                                       PreviewImage image, const std::atomic<bool>* cancel) {
  const auto columns = Pieces(picture.width(), image.width);
  const auto rows = Pieces(picture.height(), image.height);
  std::vector<double> share(static_cast<std::size_t>(image.width) * image.height, 0.0);
  const bool done = ComputeCoverage(
      plan, picture,
      [&](int y, std::span<const float> coverage) {
        for (const Piece& r : rows[static_cast<std::size_t>(y)]) {
          double* out = share.data() + static_cast<std::size_t>(r.out) * image.width;
          for (std::size_t x = 0; x < coverage.size(); ++x) {
            for (const Piece& c : columns[x]) out[c.out] += coverage[x] * c.weight * r.weight;
          }
        }
      },
      cancel);
  if (!done) return std::nullopt;
  for (std::size_t i = 0; i < share.size(); ++i) image.grey[i] = GreyFor(share[i]);
  return image;
}

std::optional<PreviewImage> Discs(const Plan& plan, const picture::Raster& picture,
                                  PreviewImage image, const std::atomic<bool>* cancel) {
  const int w = picture.width();
  const int h = picture.height();
  const double sx = static_cast<double>(image.width) / w;
  const double sy = static_cast<double>(image.height) / h;
  const double s = plan.values.step;
  constexpr int n = 4;
  for (int oy = 0; oy < image.height; ++oy) {
    if (cancel && oy % 16 == 0 && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    for (int ox = 0; ox < image.width; ++ox) {
      int covered = 0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const double dxp = (ox + (i + 0.5) / n) / sx - 0.5;
          const double dyp = (oy + (j + 0.5) / n) / sy - 0.5;
          bool in = false;
          for (int y = std::max(0, static_cast<int>(dyp) - 3);
               y <= std::min(h - 1, static_cast<int>(dyp) + 3) && !in; ++y) {
            for (int x = std::max(0, static_cast<int>(dxp) - 3);
                 x <= std::min(w - 1, static_cast<int>(dxp) + 3) && !in; ++x) {
              const std::uint8_t* p = picture.row(y) + 3 * static_cast<std::size_t>(x);
              int b = p[0] + p[1] + p[2];
              if (plan.invert) b = kWhite - b;
              if (!plan.machined[static_cast<std::size_t>(b)]) continue;
              const double r = plan.holeDiameter[static_cast<std::size_t>(b)] / 2 / s;
              in = (dxp - x) * (dxp - x) + (dyp - y) * (dyp - y) < r * r;
            }
          }
          covered += in ? 1 : 0;
        }
      }
      image.grey[static_cast<std::size_t>(oy) * image.width + ox] =
          GreyFor(static_cast<double>(covered) / (n * n));
    }
  }
  return image;
}

}  // namespace

PreviewSize PreviewSizeAt(const Plan& plan, double pixelsPerDot) {
  return {Side(plan.values.width, pixelsPerDot), Side(plan.values.height, pixelsPerDot)};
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
  PreviewImage image;
  image.width = size.width;
  image.height = size.height;
  image.grey.assign(static_cast<std::size_t>(size.width) * size.height, kSurfaceGrey);
  if (picture.empty()) return image;
  if (size.width <= picture.width() && size.height <= picture.height()) {
    return BoxAverage(plan, picture, std::move(image), cancel);
  }
  return Discs(plan, picture, std::move(image), cancel);
}

}  // namespace toolpath
