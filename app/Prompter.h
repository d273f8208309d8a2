// The window's only way to ask the user something or tell them something:
// modal file dialogs and message boxes sit behind this interface, so the
// window's tests can script the answers and record what was shown.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

namespace app {

// What a file dialog shows when it opens. The window keeps one per dialog
// and updates it after each choice.
struct FileDialogState {
  QString title;          // empty: the platform's standard title
  QStringList filters;    // Qt name filters, the first chosen when it opens
  QString defaultSuffix;  // without the dot; empty for none
  QString initialFolder;  // folder it opens in; empty: the current one
  QString fileName;       // name last chosen in it; empty at first
};

enum class MessageIcon { Error, Information };

// What the Options dialog edits: the text of each option it shows (the rows
// of params::kOptionRows with a caption), by the row's settings key, as
// params::OptionText gives it with the user's separator; a switch is "1"
// while on. A key not there reads as empty.
struct OptionsTexts {
  std::map<std::string, QString, std::less<>> texts;
  QString lengthUnit{};  // "mm" or "in": the unit of lengths and machine figures
  // A line shown under a row, by its key: what the job allows there ("Dots
  // that fit this job: 130 to 390."). Not edited.
  std::map<std::string, QString, std::less<>> notes{};

  QString& operator[](std::string_view key) { return texts[std::string(key)]; }
  QString text(std::string_view key) const {
    const auto it = texts.find(key);
    return it == texts.end() ? QString() : it->second;
  }
  bool on(std::string_view key) const { return text(key) == QStringLiteral("1"); }
  QString note(std::string_view key) const {
    const auto it = notes.find(key);
    return it == notes.end() ? QString() : it->second;
  }
};

// Why the dialog may not accept these texts, shown under its fields; empty
// when it may.
using OptionsProblem = std::function<QString(const OptionsTexts&)>;

class Prompter {
 public:
  virtual ~Prompter() = default;

  // A file-open dialog that also accepts a name that does not exist. Gives
  // the chosen full path, or nothing when the user cancels.
  virtual std::optional<QString> chooseOpenFile(const FileDialogState& dialog) = 0;

  // A file-save dialog that asks before an existing file is chosen.
  virtual std::optional<QString> chooseSaveFile(const FileDialogState& dialog) = 0;

  // The modal Options dialog, opened on `current`. Its OK button is refused
  // while `problem` names one. Gives the accepted texts, or nothing when the
  // user cancels.
  virtual std::optional<OptionsTexts> editOptions(const OptionsTexts& current,
                                                  const OptionsProblem& problem) = 0;

  // A modal message box with one OK button; returns when it is dismissed.
  virtual void showMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;

  // A modal question with the buttons Yes and No (No the default); true for
  // Yes.
  virtual bool askYesNo(const QString& caption, const QString& text) = 0;
};

}  // namespace app
