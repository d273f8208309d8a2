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

QString ChooseSettingsPath(const QString& exeFolder, const QString& configFolder) {
  const QString beside = SettingsPathIn(exeFolder);
  const QFileInfo folder(exeFolder);
  if (QFileInfo::exists(beside) || (folder.isDir() && folder.isWritable())) return beside;
  return SettingsPathIn(configFolder);
}

QString DefaultSettingsPath() {
  return ChooseSettingsPath(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

}  // namespace app
