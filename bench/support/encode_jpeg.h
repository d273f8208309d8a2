// Benchmark pictures as JPEG files: libjpeg's compressor into memory, row by
// row, so that a benchmark can make a picture of any size without a fixture.
//
// Contract: `fillRow(y, row)` writes row y's width x 3 RGB bytes; the result
// is the whole JPEG file at `quality` (libjpeg's 0..100 scale, baseline).
// A compressor error ends the process (libjpeg's default error handler):
// benchmarks have no use for a half-made picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace bench_support {

inline std::vector<std::uint8_t> EncodeJpeg(
    int width, int height, int quality,
    const std::function<void(int y, std::uint8_t* row)>& fillRow) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
  while (cinfo.next_scanline < cinfo.image_height) {
    fillRow(static_cast<int>(cinfo.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

}  // namespace bench_support
