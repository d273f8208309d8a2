/*
 * Writes and sizes the Lines pattern's program text. GrooveText formats each column's "G1 X… Z"
 * piece and each machined brightness's depth line once, into fixed-size slots. WalkRow finds each
 * row's runs in serpentine order and calls back at a run's start, at each pixel and after its end.
 * SizeGrooves and WriteGrooves make the same walk with the same GrooveText, one summing lengths
 * and the other writing through the ProgramBuffer, so the size planned matches the text written
 * byte for byte and line for line.
 */
#include "toolpath/grooves.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "toolpath/internal/program_buffer.h"
#include "toolpath/internal/program_text.h"

namespace toolpath {

namespace {

constexpr std::string_view kFeedX = "G1 X";
constexpr std::string_view kAndZ = " Z";

// No bounds check: every caller has reserved kRoomNeeded bytes at `out` before writing.
char* Append(char* out, std::string_view piece) {
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

// The text of `n` ten-thousandths with four decimals, as F4 writes it.
char* PutTenThousandths(char* out, std::int64_t n) {
  if (n < 0) *out++ = '-';
  auto u = static_cast<std::uint64_t>(n < 0 ? -n : n);
  char digits[24];
  int count = 0;
  // At least five digits are made, so values below one get leading zeros: 7 gives 0.0007, 12345
  // gives 1.2345 and 1234567 gives 123.4567.
  while (u > 0 || count < 5) {
    digits[count++] = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  for (int i = count - 1; i >= 4; --i) *out++ = digits[i];
  *out++ = '.';
  for (int i = 3; i >= 0; --i) *out++ = digits[i];
  return out;
}

std::size_t TenThousandthsLength(std::int64_t n) {
  std::size_t length = n < 0 ? 7 : 6;  // sign, one integer digit, point, four decimals
  // Each integer digit past the first adds one: 123456 (12.3456) gives 123456 / 100000 = 1, so a
  // length of 7.
  auto u = static_cast<std::uint64_t>(n < 0 ? -n : n) / 100000;
  for (; u > 0; u /= 10) ++length;
  return length;
}

// The grooves' text, each repeated number formatted once: a pixel's line is
// its column's piece "G1 X" x " Z" and its brightness's piece z CR LF, each
// in a fixed-size slot copied whole (as the dots' blocks are). A picture
// whose columns have no table (a long and thin one) formats its X on use.
class GrooveText {
 public:
  // Each piece sits at the start of its own slot, and the whole slot is copied while the cursor
  // advances only by the piece's true length; the next piece overwrites the rest. The static
  // asserts keep every piece within its slot, and so its length within a byte.
  static constexpr std::size_t kSlot = 32;
  static_assert(kFeedX.size() + kMaxNumberText + kAndZ.size() <= kSlot);
  static_assert(kMaxNumberText + kLineEnd.size() <= kSlot);
  // Room a run's start or end, or a pixel, needs at the cursor.
  static constexpr std::size_t kRoomNeeded = 8 * kSlot;

  GrooveText(const Plan& plan, int width) : plan_(plan) {
    // Without a column table, columns_ stays empty and PutPixel formats X on each use instead.
    if (!plan.columnX.empty()) {
      columns_.assign(static_cast<std::size_t>(width) * kSlot, 0);
      columnLengths_.resize(static_cast<std::size_t>(width));
      for (int x = 0; x < width; ++x) {
        const std::string piece = std::string(kFeedX) + F4(plan.X(x)) + std::string(kAndZ);
        std::memcpy(columns_.data() + static_cast<std::size_t>(x) * kSlot, piece.data(),
                    piece.size());
        columnLengths_[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(piece.size());
      }
    }
    depths_.assign((params::kWhiteBrightness + 1) * kSlot, 0);
    for (int b = 0; b <= params::kWhiteBrightness; ++b) {
      const auto i = static_cast<std::size_t>(b);
      // Only machined brightnesses get a depth line; the others keep a zero length, and WalkRow
      // never hands them to the writer.
      if (!plan.machined[i]) continue;
      const std::string piece = F4(plan.depthZ[i]) + std::string(kLineEnd);
      std::memcpy(depths_.data() + i * kSlot, piece.data(), piece.size());
      depthLengths_[i] = static_cast<std::uint8_t>(piece.size());
    }
    // up_ ends every run; down_ stays empty without a rapid approach, so PutStart then appends
    // nothing for it.
    up_ = std::string(kRapidZ) + F4(plan.values.clearanceZ) + std::string(kLineEnd);
    if (plan.values.approachZ) {
      down_ = std::string(kRapidZ) + F4(*plan.values.approachZ) + std::string(kLineEnd);
    }
  }

  // The rapid to the start and the plunge, plus the approach when down_ is set; a run's end always
  // adds two more lines.
  int startLines() const { return down_.empty() ? 2 : 3; }

  char* PutPixel(char* out, int x, int b) const {
    if (columns_.empty()) {
      out = Append(out, kFeedX);
      out = Append(out, F4(plan_.X(x)));
      out = Append(out, kAndZ);
    } else {
      std::memcpy(out, columns_.data() + static_cast<std::size_t>(x) * kSlot, kSlot);
      out += columnLengths_[static_cast<std::size_t>(x)];
    }
    std::memcpy(out, depths_.data() + static_cast<std::size_t>(b) * kSlot, kSlot);
    return out + depthLengths_[static_cast<std::size_t>(b)];
  }
  // Must equal the bytes PutPixel writes, because SizeGrooves sums these for the program's size.
  std::size_t PixelLength(int x, int b) const {
    const std::size_t column = columns_.empty()
                                   ? kFeedX.size() + F4Length(plan_.X(x)) + kAndZ.size()
                                   : columnLengths_[static_cast<std::size_t>(x)];
    return column + depthLengths_[static_cast<std::size_t>(b)];
  }

  // The run's first lines: the rapid to its start, the approach, the plunge.
  char* PutStart(char* out, std::int64_t startX, std::string_view rowY, int b) const {
    out = Append(out, kRapidX);
    // PutTenThousandths turns the integer straight into digits, so no second rounding of a double
    // can change the last decimal.
    out = PutTenThousandths(out, startX);
    out = Append(out, kAndY);
    out = Append(out, rowY);
    out = Append(out, kLineEnd);
    out = Append(out, down_);
    out = Append(out, kPlungeZ);
    std::memcpy(out, depths_.data() + static_cast<std::size_t>(b) * kSlot, kSlot);
    return out + depthLengths_[static_cast<std::size_t>(b)];
  }
  std::size_t StartLength(std::int64_t startX, std::size_t rowY, int b) const {
    return kRapidX.size() + TenThousandthsLength(startX) + kAndY.size() + rowY + kLineEnd.size() +
           down_.size() + kPlungeZ.size() + depthLengths_[static_cast<std::size_t>(b)];
  }
  // Its last lines: the feed to its end, the rapid up.
  char* PutEnd(char* out, std::int64_t endX) const {
    out = Append(out, kFeedX);
    out = PutTenThousandths(out, endX);
    out = Append(out, kLineEnd);
    return Append(out, up_);
  }
  std::size_t EndLength(std::int64_t endX) const {
    return kFeedX.size() + TenThousandthsLength(endX) + kLineEnd.size() + up_.size();
  }

 private:
  const Plan& plan_;
  std::vector<char> columns_;
  std::vector<std::uint8_t> columnLengths_;
  std::vector<char> depths_;
  std::array<std::uint8_t, params::kWhiteBrightness + 1> depthLengths_{};
  std::string up_;
  std::string down_;
};

// Walks row y's runs in cutting order: start(x, b) at a run's first pixel,
// pixel(x, b) for each of its pixels, end(x, b) after its last.
template <typename Start, typename Pixel, typename End>
void WalkRow(const Plan& plan, const picture::Raster& picture, int y, Start&& start, Pixel&& pixel,
             End&& end) {
  const std::uint8_t* row = picture.row(y);
  const int w = picture.width();
  // Even rows run left to right and odd rows right to left: in a picture 4 wide, row 1 visits x =
  // 3, 2, 1, 0.
  const int first = y % 2 == 0 ? 0 : w - 1;
  const int delta = y % 2 == 0 ? 1 : -1;
  bool inRun = false;
  int lastX = 0;
  int lastB = 0;
  for (int i = 0, x = first; i < w; ++i, x += delta) {
    // Three bytes per pixel; `machined` says whether the brightness as cut is cut at all.
    const int b = plan.CutBrightness(row + 3 * static_cast<std::size_t>(x));
    if (plan.machined[static_cast<std::size_t>(b)]) {
      if (!inRun) start(x, b);
      pixel(x, b);
      inRun = true;
      lastX = x;
      lastB = b;
    } else if (inRun) {
      end(lastX, lastB);
      inRun = false;
    }
  }
  if (inRun) end(lastX, lastB);
}

}  // namespace

GrooveSize SizeGrooves(const Plan& plan, const picture::Raster& picture) {
  const GrooveText text(plan, picture.width());
  GrooveSize size;
  std::int64_t pixels = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const std::size_t rowY = F4Length(plan.Y(y));
    WalkRow(
        plan, picture, y,
        [&](int x, int b) {
          ++size.runs;
          size.bytes += static_cast<std::int64_t>(
              text.StartLength(GrooveStart(plan, plan.X(x), b, y), rowY, b));
        },
        [&](int x, int b) {
          ++pixels;
          size.bytes += static_cast<std::int64_t>(text.PixelLength(x, b));
        },
        [&](int x, int b) {
          size.bytes += static_cast<std::int64_t>(text.EndLength(GrooveEnd(plan, plan.X(x), b, y)));
        });
  }
  // One line per pixel, plus each run's start lines and two end lines: a run of 3 pixels without
  // the approach is 3 + (2 + 2) = 7 lines.
  size.lines = pixels + size.runs * (text.startLines() + 2);
  return size;
}

void WriteGrooves(const Plan& plan, const picture::Raster& picture, ProgramBuffer& out) {
  const GrooveText text(plan, picture.width());
  std::int64_t runs = 0;
  std::int64_t pixels = 0;
  // A failed sink stops the walk only at the next row; the row in progress is finished first.
  for (int y = 0; y < picture.height() && !out.error(); ++y) {
    const std::string rowY = F4(plan.Y(y));
    WalkRow(
        plan, picture, y,
        [&](int x, int b) {
          ++runs;
          // Each callback reserves kRoomNeeded bytes, writes at that pointer and commits the
          // pointer past its text.
          out.Commit(text.PutStart(out.Reserve(GrooveText::kRoomNeeded),
                                   GrooveStart(plan, plan.X(x), b, y), rowY, b));
        },
        [&](int x, int b) {
          ++pixels;
          out.Commit(text.PutPixel(out.Reserve(GrooveText::kRoomNeeded), x, b));
        },
        [&](int x, int b) {
          out.Commit(
              text.PutEnd(out.Reserve(GrooveText::kRoomNeeded), GrooveEnd(plan, plan.X(x), b, y)));
        });
  }
  // Text written through Reserve and Commit is counted here in one step, by the formula
  // SizeGrooves uses.
  out.CountLines(pixels + runs * (text.startLines() + 2));
}

}  // namespace toolpath
