// Helpers for the window tests: a scripted Prompter, a 24-bit BMP writer,
// lookup of the window's controls by name, and the fixture every window test
// starts from.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include "app/HalfToneUnit.h"
#include "app/PreviewWindow.h"
#include "app/Prompter.h"
#include "picture/raster.h"

namespace app_test {

// An Options dialog's answer: the texts of the options named by their
// settings keys, every other one empty.
inline app::OptionsTexts OptionsAnswer(
    std::initializer_list<std::pair<std::string_view, QString>> texts) {
  app::OptionsTexts answer;
  for (const auto& [key, text] : texts) answer[key] = text;
  return answer;
}

struct ShownMessage {
  QString caption;
  QString text;
  app::MessageIcon icon;
};

// Answers the file dialogs from scripted queues (an empty queue or nullopt
// is a cancel) and records every dialog and message box it was asked for.
class FakePrompter final : public app::Prompter {
 public:
  std::optional<QString> chooseOpenFile(const app::FileDialogState& dialog) override;
  std::optional<QString> chooseSaveFile(const app::FileDialogState& dialog) override;
  std::optional<app::OptionsTexts> editOptions(const app::OptionsTexts& current,
                                               const app::OptionsProblem& problem) override;
  void showMessage(const QString& caption, const QString& text, app::MessageIcon icon) override;
  bool askYesNo(const QString& caption, const QString& text) override;

  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::vector<app::FileDialogState> openDialogs;
  std::vector<app::FileDialogState> saveDialogs;
  std::vector<ShownMessage> messages;
  // The Options dialog: what it opened on, the rule it was given, and the
  // scripted answers (an empty queue or nullopt is a cancel; an answer the
  // rule refuses is a cancel too, as the real dialog cannot accept it).
  std::deque<std::optional<app::OptionsTexts>> optionsAnswers;
  // Runs while the dialog would be on screen, with the rule it was given.
  std::function<void(const app::OptionsProblem&)> whileOptionsOpen;
  std::vector<app::OptionsTexts> optionsOpened;
  app::OptionsProblem optionsProblem;
  // The questions asked, and the scripted answers (an empty queue is No).
  std::vector<ShownMessage> questions;
  std::deque<bool> yesNoAnswers;
  // Runs while a message box would be on screen.
  std::function<void(const ShownMessage&)> onMessage;
};

// Writes an uncompressed bottom-up 24-bit Windows bitmap; `pixels` holds the
// rows top to bottom, `width` pixels each.
void WriteBmp24(const QString& path, int width, int height,
                const std::vector<picture::Rgb>& pixels);

// A bitmap of one colour.
void WriteUniformBmp24(const QString& path, int width, int height, picture::Rgb colour);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// The control of that name; aborts the test program when there is none.
template <typename Widget>
Widget* Control(const QWidget* form, const char* name) {
  auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("the window has no control %s of that kind", name);
  return widget;
}

// A fresh folder with the window's settings file in it, a fake prompter and
// the window, made by start(). A Qt Test class derives from it and calls
// setUpWindowFolder() from init() and tearDownWindow() from cleanup().
class WindowFixture {
 protected:
  bool setUpWindowFolder();
  void tearDownWindow();
  // The window, reading and writing `settingsPath_`.
  void start();

  QString inFolder(const char* name) const;
  QLineEdit* edit(const char* name) const { return Control<QLineEdit>(form_.get(), name); }
  QLabel* status() const { return Control<QLabel>(form_.get(), "Label3"); }
  QPushButton* button(const char* name) const { return Control<QPushButton>(form_.get(), name); }
  // The preview window, once "Preview" has made it.
  app::TPreviewForm* preview() const {
    return Control<app::TPreviewForm>(form_.get(), "PreviewForm");
  }

  std::unique_ptr<QTemporaryDir> folder_;
  QString settingsPath_;  // Data.ini in the folder unless a test moves it
  FakePrompter prompter_;
  std::unique_ptr<app::THalfToneForm> form_;
};

}  // namespace app_test
