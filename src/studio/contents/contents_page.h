#pragma once
// The "Contents" page of the main window: the folder view of the source
// folder (ShellTree1), the contents tree (TreeView1) with its buttons, menus
// and drag and drop, the bar that builds the contents from the folders, and
// the page preview (WebBrowser1). Every edit of the tree is an undoable
// command on UndoStack().
#include <QWidget>
#include <cstddef>
#include <functional>

#include "core/contents/folder_builder.h"
#include "core/contents/tree_snapshot.h"
#include "core/language/interface_texts.h"
#include "core/shell/project.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QUndoStack;
class QUrl;
class QWebEngineView;

namespace bookloom::studio {

class TFrmPop;
class TFrmProp;
class TFrmWait;
class TLumFlatButton;
class TLumXPTreeView;
class TShellTree;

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
  // Shows project.contents afresh after a command outside the page changed
  // it in place (saving and compiling collapse it); the undo history stays.
  void RefreshTree();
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

  // The folder view, the contents tree and the button column beside it.
  TShellTree* ShellTree1;
  TLumXPTreeView* TreeView1;
  TLumFlatButton* btnUP;
  TLumFlatButton* btnDown;
  TLumFlatButton* btnLeft;
  TLumFlatButton* btnRight;
  TLumFlatButton* LumFlatButton6;  // sort
  TLumFlatButton* btnchgbmp;       // node image picker
  TLumFlatButton* btnDelete;
  // The tree's pop-up menu.
  QMenu* PopupMenu2;
  QAction* P_EditName;
  QAction* P_Delete;
  QAction* P_Property1;
  // The move/copy menu after a drag inside the tree; each item's data is
  // its tag (DropChoice).
  QMenu* PopupMenu4;
  QAction* P_MoveSibling;
  QAction* P_MoveChildFirst;
  QAction* P_MoveChildLast;
  QAction* P_CopySibling;
  QAction* P_CopyChildFirst;
  QAction* P_CopyChildLast;
  QAction* P_Cancel1;
  // The bar above the tree.
  TLumFlatButton* btnConvTree;
  QComboBox* ComboBox16;  // file-type filter
  QComboBox* ComboBox17;  // "Read html title" / "Read filename"
  QLabel* LabelFilter;    // the label of ComboBox16
  QLabel* LabelCaptions;  // the label of ComboBox17
  // The page preview.
  QWidget* PanelRight1;
  QWebEngineView* WebBrowser1;
  QSplitter* SplitterContents;
  // The windows of the page.
  TFrmProp* FrmProp;
  TFrmPop* FrmPop;
  TFrmWait* FrmWait;

  // The handlers, as the controls call them.
  void btnUpClick();
  void btnDownClick();
  void btnLeftClick();
  void btnRightClick();
  void LumFlatButton6Click();
  void btnchgbmpClick();
  void btnDeleteClick();
  void P_EditNameClick();
  void P_Property1Click();
  // The choice tag of PopupMenu4 for the focused node and the drop target.
  void P_Cancel1Click(int tag);
  // Another node was selected: the preview shows its page.
  void TreeView1Change(ContentsNode* node);
  // A node of the tree was dropped over target: remembers the target and
  // pops up PopupMenu4 at global_pos.
  void TreeView1NodeDrop(ContentsNode* target, const QPoint& global_pos);
  // Files and folders (native paths) were dropped over target.
  void TreeView1PathsDrop(ContentsNode* target, const QStringList& paths);
  // "Create with folders".
  void btnConvTreeClick();

  // The options the folder builder and drops use now: the filter of
  // ComboBox16, the caption choice of ComboBox17 and the source folder.
  BuildOptions CurrentBuildOptions() const;
  // The address the preview opens for a node's link.
  QUrl PreviewUrl(const std::string& link) const;
  // The drop target of the last drop inside the tree (nullptr: none).
  ContentsNode* DropTarget() const;
  void SetDropTarget(const ContentsNode* node);

 signals:
  // The contents tree changed (an edit, an undo or a redo).
  void contentsChanged();
  // A long command started or ended.
  void busyChanged(bool busy);

 private:
  friend class TreeEditCommand;

  void CreateControls();
  void CreateMenus();
  void CreateLayout();
  // Runs edit on the tree; when it changed the nodes, the change becomes
  // one command on the undo stack. Errors are shown.
  void EditTree(const QString& name, const std::function<void()>& edit);
  // One of the arrow buttons' moves on the focused node.
  void EditFocused(const QString& name, bool (*edit)(ContentsTree&, ContentsNode*));
  // Puts snapshot into the tree and shows it (undo and redo).
  void RestoreTree(const TreeSnapshot& snapshot);
  void SetBusy(bool busy);

  Project& project_;
  QUndoStack* undo_;
  InterfaceTexts texts_;
  QString source_folder_text_;
  std::size_t drop_target_ = TreeSnapshot::npos;
  bool busy_ = false;
};

}  // namespace bookloom::studio
