// Helpers shared by the toolpath and command-line tests: a scratch folder, a
// recording observer, small pictures, file bytes and lines, and the golden
// comparison.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/raster.h"
#include "tests/support/scratch_folder.h"
#include "toolpath/generate.h"

namespace testing_support {

namespace fs = std::filesystem;

using ScratchFolder = testing_support::ScratchFolder;

// Whether the file system of `folder` can hold files without a name
// (O_TMPFILE); the save falls back to a named temporary file where it cannot.
inline bool UnnamedFilesWork(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

class RecordingObserver final : public toolpath::RunObserver {
 public:
  void Status(std::string_view text) override { statuses.emplace_back(text); }
  void Message(const toolpath::Message& message) override { messages.push_back(message); }
  bool LargeProgram(std::int64_t bytes) override {
    largeSizes.push_back(bytes);
    return writeLarge;
  }
  std::vector<std::string> statuses;
  std::vector<toolpath::Message> messages;
  std::vector<std::int64_t> largeSizes;  // each LargeProgram asked
  bool writeLarge = false;               // its answer
};

// A picture given row by row, top row first.
inline picture::Raster Picture(std::initializer_list<std::initializer_list<picture::Rgb>> rows) {
  const int height = static_cast<int>(rows.size());
  const int width = height == 0 ? 0 : static_cast<int>(rows.begin()->size());
  picture::Raster r(width, height);
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (const picture::Rgb& c : row) r.setPixel(x++, y, c);
    ++y;
  }
  return r;
}

inline constexpr picture::Rgb Grey(std::uint8_t v) { return {v, v, v}; }
inline constexpr picture::Rgb kBlack{0, 0, 0};
inline constexpr picture::Rgb kWhite{255, 255, 255};

// The field texts of the worked example: 3 x 2 pixels, width 4.5, tool 3,
// V angle 30, tool end 0.2, feed 200, corner 0 0, work Z 0, clearance 1, mm.
inline params::Job WorkedExampleTexts() {
  params::Job t;
  t.toolDiameter = "3";
  t.feedrate = "200";
  t.pictureX = "0";
  t.pictureY = "0";
  t.workZ = "0";
  t.clearance = "1";
  t.dimension = "4.5";
  t.vAngle = "30";
  t.toolEndDiameter = "0.2";
  return t;
}

// Top row black, white, mid-grey; bottom row dark grey, white, black.
inline picture::Raster WorkedExamplePicture() {
  return Picture({{kBlack, kWhite, Grey(128)}, {Grey(64), kWhite, kBlack}});
}

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// The lines of a program, split at CR LF; a missing final CR LF shows as a
// last line "<no CR LF>".
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      lines.push_back("<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string GoldenPath(const std::string& caseName) {
  return std::string(DOTRELIEF_GOLDEN_DIR) + "/" + caseName + "/expected.nc";
}

// Compares `actual` with the golden file byte for byte. On a mismatch the
// failure shows a unified diff and how to refresh the file; with
// UPDATE_GOLDEN=1 in the environment the file is rewritten instead.
inline void ExpectMatchesGolden(const std::string& caseName, const std::string& actual,
                                const std::string& scratch) {
  const std::string golden = GoldenPath(caseName);
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteBytes(golden, actual);
    std::printf("Rewrote %s\n", golden.c_str());
    return;
  }
  const std::string expected = ReadBytes(golden);
  if (actual == expected) return;
  const std::string actualPath = scratch + "/actual.nc";
  WriteBytes(actualPath, actual);
  std::string diff;
  const std::string command =
      "diff -u -a --label expected --label actual '" + golden + "' '" + actualPath + "' 2>&1";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) diff.append(chunk, n);
    // The exit status of diff is 1 for a difference; the text is what matters.
    (void)::pclose(pipe);
  }
  ADD_FAILURE() << "Output differs from " << golden << " (" << expected.size()
                << " bytes expected, " << actual.size() << " produced; line ends are CR LF):\n"
                << diff << "If the new output is right, refresh the file with:\n"
                << "  UPDATE_GOLDEN=1 ctest -R golden\n";
}

}  // namespace testing_support
