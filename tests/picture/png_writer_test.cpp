// Saving the preview as a PNG: the pixels read back as written, a failure or
// a signal leaves the old file and no temporary one, and each failure says
// what went wrong.
#include "picture/png_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Scratch = testing_support::ScratchFolder;

void Write(const std::string& path, const std::string& bytes) {
  testing_support::WriteBytes(path, bytes);
}

std::string Read(const std::string& path) { return testing_support::ReadBytes(path); }

int Fail(int error) {
  errno = error;
  return -1;
}

// Calls that never offer an unnamed file, so that a temporary name exists
// while the picture is written.
files::SaveCalls NamedTemporaryCalls() {
  files::SaveCalls calls = files::SaveCalls::System();
  calls.openUnnamed = [](const char*) { return Fail(EOPNOTSUPP); };
  return calls;
}

const std::vector<std::uint8_t> kPixels{0, 64, 128, 192, 255, 7};  // 3 x 2

TEST(WriteGreyPng, PixelsReadBackAsWritten) {
  Scratch folder;
  const std::string path = folder / "old.png";
  Write(path, "old");
  ASSERT_FALSE(picture::WriteGreyPng(path, 3, 2, kPixels));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(read, kPixels);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.png"});
}

TEST(WriteGreyPng, FailureLeavesTheOldFileAndSaysWhy) {
  struct Case {
    const char* name;
    const char* file;  // relative to the scratch folder
    int width;
    std::function<void(files::SaveCalls&)> inject;
    const char* oneLine;  // "@" stands for the scratch folder
  };
  const Case cases[] = {
      {"size does not match the pixels", "old.png", 4, nullptr, "no image to write"},
      {"folder that is not there", "none/p.png", 3, nullptr,
       "Cannot create file @/none/p.png: No such file or directory"},
      {"disk full while writing", "old.png", 3,
       [](files::SaveCalls& c) {
         c.write = [](int, const void*, std::size_t) -> ssize_t { return Fail(ENOSPC); };
       },
       "No space left on device"},
      {"rename refused", "old.png", 3,
       [](files::SaveCalls& c) {
         c.rename = [](const char*, const char*) { return Fail(EACCES); };
       },
       "Cannot create file @/old.png: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch folder;
    Write(folder / "old.png", "old");
    files::SaveCalls calls = NamedTemporaryCalls();
    if (c.inject) c.inject(calls);

    const std::optional<files::Failure> failure =
        picture::WriteGreyPng(folder / c.file, c.width, 2, kPixels, calls);

    ASSERT_TRUE(failure);
    std::string expected = c.oneLine;
    if (const std::size_t at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, folder.path().string());
    }
    EXPECT_EQ(files::OneLine(*failure), expected);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.png"});
    EXPECT_EQ(Read(folder / "old.png"), "old");
  }
}

// The signal is raised from inside the write, so nothing depends on timing.
TEST(WriteGreyPngDeathTest, SignalWhileWritingLeavesNoTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    Scratch folder;
    const std::string path = folder / "old.png";
    Write(path, "old");
    files::SaveCalls calls = NamedTemporaryCalls();
    calls.write = [signal, &folder](int, const void*, std::size_t) -> ssize_t {
      // The temporary file exists now; the child ends otherwise.
      if (folder.Entries().size() != 2) _exit(3);
      ::raise(signal);
      return Fail(EIO);
    };
    EXPECT_EXIT(
        {
          (void)picture::WriteGreyPng(path, 3, 2, kPixels, calls);
          _exit(4);  // the signal did not end the process
        },
        testing::KilledBySignal(signal), "");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.png"});
    EXPECT_EQ(Read(path), "old");
  }
}

}  // namespace
