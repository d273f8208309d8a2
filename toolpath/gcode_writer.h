// The G-code program text: the 24 opening lines, the three-line block of a
// machined pixel and the five closing lines, byte for byte.
//
// Contract:
// - Every line ends in CR LF, the last ("M30") included; nothing precedes the
//   first line and nothing follows the final CR LF.
// - The text is single-byte: ASCII literals, the diameter sign of line 11 as
//   the one byte 0xD8 (Latin-1), and the raw field texts copied byte for byte.
// - Every formatted number uses a full stop: F4 and F2 through
//   params::FormatFixed, the work Z of line 3 through params::FormatGeneral.
// - No value is converted between units; the unit words are the only thing
//   that millimetres or inches change.
//
// The text is streamed: a ProgramBuffer collects bytes and hands them to a
// ByteSink in large chunks, so memory does not grow with the picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace toolpath {

struct JobTexts;

// The numbers that the text carries; the run computes them once.
struct ProgramValues {
  double workZ = 0;
  double toolDiameter = 0;
  int width = 0;   // W, pixels
  int height = 0;  // H, pixels
  double step = 0;
  double xOrigin = 0;
  double topRowY = 0;
  double lowestZ = 0;
  double clearanceZ = 0;
  double retractZ = 0;
  double feed = 0;
  bool inches = false;
};

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr int kHeaderLineCount = 24;
inline constexpr int kTrailerLineCount = 5;
inline constexpr int kBlockLineCount = 3;

// Credit text of header line 2.
inline constexpr std::string_view kCreditText = "Dotrelief halftone generator";

// Header lines 1 to 24, without line ends. The raw texts are taken from `texts`
// as they stand.
std::array<std::string, kHeaderLineCount> HeaderLines(const JobTexts& texts,
                                                      const ProgramValues& values);

// The five closing lines, without line ends.
std::array<std::string, kTrailerLineCount> TrailerLines(const ProgramValues& values);

// Where the program's bytes go. Write takes all of `bytes` or fails.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::error_code Write(std::string_view bytes) = 0;
};

// Collects the text in a fixed buffer and passes it on in chunks. After the
// first failure of the sink every further byte is dropped and error() keeps
// that failure.
class ProgramBuffer {
 public:
  explicit ProgramBuffer(ByteSink& sink, std::size_t capacity = std::size_t{1} << 20);

  void AppendLine(std::string_view line);
  // Room for `size` more bytes at cursor(), flushing first when needed.
  // `size` must not exceed the capacity.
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

// The pixel blocks of one run. A pixel's X depends only on its column, its Y
// only on its row and its Z only on its brightness (after any inversion), so
// each distinct value is formatted once here and a block is three copies:
//   "G0 X" x " Y" | y CR LF "G1 Z" | z CR LF "G0 Z" clearance CR LF
// Each piece sits in a fixed-size slot and is copied whole (a constant-size
// copy the compiler inlines); the cursor then advances by the piece's length.
class BlockTable {
 public:
  // `xs` per column, `ys` per row, `zs` per brightness 0..765.
  BlockTable(const std::vector<double>& xs, const std::vector<double>& ys,
             const std::array<double, 766>& zs, double clearanceZ);

  // Room that Put needs at the cursor; it writes no more than this.
  static constexpr std::size_t kRoomNeeded = 32 + 32 + 64;

  // Writes the block of pixel (x, y) with brightness b at `out`; returns the
  // end of the block. Bytes past the end, within kRoomNeeded, are scratch.
  char* Put(char* out, int x, int y, int b) const {
    out = columns_.Copy(out, static_cast<std::size_t>(x));
    out = rows_.Copy(out, static_cast<std::size_t>(y));
    return depths_.Copy(out, static_cast<std::size_t>(b));
  }

 private:
  template <std::size_t Slot>
  struct Slots {
    std::vector<char> bytes;
    std::vector<std::uint8_t> lengths;
    void Add(std::string_view piece);
    char* Copy(char* out, std::size_t i) const {
      std::memcpy(out, bytes.data() + i * Slot, Slot);
      return out + lengths[i];
    }
  };
  // A number in F4 form has at most 21 characters (15 significant digits,
  // sign, point, four decimals, or the general form beyond 1E15).
  Slots<32> columns_;  // "G0 X" x " Y": at most 27
  Slots<32> rows_;     // y CR LF "G1 Z": at most 27
  Slots<64> depths_;   // z CR LF "G0 Z" clearance CR LF: at most 50
};

}  // namespace toolpath
