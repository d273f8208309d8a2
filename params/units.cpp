#include "params/units.h"

#include "params/number_text.h"

namespace params {

std::string ConvertUnitText(std::string_view text, bool toInches, char decimalSeparator) {
  // 1/25.4 is formed from the double 25.4 in extended precision
  // (0.0393700787401574825...); the other way the factor is the double 25.4.
  static constexpr long double kToInches = 1.0L / static_cast<long double>(25.4);
  static constexpr long double kToMillimetres = 25.4;
  const long double factor = toInches ? kToInches : kToMillimetres;
  const double value = ParseNumber(text, 3, decimalSeparator);
  return FormatFixed(static_cast<double>(value * factor), 4, decimalSeparator);
}

std::string UnitCaption(std::string_view baseCaption, bool feed, bool inches) {
  std::string caption(baseCaption);
  if (feed) {
    caption += inches ? " (in/min)" : " (mm/min)";
  } else {
    caption += inches ? " (in)" : " (mm)";
  }
  return caption;
}

}  // namespace params
