// The four checks before a run: two file names, different, a picture loaded,
// the picture there and the output not.
//
// The command-line tool may be asked to replace an existing output
// (ExistingOutput::Replace): the output may then exist, unless it is the
// picture file itself under another name (a hard link, or a symbolic link to
// it), which the run would destroy.
//
// Contract: a pure question about the names and the file system; nothing is
// created or changed. A refusal carries the message box the caller shows
// (caption "Warning", error icon, one OK button); the caller then sets the
// status line to kConversionAborted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "params/job.h"

namespace toolpath {

// A modal message for the caller to show with the error icon and one OK
// button.
struct Message {
  std::string caption;
  std::string text;
};

enum class Refusal {
  NeedTwoNames,
  SameNames,
  NoPicture,
  PictureMissing,
  OutputExists,
  OutputIsPicture,
};

// What becomes of a file that already has the output name: the window always
// refuses to run; the command-line tool replaces it when asked.
enum class ExistingOutput { Refuse, Replace };

struct RefusalMessage {
  Refusal refusal;
  Message message;
};

// The checks in order; nothing when the run may go ahead.
std::optional<RefusalMessage> CheckBeforeRun(const params::Job& job, bool pictureLoaded,
                                             ExistingOutput existing = ExistingOutput::Refuse);

inline constexpr std::string_view kConversionAborted = "Conversion Aborted";

}  // namespace toolpath
