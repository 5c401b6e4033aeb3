#pragma once
// The "compile" page: the output file, the compression, the Compile button
// and the Run link. Compiling runs on a worker thread over a copy of the
// project, with the main window's progress bar advancing; Cancel stops it
// and leaves no output file.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "studio/page/project_page.h"

namespace bookloom::studio {

class TLumFlatButton;
class TLumXPLabel;

class CompilePage : public ProjectPage {
  Q_OBJECT
 public:
  explicit CompilePage(PageHost& form, QWidget* parent = nullptr);
  ~CompilePage() override;

  QLabel* LabelOut;
  QLineEdit* Edit_out;
  TLumFlatButton* FlatButton1;
  QLabel* LabelTarget;
  // Which reader the eBook carries: this machine's, or the one for Windows.
  QComboBox* ComboTarget;
  QGroupBox* RadioCompile;
  std::array<QRadioButton*, 4> RadioCompileItems;
  QButtonGroup* compression_group;
  QPushButton* btnCompile;
  QPushButton* btnCancelCompile;
  TLumXPLabel* LumXPLabel10;

  void ShowProject() override;
  void ApplyTexts(const InterfaceTexts& texts) override;
  void CancelWork() override;

  // The browse button: the save dialog for the eBook's file.
  void FlatButton1Click();
  // Compiles the project into the file Edit_out names.
  void CompileBook();
  // Starts the eBook that Edit_out names now.
  void LumXPLabel10Click();
  bool Compiling() const { return static_cast<bool>(cancel_); }
  // The output file a new project takes once its source folder is known:
  // the book's title (or the source folder's name while the title is the
  // initial one) beside the source folder, with "-ebook" after a name that
  // is a folder there; empty without a source folder.
  QString SuggestedOutFile();
  // Puts SuggestedOutFile into an empty output file setting.
  void SuggestOutFile();
  // The project as an EPUB 3 book at out, on a worker thread like a compile.
  void ExportEpubBook(const QString& out);
  // The project as a static web book in the folder out.
  void ExportWebBook(const QString& out);
  // Runs an export on a worker thread, then shows link to opened or the error.
  void RunExport(std::function<void()> work, const QString& opened, const QString& link);
  // Whether the eBook is made for Windows.
  bool ForWindows() const { return ComboTarget->currentIndex() == 1; }
  // The output is an EPUB book for e-readers instead of an eBook program.
  bool ForEpub() const { return ComboTarget->currentIndex() == 2; }
  // The output is a folder for a web server instead of an eBook program.
  bool ForWeb() const { return ComboTarget->currentIndex() == 3; }

 signals:
  // A compile ended: true when the eBook was written.
  void compileFinished(bool written);

 private:
  void SetCompiling(bool compiling);
  void HideRunLink();
  // The start of a compile or an export: the progress bar shown, a fresh
  // cancel flag, the controls disabled; returns what the worker reports its
  // progress to.
  std::function<void(int position, int maximum)> StartWork();
  // Its end, whatever the outcome: the last progress shown, the bar and the
  // controls back.
  void EndWork();
  // A file written: the link to it, with its text, and the status bar.
  void ShowWritten(const QString& out, const QString& link_text);

  // The file the last compile wrote; the Run link starts it.
  QString written_;

  std::shared_ptr<std::atomic<bool>> cancel_;
  // Shows the progress the worker reported last (set while a work runs).
  std::function<void()> flush_progress_;
};

}  // namespace bookloom::studio
