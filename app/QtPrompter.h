// The Prompter of the running program: QFileDialog, QMessageBox and the
// Options dialog, modal to the active window.
#pragma once

#include "app/Prompter.h"

namespace app {

class QtPrompter final : public Prompter {
 public:
  std::optional<QString> chooseOpenFile(const FileDialogState& dialog) override;
  std::optional<QString> chooseSaveFile(const FileDialogState& dialog) override;
  std::optional<OptionsTexts> editOptions(const OptionsTexts& current,
                                          const OptionsProblem& problem) override;
  void showMessage(const QString& caption, const QString& text, MessageIcon icon) override;
};

}  // namespace app
