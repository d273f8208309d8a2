// A new user's first photo in the window: from a phone-sized picture to a
// saved program with only the help the window gives, a name typed into
// Picture Filename, fields that are not plain numbers, and where the preview
// goes.
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include "app/PreviewScheduler.h"
#include "picture/loader.h"
#include "tests/app/window_test_support.h"

using app_test::Control;

namespace {

// A picture of a phone camera's size with detail in it: a grey ramp.
void WritePhoto(const QString& path, int width, int height) {
  std::vector<picture::Rgb> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>(x * 255 / width);
      pixels[static_cast<std::size_t>(y) * width + x] = {v, v, v};
    }
  }
  app_test::WriteBmp24(path, width, height, pixels);
}

}  // namespace

class WindowFirstPhoto : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(setUpWindowFolder()); }
  void cleanup() { tearDownWindow(); }

  void aPhotoTooFineForTheToolIsOneClickFromAProgram();
  void theOptionsDialogStatesTheDotsThatFit();
  void aPictureDecodedInPartSaysSo();
  void aLongLoadShowsItsProgressAndKeepsTheWindowAnswering();
  void aTypedPictureNameIsLoaded_data();
  void aTypedPictureNameIsLoaded();
  void aFieldThatIsNotAPlainNumberIsMarkedWithItsReading();
  void thePreviewGoesBesideTheMainWindow_data();
  void thePreviewGoesBesideTheMainWindow();
  void aPlaceIsOnAScreenWhenWhollyInsideOne_data();
  void aPlaceIsOnAScreenWhenWhollyInsideOne();
  void theHelpNamesEveryPictureTypeAndWhatTheNewControlsAreFor();

 private:
  void choosePicture(const QString& path) {
    prompter_.openAnswers.push_back(path);
    QTest::mouseClick(button("PictureButton"), Qt::LeftButton);
  }
};

void WindowFirstPhoto::aPhotoTooFineForTheToolIsOneClickFromAProgram() {
  start();
  const QString photo = inFolder("photo.bmp");
  WritePhoto(photo, 4000, 3000);
  QPushButton* useDots = button("DotsButton");
  QVERIFY(!useDots->isVisibleTo(form_.get()));

  // Action 1: the photo; then the width, the only text typed.
  choosePicture(photo);
  edit("Edit9")->setText(QStringLiteral("120"));
  QVERIFY(!button("GenerateButton")->isEnabled());
  // (120 - 3) / 390 falls just short of 1.5 x 0.2 as the check computes it.
  QCOMPARE(status()->text(),
           QStringLiteral("Either image too high resolution or machined picture too small.\n"
                          "At most 389 dots fit here (Options, Dots), or a width of at least "
                          "1203.01mm."));
  QVERIFY(useDots->isVisibleTo(form_.get()));
  QCOMPARE(useDots->text(), QStringLiteral("Use 389 dots"));

  // Action 2: the dot count offered.
  QTest::mouseClick(useDots, Qt::LeftButton);
  QVERIFY(button("GenerateButton")->isEnabled());
  QVERIFY(status()->text().startsWith(QStringLiteral("Dotrelief = 120.00mm W x ")));
  QVERIFY(!useDots->isVisibleTo(form_.get()));

  // The output name the window proposed.
  const QString output = inFolder("photo.nc");
  QCOMPARE(edit("Edit2")->text(), output);
  QTest::mouseClick(button("GenerateButton"), Qt::LeftButton);
  QVERIFY(status()->text().startsWith(QStringLiteral("Finished, ")));
  const QByteArray program = app_test::ReadBytes(output);
  QVERIFY(program.size() > 100000);
  QVERIFY(prompter_.messages.empty());

  // Again under the same name: asked, and Yes replaces the file.
  app_test::WriteBytes(output, "stale\r\n");
  prompter_.yesNoAnswers.push_back(true);
  QTest::mouseClick(button("GenerateButton"), Qt::LeftButton);
  QCOMPARE(prompter_.questions.size(), std::size_t{1});
  QCOMPARE(prompter_.questions[0].caption, QStringLiteral("Warning"));
  QCOMPARE(prompter_.questions[0].text, QStringLiteral("Replace %1?").arg(output));
  QVERIFY(status()->text().startsWith(QStringLiteral("Finished, ")));
  QCOMPARE(app_test::ReadBytes(output), program);

  // No aborts and leaves the file alone.
  app_test::WriteBytes(output, "keep\r\n");
  QTest::mouseClick(button("GenerateButton"), Qt::LeftButton);
  QCOMPARE(prompter_.questions.size(), std::size_t{2});
  QCOMPARE(status()->text(), QStringLiteral("Conversion Aborted"));
  QCOMPARE(app_test::ReadBytes(output), QByteArray("keep\r\n"));
  QVERIFY(prompter_.messages.empty());
}

void WindowFirstPhoto::theOptionsDialogStatesTheDotsThatFit() {
  start();
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  // No picture: nothing to say.
  QCOMPARE(prompter_.optionsOpened.back().note("Dots"), QString());
  WritePhoto(inFolder("photo.bmp"), 4000, 3000);
  choosePicture(inFolder("photo.bmp"));
  edit("Edit9")->setText(QStringLiteral("120"));
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  // (120 - 3) / (0.886 x 3) = 44.02 dots at the coarsest; 389 at the finest.
  QCOMPARE(prompter_.optionsOpened.back().note("Dots"),
           QStringLiteral("Dots that fit this job: 45 to 389."));
}

void WindowFirstPhoto::aPictureDecodedInPartSaysSo() {
  start();
  edit("Edit9")->setText(QStringLiteral("100"));
  const QString cut = inFolder("cut.jpg");
  QVERIFY(QFile::copy(
      QStringLiteral(DOTRELIEF_FIXTURES "/jpeg/damaged_selfmade/testorig_truncated_half.jpg"),
      cut));
  choosePicture(cut);
  const QString warning =
      QStringLiteral("Picture incomplete: the file ends early; the lower 58 % is filled grey.");
  QVERIFY2(status()->text().endsWith(QLatin1Char('\n') + warning), qPrintable(status()->text()));
  // It stays while the picture does, whatever the check says meanwhile.
  edit("Edit9")->setText(QStringLiteral("101"));
  QVERIFY(status()->text().endsWith(QLatin1Char('\n') + warning));
  // A whole picture says nothing of the kind.
  WritePhoto(inFolder("whole.bmp"), 160, 120);
  choosePicture(inFolder("whole.bmp"));
  QVERIFY(!status()->text().contains(QStringLiteral("Picture incomplete")));
}

void WindowFirstPhoto::aLongLoadShowsItsProgressAndKeepsTheWindowAnswering() {
  start();
  const QString photo = inFolder("photo.bmp");
  WritePhoto(photo, 4000, 3000);
  // Every load counts as long here; the window's first moment inside the
  // load sees the status, the lock, and asks to close.
  form_->setProperty("loadPatienceMs", 0);
  QString during;
  bool browseDuring = true;
  QTimer::singleShot(0, form_.get(), [&] {
    during = status()->text();
    browseDuring = button("PictureButton")->isEnabled();
    form_->close();
  });
  choosePicture(photo);
  QVERIFY2(QRegularExpression(QStringLiteral("^Loading picture\\.\\.\\.( [0-9]+ %)?$"))
               .match(during)
               .hasMatch(),
           qPrintable(during));
  QVERIFY(!browseDuring);
  // The close waited for the picture, then came.
  QTRY_VERIFY(!form_->isVisible());
  QVERIFY(button("PictureButton")->isEnabled());
  QVERIFY(status()->text().startsWith(QStringLiteral("Either image too high resolution")));
}

void WindowFirstPhoto::aTypedPictureNameIsLoaded_data() {
  QTest::addColumn<QString>("typed");    // in the scratch folder
  QTest::addColumn<bool>("byEnter");     // else by leaving the field
  QTest::addColumn<QString>("status");   // its start
  QTest::addColumn<QString>("refusal");  // of Generate then; "" for a run
  QTest::newRow("a picture, Enter") << "other.bmp" << true << "Dotrelief = "
                                    << "";
  QTest::newRow("a picture, leaving the field") << "other.bmp" << false << "Dotrelief = "
                                                << "";
  QTest::newRow("a missing picture")
      << "missing.bmp" << true << "Picture did not load\ncannot open "
      << "Please Choose a Picture\n\nConversion Aborted.";
}

void WindowFirstPhoto::aTypedPictureNameIsLoaded() {
  QFETCH(QString, typed);
  QFETCH(bool, byEnter);
  QFETCH(QString, status);
  QFETCH(QString, refusal);
  start();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("100"));
  const QString first = inFolder("first.bmp");
  WritePhoto(first, 160, 120);
  WritePhoto(inFolder("other.bmp"), 200, 100);
  choosePicture(first);

  // Loaded as a long load, with the controls locked: the lock hands the
  // focus back to where the user had put it.
  form_->setProperty("loadPatienceMs", 0);
  QLineEdit* name = edit("Edit1");
  name->setFocus();
  name->setText(inFolder(qPrintable(typed)));
  if (byEnter) {
    QTest::keyClick(name, Qt::Key_Return);
  } else {
    edit("Edit2")->setFocus();
  }
  QCOMPARE(QApplication::focusWidget(), byEnter ? name : edit("Edit2"));
  QVERIFY2(this->status()->text().startsWith(status), qPrintable(this->status()->text()));
  QCOMPARE(edit("Edit2")->text(),
           inFolder(qPrintable(typed)).replace(QStringLiteral(".bmp"), QStringLiteral(".nc")));
  // Leaving the field again unchanged loads nothing more.
  const QString shown = this->status()->text();
  name->setFocus();
  edit("Edit2")->setFocus();
  QCOMPARE(this->status()->text(), shown);

  // The picture loaded before is not machined under the new name.
  button("GenerateButton")->setEnabled(true);
  QTest::mouseClick(button("GenerateButton"), Qt::LeftButton);
  if (refusal.isEmpty()) {
    QVERIFY(prompter_.messages.empty());
    QVERIFY(this->status()->text().startsWith(QStringLiteral("Finished, ")));
    // 200 x 100 ramp: every pixel but the white ones of the first column.
    QVERIFY(app_test::ReadBytes(inFolder("other.nc")).contains("X"));
  } else {
    QCOMPARE(prompter_.messages.size(), std::size_t{1});
    QCOMPARE(prompter_.messages[0].text, refusal);
    QVERIFY(!QFile::exists(inFolder("missing.nc")));
  }
}

void WindowFirstPhoto::aFieldThatIsNotAPlainNumberIsMarkedWithItsReading() {
  start();
  QLineEdit* tool = edit("Edit3");
  QLineEdit* feed = edit("Edit4");
  const QColor plain = tool->palette().color(QPalette::Base);
  // The feed does not run the check: its reading waits in its mark and
  // tooltip until the tool diameter's change runs the check.
  feed->setText(QStringLiteral("6,35"));
  QCOMPARE(status()->text(), QStringLiteral("Load Image"));
  tool->setText(QStringLiteral("1/4"));
  QCOMPARE(tool->toolTip(), QStringLiteral("Tool Diameter \"1/4\" is read as 14."));
  QCOMPARE(feed->toolTip(), QStringLiteral("Plunge Feedrate \"6,35\" has a decimal comma, which is "
                                           "not read here: read as 635."));
  QVERIFY(tool->palette().color(QPalette::Base) != plain);
  // The check's own message stays first; the readings follow it.
  // One of them on the line, the whole in the status line's tooltip (as
  // rich text, whose blanks do not break).
  QCOMPARE(status()->text(), QStringLiteral("Load Image\nTool Diameter \"1/4\" is read as 14."));
  QVERIFY2(status()->toolTip().contains(QStringLiteral("635.")), qPrintable(status()->toolTip()));
  tool->setText(QStringLiteral("3"));
  QCOMPARE(tool->toolTip(), QString());
  QCOMPARE(tool->palette().color(QPalette::Base), plain);

  // A reading that gets the job refused is named before the advice built on
  // it: 370 dots fit 120 mm with a 3 mm tool, not with the 14 mm of "1/4"
  // (the advice, 353 dots or 125.01 mm, is in the tooltip).
  const QString photo = inFolder("photo.bmp");
  WritePhoto(photo, 370, 10);
  choosePicture(photo);
  edit("Edit9")->setText(QStringLiteral("120"));
  QVERIFY(button("GenerateButton")->isEnabled());
  tool->setText(QStringLiteral("1/4"));
  QVERIFY(!button("GenerateButton")->isEnabled());
  QCOMPARE(status()->text(),
           QStringLiteral("Either image too high resolution or machined picture too small.\n"
                          "Tool Diameter \"1/4\" is read as 14."));
  QVERIFY2(status()->toolTip().contains(QStringLiteral("125.01mm")),
           qPrintable(status()->toolTip()));
}

void WindowFirstPhoto::thePreviewGoesBesideTheMainWindow_data() {
  QTest::addColumn<QRect>("main");  // frame
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QPoint>("mainAfter");
  QTest::addColumn<QRect>("preview");  // of a 700 x 600 one
  const QSize mainSize(616, 559);
  const QSize previewSize(700, 600);
  const QRect fullHd(0, 0, 1920, 1080);
  QTest::newRow("room on the right") << QRect(QPoint(100, 100), mainSize) << fullHd
                                     << QPoint(100, 100) << QRect(QPoint(724, 100), previewSize);
  QTest::newRow("room on the left only")
      << QRect(QPoint(1300, 100), mainSize) << fullHd << QPoint(1300, 100)
      << QRect(QPoint(592, 100), previewSize);
  QTest::newRow("centred: the main window moves left")
      << QRect(QPoint(652, 260), mainSize) << fullHd << QPoint(596, 260)
      << QRect(QPoint(1220, 260), previewSize);
  QTest::newRow("low: the preview stays on the screen")
      << QRect(QPoint(100, 900), mainSize) << fullHd << QPoint(100, 900)
      << QRect(QPoint(724, 480), previewSize);
  QTest::newRow("narrow screen: a narrower preview beside")
      << QRect(QPoint(204, 40), mainSize) << QRect(0, 0, 1024, 768) << QPoint(0, 40)
      << QRect(624, 40, 400, 600);
  QTest::newRow("no room even for a narrow one: over the main window")
      << QRect(QPoint(92, 0), mainSize) << QRect(0, 0, 800, 600) << QPoint(0, 0)
      << QRect(480, 0, 320, 600);
}

void WindowFirstPhoto::thePreviewGoesBesideTheMainWindow() {
  QFETCH(QRect, main);
  QFETCH(QRect, area);
  QFETCH(QPoint, mainAfter);
  QFETCH(QRect, preview);
  QPoint moved;
  QCOMPARE(app::PreviewPlace(main, QSize(700, 600), area, &moved), preview);
  QCOMPARE(moved, mainAfter);
}

void WindowFirstPhoto::aPlaceIsOnAScreenWhenWhollyInsideOne_data() {
  QTest::addColumn<QRect>("frame");
  QTest::addColumn<bool>("onScreen");
  // Two screens side by side, the left one lower.
  QTest::newRow("inside the first") << QRect(100, 100, 700, 600) << true;
  QTest::newRow("filling the first") << QRect(0, 0, 1920, 1050) << true;
  QTest::newRow("inside the second") << QRect(2000, 300, 700, 600) << true;
  QTest::newRow("across both") << QRect(1500, 100, 700, 600) << false;
  QTest::newRow("past the first's bottom") << QRect(100, 500, 700, 600) << false;
  QTest::newRow("on a screen that is gone") << QRect(4000, 100, 700, 600) << false;
  QTest::newRow("larger than either") << QRect(0, 0, 2000, 1080) << false;
}

void WindowFirstPhoto::aPlaceIsOnAScreenWhenWhollyInsideOne() {
  QFETCH(QRect, frame);
  QFETCH(bool, onScreen);
  const QList<QRect> areas{QRect(0, 0, 1920, 1050), QRect(1920, 200, 1280, 1024)};
  QCOMPARE(app::PlaceOnScreens(frame, areas), onScreen);
}

// The classic help, unchanged, names every picture
// type the loader reads; then a few lines on what the window has gained.
void WindowFirstPhoto::theHelpNamesEveryPictureTypeAndWhatTheNewControlsAreFor() {
  const QString help = app::HelpText();
  // Each type by one of its extensions (".jpeg" stands for ".jpg" too).
  const QString types = help.section(QLatin1Char(')'), 0, 0);
  for (const picture::LoadableExtension& row : picture::LoadableExtensions()) {
    bool named = false;
    for (const picture::LoadableExtension& other : picture::LoadableExtensions()) {
      if (other.format != row.format) continue;
      named = named || types.contains(QString::fromLatin1(
                           other.extension.data(), static_cast<qsizetype>(other.extension.size())));
    }
    QVERIFY2(named, std::string(row.extension).c_str());
  }
  const QString classic = QStringLiteral(
      "), and\n"
      "generates a toolpath to machine a simulated halftone picture.\n\n"
      "To operate, select picture file name, toolpath filename,\n"
      "fill in all the details, then press the 'Generate' button.\n\n"
      "The toolpath moves to the top left of the picture and runs\n"
      "horizontal scanlines across the picture. Where the picture\n"
      "is white, the tool retracts by the set clearance.\n\n"
      "A V shaped tool is assumed, plunging in deep enough to\n"
      "fill the pixel area proportional to the darkness of the pixel.\n"
      "After machining, fill the holes with a dark material (wax/paint etc).\n\n"
      "Use the 'Invert Colours' box when creating a light image on a dark background.\n\n");
  QVERIFY(help.startsWith(QStringLiteral("This program takes a Picture (.bmp, .jpeg, ")));
  const qsizetype at = help.indexOf(classic);
  QVERIFY2(at > 0, qPrintable(help));
  const QString added = help.mid(at + classic.size());
  QStringList paragraphs = added.split(QStringLiteral("\n\n"));
  QCOMPARE(paragraphs.size(), 4);
  QVERIFY(paragraphs[0].startsWith(QStringLiteral("'Preview' shows the face")));
  QVERIFY(paragraphs[1].startsWith(QStringLiteral("'Options...' sets the dots")));
  QVERIFY(paragraphs[1].contains(QStringLiteral("normalize")));
  QVERIFY(paragraphs[1].contains(QStringLiteral("grooves along the rows")));
  QVERIFY(paragraphs[2].startsWith(QStringLiteral("Dots (in 'Options...')")));
  QVERIFY(paragraphs[2].contains(QStringLiteral("'Use N dots'")));
  QVERIFY(paragraphs[3].startsWith(QStringLiteral("'True tone'")));
  QVERIFY(paragraphs[3].contains(QStringLiteral("use it for photos")));
  // Lines as short as the classic ones, so the box breaks none.
  for (const QString& line : added.split(QLatin1Char('\n'))) {
    QVERIFY2(line.size() <= 63, qPrintable(line));
  }
}

QTEST_MAIN(WindowFirstPhoto)
#include "window_first_photo_test.moc"
