/*
 * Gathers a plan's figures for display. Counts and sizes come straight from the plan, the lowest Z
 * from the written Z of the brightnesses that occur and are machined, and the tone errors and time
 * from MeasureTone and EstimateSeconds, either of which makes the whole result empty when
 * cancelled. DurationText and FigureLines then turn a Figures into fixed-form text.
 */
#include "toolpath/figures.h"

#include <cmath>

#include "params/number_text.h"
#include "toolpath/coverage.h"
#include "toolpath/estimate.h"

namespace toolpath {

namespace {

constexpr int kWhite = params::kWhiteBrightness;

std::string Fixed(double value, int decimals) { return params::FormatFixed(value, decimals, '.'); }

}  // namespace

std::optional<Figures> ComputeFigures(const Plan& plan, const picture::Raster& picture,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel) {
  const ProgramValues& v = plan.values;
  Figures f;
  f.plunges = plan.plungeCount;
  f.lines = plan.lineCount;
  f.bytes = plan.byteCount;
  f.step = v.step;
  // The pixels span width times step, and the cutter adds one diameter overall: for example, 200
  // pixels at step 0.5 with a 3 mm tool give 103 mm.
  f.finishedWidth = v.width * v.step + v.toolDiameter;
  f.finishedHeight = v.height * v.step + v.toolDiameter;
  f.inches = v.inches;

  // The lowest Z that a plunge of a brightness that occurs reaches.
  for (int b = 0; b <= kWhite; ++b) {
    // The loop runs over every brightness from 0 through kWhite inclusive. A brightness that is
    // absent from the picture or not machined is skipped, so lowestZ stays empty when nothing is
    // plunged.
    const auto i = static_cast<std::size_t>(b);
    if (plan.brightnessCounts[i] == 0 || !plan.machined[i]) continue;
    if (!f.lowestZ || plan.writtenZ[i] < *f.lowestZ) f.lowestZ = plan.writtenZ[i];
  }

  // The tone is measured first, and a cancel there returns before any time is estimated.
  const std::optional<ToneErrors> tone = MeasureTone(plan, picture, cancel);
  if (!tone) return std::nullopt;
  f.toneError = tone->seen;
  f.dotError = tone->dot;
  const std::optional<double> seconds = EstimateSeconds(plan, picture, machine, cancel);
  if (!seconds) return std::nullopt;
  f.seconds = *seconds;
  return f;
}

std::string DurationText(double seconds) {
  if (!DurationStated(seconds)) return "unknown";
  // The time is rounded to whole seconds before it is split into parts, and the hours are never
  // taken modulo 24: for example, 3725.6 s becomes 3726 and reads 1:02:06.
  const auto whole = static_cast<long long>(std::llround(seconds));
  const long long minutes = whole / 60 % 60;
  const long long secs = whole % 60;
  std::string text = std::to_string(whole / 3600) + ":";
  if (minutes < 10) text += "0";
  text += std::to_string(minutes) + ":";
  if (secs < 10) text += "0";
  return text + std::to_string(secs);
}

std::vector<std::string> FigureLines(const Figures& f) {
  const std::string unit = f.inches ? " in" : " mm";
  std::vector<std::string> lines;
  lines.push_back("Plunges: " + std::to_string(f.plunges));
  lines.push_back("Lines: " + std::to_string(f.lines));
  lines.push_back("Bytes: " + std::to_string(f.bytes));
  lines.push_back("Lowest Z: " + (f.lowestZ ? Fixed(*f.lowestZ, 4) + unit : std::string("none")));
  lines.push_back("Finished size: " + Fixed(f.finishedWidth, 4) + " x " +
                  Fixed(f.finishedHeight, 4) + unit);
  lines.push_back("Step: " + Fixed(f.step, 4) + unit);
  lines.push_back("Tone error: " + Fixed(f.toneError, 3));
  lines.push_back("Dot error: " + Fixed(f.dotError, 3));
  // The time is checked again here so that the seconds in brackets are printed only for a time
  // that can be stated.
  if (DurationStated(f.seconds)) {
    lines.push_back("Estimated time: " + DurationText(f.seconds) + " (" + Fixed(f.seconds, 1) +
                    " s)");
  } else {
    lines.push_back("Estimated time: unknown");
  }
  return lines;
}

}  // namespace toolpath
