#include "studio/widgets/xp_tree_view.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include "core/contents/contents_editing.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/shell_tree.h"

// The pictures are a resource of the studio's static library; this keeps
// the linker from leaving them out.
static void InitNodeImages() { Q_INIT_RESOURCE(node_images); }

namespace bookloom::studio {

const QList<QIcon>& NodeImages() {
  static const QList<QIcon> images = [] {
    InitNodeImages();
    QList<QIcon> list;
    for (int i = 0; i < 8; ++i) list.append(QIcon(QPixmap(QString(":/contents/node%1.bmp").arg(i))));
    return list;
  }();
  return images;
}

TXPTreeModel::TXPTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TXPTreeModel::SetTree(ContentsTree* tree) {
  beginResetModel();
  tree_ = tree;
  endResetModel();
}

void TXPTreeModel::Reset() {
  beginResetModel();
  endResetModel();
}

void TXPTreeModel::NodeChanged(const ContentsNode* node) {
  const QModelIndex index = IndexOf(node);
  if (index.isValid()) emit dataChanged(index, index);
}

ContentsNode* TXPTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<ContentsNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TXPTreeModel::IndexOf(const ContentsNode* node) const {
  if (node == nullptr) return {};
  return createIndex(static_cast<int>(node->Index()), 0, const_cast<ContentsNode*>(node));
}

QModelIndex TXPTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (tree_ == nullptr || row < 0 || column != 0) return {};
  const ContentsNode* parent_node = NodeOf(parent);
  ContentsNode* node = parent_node != nullptr ? parent_node->Child(static_cast<std::size_t>(row))
                                              : tree_->TopLevel(static_cast<std::size_t>(row));
  return node != nullptr ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex TXPTreeModel::parent(const QModelIndex& child) const {
  const ContentsNode* node = NodeOf(child);
  return node != nullptr ? IndexOf(node->Parent()) : QModelIndex();
}

int TXPTreeModel::rowCount(const QModelIndex& parent) const {
  if (tree_ == nullptr || parent.column() > 0) return 0;
  const ContentsNode* node = NodeOf(parent);
  return static_cast<int>(node != nullptr ? node->ChildCount() : tree_->TopLevelCount());
}

int TXPTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TXPTreeModel::data(const QModelIndex& index, int role) const {
  const ContentsNode* node = NodeOf(index);
  if (node == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      return FromRecord(node->Caption());
    case Qt::DecorationRole: {
      const std::int32_t image = node->ImageIndex();
      if (image >= 0 && image < NodeImages().size()) return NodeImages()[image];
      return {};
    }
    case Qt::ToolTipRole:
      return node->Link().empty() ? QVariant() : QVariant(FromRecord(node->Link()));
    default:
      return {};
  }
}

bool TXPTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  ContentsNode* node = NodeOf(index);
  if (node == nullptr || role != Qt::EditRole) return false;
  emit captionEdited(node, value.toString());
  return true;
}

Qt::ItemFlags TXPTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
         Qt::ItemIsDropEnabled;
}

TLumXPTreeView::TLumXPTreeView(QWidget* parent) : QTreeView(parent), model_(new TXPTreeModel(this)) {
  setModel(model_);
  setHeaderHidden(true);
  setIndentation(19);
  setIconSize(QSize(16, 16));
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Scrolling while dragging is done by DragOverAccepts and its timer.
  setAutoScroll(false);
  scroll_timer_ = new QTimer(this);
  scroll_timer_->setInterval(25);
  connect(scroll_timer_, &QTimer::timeout, this, &TLumXPTreeView::AutoScrollTick);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  connect(model_, &TXPTreeModel::captionEdited, this, &TLumXPTreeView::captionEdited);
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { OnExpanded(index, true); });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { OnExpanded(index, false); });
}

void TLumXPTreeView::SetTree(ContentsTree* tree) {
  model_->SetTree(tree);
  Reload();
}

void TLumXPTreeView::Reload() {
  syncing_ = true;
  model_->Reset();
  if (ContentsTree* tree = Tree()) {
    for (const ContentsNode* node : tree->InTreeOrder()) {
      if (node->Expanded()) setExpanded(IndexOf(node), true);
    }
  }
  syncing_ = false;
  SyncSelection();
}

void TLumXPTreeView::SyncSelection() {
  ContentsTree* tree = Tree();
  if (tree == nullptr || selectionModel() == nullptr) return;
  syncing_ = true;
  QItemSelection selection;
  for (const ContentsNode* node : tree->Selection()) {
    const QModelIndex index = IndexOf(node);
    selection.select(index, index);
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  const QModelIndex focused = IndexOf(tree->Focused());
  selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
  if (focused.isValid()) scrollTo(focused);
  syncing_ = false;
}

ContentsNode* TLumXPTreeView::NodeAt(const QPoint& viewport_pos) const { return NodeOf(indexAt(viewport_pos)); }

void TLumXPTreeView::EditNode(const ContentsNode* node) {
  const QModelIndex index = IndexOf(node);
  if (!index.isValid()) return;
  scrollTo(index);
  edit(index);
}

QItemSelectionModel::SelectionFlags TLumXPTreeView::selectionCommand(const QModelIndex&, const QEvent*) const {
  // The core decides what is selected; SyncSelection shows it.
  return QItemSelectionModel::NoUpdate;
}

void TLumXPTreeView::mousePressEvent(QMouseEvent* event) {
  ContentsTree* tree = Tree();
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  ContentsNode* node = NodeOf(index);
  // A press on the expand sign left of the item only expands or collapses.
  const bool on_item = node != nullptr && pos.x() >= visualRect(index).left();
  const ContentsNode* before = tree != nullptr ? tree->Focused() : nullptr;
  if (tree != nullptr && on_item &&
      (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() == Qt::RightButton) {
      if (!tree->IsSelected(node)) tree->Select(node);
    } else if (modifiers & Qt::ControlModifier) {
      tree->ToggleSelect(node);
    } else if (modifiers & Qt::ShiftModifier) {
      tree->SelectRange(node);
    } else {
      tree->Select(node);
    }
    SyncSelection();
  }
  pressing_ = true;
  QTreeView::mousePressEvent(event);
  pressing_ = false;
  SyncSelection();
  NotifyFocus(before);
}

void TLumXPTreeView::keyPressEvent(QKeyEvent* event) {
  // The selection holds siblings only; selecting every row is not offered.
  if (event->matches(QKeySequence::SelectAll)) return event->ignore();
  QTreeView::keyPressEvent(event);
}

void TLumXPTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  ContentsTree* tree = Tree();
  if (syncing_ || pressing_ || tree == nullptr) return;
  // Keyboard navigation: the new current node becomes the selection, or
  // with Shift extends it over its siblings.
  ContentsNode* node = NodeOf(current);
  if (node == nullptr || node == tree->Focused()) return;
  const ContentsNode* before = tree->Focused();
  if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
    tree->SelectRange(node);
  } else {
    tree->Select(node);
  }
  SyncSelection();
  NotifyFocus(before);
}

void TLumXPTreeView::NotifyFocus(const ContentsNode* before) {
  ContentsTree* tree = Tree();
  if (tree != nullptr && tree->Focused() != nullptr && tree->Focused() != before) {
    emit selectedNodeChanged(tree->Focused());
  }
}

void TLumXPTreeView::OnExpanded(const QModelIndex& index, bool expanded) {
  if (syncing_) return;
  ContentsNode* node = NodeOf(index);
  if (node == nullptr) return;
  if (expanded) {
    node->Expand();
  } else {
    node->Collapse();
  }
  model_->NodeChanged(node);
}

void TLumXPTreeView::startDrag(Qt::DropActions) {
  ContentsTree* tree = Tree();
  if (tree == nullptr || tree->Focused() == nullptr) return;
  auto* mime = new QMimeData;
  mime->setData(kNodeMimeType, QByteArray::number(static_cast<qulonglong>(tree->FlatIndexOf(tree->Focused()))));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QModelIndex index = IndexOf(tree->Focused());
  drag->setPixmap(model_->data(index, Qt::DecorationRole).value<QIcon>().pixmap(16, 16));
  // The drop asks what to do; the drag itself changes nothing.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

double TLumXPTreeView::AutoScrollLinesPerSecond(int distance) {
  // From 6 lines a second at the inner end of the margin to 40 at the edge.
  constexpr double kSlowest = 6;
  constexpr double kFastest = 40;
  const double nearness = 1.0 - std::clamp(distance, 0, kAutoScrollMargin) / static_cast<double>(kAutoScrollMargin);
  return kSlowest + (kFastest - kSlowest) * nearness * nearness;
}

void TLumXPTreeView::UpdateAutoScroll(const QPoint& viewport_pos) {
  const int height = viewport()->height();
  int direction = 0;
  int distance = 0;
  if (viewport_pos.y() < kAutoScrollMargin) {
    direction = -1;
    distance = std::max(0, viewport_pos.y());
  } else if (viewport_pos.y() > height - kAutoScrollMargin) {
    direction = 1;
    distance = std::max(0, height - 1 - viewport_pos.y());
  }
  if (direction == 0) {
    StopAutoScroll();
    return;
  }
  if (direction != scroll_direction_) scroll_carry_ = 0;
  scroll_direction_ = direction;
  scroll_distance_ = distance;
  if (!scroll_timer_->isActive()) {
    // The first line at once, as the pointer arrives; then at the pace.
    verticalScrollBar()->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
    scroll_clock_.start();
    scroll_timer_->start();
  }
}

void TLumXPTreeView::AutoScrollTick() {
  if (scroll_direction_ == 0) return StopAutoScroll();
  const double elapsed = static_cast<double>(scroll_clock_.restart()) / 1000.0;
  scroll_carry_ += AutoScrollLinesPerSecond(scroll_distance_) * elapsed;
  const int lines = static_cast<int>(scroll_carry_);
  if (lines == 0) return;
  scroll_carry_ -= lines;
  QScrollBar* bar = verticalScrollBar();
  // A tree scrolled per item moves its bar by items; otherwise by pixels.
  const int step = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : bar->singleStep();
  bar->setValue(bar->value() + scroll_direction_ * lines * step);
}

void TLumXPTreeView::StopAutoScroll() {
  scroll_timer_->stop();
  scroll_direction_ = 0;
  scroll_carry_ = 0;
}

bool TLumXPTreeView::AutoScrolling() const { return scroll_timer_->isActive(); }

bool TLumXPTreeView::DragOverAccepts(const QObject* source, const QMimeData* mime, const QPoint& viewport_pos) {
  UpdateAutoScroll(viewport_pos);
  ContentsTree* tree = Tree();
  if (tree == nullptr || mime == nullptr) return false;
  if (source == this) {
    return mime->hasFormat(kNodeMimeType) && AcceptsTreeDrop(tree->Focused(), NodeAt(viewport_pos));
  }
  if (qobject_cast<const TShellTree*>(source) == nullptr && !mime->hasUrls()) return false;
  return external_drops_allowed_ && external_drops_allowed_();
}

QStringList TLumXPTreeView::DroppedPaths(const QObject* source, const QMimeData* mime) {
  if (const auto* shell = qobject_cast<const TShellTree*>(source)) return shell->SelectedPaths();
  QStringList paths;
  if (mime == nullptr) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

void TLumXPTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (DragOverAccepts(event->source(), event->mimeData(), event->position().toPoint()) ||
      event->source() == this) {
    // Entering over the dragged node itself still lets the drag go on to
    // another node.
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TLumXPTreeView::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint pos = event->position().toPoint();
  const bool accepted = DragOverAccepts(event->source(), event->mimeData(), pos);
  if (accepted) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
  const QModelIndex hover = accepted ? indexAt(pos) : QModelIndex();
  if (hover != drop_hover_) {
    drop_hover_ = hover;
    viewport()->update();
  }
}

void TLumXPTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  StopAutoScroll();
  event->accept();
  drop_hover_ = QModelIndex();
  viewport()->update();
}

void TLumXPTreeView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if (!drop_hover_.isValid()) return;
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
  painter.drawRect(visualRect(drop_hover_).adjusted(0, 0, -1, -1));
}

void TLumXPTreeView::dropEvent(QDropEvent* event) {
  StopAutoScroll();
  drop_hover_ = QModelIndex();
  viewport()->update();
  const QPoint pos = event->position().toPoint();
  ContentsNode* target = NodeAt(pos);
  const QObject* source = event->source();
  const QMimeData* mime = event->mimeData();
  ContentsTree* tree = Tree();
  if (tree == nullptr) return event->ignore();
  if (source == this) {
    if (!mime->hasFormat(kNodeMimeType) || !AcceptsTreeDrop(tree->Focused(), target)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit nodeDropped(target, viewport()->mapToGlobal(pos));
    return;
  }
  if (!external_drops_allowed_ || !external_drops_allowed_()) return event->ignore();
  const QStringList paths = DroppedPaths(source, mime);
  if (paths.isEmpty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit pathsDropped(target, paths);
}

}  // namespace bookloom::studio
