// The generation run: from the field texts and the working bitmap to a saved
// G-code program.
//
// The caller (the window or the command-line tool) first calls CheckBeforeRun;
// when it refuses, the caller shows the message box and stops. Otherwise the
// caller locks whatever it has to lock and calls Generate, which reports each
// phase through the observer and returns how the run ended.
//
// Texts: the raw field texts are single-byte (Latin-1) strings, copied into the
// program as they are; the two file names are paths in the system's encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "picture/raster.h"

namespace toolpath {

struct JobTexts {
  std::string pictureName;      // Edit1
  std::string outputName;       // Edit2
  std::string toolDiameter;     // Edit3
  std::string feedrate;         // Edit4
  std::string pictureX;         // Edit5
  std::string pictureY;         // Edit6
  std::string workZ;            // Edit7
  std::string clearance;        // Edit8
  std::string dimension;        // Edit9
  std::string vAngle;           // Edit12
  std::string toolEndDiameter;  // Edit13
  bool widthSpecified = true;   // RadioButton1 selected
  bool inches = false;          // the inches test of the units choice
  bool invert = false;          // CheckBox1 ticked
  char decimalSeparator = '.';  // the separator that the fields are read with
};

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

// The four checks before a run, in order; nothing when the run may go ahead.
// After a refusal the caller shows the message and sets the status line to
// kConversionAborted.
std::optional<RefusalMessage> CheckBeforeRun(const JobTexts& job, bool pictureLoaded);

inline constexpr std::string_view kConversionAborted = "Conversion Aborted";

// Receives the phases of a run as they happen.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // "Checking image brightness values", "Writing toolpath", "Saving File",
  // "Clearing Memory", "Finished, N Lines of G Code saved."
  virtual void Status(std::string_view text) = 0;
  // The uniform-picture stop: a message box (caption "Error") to show before
  // the run finishes with 0 lines.
  virtual void Message(const toolpath::Message& message) = 0;
};

enum class Outcome { Saved, UniformPicture, SaveFailed };

struct RunResult {
  Outcome outcome = Outcome::Saved;
  std::int64_t lineCount = 0;  // lines in the saved file; 0 after the uniform stop
  std::string error;  // after SaveFailed: "Cannot create file <name>" or the system's reason
};

// The run after the lock: survey, build, save, report. The program text is
// streamed into a temporary file beside the output and moved to the output
// name only when complete; an existing file is never replaced and nothing
// partial is ever left at the output name.
RunResult Generate(const JobTexts& job, const picture::Raster& picture, RunObserver& observer);

// The same run with the system calls of the save given (toolpath/output_file.h),
// so that tests can make a write fail or the output name appear at the last
// moment.
struct SaveCalls;
RunResult Generate(const JobTexts& job, const picture::Raster& picture, RunObserver& observer,
                   const SaveCalls& calls);

}  // namespace toolpath
