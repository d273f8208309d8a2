#include "app/QtPrompter.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

#include "params/option_table.h"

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
  // The save dialog asks before it takes a file that exists: regenerating
  // under the same name is common, and the run then asks once more only if
  // the user went past this question.
  if (mode == QFileDialog::AcceptOpen) dialog.setOption(QFileDialog::DontConfirmOverwrite);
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

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The unit a row's caption names, in the dialog's length unit.
QString UnitCaption(params::OptionUnit unit, const QString& length) {
  switch (unit) {
    case params::OptionUnit::None:
      return {};
    case params::OptionUnit::Rpm:
      return QStringLiteral("rpm");
    case params::OptionUnit::Seconds:
      return QStringLiteral("s");
    case params::OptionUnit::Length:
      return length;
    case params::OptionUnit::Rate:
      return length + QStringLiteral("/min");
    case params::OptionUnit::Acceleration:
      return length + QStringLiteral("/s\u00b2");
  }
  return {};
}

}  // namespace

std::optional<OptionsTexts> QtPrompter::editOptions(const OptionsTexts& current,
                                                    const OptionsProblem& problem) {
  QDialog dialog(QApplication::activeWindow());
  TakeOwnersFont(dialog, dialog.parentWidget());
  dialog.setWindowTitle(QStringLiteral("Options"));
  auto* form = new QFormLayout(&dialog);
  const bool inches = current.lengthUnit == QStringLiteral("in");
  // One control a row: a check box for a switch, else an edit box.
  struct Control {
    const params::OptionRow* row;
    QCheckBox* box = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* list = nullptr;
  };
  std::vector<Control> controls;
  for (const params::OptionRow* row : params::DialogOptionRows()) {
    Control control{row};
    const QString name = Latin1(row->widget);
    const QString text = Latin1(params::OptionRowText(*row, row->caption));
    if (row->kind == params::OptionKind::Switch) {
      control.box = new QCheckBox(text, &dialog);
      control.box->setObjectName(name);
      control.box->setChecked(current.on(row->key));
      form->addRow(control.box);
    } else if (row->kind == params::OptionKind::Pattern) {
      control.list = new QComboBox(&dialog);
      control.list->setObjectName(name);
      for (const params::PatternRow& pattern : params::kPatterns) {
        control.list->addItem(Latin1(pattern.word));
      }
      control.list->setCurrentText(current.text(row->key));
      form->addRow(QStringLiteral("%1:").arg(text), control.list);
    } else {
      control.edit = new QLineEdit(current.text(row->key), &dialog);
      control.edit->setObjectName(name);
      // An empty field shows what it stands for: the row's word for it, or
      // the default that an empty figure takes.
      const bool defaulted = row->kind == params::OptionKind::Figure ||
                             row->kind == params::OptionKind::Depth || row->emptyIsDefault;
      control.edit->setPlaceholderText(defaulted ? Latin1(params::OptionDefaultText(*row, inches))
                                                 : Latin1(row->placeholder));
      const QString unit = UnitCaption(row->unit, current.lengthUnit);
      const QString caption = unit.isEmpty() ? QStringLiteral("%1:").arg(text)
                                             : QStringLiteral("%1 (%2):").arg(text, unit);
      form->addRow(caption, control.edit);
      // What the job allows of this row, under it.
      if (const QString note = current.note(row->key); !note.isEmpty()) {
        auto* hint = new QLabel(note, &dialog);
        hint->setObjectName(name + QStringLiteral("Note"));
        form->addRow(QString(), hint);
      }
    }
    controls.push_back(control);
  }
  auto* why = new QLabel(&dialog);
  why->setObjectName(QStringLiteral("ProblemLabel"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(why);
  form->addRow(buttons);
  const auto texts = [&] {
    OptionsTexts now = current;
    for (const Control& control : controls) {
      if (control.box) {
        now[control.row->key] = QString::fromLatin1(control.box->isChecked() ? "1" : "0");
      } else if (control.list) {
        now[control.row->key] = control.list->currentText();
      } else {
        now[control.row->key] = control.edit->text();
      }
    }
    return now;
  };
  const auto refresh = [&] {
    // A row that its switch enables is greyed while the switch is off.
    for (const Control& control : controls) {
      const params::OptionRow* toggle = params::OptionSwitch(*control.row);
      if (!toggle || !control.edit) continue;
      for (const Control& other : controls) {
        if (other.row == toggle) control.edit->setEnabled(other.box->isChecked());
      }
    }
    const QString reason = problem(texts());
    why->setText(reason);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
  };
  for (const Control& control : controls) {
    if (control.box) QObject::connect(control.box, &QCheckBox::toggled, &dialog, refresh);
    if (control.edit) QObject::connect(control.edit, &QLineEdit::textChanged, &dialog, refresh);
    if (control.list) {
      QObject::connect(control.list, &QComboBox::currentTextChanged, &dialog, refresh);
    }
  }

  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  refresh();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return texts();
}

bool QtPrompter::askYesNo(const QString& caption, const QString& text) {
  const std::unique_ptr<QMessageBox> box =
      MakeMessageBox(caption, text, MessageIcon::Error, QApplication::activeWindow());
  box->setIcon(QMessageBox::Question);
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::No);
  return box->exec() == QMessageBox::Yes;
}

void QtPrompter::showMessage(const QString& caption, const QString& text, MessageIcon icon) {
  MakeMessageBox(caption, text, icon, QApplication::activeWindow())->exec();
}

}  // namespace app
