// The live parameter check's wiring and the unit switch, driven through the
// window's controls with a 160 x 120 picture loaded.
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/HalfToneUnit.h"
#include "app/RadioGroup.h"
#include "window_test_support.h"

using app_test::Control;
using app_test::FakePrompter;
using app_test::ReadBytes;

namespace {

// The size summary of the example: 160 x 120 pixels, width 100 mm, tool 3,
// tool end 0.2, V angle 30, max depth 2.5, thickness 3.
const QString kExampleSummary =
    QStringLiteral("Dotrelief = 100.00mm W x 75.75mm H. Step per pixel = 0.61mm.");
// A marker put into the status line: every check rewrites the status text, so if the marker is
// still there after an action, no check ran.
const QString kUntouched = QStringLiteral("untouched");

}  // namespace

// Each test function calls start() for a fresh window over the scratch folder, then drives it
// through the fixture's form_, prompter_, edit(), button() and status(); prompter_ answers the
// file and options dialogs from queued answers and records what was asked.
class WindowParameters : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  // Runs before every test function and every data row; a folder that cannot be set up fails that
  // row before the window is started.
  void init();
  // Runs after every row, so each row's start() begins with no window left from the row before.
  void cleanup();

  void checkRunsOnlyForItsSixFieldsAndTheSideChoice_data();
  void checkRunsOnlyForItsSixFieldsAndTheSideChoice();
  void settingAnEqualTextRunsNothing();
  void statusAndButtonFollowTheFirstBrokenRule_data();
  void statusAndButtonFollowTheFirstBrokenRule();
  void withoutAPictureEveryCheckSaysLoadImage();
  void trueToneAndDotsChangeWhatTheCheckSeesAndAreKept();
  void theOptionsDialogRefusesWhatTheControllerCannotTake_data();
  void theOptionsDialogRefusesWhatTheControllerCannotTake();
  void spindleAndApproachAreKeptAndTheApproachFollowsTheUnits();
  void whatNoControllerRunsIsRefusedAsItIsTyped();

  void switchingToInchesConvertsTheFieldsAndRelabels();
  void switchingBackAndForthDrifts_data();
  void switchingBackAndForthDrifts();
  void switchingWithoutChangedCheckedFieldsRunsNoCheck();
  void choosingTheSelectedUnitAgainConvertsNothing();
  void restoredUnitDecidesWhatTheFirstSwitchConverts_data();
  void restoredUnitDecidesWhatTheFirstSwitchConverts();

 private:
  // The summary it checks by default holds only for the window's default fields; a caller whose
  // restored options change the step passes its own summary.
  void loadExamplePicture(const QString& summary = kExampleSummary);
  // Looked up by object name each time, because start() builds a new window and the old pointer
  // would not survive it.
  QPushButton* generate() const { return Control<QPushButton>(form_.get(), "GenerateButton"); }
  // Clicks the item's round button, as a user would.
  void chooseUnit(int index) const {
    // Item 0 is millimetres and item 1 inches, as the relabelling tests below show; the click
    // lands 6 px from the left at mid height.
    QRadioButton* item = Control<app::RadioGroup>(form_.get(), "RadioGroup1")->item(index);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
  }
};

void WindowParameters::init() { QVERIFY(setUpWindowFolder()); }

void WindowParameters::cleanup() { tearDownWindow(); }

// The picture is written into the scratch folder and its path is queued before the click, because
// the Picture button asks prompter_ for a file and takes the first queued answer.
void WindowParameters::loadExamplePicture(const QString& summary) {
  const QString picture = folder_->filePath(QStringLiteral("example.bmp"));
  app_test::WriteUniformBmp24(picture, 160, 120, picture::Rgb{90, 90, 90});
  prompter_.openAnswers.push_back(picture);
  QTest::mouseClick(Control<QPushButton>(form_.get(), "PictureButton"), Qt::LeftButton);
  // Loading a picture runs the check itself, so the status already holds the size summary here:
  // (100 - 3) / 160 = 0.61 mm per pixel and 3 + 120 x 0.606 = 75.75 mm high.
  QCOMPARE(status()->text(), summary);
}

// Each row's tag is a control's object name; the test function finds the control with
// currentDataTag(), so a tag that names no control breaks the row.
void WindowParameters::checkRunsOnlyForItsSixFieldsAndTheSideChoice_data() {
  QTest::addColumn<bool>("runsCheck");
  for (const char* name :
       {"Edit3", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13", "RadioButton2", "CheckBox2"}) {
    QTest::newRow(name) << true;
  }
  // RadioButton1 is selected at start, so clicking it is no change; it shows that only a change of
  // the side choice runs the check.
  for (const char* name : {"Edit1", "Edit2", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8",
                           "CheckBox1", "RadioButton1"}) {
    QTest::newRow(name) << false;
  }
}

void WindowParameters::checkRunsOnlyForItsSixFieldsAndTheSideChoice() {
  QFETCH(bool, runsCheck);
  start();
  loadExamplePicture();
  status()->setText(kUntouched);

  // The row tag doubles as the object name to look up.
  QWidget* control = Control<QWidget>(form_.get(), QTest::currentDataTag());
  if (auto* field = qobject_cast<QLineEdit*>(control)) {
    // Appending a 0 always changes the field's text; a field that runs the check then overwrites
    // the marker.
    QTest::keyClicks(field, QStringLiteral("0"));
  } else {
    // RadioButton1 is already selected, so clicking it changes nothing.
    QTest::mouseClick(control, Qt::LeftButton);
  }
  // The check ran exactly when the status no longer reads the marker.
  QCOMPARE(status()->text() != kUntouched, runsCheck);
}

void WindowParameters::settingAnEqualTextRunsNothing() {
  start();
  loadExamplePicture();
  status()->setText(kUntouched);
  // The default tool diameter text is "3.0", so this is no change of text and runs nothing.
  edit("Edit3")->setText(QStringLiteral("3.0"));
  QCOMPARE(status()->text(), kUntouched);
  // "3" is a different text with the same value; the check runs again and restores the example
  // summary.
  edit("Edit3")->setText(QStringLiteral("3"));
  QCOMPARE(status()->text(), kExampleSummary);
}

void WindowParameters::statusAndButtonFollowTheFirstBrokenRule_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("status");
  QTest::addColumn<bool>("generateEnabled");

  // Each row changes one control and expects the first broken rule's message, or the summary when
  // none breaks, and the matching state of Generate.
  QTest::newRow("all rules hold") << "Edit9"
                                  << "100.0" << kExampleSummary << true;
  // Equal to the tool diameter of 3 is refused as well: the tool end must be narrower.
  QTest::newRow("tool end as wide as the tool")
      << "Edit13"
      << "3.0"
      << "Tool End Larger Diameter than Tool Diameter" << false;
  // The rule's message comes first; the field's reading follows it on a second line.
  QTest::newRow("no V angle") << "Edit12"
                              << "x"
                              << "Tool Vee angle too small.\nV Tool included angle \"x\" holds no "
                                 "number: read as 30."
                              << false;
  // 1000 mm over 160 pixels is 6.24 mm per pixel with the 3 mm tool taken off, far coarser than
  // the tool can cut.
  QTest::newRow("picture too large for the tool")
      << "Edit9"
      << "1000"
      << "Either image too low resolution or machined picture too large." << false;
  // The example's classic full plunge is 1.806 mm, so 1 mm of cut cannot reach it.
  QTest::newRow("max depth below the full plunge")
      << "Edit11"
      << "1"
      << "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth."
      << false;
  // Edit10 is the work thickness; 2.5 equals the default max depth of 2.5 and is refused.
  QTest::newRow("max depth equal to the thickness")
      << "Edit10"
      << "2.5"
      << "Max depth of Cut' larger than 'Work Thickness'." << false;
  // Height specified: step 97 / 120, full plunge depth about 2.66 > 2.5.
  QTest::newRow("height specified")
      << "RadioButton2"
      << ""
      << "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth."
      << false;
}

void WindowParameters::statusAndButtonFollowTheFirstBrokenRule() {
  QFETCH(QString, control);
  QFETCH(QString, text);
  QFETCH(QString, status);
  QFETCH(bool, generateEnabled);
  start();
  loadExamplePicture();
  // Generate is set to the opposite of the expected state first, so the compare proves the check
  // set it rather than left it.
  generate()->setEnabled(!generateEnabled);

  QWidget* widget = Control<QWidget>(form_.get(), qPrintable(control));
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    field->setText(text);
  } else {
    // The side choice is a radio button, so it is clicked rather than typed into.
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  QCOMPARE(this->status()->text(), status);
  QCOMPARE(generate()->isEnabled(), generateEnabled);
}

void WindowParameters::withoutAPictureEveryCheckSaysLoadImage() {
  start();
  // Enabled by hand first, so the compare below shows the check turned it off.
  generate()->setEnabled(true);
  status()->setText(kUntouched);
  edit("Edit3")->setText(QStringLiteral("3"));
  QCOMPARE(status()->text(), QStringLiteral("Load Image"));
  QVERIFY(!generate()->isEnabled());
}

void WindowParameters::trueToneAndDotsChangeWhatTheCheckSeesAndAreKept() {
  start();
  loadExamplePicture();
  // The classic full plunge of the example is 1.806, the true-tone one 1.227.
  edit("Edit11")->setText(QStringLiteral("1.5"));
  QCOMPARE(status()->text(), QStringLiteral("Either 'Max depth of Cut' too small or 'Vee Angle' "
                                            "too small for full plunge depth."));
  // Ticking CheckBox2 switches to the true-tone law; the check runs again and now passes.
  QTest::mouseClick(Control<QCheckBox>(form_.get(), "CheckBox2"), Qt::LeftButton);
  QCOMPARE(status()->text(), kExampleSummary);

  // 200 dots across the 160 x 120 picture: 200 x 150 dots of 0.485 mm.
  prompter_.optionsAnswers.push_back(app_test::OptionsAnswer({{"Dots", QStringLiteral("200")}}));
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  QCOMPARE(prompter_.optionsOpened.size(), std::size_t{1});
  // The dialog opens with Dots empty, and an empty Dots is accepted below, so the step then comes
  // from the pixels.
  QCOMPARE(prompter_.optionsOpened.front().text("Dots"), QString());
  const QString dotsSummary =
      QStringLiteral("Dotrelief = 100.00mm W x 75.75mm H. Step per pixel = 0.48mm.");
  // Only the step changes: (100 - 3) / 200 = 0.485 mm, shown as 0.48; width and height keep the
  // picture's 160 x 120 proportion.
  QCOMPARE(status()->text(), dotsSummary);
  // The dialog refuses what the job cannot take.
  QVERIFY(!prompter_.optionsProblem(app_test::OptionsAnswer({{"Dots", QStringLiteral("70000")}}))
               .isEmpty());
  QVERIFY(!prompter_.optionsProblem(app_test::OptionsAnswer({{"Dots", QStringLiteral("2.5")}}))
               .isEmpty());
  QCOMPARE(prompter_.optionsProblem(app_test::OptionsAnswer({{"Dots", QStringLiteral("65535")}})),
           QStringLiteral("Too many dots for this picture."));
  QCOMPARE(prompter_.optionsProblem(app_test::OptionsAnswer({{"Dots", QString()}})), QString());

  // Kept in Data.ini's own section for options, and restored.
  form_->close();
  // The file uses CRLF line endings; ToneLaw=1 records the ticked true-tone box.
  QVERIFY(ReadBytes(settingsPath_).contains("[Options]\r\nToneLaw=1\r\nDots=200\r\n"));
  start();
  QVERIFY(Control<QCheckBox>(form_.get(), "CheckBox2")->isChecked());
  // A fresh window that reloads the same picture shows the 0.48 mm step only if Dots=200 was
  // restored.
  loadExamplePicture(dotsSummary);
}

// A row's problem is the dialog's refusal text, or empty when the answer is accepted.
void WindowParameters::theOptionsDialogRefusesWhatTheControllerCannotTake_data() {
  QTest::addColumn<bool>("spindle");
  QTest::addColumn<QString>("rpm");
  QTest::addColumn<QString>("dwell");
  QTest::addColumn<QString>("approach");
  QTest::addColumn<QString>("problem");
  const QString ok;
  const QString speed = QStringLiteral("Spindle speed: a whole number from 1 to 100000.");
  const QString wait = QStringLiteral("Wait: seconds from 0 to 60.");
  const QString length = QStringLiteral("Approach: a length, or empty for none.");
  const QString range =
      QStringLiteral("Approach height must be at least 0 and below the clearance.");
  QTest::newRow("defaults") << false << "18000"
                            << "3"
                            << "" << ok;
  QTest::newRow("spindle on") << true << "100000"
                              << "60"
                              << "" << ok;
  QTest::newRow("no dwell") << true << "1"
                            << "0"
                            << "" << ok;
  QTest::newRow("speed 0") << true << "0"
                           << "3"
                           << "" << speed;
  QTest::newRow("speed too high") << true << "100001"
                                  << "3"
                                  << "" << speed;
  QTest::newRow("speed not whole") << true << "1.5"
                                   << "3"
                                   << "" << speed;
  // With the spindle off, speed 0 and a dwell of "x" pass: speed and wait are checked only while
  // the spindle is on.
  QTest::newRow("speed unused while off") << false << "0"
                                          << "x"
                                          << "" << ok;
  QTest::newRow("dwell over a minute") << true << "18000"
                                       << "60.01"
                                       << "" << wait;
  QTest::newRow("dwell negative") << true << "18000"
                                  << "-1"
                                  << "" << wait;
  // The default clearance is 1 mm, so the approach height must lie in [0, 1): 0 and 0.99 pass, 1
  // and -0.1 do not.
  QTest::newRow("approach at the work") << false << "18000"
                                        << "3"
                                        << "0" << ok;
  QTest::newRow("approach under the clearance") << false << "18000"
                                                << "3"
                                                << "0.99" << ok;
  QTest::newRow("approach at the clearance") << false << "18000"
                                             << "3"
                                             << "1" << range;
  QTest::newRow("approach below the work") << false << "18000"
                                           << "3"
                                           << "-0.1" << range;
  // "1e-1" is refused as no length at all, not read as 0.1.
  QTest::newRow("approach not a length") << false << "18000"
                                         << "3"
                                         << "1e-1" << length;
}

void WindowParameters::theOptionsDialogRefusesWhatTheControllerCannotTake() {
  QFETCH(bool, spindle);
  QFETCH(QString, rpm);
  QFETCH(QString, dwell);
  QFETCH(QString, approach);
  QFETCH(QString, problem);
  start();
  loadExamplePicture();
  app::OptionsTexts answer;
  // The Spindle switch travels as the text "1" or "0" in the options answers.
  answer["Spindle"] = QString::fromLatin1(spindle ? "1" : "0");
  answer["SpindleRPM"] = rpm;
  answer["Dwell"] = dwell;
  answer["Approach"] = approach;
  prompter_.optionsAnswers.push_back(answer);
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  // optionsProblem asks the dialog's validation of this answer directly, giving the same text the
  // row expects.
  QCOMPARE(prompter_.optionsProblem(answer), problem);

  // A refused answer changes nothing: the dialog opens again as it was.
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  const app::OptionsTexts reopened = prompter_.optionsOpened.back();
  // A refused answer leaves the spindle off and the approach empty, the values the window had
  // before.
  QCOMPARE(reopened.on("Spindle"), problem.isEmpty() && spindle);
  QCOMPARE(reopened.text("Approach"), problem.isEmpty() ? approach : QString());
  // Accepting or refusing options does not disturb the size check.
  QCOMPARE(status()->text(), kExampleSummary);
}

void WindowParameters::spindleAndApproachAreKeptAndTheApproachFollowsTheUnits() {
  start();
  loadExamplePicture();
  // Nothing is queued for the dialog, so this opening only records the values it was shown.
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);  // cancelled
  const app::OptionsTexts first = prompter_.optionsOpened.front();
  QCOMPARE(first.on("Spindle"), false);
  QCOMPARE(first.text("SpindleRPM"), QStringLiteral("18000"));
  QCOMPARE(first.text("Dwell"), QStringLiteral("3"));
  QCOMPARE(first.text("Approach"), QString());
  QCOMPARE(first.lengthUnit, QStringLiteral("mm"));

  app::OptionsTexts answer = first;
  answer["Spindle"] = QStringLiteral("1");
  answer["SpindleRPM"] = QStringLiteral("24000");
  answer["Dwell"] = QStringLiteral("1.25");
  answer["Approach"] = QStringLiteral("0.5");
  prompter_.optionsAnswers.push_back(answer);
  // This answer is queued, so the dialog accepts it and the window keeps it.
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  QCOMPARE(status()->text(), kExampleSummary);

  // The clearance lowered below the approach height: no run until one of
  // them changes.
  edit("Edit8")->setText(QStringLiteral("0.5"));
  QCOMPARE(status()->text(),
           QStringLiteral("Approach height must be at least 0 and below the clearance."));
  QVERIFY(!generate()->isEnabled());
  // Putting the clearance back above the approach runs the check again and clears the refusal.
  edit("Edit8")->setText(QStringLiteral("1"));
  QCOMPARE(status()->text(), kExampleSummary);

  // In inches the height is converted like the fields.
  chooseUnit(1);
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  // 0.5 mm / 25.4 = 0.019685 in, shown to four decimals as 0.0197.
  QCOMPARE(prompter_.optionsOpened.back().text("Approach"), QStringLiteral("0.0197"));
  QCOMPARE(prompter_.optionsOpened.back().lengthUnit, QStringLiteral("in"));
  chooseUnit(0);

  // Kept in Data.ini's own section, with HalfTone's fourteen keys alone in
  // theirs, and restored.
  form_->close();
  const QByteArray saved = ReadBytes(settingsPath_);
  // Switching back to millimetres converted 0.0197 in back to 0.50038 mm, so the rounding drift is
  // what gets saved as 0.5004; Dots is empty because no dots were chosen here.
  QVERIFY(saved.endsWith(
      "Units=0\r\n[Options]\r\nToneLaw=0\r\nDots=\r\nSpindle=1\r\nSpindleRPM=24000\r\n"
      "Dwell=1.25\r\nApproach=0.5004\r\n"));
  start();
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  const app::OptionsTexts restored = prompter_.optionsOpened.back();
  QCOMPARE(restored.on("Spindle"), true);
  QCOMPARE(restored.text("SpindleRPM"), QStringLiteral("24000"));
  QCOMPARE(restored.text("Dwell"), QStringLiteral("1.25"));
  QCOMPARE(restored.text("Approach"), QStringLiteral("0.5004"));
}

void WindowParameters::whatNoControllerRunsIsRefusedAsItIsTyped() {
  start();
  loadExamplePicture();
  // A negative clearance is refused as the clearance is typed, before any program is generated.
  edit("Edit8")->setText(QStringLiteral("-5"));
  QCOMPARE(status()->text(), QStringLiteral("Clearance from Work must be above 0."));
  QVERIFY(!generate()->isEnabled());
  edit("Edit8")->setText(QStringLiteral("1"));
  QCOMPARE(status()->text(), kExampleSummary);
  QVERIFY(generate()->isEnabled());
  edit("Edit4")->setText(QStringLiteral("0"));
  QCOMPARE(status()->text(), QStringLiteral("Plunge Feedrate must be above 0."));
  edit("Edit4")->setText(QStringLiteral("200"));
  // -1e300 would need more than 8 digits as a coordinate, so the check refuses it.
  edit("Edit7")->setText(QStringLiteral("-1e300"));
  QCOMPARE(status()->text(),
           QStringLiteral(
               "Picture position or size too large: a coordinate would need more than 8 digits."));
  edit("Edit7")->setText(QStringLiteral("0"));
  QCOMPARE(status()->text(), kExampleSummary);
}

void WindowParameters::switchingToInchesConvertsTheFieldsAndRelabels() {
  start();
  loadExamplePicture();
  chooseUnit(1);

  // Each length is divided by 25.4 and shown to four decimals: 100 gives 3.9370, 3 gives 0.1181,
  // 0.2 gives 0.0079; the V angle of 30 stays as it is.
  QCOMPARE(edit("Edit9")->text(), QStringLiteral("3.9370"));
  QCOMPARE(edit("Edit3")->text(), QStringLiteral("0.1181"));
  QCOMPARE(edit("Edit13")->text(), QStringLiteral("0.0079"));
  QCOMPARE(edit("Edit11")->text(), QStringLiteral("0.0984"));
  QCOMPARE(edit("Edit10")->text(), QStringLiteral("0.1181"));
  QCOMPARE(edit("Edit4")->text(), QStringLiteral("7.8740"));
  QCOMPARE(edit("Edit8")->text(), QStringLiteral("0.0394"));
  QCOMPARE(edit("Edit12")->text(), QStringLiteral("30"));
  // The summary follows in inches: 75.75 / 25.4 = 2.98 in high, and the step 0.606 / 25.4 rounds
  // to 0.02 in.
  QCOMPARE(status()->text(),
           QStringLiteral("Dotrelief = 3.94in W x 2.98in H. Step per pixel = 0.02in."));
  QVERIFY(generate()->isEnabled());

  // Labels and captions pair up by index; the angle's two labels carry no unit.
  const char* const labels[] = {"Label11", "Label4", "Label15", "Label5",  "Label6",  "Label7",
                                "Label8",  "Label9", "Label12", "Label10", "Label13", "Label14"};
  const char* const captions[] = {"Tool Diameter (in)",         "Plunge Feedrate (in/min)",
                                  "Diameter of Tool End (in)",  "Picture Bottom Left X (in)",
                                  "Picture Bottom Left Y (in)", "Work Z (in)",
                                  "Clearance from Work (in)",   "Work Thickness (in)",
                                  "Max Depth of Cut (in)",      "Dimension (in)",
                                  "V Tool included angle",      "Degrees"};
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    QCOMPARE(Control<QLabel>(form_.get(), labels[i])->text(), QLatin1String(captions[i]));
  }
}

// Each row gives the field's text, its inch text after one switch, and its millimetre text after
// switching back.
void WindowParameters::switchingBackAndForthDrifts_data() {
  QTest::addColumn<QString>("millimetres");
  QTest::addColumn<QString>("inches");
  QTest::addColumn<QString>("back");
  // 0.2 becomes 0.0079 in, and 0.0079 x 25.4 = 0.20066 comes back as 0.2007.
  QTest::newRow("0.2") << "0.2"
                       << "0.0079"
                       << "0.2007";
  QTest::newRow("3") << "3"
                     << "0.1181"
                     << "2.9997";
  QTest::newRow("2.5") << "2.5"
                       << "0.0984"
                       << "2.4994";
  QTest::newRow("100") << "100"
                       << "3.9370"
                       << "99.9998";
  QTest::newRow("200") << "200"
                       << "7.8740"
                       << "199.9996";
  QTest::newRow("0") << "0"
                     << "0.0000"
                     << "0.0000";
  // A text with no number, and an empty one, convert as 3 mm would: 0.1181 in, then 2.9997 mm.
  QTest::newRow("not a number counts as 3") << "abc"
                                            << "0.1181"
                                            << "2.9997";
  QTest::newRow("empty counts as 3") << ""
                                     << "0.1181"
                                     << "2.9997";
}

// No picture is loaded; only the field's text through both switches is checked.
void WindowParameters::switchingBackAndForthDrifts() {
  QFETCH(QString, millimetres);
  QFETCH(QString, inches);
  QFETCH(QString, back);
  start();
  edit("Edit5")->setText(millimetres);
  chooseUnit(1);
  QCOMPARE(edit("Edit5")->text(), inches);
  chooseUnit(0);
  QCOMPARE(edit("Edit5")->text(), back);
}

void WindowParameters::switchingWithoutChangedCheckedFieldsRunsNoCheck() {
  start();
  loadExamplePicture();
  // "0.0000" converts to the same text "0.0000", so none of the checked fields changes when the
  // unit switches.
  for (const char* name : {"Edit3", "Edit13", "Edit10", "Edit11", "Edit9"}) {
    edit(name)->setText(QStringLiteral("0.0000"));
  }
  status()->setText(kUntouched);
  chooseUnit(1);
  // The unchecked feed field still converts and the labels still change, yet no check ran.
  QCOMPARE(status()->text(), kUntouched);
  QCOMPARE(edit("Edit4")->text(), QStringLiteral("7.8740"));
  QCOMPARE(Control<QLabel>(form_.get(), "Label11")->text(), QStringLiteral("Tool Diameter (in)"));
}

void WindowParameters::choosingTheSelectedUnitAgainConvertsNothing() {
  start();
  // Millimetres is the unit at start, so choosing it again leaves the default texts "3.0" and
  // "200" as they were.
  chooseUnit(0);
  QCOMPARE(edit("Edit3")->text(), QStringLiteral("3.0"));
  QCOMPARE(edit("Edit4")->text(), QStringLiteral("200"));
}

// A stored unit of -3 is neither choice; the rows expect it to behave like inches, since choosing
// inches then converts nothing and choosing millimetres converts 3 in to 76.2 mm.
void WindowParameters::restoredUnitDecidesWhatTheFirstSwitchConverts_data() {
  QTest::addColumn<int>("storedUnits");
  QTest::addColumn<int>("chosenItem");
  QTest::addColumn<QString>("toolDiameter");
  QTest::newRow("inches to millimetres") << 1 << 0 << "76.2000";
  QTest::newRow("no unit to inches converts nothing") << -3 << 1 << "3";
  QTest::newRow("no unit to millimetres converts from inches") << -3 << 0 << "76.2000";
}

void WindowParameters::restoredUnitDecidesWhatTheFirstSwitchConverts() {
  QFETCH(int, storedUnits);
  QFETCH(int, chosenItem);
  QFETCH(QString, toolDiameter);
  // Written before start() so the new window reads it; the tool diameter then shows the stored
  // "3", not the default "3.0".
  app_test::WriteBytes(
      folder_->filePath(QStringLiteral("Data.ini")),
      "[HalfTone]\r\ntoolD=3\r\nUnits=" + QByteArray::number(storedUnits) + "\r\n");
  start();
  QCOMPARE(edit("Edit3")->text(), QStringLiteral("3"));
  chooseUnit(chosenItem);
  QCOMPARE(edit("Edit3")->text(), toolDiameter);
  QCOMPARE(Control<QLabel>(form_.get(), "Label11")->text(),
           chosenItem == 0 ? QStringLiteral("Tool Diameter (mm)")
                           : QStringLiteral("Tool Diameter (in)"));
}

// The moc include is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(WindowParameters)
#include "window_parameters_test.moc"
