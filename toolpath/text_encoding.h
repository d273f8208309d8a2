// Character sets at the edges of the run: file names arrive in the system's
// encoding (UTF-8 on Linux), while the program text is single-byte Latin-1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace toolpath {

// The code points of `text` when it is valid UTF-8 (shortest forms, no
// surrogates); nothing otherwise.
std::optional<std::u32string> DecodeUtf8(std::string_view text);

// A field text as single bytes: valid UTF-8 is converted to Latin-1, with "?"
// for a character that Latin-1 cannot hold; anything else is taken to be
// Latin-1 already and kept as it is.
std::string FieldTextToLatin1(std::string_view text);

}  // namespace toolpath
