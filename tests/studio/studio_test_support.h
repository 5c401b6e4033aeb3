#pragma once
// Helpers of the studio's tests: a temporary folder, a main window over an
// empty tool folder with settings of its own, and fixture folders.
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "studio/shell/main_form.h"

namespace bookloom::studio::testing {

// Copies the shipped language files into the tool folder's "language".
void InstallShippedLanguages(const QString& tool_folder);

// Writes a file below folder (creating its folders).
void WriteFile(const QString& folder, const QString& relative, const QByteArray& content);

// A main window as the studio starts it, over a tool folder and settings
// that belong to the test.
class StudioFixture {
 public:
  StudioFixture();
  // prepare runs on the empty tool folder before the window is made (to
  // put language files or defaults there).
  explicit StudioFixture(const std::function<void(const QString& tool_folder)>& prepare);
  ~StudioFixture();

  TMainForm& form() { return *form_; }
  QString tool_folder() const { return tool_.path() + "/"; }
  QString temp() const { return temp_.path() + "/"; }
  std::shared_ptr<QSettings> settings() const { return settings_; }
  // Destroys the window (as the program's end does) and makes a new one;
  // between runs in the pause, when the program is not running.
  void Restart(const std::function<void()>& between = [] {});
  // A small book: index.htm (titled "Home"), chapter/one.htm, chapter/two.html
  // and images/pic.jpg; returns its folder.
  QString MakeBook(const QString& name = "book") const;

 private:
  void Start();
  QTemporaryDir tool_;
  QTemporaryDir temp_;
  std::shared_ptr<QSettings> settings_;
  std::unique_ptr<TMainForm> form_;
};

}  // namespace bookloom::studio::testing
