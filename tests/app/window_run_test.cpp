// Choosing the picture and the output file, and "Generate Path" from the
// checks through the locked run to the saved program.
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include "app/HalfToneUnit.h"
#include "window_test_support.h"

using app_test::Control;
using app_test::FakePrompter;
using app_test::ReadBytes;

namespace {

// The figures are consistent with 97 mm spread over 160 pixels plus 3 mm: 97 / 160 = 0.60625,
// shown as 0.61, and 120 x 0.60625 + 3 = 75.75. Every test that writes a 160 x 120 bitmap expects
// exactly this text after a good load.
const QString kLoadedSummary =
    QStringLiteral("Dotrelief = 100.00mm W x 75.75mm H. Step per pixel = 0.61mm.");

// The 21 classic controls that a run locks first, in locking order (the
// controls added since follow them; aRunLocksEveryControlTheUserCanActOn).
const char* const kLockedControls[] = {
    "GenerateButton", "PictureButton", "NewGCodeButton", "HelpButton", "CloseButton", "Edit1",
    "Edit2",          "Edit3",         "Edit4",          "Edit5",      "Edit6",       "Edit7",
    "Edit8",          "Edit9",         "Edit10",         "Edit11",     "Edit12",      "Edit13",
    "RadioGroup1",    "RadioButton1",  "RadioButton2"};

// The example program of 3 x 2 pixels, from its third line on (the second
// carries the credit text).
const QByteArray kExampleProgramFromLine3 =
    "(Z at top of Work = 0)\r\n"
    "(Cutter Diameter = 3 mm )\r\n"
    "(Cutter Vee Angle = 30 degrees )\r\n"
    "(Feedrate = 200 mm/min )\r\n"
    "(Picture Bottom Left Corner = X0 Y0 mm )\r\n"
    "(Tool Clearance above work for White areas is 1 mm )\r\n"
    "(Picture Size = 3W, 2H Pixels)\r\n"
    "(Picture Size scanned by cutter= 1.5000W, 1.0000H mm )\r\n"
    "(Picture Size o/a inc. cutter \xD8= 4.5000W, 4.0000H mm )\r\n"
    "(Step Per Pixel = 0.5000 mm )\r\n"
    "(Lowest point machined is with black pixels at Z-1.3585 mm )\r\n"
    "(XY Plane, Metric, Absolute distance mode, mm/min feedrate)\r\n"
    "G17 G21 G90 G94\r\n"
    "(Tool 0, Spindle 1000 rpm. Edit if needed.)\r\n"
    "T0 S1000\r\n"
    "(Move to retract plane)\r\n"
    "G0 Z3.0000\r\n"
    "(Move to start position)\r\n"
    "G0 X1.5000 Y2.5000\r\n"
    "F200.00\r\n"
    "(Move to standard clearance height)\r\n"
    "G0 Z1.0000\r\n"
    "G0 X1.5000 Y2.5000\r\n"
    "G1 Z-1.3585\r\n"
    "G0 Z1.0000\r\n"
    "G0 X2.5000 Y2.5000\r\n"
    "G1 Z-0.6766\r\n"
    "G0 Z1.0000\r\n"
    "G0 X2.5000 Y2.0000\r\n"
    "G1 Z-1.3585\r\n"
    "G0 Z1.0000\r\n"
    "G0 X1.5000 Y2.0000\r\n"
    "G1 Z-1.0175\r\n"
    "G0 Z1.0000\r\n"
    "(Move to retract plane)\r\n"
    "G0 Z3.0000\r\n"
    "(Move to start position)\r\n"
    "G0 X1.5000 Y2.5000\r\n"
    "M30\r\n";

// The busy cursor is the window's own, never the whole application's (which
// would show it over a message box too).
bool WindowShowsBusyCursor(const QWidget* form) {
  // A run that set both the window's cursor and an application override would pass the shape check
  // alone, so the override is checked as well.
  return QApplication::overrideCursor() == nullptr && form->cursor().shape() == Qt::WaitCursor;
}

// The arrow shape shows that the window's cursor was reset, not merely changed away from the wait
// shape. No override cursor may be left behind either, since one would still show over the window.
bool WindowHasItsOwnCursorBack(const QWidget* form) {
  return QApplication::overrideCursor() == nullptr && form->cursor().shape() == Qt::ArrowCursor;
}

// Drags `urls` onto `target` and drops them there; gives whether the window
// accepted the drag.
bool DragAndDrop(QWidget* target, const QList<QUrl>& urls) {
  // The MIME data lives on this stack frame and both events only point at it; that works because
  // sendEvent delivers each event before returning.
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // The drop is sent even when the enter was refused. Rows that expect a refusal therefore also
  // require that a drop arriving without an accepted enter leaves the window's fields alone.
  QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // Only the enter event's acceptance is reported. What the drop did is judged by the callers from
  // the edit boxes and the status line afterwards.
  return enter.isAccepted();
}

// Records, while a run goes on, what the user would see: each status text
// as it is painted (with the cursor at that moment) and each change of a
// control's enabled state.
class RunRecorder : public QObject {
 public:
  // Filters go only on the status label, the 21 classic controls and CheckBox1, so enabled changes
  // of other widgets are never recorded. CheckBox1 is watched so that any change to it would show
  // up in the exact lists the tests compare.
  RunRecorder(QWidget* form, QLabel* statusLine) : form_(form), statusLine_(statusLine) {
    statusLine_->installEventFilter(this);
    for (const char* name : kLockedControls) Control<QWidget>(form, name)->installEventFilter(this);
    Control<QWidget>(form, "CheckBox1")->installEventFilter(this);
  }

  // Each text is recorded once, when its paint differs from the last recorded text. A text that is
  // set but never painted, as in a hidden window, is missing from the list.
  QStringList statuses;
  // Runs parallel to statuses: for each recorded text, whether only the window showed the wait
  // cursor at that paint.
  QList<bool> waitCursorAtStatus;
  // Entries such as "Edit3 off" or "Edit3 on", in the order the EnabledChange events arrived.
  QStringList enabledChanges;

 protected:
  // Returns false for every event, so watching never changes what the widgets do. A repaint of an
  // unchanged text adds nothing, which keeps one entry per distinct status.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == statusLine_ && event->type() == QEvent::Paint &&
        (statuses.isEmpty() || statuses.back() != statusLine_->text())) {
      statuses.push_back(statusLine_->text());
      waitCursorAtStatus.push_back(WindowShowsBusyCursor(form_));
    }
    if (event->type() == QEvent::EnabledChange) {
      // The static cast holds because every object this filter is installed on is a QWidget.
      auto* widget = static_cast<QWidget*>(watched);
      // The enabled state has already changed when this event arrives, so isEnabled() gives the
      // new state.
      enabledChanges.push_back(widget->objectName() + (widget->isEnabled() ? " on" : " off"));
    }
    return false;
  }

 private:
  // Neither pointer is owned. The recorder is a local of each test and is destroyed before the
  // form that cleanup tears down, and Qt drops a destroyed object from the widgets' filter lists.
  QWidget* form_;
  QLabel* statusLine_;
};

// Builds the exact record of a run that locks and then unlocks: the 21 names with " off" in array
// order, then the same 21 with " on", 42 entries in all. CheckBox1 has no entry because it must
// stay enabled throughout.
QStringList LockThenUnlock() {
  QStringList changes;
  for (const char* name : kLockedControls) changes.push_back(QLatin1String(name) + " off");
  for (const char* name : kLockedControls) changes.push_back(QLatin1String(name) + " on");
  return changes;
}

}  // namespace

// Qt Test runs each private slot as a test in declaration order, and a slot ending in _data
// supplies the rows for the slot of the same name. start(), the scratch folder, form_ and
// prompter_ come from the fixture base.
class WindowRun : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void choosingAPictureProposesTheOutputAndSetsBothFolders();
  void proposedOutputNameReplacesTheExtension_data();
  void proposedOutputNameReplacesTheExtension();
  void aFailedLoadReportsOnlyInTheStatusLine_data();
  void aFailedLoadReportsOnlyInTheStatusLine();
  void aGoodLoadClearsTheReason();
  void aNameOfNoPictureTypeKeepsTheEarlierPicture();
  void aNameOfNoPictureTypeWithoutEarlierPictureNeedsAnImage();
  void choosingTheOutputChangesOnlyItsName();

  void refusedRunsShowTheirBoxAndLockNothing_data();
  void refusedRunsShowTheirBoxAndLockNothing();
  void aRunLocksShowsEachPhaseSavesAndUnlocks();
  void theSpindleAndTheApproachShowInTheLineCount();
  void aUniformPictureStopsWithZeroLines();
  void aRunLocksEveryControlTheUserCanActOn();
  void aFailedSaveUnlocksBeforeTheErrorBox();
  void aRunGivesTheFocusBackHoweverItEnds_data();
  void aRunGivesTheFocusBackHoweverItEnds();

  void droppingOnePictureFileChoosesIt_data();
  void droppingOnePictureFileChoosesIt();
  void aDropDuringARunIsIgnored();
  void thePictureGivenAtStartIsTakenAsIfChosen();

 private:
  QString writeExamplePicture();
  void choosePicture(const QString& path);
  void clickGenerate();
};

// Runs before each test; if setting up the folder fails, that test fails before start() is
// reached.
void WindowRun::init() { QVERIFY(setUpWindowFolder()); }

// Runs after each test whether it passed or failed, so a window left half-way by a failing check
// is still torn down.
void WindowRun::cleanup() { tearDownWindow(); }

// The 3 x 2 picture of the G-code example: black, white, mid-grey over dark
// grey, white, black.
QString WindowRun::writeExamplePicture() {
  // Read row by row from the top, the two white pixels get no plunge in the expected program,
  // which leaves four plunges.
  const QString path = inFolder("example.bmp");
  app_test::WriteBmp24(
      path, 3, 2,
      {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {64, 64, 64}, {255, 255, 255}, {0, 0, 0}});
  return path;
}

void WindowRun::choosePicture(const QString& path) {
  // The path is queued as the answer of the next open dialog before the click, so the dialog the
  // button opens returns it. A later click with nothing queued acts as a cancel, which the first
  // test relies on.
  prompter_.openAnswers.push_back(path);
  QTest::mouseClick(Control<QPushButton>(form_.get(), "PictureButton"), Qt::LeftButton);
}

void WindowRun::clickGenerate() {
  auto* button = Control<QPushButton>(form_.get(), "GenerateButton");
  // A click on a disabled button would silently do nothing, and the checks after it would fail for
  // a misleading reason; this makes that case fail here first.
  QVERIFY(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
}

void WindowRun::choosingAPictureProposesTheOutputAndSetsBothFolders() {
  start();
  const QString picture = inFolder("Rose.BMP");
  // The upper-case .BMP extension is kept as chosen in Edit1, while the proposal still gets a
  // lower-case .nc.
  app_test::WriteUniformBmp24(picture, 160, 120, picture::Rgb{10, 20, 30});
  choosePicture(picture);

  QCOMPARE(edit("Edit1")->text(), picture);
  QCOMPARE(edit("Edit2")->text(), inFolder("Rose.nc"));
  QCOMPARE(status()->text(), kLoadedSummary);
  QVERIFY(Control<QPushButton>(form_.get(), "GenerateButton")->isEnabled());

  // Both dialogs now open in the picture's folder; each shows the name last
  // chosen in it, not the proposed one. Cancelling changes nothing.
  QTest::mouseClick(Control<QPushButton>(form_.get(), "PictureButton"), Qt::LeftButton);
  QTest::mouseClick(Control<QPushButton>(form_.get(), "NewGCodeButton"), Qt::LeftButton);
  // openDialogs[0] is the dialog opened by choosePicture before any folder was known, which is why
  // it has no folder. openDialogs[1] is the unanswered click just made.
  QCOMPARE(prompter_.openDialogs.size(), std::size_t{2});
  QCOMPARE(prompter_.openDialogs[0].initialFolder, QString());
  QCOMPARE(prompter_.openDialogs[0].title, QString());
  QCOMPARE(prompter_.openDialogs[0].filters,
           QStringList({"All Available Formats (*.bmp *.jpg *.jpeg *.gif *.emf *.png)",
                        "Windows Bitmaps (*.bmp) (*.bmp)", "JPEG Files (*.jpg *.jpeg)",
                        "GIF Images (*.gif)", "Enhanced Metafiles (*.emf)", "PNG Images (*.png)"}));
  // Folders are compared with a trailing slash, and the open dialog is handed the whole chosen
  // path as its file name.
  QCOMPARE(prompter_.openDialogs[1].initialFolder, folder_->path() + QLatin1Char('/'));
  QCOMPARE(prompter_.openDialogs[1].fileName, picture);
  QCOMPARE(prompter_.saveDialogs.size(), std::size_t{1});
  QCOMPARE(prompter_.saveDialogs[0].initialFolder, folder_->path() + QLatin1Char('/'));
  QCOMPARE(prompter_.saveDialogs[0].fileName, QString());
  QCOMPARE(prompter_.saveDialogs[0].title, QStringLiteral("G Code Output Filename"));
  QCOMPARE(prompter_.saveDialogs[0].filters,
           QStringList({"G Code Files (*.nc, *.tap, *.ncc) (*.nc *.ncc *.tap)"}));
  QCOMPARE(prompter_.saveDialogs[0].defaultSuffix, QStringLiteral("nc"));
  QCOMPARE(edit("Edit1")->text(), picture);
  QCOMPARE(edit("Edit2")->text(), inFolder("Rose.nc"));
  QCOMPARE(status()->text(), kLoadedSummary);
}

void WindowRun::proposedOutputNameReplacesTheExtension_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("proposed");
  // Only a dot after the last folder separator counts. So "/my.pics/Rose" gains .nc,
  // "Rose.old.gif" loses only ".gif", a trailing dot is replaced, and backslashes count as
  // separators just as slashes do.
  QTest::newRow("upper-case extension") << "/pics/Rose.JPG"
                                        << "/pics/Rose.nc";
  QTest::newRow("dot only in the folder") << "/my.pics/Rose"
                                          << "/my.pics/Rose.nc";
  QTest::newRow("trailing dot") << "/pics/Rose."
                                << "/pics/Rose.nc";
  QTest::newRow("two dots") << "/pics/Rose.old.gif"
                            << "/pics/Rose.old.nc";
  QTest::newRow("backslash folders") << "C:\\My.Pics\\Rose"
                                     << "C:\\My.Pics\\Rose.nc";
}

void WindowRun::proposedOutputNameReplacesTheExtension() {
  QFETCH(QString, chosen);
  QFETCH(QString, proposed);
  start();
  // This earlier output name must not survive: choosing a picture replaces Edit2 with the proposal
  // even after the user set one.
  edit("Edit2")->setText(QStringLiteral("/earlier/choice.tap"));
  // None of these paths exist, so every load fails, yet both names are still set; the proposal
  // does not wait for a good load.
  choosePicture(chosen);
  QCOMPARE(edit("Edit1")->text(), chosen);
  QCOMPARE(edit("Edit2")->text(), proposed);
}

void WindowRun::aFailedLoadReportsOnlyInTheStatusLine_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");  // empty: no file at all
  QTest::addColumn<QString>("reason");      // the reader's; "@" stands for the folder
  QTest::newRow("missing file") << QStringLiteral("bad.bmp") << QByteArray()
                                << QStringLiteral(
                                       "cannot open @/bad.bmp: No such file or directory");
  // A GIF header inside a .bmp file reaches the content check, showing that this reason comes from
  // reading the bytes, not from the extension.
  QTest::newRow("not a bitmap") << QStringLiteral("bad.bmp")
                                << QByteArray("GIF89a not a bitmap at all")
                                << QStringLiteral("no \"BM\" signature");
  // Markup in the file name must come through as literal text: escaped in the tooltip and shown
  // unchanged on the status line's second line.
  QTest::newRow("markup in the name")
      << QStringLiteral("<b>bad</b>.bmp") << QByteArray()
      << QStringLiteral("cannot open @/<b>bad</b>.bmp: No such file or directory");
}

void WindowRun::aFailedLoadReportsOnlyInTheStatusLine() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, reason);
  start();
  const QString good = inFolder("good.bmp");
  app_test::WriteUniformBmp24(good, 160, 120, picture::Rgb{10, 20, 30});
  choosePicture(good);
  // The first good load leaves no tooltip, which is the baseline the failure's tooltip is compared
  // against.
  QCOMPARE(status()->text(), kLoadedSummary);
  QCOMPARE(status()->toolTip(), QString());

  const QString bad = folder_->filePath(name);
  if (!content.isEmpty()) app_test::WriteBytes(bad, content);
  choosePicture(bad);

  // The reason in sight on a second line, and in the tooltip as the plain
  // text it is.
  reason.replace(QLatin1Char('@'), folder_->path());
  QCOMPARE(status()->text(), QStringLiteral("Picture did not load\n") + reason);
  // Qt::convertFromPlainText escapes "<" and ">" and wraps the text as rich text. So "<b>" could
  // only appear in the tooltip if the reason had gone in unescaped, which the next check rules
  // out.
  QCOMPARE(status()->toolTip(), Qt::convertFromPlainText(reason));
  QVERIFY(!status()->toolTip().contains(QStringLiteral("<b>")));
  QCOMPARE(edit("Edit1")->text(), bad);
  // The proposal is made from the failed name, so bad.bmp gives bad.nc.
  QCOMPARE(edit("Edit2")->text(), folder_->filePath(QString(name).replace(".bmp", ".nc")));
  // A failed load does not disable Generate; the refusal only comes when a run is asked for.
  QVERIFY(Control<QPushButton>(form_.get(), "GenerateButton")->isEnabled());
  QVERIFY(prompter_.messages.empty());

  // The earlier picture is still there, but the run needs a good load.
  clickGenerate();
  // The run checks whether the last load succeeded, not whether some picture is still held from
  // before.
  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].text,
           QStringLiteral("Please Choose a Picture\n\nConversion Aborted."));
}

void WindowRun::aGoodLoadClearsTheReason() {
  start();
  choosePicture(inFolder("missing.bmp"));
  // A failed load sets a tooltip. The good load after it must clear it rather than leave the stale
  // reason under a correct summary.
  QVERIFY(!status()->toolTip().isEmpty());
  const QString good = inFolder("good.bmp");
  app_test::WriteUniformBmp24(good, 160, 120, picture::Rgb{10, 20, 30});
  choosePicture(good);
  QCOMPARE(status()->text(), kLoadedSummary);
  QCOMPARE(status()->toolTip(), QString());
}

void WindowRun::aNameOfNoPictureTypeKeepsTheEarlierPicture() {
  start();
  const QString good = inFolder("good.bmp");
  app_test::WriteUniformBmp24(good, 160, 120, picture::Rgb{10, 20, 30});
  choosePicture(good);
  // The marker shows whether the new name leads to a fresh check of the picture: it is expected to
  // be replaced, not left.
  status()->setText(QStringLiteral("untouched"));

  // A .txt name is stored and proposes notes.nc, but it produces no failure text, unlike the
  // missing .bmp rows.
  choosePicture(inFolder("notes.txt"));

  QCOMPARE(edit("Edit1")->text(), inFolder("notes.txt"));
  QCOMPARE(edit("Edit2")->text(), inFolder("notes.nc"));
  QCOMPARE(status()->text(), kLoadedSummary);  // the check ran on the earlier picture
}

void WindowRun::aNameOfNoPictureTypeWithoutEarlierPictureNeedsAnImage() {
  start();
  status()->setText(QStringLiteral("untouched"));
  // With an extension-less name and no picture held before, the marker is replaced by the prompt
  // to load one, and the proposal still appends .nc.
  choosePicture(inFolder("Rose"));
  QCOMPARE(edit("Edit2")->text(), inFolder("Rose.nc"));
  QCOMPARE(status()->text(), QStringLiteral("Load Image"));
}

void WindowRun::choosingTheOutputChangesOnlyItsName() {
  start();
  const QString output = inFolder("out/job.tap");
  // The answer names a subfolder that no step of the test creates. Choosing it only sets Edit2.
  prompter_.saveAnswers.push_back(output);
  QTest::mouseClick(Control<QPushButton>(form_.get(), "NewGCodeButton"), Qt::LeftButton);
  QCOMPARE(edit("Edit2")->text(), output);
  // Choosing the output leaves the picture name empty and the status at its starting prompt.
  QVERIFY(edit("Edit1")->text().isEmpty());
  QCOMPARE(status()->text(), QStringLiteral("Load Image"));

  // This second click has no queued answer. The dialog opens in the chosen output's folder with
  // the full earlier choice as its name, and the cancel keeps Edit2.
  QTest::mouseClick(Control<QPushButton>(form_.get(), "NewGCodeButton"), Qt::LeftButton);
  QCOMPARE(prompter_.saveDialogs.size(), std::size_t{2});
  QCOMPARE(prompter_.saveDialogs[1].initialFolder, inFolder("out/"));
  QCOMPARE(prompter_.saveDialogs[1].fileName, output);
  QCOMPARE(edit("Edit2")->text(), output);
  // Only the save dialog was opened here; the output button never brings up the open dialog.
  QVERIFY(prompter_.openDialogs.empty());
}

void WindowRun::refusedRunsShowTheirBoxAndLockNothing_data() {
  QTest::addColumn<QString>("situation");
  QTest::addColumn<QString>("message");
  // Both empty-name rows share one message, so the box alone does not tell which name was missing.
  QTest::newRow("no picture name") << "no picture name"
                                   << "Need two file names\n\nConversion Aborted.";
  QTest::newRow("no output name") << "no output name"
                                  << "Need two file names\n\nConversion Aborted.";
  // Only the case differs between "rose.bmp" and "ROSE.BMP", and the run treats them as the same
  // file.
  QTest::newRow("same names but for case") << "same names"
                                           << "Both file names the same\n\nConversion Aborted.";
  QTest::newRow("last load failed") << "load failed"
                                    << "Please Choose a Picture\n\nConversion Aborted.";
  QTest::newRow("picture deleted") << "picture deleted"
                                   << "The picture file does not exist.\n\nPlease check";
  QTest::newRow("output exists") << "output exists"
                                 << "An existing converted file will get overwritten.\n\nPlease "
                                    "delete file or change converted file name";
}

void WindowRun::refusedRunsShowTheirBoxAndLockNothing() {
  QFETCH(QString, situation);
  QFETCH(QString, message);
  start();
  const QString picture = inFolder("rose.bmp");
  app_test::WriteUniformBmp24(picture, 160, 120, picture::Rgb{10, 20, 30});
  choosePicture(picture);
  const QByteArray existing = "keep me\r\n";
  // Each row starts from a good load and then breaks exactly one condition. The box shown is
  // therefore the one for that condition and not for an earlier check.
  if (situation == "no picture name") edit("Edit1")->clear();
  if (situation == "no output name") edit("Edit2")->clear();
  if (situation == "same names") edit("Edit2")->setText(inFolder("ROSE.BMP"));
  if (situation == "load failed") choosePicture(inFolder("missing.bmp"));
  // Deleting the file after a good load keeps the held picture and both names intact; only the
  // existence check at run time can catch it.
  if (situation == "picture deleted") QVERIFY(QFile::remove(picture));
  if (situation == "output exists") app_test::WriteBytes(inFolder("rose.nc"), existing);
  // The recorder is attached only after the set-up, so any enabled change it sees belongs to the
  // run. An empty list means the refusal came before locking.
  RunRecorder recorder(form_.get(), status());

  clickGenerate();

  if (situation == "output exists") {
    // Asked instead; No (the scripted default) aborts without a box.
    QCOMPARE(prompter_.questions.size(), std::size_t{1});
    // The question names the full output path, and the file's bytes are compared to show that
    // nothing was written over it.
    QCOMPARE(prompter_.questions[0].text, QStringLiteral("Replace %1?").arg(inFolder("rose.nc")));
    QCOMPARE(prompter_.messages.size(), std::size_t{0});
    QCOMPARE(status()->text(), QStringLiteral("Conversion Aborted"));
    QCOMPARE(recorder.enabledChanges, QStringList());
    QCOMPARE(ReadBytes(inFolder("rose.nc")), existing);
    return;
  }
  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption, QStringLiteral("Warning"));
  QCOMPARE(prompter_.messages[0].text, message);
  QCOMPARE(prompter_.messages[0].icon, app::MessageIcon::Error);
  QCOMPARE(status()->text(), QStringLiteral("Conversion Aborted"));
  QCOMPARE(recorder.enabledChanges, QStringList());
  if (situation == "output exists") {
    QCOMPARE(ReadBytes(inFolder("rose.nc")), existing);
  } else {
    // A refused run writes no output file.
    QVERIFY(!QFile::exists(inFolder("rose.nc")));
  }
}

void WindowRun::aRunLocksShowsEachPhaseSavesAndUnlocks() {
  start();
  // Statuses are recorded on paint, and a hidden window paints nothing, so the window must be
  // shown and exposed first.
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4.5"));
  choosePicture(writeExamplePicture());
  // This matches the header of the example program: 4.5 mm overall minus 3 mm leaves 1.5 mm over 3
  // pixels, 0.5 mm each, and 2 x 0.5 + 3 gives 4.00 mm high.
  const QString summary =
      QStringLiteral("Dotrelief = 4.50mm W x 4.00mm H. Step per pixel = 0.50mm.");
  QCOMPARE(status()->text(), summary);
  QCoreApplication::processEvents();  // paints what is pending before the run
  // Pending paints were flushed first, so the first recorded status is the summary repainted
  // during the run. Its busy-cursor flag is expected true, meaning the cursor is set before that
  // repaint.
  RunRecorder recorder(form_.get(), status());

  clickGenerate();

  QCOMPARE(recorder.statuses,
           QStringList({summary, "Checking image brightness values", "Writing toolpath",
                        "Saving File", "Clearing Memory", "Finished, 41 Lines of G Code saved."}));
  // The wait cursor holds at every paint, including "Finished", so the cursor is restored only
  // after the last status has been painted.
  QCOMPARE(recorder.waitCursorAtStatus, QList<bool>({true, true, true, true, true, true}));
  QCOMPARE(recorder.enabledChanges, LockThenUnlock());
  QVERIFY(WindowHasItsOwnCursorBack(form_.get()));
  QVERIFY(prompter_.messages.empty());

  // 41 lines: two heading lines (the file title and the credit line) plus the 39 lines of
  // kExampleProgramFromLine3.
  const QByteArray program = ReadBytes(inFolder("example.nc"));
  QVERIFY(program.startsWith("(Dotrelief Toolpath File.)\r\n(Toolpath Creation Program "));
  // In the expected tail, white pixels get no plunge. The top row runs at Y2.5 from left to right,
  // the bottom row at Y2.0 back from right to left, with X starting at 1.5 and stepping 0.5 per
  // pixel.
  QVERIFY(program.endsWith(kExampleProgramFromLine3));
  // Equal counts of "\r\n" and "\n" mean every line ends in CR LF and none in a bare LF.
  QCOMPARE(program.count("\r\n"), 41);
  QCOMPARE(program.count('\n'), 41);
}

// With the spindle started and a rapid approach before each of the four
// plunges: 41 lines, three for the spindle, one comment and four rapids.
void WindowRun::theSpindleAndTheApproachShowInTheLineCount() {
  start();
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4.5"));
  choosePicture(writeExamplePicture());
  app::OptionsTexts options;
  options["Spindle"] = QStringLiteral("1");
  options["SpindleRPM"] = QStringLiteral("24000");
  options["Dwell"] = QStringLiteral("0.5");
  options["Approach"] = QStringLiteral("0.25");
  prompter_.optionsAnswers.push_back(options);
  // The options answer is queued before the click, like the pictures; the summary checked
  // afterwards shows the options leave the dimensions alone.
  QTest::mouseClick(Control<QPushButton>(form_.get(), "OptionsButton"), Qt::LeftButton);
  const QString summary =
      QStringLiteral("Dotrelief = 4.50mm W x 4.00mm H. Step per pixel = 0.50mm.");
  QCOMPARE(status()->text(), summary);

  clickGenerate();

  QCOMPARE(status()->text(), QStringLiteral("Finished, 49 Lines of G Code saved."));
  const QByteArray program = ReadBytes(inFolder("example.nc"));
  QCOMPARE(program.count("\r\n"), 49);
  QVERIFY(
      program.contains("T0 S24000\r\n(Move to retract plane)\r\nG0 Z3.0000\r\nM3\r\nG4 P0.50\r\n"));
  // The approach of 0.25 becomes G0 Z0.2500 between the rapid over the pixel and its plunge, while
  // the return to Z1.0000 is unchanged.
  QVERIFY(program.contains("G0 X1.5000 Y2.5000\r\nG0 Z0.2500\r\nG1 Z-1.3585\r\nG0 Z1.0000\r\n"));
  // M5 is written just before the final M30.
  QVERIFY(program.endsWith("M5\r\nM30\r\n"));
}

void WindowRun::aUniformPictureStopsWithZeroLines() {
  start();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4"));
  const QString picture = inFolder("white.bmp");
  app_test::WriteUniformBmp24(picture, 2, 2, picture::Rgb{255, 255, 255});
  choosePicture(picture);
  RunRecorder recorder(form_.get(), status());
  QStringList enabledDuringBox;
  bool waitCursorDuringBox = false;
  // The callback runs while the box is up, so it records the window's state at that moment, not
  // after the run.
  prompter_.onMessage = [&](const app_test::ShownMessage&) {
    for (const char* name : kLockedControls) {
      if (Control<QWidget>(form_.get(), name)->isEnabled())
        enabledDuringBox.push_back(QLatin1String(name));
    }
    waitCursorDuringBox = WindowShowsBusyCursor(form_.get());
  };

  clickGenerate();

  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption, QStringLiteral("Error"));
  QCOMPARE(prompter_.messages[0].text,
           QStringLiteral(
               "Picture is all the same colour - no detail is visible.\n\nMachining aborted"));
  QCOMPARE(prompter_.messages[0].icon, app::MessageIcon::Error);
  // During this box every classic control stays locked and the busy cursor still shows; the unlock
  // comes only once the box is closed.
  QCOMPARE(enabledDuringBox, QStringList());
  QVERIFY(waitCursorDuringBox);
  // mid(1) drops the first recorded paint, whatever it showed, and keeps the phases. "Writing
  // toolpath" and "Saving File" never appear.
  QCOMPARE(recorder.statuses.mid(1),
           QStringList({"Checking image brightness values", "Clearing Memory",
                        "Finished, 0 Lines of G Code saved."}));
  QCOMPARE(recorder.enabledChanges, LockThenUnlock());
  QVERIFY(WindowHasItsOwnCursorBack(form_.get()));
  // A zero-line run writes no output file.
  QVERIFY(!QFile::exists(inFolder("white.nc")));
}

// Every control of the window that takes the focus, whenever it was added,
// is locked while a run's message box shows and unlocked after; only
// "Invert Colours" stays enabled, as in the classic run.
void WindowRun::aRunLocksEveryControlTheUserCanActOn() {
  start();
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4"));
  const QString picture = inFolder("white.bmp");
  app_test::WriteUniformBmp24(picture, 2, 2, picture::Rgb{255, 255, 255});
  choosePicture(picture);
  QList<QWidget*> controls;
  // findChildren reaches every descendant. The window() test drops widgets of other top-level
  // windows parented to the form, and the focus policy keeps only widgets the user can tab to or
  // click into.
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    if (widget->window() == form_.get() && widget->focusPolicy() != Qt::NoFocus) {
      controls.push_back(widget);
    }
  }
  QStringList names;
  for (const QWidget* control : controls) names.push_back(control->objectName());
  // These spot checks make sure the search found both the classic and the newer controls, so an
  // empty or partial list cannot pass the checks below vacuously.
  for (const char* name : {"Edit1", "RadioButton2", "GenerateButton", "CheckBox1", "CheckBox2",
                           "PreviewButton", "OptionsButton"}) {
    QVERIFY2(names.contains(QLatin1String(name)), name);
  }
  QStringList enabledDuringBox;
  prompter_.onMessage = [&](const app_test::ShownMessage&) {
    for (const QWidget* control : controls) {
      if (control->isEnabled()) enabledDuringBox.push_back(control->objectName());
    }
  };

  clickGenerate();

  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  // The comparison is exact, so a newly added focusable control that the run does not lock fails
  // here by name.
  QCOMPARE(enabledDuringBox, QStringList({"CheckBox1"}));
  // After the run every collected control is enabled again, including those outside
  // kLockedControls.
  for (const QWidget* control : controls)
    QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
}

void WindowRun::aFailedSaveUnlocksBeforeTheErrorBox() {
  start();
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4.5"));
  choosePicture(writeExamplePicture());
  // The folder does not exist, so the file cannot be created.
  const QString output = inFolder("no such folder/out.nc");
  edit("Edit2")->setText(output);
  QStringList lockedDuringBox;
  bool cursorRestoredDuringBox = false;
  prompter_.onMessage = [&](const app_test::ShownMessage&) {
    for (const char* name : kLockedControls) {
      if (!Control<QWidget>(form_.get(), name)->isEnabled())
        lockedDuringBox.push_back(QLatin1String(name));
    }
    cursorRestoredDuringBox = WindowHasItsOwnCursorBack(form_.get());
  };

  clickGenerate();

  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption, QStringLiteral("Dotrelief Generator"));
  // The system's reason under the Part's text, in the box and the status.
  QCOMPARE(prompter_.messages[0].text, QStringLiteral("Cannot create file ") + output +
                                           QStringLiteral("\nNo such file or directory."));
  QCOMPARE(prompter_.messages[0].icon, app::MessageIcon::Error);
  // Unlike the uniform picture, here the controls are unlocked and the cursor restored before the
  // box shows.
  QCOMPARE(lockedDuringBox, QStringList());
  QVERIFY(cursorRestoredDuringBox);
  // The status puts the same reason after ": " on one line, while the box puts it on a new line
  // ending in a full stop.
  QCOMPARE(status()->text(), QStringLiteral("Cannot create file ") + output +
                                 QStringLiteral(": No such file or directory"));
  // The failed run does not create the missing folder.
  QVERIFY(!QDir(inFolder("no such folder")).exists());
}

void WindowRun::aRunGivesTheFocusBackHoweverItEnds_data() {
  QTest::addColumn<QString>("output");  // in the scratch folder
  QTest::addColumn<bool>("uniform");
  // The key is kept as an int in the row and cast back to Qt::Key for the click.
  QTest::addColumn<int>("key");
  // None when the save succeeds; one for the uniform picture or for the failed save.
  QTest::addColumn<std::size_t>("boxesOfTheFirstRun");

  QTest::newRow("saved, started with Space")
      << "example.nc" << false << int(Qt::Key_Space) << std::size_t{0};
  QTest::newRow("uniform picture, started with Enter")
      << "example.nc" << true << int(Qt::Key_Return) << std::size_t{1};
  QTest::newRow("failed save") << "no such folder/out.nc" << false << int(Qt::Key_Space)
                               << std::size_t{1};
}

// Locking disables the focused "Generate Path", which moves the focus on to
// "Invert Colours"; a second Space must start another run, not tick it.
void WindowRun::aRunGivesTheFocusBackHoweverItEnds() {
  QFETCH(QString, output);
  QFETCH(bool, uniform);
  QFETCH(int, key);
  QFETCH(std::size_t, boxesOfTheFirstRun);
  start();
  form_->show();
  // Keyboard focus and key clicks need an active window, so the test waits for activation rather
  // than just exposure.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4.5"));
  const QString picture = writeExamplePicture();
  // The uniform row overwrites the example file with a white 3 x 2 picture under the same name, so
  // the names and the proposal stay as in the other rows.
  if (uniform) app_test::WriteUniformBmp24(picture, 3, 2, picture::Rgb{255, 255, 255});
  choosePicture(picture);
  edit("Edit2")->setText(folder_->filePath(output));
  auto* generate = button("GenerateButton");
  generate->setFocus();

  QTest::keyClick(generate, static_cast<Qt::Key>(key));

  QCOMPARE(prompter_.messages.size(), boxesOfTheFirstRun);
  // The focus is back on Generate even when a box was shown in between.
  QCOMPARE(QApplication::focusWidget(), generate);
  QVERIFY(WindowHasItsOwnCursorBack(form_.get()));
  // The key goes to whatever now holds the focus. If the focus had moved to the check box, this
  // Space would tick it, as the check below would show.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  // The second run ends in a box of its own: the question whether to replace
  // the program, the uniform picture again, or the failed save again.
  QCOMPARE(prompter_.messages.size() + prompter_.questions.size(), boxesOfTheFirstRun + 1);
  QVERIFY(!Control<QCheckBox>(form_.get(), "CheckBox1")->isChecked());
  QCOMPARE(QApplication::focusWidget(), generate);
}

void WindowRun::droppingOnePictureFileChoosesIt_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QStringList>("names");  // in the scratch folder, or a URL
  QTest::addColumn<bool>("taken");

  // The form's object name stands for the whole window; any other target is looked up as an edit
  // box.
  const QString form = QStringLiteral("HalfToneForm");
  QTest::newRow("a bitmap on the window") << form << QStringList{"Rose.bmp"} << true;
  QTest::newRow("a bitmap on an edit box") << "Edit3" << QStringList{"Rose.bmp"} << true;
  QTest::newRow("a bitmap on the picture name") << "Edit1" << QStringList{"Rose.bmp"} << true;
  QTest::newRow("a capital extension") << form << QStringList{"ROSE.BMP"} << true;
  QTest::newRow("two pictures") << form << QStringList{"Rose.bmp", "Leaf.bmp"} << false;
  QTest::newRow("two pictures on an edit box")
      << "Edit3" << QStringList{"Rose.bmp", "Leaf.bmp"} << false;
  QTest::newRow("a text file") << form << QStringList{"notes.txt"} << false;
  QTest::newRow("a file without extension") << form << QStringList{"Rose"} << false;
  // folder.bmp is created as a directory in the test body, so this row drops a folder whose name
  // ends like a picture.
  QTest::newRow("a folder named like a picture") << form << QStringList{"folder.bmp"} << false;
  // The colon makes the test body pass this as a URL rather than a local file.
  QTest::newRow("a web address") << form << QStringList{"http://example.com/Rose.bmp"} << false;
}

void WindowRun::droppingOnePictureFileChoosesIt() {
  QFETCH(QString, target);
  QFETCH(QStringList, names);
  QFETCH(bool, taken);
  start();
  // The directory is made before the files so that the exists check below finds it and writes no
  // bitmap in its place.
  QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("folder.bmp")));
  QList<QUrl> urls;
  for (const QString& name : names) {
    if (name.contains(QLatin1Char(':'))) {
      urls.push_back(QUrl(name));
      continue;
    }
    const QString path = folder_->filePath(name);
    // Anything already there, such as the directory, is left as it is. Every other name gets a 160
    // x 120 bitmap, so a taken drop loads with kLoadedSummary.
    if (!QFileInfo::exists(path)) app_test::WriteUniformBmp24(path, 160, 120, {10, 20, 30});
    urls.push_back(QUrl::fromLocalFile(path));
  }
  QWidget* widget = target == QLatin1String("HalfToneForm")
                        ? static_cast<QWidget*>(form_.get())
                        : static_cast<QWidget*>(edit(target.toLatin1().constData()));
  // A drop on an edit box must not insert the file's name or path into it, so Edit3 is compared
  // before and after.
  const QString fieldBefore = edit("Edit3")->text();

  QCOMPARE(DragAndDrop(widget, urls), taken);

  QCOMPARE(edit("Edit3")->text(), fieldBefore);
  if (!taken) {
    QVERIFY(edit("Edit1")->text().isEmpty());
    QVERIFY(edit("Edit2")->text().isEmpty());
    QCOMPARE(status()->text(), QStringLiteral("Load Image"));
    return;
  }
  // Edit1 holds the path in native separators. completeBaseName of "ROSE.BMP" is "ROSE", so the
  // proposal becomes ROSE.nc.
  const QString picture = QDir::toNativeSeparators(folder_->filePath(names.front()));
  QCOMPARE(edit("Edit1")->text(), picture);
  QCOMPARE(edit("Edit2")->text(),
           folder_->filePath(QFileInfo(picture).completeBaseName()) + QStringLiteral(".nc"));
  QCOMPARE(status()->text(), kLoadedSummary);
  // The dialogs next open where a choice in the dialog would have left them.
  QTest::mouseClick(button("PictureButton"), Qt::LeftButton);
  QCOMPARE(prompter_.openDialogs.back().fileName, picture);
  QCOMPARE(prompter_.openDialogs.back().initialFolder, folder_->path() + QLatin1Char('/'));
  QTest::mouseClick(button("NewGCodeButton"), Qt::LeftButton);
  QCOMPARE(prompter_.saveDialogs.back().initialFolder, folder_->path() + QLatin1Char('/'));
}

void WindowRun::aDropDuringARunIsIgnored() {
  start();
  edit("Edit3")->setText(QStringLiteral("3"));
  edit("Edit9")->setText(QStringLiteral("4"));
  const QString white = inFolder("white.bmp");
  app_test::WriteUniformBmp24(white, 2, 2, picture::Rgb{255, 255, 255});
  const QString other = inFolder("other.bmp");
  app_test::WriteUniformBmp24(other, 160, 120, picture::Rgb{10, 20, 30});
  // The white picture makes the run end in a box, and the callback uses that moment to try a drop
  // in the middle of the run.
  choosePicture(white);
  bool takenDuringRun = true;
  prompter_.onMessage = [&](const app_test::ShownMessage&) {
    // The result is only stored here and checked after clickGenerate returns.
    takenDuringRun = DragAndDrop(form_.get(), {QUrl::fromLocalFile(other)});
  };

  clickGenerate();

  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QVERIFY(!takenDuringRun);
  // The refused drop changed nothing: the white picture is still named, and the run finished with
  // its zero count.
  QCOMPARE(edit("Edit1")->text(), white);
  QCOMPARE(status()->text(), QStringLiteral("Finished, 0 Lines of G Code saved."));
  // The same drop after the run is accepted, so the refusal came from the run, not from the file.
  QVERIFY(DragAndDrop(form_.get(), {QUrl::fromLocalFile(other)}));
  QCOMPARE(edit("Edit1")->text(), other);
}

// The program's one argument, as a file manager passes it or as typed in a
// shell, relative to the current folder.
void WindowRun::thePictureGivenAtStartIsTakenAsIfChosen() {
  start();
  app_test::WriteUniformBmp24(inFolder("Rose.bmp"), 160, 120, picture::Rgb{10, 20, 30});
  const QString before = QDir::currentPath();
  // A relative name is resolved against the current folder, so the test moves there for the call.
  QVERIFY(QDir::setCurrent(folder_->path()));
  form_->OpenPicture(QStringLiteral("Rose.bmp"));
  // The folder is restored at once so that the rest of this test, later tests and the removal of
  // the scratch folder are unaffected.
  QDir::setCurrent(before);

  QCOMPARE(edit("Edit1")->text(), QDir::toNativeSeparators(inFolder("Rose.bmp")));
  QCOMPARE(edit("Edit2")->text(), QDir::toNativeSeparators(inFolder("Rose.nc")));
  QCOMPARE(status()->text(), kLoadedSummary);
  // Taking a picture at start opens no dialog, yet the next open dialog shows it as the last
  // choice.
  QVERIFY(prompter_.openDialogs.empty());
  QTest::mouseClick(button("PictureButton"), Qt::LeftButton);
  QCOMPARE(prompter_.openDialogs.back().fileName, QDir::toNativeSeparators(inFolder("Rose.bmp")));

  // A missing absolute path given at start is reported in the status just like a failed choice.
  form_->OpenPicture(inFolder("missing.bmp"));
  QVERIFY(status()->text().startsWith(QStringLiteral("Picture did not load\ncannot open ")));
}

// QTEST_MAIN builds the application object the widgets need and runs the slots. The moc include
// that follows is required because this Q_OBJECT class is declared in this source file.
QTEST_MAIN(WindowRun)
#include "window_run_test.moc"
