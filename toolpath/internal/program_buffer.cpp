/*
 * Collects program text in a fixed buffer and hands it to the ByteSink in large writes; the first
 * sink error sticks, and every later write is skipped.
 */
#include "toolpath/internal/program_buffer.h"

#include <algorithm>

#include "toolpath/internal/program_text.h"

namespace toolpath {

ProgramBuffer::ProgramBuffer(ByteSink& sink, std::size_t capacity)
    : sink_(sink), buffer_(capacity) {}

void ProgramBuffer::AppendLine(std::string_view line) {
  const std::size_t size = line.size() + kLineEnd.size();
  if (size > buffer_.size()) {
    // A line longer than the buffer (a huge raw field text) goes out directly.
    Flush();
    if (!error_) error_ = sink_.Write(line);
    if (!error_) error_ = sink_.Write(kLineEnd);
  } else {
    char* out = Reserve(size);
    out = std::copy(line.begin(), line.end(), out);
    out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
    Commit(out);
  }
  // Counted even after an error, so the count covers every line offered.
  ++lineCount_;
}

void ProgramBuffer::Flush() {
  if (used_ > 0 && !error_) error_ = sink_.Write(std::string_view(buffer_.data(), used_));
  // Emptied even when an error stopped the write, so the buffered bytes are dropped.
  used_ = 0;
}

}  // namespace toolpath
