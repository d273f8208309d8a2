#include "cli/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "cli/input_files.h"
#include "params/machine.h"
#include "params/options.h"
#include "params/parameters.h"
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
  std::optional<params::DepthLawKind> depthLaw;
  std::optional<int> dots;
  std::optional<bool> spindle;
  std::optional<int> spindleRpm;
  std::optional<double> dwell;
  std::optional<std::string> approach;
  bool invert = false;
  bool overwrite = false;
  bool width = false;
  bool height = false;
  std::optional<std::string> settings;
  std::array<std::optional<std::string>, params::kMachineFigures.size()> machine;
  RunOptions run;
};

const params::MachineFigure* FindMachineOption(std::string_view name) {
  for (const params::MachineFigure& figure : params::kMachineFigures) {
    if (figure.option == name) return &figure;
  }
  return nullptr;
}

ParseResult BadUsage(std::string problem) {
  ParseResult r;
  r.status = ParseStatus::BadUsage;
  r.problem = std::move(problem);
  return r;
}

}  // namespace

params::Job DefaultJob() {
  // The texts that the window shows on a first start: the settings defaults.
  params::Job job;
  for (const params::ParameterField& f : params::kParameterFields) {
    job.*f.text = std::string(f.settingsDefault);
  }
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
      return {ParseStatus::Version, DefaultJob(), {}, {}};
    }
    if (name == "--help" || name == "--invert" || name == "--overwrite" || name == "--dry-run" ||
        name == "--figures") {
      if (value) return BadUsage(std::string(name) + " takes no value");
      if (name == "--help") return {ParseStatus::Help, DefaultJob(), {}, {}};
      given.invert = given.invert || name == "--invert";
      given.overwrite = given.overwrite || name == "--overwrite";
      given.run.dryRun = given.run.dryRun || name == "--dry-run";
      given.run.figures = given.run.figures || name == "--figures";
      continue;
    }
    const FieldOption* field = FindFieldOption(name);
    const params::MachineFigure* machine = FindMachineOption(name);
    if (!field && !machine && name != "--units" && name != "--settings" && name != "--tone" &&
        name != "--dots" && name != "--preview" && name != "--preview-scale" &&
        name != "--spindle" && name != "--dwell" && name != "--approach") {
      return BadUsage("unknown option " + std::string(name));
    }
    if (!value) {
      if (i + 1 == args.size()) return BadUsage(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (name == "--tone") {
      given.depthLaw = params::DepthLawNamed(*value);
      if (!given.depthLaw) {
        return BadUsage("--tone takes classic or true, not \"" + std::string(*value) + "\"");
      }
      continue;
    }
    if (name == "--dots") {
      given.dots = params::ParseDots(*value);
      if (!given.dots) {
        return BadUsage("--dots takes a whole number from 0 to 65535, not \"" +
                        std::string(*value) + "\"");
      }
      continue;
    }
    if (name == "--spindle") {
      given.spindle = *value != "off";
      if (*given.spindle) {
        given.spindleRpm = params::ParseSpindleRpm(*value);
        if (!given.spindleRpm) {
          return BadUsage("--spindle takes a whole number of rpm from 1 to 100000 or off, not \"" +
                          std::string(*value) + "\"");
        }
      }
      continue;
    }
    if (name == "--dwell") {
      given.dwell = params::ParseDwell(*value);
      if (!given.dwell) {
        return BadUsage("--dwell takes seconds from 0 to 60, not \"" + std::string(*value) + "\"");
      }
      continue;
    }
    if (name == "--approach") {
      // A length like the fields' texts, read with the same separator when
      // the run starts; "off" is none.
      given.approach = *value == "off" ? std::string() : std::string(*value);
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
    if (machine) {
      // Read with the user's decimal separator once it is known (see main).
      given.machine[static_cast<std::size_t>(machine - params::kMachineFigures.data())] =
          std::string(*value);
      given.run.machineGiven = true;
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
  o = DefaultJob();
  if (given.settings) {
    std::string problem;
    if (!ApplySettingsFile(*given.settings, o, problem)) return BadUsage(problem);
  }
  for (std::size_t k = 0; k < kFieldOptions.size(); ++k) {
    if (given.fields[k]) TextOf(kFieldOptions[k], o) = *given.fields[k];
  }
  if (given.width || given.height) o.widthSpecified = given.width;
  if (given.inches) o.inches = *given.inches;
  if (given.depthLaw) o.depthLaw = *given.depthLaw;
  if (given.dots) o.dots = *given.dots;
  if (given.spindle) o.spindle = *given.spindle;
  if (given.spindleRpm) o.spindleRpm = *given.spindleRpm;
  if (given.dwell) o.dwell = *given.dwell;
  if (given.approach) o.approach = *given.approach;
  if (given.invert) o.invert = true;
  result.overwrite = given.overwrite;
  // Without a settings file the machine figures are the defaults in the
  // units chosen; with one, what it holds (its defaults follow its units).
  if (!given.settings) params::SetDefaultMachine(o);
  for (std::size_t k = 0; k < params::kMachineFigures.size(); ++k) {
    if (given.machine[k]) o.*params::kMachineFigures[k].text = *given.machine[k];
  }
  o.pictureName = std::string(names[0]);
  if (names.size() > 1) o.outputName = std::string(names[1]);
  return result;
}

bool ApplySettingsFile(const std::string& path, params::Job& job, std::string& problem) {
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
  job.depthLaw = stored.job.depthLaw;
  job.dots = stored.job.dots;
  for (const params::MachineFigure& figure : params::kMachineFigures) {
    job.*figure.text = stored.job.*figure.text;
  }
  job.spindle = stored.job.spindle;
  job.spindleRpm = stored.job.spindleRpm;
  job.dwell = stored.job.dwell;
  job.approach = stored.job.approach;
  return true;
}

std::string ShortUsage() {
  return "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
         "Run 'dotrelief-cli --help' for the options.\n";
}

std::string HelpText() {
  std::string text =
      "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
      "Turns a picture (.bmp, .jpg, .jpeg, .gif, .emf, .png) into a halftone G-code\n"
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
      "  --units mm|inches      units of every length and feed (default mm)\n"
      "  --tone classic|true    depth law: classic (default) or true tone, whose\n"
      "                         dots cover each pixel's darkness\n"
      "  --dots N               N dots along the chosen side, the picture\n"
      "                         resampled (default 0: one dot per pixel)\n"
      "  --spindle RPM|off      start the spindle at RPM (1 to 100000) before\n"
      "                         cutting and stop it at the end (default off)\n"
      "  --dwell SECONDS        wait after starting the spindle, 0 to 60\n"
      "                         (default 3)\n"
      "  --approach H|off       rapid down to H above the work before each\n"
      "                         plunge, 0 <= H < clearance (default off)\n"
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
      "                         side is kept to at most 8000 pixels)\n"
      "  --rapid-xy TEXT        rapid rate of X and Y per minute (default 3000 mm)\n"
      "  --rapid-z TEXT         rapid rate of Z per minute (default 1000 mm)\n"
      "  --accel-xy TEXT        acceleration of X and Y per s^2 (default 200 mm)\n"
      "  --accel-z TEXT         acceleration of Z per s^2 (default 100 mm)\n"
      "                         (with --settings: its [Options] figures)\n"
      "\n"
      "Exit status: 0 when the program was saved, 1 when the picture, the\n"
      "parameters or the save failed (no file is left then), 2 for bad usage.\n";
  return text;
}

}  // namespace cli
