#include "studio/shell/main_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QUndoStack>
#include <QUrl>

#include "core/import/book_import.h"
#include "core/appearance/toolbar_commands.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/profile_ini.h"
#include "core/platform/stream.h"
#include "core/shell/project_file.h"
#include "core/shell/project_reset.h"
#include "core/shell/settings_text.h"
#include "core/shell/settings_keys.h"
#include "studio/appearance/about_page.h"
#include "studio/appearance/option_page.h"
#include "studio/appearance/skin_page.h"
#include "studio/appearance/splash_page.h"
#include "studio/appearance/toolbar2_page.h"
#include "studio/appearance/toolbar_page.h"
#include "studio/compiler/compile_page.h"
#include "studio/contents/contents_dialogs.h"
#include "studio/contents/contents_page.h"
#include "studio/shell/tool_windows.h"
#include "studio/widgets/centre_on_screen.h"
#include "studio/sources/folder_page.h"
#include "studio/widgets/background_task.h"
#include "studio/widgets/error_display.h"
#include "studio/widgets/file_dialogs.h"
#include "studio/widgets/flat_widgets.h"
#include "studio/widgets/message_box.h"
#include "studio/widgets/qt_text.h"
#include "studio/widgets/side_task_bar.h"
#include "studio/widgets/tab_order.h"
#include "studio/widgets/ui_text.h"

namespace bookloom::studio {

namespace {

constexpr char kProjectFilter[] = "eBook Project (*.ebj)|*.ebj";
constexpr char kImportFilter[] = "EPUB book or compiled help (*.epub, *.chm)|*.epub;*.chm";
constexpr char kLanguageKey[] = "Language";
// The file name of the language chosen last ("" for the built-in English);
// it tells apart files that share a code page, and English from them.
constexpr char kLanguageFileKey[] = "LanguageFile";
constexpr char kRecentKey[] = "RecentProjects";
constexpr char kGeometryKey[] = "MainWindow/Geometry";
constexpr char kStateKey[] = "MainWindow/State";
constexpr char kSplitterKey[] = "MainWindow/Splitter";
constexpr char kContentsSplitterKey[] = "MainWindow/ContentsSplitter";
constexpr int kRecentCount = 8;

// The page of each action tag, in tag order; tag 8 has none.
constexpr const char* kPageNames[] = {"Folder",   "Contents", "Splash", "About",  "toolbar",
                                      "toolbar2", "option",   "skin",   nullptr, "compile"};

// The name of the user manual eBook in the tool folder.
constexpr char kManualName[] = "Manual";

QString Caption() { return FromUtf8(kApplicationCaption); }

}  // namespace

QString PageNameForTag(int tag) {
  if (tag < 0 || tag >= static_cast<int>(std::size(kPageNames)) || kPageNames[tag] == nullptr) return {};
  return kPageNames[tag];
}

TMainForm::TMainForm(StudioEnvironment environment, QWidget* parent)
    : QMainWindow(parent), environment_(std::move(environment)) {
  setObjectName("MainForm");
  setAccessibleName("Bookloom Studio");
  EnsureStudioPictures();
  setWindowIcon(QIcon(":/studio/icon.ico"));
  if (!environment_.settings)
    environment_.settings = std::make_shared<QSettings>("Lumora77", "Bookloom Studio");

  CreatePages();
  CreateMenus();
  CreateToolBar();
  CreateSideBar();

  LumStatusBar1 = new TLumStatusBar(this);
  LumStatusBar1->setObjectName("LumStatusBar1");
  BindUiText(LumStatusBar1, "accessibleName", "Status bar");
  ProgressBar2 = LumStatusBar1->ProgressBar();
  setStatusBar(LumStatusBar1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(SideBar1);
  Splitter1->addWidget(Notebook1);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setCollapsible(1, false);
  Splitter1->setSizes({169, 561});
  setCentralWidget(Splitter1);

  FrmAbout = new TFrmAbout(this);
  // Tab goes through every page and dialog in the order of its layout.
  for (int i = 0; i < Notebook1->count(); ++i) TabOrderFollowsLayout(Notebook1->widget(i));
  TabOrderFollowsLayout(contents_page->FrmProp);
  TabOrderFollowsLayout(contents_page->FrmPop);

  BuildLanguageMenu();
  ApplyTexts();
  SetErrorTranslator([this](const Error& error) { return TranslateError(error); });
  UpdateCaption();

  // The language number remembered from the last run; -1 before the first.
  const QVariant remembered = environment_.settings->value(kLanguageKey);
  bool ok = false;
  const int number = remembered.toInt(&ok);
  CurrentCodepage = remembered.isValid() && ok ? number : -1;
  if (environment_.settings->contains(kLanguageFileKey))
    remembered_language_file_ = environment_.settings->value(kLanguageFileKey).toString();

  resize(730, 607);
  const QByteArray geometry = environment_.settings->value(kGeometryKey).toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  else CentreOnScreen(*this);
  restoreState(environment_.settings->value(kStateKey).toByteArray());
  const QByteArray split = environment_.settings->value(kSplitterKey).toByteArray();
  if (!split.isEmpty()) Splitter1->restoreState(split);
  const QByteArray contents_split = environment_.settings->value(kContentsSplitterKey).toByteArray();
  if (!contents_split.isEmpty()) contents_page->SplitterContents->restoreState(contents_split);
  UpdateRecentMenu();
}

TMainForm::~TMainForm() {
  // The pages go before the window's own members: nothing of theirs may
  // call back into it meanwhile.
  disconnect(contents_page->UndoStack(), nullptr, this, nullptr);
  disconnect(Notebook1, nullptr, this, nullptr);
  SetErrorTranslator(nullptr);
  environment_.settings->setValue(kLanguageKey, CurrentCodepage);
  environment_.settings->setValue(kLanguageFileKey,
                                  CurrentLanguageFile.empty() ? QString() : FromRecord(LocalFileNamePart(CurrentLanguageFile)));
  environment_.settings->setValue(kGeometryKey, saveGeometry());
  environment_.settings->setValue(kSplitterKey, Splitter1->saveState());
  environment_.settings->setValue(kContentsSplitterKey, contents_page->SplitterContents->saveState());
  environment_.settings->sync();
}

// ---- construction ---------------------------------------------------------

void TMainForm::CreatePages() {
  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName("Notebook1");
  BindUiText(Notebook1, "accessibleName", "Pages");
  folder_page = new FolderPage(project_, Notebook1);
  folder_page->setObjectName("Folder");
  contents_page = new ContentsPage(project_, Notebook1);
  contents_page->setObjectName("Contents");
  pages = {new SplashPage(*this, Notebook1),   new AboutPage(*this, Notebook1),
           new ToolbarPage(*this, Notebook1),  new Toolbar2Page(*this, Notebook1),
           new OptionPage(*this, Notebook1),   new SkinPage(*this, Notebook1),
           new CompilePage(*this, Notebook1)};
  folder_page->setAccessibleName("Folder");
  contents_page->setAccessibleName("Contents");
  Notebook1->addWidget(folder_page);
  Notebook1->addWidget(contents_page);
  for (ProjectPage* page : pages) {
    Notebook1->addWidget(page);
    connect(page, &ProjectPage::busyChanged, this, [this](bool busy) { SetBusy(busy); });
    connect(page, &ProjectPage::projectChanged, this, &TMainForm::UpdateModified);
  }
  connect(folder_page, &FolderPage::projectChanged, this, [this] {
    // A new project's output file follows its source folder once chosen.
    if (auto* compile = findChild<CompilePage*>("compile")) compile->SuggestOutFile();
    UpdateModified();
  });
  connect(contents_page, &ContentsPage::contentsChanged, this, &TMainForm::UpdateModified);
  // Undo and Redo belong to the contents: they act only while its page is on
  // show, so that Ctrl+Z on another page never changes the tree unseen.
  connect(Notebook1, &QStackedWidget::currentChanged, this, &TMainForm::UpdateUndoActions);

  connect(folder_page, &FolderPage::rootShellTree, contents_page, &ContentsPage::RootShellTree);
  connect(folder_page, &FolderPage::folderTextChanged, contents_page, &ContentsPage::SetSourceFolderText);
  connect(folder_page, &FolderPage::statusText, this, &TMainForm::ShowStep);
  // What one page changes that another shows.
  auto* about = findChild<AboutPage*>();
  connect(findChild<SplashPage*>(), &SplashPage::splashShownChanged, about, &AboutPage::chkUseSplash1Click);
  connect(findChild<ToolbarPage*>(), &ToolbarPage::logoHeightChanged, findChild<Toolbar2Page*>(),
          &Toolbar2Page::ShowLogoSize);
  connect(folder_page, &FolderPage::scanningChanged, this, [this](bool scanning) { SetBusy(scanning); });
  connect(contents_page, &ContentsPage::busyChanged, this, [this](bool busy) { SetBusy(busy); });
}

void TMainForm::CreateMenus() {
  MenuBar1 = menuBar();
  MenuBar1->setObjectName("MenuBar1");
  BindUiText(MenuBar1, "accessibleName", "Main menu");

  auto action = [this](QMenu* menu, const char* name, QKeySequence key, auto slot) {
    auto* a = menu->addAction(QString());
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, slot] { Guarded(this, [this, slot] { (this->*slot)(); }); });
    return a;
  };

  M_File = MenuBar1->addMenu(QString());
  M_File->setObjectName("M_File");
  M_New = action(M_File, "M_New", QKeySequence::New, &TMainForm::M_CloseClick);
  M_Open = action(M_File, "M_Open", QKeySequence::Open, &TMainForm::M_OpenClick);
  M_Import = action(M_File, "M_Import", QKeySequence(), &TMainForm::M_ImportClick);
  M_Recent = M_File->addMenu(QString());
  M_Recent->setObjectName("M_Recent");
  M_Save = action(M_File, "M_Save", QKeySequence::Save, &TMainForm::M_SaveClick);
  M_SaveAs = action(M_File, "M_SaveAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TMainForm::M_SaveAsClick);
  M_File->addSeparator();
  M_Close = action(M_File, "M_Close", QKeySequence::Close, &TMainForm::M_CloseClick);
  M_File->addSeparator();
  M_Exit = M_File->addAction(QString());
  M_Exit->setObjectName("M_Exit");
  M_Exit->setShortcut(QKeySequence::Quit);
  connect(M_Exit, &QAction::triggered, this, &QWidget::close);

  M_Edit = MenuBar1->addMenu(QString());
  M_Edit->setObjectName("M_Edit");
  // Undo and Redo of the contents, with captions of the interface language
  // and the edit they would undo or redo as tooltip.
  QUndoStack* undo = contents_page->UndoStack();
  M_Undo = M_Edit->addAction(QString());
  M_Undo->setObjectName("M_Undo");
  M_Undo->setShortcut(QKeySequence::Undo);
  connect(M_Undo, &QAction::triggered, undo, &QUndoStack::undo);
  connect(undo, &QUndoStack::canUndoChanged, this, &TMainForm::UpdateUndoActions);
  // Each edit of the contents, its undo and its redo are told by name.
  connect(undo, &QUndoStack::indexChanged, this, [this, undo, last = std::make_shared<int>(0)](int index) {
    const bool undone = index < *last;
    *last = index;
    const QUndoCommand* command = undo->command(undone ? index : index - 1);
    if (command == nullptr) return;
    ReportStatus(undone ? UiText("Undone: %1").arg(command->text()) : command->text());
  });
  connect(undo, &QUndoStack::undoTextChanged, M_Undo, &QAction::setToolTip);
  M_Redo = M_Edit->addAction(QString());
  M_Redo->setObjectName("M_Redo");
  M_Redo->setShortcut(QKeySequence::Redo);
  connect(M_Redo, &QAction::triggered, undo, &QUndoStack::redo);
  connect(undo, &QUndoStack::canRedoChanged, this, &TMainForm::UpdateUndoActions);
  UpdateUndoActions();
  connect(undo, &QUndoStack::redoTextChanged, M_Redo, &QAction::setToolTip);

  M_Help = MenuBar1->addMenu(QString());
  M_Help->setObjectName("M_Help");
  M_UserManual = action(M_Help, "M_UserManual", QKeySequence::HelpContents, &TMainForm::M_UserManualClick);
  M_Help->addSeparator();
  M_Homepage = M_Help->addAction(QString());
  M_Homepage->setObjectName("M_Homepage");
  connect(M_Homepage, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(FromUtf8(kMakerWebAddress))); });
  M_Help->addSeparator();
  M_About = action(M_Help, "M_About", QKeySequence(), &TMainForm::M_AboutClick);
}

void TMainForm::CreateToolBar() {
  ToolBar2 = addToolBar(QString());
  ToolBar2->setObjectName("ToolBar2");
  BindUiText(ToolBar2, "accessibleName", "Tool bar");
  ToolBar2->setMovable(false);
  ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar2->setIconSize(QSize(20, 20));

  auto button = [this](const char* name, QStyle::StandardPixmap icon) {
    auto* a = ToolBar2->addAction(style()->standardIcon(icon), QString());
    a->setObjectName(name);
    if (QWidget* w = ToolBar2->widgetForAction(a)) {
      w->setObjectName(QString(name) + "Button");
      w->setMinimumSize(55, 36);
    }
    return a;
  };
  btnNew = button("btnNew", QStyle::SP_FileIcon);
  BtnOpen = button("BtnOpen", QStyle::SP_DialogOpenButton);
  btnSave = button("btnSave", QStyle::SP_DialogSaveButton);
  ToolBar2->addSeparator();
  btnCompile = button("btnCompile", QStyle::SP_MediaPlay);
  ToolBar2->addSeparator();
  btnAbout = button("btnAbout", QStyle::SP_MessageBoxInformation);
  ToolBar2->addSeparator();

  connect(btnNew, &QAction::triggered, M_New, &QAction::trigger);
  connect(BtnOpen, &QAction::triggered, M_Open, &QAction::trigger);
  connect(btnSave, &QAction::triggered, M_Save, &QAction::trigger);
  // The tool button only shows the compile page; it does not compile.
  connect(btnCompile, &QAction::triggered, this, [this] { ShowPage(9); });
  connect(btnAbout, &QAction::triggered, M_About, &QAction::trigger);

  PopLanguage = new QMenu(this);
  PopLanguage->setObjectName("PopLanguage");
  btnLanguage = new QToolButton(ToolBar2);
  btnLanguage->setObjectName("btnLanguage");
  btnLanguage->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
  btnLanguage->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnLanguage->setPopupMode(QToolButton::InstantPopup);
  btnLanguage->setMenu(PopLanguage);
  btnLanguage->setMinimumSize(55, 36);
  btnLanguage->setAutoRaise(true);
  ToolBar2->addWidget(btnLanguage);
}

void TMainForm::CreateSideBar() {
  SideBar1 = new TSideTaskBar(this);
  SideBar1->setObjectName("SideBar1");
  BindUiText(SideBar1, "accessibleName", "Side bar");
  SideBar1->setMinimumWidth(140);
  struct Item {
    int group;
    int tag;
    const char* name;
  };
  static constexpr Item kItems[] = {
      {0, 0, "ActionFiles"},    {0, 1, "ActionContents"}, {0, 2, "ActionSplash"},
      {0, 3, "ActionAbout"},    {1, 4, "ActionToolbar1"}, {1, 5, "ActionToolbar2"},
      {1, 6, "ActionOptions"},  {1, 7, "ActionSkin"},     {2, 9, "ActionCompile"},
  };
  SideBar1->AddGroup(QString(), "GroupFiles");
  SideBar1->AddGroup(QString(), "GroupInterface");
  SideBar1->AddGroup(QString(), "GroupCompile");
  auto* exclusive = new QActionGroup(this);
  for (const Item& item : kItems) {
    auto* a = new QAction(this);
    a->setObjectName(item.name);
    a->setData(item.tag);
    a->setCheckable(true);
    exclusive->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { ShowPage(a->data().toInt()); });
    SideBar1->AddAction(item.group, a);
    side_actions.push_back(a);
  }
  side_actions.front()->setChecked(true);
}

void TMainForm::BuildLanguageMenu() {
  languages_ = ListLanguages(LanguageFolder(environment_.tool_folder));
  PopLanguage->clear();
  auto* group = new QActionGroup(PopLanguage);
  auto* english = PopLanguage->addAction("English");
  english->setObjectName("LanguageEnglish");
  english->setCheckable(true);
  english->setData(-1);
  group->addAction(english);
  connect(english, &QAction::triggered, this, [this] { Guarded(this, [this] { LanguageClick(-1); }); });
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    auto* a = PopLanguage->addAction(FromUtf8(languages_[i].caption_utf8));
    a->setObjectName("Language" + QString::number(i));
    a->setCheckable(true);
    a->setData(static_cast<int>(i));
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { Guarded(this, [this, i] { LanguageClick(static_cast<int>(i)); }); });
  }
}

// ---- texts ------------------------------------------------------------------

void TMainForm::ApplyTexts() {
  SetUiTexts(texts_);
  RefreshUiTexts();
  const auto& m = texts_.menu;
  const auto& s = texts_.strings;
  M_File->setTitle(FromUtf8(m.file));
  M_New->setText(FromUtf8(m.new_project));
  M_Open->setText(FromUtf8(m.open));
  M_Import->setText(UiText("&Import Book..."));
  M_Save->setText(FromUtf8(m.save));
  M_SaveAs->setText(FromUtf8(m.save_as));
  M_Close->setText(FromUtf8(m.close));
  M_Exit->setText(FromUtf8(m.exit));
  M_Help->setTitle(FromUtf8(m.help));
  M_UserManual->setText(FromUtf8(m.user_manual));
  M_Homepage->setText(FromUtf8(m.homepage));
  M_About->setText(FromUtf8(m.about));
  M_Edit->setTitle(FromUtf8(m.edit));
  M_Undo->setText(FromUtf8(m.undo));
  M_Redo->setText(FromUtf8(m.redo));
  M_Recent->setTitle(FromUtf8(m.open_recent));

  btnNew->setText(FromUtf8(s.tool_new));
  BtnOpen->setText(FromUtf8(s.tool_open));
  btnSave->setText(FromUtf8(s.tool_save));
  btnCompile->setText(FromUtf8(s.tool_compile));
  btnAbout->setText(FromUtf8(s.tool_about));
  btnLanguage->setText(FromUtf8(s.language_button));
  btnLanguage->setAccessibleName(FromUtf8(s.language_button));

  SideBar1->SetGroupCaption(0, FromUtf8(s.bar_files));
  SideBar1->SetGroupCaption(1, FromUtf8(s.bar_interface));
  SideBar1->SetGroupCaption(2, FromUtf8(s.bar_compile));
  const std::string* captions[] = {&s.bar_files,    &s.bar_contents, &s.bar_splash,
                                   &s.bar_about,    &s.bar_toolbar1, &s.bar_toolbar2,
                                   &s.bar_options,  &s.bar_skin,     &s.bar_compile};
  for (std::size_t i = 0; i < side_actions.size(); ++i) {
    side_actions[i]->setText(FromUtf8(*captions[i]));
    // Each page is named as the side bar item that shows it.
    const QString page = PageNameForTag(side_actions[i]->data().toInt());
    for (int p = 0; p < Notebook1->count(); ++p)
      if (Notebook1->widget(p)->objectName().compare(page, Qt::CaseInsensitive) == 0)
        Notebook1->widget(p)->setAccessibleName(side_actions[i]->text().remove('&'));
  }

  folder_page->ApplyTexts(texts_);
  contents_page->ApplyTexts(texts_);
  for (ProjectPage* page : pages) page->ApplyTexts(texts_);
}

void TMainForm::LanguageClick(int index) {
  // The language also sets the toolbar labels of the project; a project
  // without changes stays without them.
  const bool was_modified = IsModified();
  InterfaceTexts texts = InterfaceTexts::English();
  if (index >= 0 && index < static_cast<int>(languages_.size())) {
    // A file that vanished since start-up leaves the texts as they are but
    // still becomes the current language.
    const LanguageEntry& entry = languages_[static_cast<std::size_t>(index)];
    if (!ApplyLanguage(entry.path, texts)) texts = texts_;
    CurrentCodepage = entry.codepage;
    CurrentLanguageFile = entry.path;
  } else {
    // English is the built-in interface; its number is the Western code page.
    CurrentCodepage = kDefaultLanguageCodepage;
    CurrentLanguageFile.clear();
  }
  texts_ = std::move(texts);
  for (QAction* a : PopLanguage->actions()) a->setChecked(a->data().toInt() == index);
  ApplyTexts();
  if (!was_modified) MarkSaved();
}

QString TMainForm::TranslateError(const Error& error) const {
  if (CurrentLanguageFile.empty()) return {};
  const std::string translated = LookupText(ProfileIni(CurrentLanguageFile), "DLG", error.pattern());
  if (translated == error.pattern()) return {};
  QString text = FromUtf8(LanguageTextToUtf8(translated, CurrentCodepage));
  if (error.argument()) {
    static const QRegularExpression placeholder("%[sd]");
    const QRegularExpressionMatch match = placeholder.match(text);
    if (match.hasMatch()) text.replace(match.capturedStart(), 2, FromRecord(*error.argument()));
  }
  return text;
}

void TMainForm::ChooseStartupLanguage() {
  // The language chosen last, by its file: English stays English, and of two
  // files that share a code page the one chosen comes back.
  if (remembered_language_file_ && CurrentCodepage != -1) {
    if (remembered_language_file_->isEmpty()) {
      LanguageClick(-1);
      KeepSavedLabelsOfStartProject();
      return;
    }
    for (std::size_t i = 0; i < languages_.size(); ++i) {
      if (FromRecord(LocalFileNamePart(languages_[i].path)).compare(*remembered_language_file_, Qt::CaseInsensitive) == 0) {
        LanguageClick(static_cast<int>(i));
        KeepSavedLabelsOfStartProject();
        return;
      }
    }
  }
  // On the very first start a language file is taken only when it is the
  // locale's language, not merely one sharing its code page.
  const bool first_start = CurrentCodepage == -1;
  if (first_start) CurrentCodepage = StartupCodepage(std::nullopt);
  const auto chosen = first_start ? ChooseFirstStartLanguage(languages_, CurrentCodepage, LocaleLanguage())
                                  : bookloom::ChooseStartupLanguage(languages_, CurrentCodepage);
  if (chosen) LanguageClick(static_cast<int>(*chosen));
  else
    for (QAction* a : PopLanguage->actions()) a->setChecked(a->data().toInt() == -1);
  KeepSavedLabelsOfStartProject();
}

void TMainForm::KeepSavedLabelsOfStartProject() {
  // The language applied at start-up sets the toolbar labels as a switch
  // does; the new project keeps the labels saved as defaults.
  if (IsModified() || !project_.ProjectFileName.empty()) return;
  TakeNewProjectLabels();
  ShowProject();
  MarkSaved();
}

// ---- pages ------------------------------------------------------------------

void TMainForm::ShowPage(int tag) {
  const QString name = PageNameForTag(tag);
  if (name.isEmpty()) return;
  ShowPageByName(name);
}

bool TMainForm::ShowPageByName(const QString& name) {
  for (int i = 0; i < Notebook1->count(); ++i) {
    QWidget* page = Notebook1->widget(i);
    if (page->objectName().compare(name, Qt::CaseInsensitive) != 0) continue;
    Notebook1->setCurrentIndex(i);
    for (QAction* a : side_actions)
      if (PageNameForTag(a->data().toInt()).compare(name, Qt::CaseInsensitive) == 0) a->setChecked(true);
    return true;
  }
  return false;
}

QString TMainForm::CurrentPageName() const {
  return Notebook1->currentWidget() ? Notebook1->currentWidget()->objectName() : QString();
}

void TMainForm::UpdateCaption() {
  // "[*]" is where the title marks unsaved changes.
  setWindowTitle(FromRecord(bookloom::UpdateCaption(project_.ProjectFileName)) + "[*]");
  UpdateModified();
}

void TMainForm::UpdateModified() { setWindowModified(IsModified()); }

// ---- projects ---------------------------------------------------------------

void TMainForm::ShowProject() {
  folder_page->ShowProject();
  contents_page->ShowContents();
  for (ProjectPage* page : pages) page->ShowProject();
  contents_page->SetSourceFolderText(folder_page->Edit_sFolder->text());
}

void TMainForm::ResetProject() {
  ShowPage(0);
  // The reset stops at a damaged default picture; what it did until then
  // is shown either way.
  struct ShowAfter {
    TMainForm& form;
    ~ShowAfter() { form.ShowReplacedProject(); }
  } show_after{*this};
  bookloom::ResetProject(project_, environment_.tool_folder);
  TakeNewProjectLabels();
}

void TMainForm::TakeNewProjectLabels() {
  const auto saved = SavedToolbarLabels(environment_.tool_folder);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    std::string& label = project_.settings.ToolbarLabels[i];
    // The reset's own text (the key) when neither has one; a label the
    // record encoding cannot hold keeps it too.
    label = saved[i] ? *saved[i] : std::string(kToolbarCommands[i].default_key);
    if (!saved[i] && !CurrentLanguageFile.empty())
      Guarded(this, [&] { label = ToRecord(FromUtf8(texts_.strings.toolbar_labels[i])); });
  }
}

void TMainForm::ShowReplacedProject() {
  ShowProject();
  // The folder view shows the source folder once there is one on disk.
  const std::string& folder = project_.settings.FilePath;
  contents_page->RootShellTree(!folder.empty() && DirectoryExists(folder) ? FromRecord(folder) : QString());
  contents_page->ShowBlankPreview();
  UpdateCaption();
  MarkSaved();
}

bool TMainForm::M_CloseClick() {
  if (busy_ > 0 || !MaybeSave()) return false;
  ResetProject();
  ReportStatus(UiText("New project"));
  return true;
}

bool TMainForm::M_OpenClick() {
  if (busy_ > 0 || !MaybeSave()) return false;
  const QString path = FileDialogs::OpenFile(this, UiText("Open Project"), QString(), kProjectFilter);
  if (path.isEmpty()) return false;
  return OpenWithoutAsking(path);
}

bool TMainForm::M_ImportClick() {
  if (busy_ > 0 || !MaybeSave()) return false;
  const QString book = FileDialogs::OpenFile(this, UiText("Import Book"), QString(), kImportFilter);
  if (book.isEmpty()) return false;
  const QString folder = FileDialogs::Folder(this, UiText("New or Empty Folder for the Book's Pages"), QString());
  if (folder.isEmpty()) return false;
  Project imported;
  ImportReport report;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    report = ImportBook(ToRecord(QFileInfo(book).absoluteFilePath()), ToRecord(QFileInfo(folder).absoluteFilePath()),
                        environment_.tool_folder, imported);
  }
  project_.settings = imported.settings;
  project_.contents.Swap(imported.contents);
  project_.source_files = imported.source_files;
  project_.about_files = imported.about_files;
  project_.pictures = imported.pictures;
  project_.ProjectFileName.clear();
  ShowPage(0);
  ShowReplacedProject();
  // Not saved yet: the title bar and the unsaved-changes question say so.
  saved_ = Fingerprint{};
  UpdateModified();
  ReportStatus(UiText("Imported %1 files of %2").arg(report.files).arg(QDir::toNativeSeparators(book)));
  return true;
}

bool TMainForm::OpenProjectFile(const QString& path) {
  if (busy_ > 0 || !MaybeSave()) return false;
  return OpenWithoutAsking(path);
}

bool TMainForm::OpenWithoutAsking(const QString& path) {
  const std::string file = ToRecord(QFileInfo(path).absoluteFilePath());
  // A file that cannot be opened leaves the open project as it was.
  std::vector<std::string> warnings;
  OpenProject(project_, file, environment_.tool_folder, &warnings);
  ShowPage(0);
  ShowReplacedProject();
  AddRecent(FromRecord(file));
  ReportStatus(UiText("Opened %1").arg(QDir::toNativeSeparators(FromRecord(file))));
  // Values the settings pages would have refused were changed: say which.
  if (!warnings.empty()) {
    QStringList lines;
    for (const std::string& warning : warnings) lines << FromRecord(warning);
    MessageBox::Show(this, QMessageBox::Warning, Caption(),
                     UiText("Some values of the project could not be taken as they stand:") + "\n\n" +
                         lines.join("\n"));
  }
  return true;
}

bool TMainForm::M_SaveClick() {
  if (busy_ > 0) return false;
  if (project_.ProjectFileName.empty()) return M_SaveAsClick();
  WriteProjectFile(project_.ProjectFileName);
  UpdateCaption();
  ReportStatus(UiText("Saved %1").arg(QDir::toNativeSeparators(FromRecord(project_.ProjectFileName))));
  return true;
}

bool TMainForm::M_SaveAsClick() {
  if (busy_ > 0) return false;
  const QString start = project_.ProjectFileName.empty() ? QString() : FromRecord(project_.ProjectFileName);
  const QString path = FileDialogs::SaveFile(this, UiText("Save Project As"), start, kProjectFilter, "ebj");
  if (path.isEmpty()) return false;
  WriteProjectFile(ToRecord(QFileInfo(path).absoluteFilePath()));
  UpdateCaption();
  AddRecent(FromRecord(project_.ProjectFileName));
  ReportStatus(UiText("Saved %1").arg(QDir::toNativeSeparators(FromRecord(project_.ProjectFileName))));
  return true;
}

void TMainForm::WriteProjectFile(const std::string& path) {
  // The worker writes a copy: the window goes on painting meanwhile, and
  // what it shows is never what the worker reads.
  std::shared_ptr<Project> copy = CopyProject(project_);
  Fingerprint written = TakeFingerprint();
  std::exception_ptr error;
  QEventLoop wait;
  SetBusy(true);
  RunInBackground<bool>(
      this,
      [copy, path] {
        SaveProject(*copy, path);
        return true;
      },
      [&](bool, std::exception_ptr e) {
        error = e;
        wait.quit();
      });
  // Input waits until the file is written, so the project stays as copied.
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  SetBusy(false);
  if (error) std::rethrow_exception(error);
  project_.ProjectFileName = copy->ProjectFileName;
  // Saving collapses the tree; the view follows, the undo history stays.
  for (std::size_t i = 0; i < project_.contents.TopLevelCount(); ++i) project_.contents.TopLevel(i)->Collapse(true);
  contents_page->RefreshTree();
  saved_ = std::move(written);
  setWindowModified(false);
}

TMainForm::Fingerprint TMainForm::TakeFingerprint() const {
  MemoryStream settings;
  WriteProjectSettings(project_.settings, settings);
  std::vector<Bytes> pictures;
  for (const std::string& slot : PictureSlots()) {
    const std::optional<Picture>& picture = *PictureSlot(project_.pictures, slot);
    pictures.push_back(picture ? picture->Data() : Bytes{});
  }
  return {std::string(settings.Data().begin(), settings.Data().end()), TakeSnapshot(project_.contents),
          project_.source_files, project_.about_files, std::move(pictures)};
}

void TMainForm::MarkSaved() {
  saved_ = TakeFingerprint();
  // The project is what was just taken: nothing to compare.
  setWindowModified(false);
}

bool TMainForm::IsModified() const {
  if (!saved_) return false;
  const Fingerprint now = TakeFingerprint();
  return now.settings != saved_->settings || !now.contents.SameNodes(saved_->contents) ||
         now.source_files != saved_->source_files || now.about_files != saved_->about_files ||
         now.pictures != saved_->pictures;
}

bool TMainForm::MaybeSave() {
  if (!IsModified()) return true;
  const QString name = project_.ProjectFileName.empty() ? UiText("Untitled")
                                                        : FromRecord(FileNamePart(project_.ProjectFileName));
  const auto answer = MessageBox::Ask(this, Caption(),
                                      UiMessage("The project \"%1\" has unsaved changes. Save them first?").arg(name),
                                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                      QMessageBox::Save);
  if (answer == QMessageBox::Discard) return true;
  if (answer != QMessageBox::Save) return false;
  bool saved = false;
  Guarded(this, [&] { saved = M_SaveClick(); });
  return saved;
}

void TMainForm::AddRecent(const QString& path) {
  QStringList recent = environment_.settings->value(kRecentKey).toStringList();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentCount) recent.removeLast();
  environment_.settings->setValue(kRecentKey, recent);
  UpdateRecentMenu();
}

void TMainForm::UpdateRecentMenu() {
  M_Recent->clear();
  const QStringList recent = environment_.settings->value(kRecentKey).toStringList();
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    auto* a = M_Recent->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    a->setToolTip(path);
    a->setStatusTip(path);
    connect(a, &QAction::triggered, this, [this, path] { Guarded(this, [&] { OpenProjectFile(path); }); });
  }
  M_Recent->setEnabled(!recent.isEmpty());
}

// ---- other commands ---------------------------------------------------------

void TMainForm::M_UserManualClick() {
  // The manual is an eBook of its own beside the tool; nothing is said when
  // it cannot be started.
  QProcess::startDetached(FromRecord(environment_.tool_folder + kManualName), {});
}

void TMainForm::M_AboutClick() {
  CentreOnScreen(*FrmAbout);
  FrmAbout->exec();
}

void TMainForm::UpdateUndoActions() {
  const bool contents_shown = Notebook1->currentWidget() == contents_page;
  M_Undo->setEnabled(contents_shown && contents_page->UndoStack()->canUndo());
  M_Redo->setEnabled(contents_shown && contents_page->UndoStack()->canRedo());
}

void TMainForm::ReportStatus(const QString& text) {
  LumStatusBar1->SetPanelText(0, text);
  LumStatusBar1->SetPanelToolTip(0, text);
}

void TMainForm::ShowStep(const QString& text) { LumStatusBar1->SetPanelText(0, text); }

void TMainForm::ShowProgress(int position, int maximum) {
  ProgressBar2->show();
  ProgressBar2->setMaximum(std::max(1, maximum));
  ProgressBar2->setValue(position);
}

void TMainForm::ClearProgress() { ProgressBar2->setValue(0); }

const std::vector<std::string>& TMainForm::ThemePaths() const {
  static const std::vector<std::string> none;
  const auto* skin = findChild<SkinPage*>();
  return skin != nullptr ? skin->ThemePaths : none;
}

void TMainForm::ReportDefaultsSaved(const std::string& folder) {
  const QString where = QDir::toNativeSeparators(FromRecord(folder));
  if (WithTrailingSeparator(folder) == WithTrailingSeparator(environment_.tool_folder))
    ReportStatus(UiText("Saved as default in %1").arg(where));
  else
    ReportStatus(UiText("The tool folder is read-only: saved as default in %1").arg(where));
}

void TMainForm::SetBusy(bool busy) {
  busy_ += busy ? 1 : -1;
  if (busy_ < 0) busy_ = 0;
  const bool idle = busy_ == 0;
  for (QAction* a : {M_New, M_Open, M_Import, M_Save, M_SaveAs, M_Close, btnNew, BtnOpen, btnSave}) a->setEnabled(idle);
  M_Recent->setEnabled(idle && !M_Recent->isEmpty());
  if (idle && close_pending_) {
    close_pending_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (busy_ > 0) {
    // A scan or a compile still runs: it is stopped, and the window closes
    // once it has ended. A build from folders is short and is waited for.
    if (folder_page->Scanning()) folder_page->btnScanFolderClick();
    for (ProjectPage* page : pages) page->CancelWork();
    close_pending_ = true;
    event->ignore();
    return;
  }
  if (!MaybeSave()) {
    event->ignore();
    return;
  }
  environment_.settings->setValue(kStateKey, saveState());
  event->accept();
}

}  // namespace bookloom::studio
