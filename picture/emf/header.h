// The enhanced-metafile header and the picture's natural size.
//
// Contract:
// - ReadEmfHeader accepts a file whose first record is a header record
//   (type 1) of at least 88 bytes, a multiple of 4, carrying the " EMF"
//   signature, and whose nBytes covers the header and lies within the file.
//   Anything else is refused with a reason; nothing is allocated.
// - Frame values are in hundredths of a millimetre, device sizes in pixels
//   and millimetres, exactly as the header stores them.
// - NaturalExtent gives one side of the natural size:
//   round(frame extent x device pixels / (device millimetres x 100)), halves
//   away from zero, computed exactly in integers. A device size of 0
//   millimetres gives 0 (a result below 1).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace picture::emf {

inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kMinHeaderSize = 88;

struct EmfHeader {
  std::int32_t frameLeft = 0;
  std::int32_t frameTop = 0;
  std::int32_t frameRight = 0;
  std::int32_t frameBottom = 0;
  std::int32_t devicePixelsX = 0;
  std::int32_t devicePixelsY = 0;
  std::int32_t deviceMillimetresX = 0;
  std::int32_t deviceMillimetresY = 0;
  std::uint32_t headerSize = 0;
  std::uint32_t fileBytes = 0;  // nBytes: the records end here
  std::uint16_t handles = 0;    // size of the object table, slot 0 included
};

bool ReadEmfHeader(std::span<const std::uint8_t> file, EmfHeader& header, std::string& error);

std::int64_t NaturalExtent(std::int32_t frameLow, std::int32_t frameHigh, std::int32_t devicePixels,
                           std::int32_t deviceMillimetres);

}  // namespace picture::emf
