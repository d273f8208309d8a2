// JPEG reader: sizes and pixels against djpeg's output, the greyscale
// quantizer levels, and how each kind of failure leaves the working bitmap.
#include "picture/jpeg_reader.h"

#include <gtest/gtest.h>

#include "picture_test_support.h"
#include "tests/picture/test_rasters.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace picture {
namespace {

using picture::test_support::EarlierPicture;

const std::string kFixtures = DOTRELIEF_FIXTURES "/jpeg/";

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  return test_support::ReadBytes(kFixtures + name);
}

// Compares the whole raster with a PPM or PGM reference written by djpeg
// (tests/fixtures/jpeg/reference/make-references.sh). Reports the first
// differing pixel only.
void ExpectEqualsReference(const Raster& raster, const std::string& reference) {
  test_support::ExpectEqualsImage(raster, kFixtures + "reference/" + reference, "djpeg");
}

struct GoodCase {
  const char* file;
  const char* reference;
  int width;
  int height;
};

TEST(LoadJpeg, DecodesEveryReadablePictureAsDjpegDoes) {
  const GoodCase cases[] = {
      {"ljt_testorig.jpg", "ljt_testorig.ppm", 227, 149},
      {"ljt_testimgint.jpg", "ljt_testimgint.ppm", 227, 149},
      {"ljt_testimgp.jpg", "ljt_testimgp.ppm", 227, 149},      // progressive
      {"ljt_testimgari.jpg", "ljt_testimgari.ppm", 227, 149},  // arithmetic coding
      {"pillow_app13-multiple.jpg", "pillow_app13-multiple.ppm", 256, 160},
      {"pillow_flower.jpg", "pillow_flower.ppm", 480, 360},
      {"pillow_hopper.jpg", "pillow_hopper.ppm", 128, 128},
      {"pillow_hopper_16bit_qtables.jpg", "pillow_hopper_16bit_qtables.ppm", 128, 128},
      {"pillow_pil_sample_rgb.jpg", "pillow_pil_sample_rgb.ppm", 100, 100},
      // Orientation tags are not applied: 2x1 stays 2x1 although the tag
      // says to turn it a quarter.
      {"pillow_orientation_rectangle.jpg", "pillow_orientation_rectangle.ppm", 2, 1},
      {"pillow_hopper_orientation_6.jpg", "pillow_hopper_orientation_6.ppm", 128, 128},
      // Adobe CMYK (YCCK transform), shown inverted as Adobe stores it.
      {"pillow_pil_sample_cmyk.jpg", "pillow_pil_sample_cmyk.ppm", 100, 100},
      // Greyscale through the 236-colour one-pass quantizer.
      {"ljt_testimggray.jpg", "ljt_testimggray.pgm", 227, 149},
      {"pillow_hopper_gray.jpg", "pillow_hopper_gray.pgm", 128, 128},
      {"pillow_icc-after-SOF.jpg", "pillow_icc-after-SOF.pgm", 10, 10},
      {"selfmade_grey_bands.jpg", "selfmade_grey_bands.pgm", 64, 16},
      // Recoverable damage: libjpeg warns and decodes what is there.
      {"pillow_photoshop-200dpi-broken.jpg", "pillow_photoshop-200dpi-broken.ppm", 200, 200},
      {"pillow_truncated_jpeg.jpg", "pillow_truncated_jpeg.ppm", 100, 100},
      {"damaged_selfmade/testorig_truncated_half.jpg", "testorig_truncated_half.ppm", 227, 149},
      {"damaged_selfmade/testorig_garbled_entropy.jpg", "testorig_garbled_entropy.ppm", 227, 149},
      // Progressive, its scans without data: 500 scans are still read.
      {"damaged_selfmade/grey_500_empty_scans.jpg", "grey_500_empty_scans.pgm", 227, 149},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.file);
    // The earlier picture is larger in one direction and smaller in the
    // other: nothing of it may remain.
    Raster working = EarlierPicture(500, 3, Rgb{1, 2, 3});
    const LoadResult result = LoadJpeg(ReadFixture(c.file), working);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(working.width(), c.width);
    EXPECT_EQ(working.height(), c.height);
    ExpectEqualsReference(working, c.reference);
  }
}

TEST(LoadJpeg, GreyscaleUsesOnlyThe236QuantizerLevels) {
  // Level j of 236 is (255 * j + 117) / 235: 0, 1, 2, 3, 4, 5, 7, 8, ... 254, 255.
  std::set<int> levels;
  for (int j = 0; j < 236; ++j) levels.insert((255 * j + 117) / 235);
  ASSERT_EQ(levels.size(), 236u);
  EXPECT_EQ(levels.count(6), 0u);
  EXPECT_EQ(levels.count(254), 1u);

  for (const char* file :
       {"ljt_testimggray.jpg", "pillow_hopper_gray.jpg", "selfmade_grey_bands.jpg"}) {
    SCOPED_TRACE(file);
    Raster working;
    ASSERT_TRUE(LoadJpeg(ReadFixture(file), working).ok);
    for (int y = 0; y < working.height(); ++y) {
      for (int x = 0; x < working.width(); ++x) {
        const Rgb c = working.pixel(x, y);
        ASSERT_TRUE(c.r == c.g && c.g == c.b) << "(" << x << ", " << y << ")";
        ASSERT_EQ(levels.count(c.r), 1u) << "(" << x << ", " << y << ") = " << int{c.r};
      }
    }
  }
}

TEST(LoadJpeg, GreyscaleUniformBlackAndWhiteStayExact) {
  // 64x16 at quality 100: columns 0-15 black, 16-31 white, then a ramp.
  // Away from the edges where dithering error arrives, the bands are exact.
  Raster working;
  ASSERT_TRUE(LoadJpeg(ReadFixture("selfmade_grey_bands.jpg"), working).ok);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 13; ++x) ASSERT_EQ(working.pixel(x, y), (Rgb{0, 0, 0})) << x << "," << y;
    for (int x = 19; x < 29; ++x) ASSERT_EQ(working.pixel(x, y), kWhite) << x << "," << y;
  }
}

TEST(LoadJpeg, CmykIsConvertedAsAdobeInvertedInk) {
  // The two samples are the same picture saved as Adobe CMYK and as RGB.
  // Read as inverted ink they agree within the loss of the two encodings;
  // read the other way round every pixel would be far off (a negative).
  Raster cmyk;
  Raster rgb;
  ASSERT_TRUE(LoadJpeg(ReadFixture("pillow_pil_sample_cmyk.jpg"), cmyk).ok);
  ASSERT_TRUE(LoadJpeg(ReadFixture("pillow_pil_sample_rgb.jpg"), rgb).ok);
  ASSERT_EQ(cmyk.width(), rgb.width());
  ASSERT_EQ(cmyk.height(), rgb.height());
  int worst = 0;
  for (int y = 0; y < cmyk.height(); ++y) {
    for (int x = 0; x < cmyk.width(); ++x) {
      const Rgb a = cmyk.pixel(x, y);
      const Rgb b = rgb.pixel(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  }
  EXPECT_LE(worst, 40) << "inverted CMYK would look like a negative";
}

struct FailureCase {
  const char* file;
  const char* why;
};

TEST(LoadJpeg, HeaderFailuresLeaveTheWorkingBitmapUntouched) {
  const FailureCase cases[] = {
      {"damaged_selfmade/empty.jpg", "empty file"},
      {"damaged_selfmade/not_a_jpeg_bmp_content.jpg", "a Windows bitmap named .jpg"},
      {"damaged_selfmade/testorig_truncated_in_headers.jpg", "cut inside the tables"},
      {"damaged_selfmade/testorig_truncated_before_sos.jpg", "no scan"},
      {"damaged_selfmade/testorig_sof_height0.jpg", "height 0"},
      {"damaged_selfmade/testorig_sof_65500x65500.jpg", "4.3 G pixels: over the size cap"},
      {"ljt_testorig12.jpg", "12-bit samples"},
      {"damaged_selfmade/testorig_two_components.jpg", "two components"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    const Raster before = EarlierPicture(7, 5, Rgb{10, 20, 30});
    Raster working = before;
    const LoadResult result = LoadJpeg(ReadFixture(c.file), working);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(working, before);
  }
}

TEST(LoadJpeg, OverSizeCapFailsWithoutDecoding) {
  Raster working;
  const LoadResult result =
      LoadJpeg(ReadFixture("damaged_selfmade/testorig_sof_65500x65500.jpg"), working);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("65500x65500"), std::string::npos) << result.error;
  EXPECT_TRUE(working.empty());
}

TEST(LoadJpeg, DataFailureAfterTheHeaderLeavesTheNewSizeOnly) {
  // The headers read (227x149); the data is rejected: a scan naming Huffman
  // table 15, a progressive scan starting at coefficient 80, and a 501st scan
  // (every scan costs a pass over the picture, data or not).
  const FailureCase cases[] = {
      {"damaged_selfmade/testorig_huffman_table_15.jpg", "baseline"},
      {"damaged_selfmade/testimgp_last_scan_ss_80.jpg", "progressive, last scan"},
      {"damaged_selfmade/grey_501_empty_scans.jpg", "progressive, too many scans"},
  };
  const Rgb old{10, 20, 30};
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.file);
    Raster working = EarlierPicture(300, 100, old);
    const LoadResult result = LoadJpeg(ReadFixture(c.file), working);
    EXPECT_FALSE(result.ok);
    // Size change rule: the overlap keeps the earlier picture, the rest of
    // the new size is white, and no decoded pixel is drawn.
    ASSERT_EQ(working.width(), 227);
    ASSERT_EQ(working.height(), 149);
    EXPECT_EQ(working.pixel(0, 0), old);
    EXPECT_EQ(working.pixel(226, 99), old);
    EXPECT_EQ(working.pixel(0, 100), kWhite);
    EXPECT_EQ(working.pixel(226, 148), kWhite);
  }
}

TEST(LoadJpeg, EmptyInputFailsWithoutTouchingAnEmptyBitmap) {
  Raster working;
  EXPECT_FALSE(LoadJpeg({}, working).ok);
  EXPECT_TRUE(working.empty());
}

}  // namespace
// A picture decoded in part says so; a whole one says nothing.
TEST(LoadJpeg, DamageThatLoadsIsReportedAsAWarning) {
  struct Case {
    const char* file;
    const char* warning;  // "" for none
  };
  const Case cases[] = {
      {"ljt_testorig.jpg", ""},
      {"ljt_testimgp.jpg", ""},
      {"damaged_selfmade/testorig_truncated_half.jpg",
       "Picture incomplete: the file ends early; the lower 58 % is filled grey."},
      {"damaged_selfmade/testorig_garbled_entropy.jpg",
       "Picture damaged: some of its data could not be read and may show wrongly."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Raster working;
    const LoadResult result = LoadJpeg(ReadFixture(c.file), working);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warning, c.warning);
  }
}

}  // namespace picture
