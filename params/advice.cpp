#include "params/advice.h"

#include <algorithm>
#include <cmath>

#include "params/geometry.h"
#include "params/number_text.h"

namespace params {

namespace {

CheckRule RuleWithDots(const Job& job, PictureSize picture, int dots) {
  Job trial = job;
  trial.options.dots = dots;
  return CheckParameters(trial, picture).rule;
}

bool Loaded(PictureSize picture) { return picture.width >= 1 && picture.height >= 1; }

// What the job's lengths are written in after a number.
std::string_view UnitWord(const Job& job) { return job.inches ? "in" : "mm"; }

// Dots along the chosen side that the job makes of the picture now.
std::int64_t DotsAlongSide(const Job& job, PictureSize picture) {
  const DotGrid grid = DotsFor(picture.width, picture.height, job.options.dots, job.widthSpecified);
  return job.widthSpecified ? grid.width : grid.height;
}

// The value a field of the run takes when its text holds no number: the
// run's defaults, and the check's for the two fields only the check reads.
double RunDefault(const ParameterField& field) {
  static constexpr std::pair<std::string_view, double> kDefaults[] = {
      {"Edit3", 0},   {"Edit4", 200}, {"Edit5", 0},  {"Edit6", 0},   {"Edit7", 0},    {"Edit8", 1},
      {"Edit9", 100}, {"Edit10", 0},  {"Edit11", 0}, {"Edit12", 30}, {"Edit13", 0.2},
  };
  for (const auto& [control, value] : kDefaults) {
    if (control == field.control) return value;
  }
  return 0;
}

}  // namespace

std::optional<TooManyPixelsAdvice> AdviseTooManyPixels(const Job& job, PictureSize picture) {
  if (CheckParameters(job, picture).rule != CheckRule::ResolutionTooHigh) return std::nullopt;
  const char sep = job.decimalSeparator;
  const double tool = ParseNumber(job.toolDiameter, 0, sep);
  const double tip = ParseNumber(job.toolEndDiameter, tool, sep);
  const double dimension = ParseNumber(job.dimension, 100, sep);
  if (!(tip > 0) || !(dimension > tool)) return std::nullopt;

  // The bound from the rule, then down until the check's own arithmetic
  // agrees, so that the count offered is one the check takes.
  const long double bound = (static_cast<long double>(dimension) - tool) / (1.5L * tip);
  int dots = static_cast<int>(std::min<long double>(std::floor(bound) + 1, kMaxDots));
  while (dots >= 1 && RuleWithDots(job, picture, dots) == CheckRule::ResolutionTooHigh) --dots;
  if (dots < 1) return std::nullopt;

  // The smallest dimension, in hundredths as the field shows it, that the
  // check takes with the grid as it is.
  const std::int64_t along = DotsAlongSide(job, picture);
  // From just below the bound, up to the first the check takes.
  double hundredths = std::floor((static_cast<double>(along) * 1.5 * tip + tool) * 100) - 1;
  Job wider = job;
  for (int tries = 0; tries < 100; ++tries, hundredths += 1) {
    wider.dimension = FormatFixed(hundredths / 100, 2, sep);
    if (CheckParameters(wider, picture).rule != CheckRule::ResolutionTooHigh) break;
  }
  return TooManyPixelsAdvice{dots, wider.dimension};
}

std::string AdviceText(const TooManyPixelsAdvice& advice, const Job& job) {
  return "At most " + std::to_string(advice.largestDots) + " dots fit here (Options, Dots), or a " +
         (job.widthSpecified ? "width" : "height") + " of at least " + advice.smallestDimension +
         std::string(UnitWord(job)) + ".";
}

std::optional<DotsRange> FittingDots(const Job& job, PictureSize picture) {
  if (!Loaded(picture)) return std::nullopt;
  const auto fits = [&](int dots) {
    const CheckRule rule = RuleWithDots(job, picture, dots);
    return rule != CheckRule::ResolutionTooLow && rule != CheckRule::ResolutionTooHigh &&
           rule != CheckRule::TooManyDots;
  };
  const char sep = job.decimalSeparator;
  const double tool = ParseNumber(job.toolDiameter, 0, sep);
  const double tip = ParseNumber(job.toolEndDiameter, tool, sep);
  const double dimension = ParseNumber(job.dimension, 100, sep);
  const long double span = static_cast<long double>(dimension) - tool;
  if (!(span > 0) || !(tool > 0)) return std::nullopt;
  // Rule 5 bounds the count from below, rule 6 from above; each bound is
  // moved until the check's own arithmetic agrees.
  int least =
      static_cast<int>(std::clamp<long double>(std::ceil(span / (0.886L * tool)) - 1, 1, kMaxDots));
  while (least <= kMaxDots && !fits(least) &&
         RuleWithDots(job, picture, least) == CheckRule::ResolutionTooLow) {
    ++least;
  }
  int most = tip > 0 ? static_cast<int>(std::clamp<long double>(std::floor(span / (1.5L * tip)) + 1,
                                                                1, kMaxDots))
                     : kMaxDots;
  while (most >= least && !fits(most)) --most;
  if (least > most || !fits(least)) return std::nullopt;
  return DotsRange{least, most};
}

std::string DotsRangeText(const Job& job, PictureSize picture) {
  const std::optional<DotsRange> range = FittingDots(job, picture);
  if (!range) return {};
  return "Dots that fit this job: " + std::to_string(range->least) + " to " +
         std::to_string(range->most) + ".";
}

std::string FieldReadingNote(const ParameterField& field, std::string_view text,
                             char decimalSeparator) {
  if (ParseStrictNumber(text, decimalSeparator)) return {};
  const double value = ParseNumber(text, RunDefault(field), decimalSeparator);
  const std::string read = FormatGeneral(value, decimalSeparator) + ".";
  const std::string name(field.caption);
  if (text.empty()) return name + " is empty: read as " + read;
  const std::string quoted = name + " \"" + std::string(text) + "\"";
  const char other = decimalSeparator == '.' ? ',' : '.';
  if (ParseStrictNumber(text, other)) {
    return quoted + (other == ',' ? " has a decimal comma" : " has a decimal point") +
           ", which is not read here: read as " + read;
  }
  // A text from which the retry keeps no number takes the default.
  const bool holdsNumber =
      ParseNumber(text, 1, decimalSeparator) == ParseNumber(text, 2, decimalSeparator);
  return quoted + (holdsNumber ? " is read as " : " holds no number: read as ") + read;
}

std::vector<std::string> FieldReadingNotes(const Job& job) {
  std::vector<std::string> notes;
  for (const ParameterField& field : kParameterFields) {
    std::string note = FieldReadingNote(field, job.*field.text, job.decimalSeparator);
    if (!note.empty()) notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace params
