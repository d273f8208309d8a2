/*
 * Validates and decodes UTF-8 into code points, then narrows field text to Latin-1, passing
 * invalid UTF-8 through unchanged.
 */
#include "toolpath/text_encoding.h"

namespace toolpath {

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = lead;
    char32_t least = 0;
    // Leads 0xC0 and 0xC1 would only start overlong forms, and leads from 0xF5 up would exceed
    // 0x10FFFF, so they are rejected along with stray continuation bytes.
    if (lead >= 0xC2 && lead < 0xE0) {
      extra = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      extra = 3, c = lead & 0x07, least = 0x10000;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    if (i + extra >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const char32_t next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // This rejects overlong, out-of-range and surrogate values; e.g. E0 80 80 decodes to 0, below
    // 0x800.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += extra + 1;
  }
  return out;
}

std::string FieldTextToLatin1(std::string_view text) {
  const std::optional<std::u32string> characters = DecodeUtf8(text);
  if (!characters) return std::string(text);
  std::string latin1;
  latin1.reserve(characters->size());
  for (char32_t c : *characters) latin1 += c <= 0xFF ? static_cast<char>(c) : '?';
  return latin1;
}

}  // namespace toolpath
