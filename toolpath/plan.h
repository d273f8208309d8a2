// The run plan: everything about a program that follows from the job and the
// picture, computed without writing a byte. The writer lays the plan out as
// text; a preview or an estimate reads the same plan.
//
// Contract:
// - SurveyPicture reads every pixel once: the brightest and darkest pixel
//   (after any tone curve, before any inversion) and the counts that size
//   the program.
// - A pixel reads as the index of the tables per brightness through the
//   plan's ToneIndex: the tone adjustments (a curve over the brightnesses,
//   picture/adjust.h) and the inversion in one lookup, so a tone costs no
//   copy of the picture. Whatever reads pixels for the plan reads them
//   through Plan::AimBrightness or Plan::CutBrightness.
// - PlanRun gives nothing for a picture without detail (no pixels, all black,
//   or one brightness throughout): such a picture has nothing to machine.
// - Every number of the plan is the one the program carries, computed once:
//   per-column X, per-row Y, the Z per brightness (after inversion), heights,
//   the program's line and byte counts, and the survey's pixels per
//   brightness (after inversion). What reads the plan for the cut's
//   geometry (a preview, an estimate) takes the Z as written and the hole
//   diameters from here, never from the job.
// - With the Lines pattern the plan sizes the grooves' lines from the
//   picture (toolpath/grooves.h) and the Z per brightness comes from
//   params::GrooveLaw; `holeDiameter` is then each groove's top width.
// - The plan alone decides the program's shape: the header and trailer lines
//   (their number follows the spindle and approach options) and how many
//   lines a pixel's block has. The writer only lays them out.
// - A grey too light for a hole of its own (params::DepthLaw::MarkShare) is
//   decided dot by dot once, here: the plan keeps the picture as cut
//   (toolpath/light_tones.h) and its counts are of that picture. Whatever
//   reads the plan for the cut (the writer, the coverage, a preview's face,
//   an estimate) reads Plan::Cut(picture) for the dots; the picture itself
//   stays the one the cut aims at.
// - Per-column and per-row data (positions, counts, the blocks' text) cost no
//   more than the picture itself, however long and thin it is: an axis whose
//   tables would outweigh the picture's raster (and a small allowance) keeps
//   none, and its positions are computed when asked (X, Y), to the same bits.
// - The job's numbers are read with the run's defaults (tool diameter 0,
//   feed 200, corner 0 0, work Z 0, clearance 1, dimension 100, V angle 30,
//   tool end 0.2); a text that is not a number takes its default.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "params/geometry.h"
#include "params/job.h"
#include "picture/adjust.h"
#include "picture/raster.h"
#include "toolpath/program_values.h"

namespace toolpath {

class BlockTable;

using BrightnessTable = std::array<double, params::kWhiteBrightness + 1>;
using BrightnessCounts = std::array<std::int64_t, params::kWhiteBrightness + 1>;

// A brightness as stored (0 black to params::kWhiteBrightness white) after
// the inversion when `invert`: the index of the plan's tables per brightness.
inline int Brightness(int stored, bool invert) {
  return invert ? params::kWhiteBrightness - stored : stored;
}

// The same for the pixel whose three bytes are at `rgb` (picture::Raster's
// layout): the sum of the bytes, after the inversion when `invert`.
inline int Brightness(const std::uint8_t* rgb, bool invert) {
  return Brightness(rgb[0] + rgb[1] + rgb[2], invert);
}

// How each brightness as stored reads in the plan's tables per brightness:
// after the tone curve the plan applies (picture::ToneTable), if any, and
// after the inversion.
using ToneIndex = std::array<std::uint16_t, params::kWhiteBrightness + 1>;

// `tone` (when given) followed by the inversion (when `invert`).
ToneIndex MakeToneIndex(bool invert, const picture::ToneTable* tone = nullptr);

struct Survey {
  // The darkest and the brightest pixel after the tone curve, before any
  // inversion: as stored when there is no curve.
  int min = params::kWhiteBrightness;
  int max = 0;
  // Pixels by brightness as stored.
  BrightnessCounts brightnessCounts{};
  // How the survey read each brightness as stored.
  ToneIndex index = MakeToneIndex(false);
  // Pixels that do not read as white, per column and per row; empty for an
  // axis that keeps no tables (KeepsColumnTables, KeepsRowTables).
  std::vector<std::uint32_t> columnCounts;
  std::vector<std::uint32_t> rowCounts;

  // No two different brightnesses, an empty picture or an all-black one.
  bool uniform() const { return max <= 0 || min >= max; }
};

// Whether a picture of `width` x `height` pixels keeps a table per column
// (per row): whether the tables cost no more than its raster, or at most a
// small allowance that even a tiny picture may take.
bool KeepsColumnTables(int width, int height);
bool KeepsRowTables(int width, int height);

// Surveys `picture` read through `tone` (when given) and the inversion.
Survey SurveyPicture(const picture::Raster& picture, bool invert,
                     const picture::ToneTable* tone = nullptr);

struct Plan {
  ProgramValues values;
  bool invert = false;
  // Dots: a block per machined pixel; Lines: a groove per run of them
  // (toolpath/grooves.h), whose widths are `holeDiameter`.
  params::Pattern pattern = params::Pattern::Dots;
  std::vector<std::string> header;  // without line ends
  std::vector<std::string> trailer;
  // Per column and per row; empty for an axis that keeps no tables. X and
  // Y give a position either way.
  std::vector<double> columnX;
  std::vector<double> rowY;
  BrightnessTable depthZ{};                                   // per brightness after inversion
  std::array<bool, params::kWhiteBrightness + 1> machined{};  // gets a block
  // Per brightness after inversion, as the program writes them: the plunge's
  // Z rounded to the printed decimals, and the top diameter of the hole it
  // leaves (params::HoleDiameter; 0 where nothing is cut or the plunge stays
  // at or above the work surface).
  BrightnessTable writtenZ{};
  BrightnessTable holeDiameter{};
  // The picture's pixels per brightness after inversion, from its survey: what
  // reads the plan learns from here which brightnesses occur and how often,
  // without looking at the picture again.
  BrightnessCounts brightnessCounts{};
  std::int64_t machinedCount = 0;  // pixels that get a block (or a groove)
  std::int64_t plungeCount = 0;    // plunges: machined pixels, or runs
  int blockLineCount = 3;          // lines of one block
  // Header + trailer + blockLineCount x machined pixels; with Lines, the
  // grooves' lines instead of the blocks.
  std::int64_t lineCount = 0;
  std::int64_t byteCount = 0;                // bytes of the program file
  std::shared_ptr<const BlockTable> blocks;  // the blocks' text, for the writer
  // The picture as cut where it differs from the machined picture: light
  // greys decided dot by dot. Nothing when every dot is cut as it stands.
  std::shared_ptr<const picture::Raster> cut;

  // How the machined picture's pixels read (the survey's index), and how
  // those of Cut(picture) do: the same, but for a decided picture, which
  // holds its greys with the tone curve already applied.
  ToneIndex aimIndex = MakeToneIndex(false);
  ToneIndex cutIndex = MakeToneIndex(false);

  // The dots the program cuts, given the machined picture the plan was made
  // for.
  const picture::Raster& Cut(const picture::Raster& picture) const { return cut ? *cut : picture; }

  // The index of the tables per brightness of the pixel whose three bytes are
  // at `rgb` (picture::Raster's layout): a pixel of the machined picture, the
  // picture the cut aims at, and one of Cut(picture), the dots as cut.
  int AimBrightness(const std::uint8_t* rgb) const { return aimIndex[Sum(rgb)]; }
  int CutBrightness(const std::uint8_t* rgb) const { return cutIndex[Sum(rgb)]; }

  static std::size_t Sum(const std::uint8_t* rgb) {
    return static_cast<std::size_t>(rgb[0] + rgb[1] + rgb[2]);
  }

  double X(int x) const {
    return columnX.empty() ? x * values.step + values.xOrigin
                           : columnX[static_cast<std::size_t>(x)];
  }
  double Y(int y) const {
    return rowY.empty() ? values.topRowY - y * values.step : rowY[static_cast<std::size_t>(y)];
  }
};

// A coordinate as the program writes it (four decimals), and the feed (two).
double AsWritten(double value);
double FeedAsWritten(double feed);

// The picture a job machines: `working` itself, or `working` resampled to
// the job's dots (params::DotsFor) into `storage`, with the picture
// adjustments (picture/adjust.h). The adjustments act on the picture as the
// user sees it, before any inversion, so that lighter means lighter on the
// screen whatever the cut makes of it. Tones alone (brightness, contrast,
// gamma, normalize) are one curve over the brightnesses, which the plan
// reads the picture through (PlanTone): nothing is copied for them. With
// sharpen every adjustment is applied here, into `storage`, at the cost of
// at most one raster of the machined size (they work in place on a
// resampled picture). Throws std::length_error when that grid is beyond the
// picture cap. With `survey`, a picture adjusted here is surveyed as it is
// written (the same counts as SurveyMachined's), so that it need not be
// read again; the survey is left empty otherwise.
const picture::Raster& MachinedPicture(const params::Job& job, const picture::Raster& working,
                                       picture::Raster& storage,
                                       std::optional<Survey>* survey = nullptr);

// The job's adjustments of the picture.
picture::Adjustments PictureAdjustments(const params::Options& options);

// The tone curve the plan reads the machined picture through: the job's
// adjustments when they are tones alone (normalize from the picture's own
// pixels); nothing when they are neutral, or when MachinedPicture has
// applied them itself (with sharpen).
std::optional<picture::ToneTable> PlanTone(const params::Job& job, const picture::Raster& machined);

// The survey of the machined picture for `job`: read through PlanTone and
// the job's inversion.
Survey SurveyMachined(const params::Job& job, const picture::Raster& machined);

// Plans the run of `job` on `picture` (the machined picture), given the
// picture's survey (SurveyMachined), whose index the plan reads the picture
// through. A plan that decides light greys surveys the picture as cut again
// for its counts.
std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture,
                            const Survey& survey);

// The same, surveying the picture first.
std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture);

// The same with the survey MachinedPicture made, when it made one.
std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture,
                            const std::optional<Survey>& survey);

}  // namespace toolpath
