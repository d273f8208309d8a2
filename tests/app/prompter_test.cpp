// The real dialogs and message boxes as the program shows them, built but not
// run modally: file filters in any letter case, message texts unwrapped, and
// the window's font.
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/HalfToneUnit.h"
#include "app/QtPrompter.h"
#include "params/option_table.h"
#include "window_test_support.h"

// Each test runs between init and cleanup. A folder that cannot be set up fails the test in init.
// Cleanup tears the window down, so no test sees another's files or form.
class QtPrompterTest : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(setUpWindowFolder()); }
  void cleanup() { tearDownWindow(); }

  // Qt Test runs each test once per row that its _data slot adds, fetching the columns by name.
  void openDialogListsPicturesWhateverTheirLetterCase_data();
  void openDialogListsPicturesWhateverTheirLetterCase();
  void messageBoxesBreakLinesOnlyWhereTheTextDoes_data();
  void messageBoxesBreakLinesOnlyWhereTheTextDoes();
  void theOptionsDialogShowsEveryOptionOfTheTable();
};

void QtPrompterTest::openDialogListsPicturesWhateverTheirLetterCase_data() {
  QTest::addColumn<int>("filter");  // index in the open dialog's filters
  QTest::addColumn<QStringList>("listed");

  // The names are sorted, as shown() sorts them. "Leaf.Bmp" and "sky.PNG" match "*.bmp" and
  // "*.png" only if case is ignored. The two text files match no filter and must never appear.
  QTest::newRow("all available formats")
      << 0 << QStringList{"Leaf.Bmp", "ROSE.JPEG", "Rose.JPG", "rose.jpg", "sky.PNG"};
  // Index 2 is the JPEG filter, so the three names ending in ".jpg" or ".jpeg", in any case, are
  // listed and nothing else.
  QTest::newRow("JPEG files") << 2 << QStringList{"ROSE.JPEG", "Rose.JPG", "rose.jpg"};
}

void QtPrompterTest::openDialogListsPicturesWhateverTheirLetterCase() {
  QFETCH(int, filter);
  QFETCH(QStringList, listed);
  start();
  // Only the names matter to the filters, so every file holds the same single byte.
  for (const char* name :
       {"Rose.JPG", "rose.jpg", "ROSE.JPEG", "Leaf.Bmp", "sky.PNG", "notes.txt", "NOTES.TXT"}) {
    app_test::WriteBytes(inFolder(name), "x");
  }
  app::FileDialogState state;
  state.filters = QStringList{
      QStringLiteral("All Available Formats (*.bmp *.jpg *.jpeg *.gif *.emf *.png)"),
      QStringLiteral("Windows Bitmaps (*.bmp) (*.bmp)"),
      QStringLiteral("JPEG Files (*.jpg *.jpeg)"),
  };
  state.initialFolder = folder_->path();
  QFileDialog dialog(form_.get(), QString(), state.initialFolder);
  app::SetUpFileDialog(dialog, state, QFileDialog::AcceptOpen);
  // This is selected after SetUpFileDialog has installed the filters, so the row's index picks one
  // of them.
  dialog.selectNameFilter(state.filters[filter]);

  // Only the non-native dialog has a QFileSystemModel among its children for the listing below to
  // inspect.
  QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
  QCOMPARE(dialog.font(), form_->font());
  auto* model = dialog.findChild<QFileSystemModel*>();
  QVERIFY(model != nullptr);
  // A name that the filter rejects may stay in the model as a disabled row. So only enabled rows
  // count as listed.
  const auto shown = [&] {
    const QModelIndex folder = model->index(folder_->path());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
      const QModelIndex file = model->index(row, 0, folder);
      if (model->flags(file) & Qt::ItemIsEnabled) names.push_back(model->fileName(file));
    }
    names.sort();
    return names;
  };
  // The model fills the folder asynchronously, so the comparison is retried until it holds or
  // times out.
  QTRY_COMPARE(shown(), listed);
}

void QtPrompterTest::messageBoxesBreakLinesOnlyWhereTheTextDoes_data() {
  QTest::addColumn<QString>("text");

  // The rows cover the program's help, a long warning with an empty line in it, and a short
  // two-part message.
  QTest::newRow("help") << app::HelpText();
  QTest::newRow("a long warning") << QStringLiteral(
      "An existing converted file will get overwritten.\n\nPlease delete file "
      "or change converted file name");
  QTest::newRow("short") << QStringLiteral("Need two file names\n\nConversion Aborted.");
}

void QtPrompterTest::messageBoxesBreakLinesOnlyWhereTheTextDoes() {
  QFETCH(QString, text);
  start();
  // The form is on screen first, so the box has a shown parent and its label is laid out before it
  // is measured.
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

  const std::unique_ptr<QMessageBox> box = app::MakeMessageBox(
      QStringLiteral("Caption"), text, app::MessageIcon::Information, form_.get());
  box->show();
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));

  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  QVERIFY(label != nullptr);
  // The label's text is exactly the given one: no line break has been added or removed.
  QCOMPARE(label->text(), text);
  QCOMPARE(label->font(), form_->font());
  const QFontMetrics metrics(label->font());
  // Every line of the text fits within the label's inside width. A line that would wrap fails, and
  // the message names it.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
  }
  // As many lines high as the text has, no more: wrapped at its width the
  // text is as high as it is unwrapped.
  const QRect unwrapped = metrics.boundingRect(QRect(0, 0, 4000, 4000), 0, text);
  // The reference uses boundingRect with no wrap flag in a 4000-pixel box, so only the text's own
  // line ends count.
  QCOMPARE(label->heightForWidth(label->contentsRect().width()), unwrapped.height());
}

// The dialog is built from the option table: each row it shows has its
// control, caption and unit; a switch greys what it enables; OK waits for
// the texts to be accepted; the answer carries every row's text.
void QtPrompterTest::theOptionsDialogShowsEveryOptionOfTheTable() {
  start();
  // With Spindle "0", the speed field starts greyed. With lengthUnit "in", the length captions say
  // "(in)".
  app::OptionsTexts current;
  current["Dots"] = QStringLiteral("200");
  current["Spindle"] = QStringLiteral("0");
  current["SpindleRPM"] = QStringLiteral("18000");
  current["RapidXY"] = QStringLiteral("118.1102");
  current.lengthUnit = QStringLiteral("in");
  // The check rejects only a dot count of 70000. Any other text, including the later 150, counts
  // as accepted.
  const auto problem = [](const app::OptionsTexts& texts) {
    return texts.text("Dots") == QStringLiteral("70000") ? QStringLiteral("Too many.") : QString();
  };
  QStringList captions;
  bool checked = false;
  // The zero timer fires from the event loop that editOptions's modal dialog runs. By then, that
  // dialog is the active modal widget.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(dialog != nullptr);
    // A check that fails returns early: the dialog is closed all the same.
    struct CloseAnyway {
      QWidget* dialog;
      // Without this, a failed check would leave the modal dialog open and editOptions blocked for
      // good.
      ~CloseAnyway() { dialog->close(); }
    } closeAnyway{dialog};
    const auto* form = dialog->findChild<QFormLayout*>();
    // Captions are gathered in the table's order. A check box carries its own text; every other
    // control takes its form label.
    for (const params::OptionRow* row : params::DialogOptionRows()) {
      QWidget* control = dialog->findChild<QWidget*>(QString::fromLatin1(row->widget));
      QVERIFY2(control != nullptr, row->widget.data());
      if (auto* box = qobject_cast<QCheckBox*>(control)) {
        captions << box->text();
      } else {
        captions << qobject_cast<QLabel*>(form->labelForField(control))->text();
      }
    }
    auto* spindle = dialog->findChild<QCheckBox*>(QStringLiteral("SpindleCheckBox"));
    auto* rpm = dialog->findChild<QLineEdit*>(QStringLiteral("SpindleRpmEdit"));
    auto* dots = dialog->findChild<QLineEdit*>(QStringLiteral("DotsEdit"));
    auto* accel = dialog->findChild<QLineEdit*>(QStringLiteral("AccelZEdit"));
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(!rpm->isEnabled());
    // AccelZ has no text in `current`, so its field shows only this placeholder, and the answer
    // gives it empty.
    QCOMPARE(accel->placeholderText(), QStringLiteral("3.9370"));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("MinimumMarkEdit"))->placeholderText(),
             QStringLiteral("0.002"));
    // An empty adjustment is neutral, and says so.
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("GammaEdit"))->placeholderText(),
             QStringLiteral("1"));
    QCOMPARE(dots->text(), QStringLiteral("200"));
    // Clicking the switch turns Spindle on and enables the speed field it governs.
    spindle->click();
    QVERIFY(rpm->isEnabled());
    // A rejected text disables OK and shows the check's message in the problem label. The accepted
    // text that follows enables OK again.
    dots->setText(QStringLiteral("70000"));
    QVERIFY(!ok->isEnabled());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("ProblemLabel"))->text(),
             QStringLiteral("Too many."));
    dots->setText(QStringLiteral("150"));
    QVERIFY(ok->isEnabled());
    // This is set only after every check passed. A lambda that returned early leaves it false,
    // which fails the verification below.
    checked = true;
    ok->click();
  });
  app::QtPrompter prompter;
  // This blocks in the modal dialog until the timer's lambda clicks OK or closes it.
  const std::optional<app::OptionsTexts> answer = prompter.editOptions(current, problem);
  QVERIFY(checked);
  QCOMPARE(captions,
           (QStringList{
               QStringLiteral("Pattern:"),
               QStringLiteral("Dots along the chosen side:"),
               QStringLiteral("True tone minimum mark depth (in):"),
               QStringLiteral("Brightness (-100 to 100):"),
               QStringLiteral("Contrast (-100 to 100):"),
               QStringLiteral("Gamma (0.2 to 5):"),
               QStringLiteral("Normalize: the darkest and lightest 0.5 % black and white"),
               QStringLiteral("Sharpen (0 to 3):"),
               QStringLiteral("Start the spindle (M3) and stop it at the end (M5)"),
               QStringLiteral("Spindle speed (rpm):"),
               QStringLiteral("Wait after starting it (s):"),
               QStringLiteral("Rapid approach above the work (in):"),
               QStringLiteral("Rapid rate X and Y (in/min):"),
               QStringLiteral("Rapid rate Z (in/min):"),
               QStringLiteral("Acceleration X and Y (in/s\u00b2):"),
               QStringLiteral("Acceleration Z (in/s\u00b2):"),
               QStringLiteral("Junction deviation (in):"),
           }));
  // Edited rows carry their new state. The untouched rows give back the texts they were opened
  // with.
  QVERIFY(answer.has_value());
  QCOMPARE(answer->text("Dots"), QStringLiteral("150"));
  QVERIFY(answer->on("Spindle"));
  QCOMPARE(answer->text("SpindleRPM"), QStringLiteral("18000"));
  QCOMPARE(answer->text("RapidXY"), QStringLiteral("118.1102"));
  QCOMPARE(answer->text("AccelZ"), QString());
  QCOMPARE(answer->lengthUnit, QStringLiteral("in"));
}

// The tests show widgets, so they need the full application that QTEST_MAIN builds rather than a
// GUI-less one.
QTEST_MAIN(QtPrompterTest)
#include "prompter_test.moc"
