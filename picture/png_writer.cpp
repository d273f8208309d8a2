/*
 * Encodes an 8-bit grey image as PNG in memory with libpng's simplified write API, then hands the
 * bytes to files::SaveFile, which replaces `path`. libpng is called twice: once to learn the size,
 * once into a buffer of that size. The libpng image is released before the save, whether or not
 * encoding succeeded.
 */
#include "picture/png_writer.h"

#include <png.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace picture {

namespace {

struct FreeMemory {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

std::optional<files::Failure> WriteGreyPng(const std::string& path, int width, int height,
                                           std::span<const std::uint8_t> grey,
                                           const files::SaveCalls& calls) {
  // Checked before libpng sees the buffer: a 4 x 3 image must come with exactly 12 bytes.
  if (width < 1 || height < 1 ||
      grey.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return files::Failure{"no image to write", {}};
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  // Encoded whole before the file is made: the save then writes one block,
  // and a picture libpng refuses leaves no file to clean up. The first call
  // only measures.
  png_alloc_size_t size = 0;
  std::unique_ptr<void, FreeMemory> memory;
  // The row stride passed is `width`, since the rows are packed at one byte per grey pixel.
  bool encoded =
      png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), width, nullptr) != 0;
  if (encoded) {
    // At least one byte is asked for, so a zero size cannot look like a failed allocation.
    memory.reset(std::malloc(size == 0 ? 1 : size));
    encoded = memory && png_image_write_to_memory(&image, memory.get(), &size, 0, grey.data(),
                                                  width, nullptr) != 0;
  }
  std::optional<files::Failure> failure;
  if (!encoded) {
    // libpng's own message is used when it left one; otherwise a generic reason is given.
    failure =
        files::Failure{image.message[0] != '\0' ? image.message : "cannot write the picture", {}};
  }
  // This runs on both paths, so libpng's internal state is freed before the early return.
  png_image_free(&image);
  if (failure) return failure;
  return files::SaveFile(path, std::string_view(static_cast<const char*>(memory.get()), size),
                         files::Existing::Replace, nullptr, calls);
}

}  // namespace picture
