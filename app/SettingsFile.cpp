#include "app/SettingsFile.h"

#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/IniFile.h"

namespace app {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

QString SettingsPathIn(const QString& folder) {
  return folder + QLatin1Char('/') +
         QString::fromLatin1(kSettingsFileName.data(),
                             static_cast<qsizetype>(kSettingsFileName.size()));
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

SettingsFile::SettingsFile(QString path) : path_(std::move(path)) {}

QString SettingsFile::ReadText(std::string_view key, std::string_view fallback) const {
  const std::string text = ini::ReadString(LocalPath(path_), kSettingsSection, key, fallback);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int SettingsFile::ReadInteger(std::string_view key, int fallback) const {
  return ini::ReadInteger(LocalPath(path_), kSettingsSection, key, fallback);
}

bool SettingsFile::ReadBool(std::string_view key, bool fallback) const {
  return ReadInteger(key, fallback ? 1 : 0) != 0;
}

void SettingsFile::WriteText(std::string_view key, const QString& text) const {
  // The configuration folder of a first run may not exist yet.
  const QString folder = QFileInfo(path_).absolutePath();
  if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
  const QByteArray bytes = text.toLatin1();
  if (!ini::WriteString(
          LocalPath(path_), kSettingsSection, key,
          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    throw SettingsWriteError("Unable to write to " + path_.toStdString());
  }
}

void SettingsFile::WriteInteger(std::string_view key, int value) const {
  WriteText(key, QString::number(value));
}

void SettingsFile::WriteBool(std::string_view key, bool value) const {
  WriteText(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace app
