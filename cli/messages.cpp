#include "cli/messages.h"

namespace cli {

std::string GroupedDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string SaveFailureText(const toolpath::RunResult& result) {
  std::string text = result.error + "\n";
  if (result.shortfall) {
    text += "needs " + GroupedDigits(result.shortfall->needed) + " bytes, " +
            GroupedDigits(result.shortfall->free) + " bytes free\n";
  }
  return text;
}

}  // namespace cli
