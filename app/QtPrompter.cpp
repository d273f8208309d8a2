#include "app/QtPrompter.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace app {

namespace {

// A dialog is a window of its own and would take the application's font, not
// the small one of the window that opened it.
void TakeOwnersFont(QWidget& dialog, const QWidget* owner) {
  if (owner != nullptr) dialog.setFont(owner->window()->font());
}

std::optional<QString> RunFileDialog(const FileDialogState& state, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(QApplication::activeWindow(), state.title, state.initialFolder);
  SetUpFileDialog(dialog, state, mode);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

}  // namespace

void SetUpFileDialog(QFileDialog& dialog, const FileDialogState& state,
                     QFileDialog::AcceptMode mode) {
  // Qt's own dialog, not the desktop's: it takes the window's font, and its
  // filters match names in capitals too ("ROSE.JPG", as cameras write them),
  // where a desktop's dialog may list only "rose.jpg".
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  TakeOwnersFont(dialog, dialog.parentWidget());
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The filter names already spell out their patterns where they want to.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(state.filters);
  if (!state.filters.isEmpty()) dialog.selectNameFilter(state.filters.front());
  if (!state.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(state.defaultSuffix);
  if (!state.fileName.isEmpty()) dialog.selectFile(QFileInfo(state.fileName).fileName());
}

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& caption, const QString& text,
                                            MessageIcon icon, QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(
      icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
      QMessageBox::Ok, owner);
  box->setTextFormat(Qt::PlainText);
  TakeOwnersFont(*box, owner);
  // The box wraps any text wider than about 420 pixels, which broke the last
  // line of the help in two; as wide as the widest line, the label breaks
  // lines only where the text does.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    label->setMinimumWidth(widest + 2 * label->margin() + 2);
  }
  return box;
}

std::optional<QString> QtPrompter::chooseOpenFile(const FileDialogState& dialog) {
  return RunFileDialog(dialog, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPrompter::chooseSaveFile(const FileDialogState& dialog) {
  return RunFileDialog(dialog, QFileDialog::AcceptSave);
}

std::optional<OptionsTexts> QtPrompter::editOptions(const OptionsTexts& current,
                                                    const OptionsProblem& problem) {
  QDialog dialog(QApplication::activeWindow());
  TakeOwnersFont(dialog, dialog.parentWidget());
  dialog.setWindowTitle(QStringLiteral("Options"));
  auto* dots = new QLineEdit(current.dots, &dialog);
  dots->setObjectName(QStringLiteral("DotsEdit"));
  dots->setPlaceholderText(QStringLiteral("one per pixel"));
  auto* why = new QLabel(&dialog);
  why->setObjectName(QStringLiteral("ProblemLabel"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QStringLiteral("Dots along the chosen side:"), dots);
  form->addRow(why);
  form->addRow(buttons);
  const auto texts = [dots] { return OptionsTexts{dots->text()}; };
  const auto refresh = [&] {
    const QString reason = problem(texts());
    why->setText(reason);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
  };
  QObject::connect(dots, &QLineEdit::textChanged, &dialog, refresh);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  refresh();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return texts();
}

void QtPrompter::showMessage(const QString& caption, const QString& text, MessageIcon icon) {
  MakeMessageBox(caption, text, icon, QApplication::activeWindow())->exec();
}

}  // namespace app
