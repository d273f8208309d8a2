// A captioned group of radio buttons in one column whose selection is one
// index: 0 for the first item, -1 when no item is selected.
//
// clicked() is emitted whenever the selected index changes, whether the user
// clicked an item or the program called setItemIndex, and only then:
// choosing the selected item again emits nothing.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <vector>

namespace app {

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

  int itemIndex() const { return group_.checkedId(); }
  // Limits `index` to the range -1 to the last item first.
  void setItemIndex(int index);

  int count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* item(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

  // Places the items one below the other within the group's current size.
  void arrangeItems();

 signals:
  void clicked();

 private:
  void itemToggled(int id, bool checked);

  QButtonGroup group_;
  std::vector<QRadioButton*> buttons_;
  int lastIndex_ = -1;
};

}  // namespace app
