// Light greys that a depth law cannot give a hole of their own: which of
// their dots get the law's shallowest hole and which stay uncut, so that the
// holes cover the greys' darkness on average over a neighbourhood.
//
// Contract:
// - `markShare` gives, per brightness after inversion, the share (0 to 1) of
//   dots of that grey that are to carry the shallowest hole
//   (params::DepthLaw::MarkShare), or a value below 0 for a brightness that
//   is cut as it is (a grey the law reaches, and white).
// - `picture` reads through `index` (Plan::aimIndex: a tone curve, if any,
//   and the inversion when `invert`).
// - CutLightTones returns the picture as cut, which reads through the
//   inversion alone: a copy of `picture` in which every dot of such a grey
//   that is left uncut is white (after the inversion when `invert`: stored
//   black then); every other dot keeps its colour, or through a tone curve
//   becomes the grey it reads as, so the plan's tables per brightness cut it
//   as before.
// - Deterministic: the same picture and table give the same bytes.
// - Memory: the copy, and two rows of errors.
#pragma once

#include "picture/raster.h"
#include "toolpath/plan.h"

namespace toolpath {

// Whether any dot of `picture` has a brightness that `markShare` decides.
bool HasLightTones(const BrightnessCounts& counts, const BrightnessTable& markShare);

picture::Raster CutLightTones(const picture::Raster& picture, const BrightnessTable& markShare,
                              const ToneIndex& index, bool invert);

}  // namespace toolpath
