// The interface language: the drop-down, switching there and back, the
// fallbacks of a language file, two files on one code page, the first-start
// choice by locale, and core errors in the language in use.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "core/platform/codepage.h"
#include "studio/shell/main_form.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/message_box.h"
#include "studio_test_support.h"

using namespace bookloom;
using namespace bookloom::studio;
using bookloom::studio::testing::InstallShippedLanguages;
using bookloom::studio::testing::StudioFixture;
using bookloom::studio::testing::WriteFile;

class LanguageTest : public QObject {
  Q_OBJECT

 private:
  static int IndexOf(const TMainForm& form, const QString& caption) {
    for (std::size_t i = 0; i < form.languages().size(); ++i)
      if (QString::fromStdString(form.languages()[i].caption_utf8) == caption) return static_cast<int>(i);
    qFatal("no language %s", qPrintable(caption));
  }

  static QStringList CheckedItems(const TMainForm& form) {
    QStringList checked;
    for (QAction* a : form.PopLanguage->actions())
      if (a->isChecked()) checked << a->text();
    return checked;
  }

  // Every text the windows show or give to assistive technology, by widget
  // and kind of text; the values of the project's edits are not among them.
  static QMap<QString, QString> ShownTexts(TMainForm& form) {
    QMap<QString, QString> texts;
    QList<QWidget*> widgets = form.findChildren<QWidget*>();
    widgets.prepend(&form);
    int unnamed = 0;
    for (QWidget* w : widgets) {
      const QString id = (w->objectName().isEmpty() ? QString("#%1").arg(unnamed++) : w->objectName()) + "/" +
                         w->metaObject()->className();
      auto put = [&](const char* kind, const QString& text) {
        if (!text.isEmpty()) texts[id + "." + kind] = text;
      };
      put("toolTip", w->toolTip());
      put("accessibleName", w->accessibleName());
      put("accessibleDescription", w->accessibleDescription());
      if (w->isWindow()) put("windowTitle", w->windowTitle());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) put("text", b->text());
      if (auto* l = qobject_cast<QLabel*>(w)) put("text", l->text());
      if (auto* g = qobject_cast<QGroupBox*>(w)) put("title", g->title());
      if (auto* e = qobject_cast<QLineEdit*>(w)) put("placeholder", e->placeholderText());
      if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
        for (int i = 0; i < c->count(); ++i) put(qPrintable(QString("item%1").arg(i)), c->itemText(i));
      if (auto* t = qobject_cast<QTreeWidget*>(w))
        for (int i = 0; i < t->columnCount(); ++i) put(qPrintable(QString("column%1").arg(i)), t->headerItem()->text(i));
      if (auto* m = qobject_cast<QMenu*>(w); m && m != form.PopLanguage && m != form.M_Recent) {
        put("title", m->title());
        for (QAction* a : m->actions()) put(qPrintable("action:" + a->objectName()), a->text());
      }
    }
    return texts;
  }

  static void SetLocale(const char* lang) {
    qunsetenv("LC_ALL");
    qunsetenv("LC_CTYPE");
    qunsetenv("BOOKLOOM_ACP");
    qputenv("LANG", lang);
  }

 private slots:
  void switching_to_german_and_back_and_across_a_restart() {
    SetLocale("en_US.UTF-8");
    StudioFixture f(InstallShippedLanguages);
    TMainForm& form = f.form();
    // English is listed with the shipped files.
    QCOMPARE(form.PopLanguage->actions().size(), 3);
    QCOMPARE(form.M_File->title(), QString("&File"));

    form.LanguageClick(IndexOf(form, "Deutsch"));
    QCOMPARE(form.M_File->title(), QString("&Datei"));
    QCOMPARE(form.btnNew->text(), QString("Neu"));
    QCOMPARE(form.M_Edit->title(), QString("&Bearbeiten"));
    QCOMPARE(form.btnLanguage->text(), QString("Sprache"));
    QCOMPARE(CheckedItems(form), QStringList({"Deutsch"}));
    QCOMPARE(form.CurrentCodepage, 1252);
    QVERIFY(QString::fromStdString(form.CurrentLanguageFile).endsWith("German.ini"));

    // A core error in the language in use.
    WriteFile(f.temp(), "junk.ebj", "not an archive");
    FileDialogs::SetNextFileName(f.temp() + "junk.ebj");
    MessageBox::TakeLog();
    form.M_Open->trigger();
    const auto log = MessageBox::TakeLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].text, QString("Die Datei kann nicht gelesen werden."));

    // The choice survives a restart.
    f.Restart();
    QCOMPARE(f.form().M_File->title(), QString("&Datei"));

    // Back to the built-in texts.
    f.form().LanguageClick(-1);
    QCOMPARE(f.form().M_File->title(), QString("&File"));
    QCOMPARE(f.form().btnNew->text(), QString("New"));
    QVERIFY(f.form().CurrentLanguageFile.empty());
    QCOMPARE(CheckedItems(f.form()), QStringList({"English"}));
  }

  void chinese_texts_are_decoded_by_their_code_page() {
    SetLocale("en_US.UTF-8");
    StudioFixture f(InstallShippedLanguages);
    f.form().LanguageClick(IndexOf(f.form(), QString::fromUtf8("中文(简体)")));
    QCOMPARE(f.form().M_File->title(), QString::fromUtf8("文件(&F)"));
  }

  void every_text_follows_the_language_file() {
    SetLocale("en_US.UTF-8");
    StudioFixture f(InstallShippedLanguages);
    TMainForm& form = f.form();
    const QMap<QString, QString> english = ShownTexts(form);
    form.LanguageClick(IndexOf(form, QString::fromUtf8("中文(简体)")));
    const QMap<QString, QString> chinese = ShownTexts(form);
    // A text still English under Chinese is one the file does not carry or
    // the window does not look up (names, addresses and signs aside).
    static const QRegularExpression word("[A-Za-z]{2,}");
    static const QRegularExpression kept("Bookloom Studio|://|^www\\.|^EPUB|^Windows|^HTML|^PNG|^GIF|^JPEG|^A-Z$");
    QStringList english_left;
    for (auto it = chinese.begin(); it != chinese.end(); ++it) {
      const QString& text = it.value();
      if (english.value(it.key()) != text || !text.contains(word) || text.contains(kept)) continue;
      english_left << it.key() + " = " + text;
    }
    QVERIFY2(english_left.isEmpty(), qPrintable(english_left.join("\n")));
    // Back in English, the texts are the built-in ones again.
    form.LanguageClick(-1);
    QCOMPARE(ShownTexts(form), english);
  }

  void missing_keys_and_empty_values_keep_the_english_text() {
    SetLocale("en_US.UTF-8");
    StudioFixture f([](const QString& tool) {
      WriteFile(tool + "language", "Partial.ini",
                "[Info]\r\nLanguage=Partial\r\nCodepage=1250\r\n[Menu]\r\n&File=\r\n&Open=O&tevrit\r\n");
    });
    TMainForm& form = f.form();
    form.LanguageClick(IndexOf(form, "Partial"));
    QCOMPARE(form.M_File->title(), QString("&File"));   // empty value
    QCOMPARE(form.M_Open->text(), QString("O&tevrit"));
    QCOMPARE(form.M_Save->text(), QString("&Save"));    // missing key
  }

  void two_files_on_one_code_page_apply_in_menu_order() {
    SetLocale("en_US.UTF-8");
    auto prepare = [](const QString& tool) {
      WriteFile(tool + "language", "A.ini", "[Info]\r\nLanguage=First\r\nCodepage=1250\r\n[String]\r\nNew=A-New\r\n");
      WriteFile(tool + "language", "B.ini", "[Info]\r\nLanguage=Second\r\nCodepage=1250\r\n[String]\r\nNew=B-New\r\n");
    };
    StudioFixture f(prepare);
    // Settings that name only the code page (no file chosen by name).
    f.Restart([&] {
      f.settings()->setValue("Language", 1250);
      f.settings()->remove("LanguageFile");
    });
    QCOMPARE(f.form().btnNew->text(), QString("B-New"));
    QCOMPARE(CheckedItems(f.form()), QStringList({"Second"}));
  }

  void first_start_takes_the_locale_language_only() {
    const struct {
      const char* locale;
      const char* expected_file_menu;
    } cases[] = {
        {"en_US.UTF-8", "&File"},       // 1252 like German, but English
        {"de_DE.UTF-8", "&Datei"},
        {"zh_CN.UTF-8", "文件(&F)"},
    };
    for (const auto& c : cases) {
      SetLocale(c.locale);
      StudioFixture f(InstallShippedLanguages);
      QCOMPARE(f.form().M_File->title(), QString::fromUtf8(c.expected_file_menu));
      QCOMPARE(f.form().CurrentCodepage, SystemAnsiCodePage());
    }
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
