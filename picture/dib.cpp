#include "picture/dib.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>
#include <vector>

#include "picture/load_progress.h"

namespace picture {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// OS/2 2.x's BITMAPINFOHEADER2: 64 bytes, with OS/2 fields where later
// Windows headers keep their masks, and compression 3 meaning Huffman 1D.
constexpr std::uint32_t kOs2InfoHeaderSize = 64;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool Fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

bool IsRle(std::uint32_t compression) { return compression == kBiRle8 || compression == kBiRle4; }

bool IsBitfields(std::uint32_t compression) {
  return compression == kBiBitfields || compression == kBiAlphaBitfields;
}

bool SupportedBitCount(int bitCount) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

// One colour channel of a 16- or 32-bit pixel, expanded to 0..255 as
// round(value x 255 / fieldMax). Fields up to 16 bits wide go through a
// table so that a large picture costs no division per pixel.
class Channel {
 public:
  explicit Channel(std::uint32_t mask) {
    if (mask == 0) return;
    mask_ = mask;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    if (max_ <= 0xFFFF) {
      table_.resize(std::size_t{max_} + 1);
      for (std::uint32_t v = 0; v <= max_; ++v) table_[v] = Scale(v);
    }
  }

  // The field's value never exceeds max_, since it is the pixel masked and
  // shifted the same way as the mask itself.
  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask_) >> shift_;
    return table_.empty() ? Scale(v) : table_[v];
  }

 private:
  std::uint8_t Scale(std::uint32_t v) const {
    if (max_ == 0) return 0;
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
  }

  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::uint32_t max_ = 0;
  std::vector<std::uint8_t> table_;
};

void Put(std::uint8_t* row, std::int64_t x, Rgb c) {
  std::uint8_t* p = row + 3 * x;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// The colour of a pixel whose bits are all zero; it stands in for every pixel
// the data does not supply.
Rgb ZeroColour(const DibFormat& f) { return f.bitCount <= 8 ? f.colours[0] : Rgb{}; }

void FillRow(Raster& out, int y, Rgb c) {
  std::uint8_t* row = out.row(y);
  for (int x = 0; x < out.width(); ++x) Put(row, x, c);
}

struct Channels {
  Channel r, g, b;
};

void DecodeRow(const DibFormat& f, const Channels& ch, const std::uint8_t* src, std::uint8_t* dst) {
  const int w = f.width;
  switch (f.bitCount) {
    case 1:
      for (int x = 0; x < w; ++x) Put(dst, x, f.colours[(src[x >> 3] >> (7 - (x & 7))) & 1]);
      break;
    case 4:
      for (int x = 0; x < w; ++x) Put(dst, x, f.colours[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]);
      break;
    case 8:
      for (int x = 0; x < w; ++x) Put(dst, x, f.colours[src[x]]);
      break;
    case 16:
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = U16(src + 2 * x);
        Put(dst, x, Rgb{ch.r(px), ch.g(px), ch.b(px)});
      }
      break;
    case 24:
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = src + 3 * x;
        Put(dst, x, Rgb{p[2], p[1], p[0]});
      }
      break;
    case 32:
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = U32(src + 4 * x);
        Put(dst, x, Rgb{ch.r(px), ch.g(px), ch.b(px)});
      }
      break;
    default:
      break;
  }
}

// Uncompressed and bit-field rows. Missing bytes at the end of the data read
// as zero, so a truncated file keeps every row it holds.
void DecodeRows(const DibFormat& f, std::span<const std::uint8_t> bits, Raster& out) {
  const Channels ch{Channel(f.masks[0]), Channel(f.masks[1]), Channel(f.masks[2])};
  const std::uint64_t stride =
      (std::uint64_t{static_cast<std::uint32_t>(f.width)} * static_cast<std::uint32_t>(f.bitCount) +
       31) /
      32 * 4;
  std::vector<std::uint8_t> partial;
  for (int i = 0; i < f.height; ++i) {
    ReportLoadRows(i, f.height);
    const int y = f.topDown ? i : f.height - 1 - i;
    const std::uint64_t start = static_cast<std::uint64_t>(i) * stride;
    if (start >= bits.size()) {
      FillRow(out, y, ZeroColour(f));
      continue;
    }
    const std::uint8_t* src = bits.data() + start;
    if (bits.size() - start < stride) {
      partial.assign(stride, 0);
      std::copy(bits.begin() + static_cast<std::ptrdiff_t>(start), bits.end(), partial.begin());
      src = partial.data();
    }
    DecodeRow(f, ch, src, out.row(y));
  }
  ReportLoadRows(f.height, f.height);
}

// BI_RLE8 and BI_RLE4, always bottom-up. Each pass of the loop consumes at
// least two bytes and writes at most 255 pixels, so any stream ends.
void DecodeRle(const DibFormat& f, std::span<const std::uint8_t> bits, Raster& out) {
  out.Fill(f.colours[0]);
  const bool nibbles = f.compression == kBiRle4;
  const std::int64_t width = f.width;
  const std::int64_t height = f.height;
  std::int64_t x = 0;
  std::int64_t line = 0;  // counted from the bottom row
  std::size_t pos = 0;
  const std::size_t n = bits.size();
  // Pixels right of the row end are dropped; a run never wraps to the next row.
  auto put = [&](std::uint8_t index) {
    if (x < width) Put(out.row(static_cast<int>(height - 1 - line)), x, f.colours[index]);
    ++x;
  };
  while (line < height && n - pos >= 2) {
    const std::uint8_t count = bits[pos];
    const std::uint8_t value = bits[pos + 1];
    pos += 2;
    if (count > 0) {
      // Encoded run; RLE4 alternates the high and the low nibble.
      for (int i = 0; i < count && x < width; ++i)
        put(nibbles ? ((i & 1) ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {  // end of line
      x = 0;
      ++line;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: move right and up
      if (n - pos < 2) break;
      x += bits[pos];
      line += bits[pos + 1];
      pos += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = nibbles ? (value + 1u) / 2 : value;
      const std::size_t avail = std::min(bytes, n - pos);
      for (std::size_t i = 0; i < value; ++i) {
        const std::size_t at = nibbles ? i / 2 : i;
        if (at >= avail) break;
        const std::uint8_t b = bits[pos + at];
        put(nibbles ? ((i & 1) ? b & 0xF : b >> 4) : b);
      }
      pos += std::min(bytes + (bytes & 1), n - pos);
    }
  }
}

}  // namespace

bool ReadDibFormat(std::span<const std::uint8_t> info, DibFormat& format, std::string& error) {
  if (info.size() < 4) return Fail(error, "info header truncated");
  DibFormat f;
  f.headerSize = U32(info.data());
  const std::uint8_t* h = info.data();
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t colourTableSize = 0;  // 0 means 2^bpp
  std::size_t entrySize = 4;
  if (f.headerSize == kCoreHeaderSize) {
    if (info.size() < kCoreHeaderSize) return Fail(error, "info header truncated");
    width = U16(h + 4);
    height = U16(h + 6);
    planes = U16(h + 8);
    f.bitCount = U16(h + 10);
    entrySize = 3;
  } else if (f.headerSize >= kInfoHeaderSize) {
    if (info.size() < f.headerSize) return Fail(error, "info header truncated");
    width = static_cast<std::int32_t>(U32(h + 4));
    height = static_cast<std::int32_t>(U32(h + 8));
    planes = U16(h + 12);
    f.bitCount = U16(h + 14);
    f.compression = U32(h + 16);
    colourTableSize = U32(h + 32);
  } else {
    return Fail(error, "unsupported info header size");
  }

  if (planes != 1) return Fail(error, "planes must be 1");
  if (!SupportedBitCount(f.bitCount)) return Fail(error, "unsupported bits per pixel");
  switch (f.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
      if (f.bitCount != 8) return Fail(error, "RLE8 needs 8 bits per pixel");
      break;
    case kBiRle4:
      if (f.bitCount != 4) return Fail(error, "RLE4 needs 4 bits per pixel");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (f.headerSize == kOs2InfoHeaderSize) return Fail(error, "unsupported compression");
      if (f.bitCount != 16 && f.bitCount != 32)
        return Fail(error, "bit fields need 16 or 32 bits per pixel");
      break;
    default:
      return Fail(error, "unsupported compression");
  }

  f.topDown = height < 0;
  if (f.topDown) height = -height;  // 64-bit, so -2^31 cannot overflow
  if (f.topDown && IsRle(f.compression)) return Fail(error, "RLE bitmap stored top-down");
  if (width < 1 || height < 1) return Fail(error, "zero or negative size");
  if (!SizeWithinLimit(width, height)) return Fail(error, "picture too large");
  f.width = static_cast<int>(width);
  f.height = static_cast<int>(height);

  if (IsBitfields(f.compression)) {
    // Three masks right after a 40-byte header, or in bytes 40..51 of a
    // longer one; headers of 41 to 51 bytes fit neither layout.
    if (f.headerSize != kInfoHeaderSize && f.headerSize < 52)
      return Fail(error, "no bit-field masks for this header size");
    if (info.size() < 52) return Fail(error, "bit-field masks truncated");
    f.masks = {U32(h + 40), U32(h + 44), U32(h + 48)};
  } else if (f.bitCount == 16) {
    f.masks = {0x7C00, 0x03E0, 0x001F};
  } else {
    f.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }

  if (f.bitCount <= 8) {
    const std::uint32_t full = 1u << f.bitCount;
    const std::uint32_t wanted =
        (colourTableSize == 0 || colourTableSize > full) ? full : colourTableSize;
    const std::size_t fits = (info.size() - f.headerSize) / entrySize;
    f.colourCount = static_cast<int>(std::min<std::size_t>(wanted, fits));
    for (int i = 0; i < f.colourCount; ++i) {
      const std::uint8_t* e = h + f.headerSize + static_cast<std::size_t>(i) * entrySize;
      f.colours[static_cast<std::size_t>(i)] = Rgb{e[2], e[1], e[0]};  // stored B, G, R
    }
  }
  format = f;
  return true;
}

bool DecodeDibPixels(const DibFormat& format, std::span<const std::uint8_t> bits, Raster& out,
                     std::string& error) {
  if (!SizeWithinLimit(format.width, format.height)) return Fail(error, "picture too large");
  if (!SupportedBitCount(format.bitCount)) return Fail(error, "unsupported bits per pixel");
  if (bits.empty()) return Fail(error, "no pixel data");
  try {
    // Plain rows cover every pixel (rows past the data's end are filled);
    // run-length data may skip pixels, which keep the first colour.
    Raster picture = IsRle(format.compression) ? Raster(format.width, format.height)
                                               : Raster::Unfilled(format.width, format.height);
    if (IsRle(format.compression))
      DecodeRle(format, bits, picture);
    else
      DecodeRows(format, bits, picture);
    out = std::move(picture);
  } catch (const std::bad_alloc&) {
    return Fail(error, "out of memory");
  }
  return true;
}

bool DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, Raster& out,
               std::string& error) {
  DibFormat format;
  return ReadDibFormat(info, format, error) && DecodeDibPixels(format, bits, out, error);
}

}  // namespace picture
