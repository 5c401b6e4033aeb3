#include "studio/widgets/tab_order.h"

#include <QLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QWidget>

namespace bookloom::studio {

namespace {

void Collect(QWidget* widget, QList<QWidget*>& order);

void CollectLayout(QLayout* layout, QList<QWidget*>& order) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* w = item->widget()) Collect(w, order);
    else if (QLayout* inner = item->layout()) CollectLayout(inner, order);
  }
}

void Collect(QWidget* widget, QList<QWidget*>& order) {
  // The pages of a stack are windows of their own for the keyboard.
  if (qobject_cast<QStackedWidget*>(widget)) return;
  if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
    for (int i = 0; i < splitter->count(); ++i) Collect(splitter->widget(i), order);
    return;
  }
  if (QLayout* layout = widget->layout()) {
    CollectLayout(layout, order);
    return;
  }
  if (widget->focusPolicy() & Qt::TabFocus) order.append(widget);
}

}  // namespace

QList<QWidget*> LayoutFocusOrder(QWidget* root) {
  QList<QWidget*> order;
  if (QLayout* layout = root->layout()) CollectLayout(layout, order);
  return order;
}

void TabOrderFollowsLayout(QWidget* root) {
  const QList<QWidget*> order = LayoutFocusOrder(root);
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace bookloom::studio
