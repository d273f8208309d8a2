// Saving an 8-bit grey image as a PNG file (a preview of the cut).
//
// Contract:
// - The image is encoded in memory, then saved by files/replace_file.h with
//   Existing::Replace: written to an unnamed or hidden temporary file beside
//   `path` (mode 0666 less the umask), synced, then renamed to `path`, which
//   it replaces if it exists. A reader of `path` sees the old file or the
//   whole new one, never a part. On any failure, and on a signal that ends
//   the process meanwhile, the temporary file is removed and `path` is left
//   as it was.
// - Returns nothing on success, else the failure (files/failure.h): "Cannot
//   create file <path>" with the system's reason, the system's reason alone
//   for a failed write or sync, libpng's reason, or "no image to write" for a
//   size that does not match the pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "files/failure.h"
#include "files/replace_file.h"

namespace picture {

// `calls` lets tests make a step of the save fail.
std::optional<files::Failure> WriteGreyPng(
    const std::string& path, int width, int height, std::span<const std::uint8_t> grey,
    const files::SaveCalls& calls = files::SaveCalls::System());

}  // namespace picture
