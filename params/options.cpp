#include "params/options.h"

#include <cmath>

#include "params/number_text.h"

namespace params {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Digits with at most one separator and at least one digit: the only number
// form the options take, so that no exponent or stray letter slips through
// the lenient field parsing.
bool PlainDecimal(std::string_view text, char separator) {
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == separator && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

std::optional<int> ParseDots(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return 0;
  if (text.size() > 5) return std::nullopt;  // more digits than kMaxDots has
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxDots) return std::nullopt;
  return value;
}

std::string DotsText(int dots) { return dots > 0 ? std::to_string(dots) : std::string(); }

std::optional<DepthLawKind> DepthLawNamed(std::string_view name) {
  if (name == "classic") return DepthLawKind::Classic;
  if (name == "true") return DepthLawKind::TrueTone;
  return std::nullopt;
}

int DepthLawNumber(DepthLawKind kind) { return kind == DepthLawKind::TrueTone ? 1 : 0; }

DepthLawKind DepthLawFromNumber(int number) {
  return number == 1 ? DepthLawKind::TrueTone : DepthLawKind::Classic;
}

std::optional<int> ParseSpindleRpm(std::string_view text) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 6) return std::nullopt;  // more digits than kMaxSpindleRpm
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxSpindleRpm) return std::nullopt;
  return value;
}

std::optional<double> ParseDwell(std::string_view text, char decimalSeparator) {
  text = Trimmed(text);
  if (!PlainDecimal(text, decimalSeparator)) return std::nullopt;
  const double seconds = std::round(ParseNumber(text, 0, decimalSeparator) * 100) / 100;
  if (!(seconds >= 0 && seconds <= kMaxDwell)) return std::nullopt;
  return seconds;
}

std::string DwellText(double seconds, char decimalSeparator) {
  return FormatGeneral(seconds, decimalSeparator);
}

std::optional<double> ParseLength(std::string_view text, char decimalSeparator) {
  text = Trimmed(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (!PlainDecimal(text, decimalSeparator)) return std::nullopt;
  const double value = ParseNumber(text, 0, decimalSeparator);
  return negative ? -value : value;
}

bool ApproachTextValid(std::string_view text, char decimalSeparator) {
  return Trimmed(text).empty() || ParseLength(text, decimalSeparator).has_value();
}

std::optional<double> ApproachHeight(const Job& job) {
  const std::optional<double> h = ParseLength(job.approach, job.decimalSeparator);
  if (!h) return std::nullopt;
  const double clearance = ParseNumber(job.clearance, 1, job.decimalSeparator);
  if (!(*h >= 0 && *h < clearance)) return std::nullopt;
  return *h;
}

bool ApproachRefused(const Job& job) {
  return !Trimmed(job.approach).empty() && !ApproachHeight(job);
}

}  // namespace params
