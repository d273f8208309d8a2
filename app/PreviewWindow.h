// The preview window TPreviewForm: the face of the work as the cut leaves it,
// beside the picture it aims at (or either alone), with the job's figures and
// the estimated machining time. The main window opens it with its "Preview"
// button and feeds it each job it should show.
//
// Contract:
// - Compute(job, picture) takes a copy of the job and a share of the working
//   bitmap, which the caller does not change while it is shared (it copies
//   before loading into it). The plan and the figures are computed on one
//   background thread, the visible part of the face at the current zoom on a
//   second one; each result is handed back to this window's thread and shown
//   only if no newer job or view has been asked for since. Compute never
//   waits for a computation: a newer job cancels the older one.
// - ShowRefusal(message) shows the message where the preview was and drops
//   the preview and figures, so nothing stale stays on screen.
// - Closing the window (not minimising it) cancels its computations; the
//   caller asks again when it shows it.
// - Halt() cancels both computations and waits until neither runs; it is
//   true when one was cut short, and the caller then asks again.
// - Zoom: the mouse wheel (about the point under the cursor), the "+" and "-"
//   buttons and keys, "Fit" and "1:1" (one screen pixel per dot), from half
//   the fitting or one-to-one scale, whichever is smaller, up to
//   kMaxPixelsPerDot screen pixels per dot; dragging or the arrow keys pan.
//   Both panes always show the same part; "Fit" is kept as the window is
//   resized until the user zooms or pans.
// - The view is rendered for what is on screen only, so a zoom beyond the
//   fitting scale costs the dots in view, not the whole face.
// - The view is rendered in the screen's own pixels (the zoom's scale times
//   the canvas's device pixel ratio) and drawn one to one on them, so that
//   Qt never stretches it on a scaled screen; below a few screen pixels per
//   dot it is the area-correct reduction (toolpath/preview.h), free of moire.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/PreviewWorker.h"
#include "app/ViewTransform.h"
#include "params/job.h"
#include "picture/raster.h"
#include "toolpath/figures.h"
#include "toolpath/plan.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace app {

class PreviewCanvas;

inline constexpr char kPreviewCaption[] = "Dotrelief Preview";

// "3 h 25 min", "25 min", "under 1 min"; "unknown" for a time that cannot
// be stated (toolpath::DurationStated): infinite, or past 2^53 s.
QString HoursAndMinutes(double seconds);

class TPreviewForm : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewForm(QWidget* owner);
  ~TPreviewForm() override;

  TPreviewForm(const TPreviewForm&) = delete;
  TPreviewForm& operator=(const TPreviewForm&) = delete;

  void Compute(const params::Job& job, std::shared_ptr<const picture::Raster> working);
  void ShowRefusal(const QString& message);
  bool Halt();

  // What the figures line shows: the figures, "Computing..." or the refusal.
  QString figuresText() const;
  // True from Compute until its figures are shown.
  bool computing() const { return computing_; }
  double pixelsPerDot() const { return zoom_.scale(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class PreviewCanvas;

  enum class Panes { SideBySide, Face, Picture };

  // What the plan task hands back.
  struct Planned {
    std::shared_ptr<const toolpath::Plan> plan;
    std::shared_ptr<const picture::Raster> picture;  // the machined picture
  };
  // A rendered part of both panes at one scale.
  struct View {
    std::uint64_t job = 0;
    double scale = 0;  // screen (device) pixels per dot
    QRect region;      // in pixels of the whole preview at `scale`
    QImage face;
    QImage aim;
  };

  void PlanArrived(std::uint64_t job, Planned planned);
  void FiguresArrived(std::uint64_t job, std::optional<toolpath::Figures> figures,
                      bool machineRefused);
  void ViewArrived(View view);
  void Problem(std::uint64_t job, const QString& message);

  // The zoom and pan (zoom_), and asking for the part in view.
  Panes ViewChoiceIndex() const;
  void SetScale(double scale, QPointF anchor);
  void Fit();
  void CanvasResized();
  void PanBy(QPointF pixels);
  void RequestView();
  void ViewChanged();
  // The canvas's device pixels per logical pixel, and the zoom's scale in
  // device pixels per dot.
  double DeviceRatio() const;
  double DeviceScale() const { return zoom_.scale() * DeviceRatio(); }
  // What a pane shows, in device pixels of the whole preview at DeviceScale.
  QRect VisibleRect() const;
  QSize PaneSize() const;
  ViewSize Pane() const;
  void ShowFigures(const QString& text);

  PreviewWorker planWorker_;
  PreviewWorker viewWorker_;
  std::uint64_t job_ = 0;  // the job last asked for
  bool computing_ = false;
  QString message_;  // shown instead of the preview when not empty

  std::optional<Planned> planned_;
  std::uint64_t plannedJob_ = 0;  // the job planned_ belongs to
  View view_;
  View requested_;      // the last view asked for (no images)
  double ratio_ = 1;    // the device pixel ratio it was asked for at
  ViewTransform zoom_;  // follows the window's size (fit mode) until the user zooms

  QComboBox* ViewChoice = nullptr;
  QPushButton* ZoomOutButton = nullptr;
  QPushButton* ZoomInButton = nullptr;
  QPushButton* FitButton = nullptr;
  QPushButton* ActualSizeButton = nullptr;
  QLabel* ZoomLabel = nullptr;
  PreviewCanvas* Canvas = nullptr;
  QLabel* FiguresLabel = nullptr;
};

}  // namespace app
