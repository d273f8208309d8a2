#include "app/RadioGroup.h"

#include <algorithm>

#include <QFontMetrics>

namespace app {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  int id = 0;
  for (const QString& text : items) {
    auto* button = new QRadioButton(text, this);
    group_.addButton(button, id++);
    buttons_.push_back(button);
  }
  connect(&group_, &QButtonGroup::idToggled, this, &RadioGroup::itemToggled);
}

void RadioGroup::setItemIndex(int index) {
  index = std::clamp(index, -1, count() - 1);
  if (index == itemIndex()) return;
  if (index >= 0) {
    item(index)->setChecked(true);  // itemToggled emits clicked()
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so the
  // exclusion is lifted for that one step.
  QAbstractButton* checked = group_.checkedButton();
  group_.setExclusive(false);
  checked->setChecked(false);
  group_.setExclusive(true);
  lastIndex_ = -1;
  emit clicked();
}

void RadioGroup::itemToggled(int id, bool checked) {
  // The item that loses the selection reports first; only the one that gains
  // it counts, so the handler sees the whole group in its new state.
  if (!checked || id == lastIndex_) return;
  lastIndex_ = id;
  emit clicked();
}

void RadioGroup::arrangeItems() {
  // Items share the space below the caption evenly, each centred in its
  // share, as a radio group of the classic toolkits lays them out.
  const int top = fontMetrics().height() + 1;
  const int rowHeight = count() > 0 ? (height() - top - 4) / count() : 0;
  const int itemHeight = std::min(rowHeight, fontMetrics().height() + 4);
  for (int i = 0; i < count(); ++i) {
    item(i)->setGeometry(8, top + i * rowHeight + (rowHeight - itemHeight) / 2, width() - 16,
                         itemHeight);
  }
}

}  // namespace app
