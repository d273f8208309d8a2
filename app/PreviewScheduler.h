// When the preview window computes: the main window owns one PreviewScheduler
// and tells it what changed; the scheduler makes the preview window, waits
// out a burst of changes and feeds it the job the main window holds.
//
// Contract:
// - Open() makes the preview window on first use (a window of its own, a
//   child of `owner`), then shows, raises and activates it and refreshes it
//   at once. It goes to the place remembered (RememberPlace) when that place
//   is still on a screen (PlaceOnScreens), at its size; else it is placed by
//   PreviewPlace: beside the owner, top edges level, never over it while the
//   screen has room for both.
// - PlaceToRemember() is where the preview window stands, once made (shown
//   or hidden since; its normal place when maximised), for the settings file
//   to keep; nothing while it is not made, so that a session without a
//   preview leaves the place kept as it was.
// - Schedule() asks for a refresh kPreviewDelayMs later, on a single-shot
//   timer that each newer ask restarts, so a burst of typing costs one
//   computation. It does nothing while the preview window is not made or
//   not visible; Follow() binds a control's changes to it.
// - Refresh() does nothing while the preview window is not visible; else it
//   stops the wait and shows what `subject` gives: the check's status when
//   the job does not pass the check, "Picture did not load" without a
//   loaded picture, else the computation of the job on the picture.
// - Halt() stops the wait and any computation; it is true when one was cut
//   short and must be asked for again. A Pause halts for its lifetime, before
//   the working bitmap changes or a run starts, and asks again at its end.
// - A failure in a refresh that the timer starts goes to `guard`, which runs
//   it as the owner runs its handlers.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include "params/job.h"
#include "picture/raster.h"

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace app {

class RadioGroup;
class TPreviewForm;

inline constexpr int kPreviewDelayMs = 150;

// What the preview shows: the job as the controls hold it and the working
// bitmap (null before the first), with whether a picture loaded into it.
struct PreviewSubject {
  params::Job job;
  bool pictureLoaded = false;
  std::shared_ptr<const picture::Raster> picture;
};

class PreviewScheduler {
 public:
  using Subject = std::function<PreviewSubject()>;
  using Guard = std::function<void(const std::function<void()>& handler)>;

  PreviewScheduler(QWidget& owner, Subject subject, Guard guard);

  PreviewScheduler(const PreviewScheduler&) = delete;
  PreviewScheduler& operator=(const PreviewScheduler&) = delete;

  void Open();
  // The preview window's place from the settings file: its frame's top-left
  // corner and the size of its inside. Read by the first Open().
  void RememberPlace(std::optional<QRect> place) { remembered_ = place; }
  std::optional<QRect> PlaceToRemember() const;
  void Schedule();
  void Refresh();
  bool Halt();
  // Hides the preview window, if made.
  void Hide();

  // A change of the control asks for a refresh (Schedule).
  void Follow(QLineEdit* field);
  void Follow(QAbstractButton* choice);
  void Follow(RadioGroup* choice);

  enum class Resume {
    Always,        // the picture changes: the preview must show the new one
    WhenCutShort,  // nothing the preview shows changes
  };
  class Pause {
   public:
    Pause(PreviewScheduler& scheduler, Resume resume)
        : scheduler_(scheduler), wanted_(scheduler.Halt() || resume == Resume::Always) {}
    ~Pause() {
      if (wanted_) scheduler_.Schedule();
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    PreviewScheduler& scheduler_;
    bool wanted_;
  };

 private:
  void Place();
  QWidget& owner_;
  std::optional<QRect> remembered_;
  Subject subject_;
  Guard guard_;
  TPreviewForm* form_ = nullptr;  // made on first use; the owner's child
  QTimer timer_;
};

// Where the preview window goes, frames included: right of the main window,
// else left of it, inside `area`; when neither fits, the main window is to
// move to `*mainMovedTo` (its frame's top-left) so that both do as far as the
// area allows, the preview right of it, made narrower if need be but not
// below kMinPreviewWidth or `minWidth` (without room for that it goes, that
// narrow, to the area's right edge, over the main window). `*mainMovedTo` is the main window's
// place when it need not move.
inline constexpr int kMinPreviewWidth = 320;
// `minWidth`: the narrowest the preview window can be, when it is wider.
QRect PreviewPlace(const QRect& main, QSize preview, const QRect& area, QPoint* mainMovedTo,
                   int minWidth = kMinPreviewWidth);

// Whether a window whose frame is `frame` stands on a screen: wholly inside
// one of `areas` (the screens' available areas).
bool PlaceOnScreens(const QRect& frame, const QList<QRect>& areas);

}  // namespace app
