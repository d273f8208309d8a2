#include "picture/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace picture {

namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// giflib's input callback. A short count is how giflib learns that the file
// ended; it reports that as a read error.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), reader->size - reader->position);
  if (n > 0) std::memcpy(buffer, reader->data + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    // Closing frees giflib's memory; a memory reader has no file to flush, so
    // there is no error worth reporting.
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

LoadResult Failure(const std::string& what) { return {false, "GIF: " + what}; }

LoadResult GifFailure(int code) {
  // giflib has no text for code 0 (its "no error", which it also leaves in
  // place for some truncated files) nor for unknown codes.
  const char* text = GifErrorString(code);
  if (text != nullptr) return Failure(text);
  return Failure("unreadable file (giflib error " + std::to_string(code) + ")");
}

// The raster may have zero width or height (then it is empty); otherwise it
// must stay within the cap.
bool RasterWithinLimit(std::int64_t width, std::int64_t height) {
  return width == 0 || height == 0 || SizeWithinLimit(width, height);
}

// Reads past a frame's image data without decoding it.
bool SkipFrameData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The first frame as palette indices, until the raster's size is known.
struct FirstFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width x height, rows in true order
  std::array<Rgb, 256> colours{};     // entries beyond the table stay black
};

// Decodes the frame's rows into frame.indices. Stops at the first error and
// returns false; rows before it are complete and the failing row holds what
// giflib decoded of it.
bool DecodeRows(GifFileType* gif, FirstFrame& frame, bool interlaced) {
  auto readRow = [&](int y) {
    std::uint8_t* row = frame.indices.data() + static_cast<std::size_t>(y) * frame.width;
    return DGifGetLine(gif, row, frame.width) == GIF_OK;
  };
  if (!interlaced) {
    for (int y = 0; y < frame.height; ++y) {
      if (!readRow(y)) return false;
    }
    return true;
  }
  // Interlaced rows arrive in four passes: every 8th row from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1.
  static constexpr int kFirstRow[] = {0, 4, 2, 1};
  static constexpr int kRowStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kFirstRow[pass]; y < frame.height; y += kRowStep[pass]) {
      if (!readRow(y)) return false;
    }
  }
  return true;
}

}  // namespace

LoadResult LoadGif(std::span<const std::uint8_t> file, Raster& working) {
  MemoryReader reader{file.data(), file.size(), 0};
  int openError = 0;
  GifHandle gif(DGifOpen(&reader, &ReadFromMemory, &openError));
  if (!gif) return GifFailure(openError);

  std::int64_t width = gif->SWidth;
  std::int64_t height = gif->SHeight;
  int transparentIndex = NO_TRANSPARENT_COLOR;  // of the next frame's control block
  std::optional<FirstFrame> first;

  // Walks the records until the trailer. Damage once the first frame's
  // descriptor is read ends the walk and keeps what was read.
  for (bool walking = true; walking;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
      if (!first) return GifFailure(gif->Error);
      break;
    }
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
          if (!first) return GifFailure(gif->Error);
          walking = false;
          break;
        }
        const GifImageDesc& desc = gif->Image;
        const bool hasPixels = desc.Width > 0 && desc.Height > 0;
        if (hasPixels) {
          width = std::max<std::int64_t>(width, std::int64_t{desc.Left} + desc.Width);
          height = std::max<std::int64_t>(height, std::int64_t{desc.Top} + desc.Height);
        }
        if (!RasterWithinLimit(width, height)) {
          return Failure("raster of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels is over the size limit");
        }
        if (first) {
          if (!SkipFrameData(gif.get())) walking = false;
          break;
        }

        const ColorMapObject* table = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (table == nullptr) return Failure("first frame has no colour table");
        FirstFrame& frame = first.emplace();
        const int entries = std::clamp(table->ColorCount, 0, 256);
        for (int i = 0; i < entries; ++i) {
          const GifColorType& c = table->Colors[i];
          frame.colours[static_cast<std::size_t>(i)] = Rgb{c.Red, c.Green, c.Blue};
        }
        if (!hasPixels) {
          if (!SkipFrameData(gif.get())) walking = false;
          break;
        }
        frame.left = desc.Left;
        frame.top = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        // Pixels the data stop short of show the transparent index, else 0.
        const bool hasTransparent = transparentIndex >= 0 && transparentIndex <= 255;
        const auto fill = static_cast<std::uint8_t>(hasTransparent ? transparentIndex : 0);
        frame.indices.assign(static_cast<std::size_t>(frame.width) * frame.height, fill);
        if (!DecodeRows(gif.get(), frame, desc.Interlace)) walking = false;
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
          if (!first) return GifFailure(gif->Error);
          walking = false;
          break;
        }
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && !first) {
          GraphicsControlBlock control;
          // A malformed control block is ignored: the frame then has no
          // transparent index.
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            transparentIndex = control.TransparentColor;
          }
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
            if (!first) return GifFailure(gif->Error);
            walking = false;
            break;
          }
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
      default:
        walking = false;
        break;
    }
  }

  if (!first || width == 0 || height == 0) {
    working = Raster();
    return {};
  }

  Raster raster(static_cast<int>(width), static_cast<int>(height));
  const FirstFrame& frame = *first;
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* index = frame.indices.data() + static_cast<std::size_t>(y) * frame.width;
    std::uint8_t* out = raster.row(frame.top + y) + 3 * static_cast<std::size_t>(frame.left);
    for (int x = 0; x < frame.width; ++x, out += 3) {
      const Rgb c = frame.colours[index[x]];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
    }
  }
  working = std::move(raster);
  return {};
}

}  // namespace picture
