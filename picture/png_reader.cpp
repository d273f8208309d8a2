#include "picture/png_reader.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "picture/load_progress.h"

namespace picture {

namespace {

// Gives the decoder the working bitmap's pixels (packed RGB rows, no padding)
// at the picture's size once the image data begin, or nullptr when they
// cannot be had. It must not throw: it is called from libpng's callbacks,
// between setjmp and the calls that may longjmp.
using PrepareFn = std::uint8_t* (*)(void* context, int width, int height, bool interlaced) noexcept;

// The decode's state, owned by LoadPng so that it outlives DecodePng's frame:
// libpng reports errors by longjmp back into DecodePng, after which only what
// lives outside that frame holds a reliable value. The destructor is the one
// place where libpng's structures are freed, however the decode ended.
struct PngDecode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PrepareFn prepare = nullptr;
  void* context = nullptr;

  // Known once the image data begin; pixels stays null until then.
  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;  // of libpng's output rows: 3 (RGB) or 4 (RGBA)
  bool interlaced = false;
  std::uint32_t rowsDone = 0;  // rows written, counting every pass's rows

  char message[200] = {};  // why the decode failed
  bool tooLarge = false;   // refused for its row buffers' size

  PngDecode() = default;
  ~PngDecode() { png_destroy_read_struct(&png, &info, nullptr); }
  PngDecode(const PngDecode&) = delete;
  PngDecode& operator=(const PngDecode&) = delete;
};

// Bytes libpng adds to each row buffer (filter byte, alignment), at most.
constexpr std::uint64_t kRowSlack = 64;
// What the row buffers may cost beyond the bitmap itself.
constexpr std::uint64_t kRowBufferAllowance = std::uint64_t{64} << 20;

PngDecode& StateOf(png_structp png) { return *static_cast<PngDecode*>(png_get_error_ptr(png)); }

// libpng calls this for every error and must not return. The first message
// is kept: a message set before png_error is the more precise one.
[[noreturn]] void OnError(png_structp png, png_const_charp text) {
  PngDecode& state = StateOf(png);
  if (state.message[0] == '\0') std::snprintf(state.message, sizeof state.message, "%s", text);
  png_longjmp(png, 1);
}

// Warnings, and benign errors reported as warnings, do not stop the load.
void OnWarning(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, const char* format, unsigned a = 0, unsigned b = 0) {
  PngDecode& state = StateOf(png);
  std::snprintf(state.message, sizeof state.message, format, a, b);
  png_error(png, state.message);
}

// Called by libpng when the first IDAT chunk begins: all the chunks that
// describe the picture have been read. Sets up the conversion of every kind
// of PNG to 8-bit RGB or RGBA rows and gets the pixels to write them into.
void OnInfo(png_structp png, png_infop info) {
  PngDecode& state = StateOf(png);
  // libpng calls this again for an IDAT chunk that comes after another chunk
  // following the image data (it warns of too many IDATs). By then the
  // conversion is set up and the picture decoded; an interlaced one would be
  // whitened again.
  if (state.pixels != nullptr) return;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  if (!SizeWithinLimit(width, height)) {
    Fail(png, "PNG of %ux%u pixels is over the size limit", width, height);
  }
  // libpng keeps two rows (the row and the one before, which the filters
  // read) at the widest pixel its conversions pass through: 64 bits from
  // 16-bit samples, else 32. They may cost no more than the bitmap the rows
  // fill, plus a fixed allowance, so a picture one pixel high and very wide
  // is refused before they are allocated.
  const std::uint64_t pixelBytes = bitDepth == 16 ? 8 : 4;
  const std::uint64_t rowBuffers = 2 * (std::uint64_t{width} * pixelBytes + kRowSlack);
  const std::uint64_t bitmap = std::uint64_t{3} * width * height;
  if (rowBuffers > bitmap + kRowBufferAllowance) {
    state.tooLarge = true;
    Fail(png, "PNG rows of %u pixels need more memory than the %u rows' bitmap", width, height);
  }

  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // The transparent value is matched at the file's own depth, before any
  // reduction, so a 16-bit key never catches its 8-bit neighbours.
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  // Rounds to nearest, (v * 255 + 32767) / 65535, where png_set_strip_16
  // would drop the low byte.
  if (bitDepth == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  // Interlaced rows come pass by pass at their reduced widths and are put in
  // place here; libpng's own interlace handling would need a whole-picture
  // buffer in its output format for the passes to accumulate in.
  png_read_update_info(png, info);

  state.channels = png_get_channels(png, info);
  if (png_get_bit_depth(png, info) != 8 || (state.channels != 3 && state.channels != 4)) {
    Fail(png, "unexpected PNG row layout: %u channels of %u bits",
         static_cast<unsigned>(state.channels),
         static_cast<unsigned>(png_get_bit_depth(png, info)));
  }
  state.width = width;
  state.height = height;
  state.interlaced = interlace != PNG_INTERLACE_NONE;
  state.pixels = state.prepare(state.context, static_cast<int>(width), static_cast<int>(height),
                               state.interlaced);
  if (state.pixels == nullptr) Fail(png, "out of memory for a %ux%u picture", width, height);
}

// Writes count pixels of libpng's 8-bit RGBA output to RGB, every step-th
// pixel, composited over white.
void CompositeOverWhite(const png_byte* in, std::uint8_t* out, std::uint32_t count,
                        std::size_t step) {
  for (std::uint32_t i = 0; i < count; ++i, in += 4, out += 3 * step) {
    const unsigned a = in[3];
    const unsigned white = (255 - a) * 255 + 127;
    out[0] = static_cast<std::uint8_t>((a * in[0] + white) / 255);
    out[1] = static_cast<std::uint8_t>((a * in[1] + white) / 255);
    out[2] = static_cast<std::uint8_t>((a * in[2] + white) / 255);
  }
}

// Called by libpng for every row it has decoded: a row of the picture, or of
// an interlaced file's pass at the pass's reduced width.
void OnRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  PngDecode& state = StateOf(png);
  if (row == nullptr) return;
  std::uint32_t y = rowNumber;
  std::uint32_t firstColumn = 0;
  std::uint32_t columns = state.width;
  std::size_t step = 1;
  if (state.interlaced) {
    y = PNG_ROW_FROM_PASS_ROW(rowNumber, pass);
    firstColumn = PNG_PASS_START_COL(pass);
    columns = PNG_PASS_COLS(state.width, pass);
    step = std::size_t{1} << PNG_PASS_COL_SHIFT(pass);
  }
  // libpng counts rows and passes itself; this only guards the writes.
  if (y >= state.height || firstColumn + (columns > 0 ? (columns - 1) * step : 0) >= state.width) {
    Fail(png, "PNG row %u of pass %u out of the picture", rowNumber, static_cast<unsigned>(pass));
  }
  std::uint8_t* out =
      state.pixels + (3 * static_cast<std::size_t>(state.width)) * y + 3 * firstColumn;
  if (state.channels == 4) {
    CompositeOverWhite(row, out, columns, step);
  } else if (step == 1) {
    std::memcpy(out, row, 3 * static_cast<std::size_t>(columns));
  } else {
    for (std::uint32_t i = 0; i < columns; ++i, row += 3, out += 3 * step) {
      out[0] = row[0];
      out[1] = row[1];
      out[2] = row[2];
    }
  }
  ++state.rowsDone;
  // An interlaced picture's passes revisit the rows: no share to tell.
  if (!state.interlaced) ReportLoadRows(state.rowsDone, state.height);
}

// libpng reports a fatal error by longjmp back into this function, so every
// libpng call that can fail is made here or in the callbacks it runs, none of
// them holds an object with a destructor, and after the jump this function
// reads nothing but `state`. False when the decode failed, with the reason in
// state.message. A file that ends once its image data have begun is no
// failure: the rows its data hold are decoded.
bool DecodePng(PngDecode& state, const std::uint8_t* data, std::size_t size) {
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnError, &OnWarning);
  if (state.png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }

  if (setjmp(png_jmpbuf(state.png)) != 0) return false;

  // libpng checks these while it reads IHDR, so a huge width or height is
  // refused before any row buffer of that width is allocated.
  constexpr auto kMaxSide =
      static_cast<png_uint_32>(std::min<std::int64_t>(kMaxPixels, PNG_UINT_31_MAX));
  png_set_user_limits(state.png, kMaxSide, kMaxSide);
  // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped: gamma, colour
  // profiles, text and the like are never used, so libpng spends no work on
  // them (an iCCP profile or zTXt text would be inflated) and only checks
  // their CRCs.
  png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // The image data's own checksum is not computed: every IDAT chunk's CRC
  // already guards the same bytes, and zlib sums each row as libpng inflates
  // it, a sixth of the work on a picture of many short rows.
  png_set_option(state.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_progressive_read_fn(state.png, &state, &OnInfo, &OnRow, nullptr);

  // The progressive reader takes the file as it comes and decodes every row
  // whose data are there, so a file cut short keeps all it holds. libpng only
  // reads the buffer.
  png_process_data(state.png, state.info, const_cast<png_bytep>(data), size);
  if (state.pixels == nullptr) {
    std::snprintf(state.message, sizeof state.message, "file ends before the image data");
    return false;
  }
  return true;
}

// Gives the working bitmap (the context) the picture's size once the image
// data begin, so that the rows go straight into it. An interlaced picture is
// whitened first: its passes leave the pixels of later passes unwritten until
// they come, and a file cut short never brings them.
std::uint8_t* PrepareWorking(void* context, int width, int height, bool interlaced) noexcept {
  Raster& working = *static_cast<Raster*>(context);
  // Nothing of the earlier picture is kept (rows the data never reach are
  // whitened by LoadPng), so a new size starts unfilled.
  try {
    if (working.width() != width || working.height() != height) {
      working = Raster::Unfilled(width, height);
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  if (interlaced) std::memset(working.data(), 255, working.stride() * working.height());
  return working.data();
}

}  // namespace

LoadResult LoadPng(std::span<const std::uint8_t> file, Raster& working) {
  PngDecode state;
  state.prepare = &PrepareWorking;
  state.context = &working;
  const bool decoded = DecodePng(state, file.data(), file.size());
  // A non-interlaced file that ended or failed in its image data: the rows
  // not reached show white, nothing of the earlier picture.
  if (state.pixels != nullptr && !state.interlaced && state.rowsDone < state.height) {
    const std::size_t stride = working.stride();
    std::memset(working.data() + stride * state.rowsDone, 255,
                stride * (state.height - state.rowsDone));
  }
  if (decoded) return {};
  // The loader's words for any picture beyond what may be held.
  if (state.tooLarge) return {false, "picture too large"};
  return {false, std::string("PNG: ") + state.message};
}

}  // namespace picture
