// The four checks before a run: their order, texts and caption, and what
// asking to replace an existing output changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/toolpath/test_support.h"
#include "toolpath/generate.h"

namespace {

using namespace testing_support;
using toolpath::Refusal;

// The exact texts CheckBeforeRun must give for each refusal; the caption is checked separately and
// is "Warning" for all of them.
constexpr const char* kNeedTwoNames = "Need two file names\n\nConversion Aborted.";
constexpr const char* kSameNames = "Both file names the same\n\nConversion Aborted.";
constexpr const char* kNoPicture = "Please Choose a Picture\n\nConversion Aborted.";
constexpr const char* kPictureMissing = "The picture file does not exist.\n\nPlease check";
constexpr const char* kOutputExists =
    "An existing converted file will get overwritten.\n\nPlease delete file or change converted "
    "file name";
constexpr const char* kOutputIsPicture =
    "The converted file is the picture file itself.\n\nConversion Aborted.";

// Several cases break more than one rule at once, so the expected refusal shows which check comes
// first. For example, "picture gone and output exists" must give PictureMissing, not OutputExists.
TEST(CheckBeforeRun, RefusesInOrderWithTheirTexts) {
  ScratchFolder folder;
  const std::string picture = folder / "picture.bmp";
  const std::string existing = folder / "existing.nc";
  WriteBytes(picture, "BM");
  // "keep" is read back at the end to show that no check wrote to the existing output, including
  // the Replace cases.
  WriteBytes(existing, "keep");
  // fresh and missing are names only and are never created; the final listing of the folder
  // depends on that.
  const std::string fresh = folder / "fresh.nc";
  const std::string missing = folder / "missing.bmp";

  // An empty refusal means the run may go ahead, and then text is not compared. Because existing
  // defaults to Refuse, only the cases that name Replace ask to overwrite.
  struct Case {
    const char* name;
    std::string pictureName;
    std::string outputName;
    bool loaded;
    std::optional<Refusal> refusal;
    const char* text;
    toolpath::ExistingOutput existing = toolpath::ExistingOutput::Refuse;
  };
  using toolpath::ExistingOutput;
  // Both links point at the picture under a different name. Under Replace they give
  // OutputIsPicture; under Refuse the hard link is simply an existing output.
  const std::string hardLink = folder / "hard-link.nc";
  const std::string symbolicLink = folder / "symbolic-link.nc";
  std::filesystem::create_hard_link(picture, hardLink);
  std::filesystem::create_symlink(picture, symbolicLink);
  // The letter-case cases expect names to match regardless of case, even for non-ASCII bytes.
  // "names differ only by a suffix" expects whole names to be compared. "same names before the
  // picture flag" expects the name checks to come before the loaded flag.
  const Case cases[] = {
      {"no picture name", "", fresh, true, Refusal::NeedTwoNames, kNeedTwoNames},
      {"no output name", picture, "", true, Refusal::NeedTwoNames, kNeedTwoNames},
      {"no names and no picture: names first", "", "", false, Refusal::NeedTwoNames, kNeedTwoNames},
      {"same name in other letter case", folder / "Rose.BMP", folder / "rose.bmp", true,
       Refusal::SameNames, kSameNames},
      {"same names before the picture flag", picture, picture, false, Refusal::SameNames,
       kSameNames},
      {"UTF-8 Latin letters", "\xC3\x84RGER.bmp", "\xC3\xA4rger.BMP", true, Refusal::SameNames,
       kSameNames},
      {"UTF-8 Cyrillic letters", "\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E",
       "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE", true, Refusal::SameNames, kSameNames},
      {"Latin-1 bytes", "\xC4.bmp", "\xE4.bmp", true, Refusal::SameNames, kSameNames},
      {"no picture loaded", picture, fresh, false, Refusal::NoPicture, kNoPicture},
      {"picture file gone", missing, fresh, true, Refusal::PictureMissing, kPictureMissing},
      {"picture gone and output exists", missing, existing, true, Refusal::PictureMissing,
       kPictureMissing},
      {"output exists", picture, existing, true, Refusal::OutputExists, kOutputExists},
      {"output names a folder", picture, folder.path().string(), true, Refusal::OutputExists,
       kOutputExists},
      {"names differ only by a suffix", picture, picture + ".nc", true, std::nullopt, ""},
      {"ready to run", picture, fresh, true, std::nullopt, ""},
      // Asked to replace an existing output (the command line's --overwrite).
      {"replace: output exists", picture, existing, true, std::nullopt, "",
       ExistingOutput::Replace},
      {"replace: output is new", picture, fresh, true, std::nullopt, "", ExistingOutput::Replace},
      {"replace: the picture under another name", picture, hardLink, true, Refusal::OutputIsPicture,
       kOutputIsPicture, ExistingOutput::Replace},
      {"replace: a link to the picture", picture, symbolicLink, true, Refusal::OutputIsPicture,
       kOutputIsPicture, ExistingOutput::Replace},
      {"replace: the earlier checks still come first", missing, existing, true,
       Refusal::PictureMissing, kPictureMissing, ExistingOutput::Replace},
      {"replace: same names", picture, picture, true, Refusal::SameNames, kSameNames,
       ExistingOutput::Replace},
      {"refuse: the picture under another name is an existing output", picture, hardLink, true,
       Refusal::OutputExists, kOutputExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy of the worked example's texts for each case, so only the two names differ from
    // it.
    params::Job texts = WorkedExampleTexts();
    texts.pictureName = c.pictureName;
    texts.outputName = c.outputName;
    const auto refusal = toolpath::CheckBeforeRun(texts, c.loaded, c.existing);
    if (!c.refusal) {
      EXPECT_FALSE(refusal.has_value());
      continue;
    }
    // ASSERT returns from the whole test, skipping the remaining cases and the file checks below.
    // It is needed because refusal is dereferenced next.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->refusal, *c.refusal);
    EXPECT_EQ(refusal->message.caption, "Warning");
    EXPECT_EQ(refusal->message.text, c.text);
  }
  // Checking touches no file.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"existing.nc", "hard-link.nc",
                                                        "picture.bmp", "symbolic-link.nc"}));
  // The Replace cases only permit overwriting; checking alone must leave the existing output's
  // bytes as they were.
  EXPECT_EQ(ReadBytes(existing), "keep");
}

}  // namespace
