// The Contents page: the editing buttons and their undo, the image picker,
// the drag-over rules, the delete question, the properties dialog, in-place
// editing, "Create with folders" on a worker and the page preview.
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QWebEngineView>
#include <memory>

#include "core/contents/tree_snapshot.h"
#include "core/shell/project.h"
#include "studio/contents/contents_dialogs.h"
#include "studio/contents/contents_page.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/shell_tree.h"
#include "studio/widgets/xp_tree_view.h"
#include "studio_test_support.h"

using bookloom::AttachMode;
using bookloom::ContentsNode;
using bookloom::ContentsTree;
using bookloom::Project;
using bookloom::studio::ContentsPage;
using bookloom::studio::FileDialogs;
using bookloom::studio::MessageBox;
using bookloom::studio::TLumXPTreeView;
using bookloom::studio::testing::WriteFile;

namespace {

// A page over a project of its own, shown at the size the main window
// gives it.
struct PageFixture {
  PageFixture() : page(std::make_unique<ContentsPage>(project)) {
    page->resize(540, 480);
    page->show();
    page->activateWindow();
    if (!QTest::qWaitForWindowActive(page.get())) qFatal("page not shown");
  }
  ContentsTree& tree() { return project.contents; }
  ContentsNode* Add(ContentsNode* parent, const char* caption, int image, const char* link = "") {
    ContentsNode* node = tree().Add(parent, parent ? AttachMode::kAddChild : AttachMode::kAdd, caption, link);
    node->SetImage(image);
    return node;
  }
  ContentsNode* Node(const char* caption) {
    for (ContentsNode* node : tree().InTreeOrder())
      if (node->Caption() == caption) return node;
    qFatal("no node %s", caption);
  }
  // Clicks node in the tree view, with modifiers.
  void Click(const char* caption, Qt::KeyboardModifiers modifiers = {}) {
    TLumXPTreeView* view = page->TreeView1;
    const QRect rect = view->visualRect(view->IndexOf(Node(caption)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
  }
  // Writes files into a new source folder of the project; returns its path
  // without trailing separator.
  QString MakeSource(std::initializer_list<std::pair<const char*, const char*>> files) {
    for (const auto& [relative, content] : files) WriteFile(source.path(), relative, content);
    project.settings.FilePath = source.path().toStdString() + "/";
    return source.path();
  }
  void Select(const char* caption) {
    tree().Select(Node(caption));
    page->TreeView1->SyncSelection();
  }

  QTemporaryDir source;
  Project project;
  std::unique_ptr<ContentsPage> page;
};

// The tree as "level caption image" lines, in tree order.
QStringList Outline(const ContentsTree& tree) {
  QStringList lines;
  for (const auto& node : bookloom::TakeSnapshot(tree).nodes)
    lines.append(QString("%1 %2 %3").arg(node.level).arg(QString::fromStdString(node.caption)).arg(node.image));
  return lines;
}

}  // namespace

class ContentsPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { MessageBox::TakeLog(); }

  void named_components_in_their_initial_state() {
    PageFixture f;
    ContentsPage& page = *f.page;
    for (const char* name : {"ShellTree1", "TreeView1", "btnUP", "btnDown", "btnLeft", "btnRight", "LumFlatButton6",
                             "btnchgbmp", "btnDelete", "btnConvTree", "ComboBox16", "ComboBox17", "PanelRight1",
                             "WebBrowser1"}) {
      auto* widget = page.findChild<QWidget*>(name);
      QVERIFY2(widget != nullptr, name);
      QVERIFY2(!widget->accessibleName().isEmpty(), name);
    }
    QVERIFY(!page.btnConvTree->isEnabled());
    QCOMPARE(page.btnConvTree->text(), QString("Create with folders"));
    QCOMPARE(page.ComboBox16->currentText(), QString("*.html;*.htm;*.mht;*.txt"));
    QCOMPARE(page.ComboBox16->count(), 4);
    QCOMPARE(page.ComboBox17->currentText(), QString("Read html title"));
    QCOMPARE(page.ComboBox17->itemText(1), QString("Read filename"));
    QCOMPARE(page.TreeView1->indentation(), 19);
    QCOMPARE(page.P_EditName->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(page.P_Delete->shortcuts(),
             QList<QKeySequence>({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    QStringList drop_menu;
    for (QAction* action : page.PopupMenu4->actions())
      if (!action->isSeparator()) drop_menu << QString("%1=%2").arg(action->text()).arg(action->data().toInt());
    QCOMPARE(drop_menu, QStringList({"Move / &Sibling=6", "Move / Child / &First=5", "Move / Child / &Last=4",
                                     "Copy / S&ibling=3", "Copy / Child / Fi&rst=2", "Copy / Child / L&ast=1",
                                     "&Cancel=0"}));
    QCOMPARE(page.FrmPop->ChkBox1->text(), QString("Include sub nodes"));
    QTRY_COMPARE(page.WebBrowser1->url(), QUrl("about:blank"));
    // The source folder text alone enables the build.
    page.SetSourceFolderText("/somewhere");
    QVERIFY(page.btnConvTree->isEnabled());
    page.SetSourceFolderText(QString());
    QVERIFY(!page.btnConvTree->isEnabled());
  }

  void editing_buttons_with_undo_and_redo() {
    PageFixture f;
    f.Add(nullptr, "b", 4, "b.htm");
    f.Add(nullptr, "a", 4, "a.htm");
    f.Add(nullptr, "C", 4, "c.htm");
    f.page->ShowContents();
    QSignalSpy changed(f.page.get(), &ContentsPage::contentsChanged);
    QUndoStack& undo = *f.page->UndoStack();
    const QStringList start = Outline(f.tree());

    // Indent "a" under the page "b": "b" becomes a group, shown expanded
    // with the open picture as an expanding click gives it.
    f.Click("a");
    QCOMPARE(f.tree().Focused(), f.Node("a"));
    f.page->btnRight->click();
    const QStringList indented = {"0 b 1", "1 a 4", "0 C 4"};
    QCOMPARE(Outline(f.tree()), indented);
    QCOMPARE(f.page->TreeView1->model()->rowCount(), 2);
    QVERIFY(f.page->TreeView1->isExpanded(f.page->TreeView1->IndexOf(f.Node("b"))));
    // Collapsing and expanding keep the picture in step.
    f.page->TreeView1->collapse(f.page->TreeView1->IndexOf(f.Node("b")));
    QCOMPARE(f.Node("b")->ImageIndex(), 0);
    f.page->TreeView1->expand(f.page->TreeView1->IndexOf(f.Node("b")));
    QCOMPARE(f.Node("b")->ImageIndex(), 1);
    // Outdent it again: the group left empty becomes a page.
    f.page->btnLeft->click();
    QCOMPARE(Outline(f.tree()), QStringList({"0 a 4", "0 b 4", "0 C 4"}));
    // Down moves the next sibling above; the selection stays on "a".
    f.page->btnDown->click();
    QCOMPARE(Outline(f.tree()), QStringList({"0 b 4", "0 a 4", "0 C 4"}));
    QCOMPARE(f.tree().Focused(), f.Node("a"));
    f.page->btnUP->click();
    QCOMPARE(Outline(f.tree()), QStringList({"0 a 4", "0 b 4", "0 C 4"}));
    f.Click("C");
    f.page->btnUP->click();
    f.page->LumFlatButton6->click();
    QCOMPARE(Outline(f.tree()), QStringList({"0 a 4", "0 b 4", "0 C 4"}));
    QCOMPARE(undo.count(), 6);
    QCOMPARE(changed.count(), 6);

    // Undo walks back through every state, with the selection of each.
    undo.undo();  // sort
    QCOMPARE(Outline(f.tree()), QStringList({"0 a 4", "0 C 4", "0 b 4"}));
    for (int i = 0; i < 4; ++i) undo.undo();
    QCOMPARE(Outline(f.tree()), indented);
    QCOMPARE(QString::fromStdString(f.tree().Focused()->Caption()), QString("a"));
    QCOMPARE(f.page->TreeView1->currentIndex(), f.page->TreeView1->IndexOf(f.tree().Focused()));
    undo.undo();
    QCOMPARE(Outline(f.tree()), start);
    QCOMPARE(f.page->TreeView1->model()->rowCount(), 3);
    undo.redo();
    QCOMPARE(Outline(f.tree()), indented);
    QCOMPARE(changed.count(), 6 + 7);
    // A button without a neighbour to act on adds no command.
    f.Select("b");
    f.page->btnUP->click();
    f.page->btnLeft->click();
    QCOMPARE(undo.index(), 1);
  }

  void image_picker_applies_to_the_selection() {
    PageFixture f;
    ContentsNode* g = f.Add(nullptr, "G", 0);
    f.Add(g, "P", 4);
    ContentsNode* h = f.Add(nullptr, "H", 0);
    f.Add(h, "Q", 4);
    f.Add(nullptr, "R", 4);
    f.page->ShowContents();
    // Sibling multi-selection by clicks on the view.
    f.Click("G");
    f.Click("H", Qt::ControlModifier);
    QCOMPARE(f.tree().SelectionCount(), 2u);
    QCOMPARE(f.page->TreeView1->selectionModel()->selectedIndexes().size(), 2);

    f.page->btnchgbmp->click();
    bookloom::studio::TFrmPop& picker = *f.page->FrmPop;
    QVERIFY(picker.isVisible());
    QCOMPARE(picker.pos(), f.page->btnchgbmp->mapToGlobal(QPoint(0, f.page->btnchgbmp->height())));
    QCOMPARE(picker.Buttons.size(), 8);
    for (int tag = 0; tag < 8; ++tag) QCOMPARE(picker.Buttons[tag]->property("tag").toInt(), tag);
    QVERIFY(picker.Buttons[4]->y() > picker.Buttons[3]->y());
    picker.ChkBox1->setChecked(true);
    // The open picture of the second book on collapsed groups: they take its
    // closed partner, their page children the chosen index itself.
    picker.Buttons[3]->click();
    QVERIFY(!picker.isVisible());
    QCOMPARE(Outline(f.tree()), QStringList({"0 G 2", "1 P 3", "0 H 2", "1 Q 3", "0 R 4"}));
    f.page->UndoStack()->undo();
    QCOMPARE(Outline(f.tree()), QStringList({"0 G 0", "1 P 4", "0 H 0", "1 Q 4", "0 R 4"}));
    // Expanding in the view keeps the image rule.
    f.page->TreeView1->expand(f.page->TreeView1->IndexOf(f.Node("G")));
    QCOMPARE(f.Node("G")->ImageIndex(), 1);
    f.page->TreeView1->collapse(f.page->TreeView1->IndexOf(f.Node("G")));
    QCOMPARE(f.Node("G")->ImageIndex(), 0);
  }

  void drag_rules_and_the_drop_menu() {
    PageFixture f;
    ContentsNode* r = f.Add(nullptr, "R", 0);
    ContentsNode* c = f.Add(r, "C", 0);
    f.Add(c, "D", 4);
    f.Add(nullptr, "S", 4);
    for (int i = 0; i < 60; ++i) f.Add(nullptr, "filler", 4);
    r->Expand(true);
    f.page->ShowContents();
    f.Select("R");
    TLumXPTreeView& view = *f.page->TreeView1;
    QMimeData node_drag;
    node_drag.setData(TLumXPTreeView::kNodeMimeType, "0");
    auto centre = [&](const char* caption) { return view.visualRect(view.IndexOf(f.Node(caption))).center(); };
    QVERIFY(!view.DragOverAccepts(&view, &node_drag, centre("D")));
    QVERIFY(!view.DragOverAccepts(&view, &node_drag, centre("C")));
    QVERIFY(!view.DragOverAccepts(&view, &node_drag, centre("R")));
    QVERIFY(view.DragOverAccepts(&view, &node_drag, centre("S")));

    // From the folder view only while it shows the source folder.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(f.source.path() + "/a.htm")});
    QVERIFY(!view.DragOverAccepts(f.page->ShellTree1, &files, centre("S")));
    const QString folder = f.MakeSource({{"a.htm", "a"}});
    QVERIFY(!view.DragOverAccepts(f.page->ShellTree1, &files, centre("S")));
    f.page->RootShellTree(folder);
    QVERIFY(f.page->ShellTreeAtSourceFolder());
    QVERIFY(view.DragOverAccepts(f.page->ShellTree1, &files, centre("S")));

    // Near the bottom edge a drag scrolls a line at once and goes on while
    // the pointer stays there, faster the closer it is to the edge.
    QScrollBar* bar = view.verticalScrollBar();
    const int top = bar->value();
    const int height = view.viewport()->height();
    view.DragOverAccepts(&view, &node_drag, QPoint(5, height - 2));
    QCOMPARE(bar->value(), top + 1);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= top + 6, 5000);
    const int margin = TLumXPTreeView::kAutoScrollMargin;
    QVERIFY(TLumXPTreeView::AutoScrollLinesPerSecond(0) > 4 * TLumXPTreeView::AutoScrollLinesPerSecond(margin - 1));
    QVERIFY(TLumXPTreeView::AutoScrollLinesPerSecond(margin / 2) > TLumXPTreeView::AutoScrollLinesPerSecond(margin - 1));
    QVERIFY(TLumXPTreeView::AutoScrollLinesPerSecond(margin - 1) >= 5);
    // Away from the edges it stops; at the top it goes back up.
    view.DragOverAccepts(&view, &node_drag, QPoint(5, height / 2));
    QVERIFY(!view.AutoScrolling());
    const int lower = bar->value();
    view.DragOverAccepts(&view, &node_drag, QPoint(5, 3));
    QCOMPARE(bar->value(), lower - 1);
    view.StopAutoScroll();
    bar->setValue(top);

    // A drop on S offers the move/copy menu; its choice moves R there.
    f.page->TreeView1NodeDrop(f.Node("S"), view.viewport()->mapToGlobal(centre("S")));
    QTRY_VERIFY(f.page->PopupMenu4->isVisible());
    f.page->P_MoveChildLast->trigger();
    f.page->PopupMenu4->close();
    QCOMPARE(Outline(f.tree()).mid(0, 4), QStringList({"0 S 4", "1 R 1", "2 C 1", "3 D 4"}));
    f.page->UndoStack()->undo();
    QCOMPARE(Outline(f.tree()).mid(0, 4), QStringList({"0 R 1", "1 C 1", "2 D 4", "0 S 4"}));
  }

  void drop_of_files_on_the_tree() {
    PageFixture f;
    const QString folder =
        f.MakeSource({{"one.htm", "<title>First page</title>"}, {"two.htm", "no title"}, {"sub/three.htm", "<title>Third</title>"}});
    f.Add(nullptr, "T", 4);
    f.page->ShowContents();
    TLumXPTreeView& view = *f.page->TreeView1;
    QMimeData files;
    QList<QUrl> urls;
    for (const char* name : {"one.htm", "two.htm", "sub", "missing.htm"}) urls << QUrl::fromLocalFile(folder + "/" + name);
    files.setUrls(urls);
    const QPoint over_t = view.visualRect(view.IndexOf(f.Node("T"))).center();
    // Files dragged in from another program: the drag enters, then drops.
    auto drop = [&] {
      QDragEnterEvent enter(over_t, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent event(over_t, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &event);
      return event.isAccepted();
    };
    // Refused while the folder view shows another folder.
    QVERIFY(!drop());
    QCOMPARE(f.tree().Count(), 1u);
    f.page->RootShellTree(folder);
    QVERIFY(drop());
    // A drop adds children without touching the target's image; the one
    // file that does not exist is left out.
    QCOMPARE(Outline(f.tree()), QStringList({"0 T 4", "1 First page 4", "1 two 4", "1 sub 0", "2 Third 4"}));
    QCOMPARE(f.tree().Focused(), f.Node("T"));
    QCOMPARE(QString::fromStdString(f.Node("Third")->Link()), QString("sub\\three.htm"));
    f.page->UndoStack()->undo();
    QCOMPARE(Outline(f.tree()), QStringList({"0 T 4"}));

    // A drag from the folder view carries its selected items in the order
    // they were selected.
    bookloom::studio::TShellTree& shell = *f.page->ShellTree1;
    const QModelIndex two = shell.IndexOfPath(folder + "/two.htm");
    const QModelIndex one = shell.IndexOfPath(folder + "/one.htm");
    QVERIFY(two.isValid() && one.isValid());
    shell.selectionModel()->select(two, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    shell.selectionModel()->select(one, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(TLumXPTreeView::DroppedPaths(&shell, nullptr), QStringList({folder + "/two.htm", folder + "/one.htm"}));
  }

  void delete_question_with_its_count() {
    PageFixture f;
    for (const char* caption : {"n1", "n2", "n3", "n4"}) f.Add(nullptr, caption, 4);
    f.Add(f.Node("n2"), "child", 4);
    f.page->ShowContents();
    f.Click("n1");
    f.Click("n3", Qt::ShiftModifier);
    QCOMPARE(f.tree().SelectionCount(), 3u);

    MessageBox::SetNextAnswer(QMessageBox::No);
    f.page->btnDelete->click();
    auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].caption, QString("Bookloom Studio v1.5"));
    QCOMPARE(log[0].text, QString("Delete 3 nodes?"));
    QCOMPARE(log[0].icon, QMessageBox::Question);
    QCOMPARE(f.tree().Count(), 5u);

    MessageBox::SetNextAnswer(QMessageBox::Yes);
    f.page->btnDelete->click();
    QCOMPARE(Outline(f.tree()), QStringList({"0 n4 4"}));
    QCOMPARE(MessageBox::TakeLog().size(), 1);
    // One node, by the menu item's shortcut: the other question.
    f.Select("n4");
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    f.page->TreeView1->setFocus();
    QTest::keyClick(f.page->TreeView1, Qt::Key_Delete, Qt::ShiftModifier);
    log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Delete selected node?"));
    QVERIFY(f.tree().Empty());
    f.page->UndoStack()->undo();
    f.page->UndoStack()->undo();
    QCOMPARE(f.tree().Count(), 5u);
    // Nothing selected: no question at all.
    f.tree().Select(nullptr);
    f.page->btnDelete->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
  }

  void properties_dialog_and_in_place_editing() {
    PageFixture f;
    const QString source = f.MakeSource({}) + "/";
    f.Add(nullptr, "One", 4, "index.htm");
    f.page->ShowContents();
    f.Select("One");
    bookloom::studio::TFrmProp& dialog = *f.page->FrmProp;
    bool checked = false;
    QTimer::singleShot(0, &dialog, [&] {
      checked = dialog.isVisible() && dialog.windowTitle() == "Property" && dialog.Edit1->text() == "One" &&
                dialog.btnEdit1->text() == source + "index.htm" && dialog.LumFlatButton1->isEnabled();
      dialog.Edit1->clear();
      checked = checked && !dialog.LumFlatButton1->isEnabled();
      dialog.Edit1->setText("Uno");
      // The browse button's file dialog replaces the text with its choice.
      FileDialogs::SetNextFileName(source + "sub/page.htm");
      dialog.btnEdit1->BrowseButton()->click();
      dialog.LumFlatButton1->click();
    });
    f.page->P_Property1->trigger();
    QVERIFY(checked);
    QCOMPARE(QString::fromStdString(f.tree().First()->Caption()), QString("Uno"));
    QCOMPARE(QString::fromStdString(f.tree().First()->Link()), QString("sub\\page.htm"));

    // F2 opens the caption editor; the typed caption is one undoable edit.
    f.page->TreeView1->setFocus();
    QTest::keyClick(f.page->TreeView1, Qt::Key_F2);
    auto* editor = f.page->TreeView1->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->setText("Eins");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(QString::fromStdString(f.tree().First()->Caption()), QString("Eins"));
    f.page->UndoStack()->undo();
    QCOMPARE(QString::fromStdString(f.tree().First()->Caption()), QString("Uno"));
    f.page->UndoStack()->undo();
    QCOMPARE(QString::fromStdString(f.tree().First()->Caption()), QString("One"));
    QCOMPARE(QString::fromStdString(f.tree().First()->Link()), QString("index.htm"));
  }

  void create_with_folders_on_a_worker() {
    PageFixture f;
    const QString folder = f.MakeSource({{"index.htm", "<html><title>Home</title></html>"},
                                         {"chapter/one.htm", "<title>One</title>"},
                                         {"pictures/pic.jpg", "jpg"}});
    f.Add(nullptr, "Old", 4);
    f.page->ShowContents();
    f.page->SetSourceFolderText(folder + "/");
    QSignalSpy busy(f.page.get(), &ContentsPage::busyChanged);

    // Over a tree that is not empty the builder asks; appending is the
    // default, and Cancel builds nothing.
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    f.page->btnConvTree->click();
    QVERIFY(!f.page->Busy());
    QCOMPARE(MessageBox::TakeLog().size(), 1);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    f.page->btnConvTree->click();
    bookloom::studio::TFrmWait& wait = *f.page->FrmWait;
    QVERIFY(f.page->Busy());
    QVERIFY(wait.isVisible());
    QCOMPARE(wait.size(), QSize(283, 54));
    QVERIFY(wait.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(wait.Panel1->text(), QString::fromUtf8("\u8BF7\u7A0D\u540E\uFF0C\u6B63\u5728\u5904\u7406..."));
    QTRY_VERIFY_WITH_TIMEOUT(!f.page->Busy(), 10000);
    QVERIFY(!wait.isVisible());
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy[0][0].toBool(), true);
    QCOMPARE(busy[1][0].toBool(), false);
    QCOMPARE(Outline(f.tree()), QStringList({"0 Old 4", "0 chapter 0", "1 One 4", "0 Home 4"}));
    QCOMPARE(QString::fromStdString(f.Node("One")->Link()), QString("chapter\\one.htm"));
    QCOMPARE(f.page->TreeView1->model()->rowCount(), 3);
    f.page->UndoStack()->undo();
    QCOMPARE(Outline(f.tree()), QStringList({"0 Old 4"}));

    // Replacing is one edit too.
    MessageBox::SetNextAnswer(QMessageBox::No);
    f.page->btnConvTree->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.page->Busy(), 10000);
    QCOMPARE(Outline(f.tree()), QStringList({"0 chapter 0", "1 One 4", "0 Home 4"}));
    f.page->UndoStack()->undo();
    QCOMPARE(Outline(f.tree()), QStringList({"0 Old 4"}));
  }

  void preview_navigates_on_selection() {
    PageFixture f;
    const QString folder = f.MakeSource({{"index.htm", "<html><body>Home</body></html>"}});
    f.Add(nullptr, "Group", 0);
    f.Add(nullptr, "Home", 4, "index.htm");
    f.page->ShowContents();
    QWebEngineView& browser = *f.page->WebBrowser1;
    QTRY_COMPARE(browser.url(), QUrl("about:blank"));
    const QUrl page_url = QUrl::fromLocalFile(folder + "/index.htm");
    f.Click("Group");
    // The keyboard moves the selection as a click does.
    QTest::keyClick(f.page->TreeView1, Qt::Key_Down);
    QCOMPARE(f.tree().Focused(), f.Node("Home"));
    QTRY_COMPARE(browser.url(), page_url);
    // A group without a link leaves the page on show.
    f.Click("Group");
    QTest::qWait(50);
    QCOMPARE(browser.url(), page_url);
    f.page->ShowBlankPreview();
    QTRY_COMPARE(browser.url(), QUrl("about:blank"));
    // Web addresses and absolute paths are opened as they stand.
    QCOMPARE(f.page->PreviewUrl("https://example.org/a.htm"), QUrl("https://example.org/a.htm"));
    QCOMPARE(f.page->PreviewUrl("/elsewhere/b.htm"), QUrl::fromLocalFile("/elsewhere/b.htm"));
    QCOMPARE(f.page->PreviewUrl("sub\\c.htm"), QUrl::fromLocalFile(folder + "/sub/c.htm"));
  }
};

QTEST_MAIN(ContentsPageTest)
#include "contents_page_test.moc"
