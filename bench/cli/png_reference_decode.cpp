// Decodes a PNG file to 8-bit RGB in memory with libpng's simplified API and
// exits: the reference that the PNG reader is timed against as a whole
// process. Usage: png_reference_decode FILE
#include <png.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_reference_decode FILE\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "%s\n", image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  const std::unique_ptr<png_byte[]> pixels(new png_byte[PNG_IMAGE_SIZE(image)]);
  if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
    std::fprintf(stderr, "%s\n", image.message);
    return 1;
  }
  return 0;
}
