#include "app/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace app {

namespace {

std::optional<QString> RunFileDialog(const FileDialogState& state, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(QApplication::activeWindow(), state.title, state.initialFolder);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The filter names already spell out their patterns where they want to.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(state.filters);
  if (!state.filters.isEmpty()) dialog.selectNameFilter(state.filters.front());
  if (!state.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(state.defaultSuffix);
  if (!state.fileName.isEmpty()) dialog.selectFile(QFileInfo(state.fileName).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

}  // namespace

std::optional<QString> QtPrompter::chooseOpenFile(const FileDialogState& dialog) {
  return RunFileDialog(dialog, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPrompter::chooseSaveFile(const FileDialogState& dialog) {
  return RunFileDialog(dialog, QFileDialog::AcceptSave);
}

void QtPrompter::showMessage(const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace app
