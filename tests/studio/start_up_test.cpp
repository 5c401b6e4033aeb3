// What the studio keeps from one run to the next and shows at start-up: its
// own pictures, the language chosen last, the toolbar labels saved as
// defaults, and defaults saved when the tool folder is read-only.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "studio/appearance/toolbar2_page.h"
#include "studio/appearance/toolbar_page.h"
#include "studio/shell/main_form.h"
#include "studio/shell/tool_windows.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio_test_support.h"

using namespace bookloom::studio;
using bookloom::studio::testing::InstallShippedLanguages;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

namespace {

// Colours of a picture, counted up to a few.
int ColourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() < 4; y += 3)
    for (int x = 0; x < image.width() && colours.size() < 4; x += 3) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

int IndexOf(const TMainForm& form, const QString& caption) {
  for (std::size_t i = 0; i < form.languages().size(); ++i)
    if (QString::fromStdString(form.languages()[i].caption_utf8) == caption) return static_cast<int>(i);
  qFatal("no language %s", qPrintable(caption));
}

// Makes folder unwritable even for the superuser (an immutable folder), or
// by its permissions for anyone else; false when neither works here.
bool SetReadOnly(const QString& folder, bool read_only) {
  const QByteArray path = QFile::encodeName(folder);
  if (::geteuid() != 0) return ::chmod(path.constData(), read_only ? 0555 : 0755) == 0;
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = read_only ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    MessageBox::TakeLog();
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("BOOKLOOM_ACP");
  }

  void splash_and_about_box_show_the_studios_pictures() {
    TFrmSplash splash;
    TFrmAbout about;
    for (QLabel* picture : {splash.Image1, about.Image1}) {
      const QImage image = picture->pixmap().toImage();
      QVERIFY(!image.isNull());
      QVERIFY2(ColourCount(image) > 2, "the picture is blank");
    }
    QVERIFY(!StudioFixture().form().windowIcon().isNull());
  }

  void the_about_boxs_link_reads_clearly_on_its_picture() {
    TFrmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The link as drawn, against the picture behind it: WCAG's contrast of
    // its text colour to the lightest and the darkest pixel there.
    const QImage picture = about.Image1->pixmap().toImage();
    const QRect under = about.LumXPLabel1->geometry() & picture.rect();
    QVERIFY(!under.isEmpty());
    auto luminance = [](QColor c) {
      auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double lightest = 0, darkest = 1;
    for (int y = under.top(); y <= under.bottom(); ++y)
      for (int x = under.left(); x <= under.right(); ++x) {
        const double l = luminance(picture.pixelColor(x, y));
        lightest = std::max(lightest, l);
        darkest = std::min(darkest, l);
      }
    const double text = luminance(about.LumXPLabel1->palette().color(about.LumXPLabel1->foregroundRole()));
    auto contrast = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
    const double worst = std::min(contrast(text, lightest), contrast(text, darkest));
    QVERIFY2(worst >= 4.5, qPrintable(QString("contrast %1:1").arg(worst, 0, 'f', 2)));
  }

  void the_language_chosen_is_the_one_the_next_start_applies() {
    StudioFixture f([](const QString& tool) {
      InstallShippedLanguages(tool);
      // A second file on German's code page, listed after it.
      WriteFile(tool + "language", "Zweite.ini",
                "[Info]\r\nLanguage=Zweite\r\nCodepage=1252\r\n[Menu]\r\n&File=&Zwei\r\n");
    });
    // English at the first start (the locale's), and over two restarts.
    for (int run = 0; run < 3; ++run) {
      QCOMPARE(f.form().M_File->title(), QString("&File"));
      f.Restart();
    }
    // Of two files on one code page, the one chosen comes back.
    f.form().LanguageClick(IndexOf(f.form(), "Deutsch"));
    f.Restart();
    QCOMPARE(f.form().M_File->title(), QString("&Datei"));
    // English chosen by hand stays English too.
    f.form().LanguageClick(-1);
    f.Restart();
    QCOMPARE(f.form().M_File->title(), QString("&File"));
  }

  void saved_toolbar_labels_survive_a_restart_in_another_language() {
    StudioFixture f(InstallShippedLanguages);
    f.form().LanguageClick(IndexOf(f.form(), "Deutsch"));
    auto* toolbar = f.form().findChild<ToolbarPage*>("toolbar");
    QCOMPARE(toolbar->btnEdit[0]->text(), QString("Zurück"));
    toolbar->btnEdit[0]->setText("Nach hinten");
    toolbar->btnDefault1->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());

    f.Restart();
    toolbar = f.form().findChild<ToolbarPage*>("toolbar");
    QCOMPARE(toolbar->btnEdit[0]->text(), QString("Nach hinten"));
    QCOMPARE(f.form().project().settings.ToolbarLabels[0], std::string("Nach hinten"));
    QVERIFY(!f.form().IsModified());
    // Switching the language still sets the labels.
    f.form().LanguageClick(-1);
    QCOMPARE(toolbar->btnEdit[0]->text(), QString("Back"));
  }

  void defaults_go_to_the_users_folder_when_the_tool_folder_is_read_only() {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    StudioFixture f([](const QString& tool) {
      // The tool folder's own defaults: read where the user's have none.
      WriteFile(tool, "Default.ini", "[Default]\r\ntext1=From the tool\r\nForward=Tool forward\r\n");
    });
    if (!SetReadOnly(f.tool_folder(), true)) QSKIP("no way to make a folder read-only here");
    struct Restore {
      QString folder;
      ~Restore() { SetReadOnly(folder, false); }
    } restore{f.tool_folder()};
    TMainForm& form = f.form();
    auto* toolbar = form.findChild<ToolbarPage*>("toolbar");
    auto* logo = form.findChild<Toolbar2Page*>("toolbar2");
    QCOMPARE(logo->Edit16->text(), QString("From the tool"));

    toolbar->btnEdit[0]->setText("Mine");
    toolbar->btnDefault1->click();
    QVERIFY(MessageBox::TakeLog().isEmpty());
    const QString user_folder = config.path() + "/bookloom-studio/";
    QVERIFY(QFile::exists(user_folder + "Default.ini"));
    QVERIFY(QFile::exists(user_folder + "Buttons/Back.bmp"));
    QVERIFY(form.LumStatusBar1->PanelText(0).contains(QDir::toNativeSeparators(user_folder)));

    MessageBox::SetNextAnswer(QMessageBox::Discard);
    form.M_New->trigger();
    QCOMPARE(toolbar->btnEdit[0]->text(), QString("Mine"));
    // The labels read from the tool folder went to the user's file as shown;
    // the tool's file still gives the status text the user never saved.
    QCOMPARE(toolbar->btnEdit[1]->text(), QString("Tool forward"));
    QCOMPARE(logo->Edit16->text(), QString("From the tool"));
  }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
