// Reading a whole file into memory in one go, without ever waiting on it: the
// one way the picture loader, the settings file and the command-line tool
// read what they are given.
//
// Contract:
// - Only a regular file is read. The name is looked at (stat) before it is
//   opened, since opening a FIFO blocks until another process writes and
//   opening a device can have effects of its own; it is then opened with
//   O_NONBLOCK | O_NOCTTY and looked at again on the open descriptor (fstat),
//   which is what is read, so a name swapped in between is refused too and
//   nothing ever waits.
// - A file larger than the caller's limit fails on its size alone: nothing is
//   allocated or read.
// - The content goes into a buffer of exactly the file's size, left
//   uninitialised until the read fills it (files/huge_buffer.h: a large one
//   on huge pages, as the working bitmap is), by one read(2) of that size
//   (repeated only for what the system hands out in parts). No growing
//   buffer, and no mmap: a file cut short while mapped would end the process
//   with SIGBUS. A file that shrinks meanwhile gives what it still holds;
//   bytes added after the size was taken are not read.
// - Failures are returned, never thrown, running out of memory included; the
//   caller words them, and `error` keeps the system's errno where there is
//   one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace files {

enum class ReadStatus {
  Ok,
  CannotOpen,   // stat, open or fstat failed: `error`
  NotRegular,   // a folder (`error` EISDIR), a FIFO, a device, a socket
  TooLarge,     // more bytes than the caller's limit
  CannotRead,   // read failed: `error`
  OutOfMemory,  // no buffer of the file's size
};

// Frees what ReadAll allocated.
struct FreeBytes {
  void operator()(std::uint8_t* p) const;
};

// A file's bytes, owned.
struct FileBytes {
  std::unique_ptr<std::uint8_t[], FreeBytes> data;
  std::size_t size = 0;
  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// A regular file, open for reading.
class InputFile {
 public:
  // Looks at `path` and opens it; status() says why when that fails.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open() const { return fd_ >= 0; }
  ReadStatus status() const { return status_; }
  int error() const { return error_; }
  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }

  // A name that opens this very file again, for code that takes a name:
  // /proc/self/fd/N, or the path given where /proc is missing.
  std::string ReopenName() const;

  // The whole content, when the file holds at most `maxBytes`; otherwise
  // status() says why and `bytes` is left as it was.
  bool ReadAll(std::uint64_t maxBytes, FileBytes& bytes);

 private:
  bool Fail(ReadStatus status, int error);

  std::string path_;
  ReadStatus status_ = ReadStatus::Ok;
  int error_ = 0;
  std::uint64_t size_ = 0;
  int fd_ = -1;
};

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  int error = 0;  // the system's errno, where the status has one
  bool ok() const { return status == ReadStatus::Ok; }
};

// InputFile and ReadAll in one call.
ReadResult ReadWholeFile(const std::string& path, std::uint64_t maxBytes, FileBytes& bytes);

}  // namespace files
