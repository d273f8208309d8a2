// Opening the files named on dotrelief-cli's command line without ever
// waiting on one.
//
// A FIFO blocks its open, and every read, until another process writes; a
// device such as /dev/zero never ends. So a file is looked at (stat) before
// it is opened, opened with O_NONBLOCK, and looked at again on the open
// descriptor (fstat), which is what is then read: only a regular file gets
// through, even when the name is swapped between the two looks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/loader.h"
#include "picture/raster.h"

namespace cli {

// The largest settings file read: the window's Data.ini is a few hundred
// bytes.
inline constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

class InputFile {
 public:
  // Opens `path` for reading. When that fails, or the file is not a regular
  // file, open() is false and reason() says why: the system's reason
  // ("No such file or directory", "Is a directory"), or "not a regular file".
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open() const { return fd_ >= 0; }
  // The file exists but is not a regular file (a folder, a FIFO, a device).
  bool notRegular() const { return notRegular_; }
  const std::string& reason() const { return reason_; }
  std::uint64_t size() const { return size_; }

  // A name that opens this very file again, for readers that take a name:
  // /proc/self/fd/N, or the path given where /proc is missing.
  std::string ReopenName() const;

  // The whole content, at most `maxBytes` of it. False, with reason() set,
  // after a read error or when the file holds more ("file too large").
  bool ReadAll(std::vector<std::uint8_t>& bytes, std::uint64_t maxBytes);

 private:
  std::string path_;
  std::string reason_;
  std::uint64_t size_ = 0;
  int fd_ = -1;
  bool notRegular_ = false;
};

// Loads the picture as picture::LoadPictureFile does, through an InputFile:
// a name that is not a regular file fails at once instead of waiting. The
// error is the system's reason or the reader's (picture::LoadResult).
picture::LoadResult LoadPicture(const std::string& path, picture::Raster& working);

}  // namespace cli
