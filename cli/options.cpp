#include "cli/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "cli/input_files.h"
#include "params/machine.h"
#include "params/option_table.h"
#include "params/parameters.h"
#include "params/units.h"
#include "picture/loader.h"
#include "settings/job_settings.h"
#include "toolpath/text_encoding.h"

namespace cli {

namespace {

// One value option: its name, the field whose text it carries (a row of the
// parameter table) and its help.
struct FieldOption {
  std::string_view name;
  std::string_view control;
  std::string_view help;
};

constexpr std::array<FieldOption, 12> kFieldOptions{{
    {"--tool-diameter", "Edit3", "diameter of the V tool"},
    {"--feedrate", "Edit4", "plunge feed rate per minute"},
    {"--x", "Edit5", "X of the picture's bottom-left corner"},
    {"--y", "Edit6", "Y of the picture's bottom-left corner"},
    {"--work-z", "Edit7", "Z of the top of the work"},
    {"--clearance", "Edit8", "clearance above the work"},
    {"--width", "Edit9", "overall width of the picture on the work"},
    {"--height", "Edit9", "overall height instead of the width"},
    {"--thickness", "Edit10", "thickness of the work"},
    {"--max-depth", "Edit11", "maximum depth of cut"},
    {"--v-angle", "Edit12", "included angle of the V tool, degrees"},
    {"--tip-diameter", "Edit13", "diameter of the tool end"},
}};

// The field's row; every option names one.
const params::ParameterField& FieldOf(const FieldOption& option) {
  return *params::FieldForControl(option.control);
}

std::string& TextOf(const FieldOption& option, params::Job& job) {
  return job.*FieldOf(option).text;
}

const FieldOption* FindFieldOption(std::string_view name) {
  const auto it = std::find_if(kFieldOptions.begin(), kFieldOptions.end(),
                               [name](const FieldOption& o) { return o.name == name; });
  return it == kFieldOptions.end() ? nullptr : &*it;
}

// What the arguments set explicitly, to be laid over the starting texts.
struct Explicit {
  std::array<std::optional<std::string>, kFieldOptions.size()> fields;
  std::optional<bool> inches;
  // The options of the option table, with their values as given, in order.
  std::vector<std::pair<const params::OptionRow*, std::string>> options;
  bool invert = false;
  bool overwrite = false;
  bool width = false;
  bool height = false;
  std::optional<std::string> settings;
  RunOptions run;
};

// A length or a machine figure is read with the user's decimal separator,
// which only the run knows: it is kept as given and checked then (see main).
bool CheckedWhenRun(const params::OptionRow& row) {
  return row.kind == params::OptionKind::Height || row.kind == params::OptionKind::Figure;
}

// Lays an option given on the command line over the options so far.
void ApplyOption(const params::OptionRow& row, const std::string& value, params::Options& options,
                 bool inches) {
  const bool off = !row.offWord.empty() && value == row.offWord;
  if (const params::OptionRow* toggle = params::OptionSwitch(row); toggle && !row.offWord.empty()) {
    // "--spindle off" turns the switch off and leaves the speed; a speed
    // turns it on.
    (void)params::TakeOption(*toggle, options, off ? "0" : "1", inches);
    if (off) return;
  } else if (off) {
    (void)params::TakeOption(row, options, "", inches);
    return;
  }
  if (CheckedWhenRun(row)) {
    options.*std::get<std::string params::Options::*>(row.member) = value;
  } else {
    (void)params::TakeOption(row, options, value, inches);
  }
}

ParseResult BadUsage(std::string problem) {
  ParseResult r;
  r.status = ParseStatus::BadUsage;
  r.problem = std::move(problem);
  return r;
}

}  // namespace

params::Job DefaultJob(bool inches) {
  // The texts that the window shows on a first start: the settings defaults,
  // converted as the window's unit switch converts them.
  params::Job job;
  for (const params::ParameterField& f : params::kParameterFields) {
    job.*f.text = std::string(f.settingsDefault);
    if (inches && f.unitClass != params::UnitClass::Angle) {
      job.*f.text = params::ConvertUnitText(f.settingsDefault, /*toInches=*/true);
    }
  }
  job.inches = inches;
  return job;
}

ParseResult ParseArguments(std::span<const std::string_view> args) {
  Explicit given;
  std::vector<std::string_view> names;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);

    if (name == "--version") {
      if (value) return BadUsage("--version takes no value");
      return {ParseStatus::Version, DefaultJob(), {}, {}, false, {}};
    }
    if (name == "--help" || name == "--invert" || name == "--overwrite" || name == "--dry-run" ||
        name == "--figures") {
      if (value) return BadUsage(std::string(name) + " takes no value");
      if (name == "--help") return {ParseStatus::Help, DefaultJob(), {}, {}, false, {}};
      given.invert = given.invert || name == "--invert";
      given.overwrite = given.overwrite || name == "--overwrite";
      given.run.dryRun = given.run.dryRun || name == "--dry-run";
      given.run.figures = given.run.figures || name == "--figures";
      continue;
    }
    const FieldOption* field = FindFieldOption(name);
    const params::OptionRow* option = params::OptionFlagged(name);
    if (!field && !option && name != "--units" && name != "--settings" && name != "--preview" &&
        name != "--preview-scale") {
      return BadUsage("unknown option " + std::string(name));
    }
    // An option's switch is a flag alone, like --invert.
    if (option && option->kind == params::OptionKind::Switch) {
      if (value) return BadUsage(std::string(name) + " takes no value");
      given.options.emplace_back(option, "1");
      continue;
    }
    if (!value) {
      if (i + 1 == args.size()) return BadUsage(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (option) {
      const bool off = !option->offWord.empty() && *value == option->offWord;
      if (!off && !CheckedWhenRun(*option) && !params::OptionAccepts(*option, *value)) {
        return BadUsage(params::OptionUsage(*option, *value));
      }
      if (option->kind == params::OptionKind::Figure) given.run.machineGiven = true;
      given.options.emplace_back(option, std::string(*value));
      continue;
    }
    if (name == "--units") {
      if (*value != "mm" && *value != "inches") {
        return BadUsage("--units takes mm or inches, not \"" + std::string(*value) + "\"");
      }
      given.inches = *value == "inches";
      continue;
    }
    if (name == "--settings") {
      given.settings = std::string(*value);
      given.run.settingsName = *given.settings;
      continue;
    }
    if (name == "--preview") {
      if (value->empty()) return BadUsage("--preview needs a file name");
      given.run.previewName = std::string(*value);
      continue;
    }
    if (name == "--preview-scale") {
      const std::optional<double> scale = params::ParseMachineFigure(*value);
      if (!scale) {
        return BadUsage("--preview-scale takes a number above 0, not \"" + std::string(*value) +
                        "\"");
      }
      given.run.previewScale = *scale;
      continue;
    }
    // The program file is single-byte; a text typed in UTF-8 is stored as
    // the window would store it.
    given.fields[static_cast<std::size_t>(field - kFieldOptions.data())] =
        toolpath::FieldTextToLatin1(*value);
    given.width = given.width || name == "--width";
    given.height = given.height || name == "--height";
  }
  if (given.width && given.height) return BadUsage("give --width or --height, not both");
  if (given.run.dryRun ? names.empty() || names.size() > 2 : names.size() != 2) {
    return BadUsage(given.run.dryRun ? "expected a picture and at most an output file name"
                                     : "expected a picture and an output file name");
  }

  ParseResult result;
  result.run = given.run;
  params::Job& o = result.job;
  o = DefaultJob(given.inches.value_or(false));
  if (given.settings) {
    std::string problem;
    if (!ApplySettingsFile(*given.settings, o, problem, &result.warnings)) {
      return BadUsage(problem);
    }
  }
  for (std::size_t k = 0; k < kFieldOptions.size(); ++k) {
    if (given.fields[k]) TextOf(kFieldOptions[k], o) = *given.fields[k];
  }
  if (given.width || given.height) o.widthSpecified = given.width;
  if (given.inches) o.inches = *given.inches;
  if (given.invert) o.invert = true;
  result.overwrite = given.overwrite;
  // Without a settings file the options are the defaults in the units
  // chosen; with one, what it holds (its defaults follow its units).
  if (!given.settings) o.options = params::DefaultOptions(o.inches);
  for (const auto& [row, value] : given.options) ApplyOption(*row, value, o.options, o.inches);
  o.pictureName = std::string(names[0]);
  if (names.size() > 1) o.outputName = std::string(names[1]);
  return result;
}

bool ApplySettingsFile(const std::string& path, params::Job& job, std::string& problem,
                       std::vector<std::string>* warnings) {
  // Unlike the window, which starts from its defaults when Data.ini is
  // missing, a file named on the command line must be there. It must be a
  // file, too: a FIFO or a device would hold the run up forever.
  const files::InputFile file(path);
  if (file.status() == files::ReadStatus::NotRegular) {
    problem = "settings file " + path + " is not a regular file";
    return false;
  }
  if (!file.open()) {
    problem = "cannot read settings file " + path;
    return false;
  }
  if (file.size() > kMaxSettingsBytes) {
    problem = "settings file " + path + " is larger than 1 MB";
    return false;
  }
  // Read through the descriptor checked above, not the name, which another
  // process could point elsewhere in the meantime.
  const settings::StoredJob stored = settings::ReadJob(file.ReopenName());
  for (const params::ParameterField& f : params::kParameterFields) job.*f.text = stored.job.*f.text;
  job.widthSpecified = stored.job.widthSpecified;
  job.invert = stored.job.invert;
  job.inches = stored.job.inches;
  job.options = stored.job.options;
  // The same value as an option would be refused; from the file it is the
  // default, so the user is told which value was not used.
  if (warnings != nullptr) {
    for (const settings::UnreadOption& unread : stored.unreadOptions) {
      warnings->push_back("warning: settings file " + path + ": " +
                          settings::UnreadOptionMessage(unread, stored.job.inches));
    }
  }
  return true;
}

namespace {

// The --help lines of the options in `group`, in the table's order: the
// flag and what it takes, then the help text from column 25.
std::string OptionHelp(params::OptionGroup group) {
  constexpr std::size_t kHelpColumn = 25;
  std::string text;
  for (const params::OptionRow& row : params::kOptionRows) {
    if (row.group != group || row.flag.empty()) continue;
    std::string line = "  " + std::string(row.flag) + " " + std::string(row.metavar);
    line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
    const std::string expanded = params::OptionRowText(row, row.help);
    std::string_view help = expanded;
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      text += line + std::string(help.substr(0, end)) + "\n";
      line.assign(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += line + std::string(help) + "\n";
  }
  return text;
}

}  // namespace

std::string ShortUsage() {
  return "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
         "Run 'dotrelief-cli --help' for the options.\n";
}

std::string HelpText() {
  // The picture types are the loader's, so the help names exactly what loads.
  std::string types;
  for (const picture::LoadableExtension& row : picture::LoadableExtensions()) {
    types += (types.empty() ? "" : ", ") + std::string(row.extension);
  }
  std::string text =
      "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
      "Turns a picture (" +
      types +
      ") into a halftone G-code\n"
      "program for a V-shaped cutter and saves it as OUTPUT, a new file.\n"
      "\n"
      "Each TEXT is taken as typed into the window's field, in the units chosen.\n";
  for (const FieldOption& f : kFieldOptions) {
    std::string line = "  " + std::string(f.name) + " TEXT";
    line.resize(std::max<std::size_t>(line.size() + 1, 25), ' ');
    line += f.help;
    if (f.name != "--height") line += " (default " + std::string(FieldOf(f).settingsDefault) + ")";
    text += line + "\n";
  }
  text +=
      "  --units mm|inches      units of every length and feed (default mm); with\n"
      "                         inches the defaults above are converted to inches\n";
  text += OptionHelp(params::OptionGroup::Job);
  text +=
      "  --invert               invert the colours before the depths are set\n"
      "  --overwrite            replace OUTPUT if it exists, once the new program\n"
      "                         is complete (never the picture itself)\n"
      "  --settings FILE        start from the fields saved by the window in FILE\n"
      "                         (its Data.ini); the other options override them\n"
      "  --help                 show this text\n"
      "  --version              show the program's version\n"
      "\n"
      "Preview and figures (nothing of this changes the program):\n"
      "  --dry-run              check and plan the job and print its figures;\n"
      "                         no program is written and OUTPUT may be left out\n"
      "  --figures              print the figures after the size summary\n"
      "  --preview FILE.png     draw the cut face as the tool leaves it into\n"
      "                         FILE.png, replacing a file of that name\n"
      "  --preview-scale N      preview pixels per dot (default 4; the longer\n"
      "                         side is kept to at most 8000 pixels)\n";
  text += OptionHelp(params::OptionGroup::Machine);
  text +=
      "                         (with --settings: its [Options] figures)\n"
      "\n"
      "Exit status: 0 when the program was saved, 1 when the picture, the\n"
      "parameters or the save failed (no file is left then), 2 for bad usage.\n";
  return text;
}

}  // namespace cli
