// The appearance pages (splash, about, both toolbar pages, options): the
// icon check, the logo height rule, saved defaults, the project file round
// trip of every control, and the plain about preview.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "studio/appearance/about_page.h"
#include "studio/appearance/option_page.h"
#include "studio/appearance/picture_view.h"
#include "studio/appearance/pre_about1.h"
#include "studio/appearance/splash_page.h"
#include "studio/appearance/toolbar2_page.h"
#include "studio/appearance/toolbar_page.h"
#include "studio/shell/main_form.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/message_box.h"
#include "studio_test_support.h"

using namespace bookloom;
using bookloom::studio::AboutPage;
using bookloom::studio::FileDialogs;
using bookloom::studio::MessageBox;
using bookloom::studio::OptionPage;
using bookloom::studio::SplashPage;
using bookloom::studio::TMainForm;
using bookloom::studio::Toolbar2Page;
using bookloom::studio::ToolbarPage;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

namespace {

QByteArray ToQBytes(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A picture of one colour with a different top-left pixel, so that pictures
// of the same size still differ.
RgbaImage Solid(int width, int height, Rgba colour) {
  RgbaImage image(width, height, colour);
  image.Set(0, 0, {1, 2, 3, 255});
  return image;
}

QByteArray BitmapFile(int width, int height, Rgba colour) {
  return ToQBytes(Picture::FromImage(Solid(width, height, colour)).Data());
}

void PutLe(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon file of several images: (width, bits per pixel, data) each.
struct IconImage {
  int width;
  int bits;
  QByteArray data;
};
QByteArray IconFile(const QList<IconImage>& images) {
  QByteArray out;
  PutLe(out, 0, 2);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const IconImage& image : images) {
    out.append(static_cast<char>(image.width));
    out.append(static_cast<char>(image.width));
    out.append('\0');  // colour count
    out.append('\0');
    PutLe(out, 1, 2);
    PutLe(out, static_cast<std::uint32_t>(image.bits), 2);
    PutLe(out, static_cast<std::uint32_t>(image.data.size()), 4);
    PutLe(out, offset, 4);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const IconImage& image : images) out.append(image.data);
  return out;
}

// The image data of a real 32 x 32, 256-colour icon.
QByteArray EbookIconImage(Rgba colour) { return ToQBytes(BuildEbookIconImage(Solid(32, 32, colour))); }

template <typename T>
T* Find(QWidget& root, const QString& name) {
  T* child = root.findChild<T*>(name);
  if (child == nullptr) qFatal("no %s", qPrintable(name));
  return child;
}

// Every control of the appearance pages as "name=value" lines, for the ones
// the project file carries.
QStringList ControlValues(TMainForm& form) {
  // Kept by the window only: the logo link, the about dialog kind, the
  // about picture and whether it is the splash picture.
  const QStringList window_only = {"EditLogoURL", "Edit_imgAbout", "chkUseSplash1", "RadioGroup2Item0",
                                   "RadioGroup2Item1", "RadioGroup2Item2"};
  QStringList values;
  for (const char* page_name : {"Splash", "About", "toolbar", "toolbar2", "option"}) {
    QWidget* page = Find<QWidget>(*form.Notebook1, page_name);
    for (QAbstractButton* box : page->findChildren<QAbstractButton*>()) {
      if (!box->isCheckable() || box->objectName().isEmpty() || window_only.contains(box->objectName())) continue;
      values << box->objectName() + "=" + (box->isChecked() ? "1" : "0");
    }
    for (QSpinBox* box : page->findChildren<QSpinBox*>()) values << box->objectName() + "=" + box->text();
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
      // Spin boxes hold edits of their own, named by Qt.
      if (edit->objectName().startsWith("qt_") || window_only.contains(edit->objectName())) continue;
      values << edit->objectName() + "=" + edit->text();
    }
  }
  for (const char* name : {"Label5", "Label10"}) values << QString(name) + "=" + Find<QLabel>(form, name)->text();
  values.sort();
  return values;
}

}  // namespace

class AppearancePagesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    MessageBox::TakeLog();
    FileDialogs::TakeCaptions();
  }

  void icon_picker_accepts_a_32x32_256_colour_image_and_refuses_others() {
    StudioFixture f;
    auto& page = *Find<OptionPage>(*f.form().Notebook1, "option");
    const auto icon_before = f.form().project().pictures.icon;

    // A text file named .ico: the header does not pass.
    WriteFile(f.temp(), "text.ico", "not an icon at all");
    FileDialogs::SetNextFileName(f.temp() + "text.ico");
    page.FlatButton8->click();
    auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Error Loading Ico"));
    QCOMPARE(log[0].icon, QMessageBox::Information);
    QCOMPARE(FileDialogs::TakeCaptions().size(), 1);

    // Only a 32 x 32 true-colour image: refused with the interface text.
    WriteFile(f.temp(), "true.ico", IconFile({{32, 32, QByteArray(40 + 32 * 32 * 4 + 128, '\x7f')}}));
    FileDialogs::SetNextFileName(f.temp() + "true.ico");
    page.FlatButton8->click();
    log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Icon must be 32x32 pixels and 256 colors"));
    QCOMPARE(log[0].caption, QString("Bookloom Studio v1.5"));
    QCOMPARE(log[0].icon, QMessageBox::Warning);
    QVERIFY(f.form().project().pictures.icon->Data() == icon_before->Data());

    // 16 x 16, 48 x 48 and one 32 x 32, 256-colour image: that one is taken
    // as a one-image icon and shown.
    const QByteArray chosen = EbookIconImage({200, 30, 40, 255});
    WriteFile(f.temp(), "multi.ico",
              IconFile({{16, 32, QByteArray(40 + 16 * 16 * 4 + 64, '\x11')},
                        {48, 32, QByteArray(40 + 48 * 48 * 4 + 48 * 8, '\x22')},
                        {32, 8, chosen}}));
    FileDialogs::SetNextFileName(f.temp() + "multi.ico");
    page.FlatButton8->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    const Picture& icon = *f.form().project().pictures.icon;
    QCOMPARE(icon.Kind(), PictureKind::kIcon);
    const QByteArray data = ToQBytes(icon.Data());
    QCOMPARE(data.size(), 22 + chosen.size());
    QCOMPARE(data.mid(0, 6), QByteArray("\0\0\1\0\1\0", 6));
    QCOMPARE(data.mid(22), chosen);
    const QImage shown = page.Image_Icon->Image();
    QCOMPARE(shown.size(), QSize(32, 32));
    QCOMPARE(shown.pixelColor(10, 10), QColor(200, 30, 40));
  }

  void logo_height_follows_show_button_labels() {
    StudioFixture f;
    auto& toolbar = *Find<ToolbarPage>(*f.form().Notebook1, "toolbar");
    auto& logo = *Find<Toolbar2Page>(*f.form().Notebook1, "toolbar2");
    QCOMPARE(logo.UpDown_Height1->minimum(), 20);
    QCOMPARE(logo.UpDown_Height1->maximum(), 70);
    logo.UpDown_Height1->setValue(55);
    QCOMPARE(f.form().project().settings.logoheight.Position(), 55);

    toolbar.ChkBoxbtncap->click();
    QVERIFY(f.form().project().settings.Labels[kShowButtonLabels]);
    QCOMPARE(f.form().project().settings.logoheight.Position(), 43);
    QCOMPARE(logo.UpDown_Height1->value(), 43);

    toolbar.ChkBoxbtncap->click();
    QVERIFY(!f.form().project().settings.Labels[kShowButtonLabels]);
    QCOMPARE(f.form().project().settings.logoheight.Position(), 30);
    QCOMPARE(logo.UpDown_Height1->value(), 30);
  }

  void pictures_load_only_in_their_formats() {
    StudioFixture f;
    auto& toolbar = *Find<ToolbarPage>(*f.form().Notebook1, "toolbar");
    auto& logo = *Find<Toolbar2Page>(*f.form().Notebook1, "toolbar2");
    Project& project = f.form().project();
    WriteFile(f.temp(), "pic.jpg", ToQBytes(EncodeJpeg(Solid(20, 10, {0, 0, 255, 255}))));
    WriteFile(f.temp(), "glyph.bmp", BitmapFile(24, 24, {0, 255, 0, 255}));

    // A glyph is a bitmap: a JPEG is refused with the bitmap's error.
    const Bytes glyph_before = project.pictures.glyphs[0]->Data();
    FileDialogs::SetNextFileName(f.temp() + "pic.jpg");
    toolbar.btnBmp[0]->click();
    auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].text.startsWith("Bitmap image is not valid"));
    QVERIFY(project.pictures.glyphs[0]->Data() == glyph_before);
    FileDialogs::SetNextFileName(f.temp() + "glyph.bmp");
    toolbar.btnBmp[0]->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QCOMPARE(toolbar.btnBmp[0]->iconSize(), QSize(24, 24));
    QCOMPARE(project.pictures.glyphs[0]->Width(), 24);

    // The logo takes a JPEG, the background does not (and is enabled only
    // while it is visible).
    FileDialogs::SetNextFileName(f.temp() + "pic.jpg");
    logo.FlatButton6->click();
    QCOMPARE(project.pictures.logo->Kind(), PictureKind::kJpeg);
    QCOMPARE(logo.Image_logo->Image().size(), QSize(20, 10));
    QVERIFY(!logo.FlatButton7->isEnabled());
    logo.ChkBoxBg->click();
    QVERIFY(logo.FlatButton7->isEnabled());
    FileDialogs::SetNextFileName(f.temp() + "pic.jpg");
    logo.FlatButton7->click();
    QCOMPARE(MessageBox::TakeLog().size(), 1);
    QCOMPARE(project.pictures.toolbar_background->Kind(), PictureKind::kBitmap);
  }

  void png_pictures_are_taken_where_jpeg_and_gif_are() {
    StudioFixture f;
    auto& logo = *Find<Toolbar2Page>(*f.form().Notebook1, "toolbar2");
    auto& splash = *Find<SplashPage>(*f.form().Notebook1, "Splash");
    Project& project = f.form().project();
    QImage png(30, 12, QImage::Format_ARGB32);
    png.fill(QColor(200, 40, 40));
    png.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    QVERIFY(png.save(f.temp() + "pic.png", "PNG"));
    WriteFile(f.temp(), "fake.png", "not a picture");

    // The logo is converted to a bitmap that keeps the transparency.
    FileDialogs::SetNextFileName(f.temp() + "pic.png");
    logo.FlatButton6->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QCOMPARE(project.pictures.logo->Kind(), PictureKind::kBitmap);
    const RgbaImage decoded = project.pictures.logo->Decode();
    QCOMPARE(decoded.Width(), 30);
    QCOMPARE(static_cast<int>(decoded.At(0, 0).a), 0);
    QCOMPARE(static_cast<int>(decoded.At(5, 5).r), 200);
    // The splash shows it; a damaged one is refused with its reason.
    splash.ChkSplash->click();
    FileDialogs::SetNextFileName(f.temp() + "pic.png");
    splash.FlatButton5->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QCOMPARE(splash.Image_Splash->Image().size(), QSize(30, 12));
    FileDialogs::SetNextFileName(f.temp() + "fake.png");
    logo.FlatButton6->click();
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].text.startsWith("PNG image is not valid"), qPrintable(log[0].text));
    QCOMPARE(project.pictures.logo->Width(), 30);
  }

  void splash_and_about_picture_switches() {
    StudioFixture f;
    auto& splash = *Find<SplashPage>(*f.form().Notebook1, "Splash");
    auto& about = *Find<AboutPage>(*f.form().Notebook1, "About");
    WriteFile(f.temp(), "splash.bmp", BitmapFile(60, 40, {200, 0, 0, 255}));
    WriteFile(f.temp(), "about.bmp", BitmapFile(30, 20, {0, 0, 200, 255}));

    // The kinds show their groups.
    const struct {
      int kind;
      bool html;
      bool image;
    } kinds[] = {{1, true, false}, {2, false, true}, {0, false, false}};
    for (const auto& k : kinds) {
      about.RadioGroup2Items[static_cast<std::size_t>(k.kind)]->click();
      QCOMPARE(static_cast<int>(f.form().project().settings.AboutKind), k.kind);
      QCOMPARE(!about.gbox_htmldialog->isHidden(), k.html);
      QCOMPARE(!about.gbox_image->isHidden(), k.image);
    }

    // "Use Splash Image" is usable only while a splash is shown.
    QVERIFY(!about.chkUseSplash1->isEnabled());
    splash.ChkSplash->click();
    QVERIFY(about.chkUseSplash1->isEnabled());
    FileDialogs::SetNextFileName(f.temp() + "splash.bmp");
    splash.FlatButton5->click();
    FileDialogs::SetNextFileName(f.temp() + "about.bmp");
    about.LumFlatButton5->click();
    QCOMPARE(about.Edit_imgAbout->text(), QDir::toNativeSeparators(f.temp() + "about.bmp"));
    about.chkUseSplash1->click();
    QVERIFY(!about.Edit_imgAbout->isEnabled());
    QVERIFY(!about.LumFlatButton5->isEnabled());
    // Hiding the splash keeps the mark, and the about picture stays the splash.
    splash.ChkSplash->click();
    QVERIFY(!about.chkUseSplash1->isEnabled());
    QVERIFY(about.chkUseSplash1->isChecked());
    QVERIFY(!about.Edit_imgAbout->isEnabled());

    // The picture preview shows the splash picture while the mark is set.
    about.LumFlatButton9->click();
    QTRY_VERIFY(about.FrmPreImage->isVisible());
    QCOMPARE(about.FrmPreImage->size(), QSize(60, 40));
    QTest::mouseClick(about.FrmPreImage->Image1, Qt::LeftButton);
    QTRY_VERIFY(!about.FrmPreImage->isVisible());
    // A missing file shows nothing.
    f.form().project().settings.SplashName = (f.temp() + "gone.bmp").toStdString();
    about.LumFlatButton9->click();
    QVERIFY(!about.FrmPreImage->isVisible());
    QVERIFY(MessageBox::TakeLog().isEmpty());
  }

  void set_as_default_then_new_restores_labels_and_pictures() {
    StudioFixture f;
    TMainForm& form = f.form();
    auto& toolbar = *Find<ToolbarPage>(*form.Notebook1, "toolbar");
    auto& logo = *Find<Toolbar2Page>(*form.Notebook1, "toolbar2");
    auto& options = *Find<OptionPage>(*form.Notebook1, "option");
    Project& project = form.project();

    WriteFile(f.temp(), "glyph.bmp", BitmapFile(24, 24, {10, 200, 10, 255}));
    WriteFile(f.temp(), "back.bmp", BitmapFile(50, 20, {90, 90, 200, 255}));
    WriteFile(f.temp(), "logo.jpg", ToQBytes(EncodeJpeg(Solid(40, 12, {250, 250, 0, 255}))));
    WriteFile(f.temp(), "icon.ico", ToQBytes(BuildEbookIconFile(Solid(32, 32, {0, 120, 240, 255}))));

    toolbar.btnEdit[2]->setText("Climb");
    toolbar.btnEdit[4]->clear();
    FileDialogs::SetNextFileName(f.temp() + "glyph.bmp");
    toolbar.btnBmp[1]->click();
    FileDialogs::SetNextFileName(f.temp() + "logo.jpg");
    logo.FlatButton6->click();
    logo.UpDown_Width1->setValue(120);
    logo.EditLogoURL->setText("https://example.org/");
    logo.ChkBoxBg->click();
    FileDialogs::SetNextFileName(f.temp() + "back.bmp");
    logo.FlatButton7->click();
    logo.ChkBoxStubar->click();
    logo.Edit16->setText("House text");
    FileDialogs::SetNextFileName(f.temp() + "icon.ico");
    options.FlatButton8->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    const ProjectPictures saved = project.pictures;

    for (QAbstractButton* button : {static_cast<QAbstractButton*>(toolbar.btnDefault1),
                                    static_cast<QAbstractButton*>(logo.LumFlatButton3),
                                    static_cast<QAbstractButton*>(logo.LumFlatButton2),
                                    static_cast<QAbstractButton*>(logo.LumFlatButton4),
                                    static_cast<QAbstractButton*>(options.LumFlatButton1)})
      button->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QVERIFY(QFile::exists(f.tool_folder() + "logo.jpg"));

    // Everything changed again, then New.
    toolbar.btnEdit[2]->setText("Other");
    toolbar.btnEdit[4]->setText("Other");
    logo.Edit16->setText("Other");
    project.pictures = bookloom::BuiltinPictures();
    MessageBox::SetNextAnswer(QMessageBox::Discard);
    form.M_New->trigger();

    QCOMPARE(toolbar.btnEdit[2]->text(), QString("Climb"));
    QCOMPARE(toolbar.btnEdit[4]->text(), QString());
    QCOMPARE(toolbar.btnEdit[0]->text(), QString("Back"));
    QCOMPARE(project.settings.ToolbarLabels[2], std::string("Climb"));
    QVERIFY(project.pictures.glyphs[1]->Data() == saved.glyphs[1]->Data());
    QVERIFY(project.pictures.glyphs[0]->Data() == saved.glyphs[0]->Data());
    QCOMPARE(project.pictures.logo->Kind(), PictureKind::kJpeg);
    QVERIFY(project.pictures.logo->Data() == saved.logo->Data());
    QVERIFY(project.pictures.toolbar_background->Data() == saved.toolbar_background->Data());
    QVERIFY(project.pictures.icon->Data() == saved.icon->Data());
    QCOMPARE(logo.UpDown_Width1->value(), 120);
    QCOMPARE(logo.EditLogoURL->text(), QString("https://example.org/"));
    QCOMPARE(logo.Edit16->text(), QString("House text"));
    // The reset hides background and status bar again; their controls follow.
    QVERIFY(!logo.ChkBoxBg->isChecked());
    QVERIFY(!logo.Edit16->isEnabled());
    QCOMPARE(logo.Image7->Image().size(), QSize(50, 20));
    QCOMPARE(options.Image_Icon->Image().pixelColor(5, 5), QColor(0, 120, 240));
  }

  void every_control_survives_save_as_then_open() {
    StudioFixture f;
    TMainForm& form = f.form();
    auto& splash = *Find<SplashPage>(*form.Notebook1, "Splash");
    auto& about = *Find<AboutPage>(*form.Notebook1, "About");
    auto& toolbar = *Find<ToolbarPage>(*form.Notebook1, "toolbar");
    auto& logo = *Find<Toolbar2Page>(*form.Notebook1, "toolbar2");
    auto& options = *Find<OptionPage>(*form.Notebook1, "option");
    const QStringList fresh = ControlValues(form);

    WriteFile(f.temp(), "splash.bmp", BitmapFile(300, 200, {20, 20, 20, 255}));
    const QString about_folder = f.temp() + "about";
    WriteFile(about_folder, "index.htm", "<html><body>About</body></html>");
    WriteFile(about_folder, "img/me.gif", "GIF89a");

    splash.ChkSplash->click();
    QVERIFY(splash.FlatButton5->isEnabled());
    FileDialogs::SetNextFileName(f.temp() + "splash.bmp");
    splash.FlatButton5->click();
    QCOMPARE(splash.Image_Splash->size(), QSize(300, 200) + QSize(2, 2) * splash.Image_Splash->frameWidth());
    splash.UpDown_Time1->setValue(7);

    about.RadioGroup2Items[1]->click();
    // The folder edit shows a folder as chosen, and from a project file as
    // stored, with its separator: chosen with one, both read alike.
    FileDialogs::SetNextFileName(about_folder + "/");
    about.btnopenAbout->click();
    QTRY_VERIFY_WITH_TIMEOUT(!about.Scanning(), 10000);
    QCOMPARE(about.ListView2->topLevelItemCount(), 2);
    QCOMPARE(about.Label5->text(), QString("2"));
    QCOMPARE(about.btnScanAbout->text(), QString("Reload"));
    FileDialogs::SetNextFileName(about_folder + "/index.htm");
    about.FlatButton9->click();
    about.upd_height1->setValue(250);
    about.upd_Width1->setValue(380);

    for (std::size_t i = 0; i < toolbar.Chkbtn.size(); ++i) {
      if (i % 2 == 0) toolbar.Chkbtn[i]->click();
      toolbar.btnEdit[i]->setText(QString("Label %1").arg(i));
    }
    toolbar.ChkBoxToolbar->click();
    toolbar.ChkBoxbtncap->click();
    logo.ChkBoxlogo->click();
    logo.ChkBoxBg->click();
    logo.ChkBoxStubar->click();
    logo.Edit16->setText("Product line");
    logo.Edit17->setText("Rights line");
    logo.UpDown_Width1->setValue(77);

    options.Edit_title->setText("A Book");
    options.Edit_HomePage->setText(about_folder + "/index.htm");
    options.Edit_DeFault->setText(about_folder + "/other.htm");
    options.ChkBoxMax->click();
    options.UpDown_Width2->setValue(1024);
    options.UpDown_Height2->setValue(700);
    for (QCheckBox* box : options.CheckBoxOther) box->click();
    options.UpDown_ConWidth->setValue(250);
    QCOMPARE(FlagString(form.project().settings.other), std::string("00000101"));

    const QStringList changed = ControlValues(form);
    QStringList same;
    for (const QString& line : changed)
      if (fresh.contains(line)) same << line;
    // Every control but the odd command boxes was changed, so a value the
    // file loses shows below.
    QCOMPARE(same, QStringList({"Chkbtn10=1", "Chkbtn12=1", "Chkbtn14=1", "Chkbtn16=1", "Chkbtn2=1", "Chkbtn4=1",
                                "Chkbtn6=1", "Chkbtn8=1"}));

    FileDialogs::SetNextFileName(f.temp() + "book.ebj");
    form.M_SaveAs->trigger();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    // A fresh window (the reset keeps some switches), then Open.
    f.Restart();
    QCOMPARE(ControlValues(f.form()), fresh);
    FileDialogs::SetNextFileName(f.temp() + "book.ebj");
    f.form().M_Open->trigger();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    QCOMPARE(ControlValues(f.form()), changed);
    QCOMPARE(Find<QTreeWidget>(f.form(), "ListView2")->topLevelItemCount(), 2);
    auto& opened_splash = *Find<SplashPage>(*f.form().Notebook1, "Splash");
    auto& opened_logo = *Find<Toolbar2Page>(*f.form().Notebook1, "toolbar2");
    QCOMPARE(opened_splash.Image_Splash->Image().size(), QSize(300, 200));
    QVERIFY(opened_splash.Edit_Splash->isEnabled());
    QVERIFY(!opened_logo.EditLogoURL->isEnabled());
    QVERIFY(opened_logo.Edit17->isEnabled());
  }

  void plain_preview_closes_on_the_close_address() {
    StudioFixture f;
    auto& about = *Find<AboutPage>(*f.form().Notebook1, "About");
    const QString folder = f.temp() + "about";
    WriteFile(folder, "index.htm",
              "<html><head><title>About</title></head><body><a id='x' href='close'>Close</a></body></html>");
    FileDialogs::SetNextFileName(folder);
    about.btnopenAbout->click();
    QTRY_VERIFY_WITH_TIMEOUT(!about.Scanning(), 10000);
    about.Edit18->setText(QDir::toNativeSeparators(folder + "/index.htm"));
    about.upd_height1->setValue(300);
    about.upd_Width1->setValue(420);

    // The skinned preview needs a skin; this project has none.
    about.btnSkinPreview->click();
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Cannot preview,Please select a skin"));

    about.btnPreview->click();
    auto& preview = *about.FrmPreAbout1;
    QVERIFY(preview.isVisible());
    QCOMPARE(preview.windowTitle(), QString("About"));
    QCOMPARE(preview.frameGeometry().size(), QSize(420, 300));
    QTRY_COMPARE_WITH_TIMEOUT(preview.EmbeddedWB1->title(), QString("About"), 15000);
    // A link to the folder's "close" (any case) ends the preview.
    preview.EmbeddedWB1->page()->runJavaScript("document.getElementById('x').click();");
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isVisible(), 10000);
  }
};

QTEST_MAIN(AppearancePagesTest)
#include "appearance_pages_test.moc"
