#include "settings/job_settings.h"

#include <array>
#include <filesystem>
#include <vector>

#include "params/machine.h"
#include "params/options.h"
#include "params/parameters.h"
#include "settings/ini_file.h"

namespace settings {

namespace {

// The keys of the choices, after the fields' keys.
struct ChoiceKey {
  std::string_view key;
  int fallback;
  int (*read)(const StoredJob&);
  void (*write)(StoredJob&, int);
};

constexpr std::array<ChoiceKey, 3> kChoiceKeys{{
    {"Width", 1, [](const StoredJob& s) { return s.job.widthSpecified ? 1 : 0; },
     [](StoredJob& s, int v) { s.job.widthSpecified = v != 0; }},
    {"InvertColours", 0, [](const StoredJob& s) { return s.job.invert ? 1 : 0; },
     [](StoredJob& s, int v) { s.job.invert = v != 0; }},
    {"Units", 0, [](const StoredJob& s) { return s.unitsIndex; },
     [](StoredJob& s, int v) {
       s.unitsIndex = v;
       s.job.inches = params::IsInches(v);
     }},
}};

// The options beyond the window's fields, in section [Options]: texts as the
// Options dialog shows them, and the law's number. A key's default may depend
// on the units (the machine figures are stored in the job's units).
struct OptionKey {
  std::string_view key;
  std::string (*fallback)(bool inches);
  std::string (*read)(const params::Job&);
  void (*write)(params::Job&, std::string_view);
  // True when the job's value needs no storing: it reads as the default.
  bool (*isDefault)(const params::Job&);
};

// A machine figure's row: its text as typed; a missing or empty one is the
// default in the job's units. Whether a text is a valid figure is for the
// reader of the job to decide (the dialog, the command-line tool), with the
// user's decimal separator.
template <std::size_t I>
constexpr OptionKey MachineKey() {
  return {
      params::kMachineFigures[I].settingsKey,
      [](bool inches) { return params::DefaultMachineText(params::kMachineFigures[I], inches); },
      [](const params::Job& j) { return j.*params::kMachineFigures[I].text; },
      [](params::Job& j, std::string_view v) {
        j.*params::kMachineFigures[I].text =
            v.empty() ? params::DefaultMachineText(params::kMachineFigures[I], j.inches)
                      : std::string(v);
      },
      [](const params::Job& j) {
        return params::IsDefaultMachineText(params::kMachineFigures[I],
                                            j.*params::kMachineFigures[I].text, j.inches,
                                            j.decimalSeparator);
      }};
}

const std::array<OptionKey, 10> kOptionKeys{{
    {"ToneLaw", [](bool) { return std::string("0"); },
     [](const params::Job& j) { return std::to_string(params::DepthLawNumber(j.depthLaw)); },
     [](params::Job& j, std::string_view v) {
       j.depthLaw = params::DepthLawFromNumber(ini::ParseInteger(v).value_or(0));
     },
     [](const params::Job& j) { return j.depthLaw == params::DepthLawKind::Classic; }},
    {"Dots", [](bool) { return std::string(); },
     [](const params::Job& j) { return params::DotsText(j.dots); },
     [](params::Job& j, std::string_view v) { j.dots = params::ParseDots(v).value_or(0); },
     [](const params::Job& j) { return j.dots == 0; }},
    MachineKey<0>(),
    MachineKey<1>(),
    MachineKey<2>(),
    MachineKey<3>(),
    // Whether the program starts the spindle, at what speed and how long it
    // waits for it.
    {"Spindle", [](bool) { return std::string("0"); },
     [](const params::Job& j) { return std::string(j.spindle ? "1" : "0"); },
     [](params::Job& j, std::string_view v) { j.spindle = ini::ParseInteger(v).value_or(0) != 0; },
     [](const params::Job& j) { return !j.spindle; }},
    {"SpindleRPM", [](bool) { return std::to_string(params::kDefaultSpindleRpm); },
     [](const params::Job& j) { return std::to_string(j.spindleRpm); },
     [](params::Job& j, std::string_view v) {
       j.spindleRpm = params::ParseSpindleRpm(v).value_or(params::kDefaultSpindleRpm);
     },
     [](const params::Job& j) { return j.spindleRpm == params::kDefaultSpindleRpm; }},
    {"Dwell", [](bool) { return params::DwellText(params::kDefaultDwell); },
     [](const params::Job& j) { return params::DwellText(j.dwell); },
     [](params::Job& j, std::string_view v) {
       j.dwell = params::ParseDwell(v).value_or(params::kDefaultDwell);
     },
     [](const params::Job& j) {
       return params::DwellText(j.dwell) == params::DwellText(params::kDefaultDwell);
     }},
    // A length as the window shows it, with the user's separator; any other
    // text is off rather than a height nobody chose.
    {"Approach", [](bool) { return std::string(); },
     [](const params::Job& j) { return j.approach; },
     [](params::Job& j, std::string_view v) {
       const bool length = params::ParseLength(v, '.') || params::ParseLength(v, ',');
       j.approach = length ? std::string(v) : std::string();
     },
     [](const params::Job& j) { return j.approach.empty(); }},
}};

}  // namespace

StoredJob ReadJob(const std::string& path) {
  // One read for all the keys, so that a window saving meanwhile cannot give
  // half of its job and half of the one before.
  std::vector<ini::KeyValue> keys;
  for (const params::ParameterField& field : params::kParameterFields) {
    keys.push_back({field.settingsKey, field.settingsDefault});
  }
  for (const ChoiceKey& choice : kChoiceKeys) keys.push_back({choice.key, ""});
  const std::vector<std::string> values = ini::ReadStrings(path, kSection, keys);

  StoredJob stored;
  std::size_t next = 0;
  for (const params::ParameterField& field : params::kParameterFields) {
    stored.job.*field.text = values[next++];
  }
  for (const ChoiceKey& choice : kChoiceKeys) {
    choice.write(stored, ini::ParseInteger(values[next++]).value_or(choice.fallback));
  }

  // The fallbacks follow the units just read.
  std::vector<std::string> fallbacks;
  for (const OptionKey& option : kOptionKeys)
    fallbacks.push_back(option.fallback(stored.job.inches));
  std::vector<ini::KeyValue> optionKeys;
  for (std::size_t i = 0; i < kOptionKeys.size(); ++i) {
    optionKeys.push_back({kOptionKeys[i].key, fallbacks[i]});
  }
  const std::vector<std::string> options = ini::ReadStrings(path, kOptionsSection, optionKeys);
  for (std::size_t i = 0; i < kOptionKeys.size(); ++i) kOptionKeys[i].write(stored.job, options[i]);
  return stored;
}

bool WriteJob(const std::string& path, const params::Job& job, int unitsIndex) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made fails the write below
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);

  const StoredJob stored{job, unitsIndex};
  std::vector<std::string> choiceTexts;
  for (const ChoiceKey& choice : kChoiceKeys) {
    choiceTexts.push_back(std::to_string(choice.read(stored)));
  }
  std::vector<ini::KeyValue> entries;
  for (const params::ParameterField& field : params::kParameterFields) {
    entries.push_back({field.settingsKey, job.*field.text});
  }
  for (std::size_t i = 0; i < kChoiceKeys.size(); ++i) {
    entries.push_back({kChoiceKeys[i].key, choiceTexts[i]});
  }
  // The options go in a section of their own, written only once one of them
  // differs from its default or the section is there already, so that a job
  // without options leaves the file as it always was.
  std::vector<std::string> optionTexts;
  bool allDefault = true;
  for (const OptionKey& option : kOptionKeys) {
    optionTexts.push_back(option.read(job));
    allDefault = allDefault && option.isDefault(job);
  }
  // The first two keys are written whenever the section is; a later key only
  // once it leaves its default or where the file has it already, so that an
  // option nobody used adds nothing to the file.
  constexpr std::size_t kAlwaysWritten = 2;
  std::vector<ini::KeyValue> options;
  std::vector<ini::KeyValue> kept;
  for (std::size_t i = 0; i < kOptionKeys.size(); ++i) {
    const bool always = i < kAlwaysWritten || !kOptionKeys[i].isDefault(job);
    (always ? options : kept).push_back({kOptionKeys[i].key, optionTexts[i]});
  }
  const ini::SectionEntries sections[] = {{kSection, entries},
                                          {kOptionsSection, options, allDefault, kept}};
  return ini::WriteSections(path, sections);
}

std::string UnableToWriteMessage(std::string_view path) {
  return "Unable to write to " + std::string(path);
}

}  // namespace settings
