/*
 * Builds the preview window's widgets, takes each job from the main window and runs it on two
 * workers. The plan worker machines the picture, plans the run and computes the figures; the view
 * worker renders the part of the face and aim images that is in view. Each Compute takes a new
 * number from job_. Results come back as queued calls on the window's thread and are dropped
 * unless they carry the current number (plannedJob_ for views). The canvas paints from view_, and
 * every change of zoom, pan, size or pixel ratio goes through RequestView, which asks for a new
 * view only when the one shown or asked for does not cover the visible part.
 */
#include "app/PreviewWindow.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "params/machine.h"
#include "toolpath/figures.h"
#include "toolpath/preview.h"

namespace app {

namespace {

// Logical pixels between the two panes when they stand side by side.
constexpr int kPaneGap = 6;
// Fill for any part of a pane that the rendered view does not reach.
const QColor kBackground(88, 88, 88);

// Each byte becomes one character, so any byte of the figure lines converts without failing.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QImage GreyImage(const toolpath::PreviewImage& preview) {
  QImage image(preview.width, preview.height, QImage::Format_Grayscale8);
  for (int y = 0; y < preview.height; ++y) {
    std::copy_n(preview.grey.data() + static_cast<std::size_t>(y) * preview.width, preview.width,
                image.scanLine(y));
  }
  return image;
}

}  // namespace

// Rounds to the nearest minute: 12300 s gives 205 min, "3 h 25 min"; 29 s gives 0, "under 1 min";
// 3599 s gives 60 min, "1 h 00 min", with the minutes padded to two digits.
QString HoursAndMinutes(double seconds) {
  if (!toolpath::DurationStated(seconds)) return QStringLiteral("unknown");
  const long long minutes = std::llround(seconds / 60);
  if (minutes == 0) return QStringLiteral("under 1 min");
  if (minutes < 60) return QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The panes: the face and the picture, drawn from the form's view at its
// zoom and pan; the wheel zooms and a drag pans.
class PreviewCanvas final : public QWidget {
 public:
  explicit PreviewCanvas(TPreviewForm* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("PreviewCanvas"));
    setMinimumSize(240, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

  // `rect` is in canvas coordinates; `face` is true for the cut face and false for the picture.
  struct Pane {
    QRect rect;
    bool face;
  };

  // Both panes get the same size, so PaneSize can read the first one. For a width of 500, half is
  // (500 - 6) / 2 = 247: the left pane covers 0 to 246 and the right one starts at 253; an odd
  // width of 501 leaves a gap of 7.
  std::vector<Pane> Panes() const {
    const QRect all = rect();
    switch (form_->ViewChoiceIndex()) {
      case TPreviewForm::Panes::Face:
        return {{all, true}};
      case TPreviewForm::Panes::Picture:
        return {{all, false}};
      case TPreviewForm::Panes::SideBySide:
        break;
    }
    const int half = (all.width() - kPaneGap) / 2;
    return {{QRect(0, 0, half, all.height()), true},
            {QRect(all.width() - half, 0, half, all.height()), false}};
  }

 protected:
  // A message wins over everything else, and with no plan the notice is "Computing...". The notice
  // is empty only when planned_ is set, so the title below can read planned_->plan.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QString notice = !form_->message_.isEmpty() ? form_->message_
                           : form_->planned_          ? QString()
                                                      : QStringLiteral("Computing...");
    if (!notice.isEmpty()) {
      painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                       notice);
      return;
    }
    // A screen of another pixel ratio (the window moved) needs a view of
    // its own.
    if (form_->DeviceRatio() != form_->ratio_) form_->RequestView();
    const QRect visible = form_->VisibleRect();
    const double ratio = form_->DeviceRatio();
    const TPreviewForm::View& view = form_->view_;
    for (const Pane& pane : Panes()) {
      painter.save();
      painter.setClipRect(pane.rect);
      painter.fillRect(pane.rect, kBackground);
      const QImage& image = pane.face ? view.face : view.aim;
      // A View with scale 0 is the default, meaning nothing has been rendered yet.
      if (!image.isNull() && view.scale > 0) {
        // In device pixels the view is drawn one to one (f is 1); an older
        // view at another zoom stands in, stretched, until the new one
        // arrives.
        const double f = form_->DeviceScale() / view.scale;
        // The region is in device pixels of the whole preview at view.scale. Multiplying by f
        // moves it to the current device scale, subtracting the visible origin makes it relative
        // to the pane, and dividing by the ratio gives logical pixels. With ratio 2, f 1, region.x
        // 100 and visible.x 60, the image starts 20 logical pixels into the pane.
        const QRectF target(pane.rect.x() + (view.region.x() * f - visible.x()) / ratio,
                            pane.rect.y() + (view.region.y() * f - visible.y()) / ratio,
                            view.region.width() * f / ratio, view.region.height() * f / ratio);
        painter.drawImage(target, image);
      }
      const QString title = pane.face                       ? QStringLiteral("Cut face")
                            : form_->planned_->plan->invert ? QStringLiteral("Picture, inverted")
                                                            : QStringLiteral("Picture");
      // The title's box is padded by 5 pixels across and 2 down.
      const QRect box = painter.fontMetrics().boundingRect(title).adjusted(-5, -2, 5, 2);
      const QRect at(pane.rect.topLeft() + QPoint(6, 6), box.size());
      painter.fillRect(at, QColor(0, 0, 0, 150));
      painter.setPen(Qt::white);
      painter.drawText(at, Qt::AlignCenter, title);
      painter.restore();
    }
  }

  // Lets the zoom follow the new size (keeping Fit in fit mode) and asks for a view of the new
  // visible part.
  void resizeEvent(QResizeEvent*) override { form_->CanvasResized(); }

  void wheelEvent(QWheelEvent* event) override {
    // Qt reports 120 units per wheel notch; touchpads give fractions of that, and these zoom by
    // the matching fraction of kWheelStep.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    const QPointF at = event->position();
    for (const Pane& pane : Panes()) {
      // Only the pane under the cursor takes the zoom, anchored at the cursor's offset from that
      // pane's middle. Since both panes share zoom_, they stay in step. A wheel turn over the gap
      // zooms nothing but is still accepted.
      if (!pane.rect.contains(at.toPoint())) continue;
      const QPointF middle(pane.rect.x() + pane.rect.width() / 2.0,
                           pane.rect.y() + pane.rect.height() / 2.0);
      form_->SetScale(form_->zoom_.scale() * std::pow(kWheelStep, notches), at - middle);
    }
    event->accept();
  }

  // The keyboard does what the wheel and a drag do: "+" and "-" zoom about
  // the middle, the arrows pan by a quarter of a pane.
  void keyPressEvent(QKeyEvent* event) override {
    const QSize pane = form_->PaneSize();
    switch (event->key()) {
      case Qt::Key_Plus:
      case Qt::Key_Equal:
        // Key_Equal also zooms in, because on many keyboards "+" is the shifted "=" key. An empty
        // anchor zooms about the middle.
        form_->SetScale(form_->zoom_.scale() * kWheelStep, {});
        return;
      case Qt::Key_Minus:
        form_->SetScale(form_->zoom_.scale() / kWheelStep, {});
        return;
      case Qt::Key_Left:
        // The same as dragging a quarter of a pane to the right.
        form_->PanBy(QPointF(pane.width() / 4.0, 0));
        return;
      case Qt::Key_Right:
        form_->PanBy(QPointF(-pane.width() / 4.0, 0));
        return;
      case Qt::Key_Up:
        form_->PanBy(QPointF(0, pane.height() / 4.0));
        return;
      case Qt::Key_Down:
        form_->PanBy(QPointF(0, -pane.height() / 4.0));
        return;
      default:
        QWidget::keyPressEvent(event);
    }
  }

  // Only the left button starts a drag; last_ is where the next move measures from.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    last_ = event->position();
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return;
    // Pans by the step since the previous move only, then moves the mark to the cursor.
    form_->PanBy(event->position() - last_);
    last_ = event->position();
  }
  // Releasing any button ends the drag.
  void mouseReleaseEvent(QMouseEvent*) override {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
  }

 private:
  TPreviewForm* form_;
  QPointF last_;
  bool dragging_ = false;
};

// A top-level window whose parent is the owner. Because it is not deleted on close, closing only
// hides it, and its state and any pointer to it stay valid.
TPreviewForm::TPreviewForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("PreviewForm"));
  setWindowTitle(QLatin1String(kPreviewCaption));
  setAttribute(Qt::WA_DeleteOnClose, false);

  // The item order must match ViewChoiceIndex: 0 side by side, 1 cut face, 2 picture.
  ViewChoice = new QComboBox(this);
  ViewChoice->setObjectName(QStringLiteral("ViewChoice"));
  ViewChoice->addItems(
      {QStringLiteral("Side by side"), QStringLiteral("Cut face"), QStringLiteral("Picture")});
  const auto button = [this](const char* name, const QString& caption, const QString& tip) {
    auto* push = new QPushButton(caption, this);
    push->setObjectName(QLatin1String(name));
    push->setToolTip(tip);
    push->setAutoDefault(false);
    return push;
  };
  ZoomOutButton = button("ZoomOutButton", QStringLiteral("-"), QStringLiteral("Zoom out"));
  ZoomInButton = button("ZoomInButton", QStringLiteral("+"), QStringLiteral("Zoom in"));
  FitButton = button("FitButton", QStringLiteral("Fit"), QStringLiteral("Show the whole picture"));
  ActualSizeButton =
      button("ActualSizeButton", QStringLiteral("1:1"), QStringLiteral("One screen pixel per dot"));
  for (QPushButton* small : {ZoomOutButton, ZoomInButton}) small->setFixedWidth(28);
  ZoomLabel = new QLabel(this);
  ZoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
  Canvas = new PreviewCanvas(this);
  FiguresLabel = new QLabel(this);
  FiguresLabel->setObjectName(QStringLiteral("FiguresLabel"));
  FiguresLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FiguresLabel->setWordWrap(true);
  // Room for the two rows that FiguresArrived writes.
  FiguresLabel->setMinimumHeight(2 * FiguresLabel->fontMetrics().lineSpacing() + 4);

  auto* tools = new QHBoxLayout;
  tools->addWidget(ViewChoice);
  tools->addSpacing(12);
  for (QWidget* w : {static_cast<QWidget*>(ZoomOutButton), static_cast<QWidget*>(ZoomInButton),
                     static_cast<QWidget*>(FitButton), static_cast<QWidget*>(ActualSizeButton),
                     static_cast<QWidget*>(ZoomLabel)}) {
    tools->addWidget(w);
  }
  tools->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(tools);
  layout->addWidget(Canvas, 1);
  layout->addWidget(FiguresLabel);

  connect(ViewChoice, &QComboBox::currentIndexChanged, this, [this] { ViewChanged(); });
  // The buttons double or halve the scale about the middle, a bigger step than one wheel notch.
  connect(ZoomInButton, &QPushButton::clicked, this, [this] { SetScale(zoom_.scale() * 2, {}); });
  connect(ZoomOutButton, &QPushButton::clicked, this, [this] { SetScale(zoom_.scale() / 2, {}); });
  connect(FitButton, &QPushButton::clicked, this, [this] { Fit(); });
  connect(ActualSizeButton, &QPushButton::clicked, this, [this] { SetScale(1, {}); });

  setTabOrder(Canvas, ViewChoice);
  Canvas->setFocus();
  resize(900, 560);
  // No plan exists yet, so ViewChanged only sets the zoom label and buttons; its RequestView
  // returns at once.
  ShowFigures(QString());
  ViewChanged();
}

// Halt rather than Cancel: it waits until the posted tasks, which hold `this`, have stopped.
TPreviewForm::~TPreviewForm() {
  // Nothing may hand a result to a window that is going.
  planWorker_.Halt();
  viewWorker_.Halt();
}

// Any index other than 1 or 2, including -1 for an empty box, means side by side.
TPreviewForm::Panes TPreviewForm::ViewChoiceIndex() const {
  switch (ViewChoice->currentIndex()) {
    case 1:
      return Panes::Face;
    case 2:
      return Panes::Picture;
    default:
      return Panes::SideBySide;
  }
}

QString TPreviewForm::figuresText() const { return FiguresLabel->text(); }

void TPreviewForm::ShowFigures(const QString& text) { FiguresLabel->setText(text); }

void TPreviewForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The canvas has its real size once the window is shown, so fit mode refits it here.
  if (zoom_.fitMode()) Fit();
}

void TPreviewForm::hideEvent(QHideEvent* event) {
  // Closed, not minimised: nobody looks, and the processor goes back to the
  // main window until "Preview" asks again.
  if (event->spontaneous()) {
    QWidget::hideEvent(event);
    return;
  }
  // The new number makes any late result of the running job fail its id check. Clearing requested_
  // keeps a cancelled request from blocking the next RequestView.
  ++job_;
  planWorker_.Cancel();
  viewWorker_.Cancel();
  computing_ = false;
  requested_ = {};
  QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------
// Jobs

void TPreviewForm::Compute(const params::Job& job, std::shared_ptr<const picture::Raster> working) {
  // planned_ and view_ are left as they are, so the previous face stays on screen until the new
  // plan arrives; only the first job shows "Computing...".
  const std::uint64_t id = ++job_;
  message_.clear();
  computing_ = true;
  ShowFigures(QStringLiteral("Computing..."));
  Canvas->update();
  planWorker_.Post([this, id, job, working = std::move(working)](const std::atomic<bool>& cancel) {
    try {
      auto storage = std::make_shared<picture::Raster>();
      std::optional<toolpath::Survey> survey;
      // MachinedPicture either fills `storage` or returns `working` itself. Comparing addresses
      // picks the raster to share, so an unchanged picture is not copied.
      const picture::Raster& machined = toolpath::MachinedPicture(job, *working, *storage, &survey);
      const std::shared_ptr<const picture::Raster> picture =
          &machined == storage.get() ? std::shared_ptr<const picture::Raster>(storage) : working;
      // The cancel flag is checked between steps, so a newer job or Halt stops the task before its
      // next expensive step.
      if (cancel) return;
      std::optional<toolpath::Plan> plan = toolpath::PlanRun(job, *picture, survey);
      if (!plan) {
        // A job with no plan is reported as a picture of one tone.
        QMetaObject::invokeMethod(
            this,
            [this, id] {
              Problem(id, QStringLiteral("Nothing to cut: the picture has one tone throughout."));
            },
            Qt::QueuedConnection);
        return;
      }
      // The plan goes to the window before the figures are computed, so the face can be rendered
      // while the figures still run; `shared` keeps the plan for that second step.
      Planned planned{std::make_shared<const toolpath::Plan>(std::move(*plan)), picture};
      const std::shared_ptr<const toolpath::Plan> shared = planned.plan;
      if (cancel) return;
      QMetaObject::invokeMethod(
          this, [this, id, planned] { PlanArrived(id, planned); }, Qt::QueuedConnection);

      // When the job's machine figures are refused, the figures are still computed with a default
      // Machine, but the time is set to infinity and FiguresArrived states the refusal in its
      // place.
      const std::optional<params::Machine> machine = params::MachineFromJob(job);
      std::optional<toolpath::Figures> figures =
          toolpath::ComputeFigures(*shared, *picture, machine.value_or(params::Machine{}), &cancel);
      // An empty result posts nothing.
      if (!figures) return;
      if (!machine) figures->seconds = std::numeric_limits<double>::infinity();
      QMetaObject::invokeMethod(
          this, [this, id, figures, refused = !machine] { FiguresArrived(id, figures, refused); },
          Qt::QueuedConnection);
    } catch (const std::exception& failure) {
      // A failure anywhere in the task becomes the message for this job only.
      QMetaObject::invokeMethod(
          this, [this, id, why = QString::fromUtf8(failure.what())] { Problem(id, why); },
          Qt::QueuedConnection);
    }
  });
}

// Bumps the job number and passes it to Problem, so the message counts as current; the workers are
// cancelled without waiting.
void TPreviewForm::ShowRefusal(const QString& message) {
  ++job_;
  planWorker_.Cancel();
  viewWorker_.Cancel();
  Problem(job_, message);
}

bool TPreviewForm::Halt() {
  // Both workers are halted before the results are combined, so neither call is skipped.
  const bool plan = planWorker_.Halt();
  const bool view = viewWorker_.Halt();
  // A view that was cut short will never arrive, so the next RequestView must be free to ask
  // again.
  requested_ = {};
  return plan || view;
}

// The message in place of the face, for the job still asked for; a late
// failure of an older job changes nothing.
void TPreviewForm::Problem(std::uint64_t job, const QString& message) {
  // Dropping the plan and the view, and setting message_, makes paintEvent show the notice and
  // RequestView refuse to render.
  if (job != job_) return;
  computing_ = false;
  planned_.reset();
  view_ = {};
  requested_ = {};
  message_ = message;
  ShowFigures(message);
  Canvas->update();
}

void TPreviewForm::PlanArrived(std::uint64_t job, Planned planned) {
  if (job != job_) return;
  const int wide = planned.plan->values.width;
  const int high = planned.plan->values.height;
  // SetDots is true when the plan's size differs from the last one. The old view's region then
  // belongs to other coordinates and is dropped. Otherwise it stays on screen, stretched, until
  // the new view arrives.
  const bool resized = zoom_.SetDots(wide, high);
  planned_ = std::move(planned);
  plannedJob_ = job;
  if (resized) view_ = {};
  // Fit leads through ViewChanged to RequestView, so both branches ask for a view.
  if (zoom_.fitMode()) {
    Fit();
  } else {
    RequestView();
    Canvas->update();
  }
}

void TPreviewForm::FiguresArrived(std::uint64_t job, std::optional<toolpath::Figures> figures,
                                  bool machineRefused) {
  // Also ignores an empty result, leaving computing_ as it was.
  if (job != job_ || !figures) return;
  computing_ = false;
  QStringList parts;
  for (const std::string& line : toolpath::FigureLines(*figures)) {
    const QString text = Latin1(line);
    // The list's own time line is replaced by this one, which can state the machine refusal.
    if (!text.startsWith(QStringLiteral("Estimated time:"))) parts << text;
  }
  parts << QStringLiteral("Estimated time: %1")
               .arg(machineRefused ? QStringLiteral("unknown (a machine figure in Options... "
                                                    "is not a number above 0)")
                                   : HoursAndMinutes(figures->seconds));
  // Two rows: what the program is, then what it makes and costs.
  ShowFigures(parts.mid(0, 4).join(QStringLiteral("    ")) + QLatin1Char('\n') +
              parts.mid(4).join(QStringLiteral("    ")));
}

// ---------------------------------------------------------------------------
// Zoom, pan and the part in view

QSize TPreviewForm::PaneSize() const {
  const std::vector<PreviewCanvas::Pane> panes = Canvas->Panes();
  // Never smaller than 1 by 1, so the zoom is never given an empty pane.
  return panes.empty() ? QSize(1, 1) : panes.front().rect.size().expandedTo(QSize(1, 1));
}

ViewSize TPreviewForm::Pane() const {
  const QSize pane = PaneSize();
  return {pane.width(), pane.height()};
}

// The ratio has a floor of 1e-3, so paintEvent never divides by zero.
double TPreviewForm::DeviceRatio() const { return std::max(1e-3, Canvas->devicePixelRatioF()); }

QRect TPreviewForm::VisibleRect() const {
  const double ratio = DeviceRatio();
  // At ratio 1, device and logical pixels are the same, and the zoom's own Visible applies as it
  // is.
  if (ratio == 1) {
    const ViewRect visible = zoom_.Visible(Pane());
    return {visible.x, visible.y, visible.width, visible.height};
  }
  // As ViewTransform::Visible does it, in device pixels.
  const QSize pane = PaneSize();
  // For a 400 by 300 pane at ratio 1.5, the visible part is 600 by 450 device pixels, centred on
  // the zoom's centre times DeviceScale.
  const int wide = static_cast<int>(std::lround(pane.width() * ratio));
  const int high = static_cast<int>(std::lround(pane.height() * ratio));
  const double scale = DeviceScale();
  return {static_cast<int>(std::lround(zoom_.centre().x * scale - wide / 2.0)),
          static_cast<int>(std::lround(zoom_.centre().y * scale - high / 2.0)), wide, high};
}

void TPreviewForm::SetScale(double scale, QPointF anchor) {
  // The anchor is measured from the pane's middle; an empty one keeps the middle in place.
  zoom_.SetScale(scale, {anchor.x(), anchor.y()}, Pane());
  ViewChanged();
}

void TPreviewForm::Fit() {
  zoom_.Fit(Pane());
  ViewChanged();
}

void TPreviewForm::PanBy(QPointF pixels) {
  zoom_.PanBy({pixels.x(), pixels.y()});
  ViewChanged();
}

void TPreviewForm::CanvasResized() {
  zoom_.Resized(Pane());
  ViewChanged();
}

void TPreviewForm::ViewChanged() {
  const double scale = zoom_.scale();
  // Below 1 the scale shows two decimals (0.25 px per dot), otherwise one (2.0 px per dot).
  ZoomLabel->setText(QStringLiteral("%1 px per dot").arg(scale, 0, 'f', scale < 1 ? 2 : 1));
  ZoomInButton->setEnabled(zoom_.CanZoomIn());
  ZoomOutButton->setEnabled(zoom_.CanZoomOut(Pane()));
  RequestView();
  Canvas->update();
}

void TPreviewForm::RequestView() {
  if (!planned_ || !message_.isEmpty()) return;
  // Records the ratio the request was made at, so paintEvent can notice a move to a screen of
  // another ratio.
  ratio_ = DeviceRatio();
  const double scale = DeviceScale();
  const toolpath::PreviewSize size = toolpath::PreviewSizeAt(*planned_->plan, scale);
  const QRect bounds(0, 0, size.width, size.height);
  const QRect all = VisibleRect();
  const QRect visible = all & bounds;
  // Empty when the pan has left the preview altogether: nothing to render.
  if (visible.isEmpty()) return;
  const auto covers = [&](const View& view) {
    return view.job == plannedJob_ && view.scale == scale && view.region.contains(visible);
  };
  // Checking requested_ too keeps a pan from posting the same request on every step while one is
  // still running.
  if (covers(view_) || covers(requested_)) return;
  // Up to the picture's own size the whole face is cheap and panning then
  // needs nothing new; beyond, the part in view and half a pane around it.
  const bool whole = size.width <= zoom_.dotsWide() && size.height <= zoom_.dotsHigh();
  const QSize pane = all.size();
  const QRect region = whole ? bounds
                             : visible.adjusted(-pane.width() / 2, -pane.height() / 2,
                                                pane.width() / 2, pane.height() / 2) &
                                   bounds;
  requested_ = {plannedJob_, scale, region, {}, {}};
  // The task holds its own copies of the shared plan and picture, so resetting planned_ meanwhile
  // does not free them.
  viewWorker_.Post([this, planned = *planned_,
                    request = requested_](const std::atomic<bool>& cancel) {
    const toolpath::PreviewRect region{request.region.x(), request.region.y(),
                                       request.region.width(), request.region.height()};
    const std::optional<toolpath::PreviewImage> face = toolpath::RenderPreviewRegion(
        *planned.plan, *planned.picture, request.scale, region, &cancel);
    // The aim is rendered only after the face, and cancelling during either step posts nothing.
    if (!face || cancel) return;
    const std::optional<toolpath::PreviewImage> aim =
        toolpath::RenderAimRegion(*planned.plan, *planned.picture, request.scale, region, &cancel);
    if (!aim || cancel) return;
    View view = request;
    view.face = GreyImage(*face);
    view.aim = GreyImage(*aim);
    QMetaObject::invokeMethod(
        this, [this, view] { ViewArrived(view); }, Qt::QueuedConnection);
  });
}

void TPreviewForm::ViewArrived(View view) {
  // Drops views of an older plan. Views at an older scale are still taken and drawn stretched.
  if (view.job != plannedJob_) return;
  view_ = std::move(view);
  // Clears requested_ only for the view that was asked for last, so a newer request still running
  // stays recorded.
  if (requested_.scale == view_.scale && requested_.region == view_.region) requested_ = {};
  Canvas->update();
}

}  // namespace app
