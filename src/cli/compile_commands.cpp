// "bookloom compile" (a saved project into an eBook) and "bookloom build"
// (a folder of pages straight into an eBook).
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "core/appearance/theme.h"
#include "core/compiler/compile_book.h"
#include "core/compiler/runtime_resource.h"
#include "core/language/interface_texts.h"
#include "core/language/language_file.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/platform/tool_folder.h"
#include "core/shell/folder_project.h"
#include "core/shell/project_file.h"
#include "core/sources/file_helpers.h"

namespace bookloom::cli {

namespace {

// Draws the compile's progress as a bar on one line of standard error.
class ProgressBar {
 public:
  explicit ProgressBar(Io& io) : io_(io) {}
  ~ProgressBar() { Erase(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Show(int position, int maximum) {
    if (!io_.progress || maximum <= 0) return;
    constexpr int kWidth = 30;
    const int filled = std::clamp(position * kWidth / maximum, 0, kWidth);
    io_.err << "\r\x1b[2KCompiling [" << std::string(static_cast<std::size_t>(filled), '#')
            << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << position << "/" << maximum
            << std::flush;
    drawn_ = true;
  }

  void Erase() {
    if (drawn_) io_.err << "\r\x1b[2K" << std::flush;
    drawn_ = false;
  }

 private:
  Io& io_;
  bool drawn_ = false;
};

PageCompression ParseCompression(const std::string& text) {
  if (text == "none") return PageCompression::kNone;
  if (text == "fast") return PageCompression::kFast;
  if (text == "good") return PageCompression::kGood;
  if (text == "best") return PageCompression::kBest;
  throw UsageError("--compression must be none, fast, good or best");
}

// The language file named by --language: a file of the tool's language
// folder given by its file name (with or without ".ini") or by the language
// it names.
std::string FindLanguage(const std::string& name) {
  const std::vector<LanguageEntry> entries = ListLanguages(LanguageFolder(ToolFolder()));
  std::string known;
  for (const LanguageEntry& e : entries) {
    const std::string file = FileNamePart(e.path);
    const std::string stem = file.substr(0, file.size() - 4);
    if (SameText(name, file) || SameText(name, stem) || SameText(name, e.caption_utf8)) return e.path;
    known += (known.empty() ? "" : ", ") + stem;
  }
  throw UsageError("no language '" + name + "' in the tool's language folder" +
                   (known.empty() ? std::string() : " (there are: " + known + ")"));
}

// The skin folders of the tool, in the order of the skin list.
std::vector<std::string> ThemePaths(const std::vector<ThemeListEntry>& themes) {
  std::vector<std::string> paths;
  for (const ThemeListEntry& t : themes) paths.push_back(t.folder);
  return paths;
}

struct CompileSettings {
  std::optional<PageCompression> compression;
  std::string language_file;
  bool windows = false;  // --target windows; else the runtime of this machine
};

CompileSettings ReadCompileSettings(const Options& options) {
  CompileSettings settings;
  if (const auto c = options.Get("--compression")) settings.compression = ParseCompression(*c);
  if (const auto l = options.Get("--language")) settings.language_file = FindLanguage(*l);
  if (const auto t = options.Get("--target")) {
    if (*t != "linux" && *t != "windows") throw UsageError("--target must be linux or windows");
    settings.windows = *t == "windows";
  }
  return settings;
}

// The output path as given; a Windows eBook without an extension takes
// ".exe", as the compile page's save dialog gives it.
std::string OutputPath(const std::string& given, const CompileSettings& settings) {
  std::string path = AbsolutePath(given);
  if (settings.windows && ExtensionOf(LocalFileNamePart(path)).empty()) path += ".exe";
  return path;
}

// Compiles project into its OutFile and reports the result.
int CompileAndReport(Project& project, const CompileSettings& settings, Io& io) {
  if (settings.compression) project.settings.Compression = *settings.compression;

  // The messages in the language the book's reader speaks, when one was
  // chosen and its texts can be written in the encoding of paths.
  InterfaceTexts texts = InterfaceTexts::English();
  std::string run_text{msg::kRunEbook};
  if (!settings.language_file.empty()) {
    ApplyLanguage(settings.language_file, texts);
    try {
      run_text = Utf8ToRecord(texts.run);
    } catch (const Error&) {
      texts = InterfaceTexts::English();
    }
  }

  CompileOptions options;
  MemoryStream runtime;
  const std::string_view resource = settings.windows ? kWindowsRuntimeResource : kReaderRuntimeResource;
  LoadExeResource(resource, runtime);
  options.runtime.image = std::move(runtime.Data());
  options.runtime.icon_offset = IconImageOffset(resource);
  if (settings.windows) options.runtime.max_book_size = kWindowsMaxBookSize;
  options.language_file = settings.language_file;
  options.theme_paths = ThemePaths(ListThemes(ToolFolder()));
  options.cannot_create_output_text = texts.cannot_create_output;
  options.run_text = run_text;

  ProgressBar bar(io);
  options.progress = [&bar](int position, int maximum) { bar.Show(position, maximum); };
  const CompileResult result = CompileBook(project, options);
  bar.Erase();

  io.out << "Compiled " << RecordToUtf8(result.output_path) << ": " << project.source_files.size() << " pages, "
         << SizeText(FileSize64Of(result.output_path)) << "\n"
         << RecordToUtf8(result.run_text) << "\n";
  return 0;
}

int CompileProject(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseOptions(args, {"-o", "--compression", "--language", "--target"});
  if (options.positional.size() != 1) throw UsageError("compile needs one PROJECT.ebj");
  const CompileSettings settings = ReadCompileSettings(options);

  Project project;
  OpenProject(project, AbsolutePath(options.positional[0]));
  if (const auto out = options.Get("-o")) {
    if (out->empty()) throw UsageError("-o needs a file name");
    project.settings.OutFile = OutputPath(*out, settings);
  }
  if (project.settings.OutFile.empty())
    throw UsageError("the project names no output file; give one with -o OUT");
  return CompileAndReport(project, settings, io);
}

int BuildFolder(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseOptions(args, {"-o", "--about-dir", "--title", "--caption", "--filter",
                                              "--compression", "--save-project", "--skin", "--language",
                                              "--target"},
                                       {"--show-contents"});
  if (options.positional.size() != 1) throw UsageError("build needs one SOURCE_DIR");
  const auto output = options.Get("-o");
  if (!output || output->empty()) throw UsageError("build needs -o OUT");
  const CompileSettings settings = ReadCompileSettings(options);

  // Look the skin up before the folders are scanned, so a wrong name fails
  // at once.
  std::optional<int> skin_index;
  if (const auto skin = options.Get("--skin")) {
    const std::vector<ThemeListEntry> themes = ListThemes(ToolFolder());
    std::string known;
    for (std::size_t i = 0; i < themes.size(); ++i) {
      const std::string folder_name = ThemeFolderName(themes[i].folder);
      if (SameText(*skin, folder_name) || SameText(*skin, RecordToUtf8(themes[i].name))) {
        skin_index = static_cast<int>(i);
        break;
      }
      known += (known.empty() ? "" : ", ") + folder_name;
    }
    if (!skin_index)
      throw UsageError("no skin '" + *skin + "' in the tool's Themes folder" +
                       (known.empty() ? std::string() : " (there are: " + known + ")"));
  }

  Project project;
  NewProjectFromFolder(options.positional[0], options, io, project);
  TProjectSettings& s = project.settings;
  s.OutFile = OutputPath(*output, settings);
  // A book built from a folder opens at its index page, which is also Home.
  if (const auto home = StartPage(project)) s.Homepage = s.Default = *home;
  if (options.Get("--about-dir")) {
    s.AboutKind = AboutDialogKind::kHtmlDialog;
    if (const auto start = AboutStartPage(project)) s.AboutURL = *start;
  }
  if (options.Has("--show-contents")) s.other[kShowContentsAtStartup] = true;
  if (skin_index) {
    s.EnableSkin = true;
    s.SkinIndex = *skin_index;
  }
  if (settings.compression) s.Compression = *settings.compression;

  if (const auto save = options.Get("--save-project")) {
    if (save->empty()) throw UsageError("--save-project needs a file name");
    const std::string path = AbsolutePath(*save);
    SaveProject(project, path);
    io.out << "Saved " << path << "\n";
  }
  return CompileAndReport(project, settings, io);
}

}  // namespace

int CompileCommand(const std::vector<std::string>& args, Io& io) { return CompileProject(args, io); }

int BuildCommand(const std::vector<std::string>& args, Io& io) { return BuildFolder(args, io); }

}  // namespace bookloom::cli
