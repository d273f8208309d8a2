// The four checks before a run: two file names, different, a picture loaded,
// the picture there and the output not.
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

enum class Refusal { NeedTwoNames, SameNames, NoPicture, PictureMissing, OutputExists };

struct RefusalMessage {
  Refusal refusal;
  Message message;
};

// The checks in order; nothing when the run may go ahead.
std::optional<RefusalMessage> CheckBeforeRun(const params::Job& job, bool pictureLoaded);

inline constexpr std::string_view kConversionAborted = "Conversion Aborted";

}  // namespace toolpath
