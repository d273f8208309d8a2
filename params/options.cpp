#include "params/options.h"

namespace params {

std::optional<int> ParseDots(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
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

}  // namespace params
