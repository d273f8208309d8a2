#include "app/PreviewScheduler.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QAbstractButton>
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
    // Beside the main window, top edges level, as far as the screen allows.
    const QRect main = owner_.frameGeometry();
    QPoint at(main.right() + 8, main.top());
    if (const QScreen* display = owner_.screen()) {
      const QRect area = display->availableGeometry();
      at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - form_->width())));
    }
    form_->move(at);
  }
  form_->show();
  form_->raise();
  form_->activateWindow();
  Refresh();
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
