#include "studio/compiler/compile_page.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProcess>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/appearance/theme.h"
#include "core/shell/folder_project.h"
#include "core/shell/tool_choices.h"
#include "core/compiler/compile_book.h"
#include "reader/resource/runtime_resource.h"
#include "core/contents/tree_snapshot.h"
#include "core/export/epub_export.h"
#include "webbook/web_export.h"
#include "core/platform/codepage.h"
#include "core/shell/project_file.h"
#include "core/shell/settings_keys.h"
#include "studio/widgets/background_task.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

// An eBook for this machine is a program without extension; one for
// Windows an ".exe".
constexpr char kOutputFilter[] = "eBook program|*";
constexpr char kWindowsOutputFilter[] = "Exe|*.exe";
constexpr char kEpubOutputFilter[] = "EPUB book|*.epub";

}  // namespace

CompilePage::CompilePage(PageHost& form, QWidget* parent)
    : ProjectPage(form, "compile", parent), LabelOut(new QLabel(this)), Edit_out(new QLineEdit(this)),
      FlatButton1(new TLumFlatButton("...", this)), LabelTarget(new QLabel(this)), ComboTarget(new QComboBox(this)),
      RadioCompile(new QGroupBox(this)),
      compression_group(new QButtonGroup(this)), btnCompile(new QPushButton(this)),
      btnCancelCompile(new QPushButton(this)), LumXPLabel10(new TLumXPLabel(QString(), this)) {
  LabelOut->setObjectName("LabelOut");
  BindUiText(LabelOut, "text", "eBook file:");
  LabelOut->setBuddy(Edit_out);
  NameFromTable(Edit_out, "OutFile");
  BindUiText(Edit_out, "accessibleName", "eBook file");
  BindUiText(Edit_out, "placeholderText", "Where the eBook program is written");
  FlatButton1->setObjectName("FlatButton1");
  BindUiText(FlatButton1, "accessibleName", "Choose the eBook file");
  BindUiText(FlatButton1, "toolTip", "Choose the eBook file");

  LabelTarget->setObjectName("LabelTarget");
  BindUiText(LabelTarget, "text", "Reader for:");
  LabelTarget->setBuddy(ComboTarget);
  ComboTarget->setObjectName("ComboTarget");
  BindUiText(ComboTarget, "accessibleName", "Reader for");
  ComboTarget->addItems({QString(), QString(), QString(), QString()});

  RadioCompile->setObjectName("RadioCompile");
  auto* radios = new QVBoxLayout(RadioCompile);
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(RadioCompile);
    radio->setObjectName(QString("RadioCompile%1").arg(i));
    RadioCompileItems[static_cast<std::size_t>(i)] = radio;
    compression_group->addButton(radio, i);
    radios->addWidget(radio);
  }
  RadioCompileItems[3]->setChecked(true);

  btnCompile->setObjectName("btnCompile");
  btnCompile->setDefault(true);
  btnCancelCompile->setObjectName("btnCancelCompile");
  BindUiText(btnCancelCompile, "text", "Cancel");
  BindUiText(btnCancelCompile, "accessibleName", "Cancel the compile");
  btnCancelCompile->hide();
  LumXPLabel10->setObjectName("LumXPLabel10");
  BindUiText(LumXPLabel10, "accessibleName", "Run the eBook");
  LumXPLabel10->hide();

  auto* out_row = new QHBoxLayout;
  out_row->addWidget(LabelOut);
  out_row->addWidget(Edit_out, 1);
  out_row->addWidget(FlatButton1);
  auto* target_row = new QHBoxLayout;
  target_row->addWidget(LabelTarget);
  target_row->addWidget(ComboTarget);
  target_row->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCompile);
  buttons->addWidget(btnCancelCompile);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(out_row);
  layout->addLayout(target_row);
  layout->addWidget(RadioCompile);
  layout->addLayout(buttons);
  layout->addWidget(LumXPLabel10);
  layout->addStretch(1);

  connect(FlatButton1, &QToolButton::clicked, this, [this] { Guarded(this, [this] { FlatButton1Click(); }); });
  // Another output file: the link of the last compile no longer belongs.
  connect(Edit_out, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!written_.isEmpty() && QFileInfo(text).absoluteFilePath() != written_) HideRunLink();
  });
  connect(Edit_out, &QLineEdit::textEdited, this, [this](const QString& text) {
    Guarded(this, [&] {
      project().settings.OutFile = ToRecord(text);
      emit projectChanged();
    });
  });
  connect(compression_group, &QButtonGroup::idClicked, this, [this](int id) {
    project().settings.Compression = static_cast<PageCompression>(id);
    emit projectChanged();
  });
  connect(btnCompile, &QPushButton::clicked, this, [this] { Guarded(this, [this] { CompileBook(); }); });
  connect(btnCancelCompile, &QPushButton::clicked, this, &CompilePage::CancelWork);
  connect(LumXPLabel10, &TLumXPLabel::clicked, this, [this] { Guarded(this, [this] { LumXPLabel10Click(); }); });
  ApplyTexts(InterfaceTexts::English());
}

CompilePage::~CompilePage() { CancelWork(); }

void CompilePage::ApplyTexts(const InterfaceTexts& texts) {
  const auto& s = texts.strings;
  RadioCompile->setTitle(FromUtf8(s.compression));
  RadioCompile->setAccessibleName(FromUtf8(s.compression));
  for (std::size_t i = 0; i < RadioCompileItems.size(); ++i)
    RadioCompileItems[i]->setText(FromUtf8(s.compression_items[i]));
  btnCompile->setText(FromUtf8(s.compile_button));
  btnCompile->setAccessibleName(FromUtf8(s.compile_button));
  ComboTarget->setItemText(0, UiText("This machine (Linux)"));
  ComboTarget->setItemText(1, UiText("Windows (32-bit)"));
  ComboTarget->setItemText(2, UiText("EPUB 3 (e-readers)"));
  ComboTarget->setItemText(3, UiText("Web folder"));
}

void CompilePage::ShowProject() {
  const TProjectSettings& s = project().settings;
  Edit_out->setText(FromRecord(s.OutFile));
  if (QAbstractButton* b = compression_group->button(static_cast<int>(s.Compression))) b->setChecked(true);
  // The project was reset (also before an open): the link of the last
  // compile goes.
  HideRunLink();
}

void CompilePage::HideRunLink() {
  written_.clear();
  LumXPLabel10->hide();
}

QString CompilePage::SuggestedOutFile() {
  // The one rule of every front end: the book's title beside the source
  // folder.
  const std::string_view extension = ForWindows() ? ".exe" : ForEpub() ? ".epub" : ForWeb() ? "-web" : "";
  return QDir::toNativeSeparators(FromRecord(BookOutputPath(project(), extension)));
}

void CompilePage::SuggestOutFile() {
  if (!project().settings.OutFile.empty()) return;
  const QString suggested = SuggestedOutFile();
  if (suggested.isEmpty()) return;
  Guarded(this, [&] {
    project().settings.OutFile = ToRecord(suggested);
    Edit_out->setText(suggested);
    emit projectChanged();
  });
}

void CompilePage::FlatButton1Click() {
  const QString path =
      ForWeb()       ? FileDialogs::Folder(this, UiText("Web book folder"), Edit_out->text())
      : ForEpub()    ? FileDialogs::SaveFile(this, UiText("Save eBook As"), Edit_out->text(), kEpubOutputFilter, "epub")
      : ForWindows() ? FileDialogs::SaveFile(this, UiText("Save eBook As"), Edit_out->text(), kWindowsOutputFilter, "exe")
                     : FileDialogs::SaveFile(this, UiText("Save eBook As"), Edit_out->text(), kOutputFilter, QString());
  if (path.isEmpty()) return;
  Edit_out->setText(QFileInfo(path).absoluteFilePath());
  project().settings.OutFile = ToRecord(Edit_out->text());
  emit projectChanged();
}

void CompilePage::CompileBook() {
  if (Compiling()) return;
  const InterfaceTexts& texts = form().texts();
  if (Edit_out->text().isEmpty()) {
    MessageBox::Show(this, QMessageBox::Warning, FromUtf8(kApplicationCaption), FromUtf8(texts.cannot_create_output));
    return;
  }
  // A Windows eBook typed without extension takes ".exe", as the save
  // dialog gives it.
  QString out = QFileInfo(Edit_out->text()).absoluteFilePath();
  if (ForWindows() && QFileInfo(out).suffix().isEmpty()) out += ".exe";
  if (ForEpub() && QFileInfo(out).suffix().isEmpty()) out += ".epub";
  if (out != Edit_out->text()) Edit_out->setText(out);
  project().settings.OutFile = ToRecord(out);
  // The link is for the file this compile writes, once it has.
  HideRunLink();
  if (ForEpub()) {
    ExportEpubBook(out);
    return;
  }
  if (ForWeb()) {
    ExportWebBook(out);
    return;
  }
  // Contents pages that are not in the book would show an error in the
  // reader: the author decides.
  if (const std::vector<std::string> missing = MissingContentsPages(project());
      !missing.empty() && QFileInfo(FromRecord(project().settings.FilePath)).isDir()) {
    QStringList names;
    for (std::size_t i = 0; i < missing.size() && i < 10; ++i) names << FromRecord(missing[i]);
    if (missing.size() > 10) names << QString("+%1").arg(missing.size() - 10);
    const auto answer = MessageBox::Ask(
        this, FromUtf8(kApplicationCaption),
        UiText("Pages of the contents that are not in the book: %1. Compile without them?").arg(names.join(", ")),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
  }

  CompileOptions options;
  const std::string_view resource = ForWindows() ? kWindowsRuntimeResource : kReaderRuntimeResource;
  options.runtime.image = ExeResource(resource);
  options.runtime.icon_offset = IconImageOffset(resource);
  if (ForWindows()) options.runtime.max_book_size = kWindowsMaxBookSize;
  // The reader speaks the project's language, else the interface's.
  const std::string& language = project().settings.Language;
  options.language_file = language.empty() ? form().LanguageFile()
                                           : FindLanguageFile(form().environment().tool_folder, language);
  for (const ThemeListEntry& theme : ListThemes(form().environment().tool_folder))
    options.theme_paths.push_back(theme.folder);
  options.cannot_create_output_text = texts.cannot_create_output;
  options.run_text = EncodeFromUtf8Lossy(texts.run, RecordCodePage());

  options.progress = StartWork();
  options.cancel = cancel_.get();

  std::shared_ptr<Project> copy = CopyProject(project());
  RunInBackground<CompileResult>(
      this,
      [copy, options = std::move(options), cancel = cancel_] { return bookloom::CompileBook(*copy, options); },
      [this, out](CompileResult result, std::exception_ptr error) {
        EndWork();
        if (!error) {
          ShowWritten(out, FromRecord(result.run_text));
          return;
        }
        emit compileFinished(false);
        try {
          std::rethrow_exception(error);
        } catch (const CompileCancelled&) {
          form().ReportStatus(UiText("The compile was cancelled"));
        } catch (const std::exception& e) {
          form().ReportStatus(UiText("The compile failed"));
          ShowError(this, e);
        }
      });
}

// The same project as an EPUB 3 book, on a worker thread like a compile.
void CompilePage::ExportEpubBook(const QString& out) {
  EpubExportOptions options;
  options.output_path = ToRecord(out);
  const std::function<void(int, int)> progress = StartWork();
  options.progress = [progress](std::size_t done, std::size_t total) {
    progress(static_cast<int>(done), static_cast<int>(total));
  };
  options.cancel = cancel_.get();
  std::shared_ptr<Project> copy = CopyProject(project());
  RunExport([copy, options = std::move(options)] { ExportEpub(*copy, options); }, out,
            UiText("Open %1").arg(QFileInfo(out).fileName()));
}

// The same project as a static web book in the folder out, on a worker
// thread like a compile. A folder of other files is replaced only when the
// author says so.
void CompilePage::ExportWebBook(const QString& out) {
  WebExportOptions options;
  options.output_dir = ToRecord(out);
  if (WebFolderNeedsForce(options.output_dir)) {
    const auto answer = MessageBox::Ask(
        this, FromUtf8(kApplicationCaption),
        UiText("The folder %1 holds other files. Replace them by the web book?").arg(QDir::toNativeSeparators(out)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    options.force = true;
  }
  const std::string& language = project().settings.Language;
  options.language_file = language.empty() ? form().LanguageFile()
                                           : FindLanguageFile(form().environment().tool_folder, language);
  for (const ThemeListEntry& theme : ListThemes(form().environment().tool_folder))
    options.theme_paths.push_back(theme.folder);
  const std::function<void(int, int)> progress = StartWork();
  options.progress = [progress](std::size_t done, std::size_t total) {
    progress(static_cast<int>(done), static_cast<int>(total));
  };
  options.cancel = cancel_.get();
  std::shared_ptr<Project> copy = CopyProject(project());
  RunExport([copy, options = std::move(options)] { ExportWeb(*copy, options); }, QDir(out).filePath("index.html"),
            UiText("Open %1").arg("index.html"));
}

// Runs an export on a worker thread; when it ends, shows the link to opened
// or the error (nothing when the author cancelled).
void CompilePage::RunExport(std::function<void()> work, const QString& opened, const QString& link) {
  struct Done {};
  // The worker keeps the cancel flag its options point to.
  RunInBackground<Done>(
      this, [work = std::move(work), cancel = cancel_] {
        work();
        return Done{};
      },
      [this, opened, link](Done, std::exception_ptr error) {
        const bool cancelled = cancel_ && cancel_->load();
        EndWork();
        if (!error) {
          ShowWritten(opened, link);
          return;
        }
        emit compileFinished(false);
        if (cancelled) return;
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          ShowError(this, e);
        }
      });
}

std::function<void(int, int)> CompilePage::StartWork() {
  form().ShowProgress(0, 100);
  auto relay = ProgressRelay<std::pair<int, int>>::Create(
      this, [this](const std::pair<int, int>& p) { form().ShowProgress(p.first, p.second); });
  flush_progress_ = [relay] { relay->Flush(); };
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  SetCompiling(true);
  return [relay](int position, int maximum) { relay->Post({position, maximum}); };
}

void CompilePage::EndWork() {
  if (flush_progress_) flush_progress_();
  flush_progress_ = nullptr;
  cancel_.reset();
  SetCompiling(false);
  form().ClearProgress();
}

void CompilePage::ShowWritten(const QString& out, const QString& link_text) {
  written_ = out;
  LumXPLabel10->setText(link_text);
  LumXPLabel10->show();
  form().ReportStatus(UiText("Compiled %1").arg(QDir::toNativeSeparators(out)));
  emit compileFinished(true);
}

void CompilePage::CancelWork() {
  if (cancel_) *cancel_ = true;
}

void CompilePage::SetCompiling(bool compiling) {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit_out, FlatButton1, ComboTarget, RadioCompile, btnCompile})
    w->setEnabled(!compiling);
  btnCancelCompile->setVisible(compiling);
  if (compiling) btnCancelCompile->setFocus();
  emit busyChanged(compiling);
}

void CompilePage::LumXPLabel10Click() {
  if (written_.isEmpty()) return;
  const QString full = written_;
  if (!QFileInfo(full).isFile()) {
    HideRunLink();
    MessageBox::Show(this, QMessageBox::Warning, FromUtf8(kApplicationCaption),
                     UiMessage("The eBook %1 is no longer there.").arg(QDir::toNativeSeparators(full)));
    return;
  }
  // This machine's eBook runs itself; a Windows one goes to the desktop's
  // opener for ".exe" files.
  if (QFileInfo(full).suffix().compare("exe", Qt::CaseInsensitive) == 0 ||
      QFileInfo(full).suffix().compare("epub", Qt::CaseInsensitive) == 0 ||
      QFileInfo(full).suffix().compare("html", Qt::CaseInsensitive) == 0)
    QDesktopServices::openUrl(QUrl::fromLocalFile(full));
  else
    QProcess::startDetached(full, {});
}

}  // namespace bookloom::studio
