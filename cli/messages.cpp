/*
 * Escapes outside texts byte by byte and builds the lines after a failed save.
 */
#include "cli/messages.h"

#include "toolpath/text_encoding.h"

namespace cli {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  // High nibble first: 0x1B becomes "\x1B".
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that
// starts none.
std::size_t SequenceLength(unsigned char lead) {
  // 0xC0, 0xC1 and 0xF5 up start no valid UTF-8, so they are escaped alone.
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF5) return 4;
  return 0;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        AppendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(byte);
    // substr stops at the text's end, so a sequence cut short comes out shorter than length and is
    // escaped without decoding.
    const std::string_view sequence = text.substr(i, length);
    const std::optional<std::u32string> character =
        length == 0 || sequence.size() < length ? std::nullopt : toolpath::DecodeUtf8(sequence);
    if (!character) {
      AppendEscaped(out, byte);
      // Only the lead byte is escaped; the bytes after it are looked at again on their own.
      ++i;
      continue;
    }
    // U+0080 to U+009F are the two-byte C2 80 to C2 9F; each byte is escaped, so C2 9B gives
    // "\xC2\x9B".
    if ((*character)[0] <= 0x9F) {
      for (char c : sequence) AppendEscaped(out, static_cast<unsigned char>(c));
    } else {
      out += sequence;
    }
    i += length;
  }
  return out;
}

std::string GroupedDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right, so the earlier positions do not shift: "1234567" becomes
  // "1234,567" at 4, then "1,234,567" at 1.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string SaveFailureText(const toolpath::RunResult& result) {
  std::string text = Printable(result.error) + "\n";
  if (!result.reason.empty()) text += Printable(result.reason) + "\n";
  if (result.shortfall) {
    text += "needs " + GroupedDigits(result.shortfall->needed) + " bytes, " +
            GroupedDigits(result.shortfall->free) + " bytes free\n";
  }
  return text;
}

}  // namespace cli
