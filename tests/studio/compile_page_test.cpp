// The compile page: a compile from the window that the core reads back,
// one cancelled that leaves nothing, and the empty output path.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/archive/lum_zip.h"
#include "core/platform/stream.h"
#include "studio/compiler/compile_page.h"
#include "studio/shell/main_form.h"
#include "studio/sources/folder_page.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio_test_support.h"

using namespace bookloom;
using namespace bookloom::studio;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

class CompilePageTest : public QObject {
  Q_OBJECT

 private:
  static CompilePage& Page(TMainForm& form) {
    form.ShowPage(9);
    auto* page = form.findChild<CompilePage*>("compile");
    if (page == nullptr) qFatal("no compile page");
    return *page;
  }

  static void Scan(TMainForm& form, const QString& folder) {
    FileDialogs::SetNextFileName(folder);
    form.folder_page->btnOpenFolder->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.folder_page->Scanning(), 10000);
  }

 private slots:
  void a_compile_from_the_window_reads_back() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    CompilePage& page = Page(form);
    QVERIFY(page.LumXPLabel10->isHidden());
    QVERIFY(page.RadioCompileItems[3]->isChecked());
    // A new project's eBook goes beside its source folder, named after it
    // while the book has no title of its own (the folder "book" is there).
    QCOMPARE(page.Edit_out->text(), f.temp() + "book-ebook");
    QCOMPARE(form.project().settings.OutFile, (f.temp() + "book-ebook").toStdString());

    const QString out = f.temp() + "handbook";
    page.Edit_out->clear();
    page.Edit_out->setFocus();
    QTest::keyClicks(page.Edit_out, out);
    QCOMPARE(form.project().settings.OutFile, out.toStdString());
    page.RadioCompileItems[1]->click();
    QCOMPARE(form.project().settings.Compression, PageCompression::kFast);

    page.btnCompile->click();
    QVERIFY(page.Compiling());
    QVERIFY(!form.M_Open->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QVERIFY(form.M_Open->isEnabled());
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QVERIFY(page.LumXPLabel10->isVisible());
    QCOMPARE(page.LumXPLabel10->text(), "Run " + out);
    QVERIFY(form.ProgressBar2->isVisible());
    QCOMPARE(form.ProgressBar2->value(), 0);
    QCOMPARE(form.ProgressBar2->maximum(), 4 + 4);

    FileStream file(out.toStdString(), FileStream::Mode::kOpenRead);
    TLumZip zip;
    zip.SetArchiveStream(&file);
    zip.OpenArchive();
    QCOMPARE(zip.GetFileCount(), 5);
    QVERIFY(zip.IndexOfName("ebookInfo.dat") == 0);
    QVERIFY(zip.IndexOfName("chapter\\one.htm") > 0);
    MemoryStream page_text;
    zip.ExtractStreamByName(page_text, "index.htm");
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(page_text.Data().data()),
                        static_cast<qsizetype>(page_text.Data().size())),
             QByteArray("<html><head><title>Home</title></head><body>Welcome</body></html>"));
  }

  void a_cancelled_compile_leaves_nothing() {
    StudioFixture f;
    TMainForm& form = f.form();
    // Enough pages that the compile is still running when Cancel comes.
    const QString big = f.temp() + "big";
    for (int i = 0; i < 400; ++i) WriteFile(big, QString("p%1.htm").arg(i), QByteArray(20000, static_cast<char>('a' + i % 26)));
    Scan(form, big);
    CompilePage& page = Page(form);
    const QString out = f.temp() + "cancelled";
    page.Edit_out->setText(out);
    page.btnCompile->click();
    QVERIFY(page.btnCancelCompile->isVisible());
    page.btnCancelCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(f.temp()).entryList({"*cancelled*"}, QDir::Files | QDir::Hidden).size(), 0);
    QVERIFY(page.LumXPLabel10->isHidden());
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QVERIFY(page.btnCompile->isEnabled());
  }

  void missing_contents_pages_are_asked_about() {
    StudioFixture f;
    TMainForm& form = f.form();
    const QString book = f.MakeBook();
    Scan(form, book);
    form.project().contents.Add(nullptr, AttachMode::kAdd, "One", "chapter\\one.htm");
    QVERIFY(QFile::remove(book + "/chapter/one.htm"));
    CompilePage& page = Page(form);
    page.Edit_out->setText(f.temp() + "handbook");
    MessageBox::TakeLog();
    MessageBox::SetNextAnswer(QMessageBox::No);
    page.btnCompile->click();
    auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text,
             QString("Pages of the contents that are not in the book: chapter\\one.htm. Compile without them?"));
    QVERIFY(!page.Compiling());
    QVERIFY(!QFile::exists(f.temp() + "handbook"));

    MessageBox::SetNextAnswer(QMessageBox::Yes);
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QVERIFY(QFile::exists(f.temp() + "handbook"));
    QCOMPARE(MessageBox::TakeLog().size(), 1);  // the question, answered Yes
  }

  void a_windows_ebook_takes_the_windows_reader_and_exe() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    CompilePage& page = Page(form);
    page.ComboTarget->setCurrentIndex(1);
    page.Edit_out->setText(f.temp() + "handbook");
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QCOMPARE(page.Edit_out->text(), f.temp() + "handbook.exe");
    QFile exe(f.temp() + "handbook.exe");
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.read(2), QByteArray("MZ"));
    // The save dialog offers ".exe" for Windows.
    FileDialogs::SetNextFileName(f.temp() + "other");
    page.FlatButton1->click();
    QCOMPARE(page.Edit_out->text(), f.temp() + "other.exe");
  }

  void the_same_project_becomes_an_epub_book() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    CompilePage& page = Page(form);
    page.ComboTarget->setCurrentIndex(2);
    QCOMPARE(page.ComboTarget->currentText(), QString("EPUB 3 (e-readers)"));
    page.Edit_out->setText(f.temp() + "handbook");
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QCOMPARE(page.Edit_out->text(), f.temp() + "handbook.epub");
    QVERIFY(page.LumXPLabel10->isVisible());
    QFile epub(f.temp() + "handbook.epub");
    QVERIFY(epub.open(QIODevice::ReadOnly));
    // A zip whose first member is the stored "mimetype".
    const QByteArray head = epub.read(58);
    QCOMPARE(head.left(4), QByteArray("PK\x03\x04"));
    QCOMPARE(head.mid(30, 28), QByteArray("mimetypeapplication/epub+zip"));
  }

  void the_same_project_becomes_a_web_folder_that_replaces_other_files_only_when_asked() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    CompilePage& page = Page(form);
    page.ComboTarget->setCurrentIndex(3);
    QCOMPARE(page.ComboTarget->currentText(), QString("Web folder"));
    const QString site = f.temp() + "site";
    QVERIFY(QDir().mkpath(site));
    QFile mine(site + "/mine.txt");
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.close();
    page.Edit_out->setText(site);
    // A folder of other files: kept when the author says no.
    MessageBox::SetNextAnswer(QMessageBox::No);
    page.btnCompile->click();
    QVERIFY(!page.Compiling());
    QCOMPARE(MessageBox::TakeLog().size(), 1);
    QVERIFY(QFileInfo(site + "/mine.txt").isFile());
    QVERIFY(!QFileInfo(site + "/index.html").exists());
    // Replaced when yes.
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QCOMPARE(MessageBox::TakeLog().size(), 1);
    QVERIFY(QFileInfo(site + "/index.html").isFile());
    QVERIFY(QFileInfo(site + "/data/contents.json").isFile());
    QVERIFY(!QFileInfo(site + "/mine.txt").exists());
    QVERIFY(page.LumXPLabel10->isVisible());
    // A web book written before is replaced without a question.
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QVERIFY(QFileInfo(site + "/index.html").isFile());
  }

  void the_run_link_belongs_to_the_file_this_compile_wrote() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    CompilePage& page = Page(form);
    const QString out = f.temp() + "linked";
    page.Edit_out->setText(out);
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    QVERIFY(page.LumXPLabel10->isVisible());
    QVERIFY(form.LumStatusBar1->PanelText(0).contains(out));

    // Another output: the link goes.
    page.Edit_out->setText(f.temp() + "other");
    QVERIFY(page.LumXPLabel10->isHidden());
    // A compile that runs shows none until it has written its file.
    page.Edit_out->setText(out);
    page.btnCompile->click();
    QVERIFY(page.LumXPLabel10->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);

    // The file went away after the compile: clicking says so.
    QVERIFY(page.LumXPLabel10->isVisible());
    QVERIFY(QFile::remove(out));
    MessageBox::TakeLog();
    page.LumXPLabel10Click();
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].text.contains(out));
    QVERIFY(page.LumXPLabel10->isHidden());
  }

  void a_failed_compile_gives_the_reason_and_the_title_names_the_file() {
    StudioFixture f;
    TMainForm& form = f.form();
    form.project().settings.Title = "My Handbook";
    Scan(form, f.MakeBook());
    CompilePage& page = Page(form);
    QCOMPARE(page.Edit_out->text(), f.temp() + "My Handbook");

    page.Edit_out->setText(f.temp() + "no/such/folder/book");
    MessageBox::TakeLog();
    page.btnCompile->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page.Compiling(), 30000);
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].text.endsWith(": No such file or directory."), qPrintable(log[0].text));
    QVERIFY(page.LumXPLabel10->isHidden());
  }

  void an_empty_output_path_is_a_warning() {
    StudioFixture f;
    CompilePage& page = Page(f.form());
    MessageBox::TakeLog();
    page.btnCompile->click();
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].icon, QMessageBox::Warning);
    QCOMPARE(log[0].caption, QString("Bookloom Studio v1.5"));
    QCOMPARE(log[0].text, QString("Cannot create output file"));
    QVERIFY(!page.Compiling());
  }
};

QTEST_MAIN(CompilePageTest)
#include "compile_page_test.moc"
