// The window's only way to ask the user something or tell them something:
// modal file dialogs and message boxes sit behind this interface, so the
// window's tests can script the answers and record what was shown.
#pragma once

#include <functional>
#include <optional>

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

// What the Options dialog edits, as the texts it shows.
struct OptionsTexts {
  QString dots;          // dots along the chosen side; empty for one dot per pixel
  bool spindle = false;  // start the spindle before cutting, stop it at the end
  QString spindleRpm{};  // its speed, whole rpm
  QString dwell{};       // seconds to wait after starting it
  QString approach{};    // rapid approach height above the work; empty for none
  // The machine figures of the time estimate, in the job's units: rapid
  // rates per minute, accelerations per second squared; empty for the
  // default.
  QString rapidXY{};
  QString rapidZ{};
  QString accelXY{};
  QString accelZ{};
  QString lengthUnit{};  // "mm" or "in": the unit of the approach and the figures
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

  // A file-save dialog that does not ask before an existing file is chosen.
  virtual std::optional<QString> chooseSaveFile(const FileDialogState& dialog) = 0;

  // The modal Options dialog, opened on `current`. Its OK button is refused
  // while `problem` names one. Gives the accepted texts, or nothing when the
  // user cancels.
  virtual std::optional<OptionsTexts> editOptions(const OptionsTexts& current,
                                                  const OptionsProblem& problem) = 0;

  // A modal message box with one OK button; returns when it is dismissed.
  virtual void showMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;
};

}  // namespace app
