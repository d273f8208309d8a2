#include "toolpath/generate.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "files/save_target.h"
#include "toolpath/gcode_writer.h"
#include "toolpath/internal/output_file.h"
#include "toolpath/plan.h"

namespace toolpath {

namespace {

void Finish(RunObserver& observer, std::int64_t lineCount) {
  observer.Status("Clearing Memory");
  observer.Status("Finished, " + std::to_string(lineCount) + " Lines of G Code saved.");
}

RunResult SaveFailed(files::Failure failure) {
  return {Outcome::SaveFailed, 0, std::move(failure.message), std::move(failure.reason), {}};
}

RunResult Run(const params::Job& job, const picture::Raster& working, RunObserver& observer,
              const SaveCalls& calls, ExistingOutput existing, PlannedJob& planned) {
  planned = {};
  // An adjusted picture is surveyed as the adjustments write it.
  std::optional<Survey> adjustedSurvey;
  const picture::Raster& picture = MachinedPicture(job, working, planned.machined, &adjustedSurvey);
  // 1. Survey the brightness as stored, before any inversion.
  observer.Status("Checking image brightness values");
  const Survey survey = adjustedSurvey ? std::move(*adjustedSurvey) : SurveyMachined(job, picture);

  // 2. A picture without two different brightnesses has nothing to machine
  //    (this also covers an empty picture and an all-black one).
  if (survey.uniform()) {
    observer.Message({"Error", std::string(kUniformPictureText)});
    Finish(observer, 0);
    return {Outcome::UniformPicture, 0, {}, {}, {}};
  }

  // 3. Geometry, and the file that the text streams into.
  observer.Status("Writing toolpath");
  const Plan& plan = planned.plan.emplace(*PlanRun(job, picture, survey));
  // A program that cannot fit would fill the disk before failing; it fails
  // now instead, as the full disk would have made it, and writes nothing.
  const auto needed = static_cast<std::uint64_t>(plan.byteCount);
  if (const std::optional<std::uint64_t> free = FreeSpaceFor(job.outputName, calls);
      free && needed > *free) {
    observer.Status("Saving File");
    RunResult result = SaveFailed({std::generic_category().message(ENOSPC), {}});
    result.shortfall = SpaceShortfall{needed, *free};
    return result;
  }
  if (plan.byteCount >= kLargeProgramBytes && !observer.LargeProgram(plan.byteCount)) {
    return {Outcome::Declined, 0, {}, {}, {}};
  }
  // A file to be replaced must be one the user may write, and only a regular
  // file: a link, a FIFO or a device node would be replaced, not written.
  std::optional<struct stat> replaced;
  if (existing == ExistingOutput::Replace) {
    files::SaveTarget target = files::CheckSaveTarget(job.outputName);
    if (target.failure) {
      observer.Status("Saving File");
      return SaveFailed(std::move(*target.failure));
    }
    replaced = target.existing;
  }
  SaveFailure failure;
  OutputFile file = OutputFile::Create(job.outputName, calls, failure, existing);
  if (!file.open()) {
    // Nothing is built for a file that cannot be made; the phases shown are
    // those of a save that fails, which leaves "Saving File" in view.
    observer.Status("Saving File");
    return SaveFailed(std::move(*failure));
  }
  // The new program keeps the permissions of the one it replaces.
  if (replaced) {
    if (const std::error_code error = file.TakeModeAndOwnerOf(*replaced)) {
      observer.Status("Saving File");
      return SaveFailed({error.message(), {}});
    }
  }

  // 4. Header, one block per machined pixel, trailer.
  const WriteResult written = WriteProgram(plan, picture, file);

  // 5. Complete the file and give it its name; on any failure the temporary
  //    file goes and the output name stays free.
  observer.Status("Saving File");
  if (written.error) return SaveFailed({written.error.message(), {}});
  failure = file.Commit();
  if (failure) return SaveFailed(std::move(*failure));

  // 6. Report.
  Finish(observer, written.lineCount);
  return {Outcome::Saved, written.lineCount, {}, {}, {}};
}

}  // namespace

std::string ProgramSizeText(std::int64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f GB (%lld bytes)", static_cast<double>(bytes) / 1e9,
                static_cast<long long>(bytes));
  return text;
}

RunResult Generate(const params::Job& job, const picture::Raster& picture, RunObserver& observer,
                   ExistingOutput existing, PlannedJob* planned) {
  PlannedJob own;
  return Run(job, picture, observer, SaveCalls::System(), existing, planned ? *planned : own);
}

RunResult Generate(const params::Job& job, const picture::Raster& picture, RunObserver& observer,
                   const SaveCalls& calls, ExistingOutput existing) {
  PlannedJob planned;
  return Run(job, picture, observer, calls, existing, planned);
}

}  // namespace toolpath
