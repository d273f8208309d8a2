// The folder every settings test writes in: a fresh one under the system's
// temporary folder, removed with its content, and Data.ini's path in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace settings_test {

namespace fs = std::filesystem;

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dotrelief_settings_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = (folder_ / "Data.ini").string();
  }
  void TearDown() override {
    std::error_code ignored;  // best effort: a leftover folder only costs space
    fs::remove_all(folder_, ignored);
  }
  std::string Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Read() const { return Read(path_); }

  fs::path folder_;
  std::string path_;
};

}  // namespace settings_test
