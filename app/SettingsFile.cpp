/*
 * Builds the path of the settings file. It lies in the configuration folder, or beside the
 * executable when the file already exists there or that folder can be written.
 */
#include "app/SettingsFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "settings/job_settings.h"

namespace app {

QString SettingsPathIn(const QString& folder) {
  return folder + QLatin1Char('/') +
         QString::fromLatin1(settings::kSettingsFileName.data(),
                             static_cast<qsizetype>(settings::kSettingsFileName.size()));
}

QString ChooseSettingsPath(const QString& exeFolder, const QString& configFolder,
                           SettingsPlace place) {
  if (place == SettingsPlace::ConfigFolder) return SettingsPathIn(configFolder);
  const QString beside = SettingsPathIn(exeFolder);
  const QFileInfo folder(exeFolder);
  // An existing file wins even in a read-only folder, so its settings are still read. A read-only
  // folder with no file falls back to the configuration folder.
  if (QFileInfo::exists(beside) || (folder.isDir() && folder.isWritable())) return beside;
  return SettingsPathIn(configFolder);
}

QString DefaultSettingsPath() {
#ifdef DOTRELIEF_SETTINGS_IN_CONFIG_FOLDER
  constexpr SettingsPlace kPlace = SettingsPlace::ConfigFolder;
#else
  constexpr SettingsPlace kPlace = SettingsPlace::BesideProgram;
#endif
  return ChooseSettingsPath(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                            kPlace);
}

}  // namespace app
