#pragma once
// What a page of the main window's notebook uses of the window: the open
// project, where the tool lives, the interface texts and language, the status
// bar and the progress bar. The pages know the window only through this, so
// the window builds the pages and the pages never reach back into it.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "core/language/interface_texts.h"
#include "core/shell/project.h"

class QSettings;

namespace bookloom::studio {

// Where the studio keeps what it remembers: the tool folder of the running
// tool and the user's settings.
struct StudioEnvironment {
  std::string tool_folder;  // with trailing separator
  // The settings store; the studio's QSettings("Lumora77", "Bookloom Studio")
  // unless a test gives its own.
  std::shared_ptr<QSettings> settings;
};

class PageHost {
 public:
  virtual Project& project() = 0;
  virtual const StudioEnvironment& environment() const = 0;
  virtual const InterfaceTexts& texts() const = 0;
  // The interface language file applied last; empty for the built-in English.
  virtual const std::string& LanguageFile() const = 0;
  // The folders of the installed skins, in the order of the skin list.
  virtual const std::vector<std::string>& ThemePaths() const = 0;

  // Says in the status bar what the last command did.
  virtual void ReportStatus(const QString& text) = 0;
  // Shows the step a long command is at in the status bar (empty: none).
  virtual void ShowStep(const QString& text) = 0;
  // Says where a "Set As Default" wrote (a folder, with trailing separator).
  virtual void ReportDefaultsSaved(const std::string& folder) = 0;
  // The status bar's progress bar: position of maximum, and back to empty.
  virtual void ShowProgress(int position, int maximum) = 0;
  virtual void ClearProgress() = 0;

 protected:
  ~PageHost() = default;
};

}  // namespace bookloom::studio
