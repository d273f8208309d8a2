// What a save may replace, asked before anything is written, and when two
// names are one file.
#include "files/save_target.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Scratch = testing_support::ScratchFolder;

// Creates or truncates the file and writes the bytes; a failed open is not reported, so a case
// whose setup fails shows up only as a wrong answer from the check.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }

// Each case builds what stands at one name in a fresh scratch folder, then checks the failure's
// message and reason and whether an existing file is reported.
TEST(SaveTarget, WhatStandsAtTheName) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> make;
    std::string target;  // "@" stands for the scratch folder
    std::string reason;  // empty: accepted
    bool existing;       // a regular file is returned
    bool bindsRoot;      // a permission that root is not held to
  };
  const Case cases[] = {
      {"new name", nullptr, "@/new.png", "", false, false},
      {"regular file", [](const std::string& f) { Write(f + "/old.png", "old"); }, "@/old.png", "",
       true, false},
      {"symbolic link to a regular file",
       [](const std::string& f) {
         Write(f + "/old.png", "old");
         // The link holds an absolute path, so it resolves wherever the test runs.
         fs::create_symlink(f + "/old.png", f + "/link.png");
       },
       "@/link.png", "a symbolic link, not a regular file", false, false},
      {"dangling symbolic link",
       [](const std::string& f) { fs::create_symlink(f + "/none.png", f + "/link.png"); },
       "@/link.png", "a symbolic link, not a regular file", false, false},
      {"FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo((f + "/p.png").c_str(), 0644), 0); },
       "@/p.png", "a FIFO, not a regular file", false, false},
      {"folder", [](const std::string& f) { fs::create_directory(f + "/p.png"); }, "@/p.png",
       "Is a directory", false, false},
      {"device", nullptr, "/dev/null", "a device, not a regular file", false, false},
      {"folder not there", nullptr, "@/none/p.png", "No such file or directory", false, false},
      {"read-only file",
       [](const std::string& f) {
         Write(f + "/old.png", "old");
         fs::permissions(f + "/old.png", fs::perms::owner_read);
       },
       "@/old.png", "Permission denied", false, true},
      {"read-only folder",
       [](const std::string& f) {
         fs::create_directory(f + "/ro");
         fs::permissions(f + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "@/ro/p.png", "Permission denied", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root passes permission checks, so these cases would be accepted and their expected
    // "Permission denied" could not appear.
    if (c.bindsRoot && ::geteuid() == 0) {
      std::printf("%s not tried: permissions do not bind the superuser\n", c.name);
      continue;
    }
    // A new folder per case keeps reused names such as "p.png" and "link.png" from meeting an
    // earlier case's leftovers.
    Scratch scratch;
    if (c.make) c.make(scratch.path().string());
    std::string target = c.target;
    // Only a leading "@" is replaced: "@/new.png" becomes "<scratch>/new.png", while "/dev/null"
    // is used as it stands.
    if (target[0] == '@') target.replace(0, 1, scratch.path().string());

    const files::SaveTarget answer = files::CheckSaveTarget(target);

    if (c.reason.empty()) {
      // The streamed text is built only when the expectation fails, so *answer.failure is
      // dereferenced only when a failure is present.
      EXPECT_FALSE(answer.failure) << files::OneLine(*answer.failure);
    } else {
      ASSERT_TRUE(answer.failure);
      EXPECT_EQ(answer.failure->message, "Cannot create file " + target);
      EXPECT_EQ(answer.failure->reason, c.reason);
    }
    // Checked on failing cases too: the read-only file exists yet must not be reported, so only an
    // accepted regular file sets it.
    EXPECT_EQ(answer.existing.has_value(), c.existing);
  }
}

TEST(SaveTarget, SameFile) {
  Scratch scratch;
  const std::string dir = scratch.path().string();
  fs::create_directory(dir + "/sub");
  Write(dir + "/a.nc", "a");
  Write(dir + "/b.nc", "b");
  // A second name for the same inode, which SameFile must report as the same file.
  fs::create_hard_link(dir + "/a.nc", dir + "/hard.nc");
  // Through this link "via/o.nc" resolves into "sub", giving the same path as "sub/o.nc".
  fs::create_symlink(dir + "/sub", dir + "/via");
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      // Neither exists yet: the resolved paths decide.
      {"o.nc", "o.nc", true},
      {"o.nc", "./o.nc", true},
      {"o.nc", "sub/../o.nc", true},
      {"o.nc", "@/o.nc", true},
      {"via/o.nc", "sub/o.nc", true},
      {"o.nc", "p.nc", false},
      {"o.nc", "sub/o.nc", false},
      // Both exist: device and inode decide.
      {"a.nc", "@/sub/../a.nc", true},
      {"a.nc", "hard.nc", true},
      {"a.nc", "b.nc", false},
      // One exists, the other is a new name.
      {"a.nc", "o.nc", false},
      {"", "", false},
  };
  const fs::path before = fs::current_path();
  // Relative names in the cases resolve against the scratch folder from here on.
  fs::current_path(dir);
  for (const Case& c : cases) {
    auto expand = [&dir](std::string s) {
      // Empty names pass through unchanged, so the last case reaches SameFile with two empty
      // strings and must get false.
      if (!s.empty() && s[0] == '@') s.replace(0, 1, dir);
      return s;
    };
    EXPECT_EQ(files::SameFile(expand(c.a), expand(c.b)), c.same) << c.a << " " << c.b;
  }
  // Restores the working folder before the scratch folder is removed at the end of the test.
  fs::current_path(before);
}

}  // namespace
