// Helpers shared by the picture reader tests: reading a fixture's bytes and
// comparing a decoded raster with a reference image made by another decoder.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "picture/raster.h"

namespace picture::test_support {

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the whole raster with a reference picture (PPM, PGM or PNG) and
// reports the first differing pixel only; `decoder` names who made it.
inline void ExpectEqualsImage(const Raster& raster, const std::string& path,
                              std::string_view decoder) {
  const QImage expected(QString::fromStdString(path));
  ASSERT_FALSE(expected.isNull()) << "cannot read " << path;
  ASSERT_EQ(raster.width(), expected.width());
  ASSERT_EQ(raster.height(), expected.height());
  for (int y = 0; y < raster.height(); ++y) {
    for (int x = 0; x < raster.width(); ++x) {
      const QRgb want = expected.pixel(x, y);
      const Rgb got = raster.pixel(x, y);
      if (got.r != qRed(want) || got.g != qGreen(want) || got.b != qBlue(want)) {
        FAIL() << "pixel (" << x << ", " << y << ") is " << int{got.r} << "," << int{got.g} << ","
               << int{got.b} << ", " << decoder << " gives " << qRed(want) << "," << qGreen(want)
               << "," << qBlue(want);
      }
    }
  }
}

}  // namespace picture::test_support
