#include "toolpath/before_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "toolpath/text_encoding.h"

namespace toolpath {

namespace {

constexpr std::string_view kWarning = "Warning";

// Lower case of the letters that file names commonly carry: ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic. Other characters stay as they are.
char32_t LowerLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c == 0x178) return 0xFF;
  // U+0130, capital I with dot, has no partner in this block.
  const bool evenUpper = (c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177);
  const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) return c + 1;
  return c;
}

// The characters of a name: UTF-8 when the bytes are valid UTF-8, otherwise
// one Latin-1 character per byte.
std::u32string Characters(std::string_view name) {
  if (std::optional<std::u32string> utf8 = DecodeUtf8(name)) return *utf8;
  std::u32string latin1;
  for (char byte : name) latin1 += static_cast<unsigned char>(byte);
  return latin1;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  std::u32string x = Characters(a);
  std::u32string y = Characters(b);
  std::transform(x.begin(), x.end(), x.begin(), LowerLetter);
  std::transform(y.begin(), y.end(), y.begin(), LowerLetter);
  return x == y;
}

bool FileExists(const std::string& name) {
  std::error_code ec;  // a name that cannot be examined counts as missing
  return std::filesystem::exists(std::filesystem::path(name), ec);
}

// Whether both names lead to one file (the same device and inode).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {};
  struct stat y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

RefusalMessage Refuse(Refusal refusal, std::string_view text) {
  return {refusal, Message{std::string(kWarning), std::string(text)}};
}

}  // namespace

std::optional<RefusalMessage> CheckBeforeRun(const params::Job& job, bool pictureLoaded,
                                             ExistingOutput existing) {
  // 1. Both names given.
  if (job.pictureName.empty() || job.outputName.empty()) {
    return Refuse(Refusal::NeedTwoNames, "Need two file names\n\nConversion Aborted.");
  }
  // 2. Different names; only the texts are compared, not the files.
  if (SameNameIgnoringCase(job.pictureName, job.outputName)) {
    return Refuse(Refusal::SameNames, "Both file names the same\n\nConversion Aborted.");
  }
  // 3. A picture in the working bitmap.
  if (!pictureLoaded) {
    return Refuse(Refusal::NoPicture, "Please Choose a Picture\n\nConversion Aborted.");
  }
  // 4. The picture exists and the output does not; which of the two went wrong
  //    is decided by looking at the picture once more.
  if (FileExists(job.pictureName) && !FileExists(job.outputName)) return std::nullopt;
  if (!FileExists(job.pictureName)) {
    return Refuse(Refusal::PictureMissing, "The picture file does not exist.\n\nPlease check");
  }
  if (existing == ExistingOutput::Replace) {
    if (!SameFile(job.pictureName, job.outputName)) return std::nullopt;
    return Refuse(Refusal::OutputIsPicture,
                  "The converted file is the picture file itself.\n\nConversion Aborted.");
  }
  return Refuse(Refusal::OutputExists,
                "An existing converted file will get overwritten.\n\nPlease delete file or "
                "change converted file name");
}

}  // namespace toolpath
