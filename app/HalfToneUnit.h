// The main window THalfToneForm: the controls of the job, their event
// bindings, and the handlers that read the fields, call the core and show the
// result. The program has exactly one instance, HalfToneForm.
//
// Contract:
// - Every control is a child widget whose objectName is its name (Edit1 ...
//   CheckBox1); OpenDialog1 and SaveDialog1 are the FileDialogState that the
//   Prompter opens. Positions and sizes are pixels at 96 dpi, never scaled.
// - Programmatic changes run the same handlers as the user's: an edit box's
//   change only on a real change of its text, a radio button only when it
//   becomes selected, RadioGroup1Click only when the units index changes
//   while it is attached.
// - The constructor builds the controls and runs FormCreate (which reads the
//   settings file at `settingsPath`); closing the window hides it and runs
//   FormDestroy (which writes that file). A window destroyed without being
//   closed runs FormDestroy in its destructor. The file keeps the preview
//   window's place too, once it has been open (app/PreviewScheduler.h).
// - [Options] values of the settings file that are not taken are said at
//   start-up in one "Warning" message with the file's path and each key and
//   value; such a value is written back as it was unless the user changed
//   that option. A settings file that is there but cannot be read (a folder,
//   a FIFO, over 1 MB, no permission) is said at start-up with the reason;
//   the window then runs on its defaults and does not write over it.
// - A failure that escapes a handler is shown in the error box (caption
//   kApplicationTitle, error icon, WithFullStop of its message) and the
//   window goes on.
// - The parameter values live only in the edit boxes; each handler parses
//   what it needs with the decimal separator read once from the system locale.
// - Beyond the classic window: Enter presses a focused push button as Space
//   does; one picture file dropped anywhere on the window is taken as if
//   chosen in the open dialog (not during a run); a run gives the focus back
//   to the control that had it and sets the busy cursor on this window only.
// - Beside what the check says, the status line's second line tells what to
//   do or what is amiss: the dot count that fits when the picture has too
//   many pixels for the tool at this size (and "Use N dots" sets it), a
//   picture that loaded only in part, and how a field that is not a plain
//   number is read (that field is also marked, its reading in its tooltip).
// - Picture Filename takes a name typed or pasted into it, on Enter or on
//   leaving it changed, as the open dialog's choice; after a failed load the
//   status line gives the reason and no picture may be machined.
// - Generate on an existing output asks "Replace <name>?": Yes replaces it
//   once the new program is complete, No aborts. A failed save leaves its
//   failure and the system's reason in the status line.
// - A run disables, until it ends, every control the user acts on except
//   "Invert Colours", which the classic run leaves enabled; the control
//   table says which and in what order, and gives the tab order too.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QIcon>
#include <QList>
#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "app/PreviewScheduler.h"
#include "app/Prompter.h"
#include "params/check.h"
#include "params/job.h"
#include "params/machine.h"
#include "params/parameters.h"
#include "picture/load_result.h"
#include "picture/raster.h"
#include "settings/job_settings.h"

class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app {

class RadioGroup;

// Caption of the error box; the application's title.
inline constexpr char kApplicationTitle[] = "Dotrelief Generator";
inline constexpr char kWindowCaption[] = "Dotrelief Toolpath Generation Program";
inline constexpr char kHelpCaption[] = "Help on Dotrelief Toolpath Generation Program";

// The help box's text; it names the picture formats that loading reads, from
// the loader's table.
QString HelpText();

// The error box's text: `message` with a full stop appended when it is not
// empty and its last character's code is above that of "." (so a message
// ending in ".", a blank, ")" or "," gets none).
QString WithFullStop(const QString& message);

// The program's icon, from the PNG renditions built into the program, so that
// no SVG support is needed to show it.
QIcon ProgramIcon();

// The picture file that a drop of `urls` names: exactly one local file whose
// extension picture loading reads (in any letter case); empty otherwise.
QString DroppedPicture(const QList<QUrl>& urls);

class THalfToneForm : public QWidget {
  Q_OBJECT

 public:
  THalfToneForm(Prompter& prompter, const QString& settingsPath, QWidget* parent = nullptr);
  ~THalfToneForm() override;

  THalfToneForm(const THalfToneForm&) = delete;
  THalfToneForm& operator=(const THalfToneForm&) = delete;

  // Takes `name` (relative to the current folder, or absolute) as if its full
  // path had been chosen in the open dialog: the program's one optional
  // argument, as a file manager passes it.
  void OpenPicture(const QString& name);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // How a label fits its caption into its design box.
  enum class LabelFit { ToText, RightAligned, RightAlignedWrapped };
  struct LabelBox {
    QLabel* label;
    QRect box;
    LabelFit fit;
  };

  struct ControlRow;
  using Member = std::variant<QLabel * THalfToneForm::*, QLineEdit * THalfToneForm::*,
                              QPushButton * THalfToneForm::*, QFrame * THalfToneForm::*,
                              QWidget * THalfToneForm::*, QRadioButton * THalfToneForm::*,
                              RadioGroup * THalfToneForm::*, QCheckBox * THalfToneForm::*>;
  void BuildControls();
  QWidget* MakeControl(const ControlRow& row);
  QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect box,
                    LabelFit fit);
  void SetCaption(QLabel* label, const QString& caption);
  void FitLabel(const LabelBox& box);
  void SetStatus(const QString& text);
  void BindEvents();
  void AttachRadioGroup1Click();
  void DetachRadioGroup1Click();

  // Runs a handler; a failure that escapes it goes to the error box.
  template <typename Handler>
  void Guarded(Handler&& handler);
  void ShowErrorBox(const QString& message);

  // Event handlers, named after the control and the event.
  void PictureButtonClick();
  void PictureChosen(const QString& chosen);
  // Loads the picture at `path` into `into` off the window's thread; one that
  // takes longer than the form's property "loadPatienceMs" (200 when unset)
  // shows its progress with the controls locked.
  picture::LoadResult LoadShowingProgress(const std::string& path, picture::Raster& into);
  void NewGCodeButtonClick();
  void OptionsButtonClick();
  void PreviewButtonClick();
  void FormCreate();
  void FormDestroy();
  void HelpButtonClick();
  void CloseButtonClick();
  void GenerateButtonClick();
  void RadioGroup1Click();
  void Edit12Change();
  void Edit1EditingFinished();
  void DotsButtonClick();
  // Marks the fields whose text is not a plain number, the reading in the
  // tooltip; gives the notes, in the table's order.
  QStringList MarkFieldReadings(const params::Job& job);
  void UpdateUnitCaptions(bool inches);

  void RestoreSettings();
  void ReportSettingsProblems();
  void SaveSettings();
  void SetLocked(bool locked);

  // The preview window follows the job (app/PreviewScheduler.h): a change of
  // a control it shows asks for a refresh.
  void BindPreview();
  void SchedulePreview();
  PreviewSubject CurrentPreviewSubject() const;

  std::string FieldText(const QLineEdit* field) const;
  std::string FileNameText(const QLineEdit* field) const;
  QLineEdit* FieldEdit(const params::ParameterField& field) const;
  // The job as the controls hold it now.
  params::Job CurrentJob() const;
  // The working bitmap's size; 0 x 0 without one.
  params::PictureSize LoadedSize() const;

  Prompter& prompter_;
  QString settingsPath_;
  char decimalSeparator_ = '.';

  // Controls, in declaration order of the form.
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* PictureButton = nullptr;
  FileDialogState OpenDialog1;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* NewGCodeButton = nullptr;
  FileDialogState SaveDialog1;
  QFrame* Bevel1 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QLabel* Label6 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLabel* Label7 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QLabel* Label8 = nullptr;
  QLineEdit* Edit10 = nullptr;
  QLabel* Label9 = nullptr;
  QWidget* GroupBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLineEdit* Edit9 = nullptr;
  QLabel* Label10 = nullptr;
  RadioGroup* RadioGroup1 = nullptr;
  QPushButton* GenerateButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QPushButton* HelpButton = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* Edit11 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label13 = nullptr;
  QLineEdit* Edit12 = nullptr;
  QLabel* Label14 = nullptr;
  QLineEdit* Edit13 = nullptr;
  QLabel* Label15 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  // Added to the classic layout.
  QCheckBox* CheckBox2 = nullptr;  // "True tone": the depth law
  QPushButton* OptionsButton = nullptr;
  QPushButton* PreviewButton = nullptr;
  QPushButton* DotsButton = nullptr;  // "Use N dots", while the picture has too many pixels

  bool pictureLoaded_ = false;
  QString loadedName_;   // the name last taken as the picture, loaded or not
  QString loadWarning_;  // what the reader said of a picture it decoded in part
  int dotsOffered_ = 0;  // the count "Use N dots" sets
  // Shared with the preview's computations, which only read it; a load
  // copies it first while they hold it.
  std::shared_ptr<picture::Raster> workingBitmap_;
  bool previousUnits_ = false;
  // The options beyond the fields, as the Options dialog and the "True
  // tone" box set them (params/option_table.h), in the job's units.
  params::Options options_ = params::DefaultOptions(false);
  // The options as the open Options dialog holds them, once they differ
  // from options_ and pass its check: the preview shows them before they
  // are accepted, so that a picture adjustment can be judged as it is typed.
  std::optional<params::Options> trialOptions_;
  // The settings as read at start-up: the values of [Options] that were not
  // taken are written back as they were unless their option was changed.
  settings::StoredJob restored_;

  std::unique_ptr<PreviewScheduler> preview_;

  std::vector<LabelBox> labelBoxes_;
  std::vector<QWidget*> runLocked_;  // in the order a run locks them, from the control table
  QMetaObject::Connection radioGroup1Click_;
  bool formDestroyed_ = false;
  bool running_ = false;          // a run or a long load: the controls are locked
  bool closeWhenLoaded_ = false;  // closing waits for the load
  // The status shows a refusal of what a controller cannot run.
  bool controllerRefused_ = false;  // a generation run is between its lock and unlock
};

}  // namespace app
