/*
 * Checks that a metafile opens with a well-formed header record and copies its frame, device size
 * and table size into an EmfHeader, giving a reason for the first check that fails. Every read
 * goes through a view over the first kMinHeaderSize bytes. NaturalExtent turns one side of the
 * frame into pixels with exact integer arithmetic.
 */
#include "picture/emf/header.h"

#include "picture/emf/records.h"

namespace picture::emf {

bool ReadEmfHeader(std::span<const std::uint8_t> file, EmfHeader& header, std::string& error) {
  if (file.size() < kMinHeaderSize) {
    error = "metafile shorter than its header";
    return false;
  }
  // The view covers only the first kMinHeaderSize bytes, already known to exist, so every
  // fixed-offset read below stays inside it, whatever headerSize claims.
  const RecordView head(file.first(kMinHeaderSize));
  if (head.u32(0) != kHeader) {
    error = "metafile does not start with a header record";
    return false;
  }
  const std::uint32_t headerSize = head.u32(4);
  if (headerSize < kMinHeaderSize || headerSize % 4 != 0 || headerSize > file.size()) {
    error = "metafile header has a bad size";
    return false;
  }
  if (head.u32(40) != kEmfSignature) {
    error = "metafile signature missing";
    return false;
  }
  const std::uint32_t fileBytes = head.u32(48);
  // fileBytes may be less than the span's size, so trailing bytes after the records are accepted;
  // it must not be less than headerSize.
  if (fileBytes < headerSize || fileBytes > file.size()) {
    error = "metafile is shorter than its header says";
    return false;
  }
  header.frameLeft = head.i32(24);
  header.frameTop = head.i32(28);
  header.frameRight = head.i32(32);
  header.frameBottom = head.i32(36);
  header.headerSize = headerSize;
  header.fileBytes = fileBytes;
  header.handles = head.u16(56);
  header.devicePixelsX = head.i32(72);
  header.devicePixelsY = head.i32(76);
  header.deviceMillimetresX = head.i32(80);
  header.deviceMillimetresY = head.i32(84);
  return true;
}

std::int64_t NaturalExtent(std::int32_t frameLow, std::int32_t frameHigh, std::int32_t devicePixels,
                           std::int32_t deviceMillimetres) {
  const std::int64_t extent = std::int64_t{frameHigh} - frameLow;
  // Returning 0 for any zero factor also keeps the denominator below from being zero.
  if (extent == 0 || devicePixels == 0 || deviceMillimetres == 0) return 0;
  // The sign comes from the parity of negative factors, so the magnitudes can be multiplied and
  // divided unsigned.
  const int negatives =
      (extent < 0 ? 1 : 0) + (devicePixels < 0 ? 1 : 0) + (deviceMillimetres < 0 ? 1 : 0);
  const bool negative = negatives % 2 == 1;
  auto magnitude = [](std::int64_t v) { return static_cast<std::uint64_t>(v < 0 ? -v : v); };
  // |extent| <= 2^32 and |pixels| <= 2^31, so the product fits in 64 bits.
  const std::uint64_t numerator = magnitude(extent) * magnitude(devicePixels);
  const std::uint64_t denominator = magnitude(deviceMillimetres) * 100;
  std::uint64_t quotient = numerator / denominator;
  const std::uint64_t remainder = numerator % denominator;
  // Comparing remainder with denominator - remainder tests 2 x remainder >= denominator without
  // overflow. Example: extent 150, 1 pixel, 3 millimetres gives 150 / 300, quotient 0, remainder
  // 150, rounded up to 1; an extent of -150 gives -1.
  if (remainder >= denominator - remainder) ++quotient;  // halves away from zero
  const auto result = static_cast<std::int64_t>(quotient);
  return negative ? -result : result;
}

}  // namespace picture::emf
