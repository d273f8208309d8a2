// Reading the files named on dotrelief-cli's command line without ever
// waiting on one: both go through files/whole_file.h, so a FIFO, a folder or
// a device is refused at once, and only this tool's wording of the reasons
// lives here.
#pragma once

#include <cstdint>
#include <string>

#include "files/whole_file.h"
#include "picture/loader.h"
#include "picture/raster.h"

namespace cli {

// The largest settings file read: the window's Data.ini is a few hundred
// bytes.
inline constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

// Why a file could not be read, as this tool says it: the system's reason
// ("No such file or directory", "Is a directory"), "not a regular file",
// "file too large" or "out of memory".
std::string ReadProblem(const files::ReadResult& read);

// Loads the picture as picture::LoadPictureFile does, with the reasons above
// for a file that cannot be read and the reader's own (picture::LoadResult)
// for one that does not decode.
picture::LoadResult LoadPicture(const std::string& path, picture::Raster& working);

}  // namespace cli
