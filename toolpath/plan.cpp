#include "toolpath/plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "params/number_text.h"
#include "params/options.h"
#include "picture/resample.h"
#include "toolpath/internal/plan_count.h"
#include "toolpath/internal/program_text.h"

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;

std::atomic<std::int64_t> plansMade{0};

// The counts per column and per row of the pixels that get a block, for the
// rare plan in which some brightness other than white gets none (its Z came
// out equal to the clearance height, or not a number).
void CountMachined(const picture::Raster& picture, const Plan& plan, Survey& counts) {
  std::fill(counts.columnCounts.begin(), counts.columnCounts.end(), 0);
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* p = picture.row(y);
    std::uint32_t inRow = 0;
    for (int x = 0; x < picture.width(); ++x, p += 3) {
      const int b = Brightness(p, plan.invert);
      const std::uint32_t cut = plan.machined[static_cast<std::size_t>(b)] ? 1 : 0;
      counts.columnCounts[static_cast<std::size_t>(x)] += cut;
      inRow += cut;
    }
    counts.rowCounts[static_cast<std::size_t>(y)] = inRow;
  }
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

const picture::Raster& MachinedPicture(const params::Job& job, const picture::Raster& working,
                                       picture::Raster& storage) {
  if (job.options.dots <= 0 || working.empty()) return working;
  const params::DotGrid grid =
      params::DotsFor(working.width(), working.height(), job.options.dots, job.widthSpecified);
  if (!picture::SizeWithinLimit(grid.width, grid.height)) {
    throw std::length_error("too many dots for one picture");
  }
  if (grid.width == working.width() && grid.height == working.height()) return working;
  storage = picture::Resample(working, static_cast<int>(grid.width), static_cast<int>(grid.height));
  return storage;
}

Survey SurveyPicture(const picture::Raster& picture, bool invert) {
  Survey s;
  const int w = picture.width();
  const int h = picture.height();
  s.columnCounts.assign(static_cast<std::size_t>(w), 0);
  s.rowCounts.assign(static_cast<std::size_t>(h), 0);
  // White after inversion, as stored (the inversion turns it back).
  const int white = Brightness(kWhite, invert);
  std::int64_t* counts = s.brightnessCounts.data();
  std::uint32_t* columns = s.columnCounts.data();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = picture.row(y);
    std::uint32_t inRow = 0;
    for (int x = 0; x < w; ++x, p += 3) {
      const int b = Brightness(p, false);
      ++counts[b];
      const std::uint32_t cut = b != white ? 1 : 0;
      columns[x] += cut;
      inRow += cut;
    }
    s.rowCounts[static_cast<std::size_t>(y)] = inRow;
  }
  for (int b = 0; b <= kWhite; ++b) {
    if (counts[b] == 0) continue;
    s.min = std::min(s.min, b);
    s.max = std::max(s.max, b);
  }
  return s;
}

std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture) {
  return PlanRun(job, picture, SurveyPicture(picture, job.invert));
}

std::optional<Plan> PlanRun(const params::Job& job, const picture::Raster& picture,
                            const Survey& survey) {
  if (survey.uniform()) return std::nullopt;
  plansMade.fetch_add(1, std::memory_order_relaxed);
  const char sep = job.decimalSeparator;
  auto field = [sep](const std::string& text, double fallback) {
    return params::ParseNumber(text, fallback, sep);
  };
  const int w = picture.width();
  const int h = picture.height();

  Plan plan;
  plan.invert = job.invert;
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
  const auto law = params::MakeDepthLaw(job.options.depthLaw, {.step = v.step,
                                                               .toolEndDiameter = v.toolEndDiameter,
                                                               .vAngle = v.vAngle,
                                                               .inches = job.inches});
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

  plan.columnX.resize(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) plan.columnX[static_cast<std::size_t>(x)] = x * v.step + v.xOrigin;
  plan.rowY.resize(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) plan.rowY[static_cast<std::size_t>(y)] = v.topRowY - y * v.step;
  const params::DepthFrame frame{v.workZ, v.clearanceZ, survey.max};
  bool onlyWhiteUncut = true;
  for (int b = 0; b <= kWhite; ++b) {
    const std::optional<double> z = law->DepthFor(b, frame);
    const auto i = static_cast<std::size_t>(b);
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

  plan.header = HeaderLines(job, v);
  plan.trailer = TrailerLines(v);
  auto blocks =
      std::make_shared<BlockTable>(plan.columnX, plan.rowY, plan.depthZ, v.clearanceZ, v.approachZ);
  plan.blockLineCount = blocks->lineCount();

  // Size the program from the survey's counts: each block is its column's,
  // its row's and its brightness's piece.
  const Survey* counts = &survey;
  Survey recounted;
  if (!onlyWhiteUncut) {
    recounted.columnCounts.assign(static_cast<std::size_t>(w), 0);
    recounted.rowCounts.assign(static_cast<std::size_t>(h), 0);
    CountMachined(picture, plan, recounted);
    counts = &recounted;
  }
  std::int64_t bytes = LineBytes(plan.header) + LineBytes(plan.trailer);
  for (int x = 0; x < w; ++x) {
    bytes += std::int64_t{counts->columnCounts[static_cast<std::size_t>(x)]} *
             static_cast<std::int64_t>(blocks->columnLength(x));
  }
  for (int y = 0; y < h; ++y) {
    bytes += std::int64_t{counts->rowCounts[static_cast<std::size_t>(y)]} *
             static_cast<std::int64_t>(blocks->rowLength(y));
  }
  for (int stored = 0; stored <= kWhite; ++stored) {
    const auto b = static_cast<std::size_t>(Brightness(stored, job.invert));
    plan.brightnessCounts[b] = survey.brightnessCounts[static_cast<std::size_t>(stored)];
  }
  for (int b = 0; b <= kWhite; ++b) {
    if (!plan.machined[static_cast<std::size_t>(b)]) continue;
    const std::int64_t n = plan.brightnessCounts[static_cast<std::size_t>(b)];
    plan.machinedCount += n;
    bytes += n * static_cast<std::int64_t>(blocks->depthLength(b));
  }
  plan.lineCount = static_cast<std::int64_t>(plan.header.size() + plan.trailer.size()) +
                   plan.blockLineCount * plan.machinedCount;
  plan.byteCount = bytes;
  plan.blocks = std::move(blocks);
  return plan;
}

}  // namespace toolpath
