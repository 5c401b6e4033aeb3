#pragma once
// The contents tree view: a QTreeView over the core's ContentsTree. The core
// holds the order, the expansion and the sibling multi-selection; the view
// shows them, turns clicks into the core's selection calls, keeps the
// expand/collapse image rule, edits captions in place and carries the drag
// and drop of nodes, files and folders.
#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "core/contents/contents_tree.h"

class QMimeData;

namespace bookloom::studio {

// The eight node images (ImageList1), index 0 to 7.
const QList<QIcon>& NodeImages();

// The item model of a ContentsTree: one column, the caption with the
// node's image. A caption typed in place is not stored here: it is handed
// on by captionEdited, so that the change can become an undoable command.
class TXPTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TXPTreeModel(QObject* parent = nullptr);

  void SetTree(ContentsTree* tree);
  ContentsTree* Tree() const { return tree_; }
  // The nodes were added, moved or removed: every index is made afresh.
  void Reset();
  // The caption or image of node changed.
  void NodeChanged(const ContentsNode* node);

  ContentsNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const ContentsNode* node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void captionEdited(bookloom::ContentsNode* node, const QString& caption);

 private:
  ContentsTree* tree_ = nullptr;
};

class TLumXPTreeView : public QTreeView {
  Q_OBJECT
 public:
  // The MIME type of a node dragged inside the tree.
  static constexpr char kNodeMimeType[] = "application/x-bookloom-contents-node";
  // A drag this close to the top or bottom edge scrolls the tree, for as
  // long as the pointer stays there.
  static constexpr int kAutoScrollMargin = 22;
  // The pace of that scrolling, in lines per second, for a pointer distance
  // pixels inside the edge: faster the closer it is.
  static double AutoScrollLinesPerSecond(int distance);

  explicit TLumXPTreeView(QWidget* parent = nullptr);

  void SetTree(ContentsTree* tree);
  ContentsTree* Tree() const { return model_->Tree(); }
  TXPTreeModel* Model() const { return model_; }

  // Shows the tree afresh after its nodes changed, with the expansion and
  // selection the core holds.
  void Reload();
  // Shows the core's selection and focused node.
  void SyncSelection();

  ContentsNode* NodeOf(const QModelIndex& index) const { return model_->NodeOf(index); }
  QModelIndex IndexOf(const ContentsNode* node) const { return model_->IndexOf(node); }
  // The node under a point of the viewport; nullptr over empty space.
  ContentsNode* NodeAt(const QPoint& viewport_pos) const;
  // Starts in-place editing of node's caption.
  void EditNode(const ContentsNode* node);

  // The drag-over test for a drag from source carrying mime, with the
  // pointer at viewport_pos. Near the top or bottom edge it starts (or
  // keeps) scrolling the tree at the pace of AutoScrollLinesPerSecond;
  // elsewhere it stops that. A drag of the focused node inside the tree
  // is accepted over a node outside its subtree; files and folders from
  // elsewhere only while ExternalDropsAllowed says so.
  bool DragOverAccepts(const QObject* source, const QMimeData* mime, const QPoint& viewport_pos);
  // Ends the scrolling of a drag (the drag left the tree or was dropped).
  void StopAutoScroll();
  bool AutoScrolling() const;
  void SetExternalDropsAllowed(std::function<bool()> allowed) { external_drops_allowed_ = std::move(allowed); }

  // The native paths a drop from source carries: the selected items of a
  // folder view, else the local files of the URLs.
  static QStringList DroppedPaths(const QObject* source, const QMimeData* mime);

 signals:
  // The user selected another node (TreeView1Change).
  void selectedNodeChanged(bookloom::ContentsNode* node);
  // A caption typed in place.
  void captionEdited(bookloom::ContentsNode* node, const QString& caption);
  // A node of the tree was dropped over target at global_pos.
  void nodeDropped(bookloom::ContentsNode* target, const QPoint& global_pos);
  // Files and folders were dropped over target (nullptr: empty space).
  void pathsDropped(bookloom::ContentsNode* target, const QStringList& paths);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void startDrag(Qt::DropActions supported_actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnExpanded(const QModelIndex& index, bool expanded);
  void UpdateAutoScroll(const QPoint& viewport_pos);
  void AutoScrollTick();
  // Emits selectedNodeChanged when the focused node is no longer before.
  void NotifyFocus(const ContentsNode* before);

  TXPTreeModel* model_;
  std::function<bool()> external_drops_allowed_;
  // The row a drag would drop on, outlined while the drag is over it.
  QPersistentModelIndex drop_hover_;
  bool syncing_ = false;
  bool pressing_ = false;
  // Scrolling while a drag is held near an edge: its direction (-1 up, 1
  // down), the pointer's distance from that edge, the time of the last step
  // and the part of a line not yet scrolled.
  QTimer* scroll_timer_;
  QElapsedTimer scroll_clock_;
  int scroll_direction_ = 0;
  int scroll_distance_ = 0;
  double scroll_carry_ = 0;
};

}  // namespace bookloom::studio
