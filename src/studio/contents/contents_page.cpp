#include "studio/contents/contents_page.h"

#include "core/sources/folder_rules.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <exception>

#include "core/contents/contents_editing.h"
#include "core/platform/codepage.h"
#include "core/platform/paths.h"
#include "core/shell/project_file.h"
#include "studio/contents/contents_dialogs.h"
#include "studio/widgets/background_task.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/shell_tree.h"
#include "studio/widgets/xp_tree_view.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

constexpr char kBlankPage[] = "about:blank";
// The filter entries of ComboBox16 besides its initial text.
constexpr const char* kFilterEntries[] = {"*.html;*.htm;*.txt", "*.html;*.htm", "*.txt", "*.bmp;*.jpg;*.gif"};

}  // namespace

// One edit of the tree: the tree before and after it. The edit has been
// carried out when the command is pushed, so its first redo does nothing.
class TreeEditCommand : public QUndoCommand {
 public:
  TreeEditCommand(ContentsPage& page, const QString& text, TreeSnapshot before, TreeSnapshot after)
      : QUndoCommand(text), page_(page), before_(std::move(before)), after_(std::move(after)) {}

  void undo() override { page_.RestoreTree(before_); }
  void redo() override {
    if (pushed_) {
      pushed_ = false;
      return;
    }
    page_.RestoreTree(after_);
  }

 private:
  ContentsPage& page_;
  TreeSnapshot before_;
  TreeSnapshot after_;
  bool pushed_ = true;
};

ContentsPage::ContentsPage(Project& project, QWidget* parent)
    : QWidget(parent), project_(project), undo_(new QUndoStack(this)) {
  CreateControls();
  CreateMenus();
  CreateLayout();
  ApplyTexts(InterfaceTexts::English());
  TreeView1->SetTree(&project_.contents);
  ShowBlankPreview();
}

ContentsPage::~ContentsPage() = default;

void ContentsPage::CreateControls() {
  auto name = [](QWidget* widget, const char* object_name, const char* accessible) {
    widget->setObjectName(object_name);
    BindUiText(widget, "accessibleName", accessible);
  };
  ShellTree1 = new TShellTree(this);
  name(ShellTree1, "ShellTree1", "Source folder");
  TreeView1 = new TLumXPTreeView(this);
  name(TreeView1, "TreeView1", "Contents");
  TreeView1->SetExternalDropsAllowed([this] { return ShellTreeAtSourceFolder(); });

  auto button = [&](TLumFlatButton*& member, const char* object_name, const char* tip, const QIcon& icon,
                    const char* text, void (ContentsPage::*handler)()) {
    member = new TLumFlatButton(QString(), this);
    name(member, object_name, tip);
    BindUiText(member, "toolTip", tip);
    if (text != nullptr) BindUiText(member, "text", text);
    if (!icon.isNull()) {
      member->setIcon(icon);
      member->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    member->setFixedSize(28, 26);
    connect(member, &QToolButton::clicked, this, [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); });
  };
  QStyle* s = style();
  button(btnUP, "btnUP", "Move up", s->standardIcon(QStyle::SP_ArrowUp), nullptr, &ContentsPage::btnUpClick);
  button(btnDown, "btnDown", "Move down", s->standardIcon(QStyle::SP_ArrowDown), nullptr, &ContentsPage::btnDownClick);
  button(btnLeft, "btnLeft", "Outdent", s->standardIcon(QStyle::SP_ArrowLeft), nullptr, &ContentsPage::btnLeftClick);
  button(btnRight, "btnRight", "Indent", s->standardIcon(QStyle::SP_ArrowRight), nullptr,
         &ContentsPage::btnRightClick);
  button(LumFlatButton6, "LumFlatButton6", "Sort by caption", {}, "A-Z", &ContentsPage::LumFlatButton6Click);
  BindUiText(LumFlatButton6, "accessibleName", "Sort A-Z");
  button(btnchgbmp, "btnchgbmp", "Node image", NodeImages()[1], nullptr, &ContentsPage::btnchgbmpClick);
  button(btnDelete, "btnDelete", "Delete", s->standardIcon(QStyle::SP_TrashIcon), "Del",
         &ContentsPage::btnDeleteClick);

  btnConvTree = new TLumFlatButton(QString(), this);
  btnConvTree->setObjectName("btnConvTree");
  btnConvTree->setEnabled(false);
  connect(btnConvTree, &QToolButton::clicked, this, [this] { Guarded(this, [this] { btnConvTreeClick(); }); });
  ComboBox16 = new QComboBox(this);
  name(ComboBox16, "ComboBox16", "Page files");
  ComboBox16->setEditable(true);
  ComboBox16->setInsertPolicy(QComboBox::NoInsert);
  for (const char* entry : kFilterEntries) ComboBox16->addItem(entry);
  ComboBox16->setEditText(FromUtf8(kDefaultPageFilter));
  ComboBox17 = new QComboBox(this);
  name(ComboBox17, "ComboBox17", "Page captions");
  // Visible labels name the two boxes (a combo box speaks its value as its
  // name; its label is its name's relation).
  LabelFilter = new QLabel(this);
  LabelFilter->setObjectName("LabelFilter");
  BindUiText(LabelFilter, "text", "Files:");
  LabelFilter->setBuddy(ComboBox16);
  LabelCaptions = new QLabel(this);
  LabelCaptions->setObjectName("LabelCaptions");
  BindUiText(LabelCaptions, "text", "Captions:");
  LabelCaptions->setBuddy(ComboBox17);

  PanelRight1 = new QWidget(this);
  name(PanelRight1, "PanelRight1", "Page preview");
  WebBrowser1 = new QWebEngineView(PanelRight1);
  name(WebBrowser1, "WebBrowser1", "Page preview");

  FrmProp = new TFrmProp(this);
  FrmPop = new TFrmPop(this);
  FrmWait = new TFrmWait(this);

  connect(TreeView1, &TLumXPTreeView::selectedNodeChanged, this,
          [this](ContentsNode* node) { Guarded(this, [&] { TreeView1Change(node); }); });
  connect(TreeView1, &TLumXPTreeView::nodeDropped, this, &ContentsPage::TreeView1NodeDrop);
  connect(TreeView1, &TLumXPTreeView::pathsDropped, this, &ContentsPage::TreeView1PathsDrop);
  // The caption is stored once the editor has closed, as an undoable edit.
  connect(TreeView1, &TLumXPTreeView::captionEdited, this, [this](ContentsNode* node, const QString& caption) {
    const std::size_t index = project_.contents.FlatIndexOf(node);
    QTimer::singleShot(0, this, [this, index, caption] {
      ContentsNode* edited = project_.contents.Item(index);
      if (edited == nullptr) return;
      EditTree(UiText("Edit Name"), [&] { edited->SetCaption(ToRecord(caption)); });
    });
  });
  connect(FrmPop, &TFrmPop::imageChosen, this, [this](int image, bool include_sub_nodes) {
    EditTree(UiText("Node image"), [&] { ApplyImageToSelection(project_.contents, image, include_sub_nodes); });
  });
}

void ContentsPage::CreateMenus() {
  auto item = [this](QMenu* menu, const char* object_name, int tag = -1) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(object_name);
    if (tag >= 0) action->setData(tag);
    return action;
  };
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  P_EditName = item(PopupMenu2, "P_EditName");
  P_EditName->setShortcut(Qt::Key_F2);
  PopupMenu2->addSeparator();
  P_Delete = item(PopupMenu2, "P_Delete");
  P_Delete->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
  PopupMenu2->addSeparator();
  P_Property1 = item(PopupMenu2, "P_Property1");
  // The shortcuts work while the tree has the focus (not inside the caption
  // editor, where Shift+Del belongs to the text).
  for (QAction* action : {P_EditName, P_Delete, P_Property1}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    TreeView1->addAction(action);
  }
  connect(P_EditName, &QAction::triggered, this, [this] { Guarded(this, [this] { P_EditNameClick(); }); });
  connect(P_Delete, &QAction::triggered, this, [this] { Guarded(this, [this] { btnDeleteClick(); }); });
  connect(P_Property1, &QAction::triggered, this, [this] { Guarded(this, [this] { P_Property1Click(); }); });
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (TreeView1->NodeAt(pos) != nullptr) PopupMenu2->popup(TreeView1->viewport()->mapToGlobal(pos));
  });

  PopupMenu4 = new QMenu(this);
  PopupMenu4->setObjectName("PopupMenu4");
  P_MoveSibling = item(PopupMenu4, "P_MoveSibling", kDropMoveSibling);
  PopupMenu4->addSeparator();
  P_MoveChildFirst = item(PopupMenu4, "P_MoveChildFirst", kDropMoveFirstChild);
  P_MoveChildLast = item(PopupMenu4, "P_MoveChildLast", kDropMoveLastChild);
  PopupMenu4->addSeparator();
  P_CopySibling = item(PopupMenu4, "P_CopySibling", kDropCopySibling);
  PopupMenu4->addSeparator();
  P_CopyChildFirst = item(PopupMenu4, "P_CopyChildFirst", kDropCopyFirstChild);
  P_CopyChildLast = item(PopupMenu4, "P_CopyChildLast", kDropCopyLastChild);
  PopupMenu4->addSeparator();
  P_Cancel1 = item(PopupMenu4, "P_Cancel1", kDropCancel);
  connect(PopupMenu4, &QMenu::triggered, this,
          [this](QAction* action) { Guarded(this, [&] { P_Cancel1Click(action->data().toInt()); }); });
}

void ContentsPage::CreateLayout() {
  auto* bar = new QHBoxLayout;
  bar->setSpacing(6);
  bar->addWidget(btnConvTree);
  bar->addSpacing(6);
  bar->addWidget(LabelFilter);
  bar->addWidget(ComboBox16, 1);
  bar->addWidget(LabelCaptions);
  bar->addWidget(ComboBox17);

  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  for (QWidget* w : {btnUP, btnDown, btnLeft, btnRight, LumFlatButton6, btnchgbmp, btnDelete}) column->addWidget(w);
  column->addStretch(1);
  auto* middle = new QWidget(this);
  middle->setObjectName("PanelTree");
  auto* middle_layout = new QHBoxLayout(middle);
  middle_layout->setContentsMargins(0, 0, 0, 0);
  middle_layout->setSpacing(2);
  middle_layout->addWidget(TreeView1, 1);
  middle_layout->addLayout(column);

  auto* preview_layout = new QVBoxLayout(PanelRight1);
  preview_layout->setContentsMargins(0, 0, 0, 0);
  preview_layout->addWidget(WebBrowser1);

  SplitterContents = new QSplitter(Qt::Horizontal, this);
  SplitterContents->setObjectName("SplitterContents");
  SplitterContents->setChildrenCollapsible(false);
  SplitterContents->addWidget(ShellTree1);
  SplitterContents->addWidget(middle);
  SplitterContents->addWidget(PanelRight1);
  ShellTree1->setMinimumWidth(90);
  middle->setMinimumWidth(150);
  PanelRight1->setMinimumWidth(120);
  SplitterContents->setStretchFactor(0, 0);
  SplitterContents->setStretchFactor(1, 1);
  SplitterContents->setStretchFactor(2, 2);
  SplitterContents->setSizes({120, 200, 220});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addLayout(bar);
  layout->addWidget(SplitterContents, 1);
}

// ---- the page's interface ---------------------------------------------------

void ContentsPage::ShowContents() {
  undo_->clear();
  drop_target_ = TreeSnapshot::npos;
  TreeView1->Reload();
}

void ContentsPage::RefreshTree() { TreeView1->Reload(); }

void ContentsPage::RootShellTree(const QString& folder) { ShellTree1->RootAt(folder); }

bool ContentsPage::ShellTreeAtSourceFolder() const {
  return ShellTree1->RootedAt(FromRecord(project_.settings.FilePath));
}

void ContentsPage::ShowBlankPreview() { WebBrowser1->setUrl(QUrl(kBlankPage)); }

void ContentsPage::SetSourceFolderText(const QString& text) {
  source_folder_text_ = text;
  btnConvTree->setEnabled(!text.isEmpty() && !busy_);
}

bool ContentsPage::Busy() const { return busy_; }

void ContentsPage::ApplyTexts(const InterfaceTexts& texts) {
  texts_ = texts;
  const InterfaceTexts::Menu& m = texts.menu;
  const InterfaceTexts::Strings& s = texts.strings;
  P_EditName->setText(FromUtf8(m.edit_name));
  P_Delete->setText(FromUtf8(m.delete_node));
  P_Property1->setText(FromUtf8(m.property));
  const std::pair<QAction*, const std::string*> drop_items[] = {
      {P_MoveSibling, &m.move_sibling},   {P_MoveChildFirst, &m.move_child_first},
      {P_MoveChildLast, &m.move_child_last}, {P_CopySibling, &m.copy_sibling},
      {P_CopyChildFirst, &m.copy_child_first}, {P_CopyChildLast, &m.copy_child_last},
      {P_Cancel1, &m.cancel}};
  for (const auto& [action, text] : drop_items) action->setText(FromUtf8(*text));
  btnConvTree->setText(FromUtf8(s.create_with_folders));
  btnConvTree->setAccessibleName(btnConvTree->text());
  ComboBox17->clear();
  ComboBox17->addItem(FromUtf8(s.read_html_title));
  ComboBox17->addItem(FromUtf8(s.read_filename));
  ComboBox17->setCurrentIndex(0);
  FrmPop->ChkBox1->setText(FromUtf8(s.include_sub_nodes));
  FrmPop->ChkBox1->setAccessibleName(FrmPop->ChkBox1->text());
  FrmProp->setWindowTitle(FromUtf8(s.property_caption));
  FrmProp->Label1->setText(FromUtf8(s.property_name));
  FrmProp->Label2->setText(FromUtf8(s.property_link));
  FrmProp->LumFlatButton1->setText(FromUtf8(texts.ok));
  FrmProp->LumFlatButton2->setText(FromUtf8(texts.cancel));
  FrmProp->setAccessibleName(FrmProp->windowTitle());
  FrmProp->Edit1->setAccessibleName(FrmProp->Label1->text());
  FrmProp->btnEdit1->setAccessibleName(FrmProp->Label2->text());
  FrmProp->btnEdit1->Edit()->setAccessibleName(FrmProp->Label2->text());
  FrmProp->LumFlatButton1->setAccessibleName(FrmProp->LumFlatButton1->text().remove('&'));
  FrmProp->LumFlatButton2->setAccessibleName(FrmProp->LumFlatButton2->text().remove('&'));
}

QUndoStack* ContentsPage::UndoStack() const { return undo_; }

BuildOptions ContentsPage::CurrentBuildOptions() const {
  BuildOptions options;
  options.filter = ToRecord(ComboBox16->currentText());
  options.caption = ComboBox17->currentIndex() == 1 ? CaptionChoice::kReadFilename : CaptionChoice::kReadHtmlTitle;
  options.source_folder = project_.settings.FilePath;
  options.exclude = SplitPatterns(project_.settings.Exclude);
  return options;
}

QUrl ContentsPage::PreviewUrl(const std::string& link) const {
  const QString text = FromRecord(link);
  if (text.isEmpty()) return {};
  // A web address opens as it stands, a page outside the source folder by
  // its own path; every other link lies under the source folder.
  if (text.contains("://") || text.startsWith("mailto:", Qt::CaseInsensitive)) return QUrl(text);
  if (IsAbsolutePath(link)) return QUrl::fromLocalFile(FromRecord(link));
  if (project_.settings.FilePath.empty()) return {};
  return QUrl::fromLocalFile(FromRecord(JoinPath(project_.settings.FilePath, link)));
}

ContentsNode* ContentsPage::DropTarget() const { return project_.contents.Item(drop_target_); }

void ContentsPage::SetDropTarget(const ContentsNode* node) {
  drop_target_ = node != nullptr ? project_.contents.FlatIndexOf(node) : TreeSnapshot::npos;
}

// ---- editing ----------------------------------------------------------------

void ContentsPage::EditTree(const QString& name, const std::function<void()>& edit) {
  TreeSnapshot before = TakeSnapshot(project_.contents);
  // An edit that fails half way is kept as far as it went, and can be undone.
  Guarded(this, edit);
  TreeSnapshot after = TakeSnapshot(project_.contents);
  TreeView1->Reload();
  if (after.nodes == before.nodes) return;
  undo_->push(new TreeEditCommand(*this, name, std::move(before), std::move(after)));
  emit contentsChanged();
}

void ContentsPage::RestoreTree(const TreeSnapshot& snapshot) {
  RestoreSnapshot(project_.contents, snapshot);
  drop_target_ = TreeSnapshot::npos;
  TreeView1->Reload();
  emit contentsChanged();
}

void ContentsPage::EditFocused(const QString& name, bool (*edit)(ContentsTree&, ContentsNode*)) {
  if (ContentsNode* node = project_.contents.Focused()) {
    EditTree(name, [&] { edit(project_.contents, node); });
  }
}

void ContentsPage::btnUpClick() { EditFocused(UiText("Move Up"), NodeUp); }
void ContentsPage::btnDownClick() { EditFocused(UiText("Move Down"), NodeDown); }
void ContentsPage::btnLeftClick() { EditFocused(UiText("Outdent"), NodeLeft); }
void ContentsPage::btnRightClick() { EditFocused(UiText("Indent"), NodeRight); }

void ContentsPage::LumFlatButton6Click() {
  if (project_.contents.Empty()) return;
  EditTree(UiText("Sort"), [&] { project_.contents.Sort(CollateCompare); });
}

void ContentsPage::btnchgbmpClick() { FrmPop->Popup(btnchgbmp->mapToGlobal(QPoint(0, btnchgbmp->height()))); }

void ContentsPage::btnDeleteClick() {
  ContentsTree& tree = project_.contents;
  if (tree.SelectionCount() == 0) return;
  const std::string question = DeleteQuestion(tree, texts_.delete_nodes, texts_.delete_selected_node);
  const auto answer = MessageBox::Ask(this, FromUtf8(kApplicationCaption), FromUtf8(question),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return;
  EditTree(UiText("Delete"), [&] { DeleteSelected(tree); });
}

void ContentsPage::P_EditNameClick() {
  if (const ContentsNode* node = project_.contents.Focused()) TreeView1->EditNode(node);
}

void ContentsPage::P_Property1Click() {
  ContentsTree& tree = project_.contents;
  if (tree.Focused() == nullptr) return;
  const std::size_t index = tree.FlatIndexOf(tree.Focused());
  const std::string& folder = project_.settings.FilePath;
  FrmProp->Edit1->setText(FromRecord(tree.Focused()->Caption()));
  FrmProp->btnEdit1->setText(FromRecord(PropertiesLinkText(folder, *tree.Focused())));
  FrmProp->Edit1->setFocus();
  if (FrmProp->exec() != QDialog::Accepted) return;
  ContentsNode* node = tree.Item(index);
  if (node == nullptr) return;
  const std::string caption = ToRecord(FrmProp->Edit1->text());
  const std::string link_text = ToRecord(FrmProp->btnEdit1->text());
  EditTree(UiText("Property"), [&] { ApplyProperties(*node, caption, link_text, folder); });
}

void ContentsPage::P_Cancel1Click(int tag) {
  ContentsTree& tree = project_.contents;
  ContentsNode* node = tree.Focused();
  if (node == nullptr || tag == kDropCancel) return;
  ContentsNode* target = DropTarget();
  EditTree(UiText("Move or Copy"), [&] { ApplyDropChoice(tree, node, target, tag); });
}

void ContentsPage::TreeView1Change(ContentsNode* node) {
  if (node == nullptr || node->Link().empty()) return;
  const QUrl url = PreviewUrl(node->Link());
  if (url.isValid() && !url.isEmpty()) WebBrowser1->setUrl(url);
}

void ContentsPage::TreeView1NodeDrop(ContentsNode* target, const QPoint& global_pos) {
  SetDropTarget(target);
  // The menu opens once the drag has ended.
  QTimer::singleShot(0, this, [this, global_pos] { PopupMenu4->popup(global_pos); });
}

void ContentsPage::TreeView1PathsDrop(ContentsNode* target, const QStringList& paths) {
  Guarded(this, [&] {
    std::vector<std::string> native;
    native.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) native.push_back(ToRecord(path));
    const BuildOptions options = CurrentBuildOptions();
    SetDropTarget(target);
    EditTree(UiText("Drop"), [&] { DropPaths(project_.contents, target, native, options); });
    if (ContentsNode* selected = DropTarget()) TreeView1Change(selected);
  });
}

void ContentsPage::btnConvTreeClick() {
  if (busy_ || source_folder_text_.isEmpty()) return;
  const std::string folder = ToRecord(source_folder_text_);
  const BuildOptions options = CurrentBuildOptions();
  // Over contents already made the built nodes are appended, unless the
  // author chooses to replace them.
  bool replace = false;
  if (!project_.contents.Empty()) {
    const auto answer = MessageBox::Ask(
        this, FromUtf8(kApplicationCaption),
        UiMessage("The table of contents is not empty. Append the entries made from the folders, or replace it?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
        {{QMessageBox::Yes, UiText("&Append")}, {QMessageBox::No, UiText("&Replace")}});
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
    replace = answer == QMessageBox::No;
  }
  FrmWait->ShowNow();
  SetBusy(true);
  // The nodes are built into a tree of their own on the worker and appended
  // to the project's tree here, as one edit.
  RunInBackground<TreeSnapshot>(
      this,
      [folder, options] {
        ContentsTree built;
        CreateWithFolders(built, folder, options);
        return TakeSnapshot(built);
      },
      [this, replace](TreeSnapshot built, std::exception_ptr error) {
        FrmWait->close();
        SetBusy(false);
        if (error) {
          Guarded(this, [&] { std::rethrow_exception(error); });
          return;
        }
        if (built.nodes.empty()) return;
        // Appending or replacing is one edit, undone at once.
        EditTree(UiText("Create with folders"), [&] {
          TreeSnapshot combined = replace ? TreeSnapshot{} : TakeSnapshot(project_.contents);
          combined.nodes.insert(combined.nodes.end(), built.nodes.begin(), built.nodes.end());
          RestoreSnapshot(project_.contents, combined);
        });
      });
}

void ContentsPage::SetBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{TreeView1, ShellTree1, btnUP, btnDown, btnLeft, btnRight,
                                                    LumFlatButton6, btnchgbmp, btnDelete, ComboBox16, ComboBox17}) {
    w->setEnabled(!busy);
  }
  btnConvTree->setEnabled(!busy && !source_folder_text_.isEmpty());
  emit busyChanged(busy);
}

}  // namespace bookloom::studio
