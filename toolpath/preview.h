// The preview: the face of the work as the cut leaves it, drawn from the plan,
// and the picture it aims at on the same grid.
//
// Contract:
// - Each plunged pixel is the round hole of toolpath/coverage.h (top diameter
//   Plan::holeDiameter, centred on the pixel's centre); holes are dark
//   (kHoleGrey), the uncut surface light (kSurfaceGrey), overlapping holes
//   merge. Each output pixel's grey is the surface grey moved towards the hole
//   grey by the share of the output pixel that holes cover.
// - The output is the picture scaled by `pixelsPerDot`, each side rounded to
//   the nearest whole pixel and at least 1. Where the holes are drawn as
//   discs (DrawsDiscs), each output pixel's share is counted on
//   kPreviewSubRows rows of it with the discs' exact spans along each row
//   (to 1/16 of a pixel). Elsewhere an output pixel's share is the
//   area-weighted mean of the coverage of the pixels (dots) it spans, exact
//   up to the coverage's own accuracy: the area-correct reduction, which
//   keeps the tone and shows no pattern of the dots.
// - Discs are drawn from kDiscPixelsPerDot output pixels per dot up (both
//   sides), and below it, above one pixel per dot, only at a whole number of
//   output pixels per dot on both sides, where the holes repeat with the
//   pixel grid. At any other scale below it the discs, a pattern only a few
//   pixels wide, beat with the pixel grid into a moire: drawn as discs, a
//   uniform grey had bands (periods above two dots) of up to 30 grey levels
//   between 1 and 1.75 pixels per dot, up to 6 below 2.75 and up to 2.4
//   below 3.75, and no more than 1.2 from there to 6.
// - With the Lines pattern the grooves take the discs' place: where discs
//   are drawn, each run is its groove as cut (toolpath/grooves.h), its half
//   width linear between its moves' points along the row, a disc at each
//   end; elsewhere the area-correct reduction of the grooves' coverage.
// - The face is drawn from the dots as the plan cuts them (Plan::Cut); the
//   aim image (RenderAimRegion) is the picture the cut aims at on the
//   same grid, before any light grey is decided dot by dot: each dot's grey is its brightness after
//   any inversion over 3, rounded (0 black, 255 white), which is the darkness the holes' sizes
//   follow. Where the face has discs, an output pixel takes the dot it lies
//   on, so that dots show as the blocks the holes sit in; elsewhere it is
//   the area-weighted mean of the dots it spans.
// - Memory: the output image and a few rows.
// - `cancel`, when given, is read between bands of rows; once it is true
//   the rendering stops and gives nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

inline constexpr std::uint8_t kSurfaceGrey = 236;
inline constexpr std::uint8_t kHoleGrey = 24;
inline constexpr int kPreviewSubRows = 8;
// From this many output pixels per dot up the holes are drawn as discs at
// any scale.
inline constexpr double kDiscPixelsPerDot = 4;

// Output pixels per dot of the command line's preview, and the longest side
// it may have.
inline constexpr double kDefaultPreviewScale = 4;
inline constexpr int kMaxPreviewSide = 8000;

// An 8-bit grey image, rows top to bottom, no padding.
struct PreviewImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey;
};

struct PreviewSize {
  int width = 0;
  int height = 0;
};

// The size of the preview of `plan` at `pixelsPerDot`.
PreviewSize PreviewSizeAt(const Plan& plan, double pixelsPerDot);

// Whether the preview of `plan` at `pixelsPerDot` draws the holes as discs
// (else it is the area-correct reduction of the pixels' coverage).
bool DrawsDiscs(const Plan& plan, double pixelsPerDot);

// The largest scale whose preview fits within maxWidth x maxHeight.
double FitPreviewScale(const Plan& plan, int maxWidth, int maxHeight);

// `pixelsPerDot`, lowered where needed so that the longer side of the preview
// is at most `maxSide`.
double CappedPreviewScale(const Plan& plan, double pixelsPerDot, int maxSide = kMaxPreviewSide);

// Renders the preview of `plan` on `picture` (the picture it was made for).
std::optional<PreviewImage> RenderPreview(const Plan& plan, const picture::Raster& picture,
                                          double pixelsPerDot,
                                          const std::atomic<bool>* cancel = nullptr);

// A rectangle of the whole preview at some scale, in its pixels.
struct PreviewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The part `region` of the preview at `pixelsPerDot` (clipped to the whole
// preview), pixel for pixel as RenderPreview draws it: a zoomed view draws
// only what it shows. Above one pixel per dot its cost follows the region
// (the coverage of the rows of dots it spans, where it is no discs); at or
// below, the whole preview (no larger than the picture) is drawn and cut
// out. An empty region (after clipping) gives a 0 x 0 image.
std::optional<PreviewImage> RenderPreviewRegion(const Plan& plan, const picture::Raster& picture,
                                                double pixelsPerDot, PreviewRect region,
                                                const std::atomic<bool>* cancel = nullptr);

// The part `region` of the aim image at `pixelsPerDot`, beside the preview's
// part of the same region (clipped alike): the picture the preview aims at.
// Its cost follows the region at every scale. Nothing when cancelled.
std::optional<PreviewImage> RenderAimRegion(const Plan& plan, const picture::Raster& picture,
                                            double pixelsPerDot, PreviewRect region,
                                            const std::atomic<bool>* cancel = nullptr);

}  // namespace toolpath
