// Where a program's bytes go.
//
// Contract: Write takes all of `bytes` or fails with the system's reason; after
// a failure the writer stops writing. A sink owns nothing of the caller's.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace toolpath {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::error_code Write(std::string_view bytes) = 0;
};

// Keeps the bytes in memory: for a preview, a test or a benchmark.
class StringSink final : public ByteSink {
 public:
  std::error_code Write(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
  std::string text;
};

// Counts the bytes and drops them.
class CountingSink final : public ByteSink {
 public:
  std::error_code Write(std::string_view bytes) override {
    size += bytes.size();
    return {};
  }
  std::size_t size = 0;
};

}  // namespace toolpath
