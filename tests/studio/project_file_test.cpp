// Saving and opening projects in the studio: a project reopened compiles into
// the same book, the unsaved-changes question counts every setting and
// picture, what the studio does not read survives its save, and values that
// could not be taken are reported.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/archive/lum_zip.h"
#include "core/platform/stream.h"
#include "core/shell/project_file.h"
#include "core/shell/settings_text.h"
#include "studio/appearance/about_page.h"
#include "studio/appearance/option_page.h"
#include "studio/appearance/toolbar2_page.h"
#include "studio/appearance/toolbar_page.h"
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

class ProjectFileTest : public QObject {
  Q_OBJECT

 private:
  template <typename Page>
  static Page& PageNamed(TMainForm& form, const char* name) {
    form.ShowPageByName(name);
    auto* page = form.findChild<Page*>(name);
    if (page == nullptr) qFatal("no page %s", name);
    return *page;
  }

  static void Scan(TMainForm& form, const QString& folder) {
    FileDialogs::SetNextFileName(folder);
    form.folder_page->btnOpenFolder->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.folder_page->Scanning(), 10000);
  }

  // Compiles from the compile page and returns the eBook's bytes (none when
  // the compile did not end).
  static QByteArray Compile(TMainForm& form) {
    CompilePage& page = PageNamed<CompilePage>(form, "compile");
    page.btnCompile->click();
    if (!QTest::qWaitFor([&page] { return !page.Compiling(); }, 30000)) return {};
    QFile file(page.Edit_out->text());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  static QString WriteBytes(const QString& path, const Bytes& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return path;
  }

 private slots:
  void init() {
    MessageBox::SetAnswerWithDefault(true);
    MessageBox::TakeLog();
  }

  // Everything chosen in the window goes into the project file: opened
  // again, the same project compiles into the same file.
  void a_reopened_project_compiles_into_the_same_book() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());

    const QString logo = WriteBytes(f.temp() + "logo.gif", EncodeGif(RgbaImage(40, 12, {9, 120, 9, 255})));
    const QString glyph = f.temp() + "exit.bmp";
    Picture::FromImage(RgbaImage(24, 24, {250, 250, 0, 255})).SaveToFile(glyph.toStdString());
    const QString background = f.temp() + "back.bmp";
    Picture::FromImage(RgbaImage(30, 10, {0, 0, 250, 255})).SaveToFile(background.toStdString());
    const QString icon = WriteBytes(f.temp() + "book.ico", BuildEbookIconFile(RgbaImage(32, 32, {200, 7, 7, 255})));
    const QString about_image = f.temp() + "about.bmp";
    Picture::FromImage(RgbaImage(20, 20, {5, 5, 5, 255})).SaveToFile(about_image.toStdString());

    OptionPage& options = PageNamed<OptionPage>(form, "option");
    Type(options.Edit_title, "My Handbook // v2");
    FileDialogs::SetNextFileName(icon);
    options.FlatButton8->click();
    Toolbar2Page& toolbar2 = PageNamed<Toolbar2Page>(form, "toolbar2");
    Type(toolbar2.EditLogoURL, "https://example.org/handbook//start");
    FileDialogs::SetNextFileName(logo);
    toolbar2.FlatButton6->click();
    toolbar2.ChkBoxBg->click();
    FileDialogs::SetNextFileName(background);
    toolbar2.FlatButton7->click();
    toolbar2.ChkBoxStubar->click();
    Type(toolbar2.Edit16, "See https://example.org/help");
    ToolbarPage& toolbar = PageNamed<ToolbarPage>(form, "toolbar");
    FileDialogs::SetNextFileName(glyph);
    toolbar.btnBmp[15]->click();
    AboutPage& about = PageNamed<AboutPage>(form, "About");
    about.RadioGroup2Items[2]->click();
    Type(about.Edit_imgAbout, about_image);
    CompilePage& compile = PageNamed<CompilePage>(form, "compile");
    compile.RadioCompileItems[1]->click();
    Type(compile.Edit_out, f.temp() + "handbook");
    QVERIFY(MessageBox::TakeLog().isEmpty());

    const Project& p = form.project();
    QCOMPARE(p.settings.Title, std::string("My Handbook // v2"));
    QCOMPARE(p.settings.LogoUrl, std::string("https://example.org/handbook//start"));
    QCOMPARE(p.settings.AboutKind, AboutDialogKind::kImageDialog);
    QCOMPARE(p.settings.Compression, PageCompression::kFast);
    QCOMPARE(p.pictures.logo->Kind(), PictureKind::kGif);

    const QByteArray first = Compile(form);
    QVERIFY(!first.isEmpty());
    const QString path = f.temp() + "handbook.ebj";
    FileDialogs::SetNextFileName(path);
    form.M_SaveAs->trigger();
    QVERIFY(!form.IsModified());

    // The studio starts again, with the tool's own pictures; then the saved
    // project is opened.
    f.Restart();
    TMainForm& again = f.form();
    QVERIFY(again.project().pictures.logo->Kind() != PictureKind::kGif);
    QVERIFY(again.OpenProjectFile(path));
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QVERIFY(!again.IsModified());
    QCOMPARE(PageNamed<OptionPage>(again, "option").Edit_title->text(), QString("My Handbook // v2"));
    QCOMPARE(PageNamed<Toolbar2Page>(again, "toolbar2").EditLogoURL->text(),
             QString("https://example.org/handbook//start"));
    QCOMPARE(PageNamed<Toolbar2Page>(again, "toolbar2").Edit16->text(), QString("See https://example.org/help"));
    QVERIFY(PageNamed<AboutPage>(again, "About").RadioGroup2Items[2]->isChecked());
    QCOMPARE(PageNamed<AboutPage>(again, "About").Edit_imgAbout->text(), about_image);
    QVERIFY(PageNamed<CompilePage>(again, "compile").RadioCompileItems[1]->isChecked());

    QVERIFY(QFile::remove(f.temp() + "handbook"));
    const QByteArray second = Compile(again);
    QCOMPARE(second.size(), first.size());
    QVERIFY(second == first);
  }

  // Each setting the project file now keeps counts as a change.
  void the_unsaved_question_counts_the_further_settings_and_pictures() {
    StudioFixture f;
    TMainForm& form = f.form();
    Scan(form, f.MakeBook());
    FileDialogs::SetNextFileName(f.temp() + "book.ebj");
    form.M_SaveAs->trigger();
    QVERIFY(!form.IsModified());

    const QString glyph = f.temp() + "glyph.bmp";
    Picture::FromImage(RgbaImage(24, 24, {1, 200, 1, 255})).SaveToFile(glyph.toStdString());
    const std::function<void()> changes[] = {
        [&] { Type(PageNamed<Toolbar2Page>(form, "toolbar2").EditLogoURL, "https://example.org/"); },
        [&] { PageNamed<AboutPage>(form, "About").RadioGroup2Items[1]->click(); },
        [&] { PageNamed<CompilePage>(form, "compile").RadioCompileItems[0]->click(); },
        [&] {
          FileDialogs::SetNextFileName(glyph);
          PageNamed<ToolbarPage>(form, "toolbar").btnBmp[0]->click();
        },
    };
    for (const auto& change : changes) {
      change();
      QVERIFY(form.IsModified());
      MessageBox::SetNextAnswer(QMessageBox::Cancel);
      form.M_New->trigger();
      QCOMPARE(MessageBox::TakeLog().size(), 1);
      form.M_Save->trigger();
      QVERIFY(!form.IsModified());
    }
  }

  // Keys, sections and members of a newer version survive a studio save;
  // values out of range are reported when the project opens.
  void what_the_studio_does_not_read_survives_its_save() {
    StudioFixture f;
    TMainForm& form = f.form();
    Project newer;
    newer.settings.Title = "From a newer version";
    newer.unread.settings = {{"[ebook]", {"Sparkle=3"}}, {"[Reader2]", {"Theme=dark"}}};
    newer.unread.members = {{"notes\\plan.txt", Bytes{'n', 'e', 'x', 't'}}};
    const std::string path = (f.temp() + "newer.ebj").toStdString();
    SaveProject(newer, path);

    QVERIFY(form.OpenProjectFile(QString::fromStdString(path)));
    QVERIFY(MessageBox::TakeLog().isEmpty());
    Type(PageNamed<OptionPage>(form, "option").Edit_title, "Changed in the studio");
    form.M_Save->trigger();

    Project back;
    OpenProject(back, path, f.tool_folder().toStdString());
    QCOMPARE(back.settings.Title, std::string("Changed in the studio"));
    QVERIFY(back.unread == newer.unread);

    // A value out of its range is clamped, and the author is told.
    MemoryStream settings;
    WriteProjectSettings(back.settings, settings);
    std::string text = settings.Text();
    text.replace(text.find("logoheight=30"), 13, "logoheight=500");
    MemoryStream archive;
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    MemoryStream member(text);
    zip.AddStream(member, "ebookcfg.dat");
    zip.FlushArchive();
    zip.CloseArchive();
    WriteFileBytes(path, archive.Text());
    QVERIFY(form.OpenProjectFile(QString::fromStdString(path)));
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].icon, QMessageBox::Warning);
    QVERIFY2(log[0].text.contains("logoheight=500 is out of range 20 to 70; 70 is used"), qPrintable(log[0].text));
    QCOMPARE(form.project().settings.logoheight.Position(), 70);
  }
};

QTEST_MAIN(ProjectFileTest)
#include "project_file_test.moc"
