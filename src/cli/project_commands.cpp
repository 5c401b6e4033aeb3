// "bookloom project new" and "bookloom project show".
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "core/appearance/toolbar_commands.h"
#include "core/contents/folder_builder.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/tool_folder.h"
#include "core/shell/folder_project.h"
#include "core/shell/project_file.h"

namespace bookloom::cli {

namespace {

// An absolute folder path without trailing separators (the root stays "/").
std::string FolderText(const std::string& path) {
  std::string text = AbsolutePath(path);
  while (text.size() > 1 && text.back() == kNativeSeparator) text.pop_back();
  return text;
}

// Draws the folder being scanned on one line of standard error.
class ScanProgress {
 public:
  explicit ScanProgress(Io& io) : io_(io) {}
  ~ScanProgress() {
    if (drawn_) io_.err << "\r\x1b[2K" << std::flush;
  }
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;

  std::function<void(const std::string&)> Callback() {
    if (!io_.progress) return nullptr;
    return [this](const std::string& directory) {
      io_.err << "\r\x1b[2KScanning " << RecordToUtf8(directory) << std::flush;
      drawn_ = true;
    };
  }

 private:
  Io& io_;
  bool drawn_ = false;
};

}  // namespace

void NewProjectFromFolder(const std::string& source_dir, const Options& options, Io& io, Project& project) {
  FolderProjectOptions folder;
  if (const auto caption = options.Get("--caption")) {
    if (*caption == "title") folder.build.caption = CaptionChoice::kReadHtmlTitle;
    else if (*caption == "filename") folder.build.caption = CaptionChoice::kReadFilename;
    else throw UsageError("--caption must be title or filename");
  }
  if (const auto filter = options.Get("--filter")) folder.build.filter = *filter;
  if (const auto given = options.Get("--title")) {
    if (given->find_first_of("\r\n") != std::string::npos) throw UsageError("--title must be one line");
    folder.title = Utf8ToRecord(*given);
  }
  folder.source_folder = FolderText(source_dir);
  if (const auto about = options.Get("--about-dir")) folder.about_folder = FolderText(*about);

  std::vector<std::string> unreadable;
  {
    ScanProgress progress(io);
    folder.on_progress = progress.Callback();
    NewProjectFromFolder(project, folder, ToolFolder(), &unreadable);
  }
  // The book goes on without them, but the author should know what is missing.
  for (const std::string& path : unreadable)
    io.err << "warning: cannot read folder " << path << "; its files are left out\n";
}

namespace {

int ProjectNew(const Options& options, Io& io) {
  if (options.positional.size() != 2) throw UsageError("project new needs one SOURCE_DIR");
  const auto output = options.Get("-o");
  if (!output || output->empty()) throw UsageError("project new needs -o PROJECT.ebj");

  Project project;
  NewProjectFromFolder(options.positional[1], options, io, project);
  const TProjectSettings& s = project.settings;
  const std::string path = AbsolutePath(*output);
  SaveProject(project, path);

  io.out << "Saved " << path << ": " << s.FilesCount << " files, " << s.FilesSize;
  if (options.Get("--about-dir")) io.out << ", " << s.AboutCount << " about files";
  io.out << ", " << project.contents.Count() << " contents nodes\n";
  return 0;
}

// ---- show ---------------------------------------------------------------

class Printer {
 public:
  explicit Printer(std::ostream& out) : out_(out) {}

  void Heading(std::string_view text) { out_ << text << "\n"; }
  void Group(std::string_view text) { out_ << "  " << text << "\n"; }
  // One setting: its label padded to a column, then the value.
  void Row(std::string_view label, std::string_view value) {
    std::string line = "    ";
    line += label;
    line += ':';
    if (line.size() < kValueColumn) line.resize(kValueColumn, ' ');
    else line += ' ';
    out_ << line << value << "\n";
  }
  void Text(std::string_view label, std::string_view record_text) { Row(label, RecordToUtf8(record_text)); }
  void YesNo(std::string_view label, bool value) { Row(label, value ? "yes" : "no"); }
  void Number(std::string_view label, int value) { Row(label, std::to_string(value)); }
  void Size(std::string_view label, int width, int height) {
    Row(label, std::to_string(width) + " x " + std::to_string(height));
  }

 private:
  static constexpr std::size_t kValueColumn = 32;
  std::ostream& out_;
};

constexpr std::string_view kOtherCaptions[kOtherFlagCount] = {
    "Enable Context Menu", "Enable Copy",       "Enable Flat Scroll", "Enable HotTrack",
    "Show [+][-]",         "Show Contents at startup", "Show Selection",     "Auto sync"};

void PrintSettings(const TProjectSettings& s, Printer& p) {
  p.Heading("Settings");
  p.Group("Book");
  p.Text("Title", s.Title);
  p.Text("Home page", s.Homepage);
  p.Text("Default page", s.Default);
  p.Text("Output file", s.OutFile);

  p.Group("Reader window");
  p.Size("Size", s.FormWidth.Position(), s.FormHeight.Position());
  p.YesNo("Run maximized", s.MaxShow);
  p.Number("Contents width", s.ContentsWidth.Position());
  p.YesNo("Skin enabled", s.EnableSkin);
  p.Row("Skin index", s.SkinIndex < 0 ? "none" : std::to_string(s.SkinIndex));

  p.Group("Reader options");
  for (std::size_t i = 0; i < kOtherFlagCount; ++i) p.YesNo(kOtherCaptions[i], s.other[i]);

  p.Group("Toolbar");
  p.YesNo("Enabled", s.Labels[kToolbarEnabled]);
  p.YesNo("Show button labels", s.Labels[kShowButtonLabels]);
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    p.Row(kToolbarCommands[i].label,
          std::string(s.Coolbar[i] ? "shown   " : "hidden  ") + "\"" + RecordToUtf8(s.ToolbarLabels[i]) + "\"");
  }

  p.Group("Splash");
  p.YesNo("Show at startup", s.Labels[kShowSplash]);
  p.Text("Picture", s.SplashName);
  p.Row("Time", std::to_string(s.SplashTime.Position()) + " s");

  p.Group("Logo and background");
  p.YesNo("Logo visible", s.Labels[kLogoVisible]);
  p.Size("Logo size", s.logowidth.Position(), s.logoheight.Position());
  p.YesNo("Background visible", s.Labels[kBackgroundVisible]);

  p.Group("Status bar");
  p.YesNo("Visible", s.Labels[kStatusBarVisible]);
  p.Text("Text 1", s.Product);
  p.Text("Text 2", s.Copyright);

  p.Group("About dialog");
  p.Text("Start page", s.AboutURL);
  p.Size("Size", s.AboutWidth.Position(), s.AboutHeight.Position());

  p.Group("Folders");
  p.Text("Source folder", s.FilePath);
  p.Text("About folder", s.AboutPath);
}

// Nodes are indented by their level up to this one; deeper lines stay there
// and name their level.
constexpr std::size_t kMaxIndentedLevel = 32;

void PrintNode(const ContentsNode& node, std::size_t level, std::ostream& out) {
  out << std::string(2 * (std::min(level, kMaxIndentedLevel) + 1), ' ');
  if (level > kMaxIndentedLevel) out << "(level " << level << ") ";
  out << "[" << node.ImageIndex() << "] " << RecordToUtf8(node.Caption());
  if (!node.Link().empty()) out << " -> " << RecordToUtf8(node.Link());
  out << "\n";
}

void PrintList(std::string_view heading, const FileList& list, std::string_view count, std::string_view size,
               std::ostream& out) {
  out << heading << " (" << list.size() << " rows; totals " << RecordToUtf8(count) << " files, "
      << RecordToUtf8(size) << ")\n";
  for (const FileEntry& entry : list) out << "  " << RecordToUtf8(entry.RelativePath()) << "\n";
}

int ProjectShow(const Options& options, Io& io) {
  if (options.positional.size() != 2) throw UsageError("project show needs one PROJECT.ebj");
  Project project;
  const std::string path = AbsolutePath(options.positional[1]);
  OpenProject(project, path);

  std::ostream& out = io.out;
  out << "Project " << path << "\n\n";
  Printer printer(out);
  PrintSettings(project.settings, printer);

  out << "\nContents (" << project.contents.Count() << " nodes)\n";
  // One walk in tree order that carries the level along: asking each node
  // for its level would climb to the top every time.
  std::vector<std::pair<const ContentsNode*, std::size_t>> pending;
  for (std::size_t i = project.contents.TopLevelCount(); i-- > 0;) pending.emplace_back(project.contents.TopLevel(i), 0);
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    for (std::size_t i = node->ChildCount(); i-- > 0;) pending.emplace_back(node->Child(i), level + 1);
    PrintNode(*node, level, out);
  }

  const TProjectSettings& s = project.settings;
  out << "\n";
  PrintList("Source files", project.source_files, s.FilesCount, s.FilesSize, out);
  out << "\n";
  PrintList("About files", project.about_files, s.AboutCount, s.AboutSize, out);
  return 0;
}

}  // namespace

int ProjectCommand(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseOptions(args, {"-o", "--about-dir", "--title", "--caption", "--filter"});
  if (options.positional.empty()) throw UsageError("project needs a subcommand: new or show");
  const std::string& sub = options.positional[0];
  if (sub == "new") return ProjectNew(options, io);
  if (sub == "show") {
    if (!options.values.empty()) throw UsageError("project show takes no options");
    return ProjectShow(options, io);
  }
  throw UsageError("unknown project subcommand '" + sub + "'");
}

}  // namespace bookloom::cli
