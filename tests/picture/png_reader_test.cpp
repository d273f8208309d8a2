// PNG reader: every PngSuite picture and the pictures made for these tests
// against rasters written by Pillow and pypng, the damaged suite files, and
// hand-made files in memory for the edges: truncation, bad CRCs, sizes, the
// 16-bit reduction and the palette.
#include "picture/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "picture_test_support.h"
#include "tests/picture/test_rasters.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace picture {
namespace {

using picture::test_support::EarlierPicture;

const std::string kFixtures = DOTRELIEF_FIXTURES "/png/";

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  return test_support::ReadBytes(kFixtures + name);
}

// The expected raster of a fixture, written by Pillow and pypng
// (tests/fixtures/png/reference/make-references.py).
QImage Reference(const std::string& file) {
  const std::string name = file.substr(file.rfind('/') + 1);
  const std::string path = kFixtures + "reference/" + name.substr(0, name.size() - 4) + ".ppm";
  return QImage(QString::fromStdString(path));
}

void ExpectEqualsReference(const Raster& raster, const std::string& file) {
  const std::string name = file.substr(file.rfind('/') + 1);
  test_support::ExpectEqualsImage(
      raster, kFixtures + "reference/" + name.substr(0, name.size() - 4) + ".ppm",
      "Pillow and pypng");
}

struct SuiteCase {
  const char* file;
  int width;
  int height;
};

TEST(LoadPng, DecodesEveryPngSuitePictureAsTheReference) {
  // The references of 16-bit files take pypng's full samples: Pillow keeps
  // only the high byte of 16-bit colour and alpha, where the reader rounds
  // v * 255 / 65535 to nearest, so those references are up to one level off
  // Pillow's.
  const SuiteCase cases[] = {
      // Basic kinds: greyscale 1, 2, 4, 8, 16 bits; RGB 8, 16; palette 1, 2,
      // 4, 8; grey and alpha 8, 16; RGBA 8, 16. Non-interlaced, then Adam7.
      {"basn0g01.png", 32, 32},
      {"basn0g02.png", 32, 32},
      {"basn0g04.png", 32, 32},
      {"basn0g08.png", 32, 32},
      {"basn0g16.png", 32, 32},
      {"basn2c08.png", 32, 32},
      {"basn2c16.png", 32, 32},
      {"basn3p01.png", 32, 32},
      {"basn3p02.png", 32, 32},
      {"basn3p04.png", 32, 32},
      {"basn3p08.png", 32, 32},
      {"basn4a08.png", 32, 32},
      {"basn4a16.png", 32, 32},
      {"basn6a08.png", 32, 32},
      {"basn6a16.png", 32, 32},
      {"basi0g01.png", 32, 32},
      {"basi0g02.png", 32, 32},
      {"basi0g04.png", 32, 32},
      {"basi0g08.png", 32, 32},
      {"basi0g16.png", 32, 32},
      {"basi2c08.png", 32, 32},
      {"basi2c16.png", 32, 32},
      {"basi3p01.png", 32, 32},
      {"basi3p02.png", 32, 32},
      {"basi3p04.png", 32, 32},
      {"basi3p08.png", 32, 32},
      {"basi4a08.png", 32, 32},
      {"basi4a16.png", 32, 32},
      {"basi6a08.png", 32, 32},
      {"basi6a16.png", 32, 32},
      // Alpha over a background chunk (bKGD) or none: composited over white
      // all the same, the file's background colour is not used.
      {"bgai4a08.png", 32, 32},
      {"bgai4a16.png", 32, 32},
      {"bgan6a08.png", 32, 32},
      {"bgan6a16.png", 32, 32},
      {"bgbn4a08.png", 32, 32},
      {"bggn4a16.png", 32, 32},
      {"bgwn6a08.png", 32, 32},
      {"bgyn6a16.png", 32, 32},
      // Ancillary chunks, all skipped: chromaticities, pixel dimensions,
      // significant bits (the samples are taken as stored), histogram, time,
      // text in every flavour, Exif.
      {"ccwn2c08.png", 32, 32},
      {"ccwn3p08.png", 32, 32},
      {"cdfn2c08.png", 8, 32},
      {"cdhn2c08.png", 32, 8},
      {"cdsn2c08.png", 8, 8},
      {"cdun2c08.png", 32, 32},
      {"ch1n3p04.png", 32, 32},
      {"ch2n3p08.png", 32, 32},
      {"cm0n0g04.png", 32, 32},
      {"cm7n0g04.png", 32, 32},
      {"cm9n0g04.png", 32, 32},
      {"cs3n2c16.png", 32, 32},
      {"cs3n3p08.png", 32, 32},
      {"cs5n2c08.png", 32, 32},
      {"cs5n3p08.png", 32, 32},
      {"cs8n2c08.png", 32, 32},
      {"cs8n3p08.png", 32, 32},
      {"ct0n0g04.png", 32, 32},
      {"ct1n0g04.png", 32, 32},
      {"cten0g04.png", 32, 32},
      {"ctfn0g04.png", 32, 32},
      {"ctgn0g04.png", 32, 32},
      {"cthn0g04.png", 32, 32},
      {"ctjn0g04.png", 32, 32},
      {"ctzn0g04.png", 32, 32},
      {"exif2c08.png", 32, 32},
      // Every row filter, and all of them mixed.
      {"f00n0g08.png", 32, 32},
      {"f00n2c08.png", 32, 32},
      {"f01n0g08.png", 32, 32},
      {"f01n2c08.png", 32, 32},
      {"f02n0g08.png", 32, 32},
      {"f02n2c08.png", 32, 32},
      {"f03n0g08.png", 32, 32},
      {"f03n2c08.png", 32, 32},
      {"f04n0g08.png", 32, 32},
      {"f04n2c08.png", 32, 32},
      {"f99n0g04.png", 32, 32},
      // Gamma from 0.35 to 2.5: not applied, so each looks as the samples
      // are stored.
      {"g03n0g16.png", 32, 32},
      {"g03n2c08.png", 32, 32},
      {"g03n3p04.png", 32, 32},
      {"g04n0g16.png", 32, 32},
      {"g04n2c08.png", 32, 32},
      {"g04n3p04.png", 32, 32},
      {"g05n0g16.png", 32, 32},
      {"g05n2c08.png", 32, 32},
      {"g05n3p04.png", 32, 32},
      {"g07n0g16.png", 32, 32},
      {"g07n2c08.png", 32, 32},
      {"g07n3p04.png", 32, 32},
      {"g10n0g16.png", 32, 32},
      {"g10n2c08.png", 32, 32},
      {"g10n3p04.png", 32, 32},
      {"g25n0g16.png", 32, 32},
      {"g25n2c08.png", 32, 32},
      {"g25n3p04.png", 32, 32},
      // The image data in 1, 2, 4 and one-byte IDAT chunks.
      {"oi1n0g16.png", 32, 32},
      {"oi1n2c16.png", 32, 32},
      {"oi2n0g16.png", 32, 32},
      {"oi2n2c16.png", 32, 32},
      {"oi4n0g16.png", 32, 32},
      {"oi4n2c16.png", 32, 32},
      {"oi9n0g16.png", 32, 32},
      {"oi9n2c16.png", 32, 32},
      // A suggested palette (PLTE in a true-colour file, sPLT): not used.
      {"pp0n2c16.png", 32, 32},
      {"pp0n6a08.png", 32, 32},
      {"ps1n0g08.png", 32, 32},
      {"ps1n2c16.png", 32, 32},
      {"ps2n0g08.png", 32, 32},
      {"ps2n2c16.png", 32, 32},
      // Odd sizes, 1 to 40 pixels, some of whose Adam7 passes are empty.
      {"s01i3p01.png", 1, 1},
      {"s01n3p01.png", 1, 1},
      {"s02i3p01.png", 2, 2},
      {"s02n3p01.png", 2, 2},
      {"s03i3p01.png", 3, 3},
      {"s03n3p01.png", 3, 3},
      {"s04i3p01.png", 4, 4},
      {"s04n3p01.png", 4, 4},
      {"s05i3p02.png", 5, 5},
      {"s05n3p02.png", 5, 5},
      {"s06i3p02.png", 6, 6},
      {"s06n3p02.png", 6, 6},
      {"s07i3p02.png", 7, 7},
      {"s07n3p02.png", 7, 7},
      {"s08i3p02.png", 8, 8},
      {"s08n3p02.png", 8, 8},
      {"s09i3p02.png", 9, 9},
      {"s09n3p02.png", 9, 9},
      {"s32i3p04.png", 32, 32},
      {"s32n3p04.png", 32, 32},
      {"s33i3p04.png", 33, 33},
      {"s33n3p04.png", 33, 33},
      {"s34i3p04.png", 34, 34},
      {"s34n3p04.png", 34, 34},
      {"s35i3p04.png", 35, 35},
      {"s35n3p04.png", 35, 35},
      {"s36i3p04.png", 36, 36},
      {"s36n3p04.png", 36, 36},
      {"s37i3p04.png", 37, 37},
      {"s37n3p04.png", 37, 37},
      {"s38i3p04.png", 38, 38},
      {"s38n3p04.png", 38, 38},
      {"s39i3p04.png", 39, 39},
      {"s39n3p04.png", 39, 39},
      {"s40i3p04.png", 40, 40},
      {"s40n3p04.png", 40, 40},
      // Transparency by tRNS: a grey, RGB or palette key, over a background
      // chunk that is not used.
      // Pillow leaves tbbn0g04 opaque: it matches the 4-bit grey key against
      // samples it has already scaled to 8 bits. The key is matched at the
      // file's own depth, as pypng and the format do, so its transparent
      // pixels are white.
      {"tbbn0g04.png", 32, 32},
      {"tbbn2c16.png", 32, 32},
      {"tbbn3p08.png", 32, 32},
      {"tbgn2c16.png", 32, 32},
      {"tbgn3p08.png", 32, 32},
      {"tbrn2c08.png", 32, 32},
      {"tbwn0g16.png", 32, 32},
      {"tbwn3p08.png", 32, 32},
      {"tbyn3p08.png", 32, 32},
      {"tm3n3p02.png", 32, 32},  // several alphas in a 2-bit palette
      {"tp0n0g08.png", 32, 32},  // no tRNS: opaque
      {"tp0n2c08.png", 32, 32},
      {"tp0n3p08.png", 32, 32},
      {"tp1n3p08.png", 32, 32},
      // Compression levels 0, 3, 6, 9.
      {"z00n2c08.png", 32, 32},
      {"z03n2c08.png", 32, 32},
      {"z06n2c08.png", 32, 32},
      {"z09n2c08.png", 32, 32},
  };
  for (const SuiteCase& c : cases) {
    SCOPED_TRACE(c.file);
    // The earlier picture is larger in one direction and smaller in the
    // other: nothing of it may remain.
    Raster working = EarlierPicture(500, 3, Rgb{1, 2, 3});
    const LoadResult result = LoadPng(ReadFixture(std::string("pngsuite/") + c.file), working);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(working.width(), c.width);
    EXPECT_EQ(working.height(), c.height);
    ExpectEqualsReference(working, c.file);
  }
}

TEST(LoadPng, DecodesThePicturesMadeForTheRulesAsTheReference) {
  const SuiteCase cases[] = {
      // Every 16-bit grey value once: the reduction (v * 255 + 32767) / 65535
      // for all of them.
      {"grey16_every_value.png", 256, 256},
      // 16-bit grey and alpha just below and above each rounding boundary,
      // so a reduction that drops the low byte or composites at 16 bits
      // with another rounding shows.
      {"ga16_rounding_boundaries.png", 510, 2},
      // Every alpha over black, white and three colours.
      {"rgba8_every_alpha.png", 256, 5},
      // tRNS keys that are not white (the PngSuite's grey and RGB keys all
      // are, where transparency does not show), matched at the file's depth.
      {"rgb8_trns.png", 4, 1},
      // Pixels off the 16-bit keys in a low byte stay opaque. For the RGB one
      // Pillow leaves even the key opaque, comparing it with 8-bit samples.
      {"grey16_trns_low_byte.png", 4, 1},
      {"rgb16_trns_low_byte.png", 5, 1},
      // A 2-bit grey key. Pillow leaves it opaque, comparing it with samples
      // scaled to 8 bits.
      {"grey2_trns.png", 4, 2},
  };
  for (const SuiteCase& c : cases) {
    SCOPED_TRACE(c.file);
    Raster working = EarlierPicture(3, 500, Rgb{1, 2, 3});
    const LoadResult result = LoadPng(ReadFixture(std::string("selfmade/") + c.file), working);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(working.width(), c.width);
    EXPECT_EQ(working.height(), c.height);
    ExpectEqualsReference(working, c.file);
  }
}

struct DamagedCase {
  const char* file;
  const char* why;
  const char* message;  // words from libpng's reason
};

TEST(LoadPng, DamagedPngSuiteFilesFailAndLeaveTheWorkingBitmapUntouched) {
  const DamagedCase cases[] = {
      {"xs1n0g01.png", "signature byte 1 has its top bit cleared", "Not a PNG file"},
      {"xs2n0g01.png", "signature byte 2 is a 'Q'", "Not a PNG file"},
      {"xs4n0g01.png", "signature byte 4 in lower case", "Not a PNG file"},
      {"xs7n0g01.png", "signature byte 7 is a space", "corrupted by ASCII conversion"},
      {"xcrn0g04.png", "line feeds turned into CR LF", "corrupted by ASCII conversion"},
      {"xlfn0g04.png", "CR LF turned into line feeds", "corrupted by ASCII conversion"},
      {"xhdn0g08.png", "bad IHDR CRC", "CRC error"},
      {"xc1n0g08.png", "colour type 1", "Invalid IHDR data"},
      {"xc9n2c08.png", "colour type 9", "Invalid IHDR data"},
      {"xd0n2c08.png", "bit depth 0", "Invalid IHDR data"},
      {"xd3n2c08.png", "bit depth 3", "Invalid IHDR data"},
      {"xd9n2c08.png", "bit depth 99", "Invalid IHDR data"},
      {"xdtn0g01.png", "no IDAT chunk", "IEND"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    const Raster before = EarlierPicture(7, 5, Rgb{10, 20, 30});
    Raster working = before;
    const LoadResult result = LoadPng(ReadFixture(std::string("pngsuite/") + c.file), working);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("PNG: ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    EXPECT_EQ(working, before);
  }
}

TEST(LoadPng, DamagedImageDataFailsWithTheNewSizeAndTheRowsDecoded) {
  // xcsn0g01 is basn0g01 with a bad CRC on its only IDAT chunk. libpng checks
  // it at the end of the chunk, once every row is decoded: the load fails,
  // the picture's size and rows stay, nothing of the earlier picture does.
  Raster working = EarlierPicture(40, 10, Rgb{10, 20, 30});
  const LoadResult result = LoadPng(ReadFixture("pngsuite/xcsn0g01.png"), working);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("CRC error"), std::string::npos) << result.error;
  ExpectEqualsReference(working, "basn0g01.png");
}

// Pixels that match the reference in the decoding order and are white after:
// a prefix of rows for a non-interlaced file, of Adam7 passes otherwise.
struct Decoded {
  bool onlyReferenceOrWhite = true;
  int pixels = 0;  // pixels equal to the reference, white ones not counted
  int rows = 0;    // leading rows equal to the reference
  bool whiteBelowRows = true;
};

Decoded CompareWithReference(const Raster& raster, const QImage& reference) {
  Decoded d;
  bool prefix = true;
  for (int y = 0; y < raster.height(); ++y) {
    bool rowMatches = true;
    bool rowWhite = true;
    for (int x = 0; x < raster.width(); ++x) {
      const QRgb want = reference.pixel(x, y);
      const Rgb expected{static_cast<std::uint8_t>(qRed(want)),
                         static_cast<std::uint8_t>(qGreen(want)),
                         static_cast<std::uint8_t>(qBlue(want))};
      const Rgb got = raster.pixel(x, y);
      if (got != expected) rowMatches = false;
      if (got != kWhite) rowWhite = false;
      if (got != expected && got != kWhite) d.onlyReferenceOrWhite = false;
      if (got == expected && got != kWhite) ++d.pixels;
    }
    if (prefix && rowMatches) {
      ++d.rows;
    } else {
      prefix = false;
      if (!rowWhite) d.whiteBelowRows = false;
    }
  }
  return d;
}

TEST(LoadPng, PngSuiteFilesCutAnywhereKeepWhatTheyHold) {
  // Every length of each file: before the first IDAT chunk's header the load
  // fails and keeps the earlier picture; from there on it succeeds with what
  // was decoded. Non-interlaced files keep whole leading rows and are white
  // below; interlaced ones show reference pixels or white, and more of them
  // the more of the file there is.
  const char* files[] = {"basn0g01.png", "basn2c08.png", "basn3p04.png", "basn6a16.png",
                         "oi9n2c16.png", "basi0g08.png", "basi2c16.png", "basi3p02.png",
                         "basi6a08.png", "s09i3p02.png"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t> bytes = ReadFixture(std::string("pngsuite/") + file);
    const QImage reference = Reference(file);
    ASSERT_FALSE(reference.isNull());
    const bool interlaced = file[3] == 'i';  // basi..., s09i...
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t imageData = text.find("IDAT") + 4;  // after the chunk's header
    ASSERT_NE(imageData, std::string::npos + 4);
    int decodedBefore = 0;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
      const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + cut);
      const Raster before = EarlierPicture(reference.width(), reference.height(), Rgb{1, 2, 3});
      Raster working = before;
      const LoadResult result = LoadPng(head, working);
      if (cut < imageData) {
        ASSERT_FALSE(result.ok);
        ASSERT_EQ(working, before);
        continue;
      }
      ASSERT_TRUE(result.ok) << result.error;
      ASSERT_EQ(working.width(), reference.width());
      ASSERT_EQ(working.height(), reference.height());
      const Decoded d = CompareWithReference(working, reference);
      ASSERT_TRUE(d.onlyReferenceOrWhite);
      if (!interlaced) {
        ASSERT_TRUE(d.whiteBelowRows) << d.rows << " rows";
      }
      ASSERT_GE(d.pixels, decodedBefore);
      decodedBefore = d.pixels;
      if (cut == bytes.size()) {
        EXPECT_EQ(d.rows, reference.height());
      }
    }
  }
}

// Small PNG files written byte by byte. The image data go into stored
// (uncompressed) deflate blocks, so that where each row's bytes lie in the
// file is known and a cut can be placed exactly.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool badCrc = false;
};

Chunk Ihdr(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
           int interlace = 0) {
  Chunk c{"IHDR", {}};
  PutU32(c.data, width);
  PutU32(c.data, height);
  c.data.insert(c.data.end(),
                {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                 static_cast<std::uint8_t>(interlace)});
  return c;
}

// A zlib stream of stored blocks: a 2-byte header, then for each block of at
// most 65535 bytes a 5-byte header and the bytes, then the Adler-32.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  PutU32(out, static_cast<std::uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size()))));
  return out;
}

std::vector<std::uint8_t> PngFile(const std::vector<Chunk>& chunks) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& c : chunks) {
    PutU32(out, static_cast<std::uint32_t>(c.data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt)));
    if (c.badCrc) crc ^= 1;
    PutU32(out, crc);
  }
  return out;
}

Rgb Grey(int v) {
  const auto g = static_cast<std::uint8_t>(v);
  return Rgb{g, g, g};
}

// A 4 x 4 8-bit greyscale picture without white: row y, column x holds
// 40 * y + 10 * x + 5. Each raw row is its filter byte (0, none) and 4 bytes.
constexpr int kSide = 4;
constexpr std::size_t kRawRow = 1 + kSide;
std::uint8_t GreyAt(int x, int y) { return static_cast<std::uint8_t>(40 * y + 10 * x + 5); }

std::vector<std::uint8_t> GreyRows(int first, int count) {
  std::vector<std::uint8_t> raw;
  for (int y = first; y < first + count; ++y) {
    raw.push_back(0);
    for (int x = 0; x < kSide; ++x) raw.push_back(GreyAt(x, y));
  }
  return raw;
}

std::vector<std::uint8_t> GreyPng() {
  return PngFile(
      {Ihdr(kSide, kSide, 8, 0), {"IDAT", StoredZlib(GreyRows(0, kSide))}, {"IEND", {}}});
}

void ExpectGreyRows(const Raster& working, int rows) {
  ASSERT_EQ(working.width(), kSide);
  ASSERT_EQ(working.height(), kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      EXPECT_EQ(working.pixel(x, y), y < rows ? Grey(GreyAt(x, y)) : kWhite) << x << "," << y;
    }
  }
}

TEST(LoadPng, FileCutShortKeepsTheRowsDecodedSoFar) {
  const std::vector<std::uint8_t> file = GreyPng();
  const std::string text(file.begin(), file.end());
  const std::size_t idat = text.find("IDAT") - 4;  // the chunk's length field
  const std::size_t row0 = idat + 8 + 2 + 5;       // chunk header, zlib and block headers
  const std::size_t iend = text.find("IEND") - 4;
  struct Case {
    const char* where;
    std::size_t length;  // bytes kept
    int rows;            // rows decoded; -1: the load fails
  };
  const Case cases[] = {
      {"inside the signature", 5, -1},
      {"inside IHDR", 20, -1},
      {"before the IDAT chunk", idat, -1},
      {"inside the IDAT chunk's header", idat + 6, -1},
      {"after the IDAT chunk's header", idat + 8, 0},
      {"after the zlib header", idat + 10, 0},
      {"inside row 0", row0 + 3, 0},
      {"after row 0", row0 + kRawRow, 1},
      {"one byte short of row 2's end", row0 + 3 * kRawRow - 1, 2},
      {"after row 2", row0 + 3 * kRawRow, 3},
      {"after the last row, before the Adler-32", row0 + 4 * kRawRow, 4},
      {"before the IDAT chunk's CRC", iend - 4, 4},
      {"before IEND", iend, 4},
      {"inside IEND's CRC", file.size() - 2, 4},
      {"nowhere", file.size(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<std::uint8_t> head(file.begin(),
                                         file.begin() + static_cast<std::ptrdiff_t>(c.length));
    // The earlier picture has the same size (its rows must not show through)
    // or another one.
    for (const Raster& before :
         {EarlierPicture(kSide, kSide, Rgb{1, 2, 3}), EarlierPicture(9, 2, Rgb{1, 2, 3})}) {
      Raster working = before;
      const LoadResult result = LoadPng(head, working);
      if (c.rows < 0) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(working, before);
      } else {
        EXPECT_TRUE(result.ok) << result.error;
        ExpectGreyRows(working, c.rows);
      }
    }
  }
}

TEST(LoadPng, InterlacedFileCutShortKeepsWhatThePassesFilled) {
  // The Adam7 pass (1 to 7) of each pixel of an 8 x 8 block.
  constexpr int kPass[8][8] = {
      {1, 6, 4, 6, 2, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7}, {5, 6, 5, 6, 5, 6, 5, 6},
      {7, 7, 7, 7, 7, 7, 7, 7}, {3, 6, 4, 6, 3, 6, 4, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
      {5, 6, 5, 6, 5, 6, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
  };
  auto value = [](int x, int y) { return static_cast<std::uint8_t>(8 * y + x + 100); };
  // The raw data pass by pass: each pass's rows that hold pixels, each row
  // its filter byte and the pass's pixels left to right. passEnd[p] is where
  // pass p ends, rowEnds[p] where each of its rows ends.
  std::vector<std::uint8_t> raw;
  std::size_t passEnd[8] = {};
  std::vector<std::size_t> rowEnds[8];
  for (int pass = 1; pass <= 7; ++pass) {
    for (int y = 0; y < 8; ++y) {
      std::vector<std::uint8_t> row;
      for (int x = 0; x < 8; ++x) {
        if (kPass[y][x] == pass) row.push_back(value(x, y));
      }
      if (row.empty()) continue;
      raw.push_back(0);
      raw.insert(raw.end(), row.begin(), row.end());
      rowEnds[pass].push_back(raw.size());
    }
    passEnd[pass] = raw.size();
  }
  const std::vector<std::uint8_t> file =
      PngFile({Ihdr(8, 8, 8, 0, 1), {"IDAT", StoredZlib(raw)}, {"IEND", {}}});
  const std::size_t start = std::string(file.begin(), file.end()).find("IDAT") + 4 + 2 + 5;

  struct Case {
    const char* where;
    std::size_t rawLength;  // raw bytes kept
    int passes;             // passes complete
    int rows;               // rows of the next pass complete
  };
  const Case cases[] = {
      {"no raw byte", 0, 0, 0},
      {"inside pass 1", 1, 0, 0},
      {"after pass 1", passEnd[1], 1, 0},
      {"after pass 2", passEnd[2], 2, 0},
      {"after pass 3", passEnd[3], 3, 0},
      {"inside pass 4's second row", rowEnds[4][0] + 2, 3, 1},
      {"after pass 4", passEnd[4], 4, 0},
      {"after pass 5", passEnd[5], 5, 0},
      {"after two rows of pass 6", rowEnds[6][1], 5, 2},
      {"after pass 6", passEnd[6], 6, 0},
      {"after three rows of pass 7", rowEnds[7][2], 6, 3},
      {"after pass 7", passEnd[7], 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<std::uint8_t> head(
        file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start + c.rawLength));
    Raster working = EarlierPicture(8, 8, Rgb{1, 2, 3});
    const LoadResult result = LoadPng(head, working);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(working.width(), 8);
    ASSERT_EQ(working.height(), 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int pass = kPass[y][x];
        // Which of its pass's rows holds the pixel.
        int rowInPass = 0;
        for (int above = 0; above < y; ++above) {
          if (std::count(std::begin(kPass[above]), std::end(kPass[above]), pass) > 0) ++rowInPass;
        }
        const bool shown = pass <= c.passes || (pass == c.passes + 1 && rowInPass < c.rows);
        EXPECT_EQ(working.pixel(x, y), shown ? Grey(value(x, y)) : kWhite) << x << "," << y;
      }
    }
  }
}

TEST(LoadPng, BadCrcFailsInCriticalChunksOnly) {
  // The image data in two IDAT chunks: rows 0 and 1, then rows 2 and 3.
  const std::vector<std::uint8_t> zlib = StoredZlib(GreyRows(0, kSide));
  const std::size_t split = 2 + 5 + 2 * kRawRow;
  const std::vector<std::uint8_t> firstHalf(zlib.begin(), zlib.begin() + split);
  const std::vector<std::uint8_t> secondHalf(zlib.begin() + split, zlib.end());
  const std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
  struct Case {
    const char* where;
    std::vector<Chunk> chunks;
    int rows;  // rows decoded, -1: none, the earlier picture stays
    bool ok;
  };
  const Case cases[] = {
      {"IHDR",
       {{"IHDR", Ihdr(kSide, kSide, 8, 0).data, true}, {"IDAT", zlib}, {"IEND", {}}},
       -1,
       false},
      {"the first IDAT chunk",
       {Ihdr(kSide, kSide, 8, 0), {"IDAT", firstHalf, true}, {"IDAT", secondHalf}, {"IEND", {}}},
       2,
       false},
      {"the second IDAT chunk",
       {Ihdr(kSide, kSide, 8, 0), {"IDAT", firstHalf}, {"IDAT", secondHalf, true}, {"IEND", {}}},
       4,
       false},
      {"IEND, after the whole picture",
       {Ihdr(kSide, kSide, 8, 0), {"IDAT", zlib}, {"IEND", {}, true}},
       4,
       false},
      // Ancillary chunks with a bad CRC are dropped with a warning.
      {"a tEXt chunk before the image data",
       {Ihdr(kSide, kSide, 8, 0), {"tEXt", text, true}, {"IDAT", zlib}, {"IEND", {}}},
       4,
       true},
      {"a tEXt chunk after the image data",
       {Ihdr(kSide, kSide, 8, 0), {"IDAT", zlib}, {"tEXt", text, true}, {"IEND", {}}},
       4,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const Raster before = EarlierPicture(kSide, kSide, Rgb{1, 2, 3});
    Raster working = before;
    const LoadResult result = LoadPng(PngFile(c.chunks), working);
    EXPECT_EQ(result.ok, c.ok) << result.error;
    if (!c.ok) {
      EXPECT_NE(result.error.find("CRC error"), std::string::npos) << result.error;
    }
    if (c.rows < 0) {
      EXPECT_EQ(working, before);
    } else {
      ExpectGreyRows(working, c.rows);
    }
  }
}

TEST(LoadPng, SizesOutsideTheLimitsFailBeforeAnyPixelIsAllocated) {
  const std::uint32_t overCap = static_cast<std::uint32_t>(kMaxPixels) + 1;
  struct Case {
    const char* what;
    Chunk header;
    bool imageData;       // an IDAT chunk's header follows IHDR
    const char* message;  // words from the reason
  };
  const Case cases[] = {
      {"zero width", Ihdr(0, 4, 8, 0), true, "Invalid IHDR data"},
      {"zero height", Ihdr(4, 0, 8, 0), true, "Invalid IHDR data"},
      // libpng refuses a side over its user limits, set to the cap, while it
      // reads IHDR: the file ends right after IHDR and never gets that far.
      {"width over the cap", Ihdr(overCap, 1, 8, 0), false, "Invalid IHDR data"},
      {"height over the cap", Ihdr(1, overCap, 8, 0), false, "Invalid IHDR data"},
      {"width beyond 31 bits", Ihdr(0x80000000u, 1, 8, 0), false, "out of range"},
      // Each side within the cap, the product over it: refused when the image
      // data begin, before the working bitmap is resized.
      {"20000 x 20000", Ihdr(20000, 20000, 8, 0), true, "20000x20000"},
      {"16385 x 16384 RGBA, 16 bits", Ihdr(16385, 16384, 16, 6), true, "16385x16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Chunk> chunks = {c.header};
    if (c.imageData) chunks.push_back({"IDAT", StoredZlib(GreyRows(0, 1))});
    const Raster before = EarlierPicture(3, 3, Rgb{1, 2, 3});
    Raster working = before;
    const LoadResult result = LoadPng(PngFile(chunks), working);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    EXPECT_EQ(working, before);
  }
}

TEST(LoadPng, NotAPngFailsAndLeavesTheWorkingBitmapUntouched) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"JPEG bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
      {"signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
      {"an unknown critical chunk", PngFile({Ihdr(kSide, kSide, 8, 0),
                                             {"CRIT", {1, 2, 3}},
                                             {"IDAT", StoredZlib(GreyRows(0, 4))},
                                             {"IEND", {}}})},
      {"a palette picture without PLTE",
       PngFile({Ihdr(kSide, kSide, 8, 3), {"IDAT", StoredZlib(GreyRows(0, 4))}, {"IEND", {}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Raster before = EarlierPicture(3, 3, Rgb{1, 2, 3});
    Raster working = before;
    const LoadResult result = LoadPng(c.bytes, working);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("PNG: ", 0), 0u) << result.error;
    EXPECT_EQ(working, before);
  }
  Raster empty;
  EXPECT_FALSE(LoadPng({}, empty).ok);
  EXPECT_TRUE(empty.empty());
}

TEST(LoadPng, WhatLibpngOnlyWarnsAboutDoesNotFailTheLoad) {
  const std::vector<std::uint8_t> zlib = StoredZlib(GreyRows(0, kSide));
  // More raw bytes than the picture needs: a fifth row.
  const std::vector<std::uint8_t> tooLong = StoredZlib(GreyRows(0, kSide + 1));
  const std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
  struct Case {
    const char* what;
    std::vector<Chunk> chunks;
  };
  const Case cases[] = {
      {"compressed data beyond the last row",
       {Ihdr(kSide, kSide, 8, 0), {"IDAT", tooLong}, {"IEND", {}}}},
      {"an IDAT chunk after a later chunk",
       {Ihdr(kSide, kSide, 8, 0), {"IDAT", zlib}, {"tEXt", text}, {"IDAT", zlib}, {"IEND", {}}}},
      {"an unknown ancillary chunk",
       {Ihdr(kSide, kSide, 8, 0), {"abCd", {1, 2}}, {"IDAT", zlib}, {"IEND", {}}}},
      {"a gamma of zero",
       {Ihdr(kSide, kSide, 8, 0), {"gAMA", {0, 0, 0, 0}}, {"IDAT", zlib}, {"IEND", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raster working = EarlierPicture(kSide, kSide, Rgb{1, 2, 3});
    const LoadResult result = LoadPng(PngFile(c.chunks), working);
    EXPECT_TRUE(result.ok) << result.error;
    ExpectGreyRows(working, kSide);
  }
}

TEST(LoadPng, IdatAfterALaterChunkLeavesAnInterlacedPictureAlone) {
  // libpng announces the image data again when an IDAT chunk follows another
  // chunk after them; the picture already decoded must stay as it is.
  const std::vector<std::uint8_t> file = ReadFixture("pngsuite/basi2c08.png");
  const std::string text(file.begin(), file.end());
  const std::size_t iend = text.find("IEND") - 4;
  std::vector<std::uint8_t> twice(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(iend));
  const std::vector<std::uint8_t> extra =
      PngFile({{"tEXt", {'a', 0, 'b'}}, {"IDAT", {1, 2, 3}}, {"IEND", {}}});
  twice.insert(twice.end(), extra.begin() + 8, extra.end());  // without the signature
  Raster working = EarlierPicture(32, 32, Rgb{1, 2, 3});
  const LoadResult result = LoadPng(twice, working);
  EXPECT_TRUE(result.ok) << result.error;
  ExpectEqualsReference(working, "basi2c08.png");
}

TEST(LoadPng, PaletteIndexBeyondTheEntriesIsBlack) {
  // A 2-bit palette of two entries, red and green, the first half
  // transparent; the row holds indices 0, 1, 2, 3.
  const std::vector<std::uint8_t> raw = {0, 0b00011011};
  const std::vector<std::uint8_t> file = PngFile({Ihdr(4, 1, 2, 3),
                                                  {"PLTE", {255, 0, 0, 0, 255, 0}},
                                                  {"tRNS", {128}},
                                                  {"IDAT", StoredZlib(raw)},
                                                  {"IEND", {}}});
  Raster working;
  const LoadResult result = LoadPng(file, working);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(working.width(), 4);
  // Red at alpha 128: (128 * 255 + 127 * 255 + 127) / 255 = 255 and
  // (127 * 255 + 127) / 255 = 127.
  EXPECT_EQ(working.pixel(0, 0), (Rgb{255, 127, 127}));
  EXPECT_EQ(working.pixel(1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(working.pixel(2, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(working.pixel(3, 0), (Rgb{0, 0, 0}));
}

// libpng's two row buffers may cost no more than the bitmap plus 64 MiB: a
// picture a pixel or so high and millions wide is refused before they are
// allocated, in the loader's words, and the working bitmap is left as it was.
// The rows of the pictures that load are cut short after a few bytes.
TEST(LoadPng, RowBuffersWithinTheBitmapsBudget) {
  struct Case {
    const char* what;
    Chunk header;
    bool refused;
  };
  const Case cases[] = {
      {"2^28 x 1 RGB", Ihdr(1u << 28, 1, 8, 2), true},
      {"2^28 x 1 grey, 16 bits", Ihdr(1u << 28, 1, 16, 0), true},
      {"2^24 x 1 grey (rows of 128 MiB, bitmap of 48)", Ihdr(1u << 24, 1, 8, 0), true},
      {"2^23 x 1 RGBA, 16 bits (rows of 128 MiB, bitmap of 24)", Ihdr(1u << 23, 1, 16, 6), true},
      {"2^22 x 2 grey", Ihdr(1u << 22, 2, 8, 0), false},
      {"2^21 x 1 RGBA, 16 bits", Ihdr(1u << 21, 1, 16, 6), false},
      {"1 x 2^20 RGB", Ihdr(1, 1u << 20, 8, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Raster before = EarlierPicture(3, 3, Rgb{1, 2, 3});
    Raster working = before;
    const LoadResult result =
        LoadPng(PngFile({c.header, {"IDAT", StoredZlib({0, 7, 7, 7, 7, 7, 7})}}), working);
    if (c.refused) {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error, "picture too large");
      EXPECT_EQ(working, before);
    } else {
      EXPECT_TRUE(result.ok) << result.error;
      EXPECT_NE(working, before);
    }
  }
}

// Files of a few dozen bytes that once asked for gigabytes of row buffers.
TEST(LoadPng, KeptHostileFilesAreRefused) {
  const char* files[] = {"2p28-by-1-rgb-rows-of-gigabytes.png",
                         "2p28-by-1-grey16-rows-of-gigabytes.png"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    Raster working;
    const LoadResult result = LoadPng(
        test_support::ReadBytes(std::string(DOTRELIEF_FUZZ_REGRESSIONS "/png/") + file), working);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "picture too large");
    EXPECT_TRUE(working.empty());
  }
}

}  // namespace
}  // namespace picture
