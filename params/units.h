// Unit switching between millimetres and inches.
#pragma once

#include <string>
#include <string_view>

namespace params {

// The text that a length or feed field shows after a switch of units: the
// field read with default 3, multiplied by 25.4 (inches to mm) or by 1/25.4 in
// extended precision (mm to inches), written with four decimals.
std::string ConvertUnitText(std::string_view text, bool toInches, char decimalSeparator = '.');

// The label caption with its unit: "Tool Diameter (mm)", "Plunge Feedrate
// (in/min)".
std::string UnitCaption(std::string_view baseCaption, bool feed, bool inches);

}  // namespace params
