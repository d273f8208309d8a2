/*
 * Implements the options.h texts. The numeric parsers fill a scratch Options through the option
 * table's TakeOption, so each range and refusal comes from that table's row. The law lookups scan
 * kDepthLaws. The approach height is read as a signed length and then checked against the job's
 * clearance.
 */
#include "params/options.h"

#include <cmath>

#include "params/job.h"
#include "params/number_text.h"
#include "params/option_table.h"

namespace params {

std::optional<int> ParseDots(std::string_view text) {
  Options options;
  // TakeOption leaves the scratch Options as it was when it refuses, so a refusal yields nothing
  // and no caller state changes.
  if (!TakeOption(*OptionKeyed("Dots"), options, text, false)) return std::nullopt;
  return options.dots;
}

// 0 becomes the empty text, which ParseDots reads back as 0.
std::string DotsText(int dots) { return dots > 0 ? std::to_string(dots) : std::string(); }

std::optional<DepthLawKind> DepthLawNamed(std::string_view name) {
  for (const DepthLawRow& law : kDepthLaws) {
    if (law.name == name) return law.kind;
  }
  return std::nullopt;
}

int DepthLawNumber(DepthLawKind kind) {
  for (const DepthLawRow& law : kDepthLaws) {
    if (law.kind == kind) return law.number;
  }
  return 0;
}

DepthLawKind DepthLawFromNumber(int number) {
  for (const DepthLawRow& law : kDepthLaws) {
    if (law.number == number) return law.kind;
  }
  // An unknown number falls back to the first row, Classic.
  return kDepthLaws.front().kind;
}

std::optional<int> ParseSpindleRpm(std::string_view text) {
  Options options;
  if (!TakeOption(*OptionKeyed("SpindleRPM"), options, text, false)) return std::nullopt;
  return options.spindleRpm;
}

std::optional<double> ParseDwell(std::string_view text, char decimalSeparator) {
  Options options;
  if (!TakeOption(*OptionKeyed("Dwell"), options, text, false, decimalSeparator)) {
    return std::nullopt;
  }
  return options.dwell;
}

std::string DwellText(double seconds, char decimalSeparator) {
  return FormatGeneral(seconds, decimalSeparator);
}

std::optional<double> ParseLength(std::string_view text, char decimalSeparator) {
  text = TrimBlanks(text);
  // Only one leading minus is stripped: "-2.5" gives -2.5, while "--1" still fails IsPlainDecimal.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (!IsPlainDecimal(text, decimalSeparator)) return std::nullopt;
  const double value = ParseNumber(text, 0, decimalSeparator);
  return negative ? -value : value;
}

bool ApproachTextValid(std::string_view text, char decimalSeparator) {
  return TrimBlanks(text).empty() || ParseLength(text, decimalSeparator).has_value();
}

std::optional<double> ApproachHeight(const Job& job) {
  const std::optional<double> h = ParseLength(job.options.approach, job.decimalSeparator);
  if (!h) return std::nullopt;
  const double clearance = ParseNumber(job.clearance, 1, job.decimalSeparator);
  // With clearance 1, a height of 0.5 is used, while 1 or -0.1 give nothing.
  if (!(*h >= 0 && *h < clearance)) return std::nullopt;
  return *h;
}

bool ApproachRefused(const Job& job) {
  // An empty text means the approach is off, so it is not refused.
  return !TrimBlanks(job.options.approach).empty() && !ApproachHeight(job);
}

}  // namespace params
