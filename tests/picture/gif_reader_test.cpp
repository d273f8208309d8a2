// GIF reader: the first frame on the enlarged logical screen, checked against
// giflib's own decoder, hand-read pixels and the raster rules; damaged files
// and hand-made byte streams for the limits.
#include "picture/gif_reader.h"

#include <gtest/gtest.h>

#include "picture_test_support.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace picture {
namespace {

const std::string kFixtures = DOTRELIEF_FIXTURES "/gif/";

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  return test_support::ReadBytes(kFixtures + name);
}

Raster EarlierPicture() {
  Raster raster(7, 5);
  raster.Fill(Rgb{10, 20, 30});
  return raster;
}

Raster LoadOk(const std::string& name) {
  Raster working = EarlierPicture();
  const LoadResult result = LoadGif(ReadFixture(name), working);
  EXPECT_TRUE(result.ok) << name << ": " << result.error;
  return working;
}

// Whole-raster comparison with a PPM made by giflib's gif2rgb
// (tests/fixtures/gif/reference/make-references.py).
void ExpectEqualsReference(const Raster& raster, const std::string& reference) {
  test_support::ExpectEqualsImage(raster, kFixtures + "reference/" + reference, "giflib");
}

// Every pixel of the rectangle has the colour.
void ExpectArea(const Raster& raster, int left, int top, int right, int bottom, Rgb colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const Rgb got = raster.pixel(x, y);
      ASSERT_EQ(got, colour) << "pixel (" << x << ", " << y << ") is " << int{got.r} << ","
                             << int{got.g} << "," << int{got.b};
    }
  }
}

struct SizeCase {
  const char* file;
  int width;
  int height;
  const char* reference;  // nullptr: checked elsewhere by the raster rules
};

TEST(LoadGif, FirstFrameOfEveryGoodFileMatchesGiflib) {
  const SizeCase cases[] = {
      {"giflib_fire.gif", 30, 60, "giflib_fire.ppm"},  // 33 interlaced frames
      {"giflib_gifgrid.gif", 100, 100, "giflib_gifgrid.ppm"},
      {"giflib_treescap.gif", 40, 40, "giflib_treescap.ppm"},
      {"giflib_treescap-interlaced.gif", 40, 40, "giflib_treescap.ppm"},
      {"giflib_welcome2.gif", 290, 48, "giflib_welcome2.ppm"},  // transparent index 0
      {"giflib_x-trans.gif", 100, 100, "giflib_x-trans.ppm"},   // interlaced, transparent
      {"pillow_dispose_bgnd.gif", 100, 100, "pillow_dispose_bgnd.ppm"},
      {"pillow_hopper.gif", 128, 128, "pillow_hopper.ppm"},
      {"pillow_missing_background.gif", 32, 32, "pillow_missing_background.ppm"},  // local only
      {"pillow_text_mono.gif", 100, 30, "pillow_text_mono.ppm"},
      {"pillow_transparent.gif", 200, 150, "pillow_transparent.ppm"},
      {"whatsinagif_sample_2_animation.gif", 11, 29, "whatsinagif_sample_2_animation.ppm"},
      {"giflib_porsche.gif", 320, 200, nullptr},
      {"giflib_solid2.gif", 640, 400, nullptr},
      {"whatsinagif_sample_1.gif", 10, 10, nullptr},
      {"pillow_first_frame_transparency.gif", 75, 50, nullptr},
      {"pillow_test_extents.gif", 150, 150, nullptr},
      {"damaged_selfmade/treescap_bad_version_99z.gif", 40, 40, "giflib_treescap.ppm"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.file);
    const Raster raster = LoadOk(c.file);
    EXPECT_EQ(raster.width(), c.width);
    EXPECT_EQ(raster.height(), c.height);
    if (c.reference != nullptr) ExpectEqualsReference(raster, c.reference);
  }
}

TEST(LoadGif, SmallSampleHasEveryPixelAsDrawn) {
  // The 10x10 sample of "What's in a GIF": 0 white, 1 red, 2 blue.
  const char* const rows[10] = {
      "1111122222", "1111122222", "1111122222", "1110000222", "1110000222",
      "2220000111", "2220000111", "2222211111", "2222211111", "2222211111",
  };
  const Rgb table[3] = {kWhite, kRed, kBlue};
  const Raster raster = LoadOk("whatsinagif_sample_1.gif");
  ASSERT_EQ(raster.width(), 10);
  ASSERT_EQ(raster.height(), 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(raster.pixel(x, y), table[rows[y][x] - '0']) << "(" << x << ", " << y << ")";
    }
  }
}

TEST(LoadGif, InterlacedRowsGoToTheirTrueRows) {
  EXPECT_EQ(LoadOk("giflib_treescap-interlaced.gif"), LoadOk("giflib_treescap.gif"));
}

TEST(LoadGif, FrameSmallerThanScreenSitsAtItsOffsetOnWhite) {
  // Screen 75x50; the only frame is 50x50 at (25, 0), interlaced, its left
  // half index 0 (green), its right half index 1 (red), which is the
  // transparent index: shown in its table colour, not see-through.
  const Raster raster = LoadOk("pillow_first_frame_transparency.gif");
  ASSERT_EQ(raster.width(), 75);
  ASSERT_EQ(raster.height(), 50);
  ExpectArea(raster, 0, 0, 25, 50, kWhite);
  ExpectArea(raster, 25, 0, 50, 50, kGreen);
  ExpectArea(raster, 50, 0, 75, 50, kRed);
}

TEST(LoadGif, LaterFramesEnlargeTheRasterButDrawNothing) {
  // Screen 100x100 with frame 0 (all red) at (0, 0); frame 1 is 100x100 at
  // (50, 50).
  const Raster raster = LoadOk("pillow_test_extents.gif");
  ASSERT_EQ(raster.width(), 150);
  ASSERT_EQ(raster.height(), 150);
  ExpectArea(raster, 0, 0, 100, 100, kRed);
  ExpectArea(raster, 100, 0, 150, 150, kWhite);
  ExpectArea(raster, 0, 100, 100, 150, kWhite);
}

struct DamagedCase {
  const char* file;
  bool loads;
  int width;  // when it loads
  int height;
  const char* reference;  // when it loads and equals a whole reference
};

TEST(LoadGif, DamagedFilesFailCleanlyOrKeepWhatWasRead) {
  const DamagedCase cases[] = {
      // Everything of frame 0 arrived; the damage is after it.
      {"damaged_selfmade/treescap_no_trailer.gif", true, 40, 40, "giflib_treescap.ppm"},
      {"damaged_selfmade/treescap_cut_before_block_terminator.gif", true, 40, 40,
       "giflib_treescap.ppm"},
      {"damaged_selfmade/fire_truncated_in_second_frame.gif", true, 30, 60, "giflib_fire.ppm"},
      // Frame data end early: checked pixel by pixel below.
      {"damaged_selfmade/porsche_truncated_mid_data.gif", true, 320, 200, nullptr},
      {"damaged_selfmade/treescap-interlaced_truncated_mid_data.gif", true, 40, 40, nullptr},
      // A frame of height 0 has no pixels: the screen stays white.
      {"damaged_selfmade/treescap_zero_height.gif", true, 40, 40, nullptr},
      // Nothing of frame 0 can be read.
      {"damaged_selfmade/treescap_cut_in_colortable.gif", false, 0, 0, nullptr},
      {"damaged_selfmade/treescap_cut_after_image_descriptor.gif", false, 0, 0, nullptr},
      {"damaged_selfmade/not_a_gif_bmp_content.gif", false, 0, 0, nullptr},
      {"pillow_zero_width.gif", false, 0, 0, nullptr},                  // ends in the descriptor
      {"pillow_decompression_bomb.gif", false, 0, 0, nullptr},          // ends after the screen
      {"pillow_issue_2811.gif", false, 0, 0, nullptr},                  // LZW code size 11
      {"pillow_no_palette.gif", false, 0, 0, nullptr},                  // no colour table at all
      {"pillow_decompression_bomb_extents.gif", false, 0, 0, nullptr},  // frame at 65535,65535
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.file);
    const Raster before = EarlierPicture();
    Raster working = before;
    const LoadResult result = LoadGif(ReadFixture(c.file), working);
    EXPECT_EQ(result.ok, c.loads) << result.error;
    if (!c.loads) {
      EXPECT_FALSE(result.error.empty());
      EXPECT_EQ(working, before);
      continue;
    }
    EXPECT_EQ(working.width(), c.width);
    EXPECT_EQ(working.height(), c.height);
    if (c.reference != nullptr) ExpectEqualsReference(working, c.reference);
  }
}

TEST(LoadGif, PixelsTheDataStopShortOfShowTableColourZero) {
  // Porsche (no transparent index, table entry 0 is black) cut at 3000
  // bytes: giflib delivers rows 0-120 whole and the start of row 121.
  const Raster good = LoadOk("giflib_porsche.gif");
  const Raster cut = LoadOk("damaged_selfmade/porsche_truncated_mid_data.gif");
  ASSERT_EQ(cut.width(), 320);
  ASSERT_EQ(cut.height(), 200);
  for (int y = 0; y < 121; ++y) {
    ASSERT_EQ(0, std::memcmp(cut.row(y), good.row(y), cut.stride())) << "row " << y;
  }
  EXPECT_EQ(0, std::memcmp(cut.row(121), good.row(121), 3 * 178));
  ExpectArea(cut, 0, 122, 320, 200, kBlack);

  // Cut inside its first data sub-block, the interlaced tree decodes no row:
  // every pixel is entry 0 of its table, (46, 140, 93).
  const Raster tree = LoadOk("damaged_selfmade/treescap-interlaced_truncated_mid_data.gif");
  ExpectArea(tree, 0, 0, 40, 40, Rgb{46, 140, 93});
}

TEST(LoadGif, ZeroHeightFrameLeavesTheScreenWhite) {
  const Raster raster = LoadOk("damaged_selfmade/treescap_zero_height.gif");
  ExpectArea(raster, 0, 0, 40, 40, kWhite);
}

TEST(LoadGif, FileWithoutFrameEmptiesTheBitmap) {
  Raster working = EarlierPicture();
  const LoadResult result = LoadGif(ReadFixture("damaged_selfmade/treescap_no_frame.gif"), working);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(working.empty());
  EXPECT_EQ(working.width(), 0);
  EXPECT_EQ(working.height(), 0);
}

// Hand-made GIF streams for the limits that no fixture reaches.
struct Frame {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  int transparent = -1;           // control block's transparent index, -1 for none
  std::vector<std::uint8_t> lzw;  // code size 2: clear 4, end 5, 3-bit codes
};

void Put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A GIF89a with a 4-entry global table (red, green, blue, yellow), or a
// 2-entry one (red, green) when `twoColours`.
std::vector<std::uint8_t> MakeGif(int screenWidth, int screenHeight,
                                  const std::vector<Frame>& frames, bool twoColours = false) {
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, screenWidth);
  Put16(out, screenHeight);
  out.push_back(twoColours ? 0x80 : 0x81);  // global table of 2 or 4 entries
  out.push_back(0);
  out.push_back(0);
  const Rgb table[4] = {kRed, kGreen, kBlue, kYellow};
  for (int i = 0; i < (twoColours ? 2 : 4); ++i) {
    out.insert(out.end(), {table[i].r, table[i].g, table[i].b});
  }
  for (const Frame& f : frames) {
    if (f.transparent >= 0) {
      out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(f.transparent), 0});
    }
    out.push_back(0x2C);
    Put16(out, f.left);
    Put16(out, f.top);
    Put16(out, f.width);
    Put16(out, f.height);
    out.push_back(0);
    out.push_back(2);  // LZW minimum code size
    out.push_back(static_cast<std::uint8_t>(f.lzw.size()));
    out.insert(out.end(), f.lzw.begin(), f.lzw.end());
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// LZW streams, 3-bit codes packed from the low bit: clear (4), pixels, end (5).
const std::vector<std::uint8_t> kPixel0 = {0x44, 0x01};  // 4, 0, 5
const std::vector<std::uint8_t> kPixel1 = {0x4C, 0x01};  // 4, 1, 5
const std::vector<std::uint8_t> kPixel3 = {0x5C, 0x01};  // 4, 3, 5
const std::vector<std::uint8_t> kNoPixels = {0x2C};      // 4, 5

struct MadeCase {
  const char* name;
  std::vector<std::uint8_t> file;
  int width;
  int height;
  std::vector<std::pair<int, Rgb>> pixelsOfRow0;  // x and colour
};

TEST(LoadGif, HandMadeStreamsFollowTheRasterRules) {
  const MadeCase cases[] = {
      {"frame at the largest offset widens the raster to 65536",
       MakeGif(1, 1, {Frame{.left = 65535, .lzw = kPixel1}}),
       65536,
       1,
       {{0, kWhite}, {65534, kWhite}, {65535, kGreen}}},
      {"index beyond a 2-entry table is black",
       MakeGif(1, 1, {Frame{.lzw = kPixel3}}, true),
       1,
       1,
       {{0, kBlack}}},
      {"data ending early fill with the transparent index's colour",
       MakeGif(2, 1, {Frame{.width = 2, .transparent = 2, .lzw = kPixel0}}),
       2,
       1,
       {{0, kRed}, {1, kBlue}}},
      {"data ending early fill with entry 0 without a transparent index",
       MakeGif(2, 1, {Frame{.width = 2, .lzw = kPixel1}}),
       2,
       1,
       {{0, kGreen}, {1, kRed}}},
      {"zero-width frame far out does not enlarge the raster",
       MakeGif(2, 1,
               {Frame{.width = 0, .lzw = kNoPixels},
                Frame{.left = 60000, .width = 0, .lzw = kNoPixels}}),
       2,
       1,
       {{0, kWhite}, {1, kWhite}}},
      {"only the first frame draws",
       MakeGif(1, 1, {Frame{.lzw = kPixel1}, Frame{.lzw = kPixel3}}),
       1,
       1,
       {{0, kGreen}}},
  };
  for (const MadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Raster working = EarlierPicture();
    const LoadResult result = LoadGif(c.file, working);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(working.width(), c.width);
    ASSERT_EQ(working.height(), c.height);
    for (const auto& [x, colour] : c.pixelsOfRow0) {
      EXPECT_EQ(working.pixel(x, 0), colour) << "x " << x;
    }
  }
}

TEST(LoadGif, HandMadeStreamsThatFail) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  std::vector<std::uint8_t> noSignature = MakeGif(1, 1, {Frame{.lzw = kPixel0}});
  noSignature[0] = 'J';
  const Case cases[] = {
      {"first frame at 65535, 65535 is over the size cap",
       MakeGif(1, 1, {Frame{.left = 65535, .top = 65535, .lzw = kPixel0}})},
      {"screen itself over the size cap", MakeGif(65535, 65535, {Frame{.lzw = kPixel0}})},
      {"no GIF signature", noSignature},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster before = EarlierPicture();
    Raster working = before;
    const LoadResult result = LoadGif(c.file, working);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(working, before);
  }
}

}  // namespace
}  // namespace picture
