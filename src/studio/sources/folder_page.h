#pragma once
// The "Folder" page: the source folder, its file list and totals, and the
// scan that fills them. The scan runs on a worker thread; its button turns
// into "Stop" meanwhile and ends it.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <atomic>
#include <memory>

#include "core/language/interface_texts.h"
#include "core/shell/project.h"
#include "core/sources/source_scan.h"

namespace bookloom::studio {

class FolderPage : public QWidget {
  Q_OBJECT
 public:
  FolderPage(Project& project, QWidget* parent = nullptr);
  ~FolderPage() override;

  QLineEdit* Edit_sFolder;
  QToolButton* btnOpenFolder;
  QPushButton* btnScanFolder;
  QTreeWidget* ListView1;
  QGroupBox* GroupBoxFiles;
  QLabel* LabelTotalFiles;
  QLabel* LabelTotalSizes;
  QLabel* Label8;
  QLabel* Label9;
  // The exclusion patterns, joined by ";"; a change scans the folder again.
  QLineEdit* Edit_Exclude;

  // Shows the project's folder text, rows and totals (after a reset or an
  // open); the rows all unmarked.
  void ShowProject();
  // The folder chooser ("Select a Directory"), then a scan of the folder
  // chosen.
  void btnOpenFolderClick();
  // Starts a scan of the folder in Edit_sFolder, or stops the running one.
  void btnScanFolderClick();
  // Makes folder the source folder and scans it (a folder dropped on the
  // page, or chosen).
  void ChooseFolder(const QString& folder);
  bool Scanning() const { return btnScanFolder->property("tag").toInt() == 1; }
  // The list shows up to this many rows at once, the rest a slice per turn
  // of the event loop.
  static constexpr std::size_t kRowsPerTurn = 3000;
  void ApplyTexts(const InterfaceTexts& texts);

 signals:
  // The shell folder tree goes back to the root (empty folder) or to the
  // source folder.
  void rootShellTree(const QString& folder);
  // Progress for the status bar (the folder being searched; empty at the end).
  void statusText(const QString& text);
  void scanningChanged(bool scanning);
  // The project's source side changed (rows, folder path, totals).
  void projectChanged();
  // The folder text changed (Create with folders follows it).
  void folderTextChanged(const QString& text);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Fills the list with the project's rows in slices of kRowsPerTurn, so
  // that a folder of tens of thousands of files never holds the window up.
  void ShowRows();
  void ClearRows();
  void AddRows(unsigned generation);
  // Takes the patterns of Edit_Exclude into the project and scans again.
  void ExcludeEdited();
  void FinishScan(SourceScanResult result);
  // Warns of the files the scan had to leave out.
  void ReportMissing(const SourceScanResult& result);

  Project& project_;
  QString select_directory_text_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  // Counts the lists shown, so that the slices of one replaced stop.
  unsigned rows_generation_ = 0;
};

}  // namespace bookloom::studio
