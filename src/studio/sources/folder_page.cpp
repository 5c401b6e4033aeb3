#include "studio/sources/folder_page.h"

#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/platform/paths.h"
#include "core/shell/project_file.h"
#include "core/sources/folder_rules.h"
#include "studio/page/project_page.h"
#include "studio/sources/folder_scan.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

// The only local folder among the URLs of a drop, if there is exactly one.
QString DroppedFolder(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return QFileInfo(path).isDir() ? path : QString();
}

}  // namespace

FolderPage::FolderPage(Project& project, QWidget* parent)
    : QWidget(parent), Edit_sFolder(new QLineEdit(this)), btnOpenFolder(new QToolButton(this)),
      btnScanFolder(new QPushButton(this)), ListView1(new QTreeWidget(this)), GroupBoxFiles(new QGroupBox(this)),
      LabelTotalFiles(new QLabel(GroupBoxFiles)), LabelTotalSizes(new QLabel(GroupBoxFiles)),
      Label8(new QLabel("0", GroupBoxFiles)), Label9(new QLabel("0", GroupBoxFiles)),
      Edit_Exclude(new QLineEdit(this)), project_(project) {
  setAcceptDrops(true);
  auto* source_label = new QLabel(this);
  source_label->setObjectName("LabelSourceFolder");
  BindUiText(source_label, "text", "Source folder:");
  source_label->setBuddy(Edit_sFolder);

  NameFromTable(Edit_sFolder, "FilePath");
  Edit_sFolder->setReadOnly(true);
  BindUiText(Edit_sFolder, "accessibleName", "Source folder");
  BindUiText(Edit_sFolder, "placeholderText", "Choose the folder that holds the book's pages");
  btnOpenFolder->setObjectName("btnOpenFolder");
  btnOpenFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  BindUiText(btnOpenFolder, "toolTip", "Choose the source folder");
  BindUiText(btnOpenFolder, "accessibleName", "Choose the source folder");
  btnScanFolder->setObjectName("btnScanFolder");
  btnScanFolder->setProperty("tag", 0);
  BindUiText(btnScanFolder, "accessibleDescription", "Scan the source folder");

  ListView1->setObjectName("ListView1");
  BindUiText(ListView1, "accessibleName", "Source files");
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSortingEnabled(false);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setColumnCount(2);
  ListView1->header()->setSectionResizeMode(QHeaderView::Interactive);
  ListView1->header()->resizeSection(0, 220);
  ListView1->header()->setStretchLastSection(true);

  GroupBoxFiles->setObjectName("GroupBoxFiles");
  LabelTotalFiles->setObjectName("LabelTotalFiles");
  LabelTotalSizes->setObjectName("LabelTotalSizes");
  Label8->setObjectName("Label8");
  Label9->setObjectName("Label9");
  Label8->setBuddy(nullptr);
  auto* totals = new QGridLayout(GroupBoxFiles);
  totals->addWidget(LabelTotalFiles, 0, 0);
  totals->addWidget(Label8, 0, 1);
  totals->addWidget(LabelTotalSizes, 0, 2);
  totals->addWidget(Label9, 0, 3);
  totals->setColumnStretch(1, 1);
  totals->setColumnStretch(3, 1);

  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(source_label);
  folder_row->addWidget(Edit_sFolder, 1);
  folder_row->addWidget(btnOpenFolder);
  folder_row->addWidget(btnScanFolder);
  NameFromTable(Edit_Exclude, "Exclude");
  BindUiText(Edit_Exclude, "accessibleName", "Leave out");
  BindUiText(Edit_Exclude, "placeholderText",
             "Patterns of files and folders to leave out, joined by \";\", e.g. _sources/;*.bak");
  BindUiText(Edit_Exclude, "toolTip",
             "Matched against the path below the folder: * within a name, ** across folders; a pattern without / "
             "matches a name in any folder, one ending in / only folders. Names beginning with . are always left "
             "out.");
  auto* exclude_label = new QLabel(this);
  exclude_label->setObjectName("LabelExclude");
  BindUiText(exclude_label, "text", "Leave out:");
  exclude_label->setBuddy(Edit_Exclude);
  auto* exclude_row = new QHBoxLayout;
  exclude_row->addWidget(exclude_label);
  exclude_row->addWidget(Edit_Exclude, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folder_row);
  layout->addLayout(exclude_row);
  layout->addWidget(ListView1, 1);
  layout->addWidget(GroupBoxFiles);

  connect(btnOpenFolder, &QToolButton::clicked, this, [this] { Guarded(this, [this] { btnOpenFolderClick(); }); });
  connect(btnScanFolder, &QPushButton::clicked, this, [this] { Guarded(this, [this] { btnScanFolderClick(); }); });
  connect(Edit_sFolder, &QLineEdit::textChanged, this, &FolderPage::folderTextChanged);
  connect(Edit_Exclude, &QLineEdit::editingFinished, this, [this] { Guarded(this, [this] { ExcludeEdited(); }); });
  ApplyTexts(InterfaceTexts::English());
}

FolderPage::~FolderPage() {
  if (cancel_) *cancel_ = true;
}

void FolderPage::ApplyTexts(const InterfaceTexts& texts) {
  const auto& s = texts.strings;
  // The scan button keeps "Reload" once a scan has run, and "Stop" while one runs.
  ShowScanCaption(btnScanFolder, FromUtf8(s.files_reload));
  ListView1->setHeaderLabels({FromUtf8(s.files_name_column), FromUtf8(s.files_path_column)});
  GroupBoxFiles->setTitle(FromUtf8(s.files_information));
  LabelTotalFiles->setText(FromUtf8(s.files_total_files));
  LabelTotalSizes->setText(FromUtf8(s.files_total_sizes));
  select_directory_text_ = FromUtf8(texts.select_directory);
}

void FolderPage::ShowProject() {
  const TProjectSettings& s = project_.settings;
  Edit_sFolder->setText(FromRecord(s.FilePath));
  Label8->setText(FromRecord(s.FilesCount));
  Label9->setText(FromRecord(s.FilesSize));
  Edit_Exclude->setText(FromRecord(s.Exclude));
  ShowRows();
}

void FolderPage::ExcludeEdited() {
  const std::vector<std::string> patterns = SplitPatterns(ToRecord(Edit_Exclude->text()));
  for (const std::string& p : patterns) {
    if (const std::string problem = PatternProblem(p); !problem.empty()) {
      MessageBox::Show(this, QMessageBox::Warning, FromUtf8(kApplicationCaption),
                       UiMessage("The pattern %1 cannot be used: %2").arg(FromRecord(p), FromUtf8(problem)));
      Edit_Exclude->setText(FromRecord(project_.settings.Exclude));
      return;
    }
  }
  const std::string joined = JoinPatterns(patterns);
  Edit_Exclude->setText(FromRecord(joined));
  if (joined == project_.settings.Exclude) return;
  project_.settings.Exclude = joined;
  emit projectChanged();
  // The list follows the patterns at once.
  if (!Scanning() && !Edit_sFolder->text().isEmpty()) btnScanFolderClick();
}

void FolderPage::ShowRows() {
  ClearRows();
  AddRows(rows_generation_);
}

void FolderPage::ClearRows() {
  ++rows_generation_;
  ListView1->clear();
}

void FolderPage::AddRows(unsigned generation) {
  // A list shown meanwhile (or cleared) has taken over.
  if (generation != rows_generation_) return;
  const std::vector<FileEntry>& rows = project_.source_files;
  const auto shown = static_cast<std::size_t>(ListView1->topLevelItemCount());
  if (shown >= rows.size()) return;
  const std::size_t end = std::min(rows.size(), shown + kRowsPerTurn);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(end - shown));
  for (std::size_t i = shown; i < end; ++i)
    items.append(new QTreeWidgetItem({FromRecord(rows[i].name), FromRecord(rows[i].relative_dir)}));
  ListView1->addTopLevelItems(items);
  if (end < rows.size()) QTimer::singleShot(0, this, [this, generation] { AddRows(generation); });
}

void FolderPage::btnOpenFolderClick() {
  if (Scanning()) return;
  const QString folder = FileDialogs::Folder(this, select_directory_text_, Edit_sFolder->text());
  if (folder.isEmpty()) return;
  ChooseFolder(folder);
}

void FolderPage::ChooseFolder(const QString& folder) {
  if (Scanning()) return;
  Edit_sFolder->setText(QDir::toNativeSeparators(folder));
  btnScanFolderClick();
}

void FolderPage::btnScanFolderClick() {
  if (Scanning()) {
    if (cancel_) *cancel_ = true;
    return;
  }
  emit rootShellTree(QString());
  project_.source_files.clear();
  ClearRows();
  const std::string folder = ToRecord(Edit_sFolder->text());
  if (!DirectoryExists(folder)) {
    emit projectChanged();
    return;
  }

  btnScanFolder->setProperty("tag", 1);
  ShowScanCaption(btnScanFolder, btnScanFolder->property("initialCaption").toString());
  emit scanningChanged(true);
  project_.settings.FilePath = WithTrailingSeparator(folder);
  emit rootShellTree(Edit_sFolder->text());

  cancel_ = StartFolderScan(
      this, folder, [this](const QString& directory) { emit statusText(directory); },
      [this](SourceScanResult result) { FinishScan(std::move(result)); }, SplitPatterns(project_.settings.Exclude));
}

void FolderPage::FinishScan(SourceScanResult result) {
  cancel_.reset();
  project_.source_files = std::move(result.rows);
  if (result.folder_path) project_.settings.FilePath = *result.folder_path;
  if (result.totals) {
    project_.settings.FilesCount = result.totals->CountText();
    project_.settings.FilesSize = result.totals->SizeText();
  }
  ShowRows();
  Label8->setText(FromRecord(project_.settings.FilesCount));
  Label9->setText(FromRecord(project_.settings.FilesSize));
  btnScanFolder->setProperty("tag", 0);
  btnScanFolder->setProperty("scanned", true);
  ShowScanCaption(btnScanFolder, btnScanFolder->property("initialCaption").toString());
  emit statusText(QString());
  emit scanningChanged(false);
  emit projectChanged();
  ReportMissing(result);
}

void FolderPage::ReportMissing(const SourceScanResult& result) {
  // What the book will not hold is said once, after the scan.
  QStringList lines;
  for (const LeftOutFile& file : result.left_out) {
    switch (file.reason) {
      case LeftOutReason::kUnstorableName:
        lines << UiMessage("%1 (its name holds a character a book cannot keep)").arg(FromRecord(file.path));
        break;
      case LeftOutReason::kNoExtension:
        lines << UiMessage("%1 (a file name without an extension is not listed)").arg(FromRecord(file.path));
        break;
      case LeftOutReason::kLinkOutside:
        lines << UiMessage("%1 (a symbolic link that leads outside the folder)").arg(FromRecord(file.path));
        break;
      case LeftOutReason::kUnreadable:
        lines << UiMessage("%1 (the file cannot be read)").arg(FromRecord(file.path));
        break;
    }
  }
  for (const std::string& path : result.unreadable_folders) lines << UiMessage("%1 (the folder cannot be read)").arg(FromRecord(path));
  if (lines.isEmpty()) return;
  constexpr qsizetype kShown = 10;
  const qsizetype more = lines.size() - kShown;
  if (more > 0) {
    lines = lines.mid(0, kShown);
    lines << UiMessage("and %1 more").arg(more);
  }
  MessageBox::Show(this, QMessageBox::Warning, FromUtf8(kApplicationCaption),
                   UiMessage("These files are left out of the book:") + "\n\n" + lines.join("\n"));
}

void FolderPage::dragEnterEvent(QDragEnterEvent* event) {
  if (!Scanning() && !DroppedFolder(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void FolderPage::dropEvent(QDropEvent* event) {
  const QString folder = DroppedFolder(event->mimeData());
  if (folder.isEmpty()) return;
  event->acceptProposedAction();
  Guarded(this, [&] { ChooseFolder(folder); });
}

}  // namespace bookloom::studio
