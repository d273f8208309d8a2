// Collects the program text in a fixed buffer and hands it to a ByteSink in
// large chunks, so memory does not grow with the picture.
//
// Contract: after the first failure of the sink every further byte is dropped
// and error() keeps that failure. Flush() passes on what is held; the owner
// calls it once the text is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

#include "toolpath/byte_sink.h"

namespace toolpath {

class ProgramBuffer {
 public:
  explicit ProgramBuffer(ByteSink& sink, std::size_t capacity = std::size_t{1} << 20);

  // Appends `line` and its CR LF.
  void AppendLine(std::string_view line);
  // Room for `size` more bytes at the returned cursor, flushing first when
  // needed. `size` must not exceed the capacity.
  char* Reserve(std::size_t size) {
    if (buffer_.size() - used_ < size) Flush();
    return buffer_.data() + used_;
  }
  void Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
  void Flush();

  const std::error_code& error() const { return error_; }
  std::int64_t lineCount() const { return lineCount_; }
  void CountLines(std::int64_t lines) { lineCount_ += lines; }

 private:
  ByteSink& sink_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::int64_t lineCount_ = 0;
  std::error_code error_;
};

}  // namespace toolpath
