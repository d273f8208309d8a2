#include "params/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace params {

namespace {

// ---------------------------------------------------------------------------
// Reading

constexpr std::string_view kKeptCharacters = "1234567890.eE+-";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The strict conversion: blanks, an optional sign, a mantissa of digits with
// an optional separator and more digits (not empty as a whole), an optional
// exponent whose digit run may be empty, blanks, and nothing else.
//
// The exponent's digits are read only while the exponent so far is below 500,
// so "1e5000" leaves a digit unread and is no number. The value is rounded
// correctly to the nearest double; one beyond the double range is no number,
// one below the smallest denormal is zero.
bool StrictConvert(std::string_view text, char separator, double& result) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // Significant digits of the mantissa, without leading zeros.
  std::string digits;
  long long fractionDigits = 0;  // digits after the separator, leading zeros included
  bool mantissaSeen = false;
  for (; i < n && IsDigit(text[i]); ++i) {
    mantissaSeen = true;
    if (digits.empty() && text[i] == '0') continue;
    digits += text[i];
  }
  if (i < n && text[i] == separator) {
    mantissaSeen = true;
    ++i;
    for (; i < n && IsDigit(text[i]); ++i) {
      ++fractionDigits;
      if (digits.empty() && text[i] == '0') continue;
      digits += text[i];
    }
  }
  if (!mantissaSeen) return false;

  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    while (i < n && IsDigit(text[i]) && exponent < 500) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }

  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;

  if (digits.empty()) {
    result = negative ? -0.0 : 0.0;
    return true;
  }

  // `digits` is an integer; the value is digits x 10^(exponent - fractionDigits).
  // The decimal exponent of its leading digit decides overflow and underflow
  // before the library is asked.
  const long long scale = exponent - fractionDigits;
  const long long leading = scale + static_cast<long long>(digits.size()) - 1;
  if (leading > 400) return false;  // far beyond the double range
  if (leading < -400) {             // far below the smallest denormal
    result = negative ? -0.0 : 0.0;
    return true;
  }

  std::string canonical = digits;
  canonical += 'e';
  canonical += std::to_string(scale);
  double value = 0;
  const auto [end, ec] =
      std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (leading > 0) return false;
    value = 0;
  } else if (ec != std::errc() || end != canonical.data() + canonical.size()) {
    return false;
  }
  if (std::isinf(value)) return false;
  result = negative ? -value : value;
  return true;
}

// ---------------------------------------------------------------------------
// Writing

// A value as 0.d1d2d3... x 10^exponent; zero has no digits and exponent 0.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

void DropTrailingZeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// The value written out with 18 significant digits, rounded to nearest.
Decimal EighteenDigits(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0) {
    d.negative = false;
    return d;
  }
  char buffer[64];
  // Scientific with 17 digits after the point: d.ddddddddddddddddde+XX.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 17);
  (void)ec;  // 64 bytes always hold the 24 characters of this form
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  d.digits += text[0];
  d.digits += text.substr(2, e - 2);
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  d.exponent = exponent + 1;
  DropTrailingZeros(d.digits);
  return d;
}

// Cuts the digit string after `keep` digits, rounding half away from zero on
// the first digit cut off. A negative `keep` makes the value zero.
void CutDigits(Decimal& d, int keep) {
  if (keep < 0) {
    d.digits.clear();
  } else if (static_cast<std::size_t>(keep) < d.digits.size()) {
    const bool roundUp = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      int i = keep - 1;
      while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
        d.digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++d.digits[static_cast<std::size_t>(i)];
      } else {
        d.digits.assign(1, '1');
        ++d.exponent;
      }
    }
  }
  DropTrailingZeros(d.digits);
  if (d.digits.empty()) d.exponent = 0;
}

// The integer part: the first `exponent` digits padded with 0, or "0".
void AppendIntegerPart(std::string& out, const Decimal& d) {
  if (d.exponent <= 0) {
    out += '0';
    return;
  }
  for (int i = 0; i < d.exponent; ++i) {
    out +=
        static_cast<std::size_t>(i) < d.digits.size() ? d.digits[static_cast<std::size_t>(i)] : '0';
  }
}

std::string_view FractionDigits(const Decimal& d) {
  const std::size_t used = d.exponent > 0 ? static_cast<std::size_t>(d.exponent) : 0;
  if (used >= d.digits.size()) return {};
  return std::string_view(d.digits).substr(used);
}

// General notation from a digit string already cut to its significant digits.
std::string GeneralText(const Decimal& d, char separator) {
  if (d.digits.empty()) return "0";
  std::string out;
  if (d.negative) out += '-';
  if (d.exponent >= -3 && d.exponent <= 15) {
    AppendIntegerPart(out, d);
    const std::string_view rest = FractionDigits(d);
    if (!rest.empty()) {
      out += separator;
      if (d.exponent < 0) out.append(static_cast<std::size_t>(-d.exponent), '0');
      out += rest;
    }
    return out;
  }
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += separator;
    out.append(d.digits, 1);
  }
  out += 'E';
  const int shown = d.exponent - 1;
  if (shown < 0) out += '-';
  out += std::to_string(shown < 0 ? -shown : shown);
  return out;
}

constexpr int kMaxSignificant = 15;

}  // namespace

double ParseNumber(std::string_view text, double fallback, char decimalSeparator) {
  if (text.empty()) return fallback;
  double value = 0;
  if (StrictConvert(text, decimalSeparator, value)) return value;
  std::string kept;
  for (const char c : text) {
    if (kKeptCharacters.find(c) != std::string_view::npos) kept += c;
  }
  if (!kept.empty() && StrictConvert(kept, decimalSeparator, value)) return value;
  return fallback;
}

std::optional<double> ParseStrictNumber(std::string_view text, char decimalSeparator) {
  double value = 0;
  if (!StrictConvert(text, decimalSeparator, value)) return std::nullopt;
  return value;
}

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return "INF";
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;

  Decimal d = EighteenDigits(value);
  const int keep =
      d.exponent + decimals < kMaxSignificant ? d.exponent + decimals : kMaxSignificant;
  CutDigits(d, keep);
  if (d.exponent > kMaxSignificant) return GeneralText(d, decimalSeparator);

  std::string out;
  if (d.negative && !d.digits.empty()) out += '-';
  AppendIntegerPart(out, d);
  if (decimals > 0) {
    out += decimalSeparator;
    std::size_t written = 0;
    if (d.exponent < 0) {
      out.append(static_cast<std::size_t>(-d.exponent), '0');
      written = static_cast<std::size_t>(-d.exponent);
    }
    const std::string_view rest = FractionDigits(d);
    out += rest;
    written += rest.size();
    if (written < static_cast<std::size_t>(decimals)) {
      out.append(static_cast<std::size_t>(decimals) - written, '0');
    }
  }
  return out;
}

std::string FormatGeneral(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return "INF";
  Decimal d = EighteenDigits(value);
  CutDigits(d, kMaxSignificant);
  return GeneralText(d, decimalSeparator);
}

double TanDegrees(double degrees) {
  // pi as the nearest double, both products in extended precision.
  constexpr long double kPi = 3.141592653589793;
  constexpr long double kOneOver180 = 1.0L / 180.0L;
  const double radians = static_cast<double>(static_cast<long double>(degrees) * kPi * kOneOver180);
  return std::tan(radians);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsPlainDecimal(std::string_view text, char decimalSeparator) {
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == decimalSeparator && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace params
