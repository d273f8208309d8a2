// Reading a whole file in one go: exactly its bytes, the caller's limit, and
// at once a refusal for whatever is not a regular file, without waiting on it.
#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Scratch = testing_support::ScratchFolder;

void Write(const std::string& path, const std::string& bytes) {
  testing_support::WriteBytes(path, bytes);
}

std::string Text(const files::FileBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data.get()), bytes.size};
}

TEST(ReadWholeFile, GivesExactlyTheBytesOrSaysWhyNot) {
  Scratch folder;
  std::string large(300000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  Write(folder / "large.bin", large);
  Write(folder / "empty.bin", "");
  Write(folder / "ten.bin", "0123456789");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_directory(folder / "folder");
  fs::create_symlink(folder / "ten.bin", folder / "link-to-ten");

  using files::ReadStatus;
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t limit;
    ReadStatus status;
    int error;
    std::string bytes;  // after Ok
  };
  const Case cases[] = {
      {"bytes of every value", folder / "large.bin", 1 << 20, ReadStatus::Ok, 0, large},
      {"empty file", folder / "empty.bin", 10, ReadStatus::Ok, 0, ""},
      {"exactly at the limit", folder / "ten.bin", 10, ReadStatus::Ok, 0, "0123456789"},
      {"one byte over the limit", folder / "ten.bin", 9, ReadStatus::TooLarge, 0, ""},
      {"symbolic link to a file", folder / "link-to-ten", 10, ReadStatus::Ok, 0, "0123456789"},
      {"missing", folder / "missing.bin", 10, ReadStatus::CannotOpen, ENOENT, ""},
      {"folder", folder / "folder", 10, ReadStatus::NotRegular, EISDIR, ""},
      // Opening a FIFO for reading would wait for a writer.
      {"FIFO without a writer", folder / "fifo", 10, ReadStatus::NotRegular, 0, ""},
      // A device that never ends.
      {"device", "/dev/zero", 10, ReadStatus::NotRegular, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files::FileBytes bytes;
    const files::ReadResult read = files::ReadWholeFile(c.path, c.limit, bytes);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(Text(bytes), c.bytes);
  }
}

TEST(ReadWholeFile, ReadsTheFileItLookedAtNotWhatTheNameLaterNames) {
  Scratch folder;
  Write(folder / "settings.ini", "[HalfTone]\r\n");
  files::InputFile file(folder / "settings.ini");
  ASSERT_TRUE(file.open());
  EXPECT_EQ(file.size(), 12u);
  // The name now names another file; the open one is still what is read,
  // also through the name handed to code that opens by name.
  fs::rename(folder / "settings.ini", folder / "moved.ini");
  Write(folder / "settings.ini", "other");
  files::FileBytes again;
  ASSERT_TRUE(files::ReadWholeFile(file.ReopenName(), 100, again).ok());
  EXPECT_EQ(Text(again), "[HalfTone]\r\n");
  files::FileBytes bytes;
  ASSERT_TRUE(file.ReadAll(100, bytes));
  EXPECT_EQ(Text(bytes), "[HalfTone]\r\n");
}

}  // namespace
