// Metafile player: natural sizes, golden renderings of small fixtures,
// hand-built metafiles whose pixels are worked out by hand, damaged and
// malformed input, and the work limits.
//
// Golden rasters live in tests/fixtures/emf/golden/ as PNG. After a
// deliberate change to the player, look at the new renderings and refresh
// them with:  UPDATE_GOLDEN=1 ctest -R EmfGolden
#include "picture/emf/player.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "picture/emf/header.h"
#include "picture/raster.h"

namespace {

using picture::LoadEmf;
using picture::Raster;
using picture::Rgb;

const std::string kEmfDir = std::string(DOTRELIEF_FIXTURES) + "/emf/";
const std::string kRegressionDir = std::string(DOTRELIEF_FUZZ_REGRESSIONS) + "/emf/";

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Raster Filled(int width, int height, Rgb colour) {
  Raster r(width, height);
  r.Fill(colour);
  return r;
}

// Record types and constants used by the hand-built metafiles.
enum : std::uint32_t {
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyPolygon16 = 91,
  kPolyPolyline = 7,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportExtEx = 11,
  kEof = 14,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetRop2 = 20,
  kSetTextColor = 24,
  kMoveToEx = 27,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kExtCreatePen = 95,
  kRectangle = 43,
  kLineTo = 54,
  kExtSelectClipRgn = 75,
  kBitBlt = 76,
  kStretchBlt = 77,
  kSetDiBitsToDevice = 80,
  kStretchDiBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutW = 84,
  kCreateDibPatternBrushPt = 94,
  kGdiComment = 70,
  kWhiteBrush = 0x80000000,
  kBlackBrush = 0x80000004,
  kWhitePen = 0x80000006,
  kBlackPen = 0x80000007,
  kNullPen = 0x80000008,
};

std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  static_assert(sizeof u == sizeof f);
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Builds a metafile whose frame maps one logical unit (in MM_TEXT) onto one
// pixel: a reference device of 100 pixels over 100 mm and a frame of
// width x height millimetres give a natural size of width x height.
class EmfBuilder {
 public:
  EmfBuilder(int width, int height, std::uint16_t handles = 4) {
    using U = std::uint32_t;
    const U right = U(width - 1), bottom = U(height - 1);
    const U frameRight = U(width * 100), frameBottom = U(height * 100);
    // type, size, bounds, frame, signature, version, nBytes, nRecords,
    // handles, description, palette, device pixels and millimetres
    Words({1,       88, 0, 0,       right, bottom, 0, 0,   frameRight, frameBottom, 0x464D4520,
           0x10000, 0,  0, handles, 0,     0,      0, 100, 100,        100,         100});
  }

  // One record from its body's 32-bit words; the size is filled in.
  EmfBuilder& Record(std::uint32_t type, std::initializer_list<std::uint32_t> body) {
    Words({type, static_cast<std::uint32_t>(8 + 4 * body.size())});
    Words(body);
    ++records_;
    return *this;
  }
  // A record given as raw bytes (type and size included), for damage.
  EmfBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    ++records_;
    return *this;
  }
  EmfBuilder& Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Record(kMoveToEx, {U(x0), U(y0)});
    return Record(kLineTo, {U(x1), U(y1)});
  }
  EmfBuilder& Select(std::uint32_t object) { return Record(kSelectObject, {object}); }

  std::vector<std::uint8_t> Build(bool eof = true) {
    if (eof) Record(kEof, {0, 16, 20});
    std::vector<std::uint8_t> out = bytes_;
    Put(out, 48, static_cast<std::uint32_t>(out.size()));
    Put(out, 52, records_ + 1);
    return out;
  }

  static std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }
  static void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

 private:
  void Words(std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t w : words) {
      for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::uint32_t records_ = 0;
};

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return out;
}

// A 2 x 2, 24-bit bottom-up bitmap (info header, then bits) whose top row
// is red, green and bottom row blue, black.
std::vector<std::uint8_t> Dib2x2() {
  std::vector<std::uint8_t> dib = Bytes({40, 2, 2, 1 | (24 << 16), 0, 16, 0, 0, 0, 0});
  // Rows bottom first, pixels as blue, green, red, each row padded to 8.
  const std::uint8_t bits[16] = {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  dib.insert(dib.end(), bits, bits + 16);
  return dib;
}

// A bitmap record: its fixed words (type and size first; the size is filled
// in) followed by Dib2x2.
std::vector<std::uint8_t> WithDib(std::initializer_list<std::uint32_t> fixed) {
  std::vector<std::uint8_t> r = Bytes(fixed);
  const std::vector<std::uint8_t> dib = Dib2x2();
  r.insert(r.end(), dib.begin(), dib.end());
  EmfBuilder::Put(r, 4, static_cast<std::uint32_t>(r.size()));
  return r;
}

// STRETCHDIBITS of Dib2x2 onto (x, y, cx, cy): info at 80, bits at 120.
std::vector<std::uint8_t> StretchDiBits2x2(std::int32_t x, std::int32_t y, std::int32_t cx,
                                           std::int32_t cy, std::uint32_t rop) {
  using U = std::uint32_t;
  return WithDib({kStretchDiBits, 0,    0, 0, 0, 0, U(x), U(y), 0, 0, 2, 2, 80, 40, 120, 16, 0, rop,
                  U(cx),          U(cy)});
}

int CountPixels(const Raster& r, Rgb colour) {
  int n = 0;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) n += r.pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

std::string Describe(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// ---------------------------------------------------------------------------
// Natural size

TEST(EmfNaturalExtent, RoundsHalvesAwayFromZeroExactly) {
  struct Case {
    const char* name;
    std::int32_t low, high, pixels, millimetres;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"test-065 width: 101.56", 0, 2539, 1280, 320, 102},
      {"test-065 height: 84.64", 0, 2539, 800, 240, 85},
      {"exact half rounds up", 0, 50, 1, 1, 1},
      {"just below a half rounds down", 0, 49, 1, 1, 0},
      {"one and a half", 0, 150, 1, 1, 2},
      {"two and a half, not to even", 0, 250, 1, 1, 3},
      {"negative half rounds away from zero", 50, 0, 1, 1, -1},
      {"zero millimetres", 0, 1000, 100, 0, 0},
      {"zero pixels", 0, 1000, 0, 100, 0},
      {"negative device size", 0, 1000, -100, 100, -10},
      {"frame origin away from zero", 211, 6275, 1024, 270, 230},
      {"extreme values do not overflow", std::numeric_limits<std::int32_t>::min(),
       std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 1,
       92233720304123249},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture::emf::NaturalExtent(c.low, c.high, c.pixels, c.millimetres), c.expected);
  }
}

TEST(EmfNaturalSize, EveryFixtureLoadsAtItsNaturalSize) {
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"pillow_drawing.emf", 1370, 1370},     {"libgdiplus_test.emf", 99, 99},
      {"libemf2svg_test-065.emf", 102, 85},   {"libemf2svg_test-027.emf", 56, 38},
      {"libemf2svg_test-132.emf", 55, 59},    {"libemf2svg_test-104.emf", 55, 63},
      {"libemf2svg_test-023.emf", 230, 135},  {"libemf2svg_test-124.emf", 158, 111},
      {"libemf2svg_test-152.emf", 252, 196},  {"libemf2svg_test-153.emf", 242, 190},
      {"libemf2svg_test-154.emf", 252, 145},  {"libemf2svg_test-186.emf", 156, 53},
      {"libemf2svg_test-166.emf", 948, 659},  {"libemf2svg_test-165.emf", 948, 659},
      {"libemf2svg_test-022.emf", 660, 413},  {"libemf2svg_test-013.emf", 586, 585},
      {"libemf2svg_test-125.emf", 1011, 607}, {"libemf2svg_test-058.emf", 630, 346},
      {"libemf2svg_test-179.emf", 84, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Raster working;
    const auto result = LoadEmf(ReadFile(kEmfDir + c.file), working);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(working.width(), c.width);
    EXPECT_EQ(working.height(), c.height);
  }
}

// The libUEMF test pages ask for 14031 x 9921 pixels (139 M, below the
// 2^28 cap): they load, into one raster of that size and nothing larger.
TEST(EmfNaturalSize, LargePageLoadsInsideThePixelCap) {
  Raster working;
  const auto result = LoadEmf(ReadFile(kEmfDir + "libuemf_test_mm_text_ref.emf"), working);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(working.width(), 14031);
  EXPECT_EQ(working.height(), 9921);
  // The page's pale yellow background and its big red "T".
  EXPECT_EQ(working.pixel(7000, 5000), (Rgb{255, 255, 173}));
  EXPECT_EQ(working.pixel(6500, 700), (Rgb{255, 0, 0}));
}

TEST(EmfNaturalSize, FrameBelowOnePixelOrZeroMillimetresEmptiesTheBitmap) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  std::vector<std::uint8_t> zeroMm = EmfBuilder(10, 10).Line(0, 0, 5, 0).Build();
  EmfBuilder::Put(zeroMm, 80, 0);
  EmfBuilder::Put(zeroMm, 84, 0);
  std::vector<std::uint8_t> tinyFrame = EmfBuilder(10, 10).Line(0, 0, 5, 0).Build();
  EmfBuilder::Put(tinyFrame, 32, 49);  // 0.49 pixel wide
  std::vector<std::uint8_t> flatFrame = EmfBuilder(10, 10).Build();
  EmfBuilder::Put(flatFrame, 36, 0);  // zero height
  const Case cases[] = {
      {"szlMillimeters 0 x 0", zeroMm},
      {"frame 0.49 pixel wide", tinyFrame},
      {"frame of zero height", flatFrame},
      {"fixture with szlMillimeters 0",
       ReadFile(kEmfDir + "damaged/selfmade_drawing_szlMillimeters_zero.emf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster working = Filled(4, 3, kGrey);
    const auto result = LoadEmf(c.file, working);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(working.empty());
  }
}

TEST(EmfNaturalSize, PictureBeyondThePixelCapFailsBeforeAnyChange) {
  // 20000 x 20000 = 400 M pixels, above 2^28.
  std::vector<std::uint8_t> file = EmfBuilder(10, 10).Line(0, 0, 5, 0).Build();
  EmfBuilder::Put(file, 32, 2000000);
  EmfBuilder::Put(file, 36, 2000000);
  Raster working = Filled(4, 3, kGrey);
  const Raster before = working;
  EXPECT_FALSE(LoadEmf(file, working).ok);
  EXPECT_EQ(working, before);
}

// ---------------------------------------------------------------------------
// Only what the records paint changes pixels

TEST(EmfDrawnLoad, LineLoadedFirstLiesOnWhite) {
  Raster working;
  ASSERT_TRUE(LoadEmf(EmfBuilder(10, 10).Line(2, 5, 8, 5).Build(), working).ok);
  ASSERT_EQ(working.width(), 10);
  ASSERT_EQ(working.height(), 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      // A line leaves out its last pixel: (2,5) .. (7,5).
      const bool onLine = y == 5 && x >= 2 && x <= 7;
      EXPECT_EQ(working.pixel(x, y), onLine ? kBlack : kWhite);
    }
  }
}

TEST(EmfDrawnLoad, LineLoadedAfterAPictureLiesOverItWhiteBeyond) {
  // The earlier picture is 6 x 12; the metafile is 10 x 10.
  Raster working(6, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 6; ++x)
      working.setPixel(
          x, y, Rgb{static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(20 * y), 100});
  }
  ASSERT_TRUE(LoadEmf(EmfBuilder(10, 10).Line(2, 5, 8, 5).Build(), working).ok);
  ASSERT_EQ(working.width(), 10);
  ASSERT_EQ(working.height(), 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      Rgb expected =
          x < 6 ? Rgb{static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(20 * y), 100}
                : kWhite;
      if (y == 5 && x >= 2 && x <= 7) expected = kBlack;
      EXPECT_EQ(working.pixel(x, y), expected);
    }
  }
}

// ---------------------------------------------------------------------------
// Record semantics, on a grey 10 x 10 picture so that white shows

struct PixelCheck {
  int x, y;
  Rgb colour;
};

void ExpectPixels(const Raster& r, std::initializer_list<PixelCheck> checks) {
  for (const PixelCheck& c : checks) {
    EXPECT_EQ(r.pixel(c.x, c.y), c.colour)
        << "pixel " << c.x << "," << c.y << " is " << Describe(r.pixel(c.x, c.y));
  }
}

Raster PlayOnGrey(EmfBuilder& builder) {
  Raster working = Filled(10, 10, kGrey);
  const auto result = LoadEmf(builder.Build(), working);
  EXPECT_TRUE(result.ok) << result.error;
  return working;
}

TEST(EmfRecords, RectangleWithDefaultObjectsIsWhiteWithBlackOutline) {
  EmfBuilder b(10, 10);
  b.Record(kRectangle, {1, 1, 5, 4});
  const Raster r = PlayOnGrey(b);
  // Outline on columns 1 and 4 and rows 1 and 3: right and bottom excluded.
  ExpectPixels(r, {{1, 1, kBlack},
                   {4, 1, kBlack},
                   {1, 3, kBlack},
                   {4, 3, kBlack},
                   {1, 2, kBlack},
                   {4, 2, kBlack},
                   {2, 2, kWhite},
                   {3, 2, kWhite},
                   {5, 1, kGrey},
                   {1, 4, kGrey},
                   {0, 0, kGrey}});
  EXPECT_EQ(CountPixels(r, kBlack), 10);
  EXPECT_EQ(CountPixels(r, kWhite), 2);
}

TEST(EmfRecords, RectangleWithNullPenIsOnePixelSmaller) {
  EmfBuilder b(10, 10);
  b.Select(kNullPen).Select(kBlackBrush).Record(kRectangle, {1, 1, 5, 4});
  const Raster r = PlayOnGrey(b);
  ExpectPixels(r, {{1, 1, kBlack}, {3, 2, kBlack}, {4, 1, kGrey}, {1, 3, kGrey}});
  EXPECT_EQ(CountPixels(r, kBlack), 6);
}

TEST(EmfRecords, RestoreDcBringsBackTheWindowOrigin) {
  EmfBuilder b(10, 10);
  b.Record(kSetWindowOrgEx, {EmfBuilder::U(-3), 0})
      .Record(kSaveDc, {})
      .Record(kSetWindowOrgEx, {0, 0})
      .Record(kRestoreDc, {EmfBuilder::U(-1)})
      .Line(0, 2, 2, 2);
  const Raster r = PlayOnGrey(b);
  ExpectPixels(r, {{3, 2, kBlack}, {4, 2, kBlack}, {0, 2, kGrey}, {5, 2, kGrey}});
}

TEST(EmfRecords, MappingModesAndWorldTransformsPlaceLines) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint32_t>> records;  // type followed by body
    int y, firstX, lastX;
  };
  const float two = 2.0f, one = 1.0f;
  const Case cases[] = {
      {"anisotropic: 10 logical units per pixel",
       {{kSetMapMode, 8},
        {kSetWindowExtEx, 100, 100},
        {kSetViewportExtEx, 10, 10},
        {kMoveToEx, 20, 50},
        {kLineTo, 80, 50}},
       5,
       2,
       7},
      {"isotropic: the larger viewport extent shrinks",
       {{kSetMapMode, 7},
        {kSetWindowExtEx, 100, 100},
        {kSetViewportExtEx, 10, 20},
        {kMoveToEx, 20, 50},
        {kLineTo, 80, 50}},
       5,
       2,
       7},
      {"world transform scales by 2 and shifts by 1",
       {{kSetWorldTransform, FloatBits(two), 0, 0, FloatBits(two), FloatBits(one), 0},
        {kMoveToEx, 0, 2},
        {kLineTo, 3, 2}},
       4,
       1,
       6},
      {"identity world transform undoes it",
       {{kSetWorldTransform, FloatBits(two), 0, 0, FloatBits(two), FloatBits(one), 0},
        {kModifyWorldTransform, 0, 0, 0, 0, 0, 0, 1},
        {kMoveToEx, 0, 2},
        {kLineTo, 3, 2}},
       2,
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    for (const auto& rec : c.records) {
      std::vector<std::uint32_t> body(rec.begin() + 1, rec.end());
      std::vector<std::uint8_t> raw =
          Bytes({rec[0], static_cast<std::uint32_t>(8 + 4 * body.size())});
      for (std::uint32_t w : body) {
        for (int i = 0; i < 4; ++i) raw.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
      }
      b.Raw(raw);
    }
    const Raster r = PlayOnGrey(b);
    for (int x = 0; x < 10; ++x) {
      SCOPED_TRACE(testing::Message() << "x " << x);
      EXPECT_EQ(r.pixel(x, c.y), x >= c.firstX && x <= c.lastX ? kBlack : kGrey);
    }
    EXPECT_EQ(CountPixels(r, kBlack), c.lastX - c.firstX + 1);
  }
}

TEST(EmfRecords, MixModesCombinePenAndPicture) {
  struct Case {
    const char* name;
    std::uint32_t rop2;
    int lines;
    Rgb expected;
  };
  const Case cases[] = {
      {"R2_XORPEN white once inverts", 7, 1, Rgb{127, 127, 127}},
      {"R2_XORPEN white twice restores", 7, 2, kGrey},
      {"R2_NOT", 6, 1, Rgb{127, 127, 127}},
      {"R2_NOP draws nothing", 11, 1, kGrey},
      {"R2_BLACK", 1, 1, kBlack},
      {"R2_MASKPEN white keeps the picture", 9, 1, kGrey},
      {"R2_COPYPEN", 13, 1, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    b.Select(kWhitePen).Record(kSetRop2, {c.rop2});
    for (int i = 0; i < c.lines; ++i) b.Line(1, 4, 6, 4);
    const Raster r = PlayOnGrey(b);
    ExpectPixels(r, {{1, 4, c.expected}, {5, 4, c.expected}, {6, 4, kGrey}, {1, 3, kGrey}});
  }
}

TEST(EmfRecords, ClippingLimitsWhatIsPainted) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> clip;
    int black;
    PixelCheck inside, outside;
  };
  const Case cases[] = {
      {"INTERSECTCLIPRECT",
       Bytes({kIntersectClipRect, 24, 2, 2, 5, 5}),
       9,
       {2, 2, kBlack},
       {5, 5, kGrey}},
      {"EXCLUDECLIPRECT",
       Bytes({kExcludeClipRect, 24, 0, 0, 8, 7}),
       8,
       {0, 7, kBlack},
       {7, 6, kGrey}},
      {"EXTSELECTCLIPRGN copy of one rectangle",
       Bytes({kExtSelectClipRgn, 64, 48, 5, 32, 1, 1, 16, 1, 1, 4, 3, 1, 1, 4, 3}),
       6,
       {1, 1, kBlack},
       {4, 3, kGrey}},
      {"EXTSELECTCLIPRGN without data removes clipping",
       [] {
         std::vector<std::uint8_t> v = Bytes({kIntersectClipRect, 24, 2, 2, 5, 5});
         const std::vector<std::uint8_t> reset = Bytes({kExtSelectClipRgn, 16, 0, 5});
         v.insert(v.end(), reset.begin(), reset.end());
         return v;
       }(),
       64,
       {0, 0, kBlack},
       {8, 8, kGrey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    b.Raw(c.clip).Select(kNullPen).Select(kBlackBrush).Record(kRectangle, {0, 0, 9, 9});
    const Raster r = PlayOnGrey(b);
    EXPECT_EQ(CountPixels(r, kBlack), c.black);
    ExpectPixels(r, {c.inside, c.outside});
  }
}

TEST(EmfRecords, StretchDiBitsScalesTheBitmapWithRasterOperations) {
  struct Case {
    const char* name;
    std::uint32_t rop;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
  };
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  const Case cases[] = {
      {"SRCCOPY", 0x00CC0020, red, green, blue, kBlack},
      {"SRCAND", 0x008800C6, Rgb{128, 0, 0}, Rgb{0, 128, 0}, Rgb{0, 0, 128}, kBlack},
      {"SRCPAINT", 0x00EE0086, Rgb{255, 128, 128}, Rgb{128, 255, 128}, Rgb{128, 128, 255}, kGrey},
      {"SRCINVERT", 0x00660046, Rgb{127, 128, 128}, Rgb{128, 127, 128}, Rgb{128, 128, 127}, kGrey},
      {"NOTSRCCOPY", 0x00330008, Rgb{0, 255, 255}, Rgb{255, 0, 255}, Rgb{255, 255, 0}, kWhite},
      {"BLACKNESS ignores the bitmap", 0x00000042, kBlack, kBlack, kBlack, kBlack},
      {"DSTINVERT ignores the bitmap", 0x00550009, Rgb{127, 127, 127}, Rgb{127, 127, 127},
       Rgb{127, 127, 127}, Rgb{127, 127, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    b.Raw(StretchDiBits2x2(1, 1, 4, 4, c.rop));
    const Raster r = PlayOnGrey(b);
    // Each bitmap pixel becomes a 2 x 2 block of the 4 x 4 target at (1,1).
    ExpectPixels(r, {{1, 1, c.topLeft},
                     {2, 2, c.topLeft},
                     {3, 1, c.topRight},
                     {4, 2, c.topRight},
                     {1, 3, c.bottomLeft},
                     {2, 4, c.bottomLeft},
                     {3, 3, c.bottomRight},
                     {4, 4, c.bottomRight},
                     {0, 0, kGrey},
                     {5, 5, kGrey},
                     {5, 1, kGrey},
                     {1, 5, kGrey}});
  }
}

TEST(EmfRecords, MirroredTargetFlipsTheBitmap) {
  EmfBuilder b(10, 10);
  b.Raw(StretchDiBits2x2(5, 1, -4, 4, 0x00CC0020));
  const Raster r = PlayOnGrey(b);
  ExpectPixels(
      r, {{1, 1, Rgb{0, 255, 0}}, {3, 1, Rgb{255, 0, 0}}, {1, 3, kBlack}, {3, 3, Rgb{0, 0, 255}}});
}

TEST(EmfRecords, BlitRecordsCopyTheirBitmap) {
  const std::uint32_t one = FloatBits(1.0f);
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> record;
    int scale;
  };
  const Case cases[] = {
      // Blits address the source from its top row, however it is stored.
      {"BITBLT", WithDib({kBitBlt, 0, 0, 0,   0, 0, 1, 1, 2,   2,  0x00CC0020, 0, 0,
                          one,     0, 0, one, 0, 0, 0, 0, 100, 40, 140,        16}),
       1},
      {"STRETCHBLT to twice the size",
       WithDib({kStretchBlt, 0, 0,   0, 0, 0, 1, 1,   4,  4,   0x00CC0020, 0, 0, one,
                0,           0, one, 0, 0, 0, 0, 108, 40, 148, 16,         2, 2}),
       2},
      {"SETDIBITSTODEVICE of both scan lines",
       WithDib({kSetDiBitsToDevice, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 76, 40, 116, 16, 0, 0, 2}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    b.Raw(c.record);
    const Raster r = PlayOnGrey(b);
    const int s = c.scale;
    ExpectPixels(r, {{1, 1, red},
                     {1 + s, 1, green},
                     {1, 1 + s, blue},
                     {1 + s, 1 + s, kBlack},
                     {2 * s, 2 * s, kBlack},
                     {1 + 2 * s, 1, kGrey},
                     {1, 1 + 2 * s, kGrey},
                     {0, 0, kGrey}});
    EXPECT_EQ(CountPixels(r, kGrey), 100 - 4 * s * s);
  }
}

TEST(EmfRecords, PatternBlitsUseTheSelectedBrush) {
  EmfBuilder b(10, 10);
  b.Record(kCreateBrushIndirect, {1, 0, 0x0000FF, 0})  // solid red (COLORREF 0x00bbggrr)
      .Select(1)
      .Record(kBitBlt,
              {0, 0, 0, 0, 2, 2, 3, 2, 0x00F00021, 0, 0, FloatBits(1.0f), 0, 0, FloatBits(1.0f),
               0, 0, 0, 0, 0, 0, 0, 0});
  const Raster r = PlayOnGrey(b);
  EXPECT_EQ(CountPixels(r, Rgb{255, 0, 0}), 6);
  ExpectPixels(r, {{2, 2, Rgb{255, 0, 0}}, {4, 3, Rgb{255, 0, 0}}, {5, 3, kGrey}, {2, 4, kGrey}});
}

TEST(EmfRecords, PolyPolygonFillsEachFigure) {
  EmfBuilder b(10, 10);
  // Two 2 x 2 squares as 16-bit points, each of 4 corners.
  b.Select(kNullPen).Select(kBlackBrush);
  std::vector<std::uint8_t> rec = Bytes({kPolyPolygon16, 0, 0, 0, 0, 0, 2, 8, 4, 4});
  const std::int16_t points[] = {1, 1, 3, 1, 3, 3, 1, 3, 5, 5, 7, 5, 7, 7, 5, 7};
  for (std::int16_t p : points) {
    rec.push_back(static_cast<std::uint8_t>(p & 0xFF));
    rec.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
  }
  EmfBuilder::Put(rec, 4, static_cast<std::uint32_t>(rec.size()));
  b.Raw(rec);
  const Raster r = PlayOnGrey(b);
  EXPECT_EQ(CountPixels(r, kBlack), 8);
  ExpectPixels(r, {{1, 1, kBlack},
                   {2, 2, kBlack},
                   {3, 3, kGrey},
                   {5, 5, kBlack},
                   {6, 6, kBlack},
                   {4, 4, kGrey}});
}

// Text needs fonts: Liberation Sans stands in for Arial. Glyph shapes vary
// with the font build, so the checks are about where ink lands.
TEST(EmfText, ExtTextOutWDrawsInTheTextColourAtItsSpacing) {
  EmfBuilder b(40, 20);
  std::vector<std::uint8_t> font =
      Bytes({kExtCreateFontIndirectW, 104, 1, EmfBuilder::U(-14), 0, 0, 0, 400, 0, 0});
  const char16_t face[] = u"Arial";
  for (int i = 0; i < 32; ++i) {
    const char16_t ch = i < 5 ? face[i] : 0;
    font.push_back(static_cast<std::uint8_t>(ch & 0xFF));
    font.push_back(static_cast<std::uint8_t>(ch >> 8));
  }
  b.Raw(font).Select(1).Record(kSetTextColor, {0x0000FF}).Record(kSetBkMode, {1});
  // "II" at (2, 2), top-left aligned, the second glyph 20 units on.
  b.Record(kExtTextOutW, {0,
                          0,
                          0,
                          0,
                          1,
                          FloatBits(1.0f),
                          FloatBits(1.0f),
                          2,
                          2,
                          2,
                          76,
                          0,
                          0,
                          0,
                          0,
                          0,
                          80,
                          'I' | ('I' << 16),
                          20,
                          0});
  Raster working;
  ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
  int firstGlyph = 0, secondGlyph = 0, stray = 0;
  for (int y = 0; y < working.height(); ++y) {
    for (int x = 0; x < working.width(); ++x) {
      const Rgb c = working.pixel(x, y);
      if (c == kWhite) continue;
      const bool red = c == Rgb{255, 0, 0};
      const bool inRows = y >= 2 && y < 18;
      if (red && inRows && x >= 2 && x < 10) {
        ++firstGlyph;
      } else if (red && inRows && x >= 22 && x < 30) {
        ++secondGlyph;
      } else {
        ++stray;
      }
    }
  }
  EXPECT_GT(firstGlyph, 5);
  EXPECT_EQ(secondGlyph, firstGlyph);
  EXPECT_EQ(stray, 0);
}

// ---------------------------------------------------------------------------
// Golden renderings of small fixtures

TEST(EmfGolden, SmallFixturesMatchTheirReviewedRenderings) {
  const char* files[] = {"libemf2svg_test-065", "libemf2svg_test-027", "libemf2svg_test-104",
                         "libgdiplus_test",     "libemf2svg_test-186", "libemf2svg_test-152"};
  const bool update = std::getenv("UPDATE_GOLDEN") != nullptr;
  for (const char* name : files) {
    SCOPED_TRACE(name);
    Raster working;
    const auto result = LoadEmf(ReadFile(kEmfDir + name + ".emf"), working);
    ASSERT_TRUE(result.ok) << result.error;
    const QImage rendered(working.data(), working.width(), working.height(),
                          static_cast<qsizetype>(working.stride()), QImage::Format_RGB888);
    const QString goldenPath = QString::fromStdString(kEmfDir + "golden/" + name + ".png");
    if (update) {
      EXPECT_TRUE(rendered.save(goldenPath, "PNG"));
      continue;
    }
    const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(golden.isNull()) << "missing " << goldenPath.toStdString();
    ASSERT_EQ(golden.size(), rendered.size());
    int differing = 0;
    for (int y = 0; y < golden.height(); ++y) {
      for (int x = 0; x < golden.width(); ++x)
        differing += golden.pixel(x, y) != rendered.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0)
        << "rendering differs from " << goldenPath.toStdString()
        << "; if the change is intended, review it and run UPDATE_GOLDEN=1 ctest -R EmfGolden";
  }
}

// ---------------------------------------------------------------------------
// Damage

TEST(EmfDamage, DamagedFixturesFailCleanlyOrLoadWhatIsThere) {
  struct Case {
    const char* file;
    bool ok;
    int width, height;  // after a successful load
  };
  const Case cases[] = {
      {"libemf2svg_bad_corrupted_2014-12-02-215338.emf", false, 0,
       0},  // header size beyond the file
      {"libemf2svg_bad_corrupted_2014-12-02-215400.emf", true, 56,
       38},  // description offset unused
      {"libemf2svg_bad_corrupted_2014-12-02-215425.emf", true, 56,
       38},  // polyline count: play stops
      {"libemf2svg_bad_corrupted_2014-12-13-105759.emf", true, 14031, 9921},
      {"libemf2svg_bad_corrupted_2014-12-14-080539.emf", true, 55, 54},
      {"libemf2svg_bad_corrupted_2016-02-02-225639.emf", false, 0, 0},  // nBytes beyond the file
      {"libemf2svg_bad_corrupted_2017-05-12-074000.emf", true, 586, 585},
      {"selfmade_drawing_bad_signature.emf", false, 0, 0},
      {"selfmade_drawing_header_only_60_bytes.emf", false, 0, 0},
      {"selfmade_drawing_record_size_huge.emf", true, 1370, 1370},
      {"selfmade_drawing_record_size_zero.emf", true, 1370, 1370},
      {"selfmade_drawing_szlMillimeters_zero.emf", true, 0, 0},
      {"selfmade_drawing_truncated_at_400.emf", false, 0, 0},
      {"selfmade_gdiplus_truncated_in_bitmap.emf", false, 0, 0},
      {"selfmade_random_garbage.emf", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Raster working = Filled(3, 2, Rgb{1, 2, 3});
    const Raster before = working;
    const auto result = LoadEmf(ReadFile(kEmfDir + "damaged/" + c.file), working);
    EXPECT_EQ(result.ok, c.ok) << result.error;
    if (c.ok) {
      EXPECT_EQ(working.width(), c.width);
      EXPECT_EQ(working.height(), c.height);
    } else {
      EXPECT_FALSE(result.error.empty());
      EXPECT_EQ(working, before);
    }
  }
}

TEST(EmfDamage, MalformedHeadersFailAndLeaveTheBitmapAlone) {
  struct Case {
    const char* name;
    std::size_t offset;  // a 32-bit field to overwrite, or the new length
    std::uint32_t value;
    bool truncate;
  };
  const Case cases[] = {
      {"empty file", 0, 0, true},
      {"87 bytes, one short of a header", 87, 0, true},
      {"first record not a header", 0, 2, false},
      {"header size below 88", 4, 84, false},
      {"header size not a multiple of 4", 4, 90, false},
      {"header size beyond the file", 4, 0x7FFFFFF0, false},
      {"signature XXXX", 40, 0x58585858, false},
      {"nBytes beyond the file", 48, 100000, false},
      {"nBytes inside the header", 48, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file = EmfBuilder(10, 10).Line(0, 0, 5, 0).Build();
    if (c.truncate) {
      file.resize(c.offset);
    } else {
      EmfBuilder::Put(file, c.offset, c.value);
    }
    Raster working = Filled(3, 2, Rgb{1, 2, 3});
    const Raster before = working;
    const auto result = LoadEmf(file, working);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(working, before);
  }
}

// A record whose size does not fit ends play; one whose size fits but whose
// contents are malformed is skipped, and the records after it still play.
TEST(EmfDamage, MalformedRecordsAreSkippedAndBadSizesEndPlay) {
  std::vector<std::uint8_t> badText =
      Bytes({kExtTextOutW, 84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1000, 76, 0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> record;
    bool playsOn;
  };
  const Case cases[] = {
      {"record size 0", Bytes({kLineTo, 0}), false},
      {"record size 4", Bytes({kLineTo, 4}), false},
      {"record size not a multiple of 4", Bytes({kLineTo, 18, 1, 1, 0}), false},
      {"record size beyond the data", Bytes({kLineTo, 0x7FFFFFF0, 1, 1}), false},
      {"LINETO shorter than its fields", Bytes({kLineTo, 12, 1}), true},
      {"POLYLINE16 count that overflows 32 bits",
       Bytes({kPolyline16, 36, 0, 0, 0, 0, 0x40000001, 0, 0}), true},
      {"POLYPOLYGON16 counts beyond the total",
       Bytes({kPolyPolygon16, 48, 0, 0, 0, 0, 2, 2, 2, 2, 0, 0}), true},
      {"POLYPOLYLINE figure count beyond the record",
       Bytes({kPolyPolyline, 40, 0, 0, 0, 0, 0x10000000, 1, 1, 0}), true},
      {"EXTTEXTOUTW string beyond the record", badText, true},
      {"EXTTEXTOUTW spacing beyond the record",
       Bytes({kExtTextOutW, 84, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 76, 0, 0, 0, 0, 0, 5000, 'A', 0}),
       true},
      {"STRETCHDIBITS bitmap beyond the record",
       Bytes({kStretchDiBits, 80, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0,
              0x00CC0020,     2,  2}),
       true},
      {"EXTSELECTCLIPRGN with more rectangles than data",
       Bytes({kExtSelectClipRgn, 64, 48, 5, 32, 1, 100, 1600, 0, 0, 4, 4, 0, 0, 4, 4}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    b.Line(0, 1, 5, 1).Raw(c.record).Line(0, 3, 5, 3);
    Raster working;
    const auto result = LoadEmf(b.Build(), working);
    EXPECT_TRUE(result.ok) << result.error;
    ASSERT_EQ(working.width(), 10);
    const Rgb after = c.playsOn ? kBlack : kWhite;
    ExpectPixels(working, {{0, 1, kBlack}, {4, 1, kBlack}, {0, 3, after}, {4, 3, after}});
  }
}

TEST(EmfDamage, RecordsPastNBytesAreNotPlayed) {
  std::vector<std::uint8_t> file =
      EmfBuilder(10, 10).Line(0, 1, 5, 1).Line(0, 3, 5, 3).Build(false);
  EmfBuilder::Put(file, 48, 88 + 32);  // only the first line lies within nBytes
  Raster working;
  ASSERT_TRUE(LoadEmf(file, working).ok);
  ExpectPixels(working, {{0, 1, kBlack}, {0, 3, kWhite}});
}

TEST(EmfDamage, HugeCoordinatesAndSizesAreHarmless) {
  EmfBuilder b(10, 10);
  b.Record(kCreateBrushIndirect, {1, 0, 0, 0})
      .Select(1)
      .Record(kRectangle, {0x80000000, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF})
      .Record(kSetMapMode, {8})
      .Record(kSetWindowExtEx, {1, 1})
      .Record(kSetViewportExtEx, {0x7FFFFFFF, 0x7FFFFFFF})
      .Line(-1000000, 0, 1000000, 1)
      .Record(kSetWorldTransform, {FloatBits(1e30f), 0, 0, FloatBits(1e30f), 0, 0})
      .Record(kRectangle, {0, 0, 5, 5})
      .Record(kSetWorldTransform, {0x7FC00000, 0, 0, 0x7FC00000, 0, 0})  // NaN: ignored
      .Record(kRestoreDc, {EmfBuilder::U(-100)})
      .Record(kSelectObject, {0xFFFF});
  Raster working;
  EXPECT_TRUE(LoadEmf(b.Build(), working).ok);
  EXPECT_EQ(working.width(), 10);
}

// A POLYLINE16 or POLYGON16 record through the given points.
std::vector<std::uint8_t> Poly16(std::uint32_t type, const std::vector<QPoint>& points) {
  std::vector<std::uint8_t> r =
      Bytes({type, 0, 0, 0, 0, 0, static_cast<std::uint32_t>(points.size())});
  for (const QPoint& p : points) {
    const std::vector<std::uint8_t> xy =
        Bytes({(static_cast<std::uint32_t>(p.y()) << 16) | static_cast<std::uint16_t>(p.x())});
    r.insert(r.end(), xy.begin(), xy.end());
  }
  EmfBuilder::Put(r, 4, static_cast<std::uint32_t>(r.size()));
  return r;
}

// Points alternating between the top and the bottom row of a 1000-pixel-high
// picture, one column apart: every segment crosses every row.
std::vector<QPoint> Zigzag(int count) {
  std::vector<QPoint> points;
  for (int i = 0; i < count; ++i) points.emplace_back(i % 1000, i % 2 == 0 ? 0 : 999);
  return points;
}

// EXTSELECTCLIPRGN copying a region of one-pixel columns at x = 0, 2, 4 ...
// over the whole height of a 1000-pixel-high picture.
std::vector<std::uint8_t> StripsClip(std::uint32_t count) {
  std::vector<std::uint8_t> r = Bytes(
      {kExtSelectClipRgn, 0, 32 + 16 * count, 5, 32, 1, count, 16 * count, 0, 0, 2 * count, 1000});
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::vector<std::uint8_t> strip = Bytes({2 * i, 0, 2 * i + 1, 1000});
    r.insert(r.end(), strip.begin(), strip.end());
  }
  EmfBuilder::Put(r, 4, static_cast<std::uint32_t>(r.size()));
  return r;
}

// A 1000-pixel font selected as object 1, then EXTTEXTOUTW of `count` full
// stops at (0, 0) with all spacing 0, so that every glyph lands on the first.
std::vector<std::uint8_t> PiledText(std::uint32_t count) {
  std::vector<std::uint8_t> r = Bytes({kExtCreateFontIndirectW,
                                       104,
                                       1,
                                       EmfBuilder::U(-1000),
                                       0,
                                       0,
                                       0,
                                       400,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       kSelectObject,
                                       12,
                                       1});
  const std::uint32_t stringBytes = (2 * count + 3) / 4 * 4;
  const std::vector<std::uint8_t> text =
      Bytes({kExtTextOutW, 76 + stringBytes + 4 * count, 0, 0, 0, 0, 1, FloatBits(1), FloatBits(1),
             0, 0, count, 76, 0, 0, 0, 0, 0, 76 + stringBytes});
  r.insert(r.end(), text.begin(), text.end());
  for (std::uint32_t i = 0; i < stringBytes / 2; ++i) {
    r.push_back(i < count ? '.' : 0);
    r.push_back(0);
  }
  r.insert(r.end(), 4 * count, 0);
  return r;
}

// Drawing that costs the raster engine hundreds of times the work of filling
// the picture stops: the record that would pass the limit and everything
// after it, here a last line across the middle, are not drawn. Thin lines
// cost per pixel of their length, filled and wide outlines per row that each
// edge crosses, each dash of a wide pen an outline of its own, every drawn
// row as many pieces as the clip region cuts it into, and each glyph a cell
// of its own, beyond the area they cover. Real drawings stay far below the
// limit.
TEST(EmfLimits, PaintingBeyondTheWorkLimitStops) {
  const std::vector<std::uint8_t> nullPen = Bytes({kSelectObject, 12, kNullPen});
  auto pen = [](std::uint32_t width) {
    std::vector<std::uint8_t> r = Bytes({kCreatePen, 28, 1, 0, width, 0, 0});
    const std::vector<std::uint8_t> select = Bytes({kSelectObject, 12, 1});
    r.insert(r.end(), select.begin(), select.end());
    return r;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> records;
    Rgb lastLine;  // at (900, 500), away from every zigzag drawn
  };
  const std::vector<std::uint8_t> fill = Bytes({kRectangle, 24, 0, 0, 1001, 1001});
  std::vector<std::vector<std::uint8_t>> fills{nullPen};
  for (int i = 0; i < 400; ++i) fills.push_back(fill);
  // A 40-pixel pen with the shortest dashes and gaps, over twenty lines.
  std::vector<std::vector<std::uint8_t>> dashedLines{
      Bytes({kExtCreatePen, 60, 1, 0, 0, 0, 0, 0x10007, 40, 0, 0, 0, 2, 1, 1}),
      Bytes({kSelectObject, 12, 1})};
  for (int i = 0; i < 20; ++i) {
    dashedLines.push_back(Bytes({kMoveToEx, 16, 0, 100}));
    dashedLines.push_back(Bytes({kLineTo, 16, 1000, 100}));
  }
  std::vector<std::vector<std::uint8_t>> clippedFills{StripsClip(500), nullPen};
  for (int i = 0; i < 10; ++i) clippedFills.push_back(fill);
  const Case cases[] = {
      {"400 fills of the whole picture", fills, kWhite},
      {"thin polyline of 2000 points, each segment over all rows",
       {pen(0), Poly16(kPolyline16, Zigzag(2000))},
       kWhite},
      {"thin polyline of 200 points: within the limit",
       {pen(0), Poly16(kPolyline16, Zigzag(200))},
       kBlack},
      {"3-pixel polyline of 400 points", {pen(3), Poly16(kPolyline16, Zigzag(400))}, kWhite},
      {"filled polygon of 1000 edges, each over all rows",
       {nullPen, Poly16(kPolygon16, Zigzag(1000))},
       kWhite},
      {"20 lines of a 40-pixel pen dashed every 2 pixels", dashedLines, kWhite},
      {"10 fills through a clip of 500 one-pixel columns", clippedFills, kWhite},
      {"1000 glyphs of a 1000-pixel font piled on one another", {PiledText(1000)}, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(1000, 1000);
    b.Select(kWhiteBrush);
    for (const auto& record : c.records) b.Raw(record);
    b.Select(kBlackPen).Line(0, 500, 1000, 500);
    Raster working;
    ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
    EXPECT_EQ(working.pixel(900, 500), c.lastLine);
  }
}

// A GDICOMMENT of `bytes` zero bytes, which the player skips: it gives a
// file the size that pays for more work.
std::vector<std::uint8_t> Comment(std::uint32_t bytes) {
  std::vector<std::uint8_t> r = Bytes({kGdiComment, 12 + (bytes + 3) / 4 * 4, bytes});
  r.resize(12 + (bytes + 3) / 4 * 4, 0);
  return r;
}

// A bitmap as its info block (header and colour table) and its bits, for
// the bitmap records below; `bits` is padded to 4 bytes where it is placed.
struct Dib {
  std::vector<std::uint8_t> info, bits;
};

// A 24-bit bitmap whose header claims width x height over `bits` zero bytes.
Dib Rgb24Dib(std::int32_t width, std::int32_t height, std::size_t bits) {
  return {
      Bytes({40, EmfBuilder::U(width), EmfBuilder::U(height), 1 | (24 << 16), 0, 0, 0, 0, 0, 0}),
      std::vector<std::uint8_t>(bits, 0)};
}

// An RLE8 bitmap of one red colour whose stream ends at once: every pixel
// is colour 0.
Dib RedRle8Dib(std::int32_t width, std::int32_t height) {
  return {Bytes({40, EmfBuilder::U(width), EmfBuilder::U(height), 1 | (8 << 16), 1, 2, 0, 0, 1, 0,
                 0x00FF0000}),
          {0, 1}};
}

// A bitmap record: its fixed words (type and size first; the size is filled
// in), of which the four from word `at` on give the info's and the bits'
// offsets and sizes, then the info and the bits.
std::vector<std::uint8_t> WithBitmap(std::vector<std::uint32_t> fixed, std::size_t at,
                                     const Dib& dib) {
  const auto infoAt = static_cast<std::uint32_t>(4 * fixed.size());
  const auto bitsAt = static_cast<std::uint32_t>(infoAt + dib.info.size());
  fixed[at] = infoAt;
  fixed[at + 1] = static_cast<std::uint32_t>(dib.info.size());
  fixed[at + 2] = bitsAt;
  fixed[at + 3] = static_cast<std::uint32_t>(dib.bits.size());
  std::vector<std::uint8_t> r;
  for (std::uint32_t w : fixed) {
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  r.insert(r.end(), dib.info.begin(), dib.info.end());
  r.insert(r.end(), dib.bits.begin(), dib.bits.end());
  r.resize((r.size() + 3) / 4 * 4, 0);
  EmfBuilder::Put(r, 4, static_cast<std::uint32_t>(r.size()));
  return r;
}

// Copies of the whole of a width x height bitmap onto (x, y, cx, cy).
std::vector<std::uint8_t> StretchDiBitsOf(const Dib& dib, std::int32_t width, std::int32_t height,
                                          std::int32_t x, std::int32_t y, std::int32_t cx,
                                          std::int32_t cy) {
  using U = std::uint32_t;
  return WithBitmap({kStretchDiBits, 0,         0, 0, 0, 0, U(x), U(y),       0,     0,
                     U(width),       U(height), 0, 0, 0, 0, 0,    0x00CC0020, U(cx), U(cy)},
                    12, dib);
}
std::vector<std::uint8_t> BitBltOf(const Dib& dib, std::int32_t x, std::int32_t y, std::int32_t cx,
                                   std::int32_t cy) {
  using U = std::uint32_t;
  const std::uint32_t one = FloatBits(1.0f);
  return WithBitmap({kBitBlt, 0, 0, 0,   0, 0, U(x), U(y), U(cx), U(cy), 0x00CC0020, 0, 0,
                     one,     0, 0, one, 0, 0, 0,    0,    0,     0,     0,          0},
                    21, dib);
}
// The first `scans` scan lines, of which the top-left cx x cy pixels land.
std::vector<std::uint8_t> SetDiBitsToDeviceOf(const Dib& dib, std::int32_t scans, std::int32_t x,
                                              std::int32_t y, std::int32_t cx, std::int32_t cy) {
  using U = std::uint32_t;
  return WithBitmap({kSetDiBitsToDevice, 0, 0, 0, 0, 0, U(x), U(y), 0, 0, U(cx), U(cy), 0, 0, 0, 0,
                     0, 0, U(scans)},
                    12, dib);
}
// CREATEDIBPATTERNBRUSHPT into the object table's slot `index`.
std::vector<std::uint8_t> PatternBrushOf(const Dib& dib, std::uint32_t index) {
  return WithBitmap({kCreateDibPatternBrushPt, 0, index, 0, 0, 0, 0, 0}, 4, dib);
}

// A bitmap is decoded only when its record's bits hold it: all the rows of
// an uncompressed one (the last row's padding aside), while an RLE stream
// may end early and leave the rest to colour 0. Anything else is refused
// before anything of its size is made: the record draws nothing, a pattern
// brush is hollow, and play goes on.
TEST(EmfLimits, BitmapsTheirRecordsCannotHoldAreRefused) {
  const Rgb red{255, 0, 0};
  auto patternFill = [](const Dib& dib) {
    std::vector<std::uint8_t> r = PatternBrushOf(dib, 1);
    for (const auto& more : {Bytes({kSelectObject, 12, 1}), Bytes({kSelectObject, 12, kNullPen}),
                             Bytes({kRectangle, 24, 1, 1, 6, 6})}) {
      r.insert(r.end(), more.begin(), more.end());
    }
    return r;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> records;
    Rgb drawn;  // at (2, 2), inside every target
  };
  const Case cases[] = {
      {"STRETCHDIBITS claiming 16384 x 16384 in 4 bytes",
       StretchDiBitsOf(Rgb24Dib(16384, 16384, 4), 16384, 16384, 1, 1, 4, 4), kGrey},
      {"BITBLT claiming 16384 x 16384 in 4 bytes", BitBltOf(Rgb24Dib(16384, 16384, 4), 1, 1, 4, 4),
       kGrey},
      {"SETDIBITSTODEVICE of 16384 scan lines in 4 bytes",
       SetDiBitsToDeviceOf(Rgb24Dib(16384, 16384, 4), 16384, 1, 1, 4, 4), kGrey},
      {"2 x 2 without its last row", StretchDiBitsOf(Rgb24Dib(2, 2, 8), 2, 2, 1, 1, 4, 4), kGrey},
      {"2 x 2 whose last row lacks only its padding",
       StretchDiBitsOf(Rgb24Dib(2, 2, 14), 2, 2, 1, 1, 4, 4), kBlack},
      {"RLE8 of 16 x 16 that ends at once", StretchDiBitsOf(RedRle8Dib(16, 16), 16, 16, 1, 1, 4, 4),
       red},
      {"pattern brush claiming 16384 x 16384 in 4 bytes", patternFill(Rgb24Dib(16384, 16384, 4)),
       kGrey},
      {"pattern brush claiming 1024 x 1024 in 4 bytes", patternFill(Rgb24Dib(1024, 1024, 4)),
       kGrey},
      {"pattern brush of RLE8 that ends at once", patternFill(RedRle8Dib(8, 8)), red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    b.Raw(c.records).Select(kBlackPen).Line(0, 8, 10, 8);
    const Raster r = PlayOnGrey(b);
    ExpectPixels(r, {{2, 2, c.drawn}, {0, 0, kGrey}, {0, 8, kBlack}, {9, 8, kBlack}});
  }
}

// Every bitmap decoded is paid for by its pixels, however small the part
// drawn and wherever it lands. RLE bitmaps of 1024 x 1024 pixels in a few
// bytes each, drawn onto one pixel or made into brushes: on a 10 x 10
// picture the budget of 2^26 units pays for some 64 of them, and play stops
// at the first that would pass it. It pays for no bitmap of 8192 x 8200,
// which stops play before it is decoded.
TEST(EmfLimits, DecodedBitmapsArePaidForByTheirPixels) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> record;
    int count;
    Rgb lastLine;
  };
  const Dib big = RedRle8Dib(1024, 1024);
  const Case cases[] = {
      {"40 stretches onto one pixel", StretchDiBitsOf(big, 1024, 1024, 0, 0, 1, 1), 40, kBlack},
      {"80 stretches onto one pixel", StretchDiBitsOf(big, 1024, 1024, 0, 0, 1, 1), 80, kWhite},
      {"80 blits of a one-pixel corner", BitBltOf(big, 0, 0, 1, 1), 80, kWhite},
      {"80 scan-line copies of the whole bitmap", SetDiBitsToDeviceOf(big, 1024, 0, 0, 1, 1), 80,
       kWhite},
      {"80 pattern brushes", PatternBrushOf(big, 1), 80, kWhite},
      {"a stretch of 8192 x 8200 onto one pixel",
       StretchDiBitsOf(RedRle8Dib(8192, 8200), 8192, 8200, 0, 0, 1, 1), 1, kWhite},
      {"a blit of 8192 x 8200 onto one pixel", BitBltOf(RedRle8Dib(8192, 8200), 0, 0, 1, 1), 1,
       kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(10, 10);
    for (int i = 0; i < c.count; ++i) b.Raw(c.record);
    b.Line(0, 5, 10, 5);
    Raster working;
    ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
    EXPECT_EQ(working.pixel(9, 5), c.lastLine);
  }
}

// The rasters that bitmaps and patterns need are counted before they are
// made and kept within a quarter of a gigabyte: a record that would pass it
// draws nothing and play goes on. A stretch makes no raster of its
// destination's size. (A comment of 16 KB pays for the work, so that only
// the memory cap stands in the way.)
TEST(EmfLimits, RastersBeyondTheMemoryCapAreNotMade) {
  const Rgb red{255, 0, 0};
  const Dib wide = RedRle8Dib(5000, 4500);  // 67.5 MB decoded
  std::vector<std::uint8_t> mergeCopyOfPart =
      StretchDiBitsOf(wide, 4999, 4500, 5, 1, -4, 4);  // mirrored
  EmfBuilder::Put(mergeCopyOfPart, 68, 0x00C000CA);    // MERGECOPY
  struct Case {
    const char* name;
    std::vector<std::uint8_t> records;
    Rgb drawn;  // at (2, 2)
  };
  const Case cases[] = {
      {"RLE8 of 16384 x 16384: 805 MB decoded",
       StretchDiBitsOf(RedRle8Dib(16384, 16384), 16384, 16384, 1, 1, 4, 4), kGrey},
      {"MERGECOPY of a part, mirrored: 67.5 MB decoded, 292 MB in all", mergeCopyOfPart, kGrey},
      {"the same bitmap whole, mirrored: 135 MB in all",
       StretchDiBitsOf(wide, 5000, 4500, 5, 1, -4, 4), red},
      {"2 x 2 pixels stretched over 2^27 x 2^27",
       StretchDiBitsOf(RedRle8Dib(2, 2), 2, 2, -(1 << 26), -(1 << 26), 1 << 27, 1 << 27), red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(1000, 1000);
    b.Raw(Comment(16384)).Raw(c.records).Select(kBlackPen).Line(0, 500, 1000, 500);
    Raster working = Filled(1000, 1000, kGrey);
    ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
    ExpectPixels(working, {{2, 2, c.drawn}, {0, 500, kBlack}, {999, 500, kBlack}});
  }
}

// Brushes keep their patterns until play ends, so the patterns made count
// against the memory cap together. Of 70 patterns of 1024 x 1024 pixels,
// 4 MB each, the first 63 fit beside the 3 MB bitmap each one is decoded
// from; the brushes made after them are hollow. (A comment of 16 KB pays
// for decoding them.)
TEST(EmfLimits, PatternsKeptTogetherStayWithinTheMemoryCap) {
  const Rgb red{255, 0, 0};
  EmfBuilder b(1000, 1000, 80);
  b.Raw(Comment(16384));
  for (std::uint32_t slot = 1; slot <= 70; ++slot) {
    b.Raw(PatternBrushOf(RedRle8Dib(1024, 1024), slot));
  }
  b.Select(kNullPen);
  const std::uint32_t brushes[] = {1, 63, 64, 70};
  for (int i = 0; i < 4; ++i) {
    b.Select(brushes[i])
        .Record(kRectangle, {EmfBuilder::U(10 * i), 0, EmfBuilder::U(10 * i + 6), 6});
  }
  Raster working = Filled(1000, 1000, kGrey);
  ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
  ExpectPixels(working, {{2, 2, red}, {12, 2, red}, {22, 2, kGrey}, {32, 2, kGrey}});
}

// Brushes keep their patterns until play ends, so the patterns made count
// against the memory cap with every later record's rasters: after ten
// patterns of 4 MB, a bitmap of 218 MB, within the cap on its own, is not
// decoded, and the brushes still paint.
TEST(EmfLimits, PatternsKeptCountAgainstTheMemoryCap) {
  const Rgb red{255, 0, 0};
  EmfBuilder b(100, 100, 16);
  for (std::uint32_t slot = 1; slot <= 10; ++slot) {
    b.Raw(PatternBrushOf(RedRle8Dib(1024, 1024), slot));
  }
  b.Raw(StretchDiBitsOf(RedRle8Dib(8192, 9300), 8192, 9300, 1, 1, 4, 4))
      .Select(kNullPen)
      .Select(10)
      .Record(kRectangle, {10, 0, 16, 6});
  Raster working = Filled(100, 100, kGrey);
  ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
  ExpectPixels(working, {{2, 2, kGrey}, {12, 2, red}});
}

// The page's size is the header's claim: a small file may cover its page a
// few times, but beyond that its work grows with its size, not the page's.
// Fills of a 2000 x 2000 page cost some 6 M units each (area and edges); the
// page alone would allow 180 of them.
TEST(EmfLimits, WorkGrowsWithTheFileNotTheClaimedPage) {
  struct Case {
    const char* name;
    int fills;
    std::uint32_t commentBytes;  // a GDICOMMENT the player skips, for size
    Rgb lastLine;
  };
  const Case cases[] = {
      {"10 fills from a file of 0.4 KB", 10, 0, kBlack},
      {"40 fills from a file of 1 KB", 40, 0, kWhite},
      {"40 fills from a file of 100 KB", 40, 100000, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder b(2000, 2000);
    b.Raw(Comment(c.commentBytes)).Select(kNullPen).Select(kWhiteBrush);
    for (int i = 0; i < c.fills; ++i) b.Record(kRectangle, {0, 0, 2001, 2001});
    b.Select(kBlackPen).Line(0, 1000, 2000, 1000);
    Raster working;
    ASSERT_TRUE(LoadEmf(b.Build(), working).ok);
    EXPECT_EQ(working.pixel(1900, 1000), c.lastLine);
  }
}

// Kept cases of attacks on the bitmap records and the budget: each loads,
// and what the attack claimed is not drawn. The bitmaps claim 2^28 pixels
// (or 2^20 for the brushes) over 4 bytes; the 300 fills of a 16384 x 16384
// page are paid for by a file of 7 KB.
TEST(EmfLimits, KeptAttacksLoadWithinTheLimits) {
  struct Case {
    const char* file;
    int width, height;
    Rgb topLeft;
  };
  const Case cases[] = {
      {"stretchdibits-2000-each-claiming-16384x16384-in-4-bytes-timeout.emf", 100, 100, kWhite},
      {"stretchdibits-200-each-claiming-16384x16384-in-4-bytes-slow.emf", 100, 100, kWhite},
      {"dib-pattern-brushes-1000-each-claiming-1024x1024-in-4-bytes-slow.emf", 100, 100, kWhite},
      {"rectangle-300-fills-of-a-16384x16384-page-from-7-kb-slow.emf", 16384, 16384, kBlack},
      {"stretchdibits-mergecopy-mirrored-16384x16384-on-its-page-3-gb.emf", 16384, 16384, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Raster working;
    const auto result = LoadEmf(ReadFile(kRegressionDir + c.file), working);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(working.width(), c.width);
    ASSERT_EQ(working.height(), c.height);
    EXPECT_EQ(working.pixel(0, 0), c.topLeft);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Text needs Qt's font database, which needs a GUI application object.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
