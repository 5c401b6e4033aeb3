// The main window: start-up state, pages, project commands with their
// dialogs and questions, the source folder scan, and the error display.
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "core/export/epub_export.h"
#include "core/shell/folder_project.h"
#include "core/shell/settings_keys.h"
#include "studio/shell/main_form.h"
#include "studio/sources/folder_page.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio_test_support.h"

using bookloom::studio::FileDialogs;
using bookloom::studio::MessageBox;
using bookloom::studio::TMainForm;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  template <typename T>
  static T* Find(QWidget& root, const char* name) {
    T* child = root.findChild<T*>(name);
    if (child == nullptr) qFatal("no %s", name);
    return child;
  }

  // Scans folder through the real Folder page and waits for the end.
  static void Scan(TMainForm& form, const QString& folder) {
    FileDialogs::SetNextFileName(folder);
    form.folder_page->btnOpenFolder->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.folder_page->Scanning(), 10000);
  }

 private slots:
  void init() {
    MessageBox::TakeLog();
    FileDialogs::TakeCaptions();
  }

  void start_up_state_and_language_written_at_exit() {
    StudioFixture f;
    TMainForm& form = f.form();
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5"));
    QCOMPARE(form.size(), QSize(730, 607));
    QCOMPARE(form.CurrentPageName(), QString("Folder"));
    QCOMPARE(Find<QLabel>(form, "Label8")->text(), QString("0"));
    QCOMPARE(Find<QLabel>(form, "Label9")->text(), QString("0"));
    QVERIFY(Find<QLineEdit>(form, "Edit_sFolder")->text().isEmpty());
    QVERIFY(Find<QLineEdit>(form, "Edit_sFolder")->isReadOnly());
    QCOMPARE(Find<QPushButton>(form, "btnScanFolder")->text(), QString("ReLoad"));
    QCOMPARE(Find<QTreeWidget>(form, "ListView1")->topLevelItemCount(), 0);
    QCOMPARE(Find<QTreeWidget>(form, "ListView1")->headerItem()->text(1), QString("Path"));
    QVERIFY(form.ProgressBar2->isHidden());
    QCOMPARE(form.ProgressBar2->maximum(), 100);
    // The new project of the reset, from a tool folder without defaults.
    QCOMPARE(form.project().settings.Title, std::string("Lumora77 Bookloom Studio"));
    QCOMPARE(form.project().settings.FormWidth.Position(), 640);
    QVERIFY(!form.IsModified());
    // Every named component can be found by an assistive tool.
    for (const char* name : {"Edit_sFolder", "btnScanFolder", "ListView1", "Notebook1", "LumStatusBar1"})
      QVERIFY2(!QAccessible::queryAccessibleInterface(Find<QWidget>(form, name))->text(QAccessible::Name).isEmpty(),
               name);

    // First start: no "Language" yet; the system's number is chosen and
    // kept at exit.
    QVERIFY(!f.settings()->contains("Language"));
    QVERIFY(form.CurrentCodepage > 0);
    const int chosen = form.CurrentCodepage;
    // The window's size and the splitters are remembered too.
    form.resize(900, 700);
    form.Splitter1->setSizes({220, 680});
    const QList<int> sides = form.Splitter1->sizes();
    f.Restart();
    QCOMPARE(f.settings()->value("Language").toInt(), chosen);
    QCOMPARE(f.form().CurrentCodepage, chosen);
    QCOMPARE(f.form().size(), QSize(900, 700));
    QCOMPARE(f.form().Splitter1->sizes(), sides);
  }

  void every_setting_of_the_table_has_its_control() {
    // The settings table names the control that edits each setting; the
    // window has each of them.
    StudioFixture f;
    for (const bookloom::SettingKey& key : bookloom::SettingKeys()) {
      if (!key.control.empty()) {
        const QString name = QString::fromUtf8(key.control.data(), static_cast<qsizetype>(key.control.size()));
        QVERIFY2(f.form().findChild<QWidget*>(name) != nullptr, qPrintable(name));
      }
      for (const bookloom::FlagPosition& position : key.positions) {
        const QString name =
            QString::fromUtf8(position.control.data(), static_cast<qsizetype>(position.control.size()));
        QVERIFY2(f.form().findChild<QCheckBox*>(name) != nullptr, qPrintable(name));
      }
    }
  }

  void side_bar_tags_select_pages_by_name() {
    StudioFixture f;
    TMainForm& form = f.form();
    const QStringList expected = {"Folder", "Contents", "Splash", "About", "toolbar",
                                  "toolbar2", "option", "skin", "compile"};
    QCOMPARE(form.side_actions.size(), std::size_t(9));
    for (std::size_t i = 0; i < form.side_actions.size(); ++i) {
      form.side_actions[i]->trigger();
      QCOMPARE(form.CurrentPageName(), expected[static_cast<int>(i)]);
    }
    // Tag 1 asks for "Contents" whatever the case of the page's name;
    // tag 8 has no page and changes nothing.
    QVERIFY(form.ShowPageByName("contents"));
    QCOMPARE(form.CurrentPageName(), QString("Contents"));
    form.ShowPage(8);
    QCOMPARE(form.CurrentPageName(), QString("Contents"));
    // Clicking the side item of the page on show keeps it selected.
    auto* files_list = Find<QListWidget>(form, "GroupFilesList");
    QListWidgetItem* files = files_list->item(0);
    for (int click = 0; click < 2; ++click)
      QTest::mouseClick(files_list->viewport(), Qt::LeftButton, {}, files_list->visualItemRect(files).center());
    QCOMPARE(form.CurrentPageName(), QString("Folder"));
    QVERIFY(files->isSelected());
    form.ShowPage(1);
    // The tool button "Compile" only shows its page.
    form.btnCompile->trigger();
    QCOMPARE(form.CurrentPageName(), QString("compile"));
  }

  void scan_fills_the_list_and_totals() {
    StudioFixture f;
    TMainForm& form = f.form();
    const QString book = f.MakeBook();
    WriteFile(book, "README", "no dot: not listed, and named");
    Scan(form, book);
    QTreeWidget* list = Find<QTreeWidget>(form, "ListView1");
    QCOMPARE(list->topLevelItemCount(), 4);
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows << list->topLevelItem(i)->text(1) + list->topLevelItem(i)->text(0);
    rows.sort();
    QCOMPARE(rows, QStringList({"chapter\\one.htm", "chapter\\two.html", "images\\pic.jpg", "index.htm"}));
    QCOMPARE(Find<QLabel>(form, "Label8")->text(), QString("4"));
    // 65 + 58 + 58 + 300 bytes.
    QCOMPARE(Find<QLabel>(form, "Label9")->text(), QString("481 B"));
    QCOMPARE(Find<QPushButton>(form, "btnScanFolder")->text(), QString("Reload"));
    QVERIFY(form.LumStatusBar1->PanelText(0).isEmpty());
    QCOMPARE(form.project().settings.FilePath, (book + "/").toStdString());
    QVERIFY(form.IsModified());
    // The folder chooser is titled with its interface text.
    QCOMPARE(FileDialogs::TakeCaptions(), QStringList({"Select a Directory"}));
    // The file without an extension is named, so that broken links to it are explained.
    const auto named = MessageBox::TakeLog();
    QCOMPARE(named.size(), 1);
    QVERIFY2(named[0].text.contains("README (a file name without an extension is not listed)"),
             qPrintable(named[0].text));

    // A name the book cannot keep is left out, and the author is told.
    WriteFile(book, "odd\\name.htm", "x");
    form.folder_page->btnScanFolder->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.folder_page->Scanning(), 10000);
    QCOMPARE(list->topLevelItemCount(), 4);
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].icon, QMessageBox::Warning);
    QVERIFY2(log[0].text.contains("odd\\name.htm"), qPrintable(log[0].text));

    // Patterns typed on the page leave files out of the list at once and are kept in the project.
    QLineEdit* exclude = Find<QLineEdit>(form, "Edit_Exclude");
    exclude->setText(" chapter/ ;*.jpg");
    QMetaObject::invokeMethod(exclude, "editingFinished");
    QTRY_VERIFY_WITH_TIMEOUT(!form.folder_page->Scanning(), 10000);
    MessageBox::TakeLog();
    QCOMPARE(form.project().settings.Exclude, std::string("chapter/;*.jpg"));
    QCOMPARE(exclude->text(), QString("chapter/;*.jpg"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QString("index.htm"));
  }

  void a_long_list_fills_in_slices_and_a_new_list_replaces_it() {
    StudioFixture f;
    TMainForm& form = f.form();
    QTreeWidget* list = Find<QTreeWidget>(form, "ListView1");
    const std::size_t many = 3 * bookloom::studio::FolderPage::kRowsPerTurn + 7;
    auto rows = [](std::size_t count, const char* dir) {
      bookloom::FileList made;
      for (std::size_t i = 0; i < count; ++i) made.push_back({"page" + std::to_string(i) + ".htm", dir});
      return made;
    };
    form.project().source_files = rows(many, "long\\");
    form.folder_page->ShowProject();
    // The first slice at once, the rest as the window's loop turns.
    QCOMPARE(list->topLevelItemCount(), int(bookloom::studio::FolderPage::kRowsPerTurn));
    QTRY_COMPARE(list->topLevelItemCount(), int(many));
    QCOMPARE(list->topLevelItem(int(many) - 1)->text(0), QString("page%1.htm").arg(many - 1));
    QCOMPARE(list->topLevelItem(0)->text(1), QString("long\\"));

    // A list shown while the slices of another are pending is the only one.
    form.project().source_files = rows(many, "first\\");
    form.folder_page->ShowProject();
    form.project().source_files = rows(5, "second\\");
    form.folder_page->ShowProject();
    QTest::qWait(200);
    QCOMPARE(list->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) QCOMPARE(list->topLevelItem(i)->text(1), QString("second\\"));
  }

  void a_scan_stopped_half_way_keeps_what_it_found() {
    StudioFixture f;
    TMainForm& form = f.form();
    const QString big = f.temp() + "big";
    for (int d = 0; d < 40; ++d)
      for (int i = 0; i < 50; ++i) WriteFile(big, QString("d%1/p%2.htm").arg(d).arg(i), "x");
    form.folder_page->Edit_sFolder->setText(big);
    QPushButton* scan = Find<QPushButton>(form, "btnScanFolder");
    scan->click();
    QCOMPARE(scan->text(), QString("Stop"));
    // While it runs the project cannot be replaced.
    QVERIFY(!form.M_New->isEnabled());
    scan->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.folder_page->Scanning(), 10000);
    QCOMPARE(scan->text(), QString("Reload"));
    const int rows = Find<QTreeWidget>(form, "ListView1")->topLevelItemCount();
    QVERIFY2(rows < 2000, qPrintable(QString::number(rows)));
    QCOMPARE(Find<QLabel>(form, "Label8")->text(), QString::number(rows));
    QVERIFY(form.M_New->isEnabled());
  }

  void new_after_changes_asks_to_save() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    QVERIFY(form.IsModified());

    // Cancel keeps everything.
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    form.M_New->trigger();
    QCOMPARE(MessageBox::TakeLog().size(), 1);
    QCOMPARE(Find<QTreeWidget>(form, "ListView1")->topLevelItemCount(), 4);

    // Discard gives the new project.
    MessageBox::SetNextAnswer(QMessageBox::Discard);
    form.M_New->trigger();
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].caption, QString("Bookloom Studio v1.5"));
    QCOMPARE(Find<QTreeWidget>(form, "ListView1")->topLevelItemCount(), 0);
    QVERIFY(Find<QLineEdit>(form, "Edit_sFolder")->text().isEmpty());
    QVERIFY(!form.IsModified());

    // Nothing to lose: no question.
    form.M_New->trigger();
    QVERIFY(MessageBox::TakeLog().isEmpty());
  }

  void save_as_then_open_restores_the_project() {
    StudioFixture f;
    TMainForm& form = f.form();
    const QString book = f.MakeBook();
    Scan(form, book);
    form.project().settings.Title = "The Weaver's Handbook";

    const QString path = f.temp() + "demo";
    FileDialogs::SetNextFileName(path);
    form.M_SaveAs->trigger();
    QVERIFY(QFile::exists(path + ".ebj"));
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5 - demo.ebj"));
    QVERIFY(!form.IsModified());

    // New asks nothing after a save, and names no file.
    form.M_New->trigger();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5"));

    FileDialogs::SetNextFileName(path + ".ebj");
    form.M_Open->trigger();
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5 - demo.ebj"));
    QCOMPARE(Find<QLineEdit>(form, "Edit_sFolder")->text(), book + "/");
    QCOMPARE(Find<QTreeWidget>(form, "ListView1")->topLevelItemCount(), 4);
    QVERIFY(Find<QTreeWidget>(form, "ListView1")->selectedItems().isEmpty());
    QCOMPARE(Find<QLabel>(form, "Label8")->text(), QString("4"));
    QCOMPARE(Find<QLabel>(form, "Label9")->text(), QString("481 B"));
    QCOMPARE(form.project().settings.Title, std::string("The Weaver's Handbook"));
    QVERIFY(!form.IsModified());
    // The open project is offered again in the File menu.
    QCOMPARE(form.M_Recent->actions().size(), 1);
    QCOMPARE(form.M_Recent->actions()[0]->toolTip(), QFileInfo(path + ".ebj").absoluteFilePath());

    // Save (not Save As) writes to the same file without a dialog.
    form.project().settings.Title = "Second edition";
    QVERIFY(form.IsModified());
    QCOMPARE(FileDialogs::TakeCaptions(), QStringList({"Select a Directory", "Save Project As", "Open Project"}));
    form.M_Save->trigger();
    QVERIFY(FileDialogs::TakeCaptions().isEmpty());
    QVERIFY(!form.IsModified());

    // The file is written on a worker: the window's loop turns meanwhile (a
    // timer due before the save fires inside it), and the save's commands
    // are back once it has returned.
    form.project().settings.Title = "Third edition";
    bool saving = false, turned_while_saving = false;
    QTimer::singleShot(0, &form, [&] { turned_while_saving = saving; });
    saving = true;
    form.M_Save->trigger();
    saving = false;
    QVERIFY(turned_while_saving);
    QVERIFY(!form.IsModified());
    QVERIFY(form.M_Save->isEnabled());
    form.M_New->trigger();
    FileDialogs::SetNextFileName(path + ".ebj");
    form.M_Open->trigger();
    QCOMPARE(form.project().settings.Title, std::string("Third edition"));
  }

  void an_imported_book_is_a_new_unsaved_project() {
    StudioFixture f;
    TMainForm& form = f.form();
    bookloom::Project book;
    bookloom::FolderProjectOptions options;
    options.source_folder = f.MakeBook().toStdString();
    bookloom::NewProjectFromFolder(book, options, f.temp().toStdString(), nullptr);
    bookloom::EpubExportOptions epub;
    epub.output_path = (f.temp() + "book.epub").toStdString();
    ExportEpub(book, epub);

    FileDialogs::SetNextFileName(f.temp() + "book.epub");
    FileDialogs::SetNextFileName(f.temp() + "pages");
    form.M_Import->trigger();
    const auto log = MessageBox::TakeLog();
    QVERIFY2(log.isEmpty(), log.isEmpty() ? "" : qPrintable(log[0].text));
    QCOMPARE(FileDialogs::TakeCaptions(), QStringList({"Import Book", "New or Empty Folder for the Book's Pages"}));
    QCOMPARE(Find<QLineEdit>(form, "Edit_sFolder")->text(), f.temp() + "pages/");
    QVERIFY(form.project().contents.Count() > 0);
    QVERIFY(form.project().ProjectFileName.empty());
    QVERIFY(form.IsModified());
    QVERIFY(form.isWindowModified());
  }

  void an_error_inside_a_handler_is_shown_once() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    const QString junk = f.temp() + "junk.ebj";
    WriteFile(f.temp(), "junk.ebj", "this is not an archive at all");
    FileDialogs::SetNextFileName(junk);
    MessageBox::SetNextAnswer(QMessageBox::Discard);
    MessageBox::TakeLog();
    form.M_Open->trigger();
    auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 2);
    log.removeFirst();  // the question about the unsaved changes
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].icon, QMessageBox::Critical);
    QCOMPARE(log[0].caption, QString("Bookloom Studio"));
    QCOMPARE(log[0].text, QString("Unable To Read Stream."));
    // The window goes on with the project it had, changes and all.
    QCOMPARE(form.windowHandle()->title(), QString("Bookloom Studio v1.5*"));
    QCOMPARE(Find<QTreeWidget>(form, "ListView1")->topLevelItemCount(), 4);
    QVERIFY(form.IsModified());
    QVERIFY(form.isVisible());
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
