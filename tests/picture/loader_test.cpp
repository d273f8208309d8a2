// Choosing a reader by the name's extension, and loading through the table.
#include "picture/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "picture/bmp_reader.h"
#include "picture/emf/player.h"
#include "picture/gif_reader.h"
#include "picture/jpeg_reader.h"
#include "picture/load_progress.h"
#include "picture/png_reader.h"
#include "picture/raster.h"
#include "picture_test_support.h"
#include "tests/picture/test_rasters.h"

namespace {

using picture::test_support::Numbered;

using picture::Format;
using picture::Raster;
using picture::Rgb;

// Each case reads its extension from after the last dot that follows the last backslash and
// lower-cases it: "C:\\My.Pics\\Rose" gives nothing because its only dot lies in a folder name,
// "Rose." keeps the bare dot, and "Rose.tar.GIF" gives only ".gif".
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

// Matching is whole-string equality, with no prefix, suffix or trimming: ".jpe", ".pn", ".apng"
// and ".bmp " with its trailing space all map to Format::None.
TEST(LoaderTable, MatchesTheLowerCasedExtensionExactly) {
  struct Case {
    const char* extension;
    Format format;
  };
  const Case kCases[] = {
      {".bmp", Format::Bmp},   {".jpg", Format::Jpeg},  {".jpeg", Format::Jpeg},
      {".gif", Format::Gif},   {".emf", Format::Emf},   {".png", Format::Png},
      {".jpe", Format::None},  {".", Format::None},     {"", Format::None},
      {".bmp ", Format::None}, {".apng", Format::None}, {".pn", Format::None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(picture::FormatForExtension(c.extension), c.format);
  }
}

// What a file dialog and a help text list is what loads: every listed row
// loads as its format, in the table's order, and every format has a row.
TEST(LoaderTable, ListsEachExtensionThatLoadsWithItsFormat) {
  // The row order is checked below, so adding or reordering rows changes what a file dialog or
  // help text lists.
  const std::vector<picture::LoadableExtension> rows = picture::LoadableExtensions();
  std::vector<std::string> extensions;
  for (const picture::LoadableExtension& row : rows) {
    SCOPED_TRACE(std::string(row.extension));
    EXPECT_EQ(picture::FormatForExtension(row.extension), row.format);
    extensions.emplace_back(row.extension);
  }
  EXPECT_EQ(extensions,
            (std::vector<std::string>{".bmp", ".jpg", ".jpeg", ".gif", ".emf", ".png"}));
  // Format::None is left out on purpose; each real format must own at least one row, or it could
  // never be chosen from a name.
  for (const Format format : {Format::Bmp, Format::Jpeg, Format::Gif, Format::Emf, Format::Png}) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [format](const auto& row) {
      return row.format == format;
    })) << static_cast<int>(format);
  }
}

TEST(LoaderTable, UnlistedExtensionLoadsNothingAndSucceeds) {
  // The name ends in ".txt", which no row lists, so the loader returns before touching the file
  // system.
  Raster working = Numbered(3, 2);
  // The file does not exist: an unlisted extension never reads it.
  const picture::LoadResult result = picture::LoadPictureFile("no such picture.txt", working);
  // ok is true although nothing loaded, so a caller cannot take ok to mean the picture changed.
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(working, Numbered(3, 2));
}

TEST(LoaderTable, MissingFileWithAListedExtensionFailsAndKeepsThePicture) {
  // ".JPG" and ".Png" still select a reader, because PictureExtension lower-cases the name; the
  // failure comes from the missing file, not the name.
  for (const char* name : {"no such picture.bmp", "no such picture.JPG", "no such picture.gif",
                           "no such picture.emf", "no such picture.Png"}) {
    SCOPED_TRACE(name);
    Raster working = Numbered(3, 2);
    const picture::LoadResult result = picture::LoadPictureFile(name, working);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(working, Numbered(3, 2));
  }
}

TEST(LoaderTable, OnlyARegularFileIsRead) {
  // A FIFO would wait for a writer for ever, a folder cannot be read, and
  // /dev/zero never ends: each fails at once and keeps the picture.
  char folder[] = "/tmp/dotrelief_loader_test.XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer itself, so folder then holds the real path used for
  // every entry below.
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/waits.bmp";
  const std::string dir = std::string(folder) + "/folder.png";
  const std::string zero = std::string(folder) + "/zero.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // The link resolves to a character device, so reading it would never reach the end of the file.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& name : {fifo, dir, zero}) {
    SCOPED_TRACE(name);
    Raster working = Numbered(3, 2);
    const picture::LoadResult result = picture::LoadPictureFile(name, working);
    EXPECT_FALSE(result.ok);
    // The error is the full name followed by a fixed suffix, with no prefix naming the format.
    EXPECT_EQ(result.error, name + " is not a regular file");
    EXPECT_EQ(working, Numbered(3, 2));
  }
  ::unlink(fifo.c_str());
  ::rmdir(dir.c_str());
  ::unlink(zero.c_str());
  ::rmdir(folder);
}

TEST(LoaderTable, BmpBytesGoToTheBitmapReaderOnly) {
  // A 1 x 1 24-bit bitmap: file header, 40-byte info header, one padded row.
  std::vector<std::uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  // Little-endian fields: header size 40, width 1, height 1, one plane, 24 bits per pixel;
  // compression and the rest stay 0. The file size 58 is 14 + 40 + 4 and the data offset 54 is 14
  // + 40.
  const std::uint8_t info[40] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24};  // rest 0
  bmp.insert(bmp.end(), std::begin(info), std::end(info));
  // A 3-byte row is padded to 4 bytes, the multiple of four that bitmap rows need.
  bmp.insert(bmp.end(), {0x30, 0x20, 0x10, 0});  // blue, green, red, padding
  Raster working = Numbered(3, 2);
  ASSERT_TRUE(picture::LoadPictureData(Format::Bmp, bmp, working).ok);
  EXPECT_EQ(working.width(), 1);
  // The stored order is blue, green, red, so 0x30 0x20 0x10 reads back as r = 0x10, g = 0x20, b =
  // 0x30.
  EXPECT_EQ(working.pixel(0, 0), (Rgb{0x10, 0x20, 0x30}));

  // The same bytes under no format load nothing.
  Raster untouched = Numbered(3, 2);
  // Format::None succeeds without a reader, the same as an unlisted extension in LoadPictureFile.
  EXPECT_TRUE(picture::LoadPictureData(Format::None, bmp, untouched).ok);
  EXPECT_EQ(untouched, Numbered(3, 2));
}

TEST(LoaderTable, EachRowLoadsThroughItsOwnReader) {
  using Reader = picture::LoadResult (*)(std::span<const std::uint8_t>, Raster&);
  struct Case {
    const char* extension;
    const char* fixture;
    Reader reader;
  };
  const Case kCases[] = {
      {".bmp", "bmp/bmpsuite-2.8/g/pal8.bmp", &picture::LoadBmp},
      {".jpg", "jpeg/selfmade_grey_bands.jpg", &picture::LoadJpeg},
      {".jpeg", "jpeg/selfmade_grey_bands.jpg", &picture::LoadJpeg},
      {".gif", "gif/whatsinagif_sample_1.gif", &picture::LoadGif},
      {".emf", "emf/libemf2svg_test-027.emf", &picture::LoadEmf},
      {".png", "png/pngsuite/basn6a08.png", &picture::LoadPng},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.extension);
    const std::vector<std::uint8_t> bytes =
        picture::test_support::ReadBytes(std::string(DOTRELIEF_FIXTURES) + "/" + c.fixture);
    Raster direct = Numbered(3, 2);
    // Both rasters start from the same Numbered(3, 2), so any difference can only come from which
    // reader ran.
    const picture::LoadResult fromReader = c.reader(bytes, direct);
    ASSERT_TRUE(fromReader.ok) << fromReader.error;
    Raster throughTable = Numbered(3, 2);
    const picture::LoadResult fromTable =
        picture::LoadPictureData(picture::FormatForExtension(c.extension), bytes, throughTable);
    EXPECT_TRUE(fromTable.ok) << fromTable.error;
    EXPECT_EQ(throughTable, direct);
  }
}

TEST(LoadProgress, ReadersThatKnowTheirRowsCountThemForTheWatchingThreadOnly) {
  struct Case {
    const char* fixture;
    // A reader that counts its rows ends at 1000; interlaced PNG and GIF never report, so the
    // value stays -1.
    int permille;  // when the load is over; -1: the reader does not tell
  };
  const Case kCases[] = {
      {"bmp/bmpsuite-2.8/g/pal8.bmp", 1000},
      {"jpeg/selfmade_grey_bands.jpg", 1000},
      {"png/pngsuite/basn2c08.png", 1000},
      {"png/pngsuite/basi2c08.png", -1},  // interlaced: the passes revisit rows
      {"gif/whatsinagif_sample_1.gif", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = std::string(DOTRELIEF_FIXTURES) + "/" + c.fixture;
    picture::LoadProgress progress;
    Raster loaded;
    {
      // The watch lives only inside this block; the permille it gathered stays in progress after
      // the block ends.
      const picture::WatchLoad watch(progress);
      ASSERT_TRUE(picture::LoadPictureFile(path, loaded).ok);
    }
    EXPECT_EQ(progress.permille(), c.permille);
    // Unwatched, or watched on another thread: nothing is told.
    picture::LoadProgress elsewhere;
    // This watch is made on the test thread, but the load below runs on a new thread, so progress
    // reaches only a LoadProgress watched from the loading thread itself.
    const picture::WatchLoad watch(elsewhere);
    std::thread([&path] {
      Raster other;
      (void)picture::LoadPictureFile(path, other);
    }).join();
    // Nothing reached elsewhere, although it was being watched for the whole load.
    EXPECT_EQ(elsewhere.permille(), -1);
  }
}

}  // namespace
