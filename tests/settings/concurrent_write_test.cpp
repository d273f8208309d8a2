// Two processes writing one settings file at the same time, as two windows
// closing together do.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/parameters.h"
#include "settings/ini_file.h"
#include "settings/job_settings.h"
#include "tests/settings/settings_test_support.h"

namespace {

namespace fs = std::filesystem;

class ConcurrentWrites : public settings_test::SettingsFolder {};

// Runs `work` in a child process, which exits with 0 when it returns true.
// The child leaves through _exit, so nothing of the test runner runs twice.
pid_t StartChild(const std::function<bool()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    bool ok = false;
    try {
      ok = work();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  return pid;
}

// Whether the child has ended, and then whether it succeeded.
struct Child {
  pid_t pid;
  bool ended = false;
  bool succeeded = false;

  void Poll(int options) {
    if (ended) return;
    int status = 0;
    if (::waitpid(pid, &status, options) != pid) return;
    ended = true;
    succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// A job whose every key differs from the other writer's: the field texts
// start with `tag`, and the choices are set apart too.
settings::StoredJob WriterJob(const std::string& tag, bool flag, int unitsIndex) {
  settings::StoredJob stored;
  int n = 0;
  for (const params::ParameterField& field : params::kParameterFields) {
    stored.job.*field.text = tag + std::to_string(n++);
  }
  stored.job.widthSpecified = flag;
  stored.job.invert = !flag;
  stored.unitsIndex = unitsIndex;
  return stored;
}

// The fourteen values as the file holds them.
std::vector<std::string> Values(const settings::StoredJob& stored) {
  std::vector<std::string> values;
  for (const params::ParameterField& field : params::kParameterFields) {
    values.push_back(stored.job.*field.text);
  }
  values.push_back(stored.job.widthSpecified ? "1" : "0");
  values.push_back(stored.job.invert ? "1" : "0");
  values.push_back(std::to_string(stored.unitsIndex));
  return values;
}

TEST_F(ConcurrentWrites, TwoWritersAlwaysLeaveOneWholeJobAndTheRestOfTheFile) {
  const settings::StoredJob initial = WriterJob("0.", true, 0);
  const settings::StoredJob first = WriterJob("1.", true, 1);
  const settings::StoredJob second = WriterJob("2.", false, -1);

  // The section each job makes in a file of its own, to lay out the padded
  // file and what it must hold at the end.
  std::vector<std::string> sections;
  for (const settings::StoredJob* stored : {&initial, &first, &second}) {
    const std::string scratch = (folder_ / "scratch.ini").string();
    fs::remove(scratch);
    ASSERT_TRUE(settings::WriteJob(scratch, stored->job, stored->unitsIndex));
    sections.push_back(Read(scratch));
  }
  fs::remove(folder_ / "scratch.ini");
  fs::remove(folder_ / "scratch.ini.lock");
  std::size_t largest = 0;
  for (const std::string& section : sections) largest = std::max(largest, section.size());

  struct Case {
    const char* name;
    int rounds;        // writes by each process
    std::size_t size;  // of the file at its largest; 0: no padding
  };
  const Case cases[] = {
      {"small file", 50, 0},
      {"one byte under the size limit", 20, ini::kIniMaxFileSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    // Another section comes first and fills the file up to the size wanted.
    std::string padding;
    if (c.size > 0) {
      const std::string head = "[Pad]\r\npad=";
      padding = head + std::string(c.size - largest - head.size() - 2, 'p') + "\r\n";
    }
    std::ofstream(path_, std::ios::binary) << padding;
    ASSERT_TRUE(settings::WriteJob(path_, initial.job, initial.unitsIndex));
    ASSERT_EQ(Read(path_), padding + sections[0]);

    std::vector<Child> writers;
    for (const settings::StoredJob* stored : {&first, &second}) {
      const pid_t pid = StartChild([&, stored] {
        bool ok = true;
        for (int round = 0; round < c.rounds; ++round) {
          ok = settings::WriteJob(path_, stored->job, stored->unitsIndex) && ok;
        }
        return ok;
      });
      ASSERT_GT(pid, 0);
      writers.push_back({pid});
    }

    // Meanwhile every read gives one writer's job whole.
    const std::vector<std::vector<std::string>> jobs{Values(initial), Values(first),
                                                     Values(second)};
    int reads = 0;
    int mixed = 0;
    std::vector<std::string> firstMixed;
    while (!std::all_of(writers.begin(), writers.end(), [](const Child& w) { return w.ended; })) {
      const std::vector<std::string> values = Values(settings::ReadJob(path_));
      ++reads;
      if (std::find(jobs.begin(), jobs.end(), values) == jobs.end()) {
        if (mixed++ == 0) firstMixed = values;
      }
      for (Child& writer : writers) writer.Poll(WNOHANG);
    }
    EXPECT_EQ(mixed, 0) << "of " << reads
                        << " reads; the first: " << ::testing::PrintToString(firstMixed);
    for (const Child& writer : writers) EXPECT_TRUE(writer.succeeded);

    // The file holds the padding and one writer's job, byte for byte.
    const std::string after = Read(path_);
    EXPECT_TRUE(after == padding + sections[1] || after == padding + sections[2]) << after.size();
    EXPECT_LE(after.size(), ini::kIniMaxFileSize);
  }
}

TEST_F(ConcurrentWrites, NoWriterLosesAKeyAnotherWrote) {
  // Each process adds keys to its own section, one write each: a write that
  // read the file before the other's rename and replaced it after would
  // drop the other's newest key for good.
  constexpr int kKeys = 50;
  const char* const sectionNames[] = {"First", "Second"};
  std::vector<Child> writers;
  for (const char* section : sectionNames) {
    const pid_t pid = StartChild([&, section] {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        const std::string key = "key" + std::to_string(i);
        ok = ini::WriteString(path_, section, key, std::to_string(i)) && ok;
      }
      return ok;
    });
    ASSERT_GT(pid, 0);
    writers.push_back({pid});
  }
  for (Child& writer : writers) {
    writer.Poll(0);
    EXPECT_TRUE(writer.succeeded);
  }

  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back("key" + std::to_string(i));
  std::vector<ini::KeyValue> lookups;
  std::vector<std::string> expected;
  for (int i = 0; i < kKeys; ++i) {
    lookups.push_back({keys[static_cast<std::size_t>(i)], "lost"});
    expected.push_back(std::to_string(i));
  }
  for (const char* section : sectionNames) {
    SCOPED_TRACE(section);
    EXPECT_EQ(ini::ReadStrings(path_, section, lookups), expected);
  }
}

}  // namespace
