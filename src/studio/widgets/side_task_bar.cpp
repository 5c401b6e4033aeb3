#include "studio/widgets/side_task_bar.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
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
  box->setAccessibleName(caption);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(4, 4, 4, 6);
  column->setSpacing(0);
  auto* header = new QLabel(caption, box);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  header->setContentsMargins(4, 2, 4, 4);
  column->addWidget(header);
  auto* items = new QVBoxLayout;
  items->setSpacing(0);
  column->addLayout(items);
  layout_->insertWidget(layout_->count() - 1, box);
  groups_.append({header, items});
  return static_cast<int>(groups_.size() - 1);
}

void TSideTaskBar::AddAction(int group, QAction* action) {
  // A flat, left-aligned button that mirrors the action.
  auto* button = new QPushButton(this);
  button->setObjectName("side_" + action->objectName());
  button->setFlat(true);
  button->setCheckable(action->isCheckable());
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setStyleSheet("QPushButton { text-align: left; padding: 3px 10px; border: none; border-radius: 3px; }"
                        "QPushButton:hover { background: palette(midlight); }"
                        "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); }");
  auto sync = [button, action] {
    button->setText(action->text());
    button->setAccessibleName(action->text().remove('&'));
    button->setEnabled(action->isEnabled());
    button->setChecked(action->isChecked());
  };
  sync();
  connect(action, &QAction::changed, button, sync);
  // A click on the button already checked would uncheck it; the action
  // decides, and the button follows it again.
  connect(button, &QPushButton::clicked, action, [action, sync] {
    action->trigger();
    sync();
  });
  groups_[group].items->addWidget(button);
}

void TSideTaskBar::SetGroupCaption(int group, const QString& caption) {
  groups_[group].header->setText(caption);
  groups_[group].header->parentWidget()->setAccessibleName(caption);
}

QString TSideTaskBar::GroupCaption(int group) const { return groups_[group].header->text(); }

}  // namespace bookloom::studio
