/*
 * Checks the INI reader and writer against files laid out byte by byte. Reads pick the first
 * section and the first key whose names match without regard to case, and give the fallback when
 * none does; ReadInteger applies ParseInteger's rules to the value it finds. Writes rewrite one
 * key's line in place, or add it at the end of its section or in a new section, make a lock file
 * beside the regular file they end up writing, and leave the bytes and the folder's names as they
 * were when they fail. IniFileTest gives each test its own folder with Data.ini as the target, and
 * IniHostileFileTest puts links, loops, FIFOs, folders, devices and oversized files at that name.
 */
#include "settings/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ini_file_test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the new folder's name; a null
    // return fails SetUp before folder_ or path_ is set.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = (folder_ / "Data.ini").string();
  }
  void TearDown() override {
    std::error_code ignored;
    // Some tests make Data.ini read-only, so owner rights are added back before the folder goes;
    // errors are ignored because Data.ini may be missing, a loop or a dangling link.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  void Write(const std::string& content) const {
    // Binary and truncating, so every CR and LF reaches the file exactly as given and nothing of
    // an earlier case is left.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << content;
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Counts every entry, lock files included, so 1 means only Data.ini: no temporary file and no
  // lock file.
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  std::vector<std::string> NamesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted so comparisons do not depend on the order the directory lists its entries in.
    std::sort(names.begin(), names.end());
    return names;
  }
  // SetUp runs once per test, so tests that loop over cases clear the folder themselves between
  // them.
  void EmptyFolder() const {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
  }

  fs::path folder_;
  std::string path_;
};

// A file of exactly `size` bytes: the HalfTone section, then another section
// padded out with one long value.
std::string PaddedFile(std::string_view halfTone, std::size_t size) {
  std::string content = std::string(halfTone) + "[Pad]\r\npad=";
  const std::string end = "\r\n";
  // The fill is what remains after the HalfTone text, "[Pad]\r\npad=" and the final CR LF, so the
  // result is exactly `size` bytes; `size` must exceed those fixed parts.
  content += std::string(size - content.size() - end.size(), 'p');
  return content + end;
}

// Spaces may lead but a tab may not, and nothing may trail; both 0x and $ mark hexadecimal and may
// follow a sign; 007 is decimal 7. The range is std::int32_t, so 2147483648 and 0x80000000 are
// refused instead of wrapping to INT_MIN.
TEST(IniParseInteger, AcceptsSignedDecimalAndHexadecimalWithinRange) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"   7", 7},
      {"-3", -3},
      {"+5", 5},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$10", 16},
      {"-$10", -16},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"0x7FFFFFFF", INT_MAX},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x80000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"1 ", std::nullopt},
      {"\t1", std::nullopt},
      {"- 1", std::nullopt},
      {"abc", std::nullopt},
      {"0xG", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(ini::ParseInteger(c.text), c.expected);
  }
}

// A section ends at the next header, so a key found after [Other] is not HalfTone's. With
// duplicate keys or sections the first wins. Unquoted values are trimmed, quotes are removed but
// keep the blanks inside them, and a line with no '=' is no key at all.
TEST_F(IniFileTest, ReadsTheValueOfTheFirstMatchingKeyInTheFirstMatchingSection) {
  struct Case {
    const char* name;
    const char* content;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "[HalfTone]\r\ntoolD=5\r\n", "5"},
      {"names ignore case", "[halftone]\r\nTOOLD=5\r\n", "5"},
      {"section after another", "[Other]\r\nx=1\r\n[HalfTone]\r\ntoolD=6\r\n", "6"},
      {"key in another section", "[Other]\r\ntoolD=5\r\n", "fallback"},
      {"key after the section ended", "[HalfTone]\r\n[Other]\r\ntoolD=5\r\n", "fallback"},
      {"key missing", "[HalfTone]\r\nSize=5\r\n", "fallback"},
      {"blanks around names and value", "[ HalfTone ]\r\n  toolD \t=  5 \r\n", "5"},
      {"quotes keep blanks", "[HalfTone]\r\ntoolD=\" 3 \"\r\n", " 3 "},
      {"empty value", "[HalfTone]\r\ntoolD=\r\n", ""},
      {"LF line ends", "[HalfTone]\ntoolD=5\n", "5"},
      {"no line end at the end", "[HalfTone]\r\ntoolD=5", "5"},
      {"first of two keys", "[HalfTone]\r\ntoolD=1\r\ntoolD=2\r\n", "1"},
      {"first of two sections", "[HalfTone]\r\ntoolD=1\r\n[HALFTONE]\r\ntoolD=2\r\n", "1"},
      {"equals sign in value", "[HalfTone]\r\ntoolD=a=b\r\n", "a=b"},
      {"line without equals sign", "[HalfTone]\r\ntoolD\r\n", "fallback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.content);
    EXPECT_EQ(ini::ReadString(path_, "HalfTone", "toolD", "fallback"), c.expected);
  }
}

TEST_F(IniFileTest, ReadingAMissingFileGivesTheFallbackAndCreatesNothing) {
  // Both readers give the fallback for a missing file, and fs::exists then shows that reading
  // created nothing.
  EXPECT_EQ(ini::ReadString(path_, "HalfTone", "toolD", "3.0"), "3.0");
  EXPECT_EQ(ini::ReadInteger(path_, "HalfTone", "Units", 4), 4);
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, ReadsAtMost2047CharactersOfAValue) {
  // A longer value is cut, not refused: 3000 characters read back as their first 2047.
  Write("[HalfTone]\r\ntoolD=" + std::string(3000, 'x') + "\r\n");
  EXPECT_EQ(ini::ReadString(path_, "HalfTone", "toolD", ""), std::string(2047, 'x'));
}

// A value that ParseInteger refuses gives the fallback 9. " 2 " reads as 2 because the value is
// trimmed before parsing, although ParseInteger alone refuses "1 ". 4294967297 is 2^32 + 1, which
// must give 9 and not 1.
TEST_F(IniFileTest, ReadsIntegersWithTheirOwnRules) {
  struct Case {
    const char* value;
    std::int32_t expected;
  };
  const Case cases[] = {{"1", 1},   {"-1", -1},  {"7", 7}, {" 2 ", 2}, {"0x10", 16},
                        {"$F", 15}, {"word", 9}, {"", 9},  {"1.0", 9}, {"4294967297", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    Write(std::string("[HalfTone]\r\nUnits=") + c.value + "\r\n");
    EXPECT_EQ(ini::ReadInteger(path_, "HalfTone", "Units", 9), c.expected);
  }
}

TEST_F(IniFileTest, CreatesTheFileWithTheSectionAndKeysInWritingOrder) {
  ASSERT_TRUE(ini::WriteString(path_, "HalfTone", "toolD", "3.0"));
  ASSERT_TRUE(ini::WriteString(path_, "HalfTone", "feedrate", "200"));
  // Writing toolD again rewrites its line in place, so it stays ahead of feedrate; a new file gets
  // CR LF line ends.
  ASSERT_TRUE(ini::WriteString(path_, "HalfTone", "toolD", "4"));
  EXPECT_EQ(Read(), "[HalfTone]\r\ntoolD=4\r\nfeedrate=200\r\n");
  // No temporary file is left behind; the lock file stays for the next write.
  EXPECT_EQ(NamesInFolder(), (std::vector<std::string>{"Data.ini", "Data.ini.lock"}));
}

// A key matched in another case keeps the file's spelling, with the blanks around '=' dropped. A
// missing key goes after the section's last key, ahead of blank lines and the next header. A last
// line without a line end gets CR LF before anything is added after it. A rewritten line keeps its
// LF.
TEST_F(IniFileTest, WritingChangesOnlyTheKeysLineOrAddsItAtTheEndOfItsSection) {
  struct Case {
    const char* name;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      {"replaced in place among other sections",
       "; notes\r\n[A]\r\nx=1\r\n[HalfTone]\r\ntoolD=1\r\nSize=2\r\n[B]\r\ny=2\r\n", "Size", "9",
       "; notes\r\n[A]\r\nx=1\r\n[HalfTone]\r\ntoolD=1\r\nSize=9\r\n[B]\r\ny=2\r\n"},
      {"key found whatever its case", "[halftone]\r\nSIZE = 2\r\n", "Size", "9",
       "[halftone]\r\nSIZE=9\r\n"},
      {"missing key before blank lines and the next section",
       "[HalfTone]\r\ntoolD=1\r\n\r\n[B]\r\ny=2\r\n", "Units", "0",
       "[HalfTone]\r\ntoolD=1\r\nUnits=0\r\n\r\n[B]\r\ny=2\r\n"},
      {"missing key in a last line without line end", "[HalfTone]\r\ntoolD=1", "Size", "2",
       "[HalfTone]\r\ntoolD=1\r\nSize=2\r\n"},
      {"missing section after a last line without line end", "[B]\ny=2", "toolD", "1",
       "[B]\ny=2\r\n[HalfTone]\r\ntoolD=1\r\n"},
      {"LF lines kept as they are", "[B]\ny=2\n[HalfTone]\ntoolD=1\n", "toolD", "5",
       "[B]\ny=2\n[HalfTone]\ntoolD=5\n"},
      {"blanks kept by quoting", "[HalfTone]\r\ntoolD=1\r\n", "toolD", " 3 ",
       "[HalfTone]\r\ntoolD=\" 3 \"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.before);
    ASSERT_TRUE(ini::WriteString(path_, "HalfTone", c.key, c.value));
    EXPECT_EQ(Read(), c.after);
  }
}

TEST_F(IniFileTest, EveryTextWrittenReadsBackUnchanged) {
  // The texts include leading and trailing blanks, a tab, quotes, a lone quote, an empty value,
  // '=' and brackets, each of which must come back exactly as written.
  const char* const texts[] = {"3.0", " 3 ", "\t2", "\"q\"", "\"", "", "a=b", "abc", "[x]", "1,5"};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    ASSERT_TRUE(ini::WriteString(path_, "HalfTone", "toolD", text));
    EXPECT_EQ(ini::ReadString(path_, "HalfTone", "toolD", "fallback"), text);
  }
}

// A CR or LF in the section, key or value would split its line and could start a new section, so
// the write is refused.
TEST_F(IniFileTest, ATextThatWouldBreakItsLineIsNotWritten) {
  struct Case {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
  };
  const Case cases[] = {
      {"CR in the value", "HalfTone", "toolD", "3\r[Other]"},
      {"LF in the value", "HalfTone", "toolD", "3\nSize=1"},
      {"CR LF ending the value", "HalfTone", "toolD", "3\r\n"},
      {"line break in the key", "HalfTone", "tool\nD", "3"},
      {"line break in the section", "Half\rTone", "toolD", "3"},
  };
  const std::string content = "[HalfTone]\r\ntoolD=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(content);
    // Either all are written or none: a good key beside it is not written.
    const ini::KeyValue entries[] = {{"Size", "2"}, {c.key, c.value}};
    // WriteStrings refuses the whole batch, so the good Size=2 entry is not written either.
    EXPECT_FALSE(ini::WriteStrings(path_, c.section, entries));
    EXPECT_FALSE(ini::WriteString(path_, c.section, c.key, c.value));
    EXPECT_EQ(Read(), content);
    // 1 shows the text was refused before any lock or temporary file was made.
    EXPECT_EQ(FilesInFolder(), 1u);
  }
}

TEST_F(IniFileTest, AReadOnlyFileIsNeitherChangedNorReplaced) {
  const std::string content = "[HalfTone]\r\ntoolD=1\r\n";
  Write(content);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Both rewriting a line and adding a key fail on a read-only file.
  EXPECT_FALSE(ini::WriteString(path_, "HalfTone", "toolD", "2"));
  EXPECT_FALSE(ini::WriteString(path_, "HalfTone", "Size", "2"));
  EXPECT_EQ(Read(), content);
  // The count of 1 shows no lock file either.
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(IniFileTest, AFileInAMissingFolderCannotBeWritten) {
  const std::string inMissingFolder = (folder_ / "missing" / "Data.ini").string();
  EXPECT_FALSE(ini::WriteString(inMissingFolder, "HalfTone", "toolD", "1"));
  // The writer creates no missing folders on the way to the file.
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(IniFileTest, ReplacingKeepsTheFilesModeAndWritesThroughALink) {
  Write("[HalfTone]\r\ntoolD=1\r\n");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = folder_ / "Link.ini";
  fs::create_symlink("Data.ini", link);

  // The write goes through Link.ini: Data.ini gets the new value, Link.ini is still a link, and
  // the rw-r----- mode set above is what Data.ini has afterwards.
  ASSERT_TRUE(ini::WriteString(link.string(), "HalfTone", "toolD", "2"));

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(), "[HalfTone]\r\ntoolD=2\r\n");
  EXPECT_EQ(fs::status(path_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// What stands at Data.ini in a hostile case.
enum class Shape {
  kFile,       // a regular file holding `content`
  kLinkChain,  // Data.ini -> sub/mid.ini -> ../real.ini, which holds `content`
  kLinkLoop,   // Data.ini -> loop.ini -> Data.ini
  kSelfLink,   // Data.ini -> Data.ini
  kFifo,       // a FIFO with no writer: opening it to read would block
  kFolder,     // an empty folder
  kDevice,     // a link to /dev/zero, endless when read
};

// One row of the hostile test: what stands at Data.ini, what toolD reads as, and what writing
// toolD must leave there.
struct HostileCase {
  const char* name;
  Shape shape;
  std::optional<std::string> content;  // the regular file's bytes; none: no file
  std::string read;                    // toolD as read, with the fallback "fallback"
  std::string value;                   // then written for toolD
  std::optional<std::string> after;    // the file after the write; none: the write fails
};

std::vector<HostileCase> HostileCases() {
  const std::size_t limit = ini::kIniMaxFileSize;
  // atLimit is exactly kIniMaxFileSize bytes. Writing 9 over 1 keeps that size and succeeds;
  // writing 10 adds a byte, goes past the limit and fails.
  const std::string atLimit = PaddedFile("[HalfTone]\r\ntoolD=1\r\n", limit);
  std::string atLimitAfter = atLimit;
  // Seven is the length of "toolD=1", so only that line changes.
  atLimitAfter.replace(atLimitAfter.find("toolD=1"), 7, "toolD=9");
  const std::string bom = "\xEF\xBB\xBF";
  // A byte order mark is skipped only at the very start: after [B] it becomes part of the next
  // line, which then names no HalfTone section, so a second one is added. Existing lines keep
  // their own ends, while an added line always ends in CR LF, as in the CR and LF cases with a key
  // added.
  return {
      {"byte order mark", Shape::kFile, bom + "[HalfTone]\r\ntoolD=1\r\nSize=2\r\n", "1", "9",
       bom + "[HalfTone]\r\ntoolD=9\r\nSize=2\r\n"},
      {"byte order mark, key added", Shape::kFile, bom + "[HalfTone]\r\nSize=2\r\n", "fallback",
       "9", bom + "[HalfTone]\r\nSize=2\r\ntoolD=9\r\n"},
      {"byte order mark, section added", Shape::kFile, bom + "[B]\r\ny=2\r\n", "fallback", "9",
       bom + "[B]\r\ny=2\r\n[HalfTone]\r\ntoolD=9\r\n"},
      {"byte order mark alone", Shape::kFile, bom, "fallback", "9",
       bom + "[HalfTone]\r\ntoolD=9\r\n"},
      {"byte order mark only at the start counts", Shape::kFile,
       "[B]\r\n" + bom + "[HalfTone]\r\ntoolD=1\r\n", "fallback", "9",
       "[B]\r\n" + bom + "[HalfTone]\r\ntoolD=1\r\n[HalfTone]\r\ntoolD=9\r\n"},
      {"CR line ends", Shape::kFile, "[B]\ry=2\r[HalfTone]\rtoolD=1\rSize=2\r", "1", "9",
       "[B]\ry=2\r[HalfTone]\rtoolD=9\rSize=2\r"},
      {"CR line ends, key added", Shape::kFile, "[HalfTone]\rSize=2\r[B]\ry=2\r", "fallback", "9",
       "[HalfTone]\rSize=2\rtoolD=9\r\n[B]\ry=2\r"},
      {"CR line ends, last line without one", Shape::kFile, "[HalfTone]\rSize=2", "fallback", "9",
       "[HalfTone]\rSize=2\r\ntoolD=9\r\n"},
      {"LF line ends, key added", Shape::kFile, "[HalfTone]\nSize=2\n\n[B]\ny=2\n", "fallback", "9",
       "[HalfTone]\nSize=2\ntoolD=9\r\n\n[B]\ny=2\n"},
      {"mixed line ends", Shape::kFile, "; n\r[B]\ny=2\r\n[HalfTone]\rSize=2\ntoolD=1\r\nx=3\r",
       "1", "9", "; n\r[B]\ny=2\r\n[HalfTone]\rSize=2\ntoolD=9\r\nx=3\r"},
      {"CR before CR LF", Shape::kFile, "[HalfTone]\r\r\ntoolD=1\r\r\n", "1", "9",
       "[HalfTone]\r\r\ntoolD=9\r\r\n"},
      {"LF before CR", Shape::kFile, "[HalfTone]\n\rtoolD=1\n\r", "1", "9",
       "[HalfTone]\n\rtoolD=9\n\r"},
      {"byte order mark and CR line ends", Shape::kFile, bom + "[HalfTone]\rtoolD=1\r", "1", "9",
       bom + "[HalfTone]\rtoolD=9\r"},
      {"a value with a line break is not written", Shape::kFile, "[HalfTone]\r\ntoolD=1\r\n", "1",
       "9\r[B]", std::nullopt},
      {"link chain", Shape::kLinkChain, "[HalfTone]\r\ntoolD=1\r\n", "1", "9",
       "[HalfTone]\r\ntoolD=9\r\n"},
      {"link chain to a missing file", Shape::kLinkChain, std::nullopt, "fallback", "9",
       "[HalfTone]\r\ntoolD=9\r\n"},
      {"loop of links", Shape::kLinkLoop, std::nullopt, "fallback", "9", std::nullopt},
      {"link to itself", Shape::kSelfLink, std::nullopt, "fallback", "9", std::nullopt},
      {"FIFO", Shape::kFifo, std::nullopt, "fallback", "9", std::nullopt},
      {"folder", Shape::kFolder, std::nullopt, "fallback", "9", std::nullopt},
      {"link to an endless device", Shape::kDevice, std::nullopt, "fallback", "9", std::nullopt},
      {"exactly at the size limit", Shape::kFile, atLimit, "1", "9", atLimitAfter},
      {"at the limit, growing past it", Shape::kFile, atLimit, "1", "10", std::nullopt},
      {"one byte past the limit", Shape::kFile, PaddedFile("[HalfTone]\r\ntoolD=1\r\n", limit + 1),
       "fallback", "9", std::nullopt},
      {"far past the limit", Shape::kFile, PaddedFile("[HalfTone]\r\ntoolD=1\r\n", 3 * limit),
       "fallback", "9", std::nullopt},
  };
}

// The target of the link at `path`, or "(no link)".
std::string LinkTarget(const fs::path& path) {
  std::error_code error;
  // The error_code overload reports a path that is not a link through `error` instead of throwing.
  const fs::path target = fs::read_symlink(path, error);
  return error ? "(no link)" : target.string();
}

class IniHostileFileTest : public IniFileTest {
 protected:
  // The regular file that the case's content goes into.
  fs::path FinalFile(Shape shape) const {
    // Only the link chain keeps its content elsewhere: in real.ini, two links away from Data.ini.
    return shape == Shape::kLinkChain ? folder_ / "real.ini" : fs::path(path_);
  }

  void Make(const HostileCase& c) const {
    switch (c.shape) {
      case Shape::kFile:
        break;
      case Shape::kLinkChain:
        fs::create_directory(folder_ / "sub");
        // Link targets are relative to the link's own folder, so sub/mid.ini pointing to
        // ../real.ini reaches folder_/real.ini.
        fs::create_symlink("sub/mid.ini", path_);
        fs::create_symlink("../real.ini", folder_ / "sub" / "mid.ini");
        break;
      case Shape::kLinkLoop:
        fs::create_symlink("loop.ini", path_);
        fs::create_symlink("Data.ini", folder_ / "loop.ini");
        break;
      case Shape::kSelfLink:
        fs::create_symlink("Data.ini", path_);
        break;
      case Shape::kFifo:
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        break;
      case Shape::kFolder:
        fs::create_directory(path_);
        break;
      case Shape::kDevice:
        fs::create_symlink("/dev/zero", path_);
        break;
    }
    // Content is written after the shape is built and goes straight to the final file; a chain
    // without content is left dangling.
    if (c.content) std::ofstream(FinalFile(c.shape), std::ios::binary) << *c.content;
  }

  // What stood there still does, as it was, with nothing left beside it but
  // the lock file of a regular file that a write got as far as locking.
  void ExpectShapeKept(Shape shape) const {
    // symlink_status looks at Data.ini itself, so a link is not followed to its target.
    const fs::file_status status = fs::symlink_status(path_);
    std::vector<std::string> names{"Data.ini"};
    switch (shape) {
      case Shape::kFile:
        EXPECT_TRUE(fs::is_regular_file(status));
        break;
      case Shape::kLinkChain:
        EXPECT_EQ(LinkTarget(path_), "sub/mid.ini");
        EXPECT_EQ(LinkTarget(folder_ / "sub" / "mid.ini"), "../real.ini");
        // sub must still hold only mid.ini.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_ / "sub"),
                                                         fs::directory_iterator())),
                  1u);
        names = {"Data.ini", "sub"};
        // real.ini is allowed only when it exists, as after a write through a chain that ended at
        // no file.
        if (fs::exists(folder_ / "real.ini")) names.emplace_back("real.ini");
        break;
      case Shape::kLinkLoop:
        EXPECT_EQ(LinkTarget(path_), "loop.ini");
        EXPECT_EQ(LinkTarget(folder_ / "loop.ini"), "Data.ini");
        names = {"Data.ini", "loop.ini"};
        break;
      case Shape::kSelfLink:
        EXPECT_EQ(LinkTarget(path_), "Data.ini");
        break;
      case Shape::kFifo:
        EXPECT_TRUE(fs::is_fifo(status));
        break;
      case Shape::kFolder:
        EXPECT_TRUE(fs::is_directory(status));
        EXPECT_TRUE(fs::is_empty(path_));
        break;
      case Shape::kDevice:
        EXPECT_EQ(LinkTarget(path_), "/dev/zero");
        break;
    }
    // For the link chain the lock file sits beside real.ini, not beside Data.ini.
    const fs::path lock = FinalFile(shape).string() + ".lock";
    if (fs::exists(fs::symlink_status(lock)) &&
        (shape == Shape::kFile || shape == Shape::kLinkChain)) {
      names.push_back(lock.filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(NamesInFolder(), names);
  }
};

TEST_F(IniHostileFileTest, HostileFilesAreReadAndWrittenSafely) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    EmptyFolder();
    Make(c);

    // Each read runs before the write, so it sees the shape exactly as Make built it.
    EXPECT_EQ(ini::ReadString(path_, "HalfTone", "toolD", "fallback"), c.read);
    // WriteString must return true exactly when the case gives an `after`.
    EXPECT_EQ(ini::WriteString(path_, "HalfTone", "toolD", c.value), c.after.has_value());

    ExpectShapeKept(c.shape);
    if (c.after) {
      EXPECT_TRUE(fs::is_regular_file(FinalFile(c.shape).string() + ".lock"));
    }
    // After a failed write the content must be as it was; where there was none, a regular file or
    // chain must not have gained a file.
    const std::optional<std::string> expected = c.after ? c.after : c.content;
    if (expected) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FinalFile(c.shape))));
      std::ifstream in(FinalFile(c.shape), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *expected);
    } else if (c.shape == Shape::kFile || c.shape == Shape::kLinkChain) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(FinalFile(c.shape))));
    }
  }
}

TEST_F(IniFileTest, TheLockFileIsMadeBesideTheFileAndLeftAsItIs) {
  // Made on the first write, empty, and kept as it is by later ones.
  ASSERT_TRUE(ini::WriteString(path_, "HalfTone", "toolD", "1"));
  const fs::path lock = path_ + ".lock";
  // symlink_status makes sure the lock is a real file and not a link to one.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
  EXPECT_EQ(fs::file_size(lock), 0u);
  // Giving the lock file bytes and a read-only mode shows that a later write still succeeds and
  // leaves the lock's content alone.
  std::ofstream(lock, std::ios::binary) << "left by someone";
  fs::permissions(lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(ini::WriteString(path_, "HalfTone", "toolD", "2"));
  EXPECT_EQ(Read(), "[HalfTone]\r\ntoolD=2\r\n");
  std::ifstream in(lock, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "left by someone");

  // Reading makes no lock file.
  const std::string other = (folder_ / "Other.ini").string();
  std::ofstream(other, std::ios::binary) << "[HalfTone]\r\ntoolD=5\r\n";
  EXPECT_EQ(ini::ReadString(other, "HalfTone", "toolD", ""), "5");
  EXPECT_FALSE(fs::exists(other + ".lock"));
}

TEST_F(IniFileTest, ALockFileThatIsNoRegularFileFailsTheWrite) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& lock);
  };
  // A folder, a FIFO or a dangling link at Data.ini.lock each make the write fail; the names check
  // shows that the link's target is never created.
  const Case cases[] = {
      {"folder", [](const fs::path& lock) { fs::create_directory(lock); }},
      {"FIFO", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"link", [](const fs::path& lock) { fs::create_symlink("elsewhere", lock); }},
  };
  const std::string content = "[HalfTone]\r\ntoolD=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyFolder();
    Write(content);
    c.make(path_ + ".lock");
    EXPECT_FALSE(ini::WriteString(path_, "HalfTone", "toolD", "2"));
    EXPECT_EQ(Read(), content);
    EXPECT_EQ(NamesInFolder(), (std::vector<std::string>{"Data.ini", "Data.ini.lock"}));
  }
}

TEST_F(IniFileTest, ReadsSeveralKeysAtOnceWithTheirFallbacks) {
  Write("[Other]\r\nSize=7\r\n[halftone]\r\nsize=5\r\ntoolD=\" 3 \"\r\n");
  // Keys come back in the order asked, a repeated key gets the same answer, HalfTone matches
  // [halftone], and [Other]'s Size is ignored.
  const ini::KeyValue keys[] = {{"toolD", "a"}, {"Units", "b"}, {"Size", "c"}, {"toolD", "d"}};
  EXPECT_EQ(ini::ReadStrings(path_, "HalfTone", keys),
            (std::vector<std::string>{" 3 ", "b", "5", " 3 "}));
  // A missing file gives each key its own fallback, and an empty list of keys gives an empty
  // result.
  EXPECT_EQ(ini::ReadStrings((folder_ / "missing.ini").string(), "HalfTone", keys),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(ini::ReadStrings(path_, "HalfTone", {}).empty());
}

}  // namespace
