/*
 * Backs the window tests with a scripted prompter, a 24-bit bitmap writer, whole-file read and
 * write, and the fixture's life cycle. Each FakePrompter call first records what it was asked,
 * then takes the next scripted answer off the front of its queue. WindowFixture needs
 * setUpWindowFolder() before start() or inFolder(), and tearDownWindow() destroys the window
 * before the folder.
 */
#include "window_test_support.h"

#include <QFile>

namespace app_test {

namespace {

// Writes the low `size` bytes of `value`, least significant first; for example, 54 with size 4
// gives 36 00 00 00.
void PutLittleEndian(QByteArray& bytes, qsizetype at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The next scripted answer; an empty script cancels.
std::optional<QString> NextAnswer(std::deque<std::optional<QString>>& answers) {
  if (answers.empty()) return std::nullopt;
  // A nullopt entry is a cancel, but it is still popped, so the next call reads the next scripted
  // answer.
  const bool cancelled = !answers.front().has_value();
  const QString name = answers.front().value_or(QString());
  answers.pop_front();
  if (cancelled) return std::nullopt;
  return name;
}

}  // namespace

std::optional<QString> FakePrompter::chooseOpenFile(const app::FileDialogState& dialog) {
  openDialogs.push_back(dialog);
  return NextAnswer(openAnswers);
}

std::optional<app::OptionsTexts> FakePrompter::editOptions(const app::OptionsTexts& current,
                                                           const app::OptionsProblem& problem) {
  optionsOpened.push_back(current);
  optionsProblem = problem;
  // Runs before any answer is taken, so a test can act while the dialog would be open.
  if (whileOptionsOpen) whileOptionsOpen(problem);
  if (optionsAnswers.empty()) return std::nullopt;
  const std::optional<app::OptionsTexts> answer = optionsAnswers.front();
  optionsAnswers.pop_front();
  // An answer the rule finds a problem with counts as a cancel; it is still taken off the queue.
  if (answer && !problem(*answer).isEmpty()) return std::nullopt;
  return answer;
}

std::optional<QString> FakePrompter::chooseSaveFile(const app::FileDialogState& dialog) {
  saveDialogs.push_back(dialog);
  return NextAnswer(saveAnswers);
}

bool FakePrompter::askYesNo(const QString& caption, const QString& text) {
  // Every question is recorded with the Information icon.
  questions.push_back({caption, text, app::MessageIcon::Information});
  if (yesNoAnswers.empty()) return false;
  const bool yes = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return yes;
}

void FakePrompter::showMessage(const QString& caption, const QString& text, app::MessageIcon icon) {
  messages.push_back({caption, text, icon});
  // Called after the message is recorded, so the callback sees it in `messages` already.
  if (onMessage) onMessage(messages.back());
}

void WriteBmp24(const QString& path, int width, int height,
                const std::vector<picture::Rgb>& pixels) {
  // Each row is padded to a multiple of 4 bytes; for example, width 3 needs 9 bytes, rounded up to
  // 12.
  const int stride = (3 * width + 3) / 4 * 4;
  // 14-byte file header followed by a 40-byte info header; the fields left at zero include the
  // compression field, which marks the bitmap as uncompressed.
  const int headerSize = 14 + 40;
  QByteArray bytes(headerSize + stride * height, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
  PutLittleEndian(bytes, 10, headerSize, 4);
  PutLittleEndian(bytes, 14, 40, 4);
  PutLittleEndian(bytes, 18, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(bytes, 22, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(bytes, 26, 1, 2);   // planes
  PutLittleEndian(bytes, 28, 24, 2);  // bits per pixel
  PutLittleEndian(bytes, 34, static_cast<std::uint32_t>(stride * height), 4);
  for (int y = 0; y < height; ++y) {
    // Bottom-up storage: top row y = 0 lands in the last stored row.
    const qsizetype row = headerSize + static_cast<qsizetype>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      // at() throws when `pixels` holds fewer than width * height entries.
      const picture::Rgb& c = pixels.at(static_cast<std::size_t>(y * width + x));
      bytes[row + 3 * x] = static_cast<char>(c.b);
      bytes[row + 3 * x + 1] = static_cast<char>(c.g);
      bytes[row + 3 * x + 2] = static_cast<char>(c.r);
    }
  }
  WriteBytes(path, bytes);
}

void WriteUniformBmp24(const QString& path, int width, int height, picture::Rgb colour) {
  WriteBmp24(path, width, height,
             std::vector<picture::Rgb>(static_cast<std::size_t>(width * height), colour));
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives an empty array, the same as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

bool WindowFixture::setUpWindowFolder() {
  folder_ = std::make_unique<QTemporaryDir>();
  settingsPath_ = folder_->filePath(QStringLiteral("Data.ini"));
  // A fresh prompter for each test, so scripts and records never carry over.
  prompter_ = FakePrompter();
  return folder_->isValid();
}

void WindowFixture::tearDownWindow() {
  // The window goes first, while its folder still exists.
  form_.reset();
  // A test may leave the settings file read-only; the folder must still go.
  QFile::setPermissions(settingsPath_, QFile::ReadOwner | QFile::WriteOwner);
  folder_.reset();
}

void WindowFixture::start() {
  // settingsPath_ comes from setUpWindowFolder(), which must run first.
  form_ = std::make_unique<app::THalfToneForm>(prompter_, settingsPath_);
}

QString WindowFixture::inFolder(const char* name) const {
  return folder_->filePath(QLatin1String(name));
}

}  // namespace app_test
