// The working bitmap's size change rule, and choosing a loader by extension.
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/loader.h"

namespace {

using picture::Format;
using picture::Raster;
using picture::Rgb;

constexpr Rgb kWhite{255, 255, 255};

// A raster whose pixel (x, y) is (x, y, 7), so every kept pixel shows where it
// came from.
Raster Numbered(int width, int height) {
  Raster r(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      r.setPixel(x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7});
  return r;
}

TEST(RasterResize, KeepsTheTopLeftOverlapAndWhitensTheRest) {
  struct Case {
    const char* name;
    int fromWidth, fromHeight;
    int toWidth, toHeight;
  };
  const Case kCases[] = {
      {"Wider", 2, 3, 4, 3},           {"Taller", 3, 2, 3, 4},    {"Smaller", 4, 4, 2, 3},
      {"WiderButShorter", 2, 4, 5, 1}, {"FromEmpty", 0, 0, 2, 2}, {"SameSize", 3, 2, 3, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Raster r = Numbered(c.fromWidth, c.fromHeight);
    r.Resize(c.toWidth, c.toHeight);
    ASSERT_EQ(r.width(), c.toWidth);
    ASSERT_EQ(r.height(), c.toHeight);
    for (int y = 0; y < c.toHeight; ++y)
      for (int x = 0; x < c.toWidth; ++x) {
        const bool kept = x < c.fromWidth && y < c.fromHeight;
        const Rgb want =
            kept ? Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7} : kWhite;
        EXPECT_EQ(r.pixel(x, y), want) << "at " << x << "," << y;
      }
  }
}

TEST(RasterResize, ZeroInEitherDirectionEmpties) {
  for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Raster r = Numbered(2, 2);
    r.Resize(width, height);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    // Growing again starts from nothing: all white.
    r.Resize(1, 1);
    EXPECT_EQ(r.pixel(0, 0), kWhite);
  }
}

TEST(RasterResize, BeyondThePixelCapThrowsAndKeepsTheRaster) {
  Raster r = Numbered(2, 2);
  EXPECT_THROW(r.Resize(16385, 16384), std::length_error);
  EXPECT_EQ(r, Numbered(2, 2));
}

TEST(RasterSize, LimitIsTwoToThe28Pixels) {
  struct Case {
    std::int64_t width, height;
    bool within;
  };
  const Case kCases[] = {
      {1, 1, true},          {16384, 16384, true},  // exactly 2^28
      {16385, 16384, false}, {268435456, 1, true},
      {268435457, 1, false}, {0, 5, false},
      {5, -1, false},        {std::int64_t{1} << 32, std::int64_t{1} << 32, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(picture::SizeWithinLimit(c.width, c.height), c.within);
  }
}

TEST(RasterColour, PacksRedInTheLowByte) {
  Raster r(1, 1);
  r.setPixel(0, 0, Rgb{0x12, 0x34, 0x56});
  EXPECT_EQ(r.colour(0, 0), 0x563412u);
  EXPECT_EQ(r.brightness(0, 0), 0x12 + 0x34 + 0x56);
}

TEST(PictureExtension, TakesTheLastDotAfterTheLastSeparator) {
  struct Case {
    const char* name;
    const char* extension;
  };
  const Case kCases[] = {
      {"C:\\Pics\\Rose.JPG", ".jpg"},
      {"C:\\My.Pics\\Rose", ""},
      {"Rose", ""},
      {"Rose.", "."},
      {"C:Rose.Bmp", ".bmp"},
      {"C:\\Pics\\Rose.tar.GIF", ".gif"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture::PictureExtension(c.name), c.extension);
  }
}

TEST(LoaderTable, MatchesTheLowerCasedExtensionExactly) {
  struct Case {
    const char* extension;
    Format format;
  };
  const Case kCases[] = {
      {".bmp", Format::Bmp},   {".jpg", Format::Jpeg}, {".jpeg", Format::Jpeg},
      {".gif", Format::Gif},   {".emf", Format::Emf},  {".png", Format::None},
      {".jpe", Format::None},  {".", Format::None},    {"", Format::None},
      {".bmp ", Format::None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(picture::FormatForExtension(c.extension), c.format);
  }
}

TEST(LoaderTable, UnlistedExtensionLoadsNothingAndSucceeds) {
  Raster working = Numbered(3, 2);
  // The file does not exist: an unlisted extension never reads it.
  const picture::LoadResult result = picture::LoadPictureFile("no such picture.txt", working);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(working, Numbered(3, 2));
}

TEST(LoaderTable, MissingFileWithAListedExtensionFailsAndKeepsThePicture) {
  for (const char* name : {"no such picture.bmp", "no such picture.JPG", "no such picture.gif",
                           "no such picture.emf"}) {
    SCOPED_TRACE(name);
    Raster working = Numbered(3, 2);
    const picture::LoadResult result = picture::LoadPictureFile(name, working);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(working, Numbered(3, 2));
  }
}

TEST(LoaderTable, BmpBytesGoToTheBitmapReaderOnly) {
  // A 1 x 1 24-bit bitmap: file header, 40-byte info header, one padded row.
  std::vector<std::uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  const std::uint8_t info[40] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24};  // rest 0
  bmp.insert(bmp.end(), std::begin(info), std::end(info));
  bmp.insert(bmp.end(), {0x30, 0x20, 0x10, 0});  // blue, green, red, padding
  Raster working = Numbered(3, 2);
  ASSERT_TRUE(picture::LoadPictureData(Format::Bmp, bmp, working).ok);
  EXPECT_EQ(working.width(), 1);
  EXPECT_EQ(working.pixel(0, 0), (Rgb{0x10, 0x20, 0x30}));

  // The same bytes under no format load nothing.
  Raster untouched = Numbered(3, 2);
  EXPECT_TRUE(picture::LoadPictureData(Format::None, bmp, untouched).ok);
  EXPECT_EQ(untouched, Numbered(3, 2));
}

}  // namespace
