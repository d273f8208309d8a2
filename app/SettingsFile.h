// The settings file "Data.ini": where it lives, and typed access to the keys
// of its "HalfTone" section.
//
// Contract:
// - The file lives beside the executable. When that folder cannot be written
//   and holds no Data.ini (an installed copy, say under /usr/local/bin), it
//   lives in the user's configuration folder for this application instead,
//   so the settings survive and closing does not fail every time.
// - Texts are stored one byte per character (Latin-1), as the fields hold
//   them; characters beyond Latin-1 are stored as "?".
// - Integers and booleans follow ini::ParseInteger; a missing or unreadable
//   value gives the caller's default, and any non-zero integer is true.
// - A write that fails throws SettingsWriteError with the message
//   "Unable to write to <full path>"; the file is then unchanged.
#pragma once

#include <stdexcept>
#include <string_view>

#include <QString>

namespace app {

inline constexpr std::string_view kSettingsFileName = "Data.ini";
inline constexpr std::string_view kSettingsSection = "HalfTone";

// "<folder>/Data.ini". A folder that ends in a separator (the root) keeps it,
// so the path then holds two separators in a row and still names the file.
QString SettingsPathIn(const QString& folder);

// Data.ini beside the executable, unless `exeFolder` is not writable and holds
// no Data.ini: then Data.ini in `configFolder`.
QString ChooseSettingsPath(const QString& exeFolder, const QString& configFolder);

// ChooseSettingsPath for the running executable and the application's
// configuration folder.
QString DefaultSettingsPath();

class SettingsWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsFile {
 public:
  explicit SettingsFile(QString path);

  const QString& path() const { return path_; }

  QString ReadText(std::string_view key, std::string_view fallback) const;
  int ReadInteger(std::string_view key, int fallback) const;
  bool ReadBool(std::string_view key, bool fallback) const;

  void WriteText(std::string_view key, const QString& text) const;
  void WriteInteger(std::string_view key, int value) const;
  void WriteBool(std::string_view key, bool value) const;

 private:
  QString path_;
};

}  // namespace app
