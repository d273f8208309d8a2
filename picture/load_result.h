// How a picture load ends: the one result every reader and the loader give.
//
// Contract:
// - `ok` is true on success; `error` is then empty.
// - On failure `ok` is false and `error` holds a short English reason, for
//   logs and diagnostics only: the window and the command-line tool show
//   their own text, so nothing may depend on its wording.
// - What a failure leaves in the working bitmap is part of each reader's
//   own contract.
// - Plain value; nothing in it refers to the bytes that were read.
// - kNotLoadedText is what the window and the command-line tool show for any
//   failed load.
// - A load that succeeds with what a reader could decode of a damaged file
//   says so in `warning`, one line for the user ("Picture incomplete: ...");
//   empty for a whole picture. The window shows it in the status line, the
//   command-line tool on stderr.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace picture {

inline constexpr std::string_view kNotLoadedText = "Picture did not load";

struct LoadResult {
  LoadResult() = default;
  // A failure ({false, reason}) or a success with a warning ({true, {}, w}).
  LoadResult(bool loaded, std::string reason, std::string damage = {})
      : ok(loaded), error(std::move(reason)), warning(std::move(damage)) {}

  bool ok = true;
  std::string error;
  std::string warning;
};

}  // namespace picture
