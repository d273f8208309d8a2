/*
 * Backs Raster with memory from the huge-buffer helpers, turning a failed allocation into
 * std::bad_alloc. ByteCount checks every size against the cap before any memory grows, so an
 * oversized request throws std::length_error and allocates nothing.
 */
#include "picture/raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "files/huge_buffer.h"

namespace picture {

void* AllocatePixels(std::size_t bytes) {
  void* p = files::AllocateBuffer(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void FreePixels(void* p, std::size_t) { files::FreeBuffer(p); }

namespace {

std::size_t ByteCount(int width, int height) {
  if (!SizeWithinLimit(width, height)) throw std::length_error("picture too large");
  // Each pixel takes three bytes, so 100 x 50 pixels need 15000 bytes.
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace

Raster::Raster(int width, int height) {
  if (width < 1 || height < 1) return;
  data_.assign(ByteCount(width, height), 255);
  width_ = width;
  height_ = height;
}

Raster Raster::Unfilled(int width, int height) {
  Raster raster;
  if (width < 1 || height < 1) return raster;
  raster.data_.resize(ByteCount(width, height));  // default-initialised: not written
  raster.width_ = width;
  raster.height_ = height;
  return raster;
}

void Raster::Resize(int width, int height) {
  if (width < 1 || height < 1) {
    *this = Raster();
    return;
  }
  if (width == width_ && height == height_) return;
  // The new raster is built white before anything changes, so a throw leaves *this as it was.
  Raster resized(width, height);
  const int keepRows = std::min(height, height_);
  // Only the overlapping columns are copied: for an old width of 10 and a new width of 4, that is
  // 12 bytes per row.
  const std::size_t keepBytes = 3 * static_cast<std::size_t>(std::min(width, width_));
  for (int y = 0; y < keepRows; ++y) std::memcpy(resized.row(y), row(y), keepBytes);
  *this = std::move(resized);
}

void Raster::Fill(Rgb c) {
  // This steps over the pixels three bytes at a time; on an empty raster it does nothing.
  for (std::size_t i = 0; i < data_.size(); i += 3) {
    data_[i] = c.r;
    data_[i + 1] = c.g;
    data_[i + 2] = c.b;
  }
}

}  // namespace picture
