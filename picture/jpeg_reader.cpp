#include "picture/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "picture/load_progress.h"

namespace picture {

namespace {

// Hands the decoder a packed RGB buffer of width x height pixels (rows of
// 3 * width bytes, no padding) once the header has been accepted, or nullptr
// when it cannot be had. It must not throw: it is called between setjmp and
// the libjpeg calls that may longjmp.
using PrepareFn = std::uint8_t* (*)(void* context, int width, int height) noexcept;

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to us
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];  // why the decode failed
  // The first warning: whether the data ended early, and the first output
  // row not yet written then (the rows from there on carry no data).
  bool endedEarly = false;
  unsigned rowAtWarning = 0;
};

void ExitOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Every scan of a progressive or multi-scan file passes over all the blocks
// of its components, whether or not the scan carries any data; a file of a
// few kilobytes made of empty scans keeps the decoder busy for minutes. Real
// encoders write about ten scans, so a file with more than this many is
// rejected, as `djpeg -maxscans` and TurboJPEG's scan limit do.
constexpr int kMaxScans = 500;

// libjpeg calls this before each step of reading the data.
void LimitScans(j_common_ptr cinfo) {
  const int scan = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
  if (scan > kMaxScans) {
    std::snprintf(reinterpret_cast<ErrorManager*>(cinfo->err)->message, JMSG_LENGTH_MAX,
                  "JPEG has more than %d scans", kMaxScans);
    ExitOnError(cinfo);
  }
}

// Warnings (corrupt but recoverable data) are counted, not printed and not
// fatal: the picture shows what could be decoded.
void CountWarning(j_common_ptr cinfo, int msg_level) {
  if (msg_level >= 0) return;
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (errors->pub.num_warnings++ == 0 && cinfo->is_decompressor) {
    errors->endedEarly = errors->pub.msg_code == JWRN_JPEG_EOF;
    errors->rowAtWarning = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
  }
}

void PrintNothing(j_common_ptr) {}

// libjpeg's state for one decode, set up for DecodeJpeg and owned by its
// caller. libjpeg reports a fatal error by longjmp back into DecodeJpeg, after
// which the locals that function changed since its setjmp hold no reliable
// value; this state lives outside its frame, so it does. The destructor is the
// one jpeg_destroy_decompress, however the decode ended.
struct Decompression {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  jpeg_progress_mgr progress;

  Decompression() {
    // jpeg_destroy_decompress must find a null memory manager if creation
    // itself fails.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitOnError;
    errors.pub.emit_message = CountWarning;
    errors.pub.output_message = PrintNothing;
    errors.message[0] = '\0';
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = LimitScans;
  }
  ~Decompression() { jpeg_destroy_decompress(&cinfo); }
  Decompression(const Decompression&) = delete;
  Decompression& operator=(const Decompression&) = delete;
};

// Largest number of rows asked of libjpeg per call. libjpeg recommends
// rec_outbuf_height rows (at most 4) so that it can write straight into them.
constexpr int kRowsPerRead = 4;

// libjpeg reports a fatal error by longjmp back into this function, so every
// libjpeg call that can fail is made here, the function holds no object with a
// destructor, and after the jump it reads nothing but `state`; the C++ side
// lives behind `prepare`. False when the decode failed, with the reason in
// state.errors.message.
//
// The pixels go straight into the buffer that `prepare` returns: RGB as
// libjpeg writes it, greyscale palette indices expanded in place to RGB, and
// CMYK through one libjpeg-owned row converted to RGB.
bool DecodeJpeg(Decompression& state, const std::uint8_t* data, std::size_t size, PrepareFn prepare,
                void* context) {
  jpeg_decompress_struct& cinfo = state.cinfo;
  char(&message)[JMSG_LENGTH_MAX] = state.errors.message;

  if (setjmp(state.errors.jump) != 0) {
    if (message[0] == '\0')
      (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), message);
    return false;
  }

  jpeg_create_decompress(&cinfo);
  cinfo.progress = &state.progress;
  jpeg_mem_src(&cinfo, data, size);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(message, sizeof message, "JPEG datastream contains no image");
    return false;
  }

  const int components = cinfo.num_components;
  const bool fourComponents =
      components == 4 && (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK);
  if (cinfo.data_precision != 8 || !(components == 1 || components == 3 || fourComponents)) {
    std::snprintf(message, sizeof message, "unsupported JPEG: %d components, %d-bit", components,
                  cinfo.data_precision);
    return false;
  }
  const int width = static_cast<int>(cinfo.image_width);
  const int height = static_cast<int>(cinfo.image_height);
  if (!SizeWithinLimit(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(message, sizeof message, "JPEG of %ux%u pixels is over the size limit",
                  cinfo.image_width, cinfo.image_height);
    return false;
  }

  std::uint8_t* const pixels = prepare(context, width, height);
  if (pixels == nullptr) {
    std::snprintf(message, sizeof message, "out of memory for a %dx%d picture", width, height);
    return false;
  }
  const std::size_t stride = 3 * static_cast<std::size_t>(width);

  if (components == 1) {
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 236;
    cinfo.two_pass_quantize = FALSE;
    cinfo.dither_mode = JDITHER_FS;
  } else if (components == 3) {
    cinfo.out_color_space = JCS_EXT_RGB;  // exactly 3 bytes per pixel, as the raster packs them
  } else {
    cinfo.out_color_space = JCS_CMYK;
  }
  jpeg_start_decompress(&cinfo);

  const int expectedComponents = components == 3 ? 3 : (components == 1 ? 1 : 4);
  if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
      cinfo.output_components != expectedComponents) {
    std::snprintf(message, sizeof message, "unexpected JPEG output layout");
    return false;
  }

  JSAMPARRAY cmykRow = nullptr;
  if (components == 4) {
    cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                         4 * cinfo.output_width, 1);
  }
  const JSAMPLE* greyLevels = components == 1 ? cinfo.colormap[0] : nullptr;

  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    JDIMENSION read = 0;
    if (components == 4) {
      read = jpeg_read_scanlines(&cinfo, cmykRow, 1);
      if (read == 1) {
        const JSAMPLE* in = cmykRow[0];
        std::uint8_t* out = pixels + first * stride;
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
          const unsigned k = in[3];
          out[0] = static_cast<std::uint8_t>((in[0] * k + 127) / 255);
          out[1] = static_cast<std::uint8_t>((in[1] * k + 127) / 255);
          out[2] = static_cast<std::uint8_t>((in[2] * k + 127) / 255);
        }
      }
    } else {
      JSAMPROW rows[kRowsPerRead];
      const JDIMENSION count = std::min<JDIMENSION>(
          {static_cast<JDIMENSION>(std::max(cinfo.rec_outbuf_height, 1)),
           static_cast<JDIMENSION>(kRowsPerRead), cinfo.output_height - first});
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels + (first + i) * stride;
      read = jpeg_read_scanlines(&cinfo, rows, count);
      if (greyLevels != nullptr) {
        // The indices fill the first third of each row; expanding from the
        // right end never overwrites an index not yet read.
        for (JDIMENSION i = 0; i < read; ++i) {
          std::uint8_t* row = rows[i];
          for (int x = width - 1; x >= 0; --x) {
            const std::uint8_t level = greyLevels[row[x]];
            row[3 * x] = level;
            row[3 * x + 1] = level;
            row[3 * x + 2] = level;
          }
        }
      }
    }
    ReportLoadRows(cinfo.output_scanline, cinfo.output_height);
    if (read == 0) {
      // Only a suspending data source returns no rows; ours holds the
      // whole file, so this would be a loop without end.
      std::snprintf(message, sizeof message, "JPEG decoder made no progress");
      return false;
    }
  }

  jpeg_finish_decompress(&cinfo);
  return true;
}

// The working bitmap while a JPEG is decoded into it. A new size starts
// unfilled, since libjpeg writes every row; the picture before is kept aside
// until the decode ends, so that a decode that fails part way can give the
// rows it never reached the colours of the size change rule.
struct Target {
  Raster& working;
  Raster before;
  bool resized = false;
};

// Gives the working bitmap (in the Target that is the context) the picture's
// size once the header is accepted, so that libjpeg writes the rows straight
// into it.
std::uint8_t* PrepareWorking(void* context, int width, int height) noexcept {
  Target& target = *static_cast<Target*>(context);
  Raster& working = target.working;
  if (working.width() == width && working.height() == height) return working.data();
  try {
    Raster fresh = Raster::Unfilled(width, height);
    target.before = std::move(working);
    working = std::move(fresh);
    target.resized = true;
  } catch (const std::exception&) {
    return nullptr;
  }
  return working.data();
}

// Rows from `firstRow` down as the size change rule leaves them: the earlier
// picture where the two overlap, white elsewhere.
void FillUnreachedRows(Target& target, int firstRow) {
  Raster& working = target.working;
  const Raster& before = target.before;
  const std::size_t keep = 3 * static_cast<std::size_t>(std::min(working.width(), before.width()));
  for (int y = firstRow; y < working.height(); ++y) {
    std::uint8_t* row = working.row(y);
    std::size_t kept = 0;
    if (y < before.height()) {
      std::memcpy(row, before.row(y), keep);
      kept = keep;
    }
    std::memset(row + kept, 255, working.stride() - kept);
  }
}

// What the user is told of a picture that decoded with warnings. A file cut
// short decodes the rows after its end as flat grey, which would otherwise
// be cut as a field of plunges that show nothing.
std::string DamageWarning(const Decompression& state) {
  const unsigned height = state.cinfo.output_height;
  const unsigned row = state.errors.rowAtWarning;
  if (state.errors.endedEarly && row > 0 && row < height) {
    const unsigned percent = ((height - row) * 100 + height / 2) / height;
    return "Picture incomplete: the file ends early; the lower " + std::to_string(percent) +
           " % is filled grey.";
  }
  if (state.errors.endedEarly) {
    return "Picture incomplete: the file ends early; what it lacks is filled grey.";
  }
  return "Picture damaged: some of its data could not be read and may show wrongly.";
}

}  // namespace

LoadResult LoadJpeg(std::span<const std::uint8_t> file, Raster& working) {
  Decompression state;
  Target target{working, {}, false};
  if (DecodeJpeg(state, file.data(), file.size(), &PrepareWorking, &target)) {
    return {true, {}, state.errors.pub.num_warnings > 0 ? DamageWarning(state) : std::string()};
  }
  // Rows before output_scanline are complete; a failure inside a read may
  // have left the next ones half written.
  if (target.resized) FillUnreachedRows(target, static_cast<int>(state.cinfo.output_scanline));
  return {false, std::string("JPEG: ") + state.errors.message};
}

}  // namespace picture
