#include "studio_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/platform/codepage.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/message_box.h"

namespace bookloom::studio::testing {

void WriteFile(const QString& folder, const QString& relative, const QByteArray& content) {
  const QString path = QDir(folder).filePath(relative);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(content);
}

StudioFixture::StudioFixture() : StudioFixture([](const QString&) {}) {}

StudioFixture::StudioFixture(const std::function<void(const QString& tool_folder)>& prepare)
    : settings_(std::make_shared<QSettings>(QDir(temp_.path()).filePath("settings.ini"), QSettings::IniFormat)) {
  prepare(tool_folder());
  Start();
}

void InstallShippedLanguages(const QString& tool_folder) {
  const QDir shipped(QString(BOOKLOOM_SOURCE_DIR) + "/resources/language");
  QDir().mkpath(tool_folder + "language");
  for (const QString& name : shipped.entryList({"*.ini"}, QDir::Files))
    QFile::copy(shipped.filePath(name), tool_folder + "language/" + name);
}

StudioFixture::~StudioFixture() = default;

void StudioFixture::Start() {
  // No test may block on a message box it did not expect.
  MessageBox::SetAnswerWithDefault(true);
  FileDialogs::SetCancelUnanswered(true);
  form_ = std::make_unique<TMainForm>(StudioEnvironment{tool_folder().toStdString(), settings_});
  form_->ResetProject();
  form_->ChooseStartupLanguage();
  form_->show();
}

void StudioFixture::Restart(const std::function<void()>& between) {
  form_.reset();
  between();
  Start();
}

QString StudioFixture::MakeBook(const QString& name) const {
  const QString folder = temp() + name;
  WriteFile(folder, "index.htm", "<html><head><title>Home</title></head><body>Welcome</body></html>");
  WriteFile(folder, "chapter/one.htm", "<html><head><title>One</title></head><body>1</body></html>");
  WriteFile(folder, "chapter/two.html", "<html><head><title>Two</title></head><body>2</body></html>");
  WriteFile(folder, "images/pic.jpg", QByteArray(300, 'j'));
  return folder;
}

}  // namespace bookloom::studio::testing
