// The working bitmap: a picture as W x H pixels of 8-bit red, green and blue.
//
// Contract:
// - W and H are both 0 (empty) or both at least 1.
// - Pixel (x, y) counts x from 0 at the left and y from 0 at the top.
// - Rows are stored top to bottom, each as W packed R, G, B byte triples,
//   with no padding between rows.
// - A raster never holds more than kMaxPixels pixels; every reader checks a
//   picture's size against that cap before it allocates anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace picture {

// Largest picture accepted by any reader: 2^28 pixels (768 MiB of RGB).
// Fuzzing builds lower it so that the fuzzers spend their time in the
// decoders' logic rather than in filling huge rasters.
#ifdef DOTRELIEF_FUZZ_MAX_PIXELS
inline constexpr std::int64_t kMaxPixels = DOTRELIEF_FUZZ_MAX_PIXELS;
#else
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
#endif

// True when a width and height are both at least 1 and their product stays
// within kMaxPixels.
constexpr bool SizeWithinLimit(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPixels && height <= kMaxPixels &&
         width * height <= kMaxPixels;
}

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};

// Pixel memory, from files/huge_buffer.h: large rasters sit on transparent
// huge pages, so a first load of a big picture costs a few dozen page faults
// instead of tens of thousands. Running out of memory throws std::bad_alloc.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  // Pixels start with no particular value: the raster says what to write,
  // and a decoder that writes every pixel is spared a pass over the memory.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p, std::size_t bytes);

template <class T>
T* PixelAllocator<T>::allocate(std::size_t n) {
  return static_cast<T*>(AllocatePixels(n * sizeof(T)));
}
template <class T>
void PixelAllocator<T>::deallocate(T* p, std::size_t n) {
  FreePixels(p, n * sizeof(T));
}

class Raster {
 public:
  Raster() = default;
  // A raster of the given size, every pixel white. A width or height below 1
  // gives an empty raster. Throws std::length_error beyond kMaxPixels.
  Raster(int width, int height);

  // A raster of the given size whose pixels hold no particular colour yet,
  // for a decoder that writes every one of them (or fills what it did not
  // reach); otherwise as Raster(width, height). Large pictures are not
  // touched twice: the memory is first written by the decoder.
  static Raster Unfilled(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0; }

  // Size change rule: pixels where the old and the new rectangle overlap (both
  // anchored at the top-left corner) keep their colours; every other pixel of
  // the new size is white. Taking the current size changes nothing; a width or
  // height below 1 empties the raster. Throws std::length_error beyond
  // kMaxPixels and leaves the raster unchanged then.
  void Resize(int width, int height);

  Rgb pixel(int x, int y) const {
    const std::uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
    return Rgb{p[0], p[1], p[2]};
  }
  void setPixel(int x, int y, Rgb c) {
    std::uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }

  std::uint8_t* row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride(); }
  const std::uint8_t* row(int y) const {
    return data_.data() + static_cast<std::size_t>(y) * stride();
  }
  std::size_t stride() const { return 3 * static_cast<std::size_t>(width_); }
  std::uint8_t* data() { return data_.data(); }
  const std::uint8_t* data() const { return data_.data(); }

  void Fill(Rgb c);

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> data_;
};

}  // namespace picture
