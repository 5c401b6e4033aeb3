#include "studio/widgets/shell_tree.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace bookloom::studio {

TShellTree::TShellTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  // Hidden entries stay out of sight, as the folder builder skips them.
  model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setReadOnly(true);
  setModel(model_);
  // The name alone: size, type and date do not fit the narrow column.
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  setUniformRowHeights(true);
  RootAt({});
}

void TShellTree::RootAt(const QString& folder) {
  root_folder_ = folder;
  const QString path = folder.isEmpty() ? QDir::rootPath() : QDir::cleanPath(folder);
  model_->setRootPath(path);
  setRootIndex(model_->index(path));
  clearSelection();
}

bool TShellTree::RootedAt(const QString& folder) const {
  return !folder.isEmpty() && !root_folder_.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(root_folder_);
}

QStringList TShellTree::SelectedPaths() const {
  QStringList paths;
  if (selectionModel() == nullptr) return paths;
  for (const QModelIndex& index : selectionModel()->selectedRows(0)) paths.append(PathOf(index));
  return paths;
}

QString TShellTree::PathOf(const QModelIndex& index) const {
  return QDir::toNativeSeparators(model_->filePath(index));
}

QModelIndex TShellTree::IndexOfPath(const QString& path) const { return model_->index(QDir::cleanPath(path)); }

}  // namespace bookloom::studio
