#include "settings/job_settings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "params/option_table.h"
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

}  // namespace

StoredJob ReadJob(const std::string& path) {
  // One read for all the keys, so that a window saving meanwhile cannot give
  // half of its job and half of the one before.
  std::vector<ini::KeyValue> keys;
  for (const params::ParameterField& field : params::kParameterFields) {
    keys.push_back({field.settingsKey, field.settingsDefault});
  }
  for (const ChoiceKey& choice : kChoiceKeys) keys.push_back({choice.key, ""});
  StoredJob stored;
  const std::vector<std::string> values =
      ini::ReadStrings(path, kSection, keys, &stored.readFailure);

  std::size_t next = 0;
  for (const params::ParameterField& field : params::kParameterFields) {
    stored.job.*field.text = values[next++];
  }
  for (const ChoiceKey& choice : kChoiceKeys) {
    choice.write(stored, ini::ParseInteger(values[next++]).value_or(choice.fallback));
  }

  // The options' fallbacks follow the units just read: their defaults as
  // the file keeps them.
  const params::Options defaults = params::DefaultOptions(stored.job.inches);
  std::vector<std::string> fallbacks;
  for (const params::OptionRow& row : params::kOptionRows) {
    fallbacks.push_back(params::OptionText(row, defaults));
  }
  std::vector<ini::KeyValue> optionKeys;
  for (std::size_t i = 0; i < params::kOptionRows.size(); ++i) {
    optionKeys.push_back({params::kOptionRows[i].key, fallbacks[i]});
  }
  optionKeys.push_back({kPreviewPlaceKey, ""});
  std::string optionsFailure;
  const std::vector<std::string> options =
      ini::ReadStrings(path, kOptionsSection, optionKeys, &optionsFailure);
  if (stored.readFailure.empty()) stored.readFailure = optionsFailure;
  for (std::size_t i = 0; i < params::kOptionRows.size(); ++i) {
    const params::OptionRow& row = params::kOptionRows[i];
    if (!params::LoadOption(row, stored.job.options, options[i], ini::ParseInteger(options[i]),
                            stored.job.inches)) {
      stored.unreadOptions.push_back({std::string(row.key), options[i]});
    }
  }
  stored.previewPlace = ParsePlace(options.back());
  return stored;
}

std::string UnreadOptionMessage(const UnreadOption& unread, bool inches) {
  std::string message = unread.key + "=" + unread.text + " is not ";
  const params::OptionRow* row = params::OptionKeyed(unread.key);
  if (row == nullptr) return message + "a setting of this program";
  // The file's own forms, where they differ from what a person types.
  std::string fallback = params::OptionDefaultText(*row, inches);
  switch (row->kind) {
    case params::OptionKind::Law:
      for (std::size_t i = 0; i < params::kDepthLaws.size(); ++i) {
        if (i > 0) message += i + 1 == params::kDepthLaws.size() ? " or " : ", ";
        message += std::to_string(params::kDepthLaws[i].number) + " (" +
                   std::string(params::kDepthLaws[i].name) + ")";
      }
      break;
    case params::OptionKind::Switch:
      message += "0 or 1";
      fallback = fallback == "1" ? "1 (on)" : "0 (off)";
      break;
    case params::OptionKind::Count:
      message += params::OptionRange(*row) + ", or empty";
      break;
    case params::OptionKind::Height:
      message += params::OptionRange(*row) + ", or empty for none";
      break;
    default:
      message += params::OptionRange(*row);
      break;
  }
  if (fallback.empty())
    fallback = row->placeholder.empty() ? "none" : std::string(row->placeholder);
  return message + "; the default " + fallback + " is used instead";
}

std::vector<UnreadOption> KeptOptions(const StoredJob& stored, const params::Options& options) {
  std::vector<UnreadOption> kept;
  for (const UnreadOption& unread : stored.unreadOptions) {
    const params::OptionRow* row = params::OptionKeyed(unread.key);
    if (row != nullptr &&
        params::OptionText(*row, options) == params::OptionText(*row, stored.job.options)) {
      kept.push_back(unread);
    }
  }
  return kept;
}

std::string PlaceText(const WindowPlace& place) {
  return std::to_string(place.left) + ',' + std::to_string(place.top) + ',' +
         std::to_string(place.width) + ',' + std::to_string(place.height);
}

std::optional<WindowPlace> ParsePlace(std::string_view text) {
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',');
    if ((comma == std::string_view::npos) != (i == 3)) return std::nullopt;
    const std::optional<std::int32_t> number = ini::ParseInteger(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers[i] = *number;
    if (i < 3) text.remove_prefix(comma + 1);
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  return WindowPlace{numbers[0], numbers[1], numbers[2], numbers[3]};
}

bool WriteJob(const std::string& path, const params::Job& job, int unitsIndex,
              std::span<const UnreadOption> keptTexts,
              const std::optional<WindowPlace>& previewPlace) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made fails the write below
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);

  const StoredJob stored{job, unitsIndex, {}, {}, std::nullopt};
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
  // A key marked always-written is written whenever the section is; any
  // other only once it leaves its default or where the file has it already,
  // so that an option nobody used adds nothing to the file.
  // A text the file held that its option did not take stays as it was
  // while the option is unchanged: it is the person's, not a value we read.
  std::vector<std::string> optionTexts;
  bool allDefault = true;
  for (const params::OptionRow& row : params::kOptionRows) {
    optionTexts.push_back(params::OptionText(row, job.options));
    for (const UnreadOption& unread : keptTexts) {
      if (unread.key == row.key) optionTexts.back() = unread.text;
    }
    allDefault =
        allDefault && params::OptionIsDefault(row, job.options, job.inches, job.decimalSeparator);
  }
  std::vector<ini::KeyValue> options;
  std::vector<ini::KeyValue> kept;
  for (std::size_t i = 0; i < params::kOptionRows.size(); ++i) {
    const params::OptionRow& row = params::kOptionRows[i];
    const bool always = row.alwaysWritten || !params::OptionIsDefault(row, job.options, job.inches,
                                                                      job.decimalSeparator);
    (always ? options : kept).push_back({row.key, optionTexts[i]});
  }
  // The preview's place, when given, is written whatever the options are.
  const std::string placeText = previewPlace ? PlaceText(*previewPlace) : std::string();
  if (previewPlace) options.push_back({kPreviewPlaceKey, placeText});
  const ini::SectionEntries sections[] = {
      {kSection, entries}, {kOptionsSection, options, allDefault && !previewPlace, kept}};
  return ini::WriteSections(path, sections);
}

std::string UnableToWriteMessage(std::string_view path) {
  return "Unable to write to " + std::string(path);
}

}  // namespace settings
