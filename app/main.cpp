// The window program. Its one optional argument is a picture to load at
// start, as a file manager passes it; it always exits with 0.
#include <exception>

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "app/HalfToneUnit.h"
#include "app/QtPrompter.h"
#include "app/SettingsFile.h"

int main(int argc, char* argv[]) {
  // Positions and sizes are pixels at 96 dpi and the font is sized in pixels:
  // the window is never scaled to the screen's resolution.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // Only the program's own name reaches Qt, so no argument is taken for one
  // of its options.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  QApplication application(qtArgc, qtArgv);
  // Names the configuration folder; the title shown to the user is
  // app::kApplicationTitle.
  QApplication::setApplicationName(QStringLiteral("dotrelief"));
  // Also the icon of a message box shown before the window exists.
  QApplication::setWindowIcon(app::ProgramIcon());
  // Lets a desktop match the window to its menu entry (packaging/).
  QApplication::setDesktopFileName(QStringLiteral("org.dotrelief.Dotrelief"));
  // The window quits once its settings are saved, not when it is hidden.
  QApplication::setQuitOnLastWindowClosed(false);
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows")))
    QApplication::setStyle(classic);

  app::QtPrompter prompter;
  try {
    app::THalfToneForm HalfToneForm(prompter, app::DefaultSettingsPath());
    if (argc == 2) HalfToneForm.OpenPicture(QFile::decodeName(argv[1]));
    HalfToneForm.show();
    QApplication::exec();
  } catch (const std::exception& failure) {
    prompter.showMessage(QLatin1String(app::kApplicationTitle),
                         app::WithFullStop(QString::fromUtf8(failure.what())),
                         app::MessageIcon::Error);
  }
  return 0;
}
