#include "app/PreviewScheduler.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "app/PreviewWindow.h"
#include "app/RadioGroup.h"
#include "params/check.h"
#include "picture/load_result.h"

namespace app {

PreviewScheduler::PreviewScheduler(QWidget& owner, Subject subject, Guard guard)
    : owner_(owner), subject_(std::move(subject)), guard_(std::move(guard)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kPreviewDelayMs);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { guard_([this] { Refresh(); }); });
}

void PreviewScheduler::Open() {
  if (!form_) {
    form_ = new TPreviewForm(&owner_);
    QList<QRect> areas;
    for (const QScreen* display : QGuiApplication::screens()) {
      areas << display->availableGeometry();
    }
    // The preview's frame is taken to be as much larger than its inside as
    // the main window's is.
    const QSize frame = owner_.frameGeometry().size() - owner_.size();
    if (remembered_ &&
        PlaceOnScreens(QRect(remembered_->topLeft(), remembered_->size() + frame), areas)) {
      form_->resize(remembered_->size());
      form_->move(remembered_->topLeft());
    } else {
      Place();
    }
  }
  form_->show();
  form_->raise();
  form_->activateWindow();
  Refresh();
}

QRect PreviewPlace(const QRect& main, QSize preview, const QRect& area, QPoint* mainMovedTo,
                   int minWidth) {
  constexpr int kGap = 8;
  const int top = std::clamp(main.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - preview.height()));
  if (mainMovedTo) *mainMovedTo = main.topLeft();
  // Right of the main window, else left of it.
  if (main.right() + kGap + preview.width() <= area.right() + 1) {
    return {QPoint(main.right() + 1 + kGap, top), preview};
  }
  if (main.left() - kGap - preview.width() >= area.left()) {
    return {QPoint(main.left() - kGap - preview.width(), top), preview};
  }
  // Too narrow for both where they are: the main window moves to the left
  // edge, as far as that makes room, and the preview takes what is left,
  // narrower if it must; it covers the main window only where even its
  // narrowest has no room beside it.
  const int mainLeft = std::max(
      area.left(), std::min(main.left(), area.right() + 1 - main.width() - kGap - preview.width()));
  if (mainMovedTo) *mainMovedTo = QPoint(mainLeft, main.top());
  const int room = area.right() + 1 - (mainLeft + main.width() + kGap);
  const int narrow = std::min(preview.width(), std::max(minWidth, kMinPreviewWidth));
  if (room >= narrow) {
    return {QPoint(mainLeft + main.width() + kGap, top),
            QSize(std::min(room, preview.width()), preview.height())};
  }
  // No room even so: at its narrowest at the right edge, over as little of
  // the main window as may be.
  return {QPoint(std::max(area.left(), area.right() + 1 - narrow), top),
          QSize(narrow, preview.height())};
}

bool PlaceOnScreens(const QRect& frame, const QList<QRect>& areas) {
  return std::any_of(areas.begin(), areas.end(),
                     [&](const QRect& area) { return area.contains(frame); });
}

std::optional<QRect> PreviewScheduler::PlaceToRemember() const {
  if (!form_) return std::nullopt;
  if (form_->isMaximized() || form_->isFullScreen()) {
    // The place it goes back to, its frame's corner as far from its inside's
    // as now.
    const QRect normal = form_->normalGeometry();
    return QRect(normal.topLeft() + (form_->pos() - form_->geometry().topLeft()), normal.size());
  }
  return QRect(form_->pos(), form_->size());
}

void PreviewScheduler::Place() {
  const QRect main = owner_.frameGeometry();
  const QScreen* display = owner_.screen();
  if (!display) {
    form_->move(main.right() + 9, main.top());
    return;
  }
  // The preview's frame is as much wider than its client area as the main
  // window's is.
  const QSize frame = main.size() - owner_.size();
  QPoint mainAt;
  // The preview keeps the size it has: a view narrower than its first
  // showing would not refit the picture it was fitted to.
  const QRect place = PreviewPlace(main, form_->size() + frame, display->availableGeometry(),
                                   &mainAt, form_->width() + frame.width());
  if (mainAt != main.topLeft()) owner_.move(owner_.pos() + (mainAt - main.topLeft()));
  form_->move(place.topLeft());
}

void PreviewScheduler::Schedule() {
  if (form_ && form_->isVisible()) timer_.start();
}

void PreviewScheduler::Refresh() {
  if (!form_ || !form_->isVisible()) return;
  timer_.stop();
  const PreviewSubject subject = subject_();
  const params::PictureSize size =
      subject.picture ? params::PictureSize{subject.picture->width(), subject.picture->height()}
                      : params::PictureSize{};
  const params::CheckResult check = params::CheckParameters(subject.job, size);
  if (!check.generateEnabled) {
    form_->ShowRefusal(
        QString::fromLatin1(check.status.data(), static_cast<qsizetype>(check.status.size())));
  } else if (!subject.pictureLoaded) {
    form_->ShowRefusal(QString::fromLatin1(picture::kNotLoadedText.data(),
                                           static_cast<qsizetype>(picture::kNotLoadedText.size())));
  } else {
    form_->Compute(subject.job, subject.picture);
  }
}

bool PreviewScheduler::Halt() {
  if (!form_) return false;
  timer_.stop();
  return form_->Halt();
}

void PreviewScheduler::Hide() {
  if (form_) form_->hide();
}

void PreviewScheduler::Follow(QLineEdit* field) {
  QObject::connect(field, &QLineEdit::textChanged, &timer_, [this] { Schedule(); });
}

void PreviewScheduler::Follow(QAbstractButton* choice) {
  QObject::connect(choice, &QAbstractButton::toggled, &timer_, [this] { Schedule(); });
}

void PreviewScheduler::Follow(RadioGroup* choice) {
  QObject::connect(choice, &RadioGroup::clicked, &timer_, [this] { Schedule(); });
}

}  // namespace app
