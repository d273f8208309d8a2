// The job as the settings file "Data.ini" keeps it: the fourteen keys of its
// "HalfTone" section, read and written by the window and read by
// `dotrelief-cli --settings`.
//
// Contract:
// - Keys, in writing order: the parameter fields' keys (params::kParameterFields,
//   toolD ... toolendD), then "Width", "InvertColours" and "Units".
// - Texts are single-byte (Latin-1), stored as the fields hold them.
// - Reading never fails: a missing file, key or unreadable value gives the
//   key's default (the field's settings default, Width 1, InvertColours 0,
//   Units 0); any non-zero integer is true. So does a file that is not read
//   at all (not a regular file, or larger than ini::kIniMaxFileSize); then
//   StoredJob::readFailure says why, for the reader to tell the user (a
//   missing file says nothing: it is a first run's). All the keys come from
//   one read of the file, so they belong to one saved job.
// - Section "Options" keeps what goes beyond the window's fields: a key per
//   row of params::kOptionRows, in its order, as params::OptionText gives it
//   (a depth law as its number, the dot count empty for one per pixel, a
//   switch 0 or 1, a dwell with a full stop, lengths and machine figures as
//   the window shows them); a missing key, or a value its row does not take,
//   is the row's default in the units that "Units" names (params::LoadOption
//   has the details). A value its row does not take is listed in
//   StoredJob::unreadOptions with its text as the file holds it, for the
//   reader to report (UnreadOptionMessage); a window that saves the job
//   passes back those whose option it has not changed since (KeptOptions),
//   and WriteJob writes their texts as they were, so a person's mistake is
//   said, not silently overwritten with a value they never chose. It is read in a second read, and
//   written in the same replacement as the fourteen keys, but only once an option differs from its
//   default or the section is already there: a job without options leaves the file exactly as it
//   always was. A row not marked always written is written only once it differs from its default or
//   stands in the file already.
// - The preview window's place, beside the options in "Options": key
//   "PreviewPlace", four integers "left,top,width,height" (its frame's
//   top-left corner and the size of its inside, in desktop pixels). It
//   reads as nothing unless it is four integers, width and height above 0.
//   It is written only when given, then into the same replacement (adding
//   the section, with the options that are always written, when the file
//   has none); a write without one leaves the key as it stands, so a file
//   without a place keeps none and stays as it was.
// - Units keeps the units choice's index as the window holds it, so that an
//   out-of-range index (-1, 7) reads back as it was; any index but 0 means
//   inches.
// - Writing is one replacement of the file under its lock (settings/ini_file.h):
//   the fourteen keys and the options, the only ones the program owns, are read, changed and
//   written together, so two windows closing at once leave one window's job
//   whole and every other section and key as it was. It returns false when
//   the file cannot be written, and the file is then unchanged.
//   The folder is created first when it is missing (a first run's
//   configuration folder).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "params/job.h"

namespace settings {

inline constexpr std::string_view kSettingsFileName = "Data.ini";
inline constexpr std::string_view kSection = "HalfTone";
inline constexpr std::string_view kOptionsSection = "Options";

inline constexpr std::string_view kPreviewPlaceKey = "PreviewPlace";

// Where a window stands: its frame's top-left corner and the size of its
// inside.
struct WindowPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// "left,top,width,height"; and back, nothing unless it reads as four integers
// (ini::ParseInteger each) with width and height above 0.
std::string PlaceText(const WindowPlace& place);
std::optional<WindowPlace> ParsePlace(std::string_view text);

// An [Options] value that its row did not take: the option has its default
// instead.
struct UnreadOption {
  std::string key;   // as the table spells it
  std::string text;  // as the file holds it
};

struct StoredJob {
  params::Job job;  // no file names; inches follows unitsIndex
  int unitsIndex = 0;
  std::vector<UnreadOption> unreadOptions;  // in the table's order
  std::string readFailure;                  // why the file was not read; empty: read or missing
  std::optional<WindowPlace> previewPlace;  // the preview window's, when the file has one
};

StoredJob ReadJob(const std::string& path);

// "SpindleRPM=abc is not a whole number from 1 to 100000; the default 18000
// is used instead": what the window and the command-line tool say of a
// value the file holds that its option did not take.
std::string UnreadOptionMessage(const UnreadOption& unread, bool inches);

// The values of `stored` that were not taken and whose option `options`
// still holds as read: the texts a save keeps as the file has them.
std::vector<UnreadOption> KeptOptions(const StoredJob& stored, const params::Options& options);

// `keptTexts`: texts written for their keys in place of the options' own
// (KeptOptions). `previewPlace`, when given, is written too; else the file's
// is kept.
bool WriteJob(const std::string& path, const params::Job& job, int unitsIndex,
              std::span<const UnreadOption> keptTexts = {},
              const std::optional<WindowPlace>& previewPlace = std::nullopt);

// "Unable to write to <path>": what the window reports when WriteJob fails.
std::string UnableToWriteMessage(std::string_view path);

}  // namespace settings
