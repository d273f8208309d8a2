#include "app/HalfToneUnit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

#include "app/PreviewScheduler.h"
#include "app/RadioGroup.h"
#include "params/advice.h"
#include "params/check.h"
#include "params/machine.h"
#include "params/option_table.h"
#include "params/options.h"
#include "params/parameters.h"
#include "params/units.h"
#include "picture/load_progress.h"
#include "picture/loader.h"
#include "settings/job_settings.h"
#include "toolpath/before_run.h"
#include "toolpath/generate.h"

namespace app {

namespace {

// Outer size of the window, frame and title bar included, used to centre it.
constexpr int kOuterWidth = 616;
constexpr int kOuterHeight = 559;
// The client area inside that frame.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 520;

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const params::ParameterField& FieldLabelled(std::string_view label) {
  for (const params::ParameterField& field : params::kParameterFields) {
    if (field.label == label) return field;
  }
  throw std::logic_error("no parameter label " + std::string(label));
}

// The name up to and including its last separator ("/", "\" or ":").
QString FolderOf(const QString& name) {
  const qsizetype separator =
      std::max({name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')),
                name.lastIndexOf(QLatin1Char(':'))});
  return name.left(separator + 1);
}

// The name with the extension that picture loading reads cut off and ".nc"
// appended.
QString OutputNameFor(const QString& pictureName) {
  const QString folder = FolderOf(pictureName);
  const qsizetype dot = pictureName.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot >= folder.size() ? pictureName.left(dot) : pictureName;
  return stem + QStringLiteral(".nc");
}

// The loader table's formats in its order, each with its extensions.
struct FormatExtensions {
  picture::Format format;
  std::vector<std::string_view> extensions;
};

std::vector<FormatExtensions> LoadableFormats() {
  std::vector<FormatExtensions> formats;
  for (const picture::LoadableExtension& row : picture::LoadableExtensions()) {
    const auto known = std::find_if(formats.begin(), formats.end(),
                                    [&row](const auto& f) { return f.format == row.format; });
    if (known != formats.end()) {
      known->extensions.push_back(row.extension);
    } else {
      formats.push_back({row.format, {row.extension}});
    }
  }
  return formats;
}

// What the open dialog calls a format; the bitmaps' title keeps the classic
// dialog's own "(*.bmp)".
QString FilterTitle(picture::Format format) {
  switch (format) {
    case picture::Format::Bmp:
      return QStringLiteral("Windows Bitmaps (*.bmp)");
    case picture::Format::Jpeg:
      return QStringLiteral("JPEG Files");
    case picture::Format::Gif:
      return QStringLiteral("GIF Images");
    case picture::Format::Emf:
      return QStringLiteral("Enhanced Metafiles");
    case picture::Format::Png:
      return QStringLiteral("PNG Images");
    case picture::Format::None:
      break;
  }
  return {};
}

// The open dialog's filters: every extension that loads, then each format's.
QStringList OpenFilters() {
  QStringList all;
  QStringList filters;
  for (const FormatExtensions& format : LoadableFormats()) {
    QStringList patterns;
    for (const std::string_view extension : format.extensions) {
      patterns << QLatin1Char('*') + Latin1(extension);
    }
    all << patterns;
    filters << FilterTitle(format.format) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  filters.prepend(QStringLiteral("All Available Formats (") + all.join(QLatin1Char(' ')) +
                  QLatin1Char(')'));
  return filters;
}

// Sets a radio button's state the way the classic toolkit does: unchecking
// the selected button of its group leaves none selected.
void SetRadioChecked(QRadioButton* button, bool checked) {
  if (checked || !button->isChecked()) {
    button->setChecked(checked);
    return;
  }
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

// Reports the phases of a generation run in the status line, each painted at
// once so it shows while the next phase runs.
class StatusLineObserver final : public toolpath::RunObserver {
 public:
  StatusLineObserver(QLabel* statusLine, Prompter& prompter)
      : statusLine_(statusLine), prompter_(prompter) {}

  void Status(std::string_view text) override {
    statusLine_->setText(Latin1(text));
    statusLine_->repaint();
  }
  void Message(const toolpath::Message& message) override {
    prompter_.showMessage(Latin1(message.caption), Latin1(message.text), MessageIcon::Error);
  }
  bool LargeProgram(std::int64_t bytes) override {
    return prompter_.askYesNo(QStringLiteral("Warning"),
                              QStringLiteral("The program will take %1. Write it?")
                                  .arg(Latin1(toolpath::ProgramSizeText(bytes))));
  }

 private:
  QLabel* statusLine_;
  Prompter& prompter_;
};

}  // namespace

QString WithFullStop(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
  return message;
}

QString HelpText() {
  // Each format by its fullest spelling (".jpeg", not ".jpg").
  QStringList names;
  for (const FormatExtensions& format : LoadableFormats()) {
    names << Latin1(*std::max_element(
        format.extensions.begin(), format.extensions.end(),
        [](std::string_view a, std::string_view b) { return a.size() < b.size(); }));
  }
  const QString last = names.takeLast();
  const QString formats =
      names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
  return QStringLiteral("This program takes a Picture (") + formats +
         QStringLiteral(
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
             "Use the 'Invert Colours' box when creating a light image on a dark background."
             // What the window has gained since, after the classic text.
             "\n\n"
             "'Preview' shows the face as the cut will leave it, beside\n"
             "the picture, with the program's figures and machining time.\n\n"
             "'Options...' sets the dots, the pattern (a hole per dot, or\n"
             "grooves along the rows, far quicker to cut), the picture's\n"
             "brightness, contrast, gamma, normalize and sharpen, True\n"
             "tone's shallowest mark, the machine's figures for the time,\n"
             "the spindle start and a rapid approach above the work.\n\n"
             "Dots (in 'Options...'): how many dots the picture is machined\n"
             "across the chosen side; empty for one per pixel. When the\n"
             "picture has more pixels than the tool can cut at this size,\n"
             "'Use N dots' sets the most that fit.\n\n"
             "'True tone' sizes each hole to its pixel's darkness, so greys\n"
             "keep their tone: use it for photos. Without it, the classic\n"
             "depth law runs dark greys together into black.");
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/dotrelief-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QString DroppedPicture(const QList<QUrl>& urls) {
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  const QString path = QDir::toNativeSeparators(urls.front().toLocalFile());
  const std::string extension = picture::PictureExtension(QFile::encodeName(path).toStdString());
  if (picture::FormatForExtension(extension) == picture::Format::None) return {};
  if (QFileInfo(path).isDir()) return {};
  return path;
}

template <typename Handler>
void THalfToneForm::Guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    ShowErrorBox(QString::fromUtf8(failure.what()));
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unexpected failure"));
  }
}

THalfToneForm::THalfToneForm(Prompter& prompter, const QString& settingsPath, QWidget* parent)
    : QWidget(parent), prompter_(prompter), settingsPath_(settingsPath) {
  const QString point = QLocale::system().decimalPoint();
  if (point.size() == 1 && point.front().unicode() < 0x80) {
    decimalSeparator_ = static_cast<char>(point.front().unicode());
  }
  preview_ = std::make_unique<PreviewScheduler>(
      *this, [this] { return CurrentPreviewSubject(); },
      [this](const std::function<void()>& handler) { Guarded(handler); });
  BuildControls();
  BindEvents();
  Guarded([this] { FormCreate(); });
}

THalfToneForm::~THalfToneForm() {
  if (!formDestroyed_) {
    formDestroyed_ = true;
    Guarded([this] { FormDestroy(); });
  }
}

// ---------------------------------------------------------------------------
// Building the window

QLabel* THalfToneForm::MakeLabel(QWidget* parent, const char* name, const QString& caption,
                                 QRect box, LabelFit fit) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  if (fit != LabelFit::ToText) label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  label->setWordWrap(fit == LabelFit::RightAlignedWrapped);
  labelBoxes_.push_back({label, box, fit});
  FitLabel(labelBoxes_.back());
  return label;
}

// Keeps a caption whole whatever the font: a label sized to its text grows to
// the right, and a wrapped one downwards. A right-aligned one keeps its box,
// so its left edge keeps the window's margin: a caption too wide for it
// breaks onto two lines, as its wrapped neighbours do, centred on the line it
// would have taken.
void THalfToneForm::FitLabel(const LabelBox& box) {
  QLabel* label = box.label;
  const QFontMetrics metrics(label->font());
  const int lineHeight = std::max(box.box.height(), metrics.height());
  switch (box.fit) {
    case LabelFit::ToText:
      label->setGeometry(box.box.x(), box.box.y(), label->sizeHint().width(), lineHeight);
      break;
    case LabelFit::RightAligned: {
      const bool fits = metrics.horizontalAdvance(label->text()) + 1 <= box.box.width();
      label->setWordWrap(!fits);
      const int height =
          fits ? lineHeight : std::max(lineHeight, label->heightForWidth(box.box.width()));
      label->setGeometry(box.box.x(), box.box.y() + (lineHeight - height) / 2, box.box.width(),
                         height);
      break;
    }
    case LabelFit::RightAlignedWrapped:
      label->setGeometry(box.box.x(), box.box.y(), box.box.width(),
                         std::max(box.box.height(), label->heightForWidth(box.box.width())));
      break;
  }
}

void THalfToneForm::SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  for (const LabelBox& box : labelBoxes_) {
    if (box.label == label) FitLabel(box);
  }
}

// One row per control, in the form's declaration order (which is also the
// order they stack in, and the tab order of the controls the user acts on:
// edit boxes, buttons, radio buttons and check boxes). A caption of nullptr
// takes the parameter table's caption for that label.
struct THalfToneForm::ControlRow {
  enum class Kind { Label, Edit, Button, Bevel, Group, Radio, Units, Status, Check };
  Kind kind;
  // The tab key visits it (a group of units: each of its items).
  bool TabStop() const {
    return kind != Kind::Label && kind != Kind::Bevel && kind != Kind::Group &&
           kind != Kind::Status;
  }
  const char* name;
  bool inGroup;  // a child of GroupBox1 rather than of the window
  const char* caption;
  QRect box;
  LabelFit fit;
  Member member;
  // Its place in the lock of a generation run, from 1; 0 for a control that
  // stays enabled: one the user cannot act on, and "Invert Colours", which
  // the classic run leaves enabled.
  int lockOrder = 0;
};

QWidget* THalfToneForm::MakeControl(const ControlRow& row) {
  using Kind = ControlRow::Kind;
  QWidget* parent = row.inGroup ? GroupBox1 : static_cast<QWidget*>(this);
  const QString caption = row.caption != nullptr    ? QString::fromLatin1(row.caption)
                          : row.kind == Kind::Label ? Latin1(FieldLabelled(row.name).caption)
                                                    : QString();
  QWidget* widget = nullptr;
  switch (row.kind) {
    case Kind::Label:
      return MakeLabel(parent, row.name, caption, row.box, row.fit);
    case Kind::Edit: {
      auto* field = new QLineEdit(parent);
      if (const params::ParameterField* f = params::FieldForControl(row.name)) {
        field->setText(Latin1(f->designText));
      }
      widget = field;
      break;
    }
    case Kind::Button: {
      auto* push = new QPushButton(caption, parent);
      push->setAutoDefault(false);
      widget = push;
      break;
    }
    case Kind::Bevel: {
      auto* bevel = new QFrame(parent);
      bevel->setFrameShape(QFrame::HLine);
      bevel->setFrameShadow(QFrame::Sunken);
      widget = bevel;
      break;
    }
    case Kind::Group:
      widget = new QGroupBox(caption, parent);
      break;
    case Kind::Radio:
      widget = new QRadioButton(caption, parent);
      break;
    case Kind::Units:
      widget = new RadioGroup(caption, {QStringLiteral("mm"), QStringLiteral("inches")}, parent);
      break;
    case Kind::Status:
      widget = new QLabel(parent);
      break;
    case Kind::Check:
      widget = new QCheckBox(caption, parent);
      break;
  }
  widget->setObjectName(QLatin1String(row.name));
  widget->setGeometry(row.box);
  return widget;
}

void THalfToneForm::BuildControls() {
  setObjectName(QStringLiteral("HalfToneForm"));
  setWindowTitle(QLatin1String(kWindowCaption));
  // 8-point text at 96 dpi is 11 pixels high; the size is given in pixels so
  // that no screen resolution scales it.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);

  using K = ControlRow::Kind;
  using enum LabelFit;
  using F = THalfToneForm;
  // The status line spans the window, so a repaint of the label alone shows
  // every new text whole; it is at least one line of the font high.
  const int statusHeight = std::max(13, QFontMetrics(font).height());
  const ControlRow rows[] = {
      {K::Label, "Label1", false, "Picture Filename", {16, 16, 78, 13}, ToText, &F::Label1},
      {K::Edit, "Edit1", false, nullptr, {16, 32, 465, 21}, ToText, &F::Edit1, 6},
      {K::Button,
       "PictureButton",
       false,
       "Browse",
       {504, 30, 75, 25},
       ToText,
       &F::PictureButton,
       2},
      {K::Label, "Label2", false, "New G Code File", {16, 64, 80, 13}, ToText, &F::Label2},
      {K::Edit, "Edit2", false, nullptr, {16, 80, 465, 21}, ToText, &F::Edit2, 7},
      {K::Button,
       "NewGCodeButton",
       false,
       "Browse",
       {504, 78, 75, 25},
       ToText,
       &F::NewGCodeButton,
       3},
      {K::Bevel, "Bevel1", false, nullptr, {16, 144, 561, 2}, ToText, &F::Bevel1},
      {K::Edit, "Edit3", false, nullptr, {112, 160, 161, 21}, ToText, &F::Edit3, 8},
      {K::Label, "Label11", false, nullptr, {16, 164, 90, 13}, RightAligned, &F::Label11},
      {K::Label, "Label4", false, nullptr, {320, 156, 88, 37}, RightAlignedWrapped, &F::Label4},
      {K::Edit, "Edit4", false, nullptr, {416, 160, 161, 21}, ToText, &F::Edit4, 9},
      {K::Edit, "Edit5", false, nullptr, {112, 240, 161, 21}, ToText, &F::Edit5, 10},
      {K::Label, "Label5", false, nullptr, {32, 236, 73, 25}, RightAlignedWrapped, &F::Label5},
      {K::Edit, "Edit6", false, nullptr, {416, 240, 161, 21}, ToText, &F::Edit6, 11},
      {K::Label, "Label6", false, nullptr, {336, 236, 73, 25}, RightAlignedWrapped, &F::Label6},
      {K::Edit, "Edit7", false, nullptr, {112, 272, 161, 21}, ToText, &F::Edit7, 12},
      {K::Label, "Label7", false, nullptr, {16, 276, 90, 13}, RightAligned, &F::Label7},
      {K::Edit, "Edit8", false, nullptr, {416, 272, 161, 21}, ToText, &F::Edit8, 13},
      {K::Label, "Label8", false, nullptr, {320, 268, 89, 29}, RightAlignedWrapped, &F::Label8},
      {K::Edit, "Edit10", false, nullptr, {112, 304, 161, 21}, ToText, &F::Edit10, 15},
      {K::Label, "Label9", false, nullptr, {24, 300, 81, 29}, RightAlignedWrapped, &F::Label9},
      {K::Group, "GroupBox1", false, " Picture Size ", {16, 368, 561, 81}, ToText, &F::GroupBox1},
      {K::Radio,
       "RadioButton1",
       true,
       "Width Specified",
       {24, 24, 113, 17},
       ToText,
       &F::RadioButton1,
       20},
      {K::Radio,
       "RadioButton2",
       true,
       "Height Specified",
       {24, 48, 113, 17},
       ToText,
       &F::RadioButton2,
       21},
      {K::Edit, "Edit9", true, nullptr, {200, 48, 121, 21}, ToText, &F::Edit9, 14},
      {K::Label, "Label10", true, nullptr, {200, 24, 49, 13}, ToText, &F::Label10},
      {K::Units, "RadioGroup1", false, " Units ", {416, 296, 161, 65}, ToText, &F::RadioGroup1, 19},
      {K::Button,
       "GenerateButton",
       false,
       "Generate Path",
       {16, 472, 89, 25},
       ToText,
       &F::GenerateButton,
       1},
      {K::Button, "CloseButton", false, "Close", {144, 472, 75, 25}, ToText, &F::CloseButton, 5},
      {K::Button, "HelpButton", false, "Help", {504, 472, 75, 25}, ToText, &F::HelpButton, 4},
      {K::Status, "Label3", false, nullptr, {16, 112, 561, statusHeight}, ToText, &F::Label3},
      {K::Edit, "Edit11", false, nullptr, {112, 336, 161, 21}, ToText, &F::Edit11, 16},
      {K::Label, "Label12", false, nullptr, {32, 332, 74, 29}, RightAlignedWrapped, &F::Label12},
      {K::Label, "Label13", false, nullptr, {16, 188, 86, 33}, RightAlignedWrapped, &F::Label13},
      {K::Edit, "Edit12", false, nullptr, {112, 192, 89, 21}, ToText, &F::Edit12, 17},
      {K::Label, "Label14", false, "Degrees", {208, 196, 40, 13}, ToText, &F::Label14},
      {K::Edit, "Edit13", false, nullptr, {416, 192, 161, 21}, ToText, &F::Edit13, 18},
      {K::Label, "Label15", false, nullptr, {272, 196, 136, 13}, RightAligned, &F::Label15},
      {K::Check, "CheckBox1", false, "Invert Colours", {296, 320, 97, 17}, ToText, &F::CheckBox1},
      // Beyond the classic layout, in its free space.
      {K::Check, "CheckBox2", false, "True tone", {296, 344, 97, 17}, ToText, &F::CheckBox2, 22},
      {K::Button,
       "PreviewButton",
       false,
       "Preview",
       {258, 472, 75, 25},
       ToText,
       &F::PreviewButton,
       23},
      {K::Button,
       "OptionsButton",
       false,
       "Options...",
       {372, 472, 89, 25},
       ToText,
       &F::OptionsButton,
       24},
      // Shown beside the refusal when the picture has too many pixels.
      {K::Button, "DotsButton", false, "Use dots", {480, 110, 97, 23}, ToText, &F::DotsButton, 25},
  };
  std::vector<std::pair<int, QWidget*>> locked;
  std::vector<QWidget*> tabStops;
  for (const ControlRow& row : rows) {
    QWidget* widget = MakeControl(row);
    std::visit(
        [this, widget](auto member) {
          this->*member = static_cast<std::remove_reference_t<decltype(this->*member)>>(widget);
        },
        row.member);
    if (row.lockOrder > 0) locked.emplace_back(row.lockOrder, widget);
    if (row.TabStop()) tabStops.push_back(widget);
  }
  std::sort(locked.begin(), locked.end());
  for (const auto& [order, widget] : locked) runLocked_.push_back(widget);
  RadioButton1->setChecked(true);
  RadioGroup1->arrangeItems();
  RadioGroup1->setItemIndex(0);
  // The caption must show whole in the fonts present.
  DotsButton->hide();
  // Two lines: what the check says, and what helps next.
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label3->resize(Label3->width(), 2 * statusHeight);
  for (QCheckBox* box : {CheckBox1, CheckBox2}) {
    box->resize(std::max(97, box->sizeHint().width()), 17);
  }

  OpenDialog1.filters = OpenFilters();
  SaveDialog1.title = QStringLiteral("G Code Output Filename");
  SaveDialog1.filters = {QStringLiteral("G Code Files (*.nc, *.tap, *.ncc) (*.nc *.ncc *.tap)")};
  SaveDialog1.defaultSuffix = QStringLiteral("nc");

  // The tab sequence follows the table, so it jumps from "Help" back to the
  // max-depth field and the controls added after it, not to the top.
  std::vector<QWidget*> tabOrder;
  for (QWidget* widget : tabStops) {
    if (auto* units = qobject_cast<RadioGroup*>(widget)) {
      for (int i = 0; i < units->count(); ++i) tabOrder.push_back(units->item(i));
    } else {
      tabOrder.push_back(widget);
    }
  }
  for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  Edit1->setFocus();

  resize(kClientWidth, kClientHeight);
  if (const QScreen* display = screen()) {
    const QRect area = display->geometry();
    move(area.x() + std::max(0, (area.width() - kOuterWidth) / 2),
         area.y() + std::max(0, (area.height() - kOuterHeight) / 2));
  }
}

void THalfToneForm::BindEvents() {
  for (const params::ParameterField& field : params::kParameterFields) {
    if (!field.runsCheck) continue;
    connect(FieldEdit(field), &QLineEdit::textChanged, this,
            [this] { Guarded([this] { Edit12Change(); }); });
  }
  for (QRadioButton* choice : {RadioButton1, RadioButton2}) {
    connect(choice, &QRadioButton::toggled, this, [this](bool selected) {
      if (selected) Guarded([this] { Edit12Change(); });
    });
  }
  // The box shows whether the law is true tone; a law it cannot show (read
  // from the settings file) stays until the box is ticked.
  connect(CheckBox2, &QCheckBox::toggled, this, [this](bool ticked) {
    if (ticked) {
      options_.depthLaw = params::DepthLawKind::TrueTone;
    } else if (options_.depthLaw == params::DepthLawKind::TrueTone) {
      options_.depthLaw = params::DepthLawKind::Classic;
    }
    Guarded([this] { Edit12Change(); });
  });
  // The clearance bounds the approach height, so while one is set a new
  // clearance is checked like the six fields; without one nothing changes.
  connect(Edit8, &QLineEdit::textChanged, this, [this] {
    if (!options_.approach.empty()) Guarded([this] { Edit12Change(); });
  });
  // The feed, the corner, work Z and the clearance can make a program no
  // controller runs; typing in them changes the status only when that is
  // so, or stops being so, so that an ordinary edit leaves it as it was.
  for (QLineEdit* field : {Edit4, Edit5, Edit6, Edit7, Edit8}) {
    connect(field, &QLineEdit::textChanged, this, [this] {
      Guarded([this] {
        const params::CheckRule rule = params::CheckParameters(CurrentJob(), LoadedSize()).rule;
        if (params::IsControllerRule(rule) || controllerRefused_) Edit12Change();
      });
    });
  }
  connect(Edit1, &QLineEdit::editingFinished, this,
          [this] { Guarded([this] { Edit1EditingFinished(); }); });
  connect(DotsButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { DotsButtonClick(); }); });
  for (const params::ParameterField& field : params::kParameterFields) {
    connect(FieldEdit(field), &QLineEdit::textChanged, this,
            [this] { (void)MarkFieldReadings(CurrentJob()); });
  }
  connect(OptionsButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { OptionsButtonClick(); }); });
  connect(PictureButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { PictureButtonClick(); }); });
  connect(NewGCodeButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { NewGCodeButtonClick(); }); });
  connect(GenerateButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { GenerateButtonClick(); }); });
  connect(CloseButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { CloseButtonClick(); }); });
  connect(HelpButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { HelpButtonClick(); }); });
  AttachRadioGroup1Click();
  BindPreview();
  // Enter on a push button and a file dragged over an edit box are handled by
  // the window (eventFilter).
  for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->installEventFilter(this);
}

void THalfToneForm::AttachRadioGroup1Click() {
  radioGroup1Click_ = connect(RadioGroup1, &RadioGroup::clicked, this,
                              [this] { Guarded([this] { RadioGroup1Click(); }); });
}

void THalfToneForm::DetachRadioGroup1Click() { disconnect(radioGroup1Click_); }

// ---------------------------------------------------------------------------
// Failures and shared helpers

void THalfToneForm::ShowErrorBox(const QString& message) {
  prompter_.showMessage(QLatin1String(kApplicationTitle), WithFullStop(message),
                        MessageIcon::Error);
}

void THalfToneForm::SetStatus(const QString& text) { Label3->setText(text); }

// Field texts are single-byte: characters beyond Latin-1 become "?".
std::string THalfToneForm::FieldText(const QLineEdit* field) const {
  return field->text().toLatin1().toStdString();
}

std::string THalfToneForm::FileNameText(const QLineEdit* field) const {
  return QFile::encodeName(field->text()).toStdString();
}

QLineEdit* THalfToneForm::FieldEdit(const params::ParameterField& field) const {
  return findChild<QLineEdit*>(Latin1(field.control));
}

params::PictureSize THalfToneForm::LoadedSize() const {
  if (!workingBitmap_) return {};
  return {workingBitmap_->width(), workingBitmap_->height()};
}

params::Job THalfToneForm::CurrentJob() const {
  params::Job job;
  job.pictureName = FileNameText(Edit1);
  job.outputName = FileNameText(Edit2);
  for (const params::ParameterField& field : params::kParameterFields) {
    job.*field.text = FieldText(FieldEdit(field));
  }
  job.widthSpecified = RadioButton1->isChecked();
  job.inches = params::IsInches(RadioGroup1->itemIndex());
  job.invert = CheckBox1->isChecked();
  job.options = options_;
  job.decimalSeparator = decimalSeparator_;
  return job;
}

void THalfToneForm::closeEvent(QCloseEvent* event) {
  // Nothing vetoes closing, but a picture being loaded is waited for: the
  // load writes into the bitmap that closing would free.
  if (running_) {
    closeWhenLoaded_ = true;
    event->ignore();
    return;
  }
  // The window is hidden before the settings are saved, so a failure to save
  // shows on its own.
  event->accept();
  hide();
  preview_->Hide();
  if (!formDestroyed_) {
    formDestroyed_ = true;
    Guarded([this] { FormDestroy(); });
  }
  QCoreApplication::quit();
}

bool THalfToneForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Enter presses the focused button, as on the platform this window
      // comes from; there is no default button that it would go to instead.
      auto* button = qobject_cast<QPushButton*>(watched);
      const auto* key = static_cast<const QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      const Qt::KeyboardModifiers held =
          key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
      if (button == nullptr || !enter || held.toInt() != 0) break;
      if (!key->isAutoRepeat() && button->isEnabled()) button->click();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // A file dropped on an edit box is a picture for the window, not text
      // for the box; text dragged between boxes still goes to the box.
      auto* drop = static_cast<QDropEvent*>(event);
      if (qobject_cast<QLineEdit*>(watched) == nullptr || !drop->mimeData()->hasUrls()) break;
      if (event->type() == QEvent::Drop) {
        dropEvent(drop);
      } else {
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void THalfToneForm::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void THalfToneForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!running_ && !DroppedPicture(event->mimeData()->urls()).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void THalfToneForm::dropEvent(QDropEvent* event) {
  const QString picture = running_ ? QString() : DroppedPicture(event->mimeData()->urls());
  if (picture.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  Guarded([this, &picture] { PictureChosen(picture); });
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void THalfToneForm::FormCreate() {
  pictureLoaded_ = false;
  workingBitmap_ = std::make_shared<picture::Raster>();
  RestoreSettings();
  UpdateUnitCaptions(params::IsInches(RadioGroup1->itemIndex()));
  previousUnits_ = params::IsInches(RadioGroup1->itemIndex());
}

void THalfToneForm::RestoreSettings() {
  restored_ = settings::ReadJob(LocalPath(settingsPath_));
  const settings::StoredJob& stored = restored_;
  // Restoring a text that differs from the field's runs the check, as typing
  // it would.
  for (const params::ParameterField& field : params::kParameterFields) {
    FieldEdit(field)->setText(Latin1(stored.job.*field.text));
  }
  SetRadioChecked(RadioButton1, stored.job.widthSpecified);
  SetRadioChecked(RadioButton2, !RadioButton1->isChecked());
  CheckBox1->setChecked(stored.job.invert);
  options_ = stored.job.options;
  CheckBox2->setChecked(options_.depthLaw == params::DepthLawKind::TrueTone);
  // The stored texts are already in the stored unit: nothing is converted.
  DetachRadioGroup1Click();
  RadioGroup1->setItemIndex(stored.unitsIndex);
  AttachRadioGroup1Click();
  if (stored.previewPlace) {
    const settings::WindowPlace& place = *stored.previewPlace;
    preview_->RememberPlace(QRect(place.left, place.top, place.width, place.height));
  }
  ReportSettingsProblems();
}

void THalfToneForm::ReportSettingsProblems() {
  // Said once, before the window is used: a job that silently differs from
  // what the file says would be machined as the user never chose.
  if (!restored_.readFailure.empty()) {
    prompter_.showMessage(
        QStringLiteral("Warning"),
        QStringLiteral("The settings file %1 was not read: %2.\n"
                       "The window starts with its defaults and leaves the file as it is.")
            .arg(settingsPath_, QFile::decodeName(restored_.readFailure.c_str())),
        MessageIcon::Error);
    return;
  }
  if (restored_.unreadOptions.empty()) return;
  QStringList lines;
  lines << QStringLiteral("In the settings file %1:").arg(settingsPath_);
  for (const settings::UnreadOption& unread : restored_.unreadOptions) {
    lines << Latin1(settings::UnreadOptionMessage(unread, restored_.job.inches) + ".");
  }
  prompter_.showMessage(QStringLiteral("Warning"), lines.join(QLatin1Char('\n')),
                        MessageIcon::Error);
}

void THalfToneForm::FormDestroy() {
  preview_->Hide();
  preview_->Halt();
  workingBitmap_.reset();
  SaveSettings();
}

void THalfToneForm::SaveSettings() {
  const params::Job job = CurrentJob();
  const std::vector<settings::UnreadOption> kept = settings::KeptOptions(restored_, job.options);
  // The preview's place once it has been open; else the file keeps its own.
  std::optional<settings::WindowPlace> place;
  if (const std::optional<QRect> at = preview_->PlaceToRemember()) {
    place = settings::WindowPlace{at->x(), at->y(), at->width(), at->height()};
  }
  if (!settings::WriteJob(LocalPath(settingsPath_), job, RadioGroup1->itemIndex(), kept, place)) {
    throw std::runtime_error(settings::UnableToWriteMessage(settingsPath_.toStdString()));
  }
}

void THalfToneForm::HelpButtonClick() {
  prompter_.showMessage(QLatin1String(kHelpCaption), HelpText(), MessageIcon::Information);
}

void THalfToneForm::CloseButtonClick() { close(); }

// ---------------------------------------------------------------------------
// Parameter check and units

void THalfToneForm::Edit12Change() {
  const params::Job job = CurrentJob();
  const params::CheckResult result = params::CheckParameters(job, LoadedSize());
  GenerateButton->setEnabled(result.generateEnabled);
  controllerRefused_ = params::IsControllerRule(result.rule);
  // The check's own text first, as it has always read; what helps goes on a
  // second line, and all of it in the tooltip when it does not fit. A field
  // read as something else comes before the advice: it is most often why the
  // job is refused, and the advice built on that reading would mislead.
  QStringList extra = MarkFieldReadings(job);
  const std::optional<params::TooManyPixelsAdvice> advice =
      params::AdviseTooManyPixels(job, LoadedSize());
  dotsOffered_ = advice ? advice->largestDots : 0;
  if (advice) {
    extra << Latin1(params::AdviceText(*advice, job));
    DotsButton->setText(QStringLiteral("Use %1 dots").arg(advice->largestDots));
  }
  DotsButton->setVisible(advice.has_value());
  if (pictureLoaded_ && !loadWarning_.isEmpty()) extra << loadWarning_;
  QString text = Latin1(result.status);
  if (!extra.isEmpty()) text += QLatin1Char('\n') + extra.front();
  SetStatus(text);
  Label3->setToolTip(extra.size() > 1
                         ? Qt::convertFromPlainText(Latin1(result.status) + QLatin1Char('\n') +
                                                    extra.join(QLatin1Char('\n')))
                         : QString());
}

QStringList THalfToneForm::MarkFieldReadings(const params::Job& job) {
  QStringList notes;
  for (const params::ParameterField& field : params::kParameterFields) {
    const QString note =
        Latin1(params::FieldReadingNote(field, job.*field.text, job.decimalSeparator));
    QLineEdit* edit = FieldEdit(field);
    edit->setToolTip(note);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, note.isEmpty()
                                         ? QApplication::palette(edit).color(QPalette::Base)
                                         : QColor(255, 236, 179));
    edit->setPalette(palette);
    if (!note.isEmpty()) notes << note;
  }
  return notes;
}

void THalfToneForm::DotsButtonClick() {
  if (dotsOffered_ < 1) return;
  options_.dots = dotsOffered_;
  Edit12Change();
  SchedulePreview();
}

void THalfToneForm::Edit1EditingFinished() {
  const QString typed = Edit1->text();
  if (running_ || typed.isEmpty() || typed == loadedName_) return;
  OpenPicture(typed);
}

void THalfToneForm::RadioGroup1Click() {
  const bool inches = params::IsInches(RadioGroup1->itemIndex());
  if (inches != previousUnits_) {
    // The options' lengths and figures go with the fields; off stays off.
    // They are converted first, so that the checks the fields run see the
    // approach height in the new unit.
    params::ConvertOptions(options_, !previousUnits_, decimalSeparator_);
    // Each rewritten bound field runs the check on its own, in this order.
    for (QLineEdit* field :
         {Edit3, Edit4, Edit13, Edit5, Edit6, Edit7, Edit8, Edit10, Edit11, Edit9}) {
      field->setText(
          Latin1(params::ConvertUnitText(FieldText(field), !previousUnits_, decimalSeparator_)));
    }
  }
  previousUnits_ = inches;
  UpdateUnitCaptions(previousUnits_);
}

void THalfToneForm::UpdateUnitCaptions(bool inches) {
  for (QLabel* label :
       {Label11, Label4, Label15, Label5, Label6, Label7, Label8, Label9, Label12, Label10}) {
    const params::ParameterField& field = FieldLabelled(label->objectName().toStdString());
    SetCaption(label, Latin1(params::UnitCaption(
                          field.caption, field.unitClass == params::UnitClass::Feed, inches)));
  }
}

// ---------------------------------------------------------------------------
// Picture and output file

void THalfToneForm::PictureButtonClick() {
  const std::optional<QString> chosen = prompter_.chooseOpenFile(OpenDialog1);
  if (!chosen) return;
  PictureChosen(*chosen);
}

void THalfToneForm::OpenPicture(const QString& name) {
  const QString path = QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
  Guarded([this, &path] { PictureChosen(path); });
}

// What choosing a name in the open dialog does; a dropped file does the same.
void THalfToneForm::PictureChosen(const QString& chosen) {
  loadedName_ = chosen;
  loadWarning_.clear();
  OpenDialog1.fileName = chosen;
  Edit1->setText(chosen);
  OpenDialog1.initialFolder = FolderOf(Edit1->text());
  Edit2->setText(OutputNameFor(Edit1->text()));
  SaveDialog1.initialFolder = FolderOf(Edit1->text());

  // Loading step: any failure in it, the check included, ends in the status
  // line alone; the reason waits in its tooltip for whoever wants it, as
  // plain text whatever the file's name holds.
  const auto failed = [this](const QString& reason) {
    // The reason in sight on the second line, and whole in the tooltip.
    SetStatus(Latin1(picture::kNotLoadedText) +
              (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    DotsButton->hide();
    Label3->setToolTip(reason.isEmpty() ? QString() : Qt::convertFromPlainText(reason));
    pictureLoaded_ = false;
  };
  // The preview stops reading the picture; if it still holds it (to show
  // it), the load goes into a copy and leaves it that one.
  const PreviewScheduler::Pause pause(*preview_, PreviewScheduler::Resume::Always);
  try {
    if (!workingBitmap_) workingBitmap_ = std::make_shared<picture::Raster>();
    if (workingBitmap_.use_count() > 1) {
      workingBitmap_ = std::make_shared<picture::Raster>(*workingBitmap_);
    }
    const picture::LoadResult loaded =
        LoadShowingProgress(QFile::encodeName(chosen).toStdString(), *workingBitmap_);
    if (!loaded.ok) throw std::runtime_error(loaded.error);
    pictureLoaded_ = true;
    loadWarning_ = Latin1(loaded.warning);
    Label3->setToolTip(QString());
    Edit12Change();
  } catch (const std::exception& failure) {
    failed(QFile::decodeName(failure.what()));
  } catch (...) {
    failed(QString());
  }
}

picture::LoadResult THalfToneForm::LoadShowingProgress(const std::string& path,
                                                       picture::Raster& into) {
  // The load runs on a thread of its own. Most pictures are in within a
  // moment and the window carries on as if it had loaded them itself; a
  // large one gets the run's lock, the busy cursor and its progress on the
  // status line, while the window goes on drawing itself and answering.
  picture::LoadProgress progress;
  std::packaged_task<picture::LoadResult()> task([&path, &into, &progress] {
    const picture::WatchLoad watch(progress);
    return picture::LoadPictureFile(path, into);
  });
  std::future<picture::LoadResult> result = task.get_future();
  QEventLoop waiting;
  std::thread worker([&task, &waiting] {
    task();
    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
  });
  struct Join {
    std::thread& worker;
    ~Join() { worker.join(); }
  } join{worker};
  const QVariant patience = property("loadPatienceMs");
  if (result.wait_for(std::chrono::milliseconds(patience.isValid() ? patience.toInt() : 200)) ==
      std::future_status::ready) {
    return result.get();
  }

  // Locking moves the focus off the control that had it; it is put back, as
  // after a run, lest the next key go to the control the lock passed it to.
  const QPointer<QWidget> focused = focusWidget();
  const QCursor cursorBefore = cursor();
  SetLocked(true);
  setCursor(Qt::WaitCursor);
  running_ = true;
  const auto show = [this, &progress] {
    const int permille = progress.permille();
    SetStatus(permille < 0 ? QStringLiteral("Loading picture...")
                           : QStringLiteral("Loading picture... %1 %").arg(permille / 10));
  };
  show();
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, this, show);
  ticker.start(100);
  if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) waiting.exec();
  ticker.stop();
  running_ = false;
  SetLocked(false);
  setCursor(cursorBefore);
  if (focused) focused->setFocus(Qt::OtherFocusReason);
  // A close asked for while the picture was loading comes now.
  if (closeWhenLoaded_) QTimer::singleShot(0, this, &QWidget::close);
  return result.get();
}

void THalfToneForm::OptionsButtonClick() {
  const char sep = decimalSeparator_;
  const bool inches = params::IsInches(RadioGroup1->itemIndex());
  // The options as the dialog's texts would set them; a text that does not
  // read leaves the value before it.
  const auto edited = [this, sep, inches](const OptionsTexts& texts) {
    params::Options options = options_;
    for (const params::OptionRow& row : params::kOptionRows) {
      if (row.caption.empty()) continue;
      (void)params::TakeOption(row, options, texts.text(row.key).toLatin1().toStdString(), inches,
                               sep);
    }
    return options;
  };
  const auto problem = [this, sep, inches, edited](const OptionsTexts& texts) -> QString {
    const params::Options options = edited(texts);
    for (const params::OptionRow* row : params::DialogOptionRows()) {
      // A row its switch turns off does not count; the dialog greys it.
      if (!params::OptionSwitchedOn(*row, options)) continue;
      const std::string reason =
          params::OptionProblem(*row, texts.text(row->key).toLatin1().toStdString(), inches, sep);
      if (!reason.empty()) return Latin1(reason);
    }
    params::Job job = CurrentJob();
    job.options = options;
    if (params::ApproachRefused(job)) return Latin1(params::kApproachOutOfRange);
    const params::CheckResult check = params::CheckParameters(job, LoadedSize());
    if (check.rule == params::CheckRule::TooManyDots) return Latin1(check.status);
    return {};
  };
  OptionsTexts current;
  current.notes["Dots"] = Latin1(params::DotsRangeText(CurrentJob(), LoadedSize()));
  for (const params::OptionRow* row : params::DialogOptionRows()) {
    current[row->key] = Latin1(params::OptionText(*row, options_, sep));
  }
  current.lengthUnit = inches ? QStringLiteral("in") : QStringLiteral("mm");
  // Texts that pass are previewed while the dialog is open, and only then.
  const auto open = std::make_shared<bool>(true);
  const auto tried = [this, problem, edited, open](const OptionsTexts& texts) {
    QString reason = problem(texts);
    if (*open && reason.isEmpty()) {
      const params::Options options = edited(texts);
      if (options != trialOptions_.value_or(options_)) {
        trialOptions_ = options;
        SchedulePreview();
      }
    }
    return reason;
  };
  const std::optional<OptionsTexts> accepted = prompter_.editOptions(current, tried);
  *open = false;
  const bool previewed = trialOptions_.has_value();
  trialOptions_.reset();
  if (!accepted || !problem(*accepted).isEmpty()) {
    // Cancelled: the preview goes back to the options kept.
    if (previewed) SchedulePreview();
    return;
  }
  // A row switched off that does not read keeps its last value.
  options_ = edited(*accepted);
  Edit12Change();
  SchedulePreview();
}

// ---------------------------------------------------------------------------
// Preview

void THalfToneForm::PreviewButtonClick() { preview_->Open(); }

void THalfToneForm::BindPreview() {
  for (const params::ParameterField& field : params::kParameterFields) {
    preview_->Follow(FieldEdit(field));
  }
  for (QAbstractButton* choice :
       std::initializer_list<QAbstractButton*>{RadioButton1, RadioButton2, CheckBox1, CheckBox2}) {
    preview_->Follow(choice);
  }
  preview_->Follow(RadioGroup1);
  connect(PreviewButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { PreviewButtonClick(); }); });
}

void THalfToneForm::SchedulePreview() { preview_->Schedule(); }

PreviewSubject THalfToneForm::CurrentPreviewSubject() const {
  params::Job job = CurrentJob();
  if (trialOptions_) job.options = *trialOptions_;
  return {std::move(job), pictureLoaded_, workingBitmap_};
}

void THalfToneForm::NewGCodeButtonClick() {
  const std::optional<QString> chosen = prompter_.chooseSaveFile(SaveDialog1);
  if (!chosen) return;
  SaveDialog1.fileName = *chosen;
  Edit2->setText(*chosen);
  SaveDialog1.initialFolder = FolderOf(Edit2->text());
}

// ---------------------------------------------------------------------------
// Generation

void THalfToneForm::SetLocked(bool locked) {
  for (QWidget* control : runLocked_) control->setEnabled(!locked);
}

void THalfToneForm::GenerateButtonClick() {
  const params::Job job = CurrentJob();
  toolpath::ExistingOutput existing = toolpath::ExistingOutput::Refuse;
  auto refusal = toolpath::CheckBeforeRun(job, pictureLoaded_);
  if (refusal && refusal->refusal == toolpath::Refusal::OutputExists) {
    // Asked rather than refused; Yes replaces the file only once the new
    // program is complete, so a failed run keeps it.
    if (!prompter_.askYesNo(QStringLiteral("Warning"),
                            QStringLiteral("Replace %1?").arg(Edit2->text()))) {
      SetStatus(Latin1(toolpath::kConversionAborted));
      return;
    }
    existing = toolpath::ExistingOutput::Replace;
    refusal = toolpath::CheckBeforeRun(job, pictureLoaded_, existing);
  }
  if (refusal) {
    prompter_.showMessage(Latin1(refusal->message.caption), Latin1(refusal->message.text),
                          MessageIcon::Error);
    SetStatus(Latin1(toolpath::kConversionAborted));
    return;
  }
  // The check disables the button for such a height; this is the last word
  // before a rapid could go where it must not.
  if (params::ApproachRefused(job)) {
    ShowErrorBox(Latin1(params::kApproachOutOfRange));
    SetStatus(Latin1(toolpath::kConversionAborted));
    return;
  }
  if (const params::CheckResult check = params::CheckParameters(job, LoadedSize());
      params::IsControllerRule(check.rule)) {
    ShowErrorBox(Latin1(check.status));
    SetStatus(Latin1(toolpath::kConversionAborted));
    return;
  }

  // The run has the processor to itself; the preview comes back after it.
  const PreviewScheduler::Pause pause(*preview_, PreviewScheduler::Resume::WhenCutShort);

  // The controls, the cursor and the focus come back however the run ends; a
  // failure reaches the error box only after that. Disabling the focused
  // button moves the focus on (to "Invert Colours"), so it is put back, lest
  // the next Space tick that box. The busy cursor is the window's alone: a
  // message box shown during the run keeps its own.
  const QPointer<QWidget> focused = focusWidget();
  const QCursor cursorBefore = cursor();
  SetLocked(true);
  setCursor(Qt::WaitCursor);
  running_ = true;
  repaint();
  struct Unlock {
    THalfToneForm* form;
    const QPointer<QWidget>& focused;
    const QCursor& cursorBefore;
    ~Unlock() {
      form->running_ = false;
      form->SetLocked(false);
      form->setCursor(cursorBefore);
      if (focused) focused->setFocus(Qt::OtherFocusReason);
      form->repaint();
    }
  } unlock{this, focused, cursorBefore};

  static const picture::Raster kEmpty;
  StatusLineObserver observer(Label3, prompter_);
  toolpath::RunResult result;
  try {
    result = toolpath::Generate(job, workingBitmap_ ? *workingBitmap_ : kEmpty, observer, existing);
  } catch (const std::exception& failure) {
    SetStatus(QStringLiteral("Program not saved: ") + QString::fromUtf8(failure.what()));
    throw;
  }
  if (result.outcome == toolpath::Outcome::Declined) {
    SetStatus(Latin1(toolpath::kConversionAborted));
    return;
  }
  if (result.outcome == toolpath::Outcome::SaveFailed) {
    // What failed and why, in the status line and in the error box.
    const QString error = QFile::decodeName(result.error.c_str());
    const QString reason = QFile::decodeName(result.reason.c_str());
    SetStatus(reason.isEmpty() ? error : error + QStringLiteral(": ") + reason);
    throw std::runtime_error(reason.isEmpty() ? result.error : result.error + "\n" + result.reason);
  }
}

}  // namespace app
