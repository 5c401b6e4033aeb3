#pragma once
// A page of the main window's notebook that shows and edits part of the open
// project. The project (core data) is the model: a page puts the project's
// values into its controls in ShowProject and writes a control's value back
// into the project as soon as the user changes it.
#include <QWidget>
#include <cstddef>
#include <string_view>

#include "core/language/interface_texts.h"
#include "core/shell/project.h"
#include "studio/page/page_host.h"

namespace bookloom::studio {

// Names control as the settings table names the studio control of the
// setting key (of position of a flag string, when given); a check box also
// takes the initial state the table gives it. Raises an Error for a key or
// position the table does not have.
void NameFromTable(QWidget* control, std::string_view key);
void NameFromTable(QWidget* control, std::string_view key, std::size_t position);

class ProjectPage : public QWidget {
  Q_OBJECT
 public:
  ProjectPage(PageHost& form, const QString& name, QWidget* parent = nullptr);

  // Shows the project afresh (after a reset or an open).
  virtual void ShowProject() {}
  // Puts the interface texts into the page's captions.
  virtual void ApplyTexts(const InterfaceTexts& texts) { (void)texts; }
  // Asks a long command of the page to stop (the window is closing); it
  // reports busyChanged(false) when it has.
  virtual void CancelWork() {}

 signals:
  // The page changed the project.
  void projectChanged();
  // A long command of the page started (true) or ended (false).
  void busyChanged(bool busy);

 protected:
  Project& project();
  // The main window, as far as a page sees it.
  PageHost& form() { return form_; }

 private:
  PageHost& form_;
};

}  // namespace bookloom::studio
