// Skins: the skin page over the installed skins, the skinned window drawn
// and laid out by the skin's metrics, its mouse handling, and the skinned
// about preview with its browser.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "core/appearance/theme.h"
#include "studio/appearance/pre_about2.h"
#include "studio/appearance/skin_page.h"
#include "studio/appearance/xp_form.h"
#include "studio/widgets/message_box.h"
#include "studio_test_support.h"

using namespace bookloom;
using namespace bookloom::studio;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

namespace {

const QString kThemes = QStringLiteral(BOOKLOOM_SOURCE_DIR "/resources/Themes/");

// The shipped skins, installed in a tool folder.
void InstallThemes(const QString& tool_folder) {
  QDirIterator it(kThemes, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = tool_folder + "Themes/" + QDir(kThemes).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
}

Rgba Colour(int r, int g, int b) { return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                           static_cast<std::uint8_t>(b), 255}; }
QColor Q(Rgba c) { return QColor(c.r, c.g, c.b); }

void FillCells(RgbaImage& image, int x, int y, int w, int h, Rgba colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) image.Set(i, j, colour);
}

// A skin whose every piece has a colour of its own, so that a rendered
// window tells which piece landed where.
struct TestSkin {
  static constexpr Rgba kLeft = {200, 0, 0, 255}, kMid = {0, 200, 0, 255}, kRight = {0, 0, 200, 255};
  static constexpr Rgba kLeftOff = {100, 0, 0, 255}, kMidOff = {0, 100, 0, 255}, kRightOff = {0, 0, 100, 255};
  static Rgba Cell(int i) { return Colour(20 + 40 * i, 50, 60); }
  static constexpr Rgba kBottomEdge = {250, 250, 0, 255};
  static Rgba Glyph(int g) { return Colour(255, 40 * g, 200); }

  static ThemeState Make(int border_width, int border_height, int caption_height) {
    ThemeState theme;
    ThemeMetrics& m = theme.metrics;
    m.CaptionHeight = caption_height;
    m.CaptionLeft = 30;
    m.CaptionMid = 10;
    m.CaptionRight = 60;
    m.CaptionButtonTop = 3;
    m.CaptionButtonWidth = 12;
    m.CaptionButtonHeight = 10;
    m.CloseButtonLeft = 16;
    m.MaxButtonLeft = 30;
    m.MinButtonLeft = 44;
    m.BorderWidth = static_cast<std::int16_t>(border_width);
    m.BorderHeight = static_cast<std::int16_t>(border_height);
    m.BackColor = 0x00406080;
    theme.CaptionBar = RgbaImage(200, caption_height);
    const Rgba on[] = {kLeft, kMid, kRight}, off[] = {kLeftOff, kMidOff, kRightOff};
    for (int half = 0; half < 2; ++half) {
      const Rgba* look = half == 0 ? on : off;
      FillCells(theme.CaptionBar, half * 100, 0, 30, caption_height, look[0]);
      FillCells(theme.CaptionBar, half * 100 + 30, 0, 10, caption_height, look[1]);
      FillCells(theme.CaptionBar, half * 100 + 40, 0, 60, caption_height, look[2]);
    }
    const int bw = std::max(border_width, 1), bh = std::max(border_height, 1);
    theme.Borders = RgbaImage(5 * bw, bh + 2);
    for (int i = 0; i < 5; ++i) FillCells(theme.Borders, i * bw, 0, bw, bh + 2, Cell(i));
    FillCells(theme.Borders, 2 * bw, 2, bw, bh, kBottomEdge);  // the bottom edge comes from the bottom rows
    theme.CapButton = RgbaImage(48, 10);
    for (int g = 0; g < 4; ++g) FillCells(theme.CapButton, g * 12, 0, 12, 10, Glyph(g));
    return theme;
  }
};

// A skinned window over theme whose content is a block of one colour.
struct SkinnedWindow {
  static constexpr QColor kContent{1, 254, 1};

  explicit SkinnedWindow(ThemeState& theme, QSize size = {200, 150}, bool sizeable = true) : form(nullptr, &theme) {
    form.SetSizeable(sizeable);
    form.SetSkinActive(true);
    form.setWindowTitle(QString());
    auto* content = new QWidget(form.BackPanel);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, kContent);
    content->setPalette(palette);
    auto* fill = new QVBoxLayout(form.BackPanel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(content);
    form.resize(size);
    form.move(120, 90);
    form.show();
    QTest::qWait(0);
  }
  QImage Grab() { return form.grab().toImage(); }

  TLumXpForm form;
};

}  // namespace

class SkinTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { MessageBox::TakeLog(); }

  // Each piece at the place the metrics give it, for borders narrower than,
  // as wide as and wider than the sizing frame and a caption taller than
  // the system's; the content panel exactly inside borders and caption.
  void pieces_borders_buttons_and_panel_at_their_places_data() {
    QTest::addColumn<int>("bw");
    QTest::addColumn<int>("bh");
    QTest::addColumn<int>("caption");
    QTest::newRow("4 px") << 4 << 4 << 20;
    QTest::newRow("6 px, tall caption") << 6 << 6 << 34;
    QTest::newRow("2 px, frame gaps") << 2 << 3 << 28;
  }
  void pieces_borders_buttons_and_panel_at_their_places() {
    QFETCH(int, bw);
    QFETCH(int, bh);
    QFETCH(int, caption);
    ThemeState theme = TestSkin::Make(bw, bh, caption);
    SkinnedWindow w(theme);
    const QImage image = w.Grab();
    const int W = 200, H = 150;
    QCOMPARE(image.size(), QSize(W, H));
    QCOMPARE(image.pixelColor(1, 1), Q(TestSkin::kLeft));
    QCOMPARE(image.pixelColor(30, caption - 1), Q(TestSkin::kMid));
    QCOMPARE(image.pixelColor(W - 61, 1), Q(TestSkin::kMid));
    QCOMPARE(image.pixelColor(W - 60, 1), Q(TestSkin::kRight));
    QCOMPARE(image.pixelColor(W - 16, 3), Q(TestSkin::Glyph(0)));   // close
    QCOMPARE(image.pixelColor(W - 30, 12), Q(TestSkin::Glyph(2)));  // maximise
    QCOMPARE(image.pixelColor(W - 44, 3), Q(TestSkin::Glyph(3)));   // minimise
    QCOMPARE(image.pixelColor(W - 45, 3), Q(TestSkin::kRight));
    QCOMPARE(image.pixelColor(0, caption), Q(TestSkin::Cell(0)));
    QCOMPARE(image.pixelColor(bw - 1, H / 2), Q(TestSkin::Cell(0)));
    QCOMPARE(image.pixelColor(W - bw, H / 2), Q(TestSkin::Cell(3)));  // the right border's inner column
    QCOMPARE(image.pixelColor(W - 1, caption), Q(TestSkin::Cell(3)));
    QCOMPARE(image.pixelColor(W / 2, H - bh), Q(TestSkin::kBottomEdge));
    QCOMPARE(image.pixelColor(0, H - 1), Q(TestSkin::Cell(1)));
    QCOMPARE(image.pixelColor(W - 1, H - 1), Q(TestSkin::Cell(4)));

    const int side = std::max(bw, kSmCxFrame), bottom = std::max(bh, kSmCyFrame);
    QCOMPARE(w.form.BackPanel->geometry(), QRect(side, caption, W - 2 * side, H - caption - bottom));
    QCOMPARE(image.pixelColor(side, caption), SkinnedWindow::kContent);
    QCOMPARE(image.pixelColor(W - side - 1, H - bottom - 1), SkinnedWindow::kContent);
    // Between a thin border and the panel, the frame gap in BackColor.
    if (bw < kSmCxFrame) QCOMPARE(image.pixelColor(bw, caption + 1), QColor(0x80, 0x60, 0x40));

    // An inactive window shows the other half of the caption bar.
    QImage inactive(W, H, QImage::Format_RGB32);
    QPainter painter(&inactive);
    w.form.PaintSkin(painter, false);
    painter.end();
    QCOMPARE(inactive.pixelColor(1, 1), Q(TestSkin::kLeftOff));
    QCOMPARE(inactive.pixelColor(35, 1), Q(TestSkin::kMidOff));
    QCOMPARE(inactive.pixelColor(W - 60, 1), Q(TestSkin::kRightOff));

    // The buttons' hit rectangles are where they are drawn, on the screen.
    const QPoint corner = w.form.frameGeometry().topLeft();
    QCOMPARE(w.form.CloseButtonRect(), QRect(corner + QPoint(W - 16, 3), QSize(12, 10)));
    QCOMPARE(w.form.MinButtonRect(), QRect(corner + QPoint(W - 44, 3), QSize(12, 10)));
  }

  // Activating another window switches the caption to its inactive half,
  // and back.
  void caption_follows_activation() {
    ThemeState theme = TestSkin::Make(4, 4, 20);
    SkinnedWindow a(theme), b(theme);
    a.form.activateWindow();
    QTRY_VERIFY(a.form.isActiveWindow());
    QCOMPARE(a.Grab().pixelColor(1, 1), Q(TestSkin::kLeft));
    b.form.activateWindow();
    QTRY_VERIFY(!a.form.isActiveWindow());
    QCOMPARE(a.Grab().pixelColor(1, 1), Q(TestSkin::kLeftOff));
    QCOMPARE(a.Grab().pixelColor(35, 1), Q(TestSkin::kMidOff));
  }

  // The shipped skin with 6-pixel borders and a 36-pixel caption: its right
  // border and caption bar show whole beside and above the content.
  void meadow_skin_draws_around_its_content() {
    ThemeState theme;
    const std::string folder = (kThemes + "Meadow/").toStdString();
    QVERIFY(LoadThemeMetrics(ThemeIniPath(folder), theme));
    LoadThemeBitmaps(folder, theme);
    QCOMPARE(theme.metrics.BorderWidth, std::int16_t{6});
    QCOMPARE(theme.metrics.CaptionHeight, 36);
    SkinnedWindow w(theme, {320, 240});
    const QImage image = w.Grab();
    for (int x = 0; x < 6; ++x) {
      QCOMPARE(image.pixelColor(319 - x, 100), Q(theme.Borders.At(3 * 6 + 5 - x, 0)));
      QCOMPARE(image.pixelColor(x, 100), Q(theme.Borders.At(x, 0)));
    }
    QCOMPARE(image.pixelColor(100, 35), Q(theme.CaptionBar.At(52 + (100 - 52) % 12, 35)));
    QCOMPARE(image.pixelColor(6, 36), SkinnedWindow::kContent);
    QCOMPARE(image.pixelColor(313, 233), SkinnedWindow::kContent);
    QVERIFY(image.pixelColor(314, 233) != SkinnedWindow::kContent);
    QVERIFY(image.pixelColor(313, 234) != SkinnedWindow::kContent);
  }

  // A caption bitmap with a magenta corner pixel (the shipped Ocean skin)
  // rounds the window's top corners; any other keeps it rectangular.
  void magenta_corner_rounds_the_window() {
    ThemeState ocean;
    const std::string folder = (kThemes + "Ocean/").toStdString();
    QVERIFY(LoadThemeMetrics(ThemeIniPath(folder), ocean));
    LoadThemeBitmaps(folder, ocean);
    QVERIFY(ocean.RoundedFrame);
    SkinnedWindow round(ocean, {160, 100});
    const QRegion shape = round.form.mask();
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(159, 0)));
    QVERIFY(!shape.contains(QPoint(1, 1)));
    QVERIFY(shape.contains(QPoint(6, 0)));
    QVERIFY(shape.contains(QPoint(80, 0)));
    QVERIFY(shape.contains(QPoint(0, 12)));
    QVERIFY(shape.contains(QPoint(159, 99)));

    ThemeState square = TestSkin::Make(4, 4, 20);
    SkinnedWindow plain(square, {160, 100});
    QCOMPARE(plain.form.mask(), QRegion(0, 0, 160, 100));
  }

  // Zero sizes in a theme are raised to one when painting: no division by
  // zero, and the pieces still cover the window.
  void zero_caption_mid_and_border_width_paint() {
    ThemeState theme = TestSkin::Make(4, 4, 20);
    theme.metrics.CaptionMid = 0;
    theme.metrics.BorderWidth = 0;
    theme.metrics.BorderHeight = 0;
    SkinnedWindow w(theme);
    const QImage image = w.Grab();
    QCOMPARE(theme.metrics.CaptionMid, 1);
    QCOMPARE(theme.metrics.BorderWidth, std::int16_t{1});
    QCOMPARE(theme.metrics.BorderHeight, std::int16_t{1});
    QCOMPARE(image.pixelColor(30, 1), Q(TestSkin::kMid));
    // One-pixel cells now: the right edge comes from column 3 of the bitmap.
    QCOMPARE(image.pixelColor(0, 60), Q(TestSkin::Cell(0)));
    QCOMPARE(image.pixelColor(199, 60), Q(TestSkin::Cell(0)));
    QCOMPARE(image.pixelColor(100, 149), Q(TestSkin::Cell(0)));
  }

  // The mouse: the caption drags the window, a double-click maximises it to
  // the work area, a maximised window does not drag, the maximise button
  // restores it, the close button closes it; a dialog has no maximise.
  void mouse_drags_maximises_and_closes() {
    ThemeState theme = TestSkin::Make(4, 4, 20);
    SkinnedWindow w(theme);
    TLumXpForm& form = w.form;
    const QPoint start = form.pos();
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(60, 8));
    QTest::mouseMove(&form, QPoint(90, 28));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(90, 28));
    QCOMPARE(form.pos(), start + QPoint(30, 20));
    // The hit rectangles moved with the window.
    QCOMPARE(form.CloseButtonRect().topLeft(), form.pos() + QPoint(200 - 16, 3));

    QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(60, 8));
    QTRY_VERIFY(form.isMaximized());
    QCOMPARE(form.geometry(), form.screen()->availableGeometry());
    const QPoint maximised_at = form.pos();
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(60, 8));
    QTest::mouseMove(&form, QPoint(90, 28));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(90, 28));
    QCOMPARE(form.pos(), maximised_at);
    QTest::qWait(0);
    // The maximise button now shows the restore glyph and restores.
    QCOMPARE(w.Grab().pixelColor(form.width() - 30, 3), Q(TestSkin::Glyph(1)));
    QTest::mouseClick(&form, Qt::LeftButton, {}, form.mapFromGlobal(form.MaxButtonRect().center()));
    QTRY_VERIFY(!form.isMaximized());
    QCOMPARE(form.size(), QSize(200, 150));

    QTest::mouseClick(&form, Qt::LeftButton, {}, form.mapFromGlobal(form.CloseButtonRect().center()));
    QTRY_VERIFY(!form.isVisible());

    SkinnedWindow dialog(theme, {200, 150}, false);
    QVERIFY(dialog.form.MaxButtonRect().isNull());
    QCOMPARE(dialog.Grab().pixelColor(200 - 30, 3), Q(TestSkin::kRight));
    QTest::mouseDClick(&dialog.form, Qt::LeftButton, {}, QPoint(60, 8));
    QTest::qWait(10);
    QVERIFY(!dialog.form.isMaximized());
  }

  // The skin page lists the installed skins; the box enables the list; a
  // selection goes into the project and shows the skin's preview picture.
  void skin_page_lists_and_selects_skins() {
    StudioFixture f;
    InstallThemes(f.tool_folder());
    WriteFile(f.tool_folder(), "Themes/No.Name/No.Name.ini", "[Theme]\r\nThemeName=Dotted\r\n");
    f.Restart();
    auto* page = f.form().findChild<SkinPage*>();
    QVERIFY(page);
    QStringList names;
    for (int i = 0; i < page->ListBox1->count(); ++i) names << page->ListBox1->item(i)->text();
    names.sort();
    QCOMPARE(names, QStringList({"Graphite", "Meadow", "Ocean", "Parchment"}));
    QCOMPARE(page->ThemePaths.size(), std::size_t{4});
    QVERIFY(!page->CheckBoxSkin->isChecked());
    QVERIFY(!page->ListBox1->isEnabled());
    QVERIFY(page->Image_preview->Image().isNull());

    QSignalSpy changed(page, &ProjectPage::projectChanged);
    page->CheckBoxSkin->click();
    QVERIFY(page->ListBox1->isEnabled());
    QVERIFY(f.form().project().settings.EnableSkin);
    const int row = page->ListBox1->row(page->ListBox1->findItems("Meadow", Qt::MatchExactly).first());
    page->ListBox1->setCurrentRow(row);
    QCOMPARE(f.form().project().settings.SkinIndex, row);
    QVERIFY(QString::fromStdString(page->ThemePaths[static_cast<std::size_t>(row)]).endsWith("Themes/Meadow/"));
    QCOMPARE(page->Image_preview->Image().size(), QSize(265, 217));
    QCOMPARE(changed.count(), 2);

    // A project without a skin selects none and keeps the picture.
    f.form().project().settings.SkinIndex = -1;
    f.form().project().settings.EnableSkin = false;
    page->ShowProject();
    QCOMPARE(page->ListBox1->currentRow(), -1);
    QVERIFY(!page->ListBox1->isEnabled());
    QCOMPARE(page->Image_preview->Image().size(), QSize(265, 217));
    QCOMPARE(changed.count(), 2);
  }

  // The skinned about preview: refused without a selected skin; otherwise
  // the about page in the skin at the dialog's size, closed by a link to the
  // about folder's CLOSE address (any case) and by the page's own close.
  void skinned_about_preview_opens_and_closes() {
    StudioFixture f;
    InstallThemes(f.tool_folder());
    f.Restart();
    TMainForm& form = f.form();
    const QString about = f.temp() + "about/";
    WriteFile(about, "index.htm",
              "<html><body><a id='close' href='close'>Close</a>"
              "<button id='own' onclick='window.close()'>x</button></body></html>");
    TProjectSettings& s = form.project().settings;
    s.AboutPath = QDir::toNativeSeparators(about).toStdString();
    s.AboutURL = QDir::toNativeSeparators(about + "index.htm").toStdString();
    s.AboutWidth.SetPosition(420);
    s.AboutHeight.SetPosition(300);

    TFrmPreAbout2 preview;
    s.EnableSkin = true;
    s.SkinIndex = -1;
    QVERIFY(!preview.ShowPreview(form, &form));
    QVERIFY(!preview.isVisible());
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Cannot preview,Please select a skin"));
    QCOMPARE(log[0].caption, QString("Bookloom Studio v1.5"));
    QCOMPARE(log[0].icon, QMessageBox::Warning);

    s.SkinIndex = 0;
    for (const char* how : {"document.getElementById('close').click()", "document.getElementById('own').click()"}) {
      QSignalSpy loaded(preview.EmbeddedWB1, &QWebEngineView::loadFinished);
      QVERIFY(preview.ShowPreview(form, &form));
      QVERIFY(preview.isVisible());
      QVERIFY(preview.SkinActive());
      QCOMPARE(preview.size(), QSize(420, 300));
      QCOMPARE(preview.windowTitle(), QString("About"));
      QCOMPARE(preview.isModal(), true);
      QVERIFY(!preview.Theme().CaptionBar.Empty());
      QVERIFY(preview.MaxButtonRect().isNull());
      QVERIFY(!preview.CloseButtonRect().isNull());
      QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
      preview.EmbeddedWB1->page()->runJavaScript(QString::fromLatin1(how));
      QTRY_VERIFY_WITH_TIMEOUT(!preview.isVisible(), 10000);
    }
    QVERIFY(MessageBox::TakeLog().isEmpty());
  }
  // The plain preview's browser takes no key commands (with Ctrl, Alt or a
  // function key) while typing still reaches the page; the skinned one
  // passes every key on.
  void browser_swallows_only_accelerators_when_asked() {
    StudioFixture f;
    WriteFile(f.temp(), "keys.htm",
              "<html><body><input id='box' autofocus><script>document.title='';"
              "document.addEventListener('keydown',function(e){"
              "if(e.key!=='Control')document.title+=(e.ctrlKey?'^':'')+e.key;});</script></body></html>");
    for (const auto keys : {PreviewBrowser::Keys::kSwallowed, PreviewBrowser::Keys::kPassed}) {
      PreviewBrowser browser(keys);
      browser.resize(300, 200);
      browser.show();
      QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
      browser.NavigateTo(f.temp() + "keys.htm");
      QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
      QTRY_VERIFY(browser.focusProxy() != nullptr);
      browser.setFocus();
      QWidget* target = browser.focusProxy();
      QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier);
      QTest::keyClick(target, Qt::Key_F5);
      QTest::keyClick(target, Qt::Key_A);
      const QString expected = keys == PreviewBrowser::Keys::kSwallowed ? "a" : "^bF5a";
      QTRY_COMPARE_WITH_TIMEOUT(browser.title(), expected, 10000);
    }
  }
};

QTEST_MAIN(SkinTest)
#include "skin_test.moc"
