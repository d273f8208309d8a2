// Windows bitmap reader: the BMP Suite against its reference renderings,
// damaged files, and hand-built headers and pixel streams.
#include "picture/bmp_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "picture/dib.h"
#include "picture/raster.h"

// Records the largest single allocation, so tests can show that an absurd
// header is refused before any pixel memory is requested.
namespace {
// Largest size passed to the replaced global operator new since it was last reset to zero. A test
// sets it to zero, makes one call, then reads it, so only allocations made in between count.
std::atomic<std::size_t> gLargestAllocation{0};
}  // namespace

// Keeps the running maximum without a lock. On failure compare_exchange_weak reloads `seen` with
// the current value, so the loop ends once another thread has stored something at least as large.
// A request for 0 bytes asks malloc for 1, so each call still gets its own non-null block. Failure
// throws bad_alloc, as global new must. The default array form of new calls this one, so array
// allocations are recorded too.
void* operator new(std::size_t size) {
  std::size_t seen = gLargestAllocation.load();
  while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both the unsized and sized deletes hand memory back to free, matching the malloc in the replaced
// new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using picture::LoadBmp;
using picture::Raster;
using picture::Rgb;

// The fixture root comes from a preprocessor string. Loose files sit under its bmp folder, and the
// BMP Suite sits in the versioned folder below.
const std::string kBmpDir = std::string(DOTRELIEF_FIXTURES) + "/bmp/";
const std::string kSuiteDir = kBmpDir + "bmpsuite-2.8/";

// Reads the whole file as bytes. If the file cannot be opened, the expectation is recorded as a
// failure and the stream yields nothing, so the reader is handed an empty vector rather than the
// test crashing.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 1 x 1 raster of an unusual colour that a failed load must leave alone.
Raster Sentinel() {
  Raster r(1, 1);
  r.setPixel(0, 0, Rgb{1, 2, 3});
  return r;
}

// int{...} widens each byte channel so the stream prints it as a number rather than as a
// character, e.g. "(10,20,30)".
std::string Show(Rgb c) {
  std::ostringstream s;
  s << '(' << int{c.r} << ',' << int{c.g} << ',' << int{c.b} << ')';
  return s.str();
}

// --- The BMP Suite against its references ----------------------------------

enum class Expect { Exact, Near, Fails };

// One suite file and the outcome expected of it. MatchesReference reads only tolerance and
// swapRedGreen, so Exact and Near differ only in the tolerance given.
struct SuiteCase {
  const char* file;  // inside the suite folder
  // Fails means LoadBmp must report an error and leave the sentinel raster untouched; the other
  // two values require a successful load that matches a reference.
  Expect expect;
  // Where the reference pixels were made from the raw file with rounding other
  // than ours, each channel may differ by this much; white stays exact.
  int tolerance = 0;
  // The file's pixels are the reference with red and green swapped; only its
  // ICC profile (ignored, as colour management is) swaps them back.
  bool swapRedGreen = false;
};

// Must name exactly the files the suite's reference map lists, apart from "b/" files that have no
// reference; TableCoversEveryFileWithAReference enforces this.
const SuiteCase kSuite[] = {
    {"g/pal1.bmp", Expect::Exact},
    {"g/pal1wb.bmp", Expect::Exact},
    {"g/pal1bg.bmp", Expect::Exact},
    {"g/pal4.bmp", Expect::Exact},
    {"g/pal4gs.bmp", Expect::Exact},
    {"g/pal4rle.bmp", Expect::Exact},
    {"g/pal8.bmp", Expect::Exact},
    {"g/pal8-0.bmp", Expect::Exact},
    {"g/pal8gs.bmp", Expect::Exact},
    {"g/pal8rle.bmp", Expect::Exact},
    {"g/pal8w126.bmp", Expect::Exact},
    {"g/pal8w125.bmp", Expect::Exact},
    {"g/pal8w124.bmp", Expect::Exact},
    {"g/pal8topdown.bmp", Expect::Exact},
    {"g/pal8nonsquare.bmp", Expect::Exact},
    {"g/pal8os2.bmp", Expect::Exact},
    {"g/pal8v4.bmp", Expect::Exact},
    {"g/pal8v5.bmp", Expect::Exact},
    {"g/rgb16.bmp", Expect::Exact},
    {"g/rgb16bfdef.bmp", Expect::Exact},
    {"g/rgb16-565.bmp", Expect::Exact},
    {"g/rgb16-565pal.bmp", Expect::Exact},
    {"g/rgb24.bmp", Expect::Exact},
    {"g/rgb24pal.bmp", Expect::Exact},
    {"g/rgb32.bmp", Expect::Exact},
    {"g/rgb32bfdef.bmp", Expect::Exact},
    {"g/rgb32bf.bmp", Expect::Exact},
    {"q/pal1p1.bmp", Expect::Exact},
    {"q/pal2.bmp", Expect::Fails},
    {"q/pal2color.bmp", Expect::Fails},
    {"q/pal4rletrns.bmp", Expect::Exact},
    {"q/pal4rlecut.bmp", Expect::Exact},
    {"q/pal8rletrns.bmp", Expect::Exact},
    {"q/pal8rlecut.bmp", Expect::Exact},
    {"q/pal8offs.bmp", Expect::Exact},
    {"q/pal8oversizepal.bmp", Expect::Exact},
    {"q/pal8os2-sz.bmp", Expect::Exact},
    {"q/pal8os2-hs.bmp", Expect::Exact},
    {"q/pal8os2sp.bmp", Expect::Exact},
    {"q/pal8os2v2.bmp", Expect::Exact},
    {"q/pal8os2v2-16.bmp", Expect::Fails},
    {"q/pal8os2v2-sz.bmp", Expect::Exact},
    {"q/pal8os2v2-40sz.bmp", Expect::Exact},
    {"q/rgb24rle24.bmp", Expect::Fails},
    {"q/pal1huffmsb.bmp", Expect::Fails},
    {"q/rgb16faketrns.bmp", Expect::Exact},
    {"q/rgb16-231.bmp", Expect::Exact},
    {"q/rgb16-3103.bmp", Expect::Exact},
    {"q/rgba16-4444.bmp", Expect::Exact},
    {"q/rgba16-5551.bmp", Expect::Exact},
    {"q/rgba16-1924.bmp", Expect::Exact},
    {"q/rgb24largepal.bmp", Expect::Exact},
    {"q/rgb24prof.bmp", Expect::Exact},
    {"q/rgb24prof2.bmp", Expect::Exact, 0, true},
    {"q/rgb24lprof.bmp", Expect::Exact},
    {"q/rgb24jpeg.bmp", Expect::Fails},
    {"q/rgb24png.bmp", Expect::Fails},
    {"q/rgb32h52.bmp", Expect::Exact},
    {"q/rgb32-xbgr.bmp", Expect::Exact},
    {"q/rgb32fakealpha.bmp", Expect::Exact},
    {"q/rgb32-111110.bmp", Expect::Near, 1},
    {"q/rgb32-7187.bmp", Expect::Exact},
    {"q/rgba32-1.bmp", Expect::Exact},
    {"q/rgba32-2.bmp", Expect::Exact},
    {"q/rgba32-1010102.bmp", Expect::Exact},
    {"q/rgba32-81284.bmp", Expect::Exact},
    {"q/rgba32-61754.bmp", Expect::Exact},
    {"q/rgba32abf.bmp", Expect::Exact},
    {"q/rgba32h56.bmp", Expect::Exact},
    {"q/rgba64.bmp", Expect::Fails},
    {"x/ba-bm.bmp", Expect::Fails},
    // Listed as bad only because blue gets no bits; it has a reference.
    {"b/rgb16-880.bmp", Expect::Exact},
};

// reference-map.csv: "bmp,reference_images_any_of", the references separated
// by blanks.
std::vector<std::pair<std::string, std::vector<std::string>>> ReadReferenceMap() {
  // The first line holds the column names and is skipped. Lines without a comma are dropped. The
  // part after the comma is split on whitespace, so "a.bmp,x.png y.png" becomes {"a.bmp",
  // {"x.png", "y.png"}}, and "a.bmp," gives an empty list.
  std::ifstream in(kSuiteDir + "reference-map.csv");
  EXPECT_TRUE(in) << "cannot open reference-map.csv";
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    std::vector<std::string> refs;
    std::istringstream list(line.substr(comma + 1));
    for (std::string ref; list >> ref;) refs.push_back(ref);
    rows.emplace_back(line.substr(0, comma), refs);
  }
  return rows;
}

// Compares every reference pixel that is defined (alpha above 0).
testing::AssertionResult MatchesReference(const Raster& got, const QImage& reference,
                                          const SuiteCase& c) {
  // Checking the size first keeps the pixel loops below from indexing past either image.
  if (got.width() != reference.width() || got.height() != reference.height())
    return testing::AssertionFailure()
           << "size " << got.width() << "x" << got.height() << ", reference " << reference.width()
           << "x" << reference.height();
  int differing = 0;
  std::string first;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const QRgb q = reference.pixel(x, y);
      // A reference pixel with alpha 0 has no defined colour, so any result is accepted there.
      if (qAlpha(q) == 0) continue;
      Rgb want{static_cast<std::uint8_t>(qRed(q)), static_cast<std::uint8_t>(qGreen(q)),
               static_cast<std::uint8_t>(qBlue(q))};
      // Applied to the reference value so that it lines up with what the file's raw pixels decode
      // to.
      if (c.swapRedGreen) std::swap(want.r, want.g);
      const Rgb have = got.pixel(x, y);
      // White must match exactly even where a tolerance is allowed, so full-scale channels must
      // expand to 255 and not 254.
      const bool white = want == picture::kWhite;
      const int tolerance = white ? 0 : c.tolerance;
      // The channels are promoted to int before subtracting, so the difference can be negative and
      // abs is meaningful. With tolerance 1 and a wanted 127, a 128 passes and a 129 does not.
      const bool near = std::abs(have.r - want.r) <= tolerance &&
                        std::abs(have.g - want.g) <= tolerance &&
                        std::abs(have.b - want.b) <= tolerance;
      // Only the first mismatch is described; counting carries on so the message gives the total.
      if (!near && differing++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + Show(have) +
                ", reference " + Show(want);
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differing << " pixels differ, first " << first;
}

// Files outside "b/" are expected in the table whether or not they have a reference. A "b/" file
// is expected only when the map gives it one.
TEST(BmpSuite, TableCoversEveryFileWithAReference) {
  std::set<std::string> listed;
  for (const SuiteCase& c : kSuite) listed.insert(c.file);
  std::set<std::string> mapped;
  for (const auto& [file, refs] : ReadReferenceMap())
    if (file.rfind("b/", 0) != 0 || !refs.empty()) mapped.insert(file);
  EXPECT_EQ(listed, mapped);
  EXPECT_EQ(mapped.size(), 72u);
}

// Each failing case must leave the sentinel and give a reason. Each loading case must match at
// least one of its listed reference images.
TEST(BmpSuite, SupportedFilesMatchAReferenceAndOthersFail) {
  std::map<std::string, std::vector<std::string>> refsOf;
  for (auto& [file, refs] : ReadReferenceMap()) refsOf[file] = refs;
  for (const SuiteCase& c : kSuite) {
    SCOPED_TRACE(c.file);
    Raster working = Sentinel();
    const picture::LoadResult result = LoadBmp(ReadFile(kSuiteDir + c.file), working);
    if (c.expect == Expect::Fails) {
      EXPECT_FALSE(result.ok);
      EXPECT_FALSE(result.error.empty());
      EXPECT_EQ(working, Sentinel());
      continue;
    }
    // An ASSERT here returns from the whole test, so the first unexpected failure stops the
    // remaining suite files from being checked.
    ASSERT_TRUE(result.ok) << result.error;
    // operator[] inserts an empty list for a file the map lacks, which this assertion then
    // reports.
    ASSERT_FALSE(refsOf[c.file].empty());
    // Any one of the listed references may match; report them all otherwise.
    std::string failures;
    bool matched = false;
    for (const std::string& ref : refsOf[c.file]) {
      // Converting to ARGB32 gives every reference, whatever its stored format, a pixel() value
      // from which qAlpha and the colour channels can be read directly.
      const QImage image = QImage(QString::fromStdString(kSuiteDir + "reference/" + ref))
                               .convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(image.isNull()) << ref;
      const testing::AssertionResult match = MatchesReference(working, image, c);
      if (match) {
        matched = true;
        break;
      }
      // Kept only for the report; the loop stops at the first reference that matches.
      failures += ref + ": " + match.message() + "; ";
    }
    EXPECT_TRUE(matched) << failures;
  }
}

// Pixels an RLE stream skips show colour-table entry 0, which is what the
// suite's "-0" renderings show; those have no undefined pixels at all.
TEST(BmpSuite, RleSkippedPixelsShowColourZero) {
  // The four RLE files and their "-0" renderings, whose skipped pixels are drawn in colour-table
  // entry 0.
  const std::pair<const char*, const char*> kCases[] = {
      {"q/pal4rletrns.bmp", "pal4rletrns-0.png"},
      {"q/pal4rlecut.bmp", "pal4rlecut-0.png"},
      {"q/pal8rletrns.bmp", "pal8rletrns-0.png"},
      {"q/pal8rlecut.bmp", "pal8rlecut-0.png"},
  };
  for (const auto& [file, ref] : kCases) {
    SCOPED_TRACE(file);
    Raster working;
    ASSERT_TRUE(LoadBmp(ReadFile(kSuiteDir + file), working).ok);
    const QImage image = QImage(QString::fromStdString(kSuiteDir + "reference/" + ref))
                             .convertToFormat(QImage::Format_ARGB32);
    // A case made here has tolerance 0 and no swap, so the match must be exact.
    EXPECT_TRUE(MatchesReference(working, image, SuiteCase{file, Expect::Exact}));
  }
}

// Each OS/2 core-header file must decode to the same raster as the Windows file beside it. The
// width check keeps two equal but wrongly sized results from passing.
TEST(BmpOs2, CoreHeaderFilesEqualTheirWindowsOriginals) {
  const std::pair<const char*, const char*> kCases[] = {
      {"os2/os2_pal1.bmp", "bmpsuite-2.8/g/pal1.bmp"},
      {"os2/os2_pal4.bmp", "bmpsuite-2.8/g/pal4.bmp"},
      {"os2/os2_pal8.bmp", "bmpsuite-2.8/g/pal8.bmp"},
      {"os2/os2_rgb24.bmp", "bmpsuite-2.8/g/rgb24.bmp"},
  };
  for (const auto& [os2, original] : kCases) {
    SCOPED_TRACE(os2);
    Raster fromOs2;
    Raster fromOriginal;
    ASSERT_TRUE(LoadBmp(ReadFile(kBmpDir + os2), fromOs2).ok);
    ASSERT_TRUE(LoadBmp(ReadFile(kBmpDir + original), fromOriginal).ok);
    EXPECT_EQ(fromOs2.width(), 127);
    EXPECT_EQ(fromOs2, fromOriginal);
  }
}

// --- Damaged and foreign files -------------------------------------------

struct DamagedCase {
  // Relative to kBmpDir, which holds both the suite folder and the other folder.
  const char* file;  // inside tests/fixtures/bmp
  bool loads;
  // Width and height are compared only when loads is true.
  int width = 0;
  int height = 0;
};

// Each file either loads at the listed size or fails with a reason.
const DamagedCase kDamaged[] = {
    {"bmpsuite-2.8/b/badbitcount.bmp", false},
    {"bmpsuite-2.8/b/badbitssize.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/baddens1.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/baddens2.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badfilesize.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badheadersize.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badpalettesize.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badplanes.bmp", false},
    {"bmpsuite-2.8/b/badrle.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badrle4.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badrle4bis.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badrle4ter.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badrlebis.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badrleter.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/badwidth.bmp", false},
    {"bmpsuite-2.8/b/pal8badindex.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/reallybig.bmp", false},
    {"bmpsuite-2.8/b/rgb16-880.bmp", true, 127, 64},
    {"bmpsuite-2.8/b/rletopdown.bmp", false},
    {"bmpsuite-2.8/b/shortfile.bmp", true, 127, 64},
    {"other/jpeg_content_named.bmp", false},
    {"other/ljt_shira_bird8.bmp", true, 192, 144},
    {"other/pillow_hopper.bmp", true, 128, 128},
    {"other/pillow_hopper_rle8.bmp", true, 128, 128},
    {"other/pillow_hopper_rle8_grayscale.bmp", true, 256, 10},
    {"other/pillow_hopper_rle8_row_overflow.bmp", true, 128, 128},
    {"other/pillow_l2rgb_read.bmp", false},
    {"other/pillow_mmap_error.bmp", true, 127, 64},
};

// A file that fails must leave the sentinel pixel exactly as it was, showing that the reader
// writes into the caller's raster only on success.
TEST(BmpDamaged, EachFileLoadsOrFailsCleanly) {
  for (const DamagedCase& c : kDamaged) {
    SCOPED_TRACE(c.file);
    Raster working = Sentinel();
    const picture::LoadResult result = LoadBmp(ReadFile(kBmpDir + c.file), working);
    EXPECT_EQ(result.ok, c.loads) << result.error;
    if (c.loads) {
      EXPECT_EQ(working.width(), c.width);
      EXPECT_EQ(working.height(), c.height);
    } else {
      EXPECT_FALSE(result.error.empty());
      EXPECT_EQ(working, Sentinel());
    }
  }
}

TEST(BmpDamaged, AbsurdSizesFailBeforeAllocating) {
  // These two files declare sizes far too large to decode, and the reader must refuse them from
  // the header alone.
  for (const char* file : {"bmpsuite-2.8/b/reallybig.bmp", "other/pillow_l2rgb_read.bmp"}) {
    SCOPED_TRACE(file);
    // The file is read, and the raster constructed, before the counter is reset, so neither of
    // those allocations counts.
    const std::vector<std::uint8_t> bytes = ReadFile(kBmpDir + file);
    Raster working;
    gLargestAllocation = 0;
    const picture::LoadResult result = LoadBmp(bytes, working);
    // Copied before any assertion runs, because the test framework may allocate while reporting.
    // Staying under 4096 bytes shows that no pixel buffer was requested.
    const std::size_t largest = gLargestAllocation;
    EXPECT_FALSE(result.ok);
    EXPECT_LT(largest, 4096u);
  }
}

// The arithmetic behind the shortfile case: 211 bytes is 13 full rows of 16 plus 3 bytes. At one
// bit per pixel those 3 bytes are 24 pixels. Rows are stored bottom up, so y = 51..63 are whole
// and y = 50 keeps x < 24.
TEST(BmpDamaged, TruncatedPixelDataKeepsTheRowsRead) {
  // shortfile is g/pal1 cut 211 bytes into its 16-byte rows: the 13 bottom
  // rows and 24 pixels of the next are there; the rest is entry 0 (black).
  Raster cut;
  Raster whole;
  ASSERT_TRUE(LoadBmp(ReadFile(kSuiteDir + "b/shortfile.bmp"), cut).ok);
  ASSERT_TRUE(LoadBmp(ReadFile(kSuiteDir + "g/pal1.bmp"), whole).ok);
  for (int y = 0; y < 64; ++y) {
    // For example, y = 50 and x = 30 must be black, while y = 50 and x = 23 must match the uncut
    // file.
    const int kept = y >= 51 ? 127 : y == 50 ? 24 : 0;
    for (int x = 0; x < 127; ++x) {
      const Rgb want = x < kept ? whole.pixel(x, y) : Rgb{0, 0, 0};
      ASSERT_EQ(cut.pixel(x, y), want) << "at " << x << "," << y;
    }
  }
}

// Indices at or past the table's size must decode as black rather than reading beyond the table.
TEST(BmpDamaged, IndicesPastTheColourTableAreBlack) {
  // pal8badindex has 101 colours; these indices were read from its bytes.
  Raster working;
  ASSERT_TRUE(LoadBmp(ReadFile(kSuiteDir + "b/pal8badindex.bmp"), working).ok);
  EXPECT_EQ(working.pixel(0, 0), (Rgb{0xFF, 0x00, 0x00}));    // index 6
  EXPECT_EQ(working.pixel(12, 63), (Rgb{0x00, 0x55, 0x66}));  // index 97
  EXPECT_EQ(working.pixel(13, 63), (Rgb{0, 0, 0}));           // index 103
  EXPECT_EQ(working.pixel(126, 0), (Rgb{0, 0, 0}));           // index 196
}

// Equality with the undamaged file shows that the overlong runs are clipped at the row end and do
// not spill into the next row.
TEST(BmpDamaged, RunsPastTheRowEndAreClippedNotWrapped) {
  // The damaged file differs from the good one only in three runs stretched
  // to 255 pixels at the ends of rows; clipping them restores the picture.
  Raster damaged;
  Raster good;
  ASSERT_TRUE(LoadBmp(ReadFile(kBmpDir + "other/pillow_hopper_rle8_row_overflow.bmp"), damaged).ok);
  ASSERT_TRUE(LoadBmp(ReadFile(kBmpDir + "other/pillow_hopper_rle8.bmp"), good).ok);
  EXPECT_EQ(damaged, good);
}

// Only a loose bound is checked, because the RLE8 version is a reduced-colour copy of the same
// photo.
TEST(BmpRle, RealPhotoMatchesItsUncompressedOriginal) {
  // The RLE8 file holds the same photo reduced to 256 colours, so it stays
  // close to the 24-bit original without being equal.
  Raster rle;
  Raster original;
  ASSERT_TRUE(LoadBmp(ReadFile(kBmpDir + "other/pillow_hopper_rle8.bmp"), rle).ok);
  ASSERT_TRUE(LoadBmp(ReadFile(kBmpDir + "other/pillow_hopper.bmp"), original).ok);
  ASSERT_EQ(rle.width(), original.width());
  ASSERT_EQ(rle.height(), original.height());
  // A long long keeps the sum of every channel difference from overflowing.
  long long total = 0;
  for (int y = 0; y < rle.height(); ++y)
    for (int x = 0; x < rle.width(); ++x) {
      const Rgb a = rle.pixel(x, y);
      const Rgb b = original.pixel(x, y);
      total += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  // The divisor is the number of channel samples in the 128 x 128 photo, so the bound is a mean
  // difference below 12 per channel.
  EXPECT_LT(static_cast<double>(total) / (128.0 * 128.0 * 3.0), 12.0);
}

// --- Hand-built files -----------------------------------------------------

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// For example, 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BMP file written field by field, so that each case states exactly the
// header it feeds the reader.
struct Bmp {
  std::string magic = "BM";
  std::uint32_t headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 8;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint32_t> masks;    // inside a header of 52 bytes or more, else after it
  std::vector<std::uint32_t> colours;  // 0xRRGGBB; RGBTRIPLEs for a 12-byte header
  std::vector<std::uint8_t> pixels;
  // When set, this value goes into the file header as given, even if it points into the headers or
  // past the end.
  std::optional<std::uint32_t> offBits;  // default: right after the colours
  // The file header still records the full, uncut size.
  std::size_t keep = SIZE_MAX;           // cut the file to this many bytes

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> info;
    Put32(info, headerSize);
    // A 12-byte core header has 16-bit width and height and no compression field.
    if (headerSize == 12) {
      Put16(info, static_cast<std::uint32_t>(width));
      Put16(info, static_cast<std::uint32_t>(height));
      Put16(info, planes);
      Put16(info, bitCount);
    } else {
      Put32(info, static_cast<std::uint32_t>(width));
      Put32(info, static_cast<std::uint32_t>(height));
      Put16(info, planes);
      Put16(info, bitCount);
      Put32(info, compression);
      // Three zero fields: image size and the two resolutions.
      for (int i = 0; i < 3; ++i) Put32(info, 0);  // image size, resolution
      Put32(info, coloursUsed);
      Put32(info, 0);  // important colours
      // Masks are written inside the header only when it is at least 52 bytes long: 3 masks fill
      // 52 bytes and 4 fill 56.
      if (headerSize >= 52)
        for (std::uint32_t m : masks) Put32(info, m);
      // The header is first padded with zeros up to headerSize and then cut to it. A header size
      // of 16 or 39 therefore writes only that many bytes, and a 64-byte header with no masks is
      // zero-padded from 40.
      info.resize(std::max<std::size_t>(info.size(), headerSize), 0);
      info.resize(headerSize);
      // With a header shorter than 52 bytes, masks follow it. A 40-byte header with three masks
      // makes 52 bytes before the colour table.
      if (headerSize < 52)
        for (std::uint32_t m : masks) Put32(info, m);
    }
    // An entry 0xRRGGBB is written blue first. Core headers use 3-byte entries, while others add a
    // zero fourth byte.
    for (std::uint32_t c : colours) {
      info.push_back(static_cast<std::uint8_t>(c));
      info.push_back(static_cast<std::uint8_t>(c >> 8));
      info.push_back(static_cast<std::uint8_t>(c >> 16));
      if (headerSize != 12) info.push_back(0);
    }
    // By default the pixels start right after the headers, masks and colour table. For the 8-bit
    // case below that is 14 + 40 + 16 = 70.
    const std::uint32_t offset = offBits.value_or(static_cast<std::uint32_t>(14 + info.size()));
    std::vector<std::uint8_t> file(magic.begin(), magic.end());
    Put32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    // The cut is made last, so the header fields still describe the whole file.
    if (file.size() > keep) file.resize(keep);
    return file;
  }
};

// Starts from the default 2 x 2, 8-bit, 40-byte layout and lets the lambda change only what a case
// needs.
template <typename Change>
Bmp Make(Change change) {
  Bmp b;
  change(b);
  return b;
}

struct PixelCheck {
  int x;
  int y;
  Rgb colour;
};

struct BuiltCase {
  const char* name;
  Bmp bmp;
  bool loads;
  // An empty part matches any reason, because std::string::find of "" returns 0.
  const char* errorPart = "";        // a failure's reason contains this
  // A loading case must list every pixel; the test asserts the count is width x height.
  std::vector<PixelCheck> pixels{};  // for a load: every pixel, row by row
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
// Entry 0x0A141E decodes to r 10, g 20, b 30, a colour no other path yields. A pixel showing it
// must therefore have come from entry 0.
constexpr Rgb kGrey{10, 20, 30};  // colour-table entry 0 where it matters

std::vector<BuiltCase> BuiltCases() {
  // Rows are padded to 4 bytes and stored bottom up. The first row {2, 3} is y = 1, giving blue
  // and white, and {0, 1} is y = 0, giving red and green.
  const Bmp pal8 = Make([](Bmp& b) {
    b.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    b.pixels = {2, 3, 0, 0, 0, 1, 0, 0};
  });
  const std::vector<PixelCheck> pal8Pixels{
      {0, 0, kRed}, {1, 0, kGreen}, {0, 1, kBlue}, {1, 1, kWhite}};
  // Takes the Bmp by value, so each variant changes a copy and pal8 itself stays as built.
  auto with = [](Bmp b, auto change) {
    change(b);
    return b;
  };
  // In OffsetAtTheEnd, 14 + 40 + 16 + 8 = 78 is exactly the file length, so the offset leaves zero
  // pixel bytes. Compression values follow the BMP format: 1 is RLE8, 2 is RLE4, 3 is bit fields,
  // 4 is JPEG and 6 is bit fields with alpha.
  return {
      // Failures: header and layout.
      {"EmptyFile", with(pal8, [](Bmp& b) { b.keep = 0; }), false, "BM"},
      {"ShorterThanFileHeader", with(pal8, [](Bmp& b) { b.keep = 10; }), false, "truncated"},
      {"MagicBA", with(pal8, [](Bmp& b) { b.magic = "BA"; }), false, "BM"},
      {"CutInsideInfoHeader", with(pal8, [](Bmp& b) { b.keep = 30; }), false, "past the end"},
      {"OffsetInsideInfoHeader", with(pal8, [](Bmp& b) { b.offBits = 30; }), false, "truncated"},
      {"OffsetInsideFileHeader", with(pal8, [](Bmp& b) { b.offBits = 10; }), false, "file header"},
      {"OffsetPastTheEnd", with(pal8, [](Bmp& b) { b.offBits = 1000; }), false, "past the end"},
      {"OffsetAtTheEnd", with(pal8, [](Bmp& b) { b.offBits = 14 + 40 + 16 + 8; }), false,
       "past the end"},
      {"TwoPlanes", with(pal8, [](Bmp& b) { b.planes = 2; }), false, "planes"},
      {"ZeroPlanes", with(pal8, [](Bmp& b) { b.planes = 0; }), false, "planes"},
      {"HeaderOf16Bytes", with(pal8, [](Bmp& b) { b.headerSize = 16; }), false, "header size"},
      {"HeaderOf39Bytes", with(pal8, [](Bmp& b) { b.headerSize = 39; }), false, "header size"},
      {"ZeroWidth", with(pal8, [](Bmp& b) { b.width = 0; }), false, "size"},
      {"NegativeWidth", with(pal8, [](Bmp& b) { b.width = -2; }), false, "size"},
      {"ZeroHeight", with(pal8, [](Bmp& b) { b.height = 0; }), false, "size"},
      {"Huge65536Square", with(pal8, [](Bmp& b) { b.width = b.height = 65536; }), false,
       "too large"},
      {"OnePixelPastTheCap",
       with(pal8,
            [](Bmp& b) {
              // Only the width exceeds 16384, and only by one; the height stays at 16384.
              b.width = 16385;
              b.height = 16384;
            }),
       false, "too large"},
      {"HeightMinusTwoToThe31", with(pal8, [](Bmp& b) { b.height = INT32_MIN; }), false,
       "too large"},
      {"TwoBitsPerPixel", with(pal8, [](Bmp& b) { b.bitCount = 2; }), false, "bits per pixel"},
      {"SixtyFourBitsPerPixel", with(pal8, [](Bmp& b) { b.bitCount = 64; }), false,
       "bits per pixel"},
      {"Rle8At4Bits",
       with(pal8,
            [](Bmp& b) {
              // An RLE8 stream declared for a 4-bit picture must be refused.
              b.bitCount = 4;
              b.compression = 1;
            }),
       false, "RLE8"},
      {"Rle4At8Bits", with(pal8, [](Bmp& b) { b.compression = 2; }), false, "RLE4"},
      {"BitfieldsAt8Bits", with(pal8, [](Bmp& b) { b.compression = 3; }), false, "16 or 32"},
      {"JpegCompression", with(pal8, [](Bmp& b) { b.compression = 4; }), false, "compression"},
      {"TopDownRle",
       with(pal8,
            [](Bmp& b) {
              // A negative height marks a top-down picture, and the reader must refuse it together
              // with RLE compression.
              b.compression = 1;
              b.height = -2;
            }),
       false, "top-down"},
      {"MasksMissing", Make([](Bmp& b) {
         // offBits 54 places the pixels immediately after the 40-byte header, so no room is left
         // for the three mask fields that bit fields need.
         b.width = 1;
         b.height = 1;
         b.bitCount = 16;
         b.compression = 3;
         b.pixels = {0, 0, 0, 0};
         b.offBits = 54;
       }),
       false, "masks"},
      {"MasksInA48ByteHeader", Make([](Bmp& b) {
         // The masks follow a 48-byte header, which is too short to hold them inside, and this
         // layout must be refused as a mask error.
         b.headerSize = 48;
         b.width = 1;
         b.height = 1;
         b.bitCount = 16;
         b.compression = 3;
         b.masks = {0xF800, 0x07E0, 0x001F};
         b.pixels = {0, 0, 0, 0};
       }),
       false, "masks"},
      {"Os2HeaderWithHuffman", Make([](Bmp& b) {
         // With a 64-byte header, compression 3 must be reported as an unsupported compression
         // rather than read as bit fields.
         b.headerSize = 64;
         b.width = 1;
         b.height = 1;
         b.bitCount = 16;
         b.compression = 3;
         b.pixels = {0, 0, 0, 0};
       }),
       false, "compression"},

      // Loads: layouts.
      {"Pal8BottomUp", pal8, true, "", pal8Pixels},
      {"Pal8TopDown",
       with(pal8,
            [](Bmp& b) {
              // The same pixels stored top down: the first row {0, 1} is now y = 0.
              b.height = -2;
              b.pixels = {0, 1, 0, 0, 2, 3, 0, 0};
            }),
       true, "", pal8Pixels},
      {"Pal1MostSignificantBitFirst",
       Make([](Bmp& b) {
         // At 1 bit per pixel the most significant bit comes first. 0b10110000 gives x = 0..7 as
         // 1,0,1,1,0,0,0,0, and 0b01000000 gives x = 8 as 0 and x = 9 as 1.
         b.width = 10;
         b.height = 1;
         b.bitCount = 1;
         b.colours = {0x000000, 0xFFFFFF};
         b.pixels = {0b10110000, 0b01000000, 0, 0};
       }),
       true,
       "",
       {{0, 0, kWhite},
        {1, 0, kBlack},
        {2, 0, kWhite},
        {3, 0, kWhite},
        {4, 0, kBlack},
        {5, 0, kBlack},
        {6, 0, kBlack},
        {7, 0, kBlack},
        {8, 0, kBlack},
        {9, 0, kWhite}}},
      {"Pal4HighNibbleFirst",
       Make([](Bmp& b) {
         // 0x12 gives indices 1 and 2 for x = 0 and 1. The high nibble of 0x30 gives index 3 for x
         // = 2, and its low nibble is padding.
         b.width = 3;
         b.height = 1;
         b.bitCount = 4;
         b.coloursUsed = 4;
         b.colours = {0x0A141E, 0xFF0000, 0x00FF00, 0x0000FF};
         b.pixels = {0x12, 0x30, 0, 0};
       }),
       true,
       "",
       {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}}},
      {"Rgb24StoredBlueGreenRed",
       Make([](Bmp& b) {
         // Each pixel is stored blue, green, red, so the bytes 1,2,3 become Rgb{3, 2, 1}. Six
         // bytes are padded to eight.
         b.height = 1;
         b.bitCount = 24;
         b.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
       }),
       true,
       "",
       {{0, 0, Rgb{3, 2, 1}}, {1, 0, Rgb{6, 5, 4}}}},
      {"Rgb32IgnoresFourthByte",
       Make([](Bmp& b) {
         // Uncompressed 32-bit pixels are read as blue, green, red, with the fourth byte ignored.
         b.width = 1;
         b.height = 1;
         b.bitCount = 32;
         b.pixels = {0x10, 0x20, 0x30, 0xFF};
       }),
       true,
       "",
       {{0, 0, Rgb{0x30, 0x20, 0x10}}}},
      {"CoreHeaderTriplesAndShortTable",
       Make([](Bmp& b) {
         // The table holds only 2 entries of 3 bytes. Index 1 is green, index 2 lies past the
         // table and comes out black, and index 0 is the grey.
         b.headerSize = 12;
         b.width = 3;
         b.height = 1;
         b.colours = {0x0A141E, 0x00FF00};
         b.pixels = {1, 2, 0, 0};
       }),
       true,
       "",
       {{0, 0, kGreen}, {1, 0, kBlack}, {2, 0, kGrey}}},

      // Loads: colour expansion of bit fields, round(value x 255 / fieldMax).
      {"Rgb16WhiteIsFullWhite",
       Make([](Bmp& b) {
         // Without compression, 16 bits are read as 5-5-5. 0x7FFF is white, 0x7C00 is full red,
         // and 0x0010 has blue 16, which expands to round(16 x 255 / 31) = 132.
         b.width = 3;
         b.height = 1;
         b.bitCount = 16;
         b.pixels = {0xFF, 0x7F, 0x00, 0x7C, 0x10, 0x00, 0, 0};
       }),
       true,
       "",
       {{0, 0, kWhite}, {1, 0, kRed}, {2, 0, Rgb{0, 0, 132}}}},  // 16 / 31 of 255 = 131.6
      {"Bitfields565",
       Make([](Bmp& b) {
         // 0xFFFF is white. 0x0400 masked by 0x07E0 and shifted right by 5 gives 32, and round(32
         // x 255 / 63) = 130.
         b.width = 2;
         b.height = 1;
         b.bitCount = 16;
         b.compression = 3;
         b.masks = {0xF800, 0x07E0, 0x001F};
         b.pixels = {0xFF, 0xFF, 0x00, 0x04};
       }),
       true,
       "",
       {{0, 0, kWhite}, {1, 0, Rgb{0, 130, 0}}}},  // 32 / 63 of 255 = 129.5
      {"BitfieldsNarrowAndEmpty",
       Make([](Bmp& b) {
         // 0x15 is 0b10101. The red field, bits 0 to 1, holds 1, giving 85. The green field, bits
         // 2 to 4, holds 0b101 = 5, giving round(5 x 255 / 7) = 182. An empty mask gives 0.
         b.width = 1;
         b.height = 1;
         b.bitCount = 16;
         b.compression = 3;
         b.masks = {0x0003, 0x001C, 0};
         b.pixels = {0x15, 0x00, 0, 0};
       }),
       true,
       "",
       {{0, 0, Rgb{85, 182, 0}}}},  // 1 / 3 and 5 / 7 of 255
      {"BitfieldsTenBitsScaledDown",
       Make([](Bmp& b) {
         // The pixel is 0x3FF80003. Red is 1023, giving 255. Green is 0x00080000 shifted right by
         // 10, which is 512, giving round(127.6) = 128. Blue is 3, giving round(0.75) = 1.
         b.width = 1;
         b.height = 1;
         b.bitCount = 32;
         b.compression = 3;
         b.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
         b.pixels = {0x03, 0x00, 0xF8, 0x3F};
       }),
       true,
       "",
       {{0, 0, Rgb{255, 128, 1}}}},  // 1023, 512 and 3 of 1023
      {"AlphaBitfieldsIgnoreAlpha",
       Make([](Bmp& b) {
         // The pixel is 0x00112233. Its alpha field is 0, yet the colour must still come through
         // unchanged rather than being treated as transparent.
         b.width = 1;
         b.height = 1;
         b.bitCount = 32;
         b.compression = 6;
         b.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         b.pixels = {0x33, 0x22, 0x11, 0x00};
       }),
       true,
       "",
       {{0, 0, Rgb{0x11, 0x22, 0x33}}}},
      {"MasksInside56ByteHeader",
       Make([](Bmp& b) {
         // 40 + 4 x 4 = 56, so all four masks sit inside the header. Red is taken from the lowest
         // byte here, and the fourth byte belongs to no colour mask.
         b.headerSize = 56;
         b.width = 1;
         b.height = 1;
         b.bitCount = 32;
         b.compression = 3;
         b.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0};
         b.pixels = {0x11, 0x22, 0x33, 0x44};
       }),
       true,
       "",
       {{0, 0, Rgb{0x11, 0x22, 0x33}}}},

      // Loads: recoverable damage.
      {"IndexPastTheTable",
       Make([](Bmp& b) {
         // With two colours in use, index 2 lies just past the table and 255 far past it; both
         // must come out black.
         b.width = 3;
         b.height = 1;
         b.coloursUsed = 2;
         b.colours = {0xFF0000, 0x00FF00};
         b.pixels = {1, 2, 255, 0};
       }),
       true,
       "",
       {{0, 0, kGreen}, {1, 0, kBlack}, {2, 0, kBlack}}},
      {"TruncatedRowsReadAsEntryZero",
       Make([](Bmp& b) {
         // The file keeps the 12-byte table, the bottom row y = 2 (red, green), and one byte of y
         // = 1 (green). The rest is entry 0, which is grey here rather than black.
         b.height = 3;
         b.colours = {0x0A141E, 0xFF0000, 0x00FF00};
         b.pixels = {1, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0};
         b.keep = 14 + 40 + 12 + 4 + 1;
       }),
       true,
       "",
       {{0, 0, kGrey}, {1, 0, kGrey}, {0, 1, kGreen}, {1, 1, kGrey}, {0, 2, kRed}, {1, 2, kGreen}}},
      {"Rle8RunPastTheRowEnd",
       Make([](Bmp& b) {
         // The run of 6 reds in the bottom row is clipped to its 4 pixels. End of line is {0, 0},
         // then two greens in y = 0, and {0, 1} ends the stream; the other pixels keep entry 0.
         b.width = 4;
         b.compression = 1;
         b.colours = {0x0A141E, 0xFF0000, 0x00FF00};
         b.pixels = {6, 1, 0, 0, 2, 2, 0, 1};
       }),
       true,
       "",
       {{0, 0, kGreen},
        {1, 0, kGreen},
        {2, 0, kGrey},
        {3, 0, kGrey},
        {0, 1, kRed},
        {1, 1, kRed},
        {2, 1, kRed},
        {3, 1, kRed}}},
      {"Rle8DeltaPastTheEnd",
       Make([](Bmp& b) {
         // After one red, the delta {0, 2, 5, 5} moves outside the picture, so the later run of
         // three reds is drawn nowhere.
         b.width = 3;
         b.compression = 1;
         b.colours = {0x0A141E, 0xFF0000};
         b.pixels = {1, 1, 0, 2, 5, 5, 3, 1, 0, 1};
       }),
       true,
       "",
       {{0, 0, kGrey}, {1, 0, kGrey}, {2, 0, kGrey}, {0, 1, kRed}, {1, 1, kGrey}, {2, 1, kGrey}}},
      {"Rle8DeltaSkipsPixels",
       Make([](Bmp& b) {
         // After the red at (0, 1), the delta moves right 1 and up one row in this bottom-up
         // picture. Drawing resumes at x = 2, y = 0, so the next red lands there.
         b.width = 3;
         b.compression = 1;
         b.colours = {0x0A141E, 0xFF0000};
         b.pixels = {1, 1, 0, 2, 1, 1, 1, 1, 0, 1};
       }),
       true,
       "",
       {{0, 0, kGrey}, {1, 0, kGrey}, {2, 0, kRed}, {0, 1, kRed}, {1, 1, kGrey}, {2, 1, kGrey}}},
      {"Rle8StreamStopsShort",
       Make([](Bmp& b) {
         // The stream ends with a lone escape byte and no end-of-bitmap marker. The two reds drawn
         // so far are kept, and the rest stays entry 0.
         b.width = 3;
         b.compression = 1;
         b.colours = {0x0A141E, 0xFF0000};
         b.pixels = {2, 1, 0};
       }),
       true,
       "",
       {{0, 0, kGrey}, {1, 0, kGrey}, {2, 0, kGrey}, {0, 1, kRed}, {1, 1, kRed}, {2, 1, kGrey}}},
      {"Rle8AbsoluteRunPaddedToWord",
       Make([](Bmp& b) {
         // The absolute run of 3 indices (1, 2, 1) is followed by one pad byte so the next code
         // starts on an even byte. Then {1, 2} adds a green.
         b.width = 4;
         b.height = 1;
         b.compression = 1;
         b.colours = {0x0A141E, 0xFF0000, 0x00FF00};
         b.pixels = {0, 3, 1, 2, 1, 0, 1, 2, 0, 1};
       }),
       true,
       "",
       {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kRed}, {3, 0, kGreen}}},
      {"Rle8AbsoluteRunPastTheRowEnd",
       Make([](Bmp& b) {
         // Only the first 2 of the 4 literal pixels fit the row. The other two are dropped rather
         // than wrapped, so y = 0 holds only the later pair of greens.
         b.width = 2;
         b.compression = 1;
         b.colours = {0x0A141E, 0xFF0000, 0x00FF00};
         b.pixels = {0, 4, 1, 2, 1, 1, 0, 0, 2, 2, 0, 1};
       }),
       true,
       "",
       {{0, 0, kGreen}, {1, 0, kGreen}, {0, 1, kRed}, {1, 1, kGreen}}},
      {"Rle4Nibbles",
       Make([](Bmp& b) {
         // The encoded run {3, 0x12} alternates nibbles 1,2,1. The absolute run of 3 nibbles uses
         // 2 bytes, 0x21 and 0x20, which is already even, so it needs no pad.
         b.width = 6;
         b.height = 1;
         b.bitCount = 4;
         b.compression = 2;
         b.colours = {0x0A141E, 0xFF0000, 0x00FF00};
         b.pixels = {3, 0x12, 0, 3, 0x21, 0x20, 0, 1};
       }),
       true,
       "",
       {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kRed}, {3, 0, kGreen}, {4, 0, kRed}, {5, 0, kGreen}}},
  };
}

// What a failed load must leave: a 3 x 5 picture unlike any case's result.
Raster Earlier() {
  // Its 3 x 5 size and colour differ from every case's result, so any partial write or resize by a
  // failed load shows up.
  Raster r(3, 5);
  r.Fill(Rgb{1, 2, 3});
  return r;
}

TEST(BmpBuilt, EachCaseLoadsOrFailsAsExpected) {
  for (const BuiltCase& c : BuiltCases()) {
    SCOPED_TRACE(c.name);
    Raster working = Earlier();
    const picture::LoadResult result = LoadBmp(c.bmp.Build(), working);
    // If a case loads or fails against expectation, the ASSERT stops the test there, before the
    // pixel checks below.
    ASSERT_EQ(result.ok, c.loads) << result.error;
    if (!c.loads) {
      EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
      EXPECT_EQ(working, Earlier());
      continue;
    }
    // The new picture replaces the earlier one whole, and every pixel is checked.
    const int width = std::abs(c.bmp.width);
    const int height = std::abs(c.bmp.height);
    ASSERT_EQ(working.width(), width);
    ASSERT_EQ(working.height(), height);
    ASSERT_EQ(c.pixels.size(), static_cast<std::size_t>(width * height));
    for (const PixelCheck& p : c.pixels)
      EXPECT_EQ(working.pixel(p.x, p.y), p.colour)
          << "at " << p.x << "," << p.y << ": " << Show(working.pixel(p.x, p.y));
  }
}

// --- The DIB entry point for metafile records -----------------------------

TEST(DecodeDib, TakesInfoAndBitsSeparately) {
  // A 40-byte header for 2 x 1 at 4 bpp, two colours, then the pixel array.
  const std::vector<std::uint8_t> file = Make([](Bmp& b) {
                                           b.width = 2;
                                           b.height = 1;
                                           b.bitCount = 4;
                                           b.coloursUsed = 2;
                                           b.colours = {0xFF0000, 0x0000FF};
                                           b.pixels = {0x10, 0, 0, 0};
                                         }).Build();
  // The 14-byte file header is skipped. The info block is 48 bytes: a 40-byte header plus 2
  // four-byte colours. The pixels follow at 14 + 48 = 62 as one 4-byte row, and 0x10 gives index 1
  // (blue) then index 0 (red).
  const std::span<const std::uint8_t> info(file.data() + 14, 48);
  const std::span<const std::uint8_t> bits(file.data() + 62, 4);
  Raster out;
  std::string error;
  ASSERT_TRUE(picture::DecodeDib(info, bits, out, error)) << error;
  ASSERT_EQ(out.width(), 2);
  ASSERT_EQ(out.height(), 1);
  EXPECT_EQ(out.pixel(0, 0), kBlue);
  EXPECT_EQ(out.pixel(1, 0), kRed);

  // The colour table is what fits in the info block: cut it to one entry.
  ASSERT_TRUE(picture::DecodeDib(info.first(44), bits, out, error)) << error;
  EXPECT_EQ(out.pixel(0, 0), kBlack);
  EXPECT_EQ(out.pixel(1, 0), kRed);

  // Without pixel data there is no picture; the last good one stays.
  EXPECT_FALSE(picture::DecodeDib(info, {}, out, error));
  EXPECT_EQ(error, "no pixel data");
  EXPECT_EQ(out.pixel(1, 0), kRed);
  // 20 bytes cannot hold the 40-byte header that the block declares.
  EXPECT_FALSE(picture::DecodeDib(info.first(20), bits, out, error));
  EXPECT_EQ(error, "info header truncated");
}

// The expected counts follow from the cases: a used count of 0 means 2 to the bit count; a larger
// count is cut to that; the count is limited to whole entries in the space given (40 / 4 = 10, 10
// / 4 = 2, core 756 / 3 = 252); and 24-bit pictures have no table.
TEST(DecodeDib, ColourTableSizeFollowsTheHeaderAndTheSpace) {
  struct Case {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
    std::uint32_t coloursUsed;
    std::size_t tableBytes;  // room after the header
    int colourCount;
  };
  const Case kCases[] = {
      {"ZeroMeansFull8Bit", 40, 8, 0, 1024, 256},
      {"ZeroMeansFull1Bit", 40, 1, 0, 8, 2},
      {"UsedCountWins", 40, 8, 12, 1024, 12},
      {"OversizeClampedToTwoToTheBits", 40, 8, 300, 1200, 256},
      {"ClampedToTheSpace", 40, 8, 252, 40, 10},
      {"PartialEntryIgnored", 40, 4, 0, 10, 2},
      {"CoreTriplesFillTheSpace", 12, 8, 0, 756, 252},
      {"NoTableAt24Bits", 40, 24, 256, 1024, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bmp bmp = Make([&c](Bmp& b) {
      b.headerSize = c.headerSize;
      b.bitCount = c.bitCount;
      b.coloursUsed = c.coloursUsed;
    });
    // Build with no colours or pixels gives exactly the header. Dropping the file header and
    // padding with 0x80 leaves an info block of headerSize + tableBytes bytes, every table byte
    // 0x80.
    std::vector<std::uint8_t> info = bmp.Build();
    info.erase(info.begin(), info.begin() + 14);
    info.resize(c.headerSize + c.tableBytes, 0x80);
    picture::DibFormat format;
    std::string error;
    ASSERT_TRUE(picture::ReadDibFormat(info, format, error)) << error;
    EXPECT_EQ(format.colourCount, c.colourCount);
  }
}

}  // namespace
