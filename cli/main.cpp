// dotrelief-cli: the window's "Generate Path" in one call, for scripts and
// headless machines. Exit status: 0 saved, 1 refused or failed, 2 bad usage.
// With --dry-run, --figures or --preview it also plans the job and reports
// the plan's figures and preview (toolpath/figures.h, toolpath/preview.h).
// Links no Qt: metafiles are played by a module opened only for one
// (picture/metafile.h), so every other run starts light.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/input_files.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "files/save_target.h"
#include "params/advice.h"
#include "params/check.h"
#include "params/machine.h"
#include "params/option_table.h"
#include "params/options.h"
#include "picture/png_writer.h"
#include "toolpath/before_run.h"
#include "toolpath/figures.h"
#include "toolpath/generate.h"
#include "toolpath/plan.h"
#include "toolpath/preview.h"

namespace {

// Phases are not shown; the uniform-picture stop is reported on stderr.
class QuietObserver final : public toolpath::RunObserver {
 public:
  void Status(std::string_view text) override { last = text; }
  void Message(const toolpath::Message& message) override { std::cerr << message.text << '\n'; }
  // Said, not asked: the command line has already asked for the program.
  bool LargeProgram(std::int64_t bytes) override {
    std::cerr << "note: the program will take " << toolpath::ProgramSizeText(bytes) << '\n';
    return true;
  }
  std::string last;
};

// The user's decimal separator, read once; the C locale is restored so that
// nothing else in the process depends on the environment.
char UserDecimalSeparator() {
  char separator = '.';
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && point[0] != '\0' && point[1] == '\0') separator = point[0];
  }
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

// The machine figures of the estimate; a figure that is not a number above 0
// is bad usage, whether an option or the settings file gave it.
std::optional<params::Machine> ReadMachine(const params::Job& job) {
  for (const params::OptionRow& row : params::kOptionRows) {
    if (row.kind != params::OptionKind::Figure) continue;
    const std::string& text = job.options.*std::get<std::string params::Options::*>(row.member);
    if (!params::OptionAccepts(row, text, job.decimalSeparator) || text.empty()) {
      std::cerr << "dotrelief-cli: " << params::OptionUsage(row, cli::Printable(text)) << "\n"
                << cli::ShortUsage();
      return std::nullopt;
    }
  }
  return params::MachineFromJob(job);
}

// Whether the preview can be saved where it is asked for, said before the
// program is written so that a run never ends with the program saved and
// its preview refused.
bool PreviewTargetUsable(const cli::RunOptions& run) {
  if (run.previewName.empty()) return true;
  const files::SaveTarget target = files::CheckSaveTarget(run.previewName);
  if (!target.failure) return true;
  std::cerr << "Preview not saved\n" << cli::Printable(files::OneLine(*target.failure)) << '\n';
  return false;
}

// The plan's figures and preview, as the options ask: of the plan a run made
// (`planned`), else of one made here. Returns the exit status: 0, or 1 when
// the picture has nothing to machine or the preview cannot be written.
// `summary`, when not empty, is printed first once the plan is made.
int PlanAndReport(const params::Job& job, const picture::Raster& working,
                  const cli::RunOptions& run, const params::Machine& machine,
                  const std::string& summary, const toolpath::PlannedJob* planned = nullptr) {
  toolpath::PlannedJob own;
  if (planned == nullptr) {
    std::optional<toolpath::Survey> survey;
    const picture::Raster& machined =
        toolpath::MachinedPicture(job, working, own.machined, &survey);
    own.plan = toolpath::PlanRun(job, machined, survey);
    planned = &own;
  }
  const picture::Raster& picture = planned->picture(working);
  const std::optional<toolpath::Plan>& plan = planned->plan;
  if (!plan) {
    std::cerr << toolpath::kUniformPictureText << '\n';
    return 1;
  }
  if (!summary.empty()) std::cout << summary << '\n';
  if (run.dryRun || run.figures) {
    const std::optional<toolpath::Figures> figures =
        toolpath::ComputeFigures(*plan, picture, machine);
    for (const std::string& line : toolpath::FigureLines(*figures)) std::cout << line << '\n';
  }
  if (!run.previewName.empty()) {
    const double scale = toolpath::CappedPreviewScale(
        *plan, run.previewScale > 0 ? run.previewScale : toolpath::kDefaultPreviewScale);
    const std::optional<toolpath::PreviewImage> image =
        toolpath::RenderPreview(*plan, picture, scale);
    // Asked again: what stands at the name may have changed since the start.
    if (!PreviewTargetUsable(run)) return 1;
    if (const std::optional<files::Failure> failure =
            picture::WriteGreyPng(run.previewName, image->width, image->height, image->grey)) {
      std::cerr << "Preview not saved\n" << cli::Printable(files::OneLine(*failure)) << '\n';
      return 1;
    }
  }
  return 0;
}

// Bad usage when an output would replace another output or an input: the
// preview is compared with the picture, the program and the settings file,
// and a program that may replace a file with the settings file, as files
// (files::SameFile), not as texts.
bool OutputsApart(const params::Job& job, const cli::RunOptions& run,
                  toolpath::ExistingOutput existing) {
  std::string problem;
  if (files::SameFile(run.previewName, job.pictureName) ||
      files::SameFile(run.previewName, job.outputName)) {
    problem = "--preview must name a file other than the picture and the program";
  } else if (files::SameFile(run.previewName, run.settingsName)) {
    problem = "--preview must name a file other than the settings file";
  } else if (existing == toolpath::ExistingOutput::Replace &&
             files::SameFile(job.outputName, run.settingsName)) {
    problem = "--overwrite must not replace the settings file";
  }
  if (problem.empty()) return true;
  std::cerr << "dotrelief-cli: " << problem << '\n' << cli::ShortUsage();
  return false;
}

int Run(params::Job& job, const cli::RunOptions& run, toolpath::ExistingOutput existing) {
  if (!OutputsApart(job, run, existing)) return 2;
  job.decimalSeparator = UserDecimalSeparator();
  // The lengths given as options are read with the separator now known.
  for (const params::OptionRow& row : params::kOptionRows) {
    if (row.kind != params::OptionKind::Height) continue;
    const std::string& text = job.options.*std::get<std::string params::Options::*>(row.member);
    if (!params::OptionAccepts(row, text, job.decimalSeparator)) {
      std::cerr << "dotrelief-cli: " << params::OptionUsage(row, cli::Printable(text)) << "\n"
                << cli::ShortUsage();
      return 2;
    }
  }
  std::optional<params::Machine> machine;
  if (run.planned() || run.machineGiven) {
    machine = ReadMachine(job);
    if (!machine) return 2;
  }

  picture::Raster working;
  const picture::LoadResult loaded = cli::LoadPicture(job.pictureName, working);
  if (!loaded.ok) {
    std::cerr << picture::kNotLoadedText << '\n' << cli::Printable(loaded.error) << '\n';
    return 1;
  }
  if (!loaded.warning.empty()) std::cerr << cli::Printable(loaded.warning) << '\n';
  // A field that is not a plain number is read as the window reads it; the
  // user is told how.
  for (const std::string& note : params::FieldReadingNotes(job)) {
    std::cerr << cli::Printable(note) << '\n';
  }
  const params::PictureSize size{working.width(), working.height()};
  const params::CheckResult check = params::CheckParameters(job, size);
  if (check.rule == params::CheckRule::TooManyDots) {
    std::cerr << "dotrelief-cli: --dots " << job.options.dots
              << " makes too many dots for this picture\n"
              << cli::ShortUsage();
    return 2;
  }
  if (check.rule != params::CheckRule::Passed) {
    std::cerr << check.status << '\n';
    if (const auto advice = params::AdviseTooManyPixels(job, size)) {
      std::cerr << "Try --dots " << advice->largestDots << ", or --"
                << (job.widthSpecified ? "width " : "height ") << advice->smallestDimension
                << ".\n";
    }
    return 1;
  }
  // A dry run writes no program: its figures come first, then the preview.
  if (run.dryRun) return PlanAndReport(job, working, run, *machine, check.status);
  if (const auto refusal = toolpath::CheckBeforeRun(job, /*pictureLoaded=*/true, existing)) {
    std::cerr << refusal->message.text << '\n';
    if (refusal->refusal == toolpath::Refusal::OutputExists) {
      std::cerr << "Give --overwrite to replace it once the new program is complete.\n";
    }
    return 1;
  }
  if (!PreviewTargetUsable(run)) return 1;
  QuietObserver observer;
  toolpath::PlannedJob planned;  // reported on below: the job is planned once
  const toolpath::RunResult result = toolpath::Generate(job, working, observer, existing, &planned);
  if (result.outcome == toolpath::Outcome::SaveFailed) std::cerr << cli::SaveFailureText(result);
  if (result.outcome != toolpath::Outcome::Saved) return 1;
  std::cout << check.status << '\n' << observer.last << '\n';
  if (!run.planned()) return 0;
  return PlanAndReport(job, working, run, *machine, {}, &planned);
}

// Flushes stdout. A write that failed there, now or earlier (a full device,
// a reader that went away, a closed stdout), means the figures or the report
// were lost: that is said on stderr and a run that would have ended with 0
// ends with 1. A program already saved stays saved.
int FinishStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  // An error from an earlier write is found again by the flush; EIO stands
  // for one that left no reason behind.
  const int error = !flushed && errno != 0 ? errno : EIO;
  std::cerr << "dotrelief-cli: cannot write standard output: "
            << std::generic_category().message(error) << '\n';
  return status == 0 ? 1 : status;
}

int Main(const std::vector<std::string_view>& args) {
  cli::ParseResult parsed = cli::ParseArguments(args);
  // Said, not fatal: the exit status is the run's.
  for (const std::string& warning : parsed.warnings) {
    std::cerr << "dotrelief-cli: " << cli::Printable(warning) << '\n';
  }
  switch (parsed.status) {
    case cli::ParseStatus::Help:
      std::cout << cli::HelpText();
      return 0;
    case cli::ParseStatus::Version:
      std::cout << "dotrelief-cli " DOTRELIEF_VERSION "\n";
      return 0;
    case cli::ParseStatus::BadUsage:
      std::cerr << "dotrelief-cli: " << cli::Printable(parsed.problem) << '\n' << cli::ShortUsage();
      return 2;
    case cli::ParseStatus::Run:
      break;
  }
  try {
    return Run(
        parsed.job, parsed.run,
        parsed.overwrite ? toolpath::ExistingOutput::Replace : toolpath::ExistingOutput::Refuse);
  } catch (const std::exception& e) {
    std::cerr << "dotrelief-cli: " << cli::Printable(e.what()) << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) is a failed write like a full disk, with
  // its message and no file left, not a crash; and a reader of stdout that
  // went away does not undo a save that succeeded: the failed write is
  // reported instead.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Into a file or a pipe, everything the tool prints (the help included)
  // waits in one buffer for the final flush, so that a write that fails is
  // reported with its own reason rather than found later without one.
  static char buffer[1 << 16];
  if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return FinishStandardOutput(Main({argv + 1, argv + argc}));
}
