// The number text helpers: every conversion between a field's text and a
// double, and every double written into the window or the G-code file, goes
// through these functions.
//
// They are locale-independent by construction: the decimal separator is an
// argument (the window passes the user's regional separator, the G-code writer
// a full stop) and no printf, strtod or stream formatting is used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace params {

// Reads a field's text as a number. An empty text, or one that neither the
// strict conversion nor the filtered retry (keeping only "1234567890.eE+-")
// accepts, gives `fallback`. Never fails.
double ParseNumber(std::string_view text, double fallback, char decimalSeparator = '.');

// The strict reading alone: blanks, a sign, digits with at most one
// separator, an exponent, blanks and nothing else; nothing for any other
// text. For values that are refused rather than defaulted.
std::optional<double> ParseStrictNumber(std::string_view text, char decimalSeparator = '.');

// Fixed notation with `decimals` digits after the separator (0 to 18): 18
// significant digits rounded to nearest, then cut to at most 15 significant
// digits rounding half away from zero. No "-0.00"; "INF" and "NAN".
std::string FormatFixed(double value, int decimals, char decimalSeparator = '.');

// Shortest form with up to 15 significant digits: fixed notation for
// 0.0001 <= |value| < 1E15, otherwise scientific such as 1.5E20 or 9E-5.
std::string FormatGeneral(double value, char decimalSeparator = '.');

// Tangent of an angle in degrees, the radians formed in extended precision.
double TanDegrees(double degrees);

// `text` without the blanks around it.
std::string_view TrimBlanks(std::string_view text);

// Digits with at most one `decimalSeparator` and at least one digit: the
// only number form the options take, so that no exponent, sign or stray
// letter slips through the lenient field reading.
bool IsPlainDecimal(std::string_view text, char decimalSeparator);

}  // namespace params
