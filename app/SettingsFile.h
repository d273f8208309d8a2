// Where the window keeps its settings file "Data.ini" (its keys and reading
// rules are settings/job_settings.h).
//
// Contract: the file lives beside the executable. When that folder cannot be
// written and holds no Data.ini (an installed copy, say under /usr/local/bin),
// it lives in the user's configuration folder for this application instead,
// so the settings survive and closing does not fail every time. Nothing here
// reads or writes the file.
#pragma once

#include <QString>

namespace app {

// "<folder>/Data.ini". A folder that ends in a separator (the root) keeps it,
// so the path then holds two separators in a row and still names the file.
QString SettingsPathIn(const QString& folder);

// Data.ini beside the executable, unless `exeFolder` is not writable and holds
// no Data.ini: then Data.ini in `configFolder`.
QString ChooseSettingsPath(const QString& exeFolder, const QString& configFolder);

// ChooseSettingsPath for the running executable and the application's
// configuration folder.
QString DefaultSettingsPath();

}  // namespace app
