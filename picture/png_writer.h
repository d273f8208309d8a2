// Saving an 8-bit grey image as a PNG file (a preview of the cut).
//
// Contract:
// - The image is written to a temporary file beside `path` (".<name>.<random>.tmp", mode 0666 less
// the umask),
//   synced, then renamed to `path`, which it replaces if it exists: a reader
//   of `path` sees the old file or the whole new one, never a part. On any
//   failure the temporary file is removed and `path` is left as it was.
// - Returns an empty text on success, else one line saying what went wrong
//   ("Cannot create file <path>: <reason>", or the system's or libpng's
//   reason).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace picture {

std::string WriteGreyPng(const std::string& path, int width, int height,
                         std::span<const std::uint8_t> grey);

}  // namespace picture
