#pragma once
// A page of the main window's notebook that shows and edits part of the open
// project. The project (core data) is the model: a page puts the project's
// values into its controls in ShowProject and writes a control's value back
// into the project as soon as the user changes it.
#include <QWidget>

#include "core/language/interface_texts.h"
#include "core/shell/project.h"

namespace bookloom::studio {

class TMainForm;

class ProjectPage : public QWidget {
  Q_OBJECT
 public:
  ProjectPage(TMainForm& form, const QString& name, QWidget* parent = nullptr);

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
  TMainForm& form() { return form_; }

 private:
  TMainForm& form_;
};

}  // namespace bookloom::studio
