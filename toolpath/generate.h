// The generation run: from the job and the working bitmap to a saved G-code
// program.
//
// The caller (the window or the command-line tool) first calls CheckBeforeRun
// (toolpath/before_run.h); when it refuses, the caller shows the message box
// and stops. Otherwise the caller locks whatever it has to lock and calls
// Generate, which reports each phase through the observer and returns how the
// run ended.
//
// Contract:
// - The program text is streamed into a file without a name (or, where the
//   file system has none, a temporary file beside the output) that takes the
//   output name only when complete; an existing file is never replaced
//   (unless the caller asks for that with ExistingOutput::Replace: then it is
//   replaced in one step once the new program is complete and on the disk,
//   and kept as it was when the run fails), nothing partial is ever left at
//   the output name and no temporary file outlives the run.
// - A file replaced must be a regular file that the user may write, in a
//   folder the user may write (files/save_target.h): a symbolic link, a FIFO,
//   a device, a folder or a read-only file fails the run as a save that
//   cannot create the file, with the reason, before anything is written. The
//   new program takes the replaced file's permission bits, and its owner and
//   group where the process may give them.
// - Before anything is written, the program's exact size is compared with the
//   space that the output's file system leaves the user; a program that
//   cannot fit fails at once as a full disk would, and nothing is written.
// - A program of kLargeProgramBytes or more is stated before anything is
//   written (RunObserver::LargeProgram), so that nobody fills a disk with a
//   program they did not expect; the observer may stop the run there
//   (Declined, nothing written).
// - Failures of the save are returned, never thrown: SaveFailed with
//   "Cannot create file <name>" or the system's reason ("No space left on
//   device").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/before_run.h"
#include "toolpath/plan.h"

namespace toolpath {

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
  // Once the plan is made and before anything is written, for a program of
  // kLargeProgramBytes or more: `bytes` is its exact size. False stops the
  // run. By default the run goes on.
  virtual bool LargeProgram(std::int64_t bytes) {
    (void)bytes;
    return true;
  }
};

// A few gigabytes: more than any picture the tool is meant for would make
// at a sensible size, and more than a controller's storage often holds.
inline constexpr std::int64_t kLargeProgramBytes = 2'000'000'000;

// "7.01 GB (7012345678 bytes)": a program's size as the user is told it, in
// decimal gigabytes as disks are sold.
std::string ProgramSizeText(std::int64_t bytes);

// The uniform-picture stop's message text.
inline constexpr std::string_view kUniformPictureText =
    "Picture is all the same colour - no detail is visible.\n\nMachining aborted";

// Declined: the observer stopped the run before writing (LargeProgram).
enum class Outcome { Saved, UniformPicture, SaveFailed, Declined };

// A program that the output's file system has no room for, in bytes.
struct SpaceShortfall {
  std::uint64_t needed = 0;  // the program's size
  std::uint64_t free = 0;    // what the file system leaves the user
};

struct RunResult {
  Outcome outcome = Outcome::Saved;
  std::int64_t lineCount = 0;  // lines in the saved file; 0 after the uniform stop
  std::string error;           // after SaveFailed: what went wrong, one line
  // After SaveFailed with "Cannot create file <name>": the system's reason
  // ("File exists", "Permission denied"), one line; empty otherwise.
  std::string reason;
  // After SaveFailed with "No space left on device" found before writing.
  std::optional<SpaceShortfall> shortfall;
};

// What a run planned, for a caller that reports on the same job (its figures,
// its preview) without planning it again.
struct PlannedJob {
  // The run's plan, also when the save then failed; nothing after the
  // uniform-picture stop.
  std::optional<Plan> plan;
  // The machined picture when the job's dots resample the working bitmap or
  // its adjustments change it; empty when the run machines the working
  // bitmap itself.
  picture::Raster machined;

  // The picture the plan was made for, given the working bitmap of the run.
  const picture::Raster& picture(const picture::Raster& working) const {
    return machined.empty() ? working : machined;
  }
};

// The run after the lock: survey, plan, write, save, report. `picture` is the
// working bitmap; a job with dots or adjustments is cut from it resampled
// and adjusted (MachinedPicture in toolpath/plan.h), which the caller has checked fits the picture
// cap. When `planned` is given, the run's plan and its picture are left there.
RunResult Generate(const params::Job& job, const picture::Raster& picture, RunObserver& observer,
                   ExistingOutput existing = ExistingOutput::Refuse, PlannedJob* planned = nullptr);

}  // namespace toolpath
