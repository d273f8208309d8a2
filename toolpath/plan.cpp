#include "toolpath/plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "params/number_text.h"
#include "params/options.h"
#include "picture/adjust.h"
#include "picture/resample.h"
#include "toolpath/grooves.h"
#include "toolpath/internal/plan_count.h"
#include "toolpath/internal/program_text.h"
#include "toolpath/light_tones.h"

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;

std::atomic<std::int64_t> plansMade{0};

// Allowance for the tables of any picture, however small its raster.
constexpr std::int64_t kTableAllowance = std::int64_t{1} << 20;

// Bytes one column's (row's) tables take: its position, its count and its
// slot in the block table.
constexpr std::int64_t kColumnEntryBytes =
    sizeof(double) + sizeof(std::uint32_t) + BlockTable::kColumnEntryBytes;
constexpr std::int64_t kRowEntryBytes =
    sizeof(double) + sizeof(std::uint32_t) + BlockTable::kRowEntryBytes;

bool TableFits(std::int64_t entries, std::int64_t entryBytes, int width, int height) {
  const std::int64_t raster = std::int64_t{3} * width * height;
  return entries * entryBytes <= std::max(raster, kTableAllowance);
}

// Pixels per brightness, in four tables that neighbouring pixels take in
// turn, so that a run of one tone does not wait on its own increments. No
// raster has 2^32 pixels (picture::kMaxPixels), so 32 bits hold any count.
struct Tally {
  std::array<std::array<std::uint32_t, kWhite + 1>, 4> counts{};

  void AddTo(BrightnessCounts& total) const {
    for (const auto& part : counts) {
      for (std::size_t b = 0; b < total.size(); ++b) total[b] += part[b];
    }
  }
};

// One row into the tally, the row's brightnesses as stored given by
// `at(x)`: the pixels for which `cut(b)` holds (those that do not read as
// white) are counted into `columns` (when kept) and returned.
template <bool kColumns, class At, class Cut>
std::uint32_t SurveyRow(const At& at, int w, const Cut& cut, Tally& tally, std::uint32_t* columns) {
  std::uint32_t inRow = 0;
  auto one = [&](int x, std::array<std::uint32_t, kWhite + 1>& counts) {
    const int b = at(x);
    ++counts[static_cast<std::size_t>(b)];
    const std::uint32_t machined = cut(b) ? 1 : 0;
    if constexpr (kColumns) columns[x] += machined;
    inRow += machined;
  };
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    one(x, tally.counts[0]);
    one(x + 1, tally.counts[1]);
    one(x + 2, tally.counts[2]);
    one(x + 3, tally.counts[3]);
  }
  for (; x < w; ++x) one(x, tally.counts[0]);
  return inRow;
}

template <bool kColumns, bool kRows, class Cut>
void SurveyPixels(const picture::Raster& picture, const Cut& cut, Survey& s) {
  const auto tally = std::make_unique<Tally>();
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.row(y);
    const auto at = [p](int x) {
      return Brightness(p + 3 * static_cast<std::ptrdiff_t>(x), false);
    };
    const std::uint32_t inRow =
        SurveyRow<kColumns>(at, picture.width(), cut, *tally, s.columnCounts.data());
    if constexpr (kRows) s.rowCounts[static_cast<std::size_t>(y)] = inRow;
  }
  tally->AddTo(s.brightnessCounts);
}

template <class Cut>
void SurveyPixels(const picture::Raster& picture, const Cut& cut, Survey& s) {
  const bool columns = !s.columnCounts.empty();
  const bool rows = !s.rowCounts.empty();
  if (columns && rows) {
    SurveyPixels<true, true>(picture, cut, s);
  } else if (columns) {
    SurveyPixels<true, false>(picture, cut, s);
  } else if (rows) {
    SurveyPixels<false, true>(picture, cut, s);
  } else {
    SurveyPixels<false, false>(picture, cut, s);
  }
}

// Whether the adjustments make a new picture (MachinedPicture) rather than
// a tone curve the plan reads the picture through (PlanTone): a sharpened
// picture depends on each pixel's neighbours, which no curve can give. Not
// a number is no sharpening at all.
bool AdjustsAsAWhole(const picture::Adjustments& adjustments) { return adjustments.sharpen > 0; }

// A survey with its tables sized for a `w` x `h` picture.
Survey EmptySurvey(int w, int h) {
  Survey s;
  if (KeepsColumnTables(w, h)) s.columnCounts.assign(static_cast<std::size_t>(w), 0);
  if (KeepsRowTables(w, h)) s.rowCounts.assign(static_cast<std::size_t>(h), 0);
  return s;
}

// The darkest and the brightest pixel after `tone` (when given), from the
// counts.
void FindRange(Survey& s, const picture::ToneTable* tone = nullptr) {
  const std::int64_t* counts = s.brightnessCounts.data();
  for (int b = 0; b <= kWhite; ++b) {
    if (counts[b] == 0) continue;
    const int toned = tone ? (*tone)[static_cast<std::size_t>(b)] : b;
    s.min = std::min(s.min, toned);
    s.max = std::max(s.max, toned);
  }
}

// Adjusts `source` into `target` and surveys the rows as they are written:
// each band counts into a tally and column counts of its own (its rows'
// counts straight into the whole's), summed at the end.
Survey AdjustAndSurvey(const picture::Raster& source, const picture::Adjustments& adjustments,
                       picture::Raster& target, bool invert) {
  const int w = source.width();
  const int h = source.height();
  const int white = Brightness(kWhite, invert);
  Survey whole = EmptySurvey(w, h);
  whole.index = MakeToneIndex(invert);
  const bool columns = !whole.columnCounts.empty();
  const bool rows = !whole.rowCounts.empty();
  const int bands = picture::AdjustBandCount(source);
  // Each band's tally and column counts; the first band counts its columns
  // into the whole's.
  std::vector<Tally> tallies(static_cast<std::size_t>(bands));
  std::vector<std::vector<std::uint32_t>> columnParts(static_cast<std::size_t>(bands));
  for (int band = 1; band < bands; ++band) {
    if (columns) columnParts[static_cast<std::size_t>(band)].assign(static_cast<std::size_t>(w), 0);
  }
  picture::Adjust(
      source, adjustments, target, [&](int band, int y, std::span<const std::uint16_t> brightness) {
        Tally& tally = tallies[static_cast<std::size_t>(band)];
        std::uint32_t* counts = band == 0 ? whole.columnCounts.data()
                                          : columnParts[static_cast<std::size_t>(band)].data();
        const std::uint16_t* b = brightness.data();
        const auto at = [b](int x) { return static_cast<int>(b[x]); };
        const auto cut = [white](int stored) { return stored != white; };
        const std::uint32_t inRow = columns ? SurveyRow<true>(at, w, cut, tally, counts)
                                            : SurveyRow<false>(at, w, cut, tally, nullptr);
        if (rows) whole.rowCounts[static_cast<std::size_t>(y)] = inRow;
      });
  for (const Tally& tally : tallies) tally.AddTo(whole.brightnessCounts);
  for (std::size_t band = 1; band < columnParts.size(); ++band) {
    const std::vector<std::uint32_t>& counts = columnParts[band];
    for (std::size_t x = 0; x < counts.size(); ++x) whole.columnCounts[x] += counts[x];
  }
  FindRange(whole);
  return whole;
}

// The bytes of the blocks' column and row pieces, counted from the picture:
// for a plan in which some brightness other than white gets no block (its Z
// came out equal to the clearance height, or not a number), or an axis
// without counts in the survey.
std::int64_t PositionBytes(const picture::Raster& picture, const Plan& plan,
                           const BlockTable& blocks) {
  const int w = picture.width();
  std::vector<std::uint32_t> columnCounts(blocks.columnsTabled() ? static_cast<std::size_t>(w) : 0);
  std::int64_t bytes = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.row(y);
    std::int64_t inRow = 0;
    for (int x = 0; x < w; ++x, p += 3) {
      if (!plan.machined[static_cast<std::size_t>(plan.CutBrightness(p))]) continue;
      ++inRow;
      if (columnCounts.empty()) {
        bytes += static_cast<std::int64_t>(blocks.columnLength(x));
      } else {
        ++columnCounts[static_cast<std::size_t>(x)];
      }
    }
    if (inRow > 0) bytes += inRow * static_cast<std::int64_t>(blocks.rowLength(y));
  }
  for (std::size_t x = 0; x < columnCounts.size(); ++x) {
    bytes += std::int64_t{columnCounts[x]} *
             static_cast<std::int64_t>(blocks.columnLength(static_cast<int>(x)));
  }
  return bytes;
}

std::int64_t LineBytes(const auto& lines) {
  std::int64_t bytes = 0;
  for (const std::string& line : lines) bytes += static_cast<std::int64_t>(line.size() + 2);
  return bytes;
}

}  // namespace

std::int64_t PlansMade() { return plansMade.load(std::memory_order_relaxed); }

double AsWritten(double value) { return params::ParseNumber(F4(value), value); }

double FeedAsWritten(double feed) { return params::ParseNumber(F2(feed), feed); }

picture::Adjustments PictureAdjustments(const params::Options& options) {
  return {.brightness = options.brightness,
          .contrast = options.contrast,
          .gamma = options.gamma,
          .normalize = options.normalize,
          .sharpen = options.sharpen};
}

bool KeepsColumnTables(int width, int height) {
  return TableFits(width, kColumnEntryBytes, width, height);
}

bool KeepsRowTables(int width, int height) {
  return TableFits(height, kRowEntryBytes, width, height);
}

const picture::Raster& MachinedPicture(const params::Job& job, const picture::Raster& working,
                                       picture::Raster& storage, std::optional<Survey>* survey) {
  if (survey != nullptr) survey->reset();
  const picture::Raster* machined = &working;
  if (job.options.dots > 0 && !working.empty()) {
    const params::DotGrid grid =
        params::DotsFor(working.width(), working.height(), job.options.dots, job.widthSpecified);
    if (!picture::SizeWithinLimit(grid.width, grid.height)) {
      throw std::length_error("too many dots for one picture");
    }
    if (grid.width != working.width() || grid.height != working.height()) {
      storage =
          picture::Resample(working, static_cast<int>(grid.width), static_cast<int>(grid.height));
      machined = &storage;
    }
  }
  const picture::Adjustments adjustments = PictureAdjustments(job.options);
  if (adjustments.neutral() || machined->empty() || !AdjustsAsAWhole(adjustments)) {
    return *machined;
  }
  if (survey != nullptr) {
    *survey = AdjustAndSurvey(*machined, adjustments, storage, job.invert);
  } else {
    picture::Adjust(*machined, adjustments, storage);
  }
  return storage;
}

ToneIndex MakeToneIndex(bool invert, const picture::ToneTable* tone) {
  ToneIndex index{};
  for (int b = 0; b <= kWhite; ++b) {
    const int toned = tone ? (*tone)[static_cast<std::size_t>(b)] : b;
    index[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(Brightness(toned, invert));
  }
  return index;
}

Survey SurveyPicture(const picture::Raster& picture, bool invert, const picture::ToneTable* tone) {
  Survey s = EmptySurvey(picture.width(), picture.height());
  s.index = MakeToneIndex(invert, tone);
  if (tone == nullptr) {
    // White after inversion, as stored (the inversion turns it back).
    const int white = Brightness(kWhite, invert);
    SurveyPixels(
        picture, [white](int stored) { return stored != white; }, s);
  } else {
    std::array<bool, kWhite + 1> cut{};
    for (std::size_t b = 0; b < cut.size(); ++b) cut[b] = s.index[b] != kWhite;
    SurveyPixels(
        picture, [&cut](int stored) { return cut[static_cast<std::size_t>(stored)]; }, s);
  }
  FindRange(s, tone);
  return s;
}

std::optional<picture::ToneTable> PlanTone(const params::Job& job,
                                           const picture::Raster& machined) {
  const picture::Adjustments adjustments = PictureAdjustments(job.options);
  if (adjustments.neutral() || AdjustsAsAWhole(adjustments) || machined.empty()) {
    return std::nullopt;
  }
  return picture::MakeToneTable(
      adjustments, adjustments.normalize ? picture::NormalizeRange(picture::Histogram(machined))
                                         : picture::ToneRange{});
}

Survey SurveyMachined(const params::Job& job, const picture::Raster& machined) {
  const std::optional<picture::ToneTable> tone = PlanTone(job, machined);
  return SurveyPicture(machined, job.invert, tone ? &*tone : nullptr);
}

std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture) {
  return PlanRun(job, picture, SurveyMachined(job, picture));
}

std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture,
                            const std::optional<Survey>& survey) {
  if (survey) return PlanRun(job, picture, *survey);
  return PlanRun(job, picture, SurveyMachined(job, picture));
}

std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& machined,
                            const Survey& machinedSurvey) {
  if (machinedSurvey.uniform()) return std::nullopt;
  plansMade.fetch_add(1, std::memory_order_relaxed);
  const char sep = job.decimalSeparator;
  auto field = [sep](const std::string& text, double fallback) {
    return params::ParseNumber(text, fallback, sep);
  };
  const int w = machined.width();
  const int h = machined.height();

  Plan plan;
  plan.invert = job.invert;
  plan.pattern = job.options.pattern;
  ProgramValues& v = plan.values;
  v.width = w;
  v.height = h;
  v.toolDiameter = field(job.toolDiameter, 0);
  v.step = params::Step(field(job.dimension, 100), v.toolDiameter, job.widthSpecified ? w : h);
  v.xOrigin = field(job.pictureX, 0) + v.toolDiameter * 0.5;
  v.topRowY = h * v.step + (field(job.pictureY, 0) + v.toolDiameter * 0.5);
  v.workZ = field(job.workZ, 0);
  v.toolEndDiameter = field(job.toolEndDiameter, 0.2);
  v.vAngle = field(job.vAngle, 30);
  const auto law = params::MakeDepthLaw(job.options.depthLaw,
                                        {.step = v.step,
                                         .toolEndDiameter = v.toolEndDiameter,
                                         .vAngle = v.vAngle,
                                         .inches = job.inches,
                                         .minimumMark = job.options.minimumMark},
                                        job.options.pattern);
  v.fullPlungeDepth = law->FullPlungeDepth();
  v.lowestZ = v.workZ - v.fullPlungeDepth;
  v.clearanceZ = v.workZ + field(job.clearance, 1);
  v.retractZ = v.workZ + 3 * field(job.clearance, 1);
  v.feed = field(job.feedrate, 200);
  v.inches = job.inches;
  if (job.options.spindle) {
    v.spindle = true;
    v.spindleRpm = job.options.spindleRpm;
    // In hundredths, as the program writes it, so that a dwell of 0.00 is none.
    v.dwellSeconds = std::max(0.0, std::round(job.options.dwell * 100) / 100);
  }
  // An approach height the check refuses never reaches a run; should one
  // come here anyway, the plunges feed from the clearance as without one.
  if (const std::optional<double> h = params::ApproachHeight(job)) v.approachZ = v.workZ + *h;

  // Plan::X and Plan::Y compute the same numbers for an axis without a table.
  if (KeepsColumnTables(w, h)) {
    plan.columnX.resize(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) plan.columnX[static_cast<std::size_t>(x)] = x * v.step + v.xOrigin;
  }
  if (KeepsRowTables(w, h)) {
    plan.rowY.resize(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) plan.rowY[static_cast<std::size_t>(y)] = v.topRowY - y * v.step;
  }
  const params::DepthFrame frame{v.workZ, v.clearanceZ, machinedSurvey.max};
  bool onlyWhiteUncut = true;
  BrightnessTable markShare{};
  for (int b = 0; b <= kWhite; ++b) {
    const std::optional<double> z = law->DepthFor(b, frame);
    const auto i = static_cast<std::size_t>(b);
    markShare[i] = law->MarkShare(b).value_or(-1);
    plan.depthZ[i] = z.value_or(v.clearanceZ);
    plan.machined[i] = z.has_value();
    if (z) {
      plan.writtenZ[i] = AsWritten(*z);
      plan.holeDiameter[i] =
          params::HoleDiameter(v.workZ - plan.writtenZ[i], v.toolEndDiameter, v.vAngle);
    } else {
      plan.writtenZ[i] = AsWritten(v.clearanceZ);
    }
    if (!z && b != kWhite) onlyWhiteUncut = false;
  }
  // Light greys: which of their dots are cut is decided here, once, and the
  // plan is sized from the picture as cut. The survey's brightest and
  // darkest pixel stay the machined picture's.
  const auto afterInversion = [](const Survey& s) {
    BrightnessCounts counts{};
    for (int stored = 0; stored <= kWhite; ++stored) {
      counts[s.index[static_cast<std::size_t>(stored)]] +=
          s.brightnessCounts[static_cast<std::size_t>(stored)];
    }
    return counts;
  };
  plan.aimIndex = machinedSurvey.index;
  plan.cutIndex = machinedSurvey.index;
  plan.brightnessCounts = afterInversion(machinedSurvey);
  Survey cutSurvey;
  if (HasLightTones(plan.brightnessCounts, markShare)) {
    plan.cut = std::make_shared<const picture::Raster>(
        CutLightTones(machined, markShare, plan.aimIndex, job.invert));
    plan.cutIndex = MakeToneIndex(job.invert);
    cutSurvey = SurveyPicture(*plan.cut, job.invert);
    plan.brightnessCounts = afterInversion(cutSurvey);
  }
  const picture::Raster& picture = plan.Cut(machined);
  const Survey& survey = plan.cut ? cutSurvey : machinedSurvey;
  for (std::size_t b = 0; b < plan.machined.size(); ++b) {
    if (plan.machined[b]) plan.machinedCount += plan.brightnessCounts[b];
  }

  plan.header = HeaderLines(job, v);
  plan.trailer = TrailerLines(v);
  const Positions xs{plan.columnX.empty() ? nullptr : &plan.columnX, v.xOrigin, v.step};
  const Positions ys{plan.rowY.empty() ? nullptr : &plan.rowY, v.topRowY, -v.step};
  auto blocks = std::make_shared<BlockTable>(xs, w, ys, h, plan.depthZ, v.clearanceZ, v.approachZ);
  plan.blockLineCount = blocks->lineCount();

  if (plan.pattern == params::Pattern::Lines) {
    const GrooveSize grooves = SizeGrooves(plan, picture);
    plan.plungeCount = grooves.runs;
    plan.lineCount =
        static_cast<std::int64_t>(plan.header.size() + plan.trailer.size()) + grooves.lines;
    plan.byteCount = LineBytes(plan.header) + LineBytes(plan.trailer) + grooves.bytes;
    plan.blocks = std::move(blocks);
    return plan;
  }

  // Size the program from the survey's counts: each block is its column's,
  // its row's and its brightness's piece.
  std::int64_t bytes = LineBytes(plan.header) + LineBytes(plan.trailer);
  const bool counted = onlyWhiteUncut && blocks->columnsTabled() &&
                       survey.columnCounts.size() == static_cast<std::size_t>(w) &&
                       survey.rowCounts.size() == static_cast<std::size_t>(h);
  if (counted) {
    for (int x = 0; x < w; ++x) {
      bytes += std::int64_t{survey.columnCounts[static_cast<std::size_t>(x)]} *
               static_cast<std::int64_t>(blocks->columnLength(x));
    }
    for (int y = 0; y < h; ++y) {
      bytes += std::int64_t{survey.rowCounts[static_cast<std::size_t>(y)]} *
               static_cast<std::int64_t>(blocks->rowLength(y));
    }
  } else {
    bytes += PositionBytes(picture, plan, *blocks);
  }
  for (int b = 0; b <= kWhite; ++b) {
    if (!plan.machined[static_cast<std::size_t>(b)]) continue;
    bytes += plan.brightnessCounts[static_cast<std::size_t>(b)] *
             static_cast<std::int64_t>(blocks->depthLength(b));
  }
  plan.plungeCount = plan.machinedCount;
  plan.lineCount = static_cast<std::int64_t>(plan.header.size() + plan.trailer.size()) +
                   plan.blockLineCount * plan.machinedCount;
  plan.byteCount = bytes;
  plan.blocks = std::move(blocks);
  return plan;
}

}  // namespace toolpath
