#include "app/QtPrompter.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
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

#include <string>
#include <vector>

#include "params/machine.h"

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

namespace {

// The machine figures' rows, in the order of params::kMachineFigures.
struct MachineRow {
  const char* name;
  const char* caption;
  bool perMinute;  // a rate; else an acceleration, per second squared
  QString OptionsTexts::*text;
};

constexpr MachineRow kMachineRows[] = {
    {"RapidXYEdit", "Rapid rate X and Y", true, &OptionsTexts::rapidXY},
    {"RapidZEdit", "Rapid rate Z", true, &OptionsTexts::rapidZ},
    {"AccelXYEdit", "Acceleration X and Y", false, &OptionsTexts::accelXY},
    {"AccelZEdit", "Acceleration Z", false, &OptionsTexts::accelZ},
};

}  // namespace

std::optional<OptionsTexts> QtPrompter::editOptions(const OptionsTexts& current,
                                                    const OptionsProblem& problem) {
  QDialog dialog(QApplication::activeWindow());
  TakeOwnersFont(dialog, dialog.parentWidget());
  dialog.setWindowTitle(QStringLiteral("Options"));
  auto* dots = new QLineEdit(current.dots, &dialog);
  dots->setObjectName(QStringLiteral("DotsEdit"));
  dots->setPlaceholderText(QStringLiteral("one per pixel"));
  auto* spindle =
      new QCheckBox(QStringLiteral("Start the spindle (M3) and stop it at the end (M5)"), &dialog);
  spindle->setObjectName(QStringLiteral("SpindleCheckBox"));
  spindle->setChecked(current.spindle);
  auto* rpm = new QLineEdit(current.spindleRpm, &dialog);
  rpm->setObjectName(QStringLiteral("SpindleRpmEdit"));
  auto* dwell = new QLineEdit(current.dwell, &dialog);
  dwell->setObjectName(QStringLiteral("DwellEdit"));
  auto* approach = new QLineEdit(current.approach, &dialog);
  approach->setObjectName(QStringLiteral("ApproachEdit"));
  approach->setPlaceholderText(QStringLiteral("off"));
  auto* why = new QLabel(&dialog);
  why->setObjectName(QStringLiteral("ProblemLabel"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QStringLiteral("Dots along the chosen side:"), dots);
  form->addRow(spindle);
  form->addRow(QStringLiteral("Spindle speed (rpm):"), rpm);
  form->addRow(QStringLiteral("Wait after starting it (s):"), dwell);
  form->addRow(QStringLiteral("Rapid approach above the work (%1):").arg(current.lengthUnit),
               approach);
  // The machine the time estimate is for; an empty field shows its default.
  const bool inches = current.lengthUnit == QStringLiteral("in");
  std::vector<QLineEdit*> machine;
  for (std::size_t i = 0; i < std::size(kMachineRows); ++i) {
    const MachineRow& row = kMachineRows[i];
    auto* edit = new QLineEdit(current.*row.text, &dialog);
    edit->setObjectName(QLatin1String(row.name));
    const std::string fallback = params::DefaultMachineText(params::kMachineFigures[i], inches);
    edit->setPlaceholderText(
        QString::fromLatin1(fallback.data(), static_cast<qsizetype>(fallback.size())));
    const QString unit =
        current.lengthUnit + (row.perMinute ? QStringLiteral("/min") : QStringLiteral("/s\u00b2"));
    form->addRow(QStringLiteral("%1 (%2):").arg(QLatin1String(row.caption), unit), edit);
    machine.push_back(edit);
  }
  form->addRow(why);
  form->addRow(buttons);
  const auto texts = [&] {
    OptionsTexts now = current;
    now.dots = dots->text();
    now.spindle = spindle->isChecked();
    now.spindleRpm = rpm->text();
    now.dwell = dwell->text();
    now.approach = approach->text();
    for (std::size_t i = 0; i < machine.size(); ++i) now.*kMachineRows[i].text = machine[i]->text();
    return now;
  };
  const auto refresh = [&] {
    rpm->setEnabled(spindle->isChecked());
    dwell->setEnabled(spindle->isChecked());
    const QString reason = problem(texts());
    why->setText(reason);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
  };
  for (QLineEdit* edit : {dots, rpm, dwell, approach}) {
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, refresh);
  }
  QObject::connect(spindle, &QCheckBox::toggled, &dialog, refresh);
  for (QLineEdit* edit : machine) QObject::connect(edit, &QLineEdit::textChanged, &dialog, refresh);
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
