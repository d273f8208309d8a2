// The real dialogs and message boxes as the program shows them, built but not
// run modally: file filters in any letter case, message texts unwrapped, and
// the window's font.
#include <memory>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "app/HalfToneUnit.h"
#include "app/QtPrompter.h"
#include "window_test_support.h"

class QtPrompterTest : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(setUpWindowFolder()); }
  void cleanup() { tearDownWindow(); }

  void openDialogListsPicturesWhateverTheirLetterCase_data();
  void openDialogListsPicturesWhateverTheirLetterCase();
  void messageBoxesBreakLinesOnlyWhereTheTextDoes_data();
  void messageBoxesBreakLinesOnlyWhereTheTextDoes();
};

void QtPrompterTest::openDialogListsPicturesWhateverTheirLetterCase_data() {
  QTest::addColumn<int>("filter");  // index in the open dialog's filters
  QTest::addColumn<QStringList>("listed");

  QTest::newRow("all available formats")
      << 0 << QStringList{"Leaf.Bmp", "ROSE.JPEG", "Rose.JPG", "rose.jpg", "sky.PNG"};
  QTest::newRow("JPEG files") << 2 << QStringList{"ROSE.JPEG", "Rose.JPG", "rose.jpg"};
}

void QtPrompterTest::openDialogListsPicturesWhateverTheirLetterCase() {
  QFETCH(int, filter);
  QFETCH(QStringList, listed);
  start();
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
  dialog.selectNameFilter(state.filters[filter]);

  QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
  QCOMPARE(dialog.font(), form_->font());
  auto* model = dialog.findChild<QFileSystemModel*>();
  QVERIFY(model != nullptr);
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
  QTRY_COMPARE(shown(), listed);
}

void QtPrompterTest::messageBoxesBreakLinesOnlyWhereTheTextDoes_data() {
  QTest::addColumn<QString>("text");

  QTest::newRow("help") << app::HelpText();
  QTest::newRow("a long warning") << QStringLiteral(
      "An existing converted file will get overwritten.\n\nPlease delete file "
      "or change converted file name");
  QTest::newRow("short") << QStringLiteral("Need two file names\n\nConversion Aborted.");
}

void QtPrompterTest::messageBoxesBreakLinesOnlyWhereTheTextDoes() {
  QFETCH(QString, text);
  start();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

  const std::unique_ptr<QMessageBox> box = app::MakeMessageBox(
      QStringLiteral("Caption"), text, app::MessageIcon::Information, form_.get());
  box->show();
  QVERIFY(QTest::qWaitForWindowExposed(box.get()));

  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  QVERIFY(label != nullptr);
  QCOMPARE(label->text(), text);
  QCOMPARE(label->font(), form_->font());
  const QFontMetrics metrics(label->font());
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
  }
  // As many lines high as the text has, no more: wrapped at its width the
  // text is as high as it is unwrapped.
  const QRect unwrapped = metrics.boundingRect(QRect(0, 0, 4000, 4000), 0, text);
  QCOMPARE(label->heightForWidth(label->contentsRect().width()), unwrapped.height());
}

QTEST_MAIN(QtPrompterTest)
#include "prompter_test.moc"
