// A part of the preview, rendered at its scale without rendering the rest: a
// window showing a 4000 x 3000 picture at 16 pixels per dot needs only the
// few hundred dots in view, not a face 64000 pixels wide.
//
// Contract:
// - The region is the rectangle x, y, width x height of the whole preview at
//   `pixelsPerDot` (PreviewSizeAt gives its size), clipped to it; the result
//   holds the clipped rectangle, so an empty or outside rectangle gives an
//   empty image.
// - Every pixel of the region is the pixel of the whole preview at the same
//   place: at one output pixel per dot or fewer the whole preview is small (at
//   most the picture's size) and the region is cut from RenderPreview;
//   above, the holes are drawn as discs in the region alone, each output
//   pixel's share counted on kPreviewSubRows rows of it with the discs' exact
//   spans along each row, merged where holes overlap.
// - Memory above one pixel per dot: the region and one row of shares; the
//   time grows with the region and the holes' reach, not with the picture.
// - `cancel`, when given, is read between rows; once it is true the render
//   stops and gives nothing.
#pragma once

#include <atomic>
#include <optional>

#include "picture/raster.h"
#include "toolpath/plan.h"
#include "toolpath/preview.h"

namespace toolpath {

std::optional<PreviewImage> RenderPreviewRegion(const Plan& plan, const picture::Raster& picture,
                                                double pixelsPerDot, int x, int y, int width,
                                                int height,
                                                const std::atomic<bool>* cancel = nullptr);

}  // namespace toolpath
