#pragma once
// The main window: one open project, the menu bar, the tool bar, the side
// task bar whose actions select the pages of Notebook1, and the status bar.
// The project (core data) is the model; the pages show it and change it.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/contents/tree_snapshot.h"
#include "core/platform/error.h"
#include "core/language/interface_texts.h"
#include "core/language/language_file.h"
#include "core/shell/project.h"
#include "studio/page/page_host.h"

namespace bookloom::studio {

class ContentsPage;
class FolderPage;
class ProjectPage;
class TFrmAbout;
class TLumStatusBar;
class TSideTaskBar;

class TMainForm : public QMainWindow, public PageHost {
  Q_OBJECT
 public:
  explicit TMainForm(StudioEnvironment environment, QWidget* parent = nullptr);
  ~TMainForm() override;

  Project& project() override { return project_; }
  const StudioEnvironment& environment() const override { return environment_; }

  // ---- components ----
  QMenuBar* MenuBar1;
  QMenu* M_File;
  QAction* M_New;
  QAction* M_Open;
  QAction* M_Import;
  QMenu* M_Recent;
  QAction* M_Save;
  QAction* M_SaveAs;
  QAction* M_Close;
  QAction* M_Exit;
  QMenu* M_Edit;
  QAction* M_Undo;
  QAction* M_Redo;
  QMenu* M_Help;
  QAction* M_UserManual;
  QAction* M_Homepage;
  QAction* M_About;

  QToolBar* ToolBar2;
  QAction* btnNew;
  QAction* BtnOpen;
  QAction* btnSave;
  QAction* btnCompile;
  QAction* btnAbout;
  QToolButton* btnLanguage;
  QMenu* PopLanguage;

  QSplitter* Splitter1;
  TSideTaskBar* SideBar1;
  // The side bar's actions, tags 0 to 7 and 9, in bar order.
  std::vector<QAction*> side_actions;
  QStackedWidget* Notebook1;
  FolderPage* folder_page;
  ContentsPage* contents_page;
  // The pages "Splash", "About", "toolbar", "toolbar2", "option", "skin"
  // and "compile", in that order.
  std::vector<ProjectPage*> pages;

  TLumStatusBar* LumStatusBar1;
  QProgressBar* ProgressBar2;

  TFrmAbout* FrmAbout;

  // ---- window state ----
  // Full path of the project file; empty while the project is untitled.
  const std::string& ProjectFileName() const { return project_.ProjectFileName; }
  // The number of the interface language (a code page); -1 when none is
  // chosen yet.
  int CurrentCodepage = -1;
  // The language file applied last; empty until one is.
  std::string CurrentLanguageFile;
  const InterfaceTexts& texts() const override { return texts_; }
  const std::string& LanguageFile() const override { return CurrentLanguageFile; }
  // The skin page's list of skin folders.
  const std::vector<std::string>& ThemePaths() const override;

  // ---- commands ----
  // Selects the page of the action tag; a tag without a page does nothing.
  void ShowPage(int tag);
  // Selects the page named name (without regard to letter case).
  bool ShowPageByName(const QString& name);
  // The name of the page on show.
  QString CurrentPageName() const;
  // "Bookloom Studio v1.5", with " - " and the project file's name when
  // there is one.
  void UpdateCaption();
  // The title bar's mark of unsaved changes follows the project.
  void UpdateModified();
  // Undo and Redo are enabled while the contents page is on show and its
  // history has an edit to undo or redo.
  void UpdateUndoActions();

  // New / Close: asks to save unsaved changes first; returns false when the
  // user cancelled.
  bool M_CloseClick();
  bool M_OpenClick();
  // An EPUB or a compiled help file unpacked into a folder, shown as a new,
  // unsaved project.
  bool M_ImportClick();
  // Opens the project file at path (asking to save unsaved changes first).
  bool OpenProjectFile(const QString& path);
  bool M_SaveClick();
  bool M_SaveAsClick();
  void M_UserManualClick();
  void M_AboutClick();

  // The start-up reset (and New/Close without asking): a new project from
  // the saved defaults.
  void ResetProject();
  // Whether the project differs from what was last reset, opened or saved.
  bool IsModified() const;
  // Asks whether to save unsaved changes (Save, Discard, Cancel); true when
  // the caller may go on.
  bool MaybeSave();

  // Languages of the "Language" drop-down, in menu order.
  const std::vector<LanguageEntry>& languages() const { return languages_; }
  // Clicks the language item at index (-1: the built-in English).
  void LanguageClick(int index);
  // The start-up choice of the interface language for CurrentCodepage.
  void ChooseStartupLanguage();

  // The text of a core error in the interface language; empty when the
  // language file has none for its message.
  QString TranslateError(const Error& error) const;

  // Says in the status bar what the last command did.
  void ReportStatus(const QString& text) override;
  void ShowStep(const QString& text) override;
  // Says where a "Set As Default" wrote (folder, with trailing separator);
  // the user's configuration folder is named as the place used because the
  // tool folder cannot be written.
  void ReportDefaultsSaved(const std::string& folder) override;
  void ShowProgress(int position, int maximum) override;
  void ClearProgress() override;

  // A long command runs: the commands that would change the project are
  // disabled meanwhile.
  void SetBusy(bool busy);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreateSideBar();
  void CreatePages();
  void BuildLanguageMenu();
  void ApplyTexts();
  void ShowProject();
  // A new project's toolbar labels: the saved default where there is one,
  // else the active language file's label (English keeps the reset's).
  void TakeNewProjectLabels();
  // After the start-up language: the untouched new project takes its labels
  // again as a new project does.
  void KeepSavedLabelsOfStartProject();
  // After a reset or an open: the project shown, the folder view at its
  // source folder (or the root), the preview blank, the caption rebuilt and
  // the project taken as unchanged.
  void ShowReplacedProject();
  void MarkSaved();
  // Writes the project to path (a worker writes a copy while the window
  // keeps painting) and takes it as saved; raises what the save raised.
  void WriteProjectFile(const std::string& path);
  void AddRecent(const QString& path);
  void UpdateRecentMenu();
  // Opens path without asking about unsaved changes (already asked).
  bool OpenWithoutAsking(const QString& path);
  // The project as it would be saved, for change detection.
  struct Fingerprint {
    std::string settings;
    TreeSnapshot contents;
    FileList source_files;
    FileList about_files;
    std::vector<Bytes> pictures;  // in slot order, empty for none
  };
  Fingerprint TakeFingerprint() const;

  StudioEnvironment environment_;
  Project project_;
  InterfaceTexts texts_ = InterfaceTexts::English();
  std::vector<LanguageEntry> languages_;
  std::optional<Fingerprint> saved_;
  // The file name of the language chosen in the last run ("" for English);
  // none when the settings do not say.
  std::optional<QString> remembered_language_file_;
  int busy_ = 0;
  // The window was asked to close while a scan ran; it closes once idle.
  bool close_pending_ = false;
};

// Page names of Notebook1 by action tag ("Folder" for 0, ... "compile" for 9);
// empty for a tag without a page.
QString PageNameForTag(int tag);

}  // namespace bookloom::studio
