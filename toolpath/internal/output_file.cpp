/*
 * Opens the program's pending output file and measures the room left for it on the output's file
 * system.
 */
#include "toolpath/internal/output_file.h"

#include <sys/statvfs.h>

#include <utility>

namespace toolpath {

OutputFile OutputFile::Create(const std::string& outputName, const SaveCalls& calls,
                              SaveFailure& failure, ExistingOutput existing) {
  return OutputFile(files::PendingFile::Create(
      outputName, calls, failure,
      existing == ExistingOutput::Replace ? files::Existing::Replace : files::Existing::Refuse));
}

std::optional<std::uint64_t> FreeSpaceFor(const std::string& outputName, const SaveCalls& calls) {
  const std::size_t slash = outputName.find_last_of('/');
  // The folder keeps its slash: "/tmp/a.nc" gives "/tmp/", and a bare "a.nc" gives ".".
  const std::string folder = slash == std::string::npos ? "." : outputName.substr(0, slash + 1);
  struct statvfs info {};
  if (calls.statvfs(folder.c_str(), &info) != 0 || info.f_blocks == 0) return std::nullopt;
  // f_bavail counts units of f_frsize; f_bsize stands in when that is 0.
  const std::uint64_t blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  if (blockSize == 0) return std::nullopt;
  std::uint64_t bytes = 0;
  // A product past 64 bits saturates to the largest value.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail), blockSize, &bytes)) {
    return UINT64_MAX;
  }
  return bytes;
}

}  // namespace toolpath
