// dotrelief-cli: the window's "Generate Path" in one call, for scripts and
// headless machines. Exit status: 0 saved, 1 refused or failed, 2 bad usage.
// Links no Qt: metafiles are played by a module opened only for one
// (picture/metafile.h), so every other run starts light.
#include <clocale>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/input_files.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "params/check.h"
#include "toolpath/before_run.h"
#include "toolpath/generate.h"

namespace {

// Phases are not shown; the uniform-picture stop is reported on stderr.
class QuietObserver final : public toolpath::RunObserver {
 public:
  void Status(std::string_view text) override { last = text; }
  void Message(const toolpath::Message& message) override { std::cerr << message.text << '\n'; }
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

int Run(params::Job& job, toolpath::ExistingOutput existing) {
  job.decimalSeparator = UserDecimalSeparator();

  picture::Raster working;
  const picture::LoadResult loaded = cli::LoadPicture(job.pictureName, working);
  if (!loaded.ok) {
    std::cerr << "Picture did not load\n" << cli::Printable(loaded.error) << '\n';
    return 1;
  }
  const params::CheckResult check =
      params::CheckParameters(job, {working.width(), working.height()});
  if (check.rule == params::CheckRule::TooManyDots) {
    std::cerr << "dotrelief-cli: --dots " << job.dots << " makes too many dots for this picture\n"
              << cli::ShortUsage();
    return 2;
  }
  if (check.rule != params::CheckRule::Passed) {
    std::cerr << check.status << '\n';
    return 1;
  }
  if (const auto refusal = toolpath::CheckBeforeRun(job, /*pictureLoaded=*/true, existing)) {
    std::cerr << refusal->message.text << '\n';
    return 1;
  }
  QuietObserver observer;
  const toolpath::RunResult result = toolpath::Generate(job, working, observer, existing);
  if (result.outcome == toolpath::Outcome::SaveFailed) std::cerr << cli::SaveFailureText(result);
  if (result.outcome != toolpath::Outcome::Saved) return 1;
  std::cout << check.status << '\n' << observer.last << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // A file-size limit (ulimit -f) is a failed write like a full disk, with
  // its message and no file left, not a crash; and a reader of stdout that
  // went away does not undo a save that succeeded.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  cli::ParseResult parsed = cli::ParseArguments(args);
  switch (parsed.status) {
    case cli::ParseStatus::Help:
      std::cout << cli::HelpText();
      return 0;
    case cli::ParseStatus::BadUsage:
      std::cerr << "dotrelief-cli: " << cli::Printable(parsed.problem) << '\n' << cli::ShortUsage();
      return 2;
    case cli::ParseStatus::Run:
      break;
  }
  try {
    return Run(parsed.job, parsed.overwrite ? toolpath::ExistingOutput::Replace
                                            : toolpath::ExistingOutput::Refuse);
  } catch (const std::exception& e) {
    std::cerr << "dotrelief-cli: " << cli::Printable(e.what()) << '\n';
    return 1;
  }
}
