#include "cli/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "params/parameters.h"
#include "toolpath/text_encoding.h"

namespace cli {

namespace {

// One value option: its name, the field whose text it carries, and where that
// text goes.
struct FieldOption {
  std::string_view name;
  std::string_view control;
  std::string_view help;
  std::string& (*text)(Options&);
};

constexpr std::array<FieldOption, 12> kFieldOptions{{
    {"--tool-diameter", "Edit3", "diameter of the V tool",
     [](Options& o) -> std::string& { return o.job.toolDiameter; }},
    {"--feedrate", "Edit4", "plunge feed rate per minute",
     [](Options& o) -> std::string& { return o.job.feedrate; }},
    {"--x", "Edit5", "X of the picture's bottom-left corner",
     [](Options& o) -> std::string& { return o.job.pictureX; }},
    {"--y", "Edit6", "Y of the picture's bottom-left corner",
     [](Options& o) -> std::string& { return o.job.pictureY; }},
    {"--work-z", "Edit7", "Z of the top of the work",
     [](Options& o) -> std::string& { return o.job.workZ; }},
    {"--clearance", "Edit8", "clearance above the work",
     [](Options& o) -> std::string& { return o.job.clearance; }},
    {"--width", "Edit9", "overall width of the picture on the work",
     [](Options& o) -> std::string& { return o.job.dimension; }},
    {"--height", "Edit9", "overall height instead of the width",
     [](Options& o) -> std::string& { return o.job.dimension; }},
    {"--thickness", "Edit10", "thickness of the work",
     [](Options& o) -> std::string& { return o.workThickness; }},
    {"--max-depth", "Edit11", "maximum depth of cut",
     [](Options& o) -> std::string& { return o.maxDepthOfCut; }},
    {"--v-angle", "Edit12", "included angle of the V tool, degrees",
     [](Options& o) -> std::string& { return o.job.vAngle; }},
    {"--tip-diameter", "Edit13", "diameter of the tool end",
     [](Options& o) -> std::string& { return o.job.toolEndDiameter; }},
}};

// The text that the window shows on a first start: the settings default.
std::string_view FirstStartText(std::string_view control) {
  for (const params::ParameterField& f : params::kParameterFields) {
    if (f.control == control) return f.settingsDefault;
  }
  return {};
}

const FieldOption* FindFieldOption(std::string_view name) {
  const auto it = std::find_if(kFieldOptions.begin(), kFieldOptions.end(),
                               [name](const FieldOption& o) { return o.name == name; });
  return it == kFieldOptions.end() ? nullptr : &*it;
}

ParseResult BadUsage(std::string problem) {
  ParseResult r;
  r.status = ParseStatus::BadUsage;
  r.problem = std::move(problem);
  return r;
}

}  // namespace

Options DefaultOptions() {
  Options o;
  for (const FieldOption& f : kFieldOptions) f.text(o) = std::string(FirstStartText(f.control));
  o.job.widthSpecified = true;
  o.job.inches = false;
  o.job.invert = false;
  return o;
}

ParseResult ParseArguments(std::span<const std::string_view> args) {
  ParseResult result;
  result.options = DefaultOptions();
  Options& o = result.options;
  std::vector<std::string_view> names;
  bool width = false;
  bool height = false;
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

    if (name == "--help" || name == "--invert") {
      if (value) return BadUsage(std::string(name) + " takes no value");
      if (name == "--help") return {ParseStatus::Help, std::move(o), {}};
      o.job.invert = true;
      continue;
    }
    const FieldOption* field = FindFieldOption(name);
    if (!field && name != "--units") return BadUsage("unknown option " + std::string(name));
    if (!value) {
      if (i + 1 == args.size()) return BadUsage(std::string(name) + " needs a value");
      value = args[++i];
    }
    if (name == "--units") {
      if (*value != "mm" && *value != "inches") {
        return BadUsage("--units takes mm or inches, not \"" + std::string(*value) + "\"");
      }
      o.job.inches = *value == "inches";
      continue;
    }
    // The program file is single-byte; a text typed in UTF-8 is stored as
    // the window would store it.
    field->text(o) = toolpath::FieldTextToLatin1(*value);
    width = width || name == "--width";
    height = height || name == "--height";
  }
  if (width && height) return BadUsage("give --width or --height, not both");
  o.job.widthSpecified = !height;
  if (names.size() != 2) return BadUsage("expected a picture and an output file name");
  o.job.pictureName = std::string(names[0]);
  o.job.outputName = std::string(names[1]);
  return result;
}

std::string ShortUsage() {
  return "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
         "Run 'dotrelief-cli --help' for the options.\n";
}

std::string HelpText() {
  std::string text =
      "Usage: dotrelief-cli [OPTIONS] PICTURE OUTPUT\n"
      "Turns a picture (.bmp, .jpg, .jpeg, .gif, .emf) into a halftone G-code\n"
      "program for a V-shaped cutter and saves it as OUTPUT, a new file.\n"
      "\n"
      "Each TEXT is taken as typed into the window's field, in the units chosen.\n";
  for (const FieldOption& f : kFieldOptions) {
    std::string line = "  " + std::string(f.name) + " TEXT";
    line.resize(std::max<std::size_t>(line.size() + 1, 25), ' ');
    line += f.help;
    if (f.name != "--height") line += " (default " + std::string(FirstStartText(f.control)) + ")";
    text += line + "\n";
  }
  text +=
      "  --units mm|inches      units of every length and feed (default mm)\n"
      "  --invert               invert the colours before the depths are set\n"
      "  --help                 show this text\n"
      "\n"
      "Exit status: 0 when the program was saved, 1 when the picture, the\n"
      "parameters or the save failed (no file is left then), 2 for bad usage.\n";
  return text;
}

}  // namespace cli
