// Start-up, the controls, the settings file, help, closing and the error box.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/HalfToneUnit.h"
#include "app/RadioGroup.h"
#include "app/SettingsFile.h"
#include "settings/ini_file.h"
#include "window_test_support.h"

using app_test::Control;
using app_test::FakePrompter;
using app_test::ReadBytes;
using app_test::WriteBytes;

namespace {

// The settings file that the program writes from the window as first built
// from no settings file.
const QByteArray kFirstRunFile =
    "[HalfTone]\r\ntoolD=3.0\r\nfeedrate=200\r\nPicX=0\r\nPicY=0\r\nWorkZ=0\r\n"
    "FullBrightnessClearance=1\r\nSize=100\r\nWorkThickness=3.0\r\nMaxDepthofCut=2.5\r\n"
    "VAngle=30\r\ntoolendD=0.2\r\nWidth=1\r\nInvertColours=0\r\nUnits=0\r\n";

// The three keys whose file defaults differ from the design texts, set back
// to the design texts.
const QByteArray kDesignTexts = "[HalfTone]\r\ntoolD=3\r\nWorkThickness=2.5\r\nMaxDepthofCut=2\r\n";

}  // namespace

// Test class that QTest drives: each private slot is one test. A slot ending in _data fills the
// rows for the slot of the same name. The shared fixture provides form_, prompter_, settingsPath_,
// folder_ and start(), and the prompter records every message box instead of showing it.
class WindowStartup : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  // QTest runs this before every test function and before each data row, so each row gets a fresh
  // folder and a new window.
  void init();
  // QTest runs this after every test function and after each data row, so no window or settings
  // file carries over into the next row.
  void cleanup();

  // Layout checks. Each row tag is a control's object name, and the tests look the control up by
  // that tag.
  void controlsHaveTheirNamesPlacesAndCaptions_data();
  void controlsHaveTheirNamesPlacesAndCaptions();
  void labelsShowTheirWholeCaptionBesideTheirField_data();
  void labelsShowTheirWholeCaptionBesideTheirField();
  void windowHasItsCaptionSizeAndFirstFocus();
  void windowHasTheProgramsIcon();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void tabVisitsTheControlsInOrderAndHelpLeadsToMaxDepth();

  // Settings-file checks. Each test writes, or leaves absent, the file at settingsPath_ before
  // start() reads it, and reads the bytes back after closing.
  void firstStartShowsTheFileDefaultsAndLoadImage();
  void restoresTheStoredSettings_data();
  void restoresTheStoredSettings();
  void closingSavesTheFourteenKeysInOrder_data();
  void closingSavesTheFourteenKeysInOrder();
  void otherSectionsAndKeysSurviveARun();
  void optionValuesNotTakenAreSaidAndKeptUnlessChanged();
  void aReadOnlySettingsFileIsReportedAndKept();
  void aSettingsFileThatIsNotReadIsSaidAtStartAndAtCloseAndKept_data();
  void aSettingsFileThatIsNotReadIsSaidAtStartAndAtCloseAndKept();
  void settingsFolderIsCreatedOnFirstClose();
  void settingsLiveBesideTheProgramUnlessItsFolderIsUnusable();

  // Help-box and error-text checks. The error-text test calls app::WithFullStop directly and never
  // builds a window.
  void helpShowsTheElevenPiecesAndChangesNothing();
  void errorBoxAppendsAFullStopAfterLetters_data();
  void errorBoxAppendsAFullStopAfterLetters();
};

// QVERIFY returns from init on failure, and QTest then skips the test function for that row.
void WindowStartup::init() { QVERIFY(setUpWindowFolder()); }

// Runs even when the row failed, so a window left open by a failed comparison is still torn down.
void WindowStartup::cleanup() { tearDownWindow(); }

// Geometry is relative to the parent widget. The last three rows sit inside GroupBox1, so their
// rectangles are measured from the group box, not from the form.
void WindowStartup::controlsHaveTheirNamesPlacesAndCaptions_data() {
  QTest::addColumn<QString>("className");
  QTest::addColumn<QString>("parentName");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");

  const QString form = QStringLiteral("HalfToneForm");
  const QString group = QStringLiteral("GroupBox1");
  QTest::newRow("Edit1") << "QLineEdit" << form << QRect(16, 32, 465, 21) << "";
  QTest::newRow("PictureButton") << "QPushButton" << form << QRect(504, 30, 75, 25) << "Browse";
  QTest::newRow("Edit2") << "QLineEdit" << form << QRect(16, 80, 465, 21) << "";
  QTest::newRow("NewGCodeButton") << "QPushButton" << form << QRect(504, 78, 75, 25) << "Browse";
  QTest::newRow("Bevel1") << "QFrame" << form << QRect(16, 144, 561, 2) << "";
  QTest::newRow("Edit3") << "QLineEdit" << form << QRect(112, 160, 161, 21) << "3.0";
  QTest::newRow("Edit4") << "QLineEdit" << form << QRect(416, 160, 161, 21) << "200";
  QTest::newRow("Edit12") << "QLineEdit" << form << QRect(112, 192, 89, 21) << "30";
  QTest::newRow("Edit13") << "QLineEdit" << form << QRect(416, 192, 161, 21) << "0.2";
  QTest::newRow("Edit5") << "QLineEdit" << form << QRect(112, 240, 161, 21) << "0";
  QTest::newRow("Edit6") << "QLineEdit" << form << QRect(416, 240, 161, 21) << "0";
  QTest::newRow("Edit7") << "QLineEdit" << form << QRect(112, 272, 161, 21) << "0";
  QTest::newRow("Edit8") << "QLineEdit" << form << QRect(416, 272, 161, 21) << "1";
  QTest::newRow("Edit10") << "QLineEdit" << form << QRect(112, 304, 161, 21) << "3.0";
  QTest::newRow("RadioGroup1") << "app::RadioGroup" << form << QRect(416, 296, 161, 65)
                               << " Units ";
  QTest::newRow("CheckBox1") << "QCheckBox" << form << QRect(296, 320, 97, 17) << "Invert Colours";
  QTest::newRow("CheckBox2") << "QCheckBox" << form << QRect(296, 344, 97, 17) << "True tone";
  QTest::newRow("PreviewButton") << "QPushButton" << form << QRect(258, 472, 75, 25) << "Preview";
  QTest::newRow("OptionsButton") << "QPushButton" << form << QRect(372, 472, 89, 25)
                                 << "Options...";
  QTest::newRow("Edit11") << "QLineEdit" << form << QRect(112, 336, 161, 21) << "2.5";
  QTest::newRow("GroupBox1") << "QGroupBox" << form << QRect(16, 368, 561, 81) << " Picture Size ";
  QTest::newRow("GenerateButton") << "QPushButton" << form << QRect(16, 472, 89, 25)
                                  << "Generate Path";
  QTest::newRow("CloseButton") << "QPushButton" << form << QRect(144, 472, 75, 25) << "Close";
  QTest::newRow("HelpButton") << "QPushButton" << form << QRect(504, 472, 75, 25) << "Help";
  QTest::newRow("RadioButton1") << "QRadioButton" << group << QRect(24, 24, 113, 17)
                                << "Width Specified";
  QTest::newRow("RadioButton2") << "QRadioButton" << group << QRect(24, 48, 113, 17)
                                << "Height Specified";
  QTest::newRow("Edit9") << "QLineEdit" << group << QRect(200, 48, 121, 21) << "100";
}

// The row's data tag doubles as the object name, so renaming a control without renaming its row
// makes Control() fail to find it.
void WindowStartup::controlsHaveTheirNamesPlacesAndCaptions() {
  QFETCH(QString, className);
  QFETCH(QString, parentName);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  start();

  const QWidget* control = Control<QWidget>(form_.get(), QTest::currentDataTag());
  QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
  QCOMPARE(control->parentWidget()->objectName(), parentName);
  QCOMPARE(control->geometry(), geometry);
  // The casts are tried in turn and a later match overwrites an earlier one. A control of none of
  // these kinds, such as the Bevel1 frame, compares an empty caption.
  QString shown;
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) shown = edit->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) shown = button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(control)) shown = box->title();
  QCOMPARE(shown, caption);
}

// design is the designer's layout box. rightAligned says which edge of it the label keeps. wraps
// says the label was laid out over two or more lines from the start.
void WindowStartup::labelsShowTheirWholeCaptionBesideTheirField_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("rightAligned");
  QTest::addColumn<bool>("wraps");    // by design; a right-aligned one may still need to
  QTest::addColumn<QRect>("design");  // the box of the layout

  QTest::newRow("Label1") << "Picture Filename" << false << false << QRect(16, 16, 78, 13);
  QTest::newRow("Label2") << "New G Code File" << false << false << QRect(16, 64, 80, 13);
  QTest::newRow("Label11") << "Tool Diameter (mm)" << true << false << QRect(16, 164, 90, 13);
  QTest::newRow("Label4") << "Plunge Feedrate (mm/min)" << true << true << QRect(320, 156, 88, 37);
  QTest::newRow("Label13") << "V Tool included angle" << true << true << QRect(16, 188, 86, 33);
  QTest::newRow("Label14") << "Degrees" << false << false << QRect(208, 196, 40, 13);
  QTest::newRow("Label15") << "Diameter of Tool End (mm)" << true << false
                           << QRect(272, 196, 136, 13);
  QTest::newRow("Label5") << "Picture Bottom Left X (mm)" << true << true << QRect(32, 236, 73, 25);
  QTest::newRow("Label6") << "Picture Bottom Left Y (mm)" << true << true
                          << QRect(336, 236, 73, 25);
  QTest::newRow("Label7") << "Work Z (mm)" << true << false << QRect(16, 276, 90, 13);
  QTest::newRow("Label8") << "Clearance from Work (mm)" << true << true << QRect(320, 268, 89, 29);
  QTest::newRow("Label9") << "Work Thickness (mm)" << true << true << QRect(24, 300, 81, 29);
  QTest::newRow("Label12") << "Max Depth of Cut (mm)" << true << true << QRect(32, 332, 74, 29);
  QTest::newRow("Label10") << "Dimension (mm)" << false << false << QRect(200, 24, 49, 13);
}

// The label may be widened or heightened to fit its font, but it must stay anchored to its field
// and show every character of the caption.
void WindowStartup::labelsShowTheirWholeCaptionBesideTheirField() {
  QFETCH(QString, caption);
  QFETCH(bool, rightAligned);
  QFETCH(bool, wraps);
  QFETCH(QRect, design);
  start();

  const QLabel* label = Control<QLabel>(form_.get(), QTest::currentDataTag());
  QCOMPARE(label->text(), caption);
  const QRect box = label->geometry();
  // The caption stays beside its field and never reaches past the left
  // margin that its column keeps.
  QCOMPARE(rightAligned ? box.x() + box.width() : box.x(),
           rightAligned ? design.x() + design.width() : design.x());
  // For a right-aligned label the right edge is fixed, so this bounds how far the box may grow
  // leftwards. For a left-aligned label it repeats the anchor check.
  QVERIFY2(box.x() >= design.x(), qPrintable(QStringLiteral("left edge %1").arg(box.x())));
  const QFontMetrics metrics(label->font());
  // This case covers a label designed as one line that now word-wraps because the font is wider.
  // Its box is centred vertically on the line it would have taken, instead of keeping the designed
  // top.
  if (rightAligned && !wraps && label->wordWrap()) {
    // Too wide for one line: two lines, centred on the line it would take.
    const int line = std::max(design.height(), metrics.height());
    // Doubled coordinates avoid halving odd heights. Example: Label11 has y 164 and height 13.
    // With a font height of 15, line is 15 and the target is 2·164+15 = 343. A 30-pixel box passes
    // at y 156 (342) or 157 (344).
    QVERIFY(std::abs(2 * box.y() + box.height() - (2 * design.y() + line)) <= 1);
  } else {
    // Left-aligned labels, designed wrapping labels and labels that stay on one line all keep the
    // designed top edge.
    QCOMPARE(box.y(), design.y());
  }
  // Nothing of the caption is cut off.
  if (label->wordWrap()) {
    // A wrapping label is checked against the height Qt needs to lay out the caption at its actual
    // width. An unwrapped label is checked against the single-line advance and font height.
    QVERIFY(box.height() >= label->heightForWidth(box.width()));
  } else {
    QVERIFY(box.width() >= metrics.horizontalAdvance(caption));
    QVERIFY(box.height() >= metrics.height());
  }
}

// Checks the fixed window size, the status label's position, and which control has focus first.
void WindowStartup::windowHasItsCaptionSizeAndFirstFocus() {
  start();
  QCOMPARE(form_->windowTitle(), QStringLiteral("Dotrelief Toolpath Generation Program"));
  QCOMPARE(form_->size(), QSize(600, 520));
  QCOMPARE(Control<QLabel>(form_.get(), "Label3")->pos(), QPoint(16, 112));
  form_->show();
  // focusWidget() reports the focused widget only once the window is active, so the test waits for
  // activation before checking that Edit1 has focus.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QCOMPARE(QApplication::focusWidget(), Control<QWidget>(form_.get(), "Edit1"));
}

// Checks that the window icon has hand-drawn renditions and that its smallest rendition still
// shows contrast.
void WindowStartup::windowHasTheProgramsIcon() {
  start();
  const QIcon icon = form_->windowIcon();
  QVERIFY(!icon.isNull());
  // Each rendition is there as drawn, so no size is scaled from another.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
  }
  // The dots show even at 16 pixels: dark pixels on light stock.
  const QImage small = icon.pixmap(QSize(16, 16)).toImage();
  QCOMPARE(small.size(), QSize(16, 16));
  // Only fully opaque pixels are counted. Pixels with lightness between 100 and 180 count as
  // neither dark nor light, so a grey blur fails even if it has enough opaque pixels.
  int dark = 0;
  int light = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const QColor pixel = small.pixelColor(x, y);
      if (pixel.alpha() < 255) continue;
      if (pixel.lightness() < 100) ++dark;
      if (pixel.lightness() > 180) ++light;
    }
  }
  QVERIFY2(dark >= 10 && light >= 40,
           qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
}

// The key is stored as an int and cast back to Qt::Key when sent. helpShown says whether the key
// press should open the help box.
void WindowStartup::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<bool>("helpShown");

  // Return, keypad Enter (which arrives with the keypad modifier) and Space all press the focused
  // Help button. Ctrl+Return does not, and Return typed in a line edit presses no button.
  QTest::newRow("Return on Help") << "HelpButton" << int(Qt::Key_Return) << Qt::KeyboardModifiers()
                                  << true;
  QTest::newRow("keypad Enter on Help")
      << "HelpButton" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
  QTest::newRow("Space on Help, as before")
      << "HelpButton" << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
  QTest::newRow("Ctrl+Return on Help")
      << "HelpButton" << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
  QTest::newRow("Return in a field presses no button")
      << "Edit11" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
}

// The window is shown and activated first so that setFocus takes effect before the key is sent
// straight to the chosen control.
void WindowStartup::enterPressesTheFocusedButton() {
  QFETCH(QString, control);
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(bool, helpShown);
  start();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  auto* widget = Control<QWidget>(form_.get(), control.toLatin1().constData());
  widget->setFocus();

  QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);

  // The expected count is written as std::size_t so that both sides of QCOMPARE have the same type
  // as messages.size().
  QCOMPARE(prompter_.messages.size(), std::size_t{helpShown ? 1u : 0u});
  if (helpShown) QCOMPARE(prompter_.messages[0].caption, QLatin1String(app::kHelpCaption));
}

// The chain starts at Edit1 and ends back at Edit1, so the test also proves that Tab wraps around.
// Only RadioButton1 and the units group's first item are visited, not every radio button. Help is
// followed by Edit11, the Max Depth of Cut field.
void WindowStartup::tabVisitsTheControlsInOrderAndHelpLeadsToMaxDepth() {
  WriteBytes(settingsPath_, kDesignTexts);  // so that "Generate Path" is enabled
  start();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  auto* units = Control<app::RadioGroup>(form_.get(), "RadioGroup1");

  const QList<QWidget*> sequence{
      Control<QWidget>(form_.get(), "Edit1"),
      Control<QWidget>(form_.get(), "PictureButton"),
      Control<QWidget>(form_.get(), "Edit2"),
      Control<QWidget>(form_.get(), "NewGCodeButton"),
      Control<QWidget>(form_.get(), "Edit3"),
      Control<QWidget>(form_.get(), "Edit4"),
      Control<QWidget>(form_.get(), "Edit5"),
      Control<QWidget>(form_.get(), "Edit6"),
      Control<QWidget>(form_.get(), "Edit7"),
      Control<QWidget>(form_.get(), "Edit8"),
      Control<QWidget>(form_.get(), "Edit10"),
      Control<QWidget>(form_.get(), "RadioButton1"),
      Control<QWidget>(form_.get(), "Edit9"),
      units->item(0),
      Control<QWidget>(form_.get(), "GenerateButton"),
      Control<QWidget>(form_.get(), "CloseButton"),
      Control<QWidget>(form_.get(), "HelpButton"),
      Control<QWidget>(form_.get(), "Edit11"),
      Control<QWidget>(form_.get(), "Edit12"),
      Control<QWidget>(form_.get(), "Edit13"),
      Control<QWidget>(form_.get(), "CheckBox1"),
      Control<QWidget>(form_.get(), "CheckBox2"),
      Control<QWidget>(form_.get(), "PreviewButton"),
      Control<QWidget>(form_.get(), "OptionsButton"),
      Control<QWidget>(form_.get(), "Edit1"),
  };
  // Each Tab is sent to whichever widget has focus at that moment, so one wrong step makes every
  // later comparison fail too.
  QCOMPARE(QApplication::focusWidget(), sequence.front());
  for (qsizetype i = 1; i < sequence.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The object names are compared first so that a failure names the widget. The pointer
    // comparison then catches two widgets that share a name or have none, such as the units item.
    QCOMPARE(QApplication::focusWidget()->objectName(), sequence[i]->objectName());
    QCOMPARE(QApplication::focusWidget(), sequence[i]);
  }
}

// Covers the first start, when no settings file exists: the fields show the file defaults, not the
// design texts.
void WindowStartup::firstStartShowsTheFileDefaultsAndLoadImage() {
  start();
  // names and texts are paired by index, so both arrays must keep the same order and length
  // (eleven entries).
  const char* const names[] = {"Edit3", "Edit4",  "Edit5",  "Edit6",  "Edit7", "Edit8",
                               "Edit9", "Edit10", "Edit11", "Edit12", "Edit13"};
  const char* const texts[] = {"3.0", "200", "0", "0", "0", "1", "100", "3.0", "2.5", "30", "0.2"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    QCOMPARE(Control<QLineEdit>(form_.get(), names[i])->text(), QLatin1String(texts[i]));
  }
  QVERIFY(Control<QLineEdit>(form_.get(), "Edit1")->text().isEmpty());
  QVERIFY(Control<QLineEdit>(form_.get(), "Edit2")->text().isEmpty());
  QVERIFY(Control<QRadioButton>(form_.get(), "RadioButton1")->isChecked());
  QVERIFY(!Control<QRadioButton>(form_.get(), "RadioButton2")->isChecked());
  QVERIFY(!Control<QCheckBox>(form_.get(), "CheckBox1")->isChecked());
  QCOMPARE(Control<app::RadioGroup>(form_.get(), "RadioGroup1")->itemIndex(), 0);
  QCOMPARE(Control<QLabel>(form_.get(), "Label3")->text(), QStringLiteral("Load Image"));
  // With the file defaults, the start-up check leaves "Load Image" in the status label and
  // Generate Path disabled. Compare the first restore row, where the design texts leave Generate
  // Path enabled.
  QVERIFY(!Control<QPushButton>(form_.get(), "GenerateButton")->isEnabled());
  QVERIFY(prompter_.messages.empty());
  QVERIFY(!QFile::exists(settingsPath_));  // reading creates nothing
}

// Each row is a stored file together with the state it should produce. units is the RadioGroup
// item index, where -1 means no item is selected. status is the expected text of Label3.
void WindowStartup::restoresTheStoredSettings_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("toolDiameter");
  QTest::addColumn<bool>("width");
  QTest::addColumn<bool>("invert");
  QTest::addColumn<int>("units");
  QTest::addColumn<QString>("toolCaption");
  QTest::addColumn<QString>("status");
  QTest::addColumn<bool>("generateEnabled");

  const QString mm = QStringLiteral("Tool Diameter (mm)");
  const QString in = QStringLiteral("Tool Diameter (in)");
  const QString load = QStringLiteral("Load Image");
  QTest::newRow("design texts and width: no check runs")
      << kDesignTexts + "Width=1\r\n"
      << "3" << true << false << 0 << mm << "" << true;
  QTest::newRow("height specified runs the check")
      << kDesignTexts + "Width=0\r\n"
      << "3" << false << false << 0 << mm << load << false;
  QTest::newRow("inches: captions only, nothing converted")
      << kDesignTexts + "Units=1\r\n"
      << "3" << true << false << 1 << in << "" << true;
  // Out-of-range and unusual values, traced row by row: 7 becomes item 1, and -3 becomes -1, which
  // still shows the inch captions. A word or an empty value falls back to item 0. "$1" is read as
  // hexadecimal 1.
  QTest::newRow("units 7 is limited to 1") << kDesignTexts + "Units=7\r\n"
                                           << "3" << true << false << 1 << in << "" << true;
  QTest::newRow("units -3 selects no unit, counted as inches")
      << kDesignTexts + "Units=-3\r\n"
      << "3" << true << false << -1 << in << "" << true;
  QTest::newRow("units as a word is millimetres") << kDesignTexts + "Units=inches\r\n"
                                                  << "3" << true << false << 0 << mm << "" << true;
  QTest::newRow("units empty is millimetres") << kDesignTexts + "Units=\r\n"
                                              << "3" << true << false << 0 << mm << "" << true;
  QTest::newRow("units in hexadecimal") << kDesignTexts + "Units=$1\r\n"
                                        << "3" << true << false << 1 << in << "" << true;
  QTest::newRow("invert 2 is ticked") << kDesignTexts + "InvertColours=2\r\n"
                                      << "3" << true << true << 0 << mm << "" << true;
  QTest::newRow("invert as a word is the default") << kDesignTexts + "InvertColours=yes\r\n"
                                                   << "3" << true << false << 0 << mm << "" << true;
  // A non-numeric tool diameter is shown as typed. The status label gains a line saying it was
  // read as 0, and Generate Path stays disabled.
  QTest::newRow("a text that is no number")
      << QByteArray("[HalfTone]\r\ntoolD=abc\r\nWorkThickness=2.5\r\nMaxDepthofCut=2\r\n") << "abc"
      << true << false << 0 << mm
      << load + QStringLiteral("\nTool Diameter \"abc\" holds no number: read as 0.") << false;
  // Section and key names match in any letter case, so "[halftone]" with upper-case keys is read
  // like the canonical spelling.
  QTest::newRow("names in any case")
      << QByteArray("[halftone]\r\nTOOLD=3\r\nworkthickness=2.5\r\nMAXDEPTHOFCUT=2\r\nunits=1\r\n")
      << "3" << true << false << 1 << in << "" << true;
}

// No row may raise a message box. Problems in the [HalfTone] values are reported only through the
// status label.
void WindowStartup::restoresTheStoredSettings() {
  QFETCH(QByteArray, file);
  QFETCH(QString, toolDiameter);
  QFETCH(bool, width);
  QFETCH(bool, invert);
  QFETCH(int, units);
  QFETCH(QString, toolCaption);
  QFETCH(QString, status);
  QFETCH(bool, generateEnabled);
  WriteBytes(settingsPath_, file);
  start();

  QCOMPARE(Control<QLineEdit>(form_.get(), "Edit3")->text(), toolDiameter);
  QCOMPARE(Control<QRadioButton>(form_.get(), "RadioButton1")->isChecked(), width);
  QCOMPARE(Control<QRadioButton>(form_.get(), "RadioButton2")->isChecked(), !width);
  QCOMPARE(Control<QCheckBox>(form_.get(), "CheckBox1")->isChecked(), invert);
  QCOMPARE(Control<app::RadioGroup>(form_.get(), "RadioGroup1")->itemIndex(), units);
  QCOMPARE(Control<QLabel>(form_.get(), "Label11")->text(), toolCaption);
  QCOMPARE(Control<QLabel>(form_.get(), "Label3")->text(), status);
  QCOMPARE(Control<QPushButton>(form_.get(), "GenerateButton")->isEnabled(), generateEnabled);
  // Checks that no row raised a message box.
  QVERIFY(prompter_.messages.empty());
}

// Closing by the Close button and closing through the window frame must save the same file.
void WindowStartup::closingSavesTheFourteenKeysInOrder_data() {
  QTest::addColumn<bool>("byCloseButton");
  QTest::newRow("Close button") << true;
  QTest::newRow("window frame") << false;
}

// The saved file must equal kFirstRunFile byte for byte, with CRLF line ends and the fourteen keys
// in their fixed order.
void WindowStartup::closingSavesTheFourteenKeysInOrder() {
  QFETCH(bool, byCloseButton);
  start();
  form_->show();
  if (byCloseButton) {
    QTest::mouseClick(Control<QPushButton>(form_.get(), "CloseButton"), Qt::LeftButton);
  } else {
    form_->close();
  }
  QVERIFY(!form_->isVisible());
  QCOMPARE(ReadBytes(settingsPath_), kFirstRunFile);
  QVERIFY(prompter_.messages.empty());

  // Resetting the pointer destroys the already closed window. Comparing the bytes again shows that
  // destruction does not write the file a second time.
  form_.reset();  // destroying a closed window saves nothing more
  QCOMPARE(ReadBytes(settingsPath_), kFirstRunFile);
}

// A value of [Options] that its option does not take is said once at
// start-up, and the file keeps it as the person wrote it after a run that
// left the option alone.
void WindowStartup::optionValuesNotTakenAreSaidAndKeptUnlessChanged() {
  // Both bad values must appear in one warning box with the error icon, not in two boxes.
  WriteBytes(settingsPath_, "[Options]\r\nSpindleRPM=abc\r\nDwell=61\r\n");
  start();
  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption, QStringLiteral("Warning"));
  QCOMPARE(prompter_.messages[0].icon, app::MessageIcon::Error);
  QCOMPARE(prompter_.messages[0].text,
           QStringLiteral("In the settings file ") + settingsPath_ +
               QStringLiteral(":\nSpindleRPM=abc is not a whole number from 1 to 100000; the "
                              "default 18000 is used instead.\nDwell=61 is not seconds from 0 "
                              "to 60; the default 3 is used instead."));
  // Closing must raise no second box and must write back the unaccepted texts unchanged, because
  // the run never touched those options.
  form_->close();
  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  const QByteArray saved = ReadBytes(settingsPath_);
  QVERIFY2(saved.contains("\r\nSpindleRPM=abc\r\n"), saved.constData());
  QVERIFY2(saved.contains("\r\nDwell=61\r\n"), saved.constData());
}

// The comment line, the other sections, the lower-case section name and the unknown key all
// survive a run. UNITS=-3 is rewritten in place with its own spelling as -1, the item index it
// produced. toolD=abc is saved as shown. Keys missing from the section are appended in canonical
// order before the blank line that ends it.
void WindowStartup::otherSectionsAndKeysSurviveARun() {
  WriteBytes(
      settingsPath_,
      "; kept\r\n[Other]\r\nfoo=bar\r\n[halftone]\r\nUNITS=-3\r\nextra=keep\r\ntoolD=abc\r\n\r\n"
      "[Tail]\r\nx=1\r\n");
  start();
  form_->close();
  QCOMPARE(
      ReadBytes(settingsPath_),
      QByteArray(
          "; kept\r\n[Other]\r\nfoo=bar\r\n[halftone]\r\nUNITS=-1\r\nextra=keep\r\ntoolD=abc\r\n"
          "feedrate=200\r\nPicX=0\r\nPicY=0\r\nWorkZ=0\r\nFullBrightnessClearance=1\r\nSize=100\r\n"
          "WorkThickness=3.0\r\nMaxDepthofCut=2.5\r\nVAngle=30\r\ntoolendD=0.2\r\nWidth=1\r\n"
          "InvertColours=0\r\n\r\n[Tail]\r\nx=1\r\n"));
}

// The stored file differs from the defaults (Width=0, InvertColours=1). Edit4 is then changed so
// that closing has something new to save, and the file is made read-only for everyone.
void WindowStartup::aReadOnlySettingsFileIsReportedAndKept() {
  const QByteArray stored = kDesignTexts + "Width=0\r\nInvertColours=1\r\n";
  WriteBytes(settingsPath_, stored);
  QVERIFY(
      QFile::setPermissions(settingsPath_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  start();
  QVERIFY(Control<QRadioButton>(form_.get(), "RadioButton2")->isChecked());
  Control<QLineEdit>(form_.get(), "Edit4")->setText(QStringLiteral("300"));

  form_->close();

  // The save failure raises exactly one error box, and the read-only file keeps its original
  // bytes.
  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption, QStringLiteral("Dotrelief Generator"));
  QCOMPARE(prompter_.messages[0].text,
           QStringLiteral("Unable to write to ") + settingsPath_ + QLatin1Char('.'));
  QCOMPARE(prompter_.messages[0].icon, app::MessageIcon::Error);
  QCOMPARE(ReadBytes(settingsPath_), stored);
}

// Each row is something at settingsPath_ that start-up must refuse to read, together with the
// reason the warning gives.
void WindowStartup::aSettingsFileThatIsNotReadIsSaidAtStartAndAtCloseAndKept_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("folder") << "folder"
                          << "it is a folder";
  QTest::newRow("FIFO with no writer") << "fifo"
                                       << "it is not a regular file";
  QTest::newRow("one byte over 1 MB") << "large"
                                      << "it is larger than 1 MB";
}

// The same window state is expected for every row. Only the large row actually stores a job, and
// its values would differ from the defaults had it been read.
void WindowStartup::aSettingsFileThatIsNotReadIsSaidAtStartAndAtCloseAndKept() {
  QFETCH(QString, kind);
  // A stored job unlike the defaults, padded past the size limit.
  QByteArray large = kDesignTexts + "Width=0\r\nInvertColours=1\r\nUnits=1\r\n[Pad]\r\npad=";
  // The padding makes the file exactly one byte over the limit. With a prefix of S bytes and a
  // limit of M, the file is S + (M − S − 1) + 2 = M + 1 bytes long.
  large += QByteArray(static_cast<qsizetype>(ini::kIniMaxFileSize) - large.size() - 1, 'p');
  large += "\r\n";
  if (kind == QLatin1String("folder")) {
    // A directory stands at the settings path itself.
    QVERIFY(QDir().mkdir(settingsPath_));
  } else if (kind == QLatin1String("fifo")) {
    // Nothing ever opens the FIFO for writing, so start() must finish without waiting on it.
    QCOMPARE(::mkfifo(QFile::encodeName(settingsPath_).constData(), 0600), 0);
  } else {
    WriteBytes(settingsPath_, large);
  }

  start();

  // Every field has its file default; the reason was said once, at start.
  const char* const names[] = {"Edit3", "Edit4",  "Edit5",  "Edit6",  "Edit7", "Edit8",
                               "Edit9", "Edit10", "Edit11", "Edit12", "Edit13"};
  const char* const texts[] = {"3.0", "200", "0", "0", "0", "1", "100", "3.0", "2.5", "30", "0.2"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    QCOMPARE(Control<QLineEdit>(form_.get(), names[i])->text(), QLatin1String(texts[i]));
  }
  QVERIFY(Control<QRadioButton>(form_.get(), "RadioButton1")->isChecked());
  QVERIFY(!Control<QCheckBox>(form_.get(), "CheckBox1")->isChecked());
  QCOMPARE(Control<app::RadioGroup>(form_.get(), "RadioGroup1")->itemIndex(), 0);
  QFETCH(QString, reason);
  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption, QStringLiteral("Warning"));
  QCOMPARE(prompter_.messages[0].text,
           QStringLiteral("The settings file %1 was not read: %2.\n"
                          "The window starts with its defaults and leaves the file as it is.")
               .arg(settingsPath_, reason));

  // Changing a field forces a save attempt at close. That attempt must fail with a second,
  // error-icon box and must leave the path untouched.
  Control<QLineEdit>(form_.get(), "Edit4")->setText(QStringLiteral("300"));
  form_->close();

  QCOMPARE(prompter_.messages.size(), std::size_t{2});
  QCOMPARE(prompter_.messages[1].text,
           QStringLiteral("Unable to write to ") + settingsPath_ + QLatin1Char('.'));
  QCOMPARE(prompter_.messages[1].icon, app::MessageIcon::Error);
  // What stood there is left as it was.
  const QFileInfo after(settingsPath_);
  if (kind == QLatin1String("folder")) {
    QVERIFY(after.isDir());
    QVERIFY(QDir(settingsPath_).isEmpty());
  } else if (kind == QLatin1String("fifo")) {
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(settingsPath_).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
  } else {
    QCOMPARE(ReadBytes(settingsPath_), large);
  }
}

// The path is changed before start(), so the window uses a location whose two parent folders do
// not exist yet. Closing must create them silently and write the first-run file.
void WindowStartup::settingsFolderIsCreatedOnFirstClose() {
  settingsPath_ = folder_->filePath(QStringLiteral("config/dotrelief/Data.ini"));
  start();
  form_->close();
  QVERIFY(prompter_.messages.empty());
  QCOMPARE(ReadBytes(settingsPath_), kFirstRunFile);
}

// Checks how the settings path is chosen, using a program folder and a configuration folder.
void WindowStartup::settingsLiveBesideTheProgramUnlessItsFolderIsUnusable() {
  const QString programFolder = folder_->path();
  const QString configFolder = folder_->filePath(QStringLiteral("config"));
  // An existing program folder is used first. A program folder that does not exist ("gone") sends
  // the file to the configuration folder.
  QCOMPARE(app::ChooseSettingsPath(programFolder, configFolder),
           programFolder + QStringLiteral("/Data.ini"));
  QCOMPARE(app::ChooseSettingsPath(programFolder + QStringLiteral("/gone"), configFolder),
           configFolder + QStringLiteral("/Data.ini"));
  // The folder and the file name are joined with a slash without collapsing it, so the root folder
  // gives a double slash.
  QCOMPARE(app::SettingsPathIn(QStringLiteral("/")), QStringLiteral("//Data.ini"));
  // An installed copy keeps its settings in the configuration folder even
  // where it could write beside itself (as root can in /usr/bin) or finds a
  // Data.ini there.
  WriteBytes(programFolder + QStringLiteral("/Data.ini"), kDesignTexts);
  // Checks that SettingsPlace::ConfigFolder chooses the configuration folder even though a
  // Data.ini already exists beside the program.
  QCOMPARE(app::ChooseSettingsPath(programFolder, configFolder, app::SettingsPlace::ConfigFolder),
           configFolder + QStringLiteral("/Data.ini"));
}

// Pressing Help opens one information box whose text begins with the classic help.
void WindowStartup::helpShowsTheElevenPiecesAndChangesNothing() {
  start();
  auto* status = Control<QLabel>(form_.get(), "Label3");
  QTest::mouseClick(Control<QPushButton>(form_.get(), "HelpButton"), Qt::LeftButton);

  QCOMPARE(prompter_.messages.size(), std::size_t{1});
  QCOMPARE(prompter_.messages[0].caption,
           QStringLiteral("Help on Dotrelief Toolpath Generation Program"));
  QCOMPARE(prompter_.messages[0].icon, app::MessageIcon::Information);
  // The classic text as it was, then what the window has gained
  // (window_first_photo_test.cpp reads that).
  QCOMPARE(prompter_.messages[0].text.left(
               prompter_.messages[0].text.indexOf(QStringLiteral("\n\n'Preview'"))),
           QStringLiteral(
               "This program takes a Picture (.bmp, .jpeg, .gif, .emf or .png), and\n"
               "generates a toolpath to machine a simulated halftone picture.\n\n"
               "To operate, select picture file name, toolpath filename,\n"
               "fill in all the details, then press the 'Generate' button.\n\n"
               "The toolpath moves to the top left of the picture and runs\n"
               "horizontal scanlines across the picture. Where the picture\n"
               "is white, the tool retracts by the set clearance.\n\n"
               "A V shaped tool is assumed, plunging in deep enough to\n"
               "fill the pixel area proportional to the darkness of the pixel.\n"
               "After machining, fill the holes with a dark material (wax/paint etc).\n\n"
               "Use the 'Invert Colours' box when creating a light image on a dark background."));
  // Help leaves the status label as it was and writes no settings file.
  QCOMPARE(status->text(), QStringLiteral("Load Image"));
  QVERIFY(!QFile::exists(settingsPath_));
}

// Each row pairs a message with the text the error box shows. A full stop is added after a letter,
// a digit or a slash, and never after an empty text, a full stop, a blank, a bracket, a comma or a
// hyphen.
void WindowStartup::errorBoxAppendsAFullStopAfterLetters_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("letter") << "Cannot create file out"
                          << "Cannot create file out.";
  QTest::newRow("digit") << "Error 5"
                         << "Error 5.";
  QTest::newRow("full stop") << "Done."
                             << "Done.";
  QTest::newRow("blank") << "Done "
                         << "Done ";
  QTest::newRow("bracket") << "Failed (disk)"
                           << "Failed (disk)";
  QTest::newRow("comma") << "Failed,"
                         << "Failed,";
  // In ASCII the hyphen sits just below the full stop and the slash just above it. These two rows
  // pin the boundary of which final characters get a full stop.
  QTest::newRow("hyphen, below the full stop") << "Failed -"
                                               << "Failed -";
  QTest::newRow("slash, above the full stop") << "Failed in /tmp/"
                                              << "Failed in /tmp/.";
}

// Calls WithFullStop directly. No window is started, so init's folder is the only setup this test
// uses.
void WindowStartup::errorBoxAppendsAFullStopAfterLetters() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(app::WithFullStop(message), shown);
}

// QTEST_MAIN creates the QApplication and runs every slot. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WindowStartup)
#include "window_startup_test.moc"
