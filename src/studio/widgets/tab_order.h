#pragma once
// Tab order by layout: the keyboard moves through a window's controls in the
// order its layouts place them, whatever order they were created in.
#include <QList>

class QWidget;

namespace bookloom::studio {

// The controls below root that take the focus by Tab, in the order of the
// layouts (depth first: the items of a box or grid in their order, a
// splitter's parts in theirs, a control with a layout of its own by its
// parts).
QList<QWidget*> LayoutFocusOrder(QWidget* root);

// Makes root's Tab order that of LayoutFocusOrder.
void TabOrderFollowsLayout(QWidget* root);

}  // namespace bookloom::studio
