#pragma once
// The "Contents" page of the main window: the folder view of the source
// folder (ShellTree1), the contents tree (TreeView1) with its buttons, menus
// and drag and drop, the bar that builds the contents from the folders, and
// the page preview (WebBrowser1). Every edit of the tree is an undoable
// command on UndoStack().
#include <QWidget>

#include "core/language/interface_texts.h"
#include "core/shell/project.h"

class QUndoStack;

namespace bookloom::studio {

class ContentsPage : public QWidget {
  Q_OBJECT
 public:
  // project is the main window's open project; the page edits its
  // contents tree and reads its source folder path (settings.FilePath).
  ContentsPage(Project& project, QWidget* parent = nullptr);
  ~ContentsPage() override;

  // Shows project.contents afresh after the project was replaced (reset or
  // opened) and forgets the undo history.
  void ShowContents();
  // Roots ShellTree1 at folder (a native folder path), or at the file
  // system's root when folder is empty.
  void RootShellTree(const QString& folder);
  // Whether ShellTree1 is rooted at the source folder (drops from it are
  // accepted only then).
  bool ShellTreeAtSourceFolder() const;
  // Shows the empty page "about:blank" in the preview.
  void ShowBlankPreview();
  // "Create with folders" is enabled exactly while the source folder text
  // (Edit_sFolder) is not empty.
  void SetSourceFolderText(const QString& text);
  // Whether a build from folders is running (the window then leaves the
  // project alone).
  bool Busy() const;
  // Puts the interface texts into the page's captions and menus.
  void ApplyTexts(const InterfaceTexts& texts);

  QUndoStack* UndoStack() const;

 signals:
  // The contents tree changed (an edit, an undo or a redo).
  void contentsChanged();
  // A long command started or ended.
  void busyChanged(bool busy);

 private:
  Project& project_;
  // The named components of the page (TreeView1, ShellTree1, btnUP, ...)
  // are public members declared above this line by the implementation.
};

}  // namespace bookloom::studio
