#include "studio/widgets/side_task_bar.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace bookloom::studio {

TSideTaskBar::TSideTaskBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(6, 6, 6, 6);
  layout_->setSpacing(4);
  layout_->addStretch(1);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

int TSideTaskBar::AddGroup(const QString& caption, const QString& object_name) {
  auto* box = new QFrame(this);
  box->setObjectName(object_name);
  box->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(4, 4, 4, 6);
  column->setSpacing(0);
  auto* header = new QLabel(caption, box);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  header->setContentsMargins(4, 2, 4, 4);
  column->addWidget(header);
  auto* list = new QListWidget(box);
  list->setObjectName(object_name + "List");
  list->setAccessibleName(caption);
  list->setFrameShape(QFrame::NoFrame);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  list->setSpacing(1);
  header->setBuddy(list);
  column->addWidget(list);
  layout_->insertWidget(layout_->count() - 1, box);
  groups_.append({header, list});
  const int index = static_cast<int>(groups_.size() - 1);

  // Selecting an item, however it happens, triggers its action; a click on
  // the item already selected shows its page again.
  connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
    if (syncing_) return;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    for (const Entry& entry : entries_) {
      if (entry.list == list && selected.contains(entry.item) && entry.action->isEnabled()) {
        entry.action->trigger();
        break;
      }
    }
    Sync();
  });
  connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    for (const Entry& entry : entries_)
      if (entry.item == item && entry.action->isEnabled() && !entry.action->isChecked()) entry.action->trigger();
    Sync();
  });
  return index;
}

void TSideTaskBar::AddAction(int group, QAction* action) {
  QListWidget* list = groups_[group].list;
  auto* item = new QListWidgetItem(list);
  entries_.append({action, list, item});
  connect(action, &QAction::changed, this, [this] { Sync(); });
  Sync();
  FitHeight(list);
}

void TSideTaskBar::Sync() {
  syncing_ = true;
  for (const Entry& entry : entries_) {
    const QString text = entry.action->text().remove('&');
    entry.item->setText(text);
    entry.item->setData(Qt::AccessibleTextRole, text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (entry.action->isEnabled()) flags |= Qt::ItemIsEnabled;
    entry.item->setFlags(flags);
    entry.item->setSelected(entry.action->isChecked());
    if (entry.action->isChecked()) entry.list->setCurrentItem(entry.item, QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
}

void TSideTaskBar::FitHeight(QListWidget* list) {
  int height = 2 * list->frameWidth();
  for (int row = 0; row < list->count(); ++row) height += list->sizeHintForRow(row) + 2 * list->spacing();
  list->setFixedHeight(height);
}

void TSideTaskBar::SetGroupCaption(int group, const QString& caption) {
  groups_[group].header->setText(caption);
  groups_[group].list->setAccessibleName(caption);
  FitHeight(groups_[group].list);
}

QString TSideTaskBar::GroupCaption(int group) const { return groups_[group].header->text(); }

QListWidget* TSideTaskBar::GroupList(int group) const { return groups_[group].list; }

}  // namespace bookloom::studio
