// The window for the keyboard and for screen readers: the side bar as lists
// whose accessible selection shows the page, names that hold the visible
// captions, Delete, Ctrl+Z per page, Escape, Ctrl+Shift+S, the title's mark
// of unsaved changes and the status bar's account of the last command.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QPushButton>
#include <QUndoStack>
#include <QWindow>

#include "studio/appearance/about_page.h"
#include "studio/appearance/option_page.h"
#include "studio/appearance/pre_about1.h"
#include "studio/appearance/pre_about2.h"
#include "studio/contents/contents_dialogs.h"
#include "studio/contents/contents_page.h"
#include "studio/shell/main_form.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/tab_order.h"
#include "studio/widgets/xp_tree_view.h"
#include "studio_test_support.h"

using namespace bookloom;
using namespace bookloom::studio;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

namespace {

// The window active, so that its shortcuts work.
void Activate(TMainForm& form) {
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form)) qFatal("window not active");
}

// A tree of three pages, the second selected, on the contents page.
void ThreePages(TMainForm& form) {
  Activate(form);
  ContentsTree& tree = form.project().contents;
  for (const char* caption : {"One", "Two", "Three"}) tree.Add(nullptr, AttachMode::kAdd, caption, "");
  form.contents_page->ShowContents();
  form.ShowPage(1);
  tree.Select(tree.InTreeOrder()[1]);
  form.contents_page->TreeView1->SyncSelection();
}

QStringList Captions(const ContentsTree& tree) {
  QStringList captions;
  for (const ContentsNode* node : tree.InTreeOrder()) captions << QString::fromStdString(node->Caption());
  return captions;
}

QString Plain(QString text) { return text.remove('&'); }

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    MessageBox::TakeLog();
    FileDialogs::TakeCaptions();
  }

  void the_side_bars_accessible_action_shows_the_page() {
    StudioFixture f;
    TMainForm& form = f.form();
    auto* list = form.findChild<QListWidget*>("GroupInterfaceList");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(bar->role(), QAccessible::List);
    QAccessibleInterface* options = nullptr;
    for (int i = 0; i < bar->childCount(); ++i)
      if (bar->child(i)->text(QAccessible::Name) == "Options") options = bar->child(i);
    QVERIFY(options != nullptr);
    QCOMPARE(options->role(), QAccessible::ListItem);
    QAccessibleActionInterface* actions = options->actionInterface();
    QVERIFY(actions != nullptr);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(form.CurrentPageName(), QString("option"));
    QVERIFY(options->state().selected);
    // The keyboard moves through a list as through tabs.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(form.CurrentPageName(), QString("skin"));
  }

  void every_control_is_named_with_its_visible_caption() {
    StudioFixture f;
    TMainForm& form = f.form();
    QStringList faults;
    for (QWidget* w : form.findChildren<QWidget*>()) {
      const QString name = w->accessibleName();
      const QString where = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
      // A caption of words (not "..." alone) is part of the name.
      if (auto* button = qobject_cast<QAbstractButton*>(w);
          button && Plain(button->text()).contains(QRegularExpression("\\w"))) {
        const QString caption = Plain(button->text()).trimmed();
        if (!name.isEmpty() && !name.contains(caption, Qt::CaseInsensitive))
          faults << where + ": \"" + name + "\" lacks \"" + caption + "\"";
      }
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QAbstractItemView*>(w);
      // The editors inside spin and combo boxes speak for their box.
      const bool inner = (qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                                                           qobject_cast<QComboBox*>(w->parentWidget()))) ||
                         w->window()->inherits("QComboBoxPrivateContainer");
      if (control && !inner && w->focusPolicy() != Qt::NoFocus) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString spoken = a ? a->text(QAccessible::Name) : QString();
        if (spoken.isEmpty()) faults << where + ": no name";
        // A combo box speaks its value as its name here; its label comes
        // with it as the labelled-by relation.
        if (qobject_cast<QComboBox*>(w) && (a == nullptr || a->relations(QAccessible::Label).isEmpty()))
          faults << where + ": no label";
      }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // The focus chain, as Tab walks it, meets root's visible controls in the
  // order of its layouts.
  static void CheckTabFollowsLayout(QWidget* root) {
    QList<QWidget*> expected;
    for (QWidget* w : LayoutFocusOrder(root))
      if (w->isVisibleTo(root)) expected << w;
    if (expected.isEmpty()) return;
    QList<QWidget*> walked{expected.first()};
    for (QWidget* w = expected.first()->nextInFocusChain(); w != expected.first(); w = w->nextInFocusChain())
      if (expected.contains(w) && !walked.contains(w)) walked << w;
    QStringList want, got;
    for (QWidget* w : expected) want << w->objectName() + ":" + w->metaObject()->className();
    for (QWidget* w : walked) got << w->objectName() + ":" + w->metaObject()->className();
    QCOMPARE(got, want);
  }

  void tab_follows_the_layout_on_every_page_and_small_window() {
    StudioFixture f;
    TMainForm& form = f.form();
    Activate(form);
    for (int i = 0; i < form.Notebook1->count(); ++i) {
      form.Notebook1->setCurrentIndex(i);
      CheckTabFollowsLayout(form.Notebook1->widget(i));
      if (QTest::currentTestFailed()) QFAIL(qPrintable("page " + form.Notebook1->widget(i)->objectName()));
    }
    auto* about = form.findChild<AboutPage*>();
    for (QWidget* window : std::initializer_list<QWidget*>{form.contents_page->FrmPop, form.contents_page->FrmProp,
                                                           about->FrmPreAbout1, about->FrmPreAbout2,
                                                           about->FrmPreImage}) {
      CheckTabFollowsLayout(window);
      if (QTest::currentTestFailed()) QFAIL(qPrintable("window " + window->objectName()));
    }
  }

  void delete_asks_and_deletes_the_selected_node() {
    StudioFixture f;
    TMainForm& form = f.form();
    ThreePages(form);
    TLumXPTreeView* tree = form.contents_page->TreeView1;
    tree->setFocus();
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    QTest::keyClick(tree, Qt::Key_Delete);
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Delete selected node?"));
    QCOMPARE(Captions(form.project().contents), QStringList({"One", "Three"}));
  }

  void ctrl_z_acts_on_the_page_with_the_focus() {
    StudioFixture f;
    TMainForm& form = f.form();
    ThreePages(form);
    form.contents_page->btnDownClick();
    QCOMPARE(Captions(form.project().contents), QStringList({"One", "Three", "Two"}));

    form.ShowPage(6);
    auto* options = form.findChild<OptionPage*>("option");
    QCheckBox* box = options->ChkBoxMax;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Captions(form.project().contents), QStringList({"One", "Three", "Two"}));

    form.ShowPage(1);
    form.contents_page->TreeView1->setFocus();
    QTest::keyClick(form.contents_page->TreeView1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Captions(form.project().contents), QStringList({"One", "Two", "Three"}));
  }

  void escape_closes_dialogs_and_previews() {
    StudioFixture f;
    TMainForm& form = f.form();
    ThreePages(form);
    TFrmProp& properties = *form.contents_page->FrmProp;
    QTimer::singleShot(0, &properties, [&] {
      QTRY_VERIFY(properties.isVisible());
      QTest::keyClick(properties.Edit1, Qt::Key_Escape);
    });
    form.contents_page->P_Property1Click();
    QVERIFY(!properties.isVisible());

    auto* about = form.findChild<AboutPage*>("About");
    const QString folder = f.temp() + "about";
    WriteFile(folder, "index.htm", "<html><head><title>About</title></head><body>About</body></html>");
    about->Edit18->setText(folder + "/index.htm");
    about->btnPreview->click();
    TFrmPreAbout1& preview = *about->FrmPreAbout1;
    QVERIFY(preview.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(preview.EmbeddedWB1->title(), QString("About"), 15000);
    QWidget* page_widget = preview.EmbeddedWB1->focusProxy() ? preview.EmbeddedWB1->focusProxy() : preview.EmbeddedWB1;
    QTest::keyClick(page_widget, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isVisible(), 5000);
  }

  void ctrl_shift_s_saves_as_and_the_title_marks_changes() {
    StudioFixture f;
    TMainForm& form = f.form();
    Activate(form);
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5"));
    auto* options = form.findChild<OptionPage*>("option");
    options->Edit_title->setText("A Changed Title");
    QVERIFY(form.isWindowModified());
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5*"));

    FileDialogs::SetNextFileName(f.temp() + "keys.ebj");
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(FileDialogs::TakeCaptions().size(), 1);
    QVERIFY(QFile::exists(f.temp() + "keys.ebj"));
    QVERIFY(!form.isWindowModified());
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5 - keys.ebj"));
    QVERIFY(form.LumStatusBar1->PanelText(0).contains("keys.ebj"));
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
