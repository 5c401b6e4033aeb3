#pragma once
// The folder view beside the contents tree: the folders and files under one
// root folder, several of which can be selected and dragged at once. The
// file system model watches the folders it shows, so the view follows
// changes on disc.
#include <QStringList>
#include <QTreeView>

class QFileSystemModel;

namespace bookloom::studio {

class TShellTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TShellTree(QWidget* parent = nullptr);

  // Shows the content of folder (a native path); the file system's root
  // when folder is empty.
  void RootAt(const QString& folder);
  // The folder given to RootAt; empty while rooted at the file system's root.
  QString RootFolder() const { return root_folder_; }
  // Whether the view is rooted at folder (compared as clean paths).
  bool RootedAt(const QString& folder) const;

  // Native full paths of the selected items, in the order they were selected.
  QStringList SelectedPaths() const;
  // The native full path of the item at index.
  QString PathOf(const QModelIndex& index) const;
  QModelIndex IndexOfPath(const QString& path) const;
  QFileSystemModel* FileModel() const { return model_; }

 private:
  QFileSystemModel* model_;
  QString root_folder_;
};

}  // namespace bookloom::studio
