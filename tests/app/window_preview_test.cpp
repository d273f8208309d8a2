// The preview window as it follows the main window, and the machine figures
// of the Options dialog: their checks, the settings file and the unit switch.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "app/HalfToneUnit.h"
#include "app/PreviewScheduler.h"
#include "app/PreviewWindow.h"
#include "app/RadioGroup.h"
#include "tests/support/periodicity.h"
#include "toolpath/preview.h"
#include "window_test_support.h"

using app_test::Control;
using app_test::ReadBytes;
using app_test::WriteBytes;

namespace {

constexpr int kTimeoutMs = 60000;  // the sanitizer build computes slowly

// Section HalfTone as a first run writes it.
const QByteArray kFirstRunHalfTone =
    "[HalfTone]\r\ntoolD=3.0\r\nfeedrate=200\r\nPicX=0\r\nPicY=0\r\nWorkZ=0\r\n"
    "FullBrightnessClearance=1\r\nSize=100\r\nWorkThickness=3.0\r\nMaxDepthofCut=2.5\r\n"
    "VAngle=30\r\ntoolendD=0.2\r\nWidth=1\r\nInvertColours=0\r\nUnits=0\r\n";

// A ramp from black at the left to white in the last column: every column
// but the last is cut.
std::vector<picture::Rgb> Ramp(int width, int height) {
  std::vector<picture::Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>(x * 255 / (width - 1));
      pixels.push_back({v, v, v});
    }
  }
  return pixels;
}

// Pixels of the canvas as drawn: how many are the grey of a hole that fills
// them and how many that of the uncut surface.
struct Drawn {
  int holes = 0;
  int surface = 0;
};

using test_support::StrongestPeriod;

Drawn DrawnOn(QWidget* canvas) {
  const QImage image = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
  Drawn drawn;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      if (grey == toolpath::kHoleGrey) ++drawn.holes;
      if (grey == toolpath::kSurfaceGrey) ++drawn.surface;
    }
  }
  return drawn;
}

}  // namespace

class WindowPreview : public QObject, public app_test::WindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensBesideTheWindowWithTheFaceAndTheFigures();
  void refreshesWhenTheJobChanges_data();
  void refreshesWhenTheJobChanges();
  void showsTheChecksRefusalInsteadOfAStalePreview();
  void showsThePictureAsAdjusted();
  void showsTheAdjustmentsAsTheyAreTyped();
  void stopsForALoadAndARunAndComesBack();
  void zoomsFromFitToSixteenPixelsPerDotRenderingOnlyTheView();
  void aUniformGreyAtFitShowsNoMoire_data();
  void aUniformGreyAtFitShowsNoMoire();
  void opensWhereItWasLeft();
  void aPlaceOffTheScreensIsNotTaken_data();
  void aPlaceOffTheScreensIsNotTaken();

  void optionsKeepTheMachineFiguresInDataIni();
  void optionsRefuseFiguresThatAreNotAboveZero_data();
  void optionsRefuseFiguresThatAreNotAboveZero();
  void unitSwitchConvertsTheMachineFigures();

  void hoursAndMinutes_data();
  void hoursAndMinutes();

 private:
  // Loads a ramp of that size and opens the preview on it.
  void openOnRamp(int width = 160, int height = 120);
  QString figures() const { return preview()->figuresText(); }
  QWidget* canvas() const { return Control<QWidget>(preview(), "PreviewCanvas"); }
  void load(const char* name, int width, int height) {
    const QString path = inFolder(name);
    app_test::WriteBmp24(path, width, height, Ramp(width, height));
    prompter_.openAnswers.push_back(path);
    QTest::mouseClick(button("PictureButton"), Qt::LeftButton);
  }
};

void WindowPreview::init() { QVERIFY(setUpWindowFolder()); }

void WindowPreview::cleanup() { tearDownWindow(); }

void WindowPreview::openOnRamp(int width, int height) {
  start();
  form_->show();
  load("ramp.bmp", width, height);
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
}

void WindowPreview::opensBesideTheWindowWithTheFaceAndTheFigures() {
  openOnRamp();
  QVERIFY(preview()->isVisible());
  QVERIFY(preview()->isWindow());
  QCOMPARE(preview()->windowTitle(), QStringLiteral("Dotrelief Preview"));
  // Beside the main window as far as the screen allows, top edges level.
  const QRect screen = form_->screen()->availableGeometry();
  const QRect main = form_->frameGeometry();
  QCOMPARE(preview()->y(), main.top());
  QCOMPARE(
      preview()->x(),
      std::max(screen.left(), std::min(main.right() + 8, screen.right() + 1 - preview()->width())));

  // 159 cut columns of 120 rows; width 100 mm with the 3 mm cutter.
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
  QVERIFY2(figures().contains(QStringLiteral("Finished size: 100.0000 x 75.7500 mm")),
           qPrintable(figures()));
  QVERIFY(figures().contains(QStringLiteral("Lowest Z: -")));
  QVERIFY(figures().contains(QStringLiteral("Tone error: 0.")));
  QVERIFY(figures().contains(QRegularExpression(QStringLiteral("Estimated time: \\d+ (h|min)"))));
  QTRY_VERIFY_WITH_TIMEOUT(DrawnOn(canvas()).holes > 100 && DrawnOn(canvas()).surface > 100,
                           kTimeoutMs);

  // "Preview" again raises the same window.
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  QCOMPARE(form_->findChildren<app::TPreviewForm*>().size(), 1);
}

void WindowPreview::refreshesWhenTheJobChanges_data() {
  QTest::addColumn<std::function<void(QWidget*)>>("change");
  QTest::addColumn<QString>("shows");
  const auto setText = [](const char* name, const char* text) {
    return std::function<void(QWidget*)>([name, text](QWidget* form) {
      Control<QLineEdit>(form, name)->setText(QLatin1String(text));
    });
  };
  QTest::newRow("dimension") << setText("Edit9", "120") << "Finished size: 120.0000 x 90.7500 mm";
  QTest::newRow("tool diameter, a field the check reads")
      << setText("Edit3", "4") << "Finished size: 100.0000 x 76.0000 mm";
  QTest::newRow("work Z, a field the check does not read")
      << setText("Edit7", "10") << "Lowest Z: 8.";
  QTest::newRow("invert colours") << std::function<void(QWidget*)>([](QWidget* form) {
    QTest::mouseClick(Control<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
  }) << "Plunges: 19080";  // now the first column is white and the last black
  QTest::newRow("inches") << std::function<void(QWidget*)>([](QWidget* form) {
    QRadioButton* item = Control<app::RadioGroup>(form, "RadioGroup1")->item(1);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
  }) << "Finished size: 3.9370 x 2.9823 in";
}

void WindowPreview::refreshesWhenTheJobChanges() {
  QFETCH(std::function<void(QWidget*)>, change);
  QFETCH(QString, shows);
  openOnRamp();
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
  const QString before = figures();
  change(form_.get());
  QTRY_VERIFY_WITH_TIMEOUT(!preview()->computing() && figures() != before, kTimeoutMs);
  QVERIFY2(figures().contains(shows), qPrintable(figures()));
}

// The adjustments set in the Options dialog reach the preview: half a white
// lighter, the ramp's columns from 128 of 255 on are white (3 x 128 + 382.5
// reaches 765) and only the first 80 are cut.
void WindowPreview::showsThePictureAsAdjusted() {
  openOnRamp();
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
  app::OptionsTexts answer;
  answer["Brightness"] = QStringLiteral("50");
  prompter_.optionsAnswers.push_back(answer);
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 9600")), kTimeoutMs);
}

// While the Options dialog is open the preview shows what its texts would
// make; cancelled, it goes back to the options kept.
void WindowPreview::showsTheAdjustmentsAsTheyAreTyped() {
  openOnRamp();
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
  bool previewed = false;
  prompter_.whileOptionsOpen = [&](const app::OptionsProblem& problem) {
    app::OptionsTexts typed;
    typed["Brightness"] = QStringLiteral("50");
    QCOMPARE(problem(typed), QString());
    QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 9600")), kTimeoutMs);
    previewed = true;
  };
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);  // then cancelled
  QVERIFY(previewed);
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
}

void WindowPreview::showsTheChecksRefusalInsteadOfAStalePreview() {
  start();
  form_->show();
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  // No picture yet: the check's first rule.
  QCOMPARE(figures(), QStringLiteral("Load Image"));

  load("ramp.bmp", 160, 120);
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(DrawnOn(canvas()).holes > 100, kTimeoutMs);

  edit("Edit11")->setText(QStringLiteral("1.5"));
  const QString refusal = QStringLiteral(
      "Either 'Max depth of Cut' too small or 'Vee Angle' too small for full plunge depth.");
  QTRY_COMPARE_WITH_TIMEOUT(figures(), refusal, kTimeoutMs);
  QCOMPARE(status()->text(), refusal);
  // The message stands where the face was: at most a few pixels of its
  // letters happen to have a hole's or the surface's grey.
  const Drawn refused = DrawnOn(canvas());
  QVERIFY2(refused.holes < 50 && refused.surface < 50,
           qPrintable(QStringLiteral("%1 %2").arg(refused.holes).arg(refused.surface)));

  edit("Edit11")->setText(QStringLiteral("2.5"));
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
}

void WindowPreview::stopsForALoadAndARunAndComesBack() {
  // Big enough that its figures are still being computed when the load and
  // the run come.
  openOnRamp(1200, 900);
  edit("Edit9")->setText(QStringLiteral("700"));
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  QVERIFY(preview()->computing());

  load("small.bmp", 160, 120);
  edit("Edit9")->setText(QStringLiteral("100"));
  QCOMPARE(status()->text(),
           QStringLiteral("Dotrelief = 100.00mm W x 75.75mm H. Step per pixel = 0.61mm."));
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  QVERIFY(preview()->computing());
  QTest::mouseClick(button("GenerateButton"), Qt::LeftButton);
  QCOMPARE(status()->text(), QStringLiteral("Finished, 57269 Lines of G Code saved."));
  QVERIFY(prompter_.messages.empty());

  // The preview comes back on its own after the run, for the new picture.
  QTRY_VERIFY_WITH_TIMEOUT(figures().contains(QStringLiteral("Plunges: 19080")), kTimeoutMs);
  QVERIFY(figures().contains(QStringLiteral("Lines: 57269")));
}

void WindowPreview::zoomsFromFitToSixteenPixelsPerDotRenderingOnlyTheView() {
  openOnRamp();
  QTRY_VERIFY_WITH_TIMEOUT(DrawnOn(canvas()).holes > 100, kTimeoutMs);
  const double fit = preview()->pixelsPerDot();
  QVERIFY(fit > 1 && fit < 16);

  for (int i = 0; i < 6; ++i)
    QTest::mouseClick(Control<QPushButton>(preview(), "ZoomInButton"), Qt::LeftButton);
  QCOMPARE(preview()->pixelsPerDot(), app::kMaxPixelsPerDot);
  QVERIFY(!Control<QPushButton>(preview(), "ZoomInButton")->isEnabled());
  // At 16 pixels per dot a hole is many pixels wide: the middle of the ramp
  // shows whole dark discs on the light surface.
  QTRY_VERIFY_WITH_TIMEOUT(DrawnOn(canvas()).holes > 1000 && DrawnOn(canvas()).surface > 1000,
                           kTimeoutMs);

  QTest::mouseClick(Control<QPushButton>(preview(), "ActualSizeButton"), Qt::LeftButton);
  QCOMPARE(preview()->pixelsPerDot(), 1.0);
  QTest::mouseClick(Control<QPushButton>(preview(), "FitButton"), Qt::LeftButton);
  QCOMPARE(preview()->pixelsPerDot(), fit);
}

// The moire once seen at "Fit": a uniform grey showed a grid of bands at
// 1.2 and 2.2 screen pixels per dot. Fitted there, as the screen shows it
// (in its own pixels: a second run has the screen scaled by 1.25), the
// middle of the cut face varies by at most one grey level and has no
// periodic pattern stronger than half a grey level along its rows or
// columns.
void WindowPreview::aUniformGreyAtFitShowsNoMoire_data() {
  QTest::addColumn<double>("fitted");  // screen pixels per dot
  QTest::newRow("1.2 px per dot") << 1.2;
  QTest::newRow("2.2 px per dot") << 2.2;
  QTest::newRow("3.3 px per dot") << 3.3;
}

void WindowPreview::aUniformGreyAtFitShowsNoMoire() {
  QFETCH(double, fitted);
  start();
  form_->show();
  Control<QCheckBox>(form_.get(), "CheckBox2")->setChecked(true);  // True tone
  // Wide enough for every dot, deep enough for every hole.
  edit("Edit9")->setText(QStringLiteral("400"));
  edit("Edit12")->setText(QStringLiteral("90"));
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  Control<QComboBox>(preview(), "ViewChoice")->setCurrentIndex(1);  // the cut face alone
  QVERIFY(QTest::qWaitForWindowExposed(preview()));
  // A grey picture that fits the pane `fitted` screen pixels per dot across,
  // with room above and below; one white and one black corner pixel give it
  // something to cut. The grey is one that True tone cuts whole at every
  // step tried (at 0.43 mm a 0.05 mm mark of the 90 degree V already covers
  // 0.38 of a dot; a lighter grey would be spread over some of its dots).
  const double ratio = canvas()->devicePixelRatioF();
  const QSize pane = canvas()->size() * ratio;  // in screen pixels
  const int wide = static_cast<int>(std::floor(pane.width() / fitted));
  const int high = static_cast<int>(pane.height() / fitted * 0.8);
  std::vector<picture::Rgb> pixels(static_cast<std::size_t>(wide) * high, {128, 128, 128});
  pixels.front() = {255, 255, 255};
  pixels.back() = {0, 0, 0};
  const QString path = inFolder("grey.bmp");
  app_test::WriteBmp24(path, wide, high, pixels);
  prompter_.openAnswers.push_back(path);
  QTest::mouseClick(button("PictureButton"), Qt::LeftButton);

  QTRY_VERIFY2_WITH_TIMEOUT(std::abs(preview()->pixelsPerDot() * ratio - fitted) < 0.05,
                            qPrintable(preview()->figuresText()), kTimeoutMs);
  if (ratio == 1) {
    QCOMPARE(Control<QLabel>(preview(), "ZoomLabel")->text(),
             QStringLiteral("%1 px per dot").arg(fitted, 0, 'f', 1));
  }
  // The middle half of the face, once drawn, in screen pixels.
  const QRect middle(pane.width() / 2 - static_cast<int>(wide * fitted / 4),
                     pane.height() / 2 - static_cast<int>(high * fitted / 4),
                     static_cast<int>(wide * fitted / 2), static_cast<int>(high * fitted / 2));
  const auto face = [&] {
    return canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(middle);
  };
  // Drawn once the middle is no longer the panes' background.
  const auto drawn = [&] {
    const QImage image = face();
    return image.pixel(0, 0) != qRgb(88, 88, 88) &&
           image.pixel(image.width() - 1, image.height() - 1) != qRgb(88, 88, 88);
  };
  QTRY_VERIFY_WITH_TIMEOUT(drawn(), kTimeoutMs);
  const QImage image = face();
  QCOMPARE(image.size(), middle.size());
  std::vector<double> columns(static_cast<std::size_t>(image.width()), 0.0);
  std::vector<double> rows(static_cast<std::size_t>(image.height()), 0.0);
  int lightest = 0;
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      columns[static_cast<std::size_t>(x)] += grey / static_cast<double>(image.height());
      rows[static_cast<std::size_t>(y)] += grey / static_cast<double>(image.width());
      lightest = std::max(lightest, grey);
      darkest = std::min(darkest, grey);
    }
  }
  QVERIFY2(lightest - darkest <= 1,
           qPrintable(QStringLiteral("greys %1 to %2").arg(darkest).arg(lightest)));
  QVERIFY2(StrongestPeriod(columns) <= 0.5, qPrintable(QString::number(StrongestPeriod(columns))));
  QVERIFY2(StrongestPeriod(rows) <= 0.5, qPrintable(QString::number(StrongestPeriod(rows))));
}

// The preview opens where the user left it, kept in
// Data.ini's [Options], when that place is still on a screen.
void WindowPreview::opensWhereItWasLeft() {
  WriteBytes(settingsPath_, kFirstRunHalfTone);
  // A session without the preview leaves a file without a place as it was.
  start();
  form_->show();
  form_->close();
  QCOMPARE(ReadBytes(settingsPath_), kFirstRunHalfTone);

  start();
  form_->show();
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  const QRect screen = preview()->screen()->availableGeometry();
  const QRect place(screen.topLeft() + QPoint(30, 40), QSize(500, 400));
  preview()->resize(place.size());
  preview()->move(place.topLeft());
  form_->close();
  const QByteArray kept = QByteArray("[Options]\r\nToneLaw=0\r\nDots=\r\nPreviewPlace=") +
                          QByteArray::number(place.x()) + ',' + QByteArray::number(place.y()) +
                          ",500,400\r\n";
  QCOMPARE(ReadBytes(settingsPath_), kFirstRunHalfTone + kept);

  // The next start opens it there, wherever the main window is.
  start();
  form_->show();
  form_->move(screen.topLeft() + QPoint(200, 100));
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  QCOMPARE(preview()->pos(), place.topLeft());
  QCOMPARE(preview()->size(), place.size());

  // A session that does not open it keeps the place as it stands.
  form_->close();
  start();
  form_->close();
  QCOMPARE(ReadBytes(settingsPath_), kFirstRunHalfTone + kept);
}

void WindowPreview::aPlaceOffTheScreensIsNotTaken_data() {
  QTest::addColumn<QPoint>("from");  // from the screen's available area's top-left
  QTest::addColumn<QSize>("size");
  QTest::newRow("a screen that is gone") << QPoint(5000, 40) << QSize(500, 400);
  QTest::newRow("above the screen") << QPoint(30, -1000) << QSize(500, 400);
  QTest::newRow("partly off the left edge") << QPoint(-100, 40) << QSize(500, 400);
  QTest::newRow("larger than the screen") << QPoint(0, 0) << QSize(5000, 4000);
}

void WindowPreview::aPlaceOffTheScreensIsNotTaken() {
  QFETCH(QPoint, from);
  QFETCH(QSize, size);
  start();
  const QRect screen = form_->screen()->availableGeometry();
  form_->close();
  const QPoint at = screen.topLeft() + from;
  WriteBytes(settingsPath_,
             kFirstRunHalfTone + "[Options]\r\nPreviewPlace=" + QByteArray::number(at.x()) + ',' +
                 QByteArray::number(at.y()) + ',' + QByteArray::number(size.width()) + ',' +
                 QByteArray::number(size.height()) + "\r\n");
  start();
  form_->show();
  QTest::mouseClick(button("PreviewButton"), Qt::LeftButton);
  // Where a first start puts it: beside the main window, at its first size.
  QCOMPARE(preview()->size(), QSize(900, 560));
  QPoint mainAt;
  const QSize frame = form_->frameGeometry().size() - form_->size();
  const QRect beside = app::PreviewPlace(form_->frameGeometry(), preview()->size() + frame, screen,
                                         &mainAt, preview()->width() + frame.width());
  QCOMPARE(preview()->pos(), beside.topLeft());
  // That place is kept instead.
  form_->close();
  QVERIFY2(ReadBytes(settingsPath_)
               .contains(QByteArray("PreviewPlace=") + QByteArray::number(beside.x()) + ',' +
                         QByteArray::number(beside.y()) + ",900,560\r\n"),
           ReadBytes(settingsPath_).constData());
}

void WindowPreview::optionsKeepTheMachineFiguresInDataIni() {
  WriteBytes(settingsPath_, "[Other]\r\nfoo=bar\r\n[Options]\r\nExtra=7\r\nRapidZ=800\r\n");
  start();
  app::OptionsTexts answer;
  answer["RapidXY"] = QStringLiteral("2500");
  answer["RapidZ"] = QStringLiteral("800");
  answer["AccelXY"] = QStringLiteral(" 150 ");
  answer["AccelZ"] = QString();  // back to the default
  prompter_.optionsAnswers.push_back(answer);
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  QCOMPARE(prompter_.optionsOpened.size(), std::size_t{1});
  const app::OptionsTexts& opened = prompter_.optionsOpened.front();
  QCOMPARE(opened.text("RapidXY"), QStringLiteral("3000"));
  QCOMPARE(opened.text("RapidZ"), QStringLiteral("800"));
  QCOMPARE(opened.text("AccelXY"), QStringLiteral("200"));
  QCOMPARE(opened.text("AccelZ"), QStringLiteral("100"));
  QCOMPARE(opened.lengthUnit, QStringLiteral("mm"));
  form_->close();

  // Keys keep their places, new ones go at the end of their section (a
  // figure at its default only where the file has it already), and HalfTone
  // holds its fourteen keys and nothing else.
  QCOMPARE(ReadBytes(settingsPath_),
           QByteArray("[Other]\r\nfoo=bar\r\n[Options]\r\nExtra=7\r\nRapidZ=800\r\nToneLaw=0\r\n"
                      "Dots=\r\nRapidXY=2500\r\nAccelXY=150\r\n") +
               kFirstRunHalfTone);

  start();
  prompter_.optionsOpened.clear();
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  QCOMPARE(prompter_.optionsOpened.front().text("RapidXY"), QStringLiteral("2500"));
  QCOMPARE(prompter_.optionsOpened.front().text("RapidZ"), QStringLiteral("800"));
  QCOMPARE(prompter_.optionsOpened.front().text("AccelXY"), QStringLiteral("150"));
}

void WindowPreview::optionsRefuseFiguresThatAreNotAboveZero_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("problem");
  const QString refused = QStringLiteral("Rapid Z: a number above 0, or empty for 1000.");
  QTest::newRow("zero") << "0" << refused;
  QTest::newRow("negative") << "-5" << refused;
  QTest::newRow("a word") << "fast" << refused;
  QTest::newRow("a number and a word") << "500 mm" << refused;
  QTest::newRow("infinite") << "1e999" << refused;
  QTest::newRow("a fraction") << "0.5" << QString();
  QTest::newRow("empty, the default") << "" << QString();
}

void WindowPreview::optionsRefuseFiguresThatAreNotAboveZero() {
  QFETCH(QString, text);
  QFETCH(QString, problem);
  start();
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  app::OptionsTexts texts;
  texts["RapidZ"] = text;
  QCOMPARE(prompter_.optionsProblem(texts), problem);
}

void WindowPreview::unitSwitchConvertsTheMachineFigures() {
  // A figure that does not read is left for the dialog to point at.
  WriteBytes(settingsPath_, "[Options]\r\nRapidXY=2540\r\nAccelZ=abc\r\n");
  start();
  QRadioButton* inches = Control<app::RadioGroup>(form_.get(), "RadioGroup1")->item(1);
  QTest::mouseClick(inches, Qt::LeftButton, {}, QPoint(6, inches->height() / 2));
  QTest::mouseClick(button("OptionsButton"), Qt::LeftButton);
  const app::OptionsTexts& opened = prompter_.optionsOpened.back();
  QCOMPARE(opened.text("RapidXY"), QStringLiteral("100.0000"));
  QCOMPARE(opened.text("RapidZ"), QStringLiteral("39.3701"));
  QCOMPARE(opened.text("AccelXY"), QStringLiteral("7.8740"));
  QCOMPARE(opened.text("AccelZ"), QStringLiteral("abc"));
  QCOMPARE(opened.lengthUnit, QStringLiteral("in"));
  // The empty default is now the inch one.
  app::OptionsTexts zero;
  zero["RapidZ"] = QStringLiteral("0");
  QCOMPARE(prompter_.optionsProblem(zero),
           QStringLiteral("Rapid Z: a number above 0, or empty for 39.3701."));

  // The figures at their inch defaults need no keys of their own.
  form_->close();
  QVERIFY(ReadBytes(settingsPath_)
              .startsWith("[Options]\r\nRapidXY=100.0000\r\nAccelZ=abc\r\nToneLaw=0\r\nDots=\r\n"
                          "[HalfTone]\r\n"));
}

void WindowPreview::hoursAndMinutes_data() {
  QTest::addColumn<double>("seconds");
  QTest::addColumn<QString>("text");
  QTest::newRow("nothing") << 0.0 << "under 1 min";
  QTest::newRow("29 s") << 29.0 << "under 1 min";
  QTest::newRow("30 s rounds up") << 30.0 << "1 min";
  QTest::newRow("59 min 29 s") << 3569.0 << "59 min";
  QTest::newRow("59 min 30 s") << 3570.0 << "1 h 00 min";
  QTest::newRow("3 h 25 min") << 12300.0 << "3 h 25 min";
  QTest::newRow("100 h") << 360000.0 << "100 h 00 min";
  QTest::newRow("infinite") << qInf() << "unknown";
  // A rate of 1e-300 mm/min: a finite time that no text can state.
  QTest::newRow("1e300 s") << 1e300 << "unknown";
  QTest::newRow("2^63 s") << 0x1p63 << "unknown";
  QTest::newRow("not a number") << qQNaN() << "unknown";
}

void WindowPreview::hoursAndMinutes() {
  QFETCH(double, seconds);
  QFETCH(QString, text);
  QCOMPARE(app::HoursAndMinutes(seconds), text);
}

QTEST_MAIN(WindowPreview)
#include "window_preview_test.moc"
