// The Prompter of the running program: QFileDialog, QMessageBox and the
// Options dialog, modal to the active window and in its font.
#pragma once

#include <memory>

#include <QFileDialog>
#include <QMessageBox>

#include "app/Prompter.h"

namespace app {

class QtPrompter final : public Prompter {
 public:
  std::optional<QString> chooseOpenFile(const FileDialogState& dialog) override;
  std::optional<QString> chooseSaveFile(const FileDialogState& dialog) override;
  std::optional<OptionsTexts> editOptions(const OptionsTexts& current,
                                          const OptionsProblem& problem) override;
  void showMessage(const QString& caption, const QString& text, MessageIcon icon) override;
  bool askYesNo(const QString& caption, const QString& text) override;
};

// The file dialog as the prompter opens it on `state`: Qt's own, in its
// owner's font, with filters that match extensions in any letter case
// ("Rose.JPG" is a "*.jpg").
void SetUpFileDialog(QFileDialog& dialog, const FileDialogState& state,
                     QFileDialog::AcceptMode mode);

// The message box as the prompter shows it, owned by `owner` (may be null) and
// in its font. The text keeps its own line breaks: no line of it is wrapped.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& caption, const QString& text,
                                            MessageIcon icon, QWidget* owner);

}  // namespace app
