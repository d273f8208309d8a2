#include "settings/job_settings.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class JobSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "job_settings_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
};

TEST_F(JobSettings, AMissingFileGivesTheFirstStartJob) {
  const settings::StoredJob stored = settings::ReadJob((folder_ / "Data.ini").string());
  EXPECT_EQ(stored.job.toolDiameter, "3.0");
  EXPECT_EQ(stored.job.feedrate, "200");
  EXPECT_EQ(stored.job.clearance, "1");
  EXPECT_EQ(stored.job.dimension, "100");
  EXPECT_EQ(stored.job.workThickness, "3.0");
  EXPECT_EQ(stored.job.maxDepthOfCut, "2.5");
  EXPECT_EQ(stored.job.toolEndDiameter, "0.2");
  EXPECT_TRUE(stored.job.widthSpecified);
  EXPECT_FALSE(stored.job.invert);
  EXPECT_FALSE(stored.job.inches);
  EXPECT_EQ(stored.unitsIndex, 0);
}

TEST_F(JobSettings, WritesTheFourteenKeysInOrderIntoANewFolder) {
  params::Job job = settings::ReadJob("").job;
  job.toolDiameter = " 6.35 ";
  job.widthSpecified = false;
  job.invert = true;
  const fs::path path = folder_ / "new" / "Data.ini";
  ASSERT_TRUE(settings::WriteJob(path.string(), job, 1));
  EXPECT_EQ(Read(path),
            "[HalfTone]\r\ntoolD=\" 6.35 \"\r\nfeedrate=200\r\nPicX=0\r\nPicY=0\r\nWorkZ=0\r\n"
            "FullBrightnessClearance=1\r\nSize=100\r\nWorkThickness=3.0\r\nMaxDepthofCut=2.5\r\n"
            "VAngle=30\r\ntoolendD=0.2\r\nWidth=0\r\nInvertColours=1\r\nUnits=1\r\n");

  const settings::StoredJob back = settings::ReadJob(path.string());
  EXPECT_EQ(back.job.toolDiameter, " 6.35 ");
  EXPECT_FALSE(back.job.widthSpecified);
  EXPECT_TRUE(back.job.invert);
  EXPECT_TRUE(back.job.inches);
}

TEST_F(JobSettings, AnyUnitsIndexButZeroMeansInchesAndReadsBackAsItWas) {
  const fs::path path = folder_ / "Data.ini";
  for (const int index : {-1, 0, 7}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(settings::WriteJob(path.string(), params::Job{}, index));
    const settings::StoredJob stored = settings::ReadJob(path.string());
    EXPECT_EQ(stored.unitsIndex, index);
    EXPECT_EQ(stored.job.inches, index != 0);
  }
}

TEST_F(JobSettings, AFileThatCannotBeWrittenIsReported) {
  const fs::path inFile = folder_ / "plain" / "Data.ini";
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  EXPECT_FALSE(settings::WriteJob(inFile.string(), params::Job{}, 0));
  EXPECT_EQ(settings::UnableToWriteMessage("/x/Data.ini"), "Unable to write to /x/Data.ini");
}

}  // namespace
