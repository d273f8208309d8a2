// Where the window keeps its settings file "Data.ini" (its keys and reading
// rules are settings/job_settings.h).
//
// Contract: the file lives beside the executable. When that folder cannot be
// written and holds no Data.ini (an installed copy, say under /usr/local/bin),
// it lives in the user's configuration folder for this application instead,
// so the settings survive and closing does not fail every time. An installed
// copy (built with DOTRELIEF_SETTINGS_IN_CONFIG_FOLDER, as the Debian package
// is) always uses the configuration folder, so that not even root leaves a
// Data.ini in the system's bin folder. Nothing here reads or writes the file.
#pragma once

#include <QString>

namespace app {

// "<folder>/Data.ini". A folder that ends in a separator (the root) keeps it,
// so the path then holds two separators in a row and still names the file.
QString SettingsPathIn(const QString& folder);

enum class SettingsPlace {
  BesideProgram,  // a copy run from where it was built or unpacked
  ConfigFolder,   // an installed copy
};

// For BesideProgram: Data.ini beside the executable, unless `exeFolder` is
// not writable and holds no Data.ini: then Data.ini in `configFolder`. For
// ConfigFolder: Data.ini in `configFolder`, whatever `exeFolder` holds.
QString ChooseSettingsPath(const QString& exeFolder, const QString& configFolder,
                           SettingsPlace place = SettingsPlace::BesideProgram);

// ChooseSettingsPath for the running executable, the application's
// configuration folder (~/.config/dotrelief) and the place this build was
// made for.
QString DefaultSettingsPath();

}  // namespace app
