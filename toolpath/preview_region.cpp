/*
 * Draws one rectangle of the preview without drawing the rest. The requested rectangle is first
 * clipped to the whole preview's size. When that preview is no larger than the picture, it is
 * rendered whole and cropped. Otherwise Discs looks up hole radii only for the dots that can reach
 * the rectangle, sums the merged disc chords on each output pixel's sub-rows, and turns the
 * covered share into a grey with GreyFor.
 */
#include "toolpath/preview_region.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;

// The grey of an output pixel whose share `share` the holes cover, as the
// whole preview has it.
std::uint8_t GreyFor(double share) {
  // Clamping keeps the grey between the two greys; e.g. a share of 0.5 gives lround(236 - 106) =
  // 130, 0 gives kSurfaceGrey and 1 gives kHoleGrey.
  share = std::clamp(share, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(kSurfaceGrey + (kHoleGrey - kSurfaceGrey) * share));
}

struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

// Negative sizes become 0, and every pixel starts as uncut surface, so a region where nothing is
// cut needs no further drawing.
PreviewImage Blank(const Box& box) {
  PreviewImage image;
  image.width = std::max(0, box.width());
  image.height = std::max(0, box.height());
  image.grey.assign(static_cast<std::size_t>(image.width) * image.height, kSurfaceGrey);
  return image;
}

// No bounds are checked here, so `box` must lie within `whole`.
PreviewImage Crop(const PreviewImage& whole, const Box& box) {
  PreviewImage image = Blank(box);
  for (int y = 0; y < image.height; ++y) {
    const auto from =
        whole.grey.begin() + static_cast<std::ptrdiff_t>(y + box.y0) * whole.width + box.x0;
    std::copy(from, from + image.width,
              image.grey.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
  }
  return image;
}

// Hole radii in dots, per dot of the block of the picture that can reach the
// region; 0 where nothing is cut.
class RadiusGrid {
 public:
  // A radius per brightness is tabled first, so each dot costs one lookup. The radius in dots is
  // half the hole diameter over the step; e.g. diameter 0.8 and step 0.5 give 0.8. Brightness is
  // the sum of the three bytes, flipped against kWhite when the plan inverts.
  RadiusGrid(const Plan& plan, const picture::Raster& picture, int nx0, int nx1, int ny0, int ny1)
      : nx0_(nx0), ny0_(ny0), columns_(std::max(0, nx1 - nx0 + 1)) {
    std::array<double, kWhite + 1> radius{};
    for (int b = 0; b <= kWhite; ++b) {
      const auto i = static_cast<std::size_t>(b);
      if (plan.machined[i] && plan.values.step > 0) {
        radius[i] = plan.holeDiameter[i] / 2 / plan.values.step;
      }
    }
    radii_.reserve(static_cast<std::size_t>(columns_) * std::max(0, ny1 - ny0 + 1));
    for (int y = ny0; y <= ny1; ++y) {
      const std::uint8_t* p = picture.row(y) + 3 * static_cast<std::size_t>(nx0);
      for (int x = nx0; x <= nx1; ++x, p += 3) {
        int b = p[0] + p[1] + p[2];
        if (plan.invert) b = kWhite - b;
        radii_.push_back(radius[static_cast<std::size_t>(b)]);
      }
    }
  }
  double at(int x, int y) const {
    return radii_[static_cast<std::size_t>(y - ny0_) * columns_ + (x - nx0_)];
  }

 private:
  int nx0_;
  int ny0_;
  int columns_;
  std::vector<double> radii_;
};

PreviewImage Discs(const Plan& plan, const picture::Raster& picture, const Box& box, double sx,
                   double sy, const std::atomic<bool>* cancel, bool& cancelled) {
  PreviewImage image = Blank(box);
  const int w = picture.width();
  const int h = picture.height();
  double largest = 0;
  for (int b = 0; b <= kWhite; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (plan.machined[i]) largest = std::max(largest, plan.holeDiameter[i]);
  }
  // With no step or no machined hole there is nothing to draw, and the surface-grey image stands.
  if (!(plan.values.step > 0) || !(largest > 0)) return image;
  const double reach = largest / 2 / plan.values.step;

  // Dot centres sit at output ((n + 0.5) * scale); a hole reaches `reach`
  // dots around its centre.
  const auto first = [](double v, int limit) {
    return std::clamp(static_cast<int>(std::floor(v)), 0, limit);
  };
  // The dot range is widened by the reach on each side; e.g. sx = 8, box.x0 = 80 and reach 0.8
  // give floor(10 - 0.5 - 0.8) = 8.
  const int nx0 = first(box.x0 / sx - 0.5 - reach, w - 1);
  const int nx1 = first(box.x1 / sx - 0.5 + reach + 1, w - 1);
  const int ny0 = first(box.y0 / sy - 0.5 - reach, h - 1);
  const int ny1 = first(box.y1 / sy - 0.5 + reach + 1, h - 1);
  const RadiusGrid radii(plan, picture, nx0, nx1, ny0, ny1);

  constexpr int n = kPreviewSubRows;
  std::vector<double> share(static_cast<std::size_t>(image.width));
  std::vector<std::pair<double, double>> spans;
  for (int oy = box.y0; oy < box.y1; ++oy) {
    // Cancellation is read once per output row; the partial image returns with `cancelled` set,
    // and the caller drops it.
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      return image;
    }
    std::fill(share.begin(), share.end(), 0.0);
    for (int j = 0; j < n; ++j) {
      // This is the sub-row's centre in dots; e.g. oy = 80, j = 0, sy = 8 gives 80.0625 / 8 - 0.5
      // = 9.5078, so only rows within the reach of it are visited.
      const double yd = (oy + (j + 0.5) / n) / sy - 0.5;
      const int rowFrom = std::max(ny0, static_cast<int>(std::ceil(yd - reach)));
      const int rowTo = std::min(ny1, static_cast<int>(std::floor(yd + reach)));
      spans.clear();
      for (int ny = rowFrom; ny <= rowTo; ++ny) {
        const double dy = yd - ny;
        for (int nx = nx0; nx <= nx1; ++nx) {
          const double r = radii.at(nx, ny);
          // A disc r or more rows away misses this sub-row. Otherwise its chord's half length,
          // sqrt(r² - dy²) dots, is mapped to output x with the same (n + 0.5) * scale as the
          // centres and clipped to the box.
          if (dy * dy >= r * r) continue;
          const double half = std::sqrt(r * r - dy * dy);
          const double from = std::max<double>(box.x0, (nx - half + 0.5) * sx);
          const double to = std::min<double>(box.x1, (nx + half + 0.5) * sx);
          if (to > from) spans.emplace_back(from, to);
        }
      }
      // Overlapping holes count once: merge the spans before adding them up.
      std::sort(spans.begin(), spans.end());
      // Each span absorbs the following ones that start before it ends.
      for (std::size_t k = 0; k < spans.size();) {
        double from = spans[k].first;
        double to = spans[k].second;
        for (++k; k < spans.size() && spans[k].first <= to; ++k) to = std::max(to, spans[k].second);
        // Each sub-row adds at most 1 to a pixel, so dividing by n gives a share from 0 to 1.
        for (int px = static_cast<int>(std::floor(from)); px < to; ++px) {
          const double piece = std::min<double>(to, px + 1) - std::max<double>(from, px);
          share[static_cast<std::size_t>(px - box.x0)] += piece;
        }
      }
    }
    std::uint8_t* out = image.grey.data() + static_cast<std::size_t>(oy - box.y0) * image.width;
    for (int x = 0; x < image.width; ++x) out[x] = GreyFor(share[static_cast<std::size_t>(x)] / n);
  }
  return image;
}

}  // namespace

std::optional<PreviewImage> RenderPreviewRegion(const Plan& plan, const picture::Raster& picture,
                                                double pixelsPerDot, int x, int y, int width,
                                                int height, const std::atomic<bool>* cancel) {
  const PreviewSize size = PreviewSizeAt(plan, pixelsPerDot);
  // Clipping in long long keeps x + width from overflowing, and a negative width counts as 0; e.g.
  // x = -10 and width 30 on a 100-wide preview give columns 0 to 20.
  const auto clip = [](long long v, int limit) {
    return static_cast<int>(std::clamp<long long>(v, 0, limit));
  };
  Box box{clip(x, size.width), clip(y, size.height),
          clip(static_cast<long long>(x) + std::max(0, width), size.width),
          clip(static_cast<long long>(y) + std::max(0, height), size.height)};
  if (box.width() <= 0 || box.height() <= 0) return Blank({0, 0, 0, 0});
  if (picture.empty()) return Blank(box);

  // At a pixel per dot or fewer the whole preview is no larger than the
  // picture: cut the region from it.
  if (size.width <= picture.width() && size.height <= picture.height()) {
    const std::optional<PreviewImage> whole = RenderPreview(plan, picture, pixelsPerDot, cancel);
    if (!whole) return std::nullopt;
    return Crop(*whole, box);
  }
  // The scales come from the rounded preview size, not pixelsPerDot, so dot centres fall where the
  // whole preview puts them.
  const double sx = static_cast<double>(size.width) / picture.width();
  const double sy = static_cast<double>(size.height) / picture.height();
  bool cancelled = false;
  PreviewImage image = Discs(plan, picture, box, sx, sy, cancel, cancelled);
  if (cancelled) return std::nullopt;
  return image;
}

}  // namespace toolpath
