// "bookloom compile" (a saved project into an eBook) and "bookloom build"
// (a folder of pages straight into an eBook).
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/progress_bar.h"
#include "core/appearance/theme.h"
#include "core/compiler/compile_book.h"
#include "core/compiler/runtime_resource.h"
#include "core/contents/folder_builder.h"
#include "core/language/language_file.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/platform/tool_folder.h"
#include "core/shell/folder_project.h"
#include "core/shell/project_file.h"
#include "core/shell/settings_keys.h"
#include "core/shell/tool_choices.h"
#include "core/sources/file_helpers.h"

namespace bookloom::cli {

namespace {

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
  try {
    return FindLanguageFile(ToolFolder(), name);
  } catch (const Error& e) {
    throw UsageError(e.what());
  }
}

// The skin folders of the tool, in the order of the skin list.
std::vector<std::string> ThemePaths(const std::vector<ThemeListEntry>& themes) {
  std::vector<std::string> paths;
  for (const ThemeListEntry& t : themes) paths.push_back(t.folder);
  return paths;
}

// The options of a compile that build and compile share. compile applies
// them to the opened project for that compile only; build to the project it
// makes (and saves with --save-project).
struct CompileSettings {
  std::optional<std::string> title;  // in the record encoding
  std::optional<int> skin_index;     // -1: none
  bool show_contents = false;
  std::optional<std::string> home;   // a path in the source folder
  std::optional<PageCompression> compression;
  std::string language_file;
  bool windows = false;  // --target windows; else the runtime of this machine
  std::vector<std::pair<std::string, std::string>> pictures;  // slot, full path
  std::vector<std::string> other_inputs;  // files read besides the project's (an outline)
};

CompileSettings ReadCompileSettings(const Options& options) {
  CompileSettings settings;
  if (const auto title = options.Get("--title")) {
    if (title->find_first_of("\r\n") != std::string::npos) throw UsageError("--title must be one line");
    settings.title = Utf8ToRecord(*title);
  }
  // The skin is looked up before any folder is scanned, so a wrong name
  // fails at once.
  if (const auto skin = options.Get("--skin")) {
    const std::vector<ToolChoice> skins = ListToolChoices(ToolFolder()).skins;
    if (SameText(*skin, "none")) {
      settings.skin_index = -1;
    } else if (const auto found = FindToolChoice(skins, *skin)) {
      settings.skin_index = static_cast<int>(*found);
    } else {
      const std::string known = ToolChoiceNames(skins);
      throw UsageError("no skin '" + *skin + "' in the tool's Themes folder" +
                       (known.empty() ? std::string() : " (there are: " + known + ")"));
    }
  }
  settings.show_contents = options.Has("--show-contents");
  settings.home = options.Get("--home");
  if (const auto c = options.Get("--compression")) settings.compression = ParseCompression(*c);
  if (const auto l = options.Get("--language")) settings.language_file = FindLanguage(*l);
  if (const auto t = options.Get("--target")) {
    if (*t != "linux" && *t != "windows") throw UsageError("--target must be linux or windows");
    settings.windows = *t == "windows";
  }
  for (const std::string& picture : options.GetAll("--picture")) {
    const std::size_t eq = picture.find('=');
    if (eq == std::string::npos || eq + 1 == picture.size() || !IsPictureSlot(picture.substr(0, eq)))
      throw UsageError("--picture takes SLOT=FILE, SLOT one of logo, icon, background or a toolbar button");
    settings.pictures.emplace_back(picture.substr(0, eq), AbsolutePath(picture.substr(eq + 1)));
  }
  return settings;
}

// Puts what settings give into the project (the home page apart: build
// chooses it while the project is made).
void ApplyCompileSettings(Project& project, const CompileSettings& settings) {
  TProjectSettings& s = project.settings;
  if (settings.title) s.Title = *settings.title;
  if (settings.skin_index) {
    s.SkinIndex = *settings.skin_index;
    s.EnableSkin = *settings.skin_index >= 0;
  }
  if (settings.show_contents) s.other[kShowContentsAtStartup] = true;
  if (settings.compression) s.Compression = *settings.compression;
  if (!settings.language_file.empty()) s.Language = FileNamePart(settings.language_file);
  for (const auto& [slot, path] : settings.pictures) SetPicture(project, slot, path);
}

// The output path as given; a Windows eBook without an extension takes
// ".exe", as the compile page's save dialog gives it.
std::string OutputPath(const std::string& given, const CompileSettings& settings) {
  std::string path = AbsolutePath(given);
  if (settings.windows && ExtensionOf(LocalFileNamePart(path)).empty()) path += ".exe";
  return path;
}

// The bytes of each step of CompileBook, in its order: the runtime, the
// settings archive, the about pages (of an HTML about dialog) and the
// source files. Only weights for the bar: sizes are looked up on all cores
// without opening the files.
std::vector<std::uint64_t> StepBytes(const Project& project, std::size_t runtime_size) {
  const TProjectSettings& s = project.settings;
  std::vector<std::string> paths;
  if (s.AboutKind == AboutDialogKind::kHtmlDialog)
    for (const FileEntry& row : project.about_files) paths.push_back(FullPath(s.AboutPath, row));
  for (const FileEntry& row : project.source_files) paths.push_back(FullPath(s.FilePath, row));
  std::vector<std::uint64_t> steps(2 + paths.size(), 0);
  steps[0] = runtime_size;
  ParallelFor(paths.size(), UsableCores(), [&](std::size_t i) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(paths[i], ec);
    if (!ec) steps[2 + i] = size;
  });
  return steps;
}

// What an eBook holds, counted from its own registry as the compile read it
// back.
struct PackedCounts {
  int pages = 0;
  int other_files = 0;
  int about_pages = 0;
};

PackedCounts CountPacked(const std::vector<std::string>& member_names) {
  PackedCounts counts;
  for (const std::string& name : member_names) {
    if (SameText(name, kSettingsArchiveMember)) continue;
    const std::string_view prefix = std::string_view(name).substr(0, kAboutPagesPrefix.size());
    if (name.size() > kAboutPagesPrefix.size() && SameText(prefix, kAboutPagesPrefix))
      ++counts.about_pages;
    else if (QualifiesAsPage(name, kDefaultPageFilter))
      ++counts.pages;
    else
      ++counts.other_files;
  }
  return counts;
}

std::string Counted(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Compiles project into its OutFile and reports the result. The command
// line speaks English whatever language the book's reader is given.
int CompileAndReport(Project& project, const CompileSettings& settings, Io& io) {

  CompileOptions options;
  MemoryStream runtime;
  const std::string_view resource = settings.windows ? kWindowsRuntimeResource : kReaderRuntimeResource;
  LoadExeResource(resource, runtime);
  options.runtime.image = std::move(runtime.Data());
  options.runtime.icon_offset = IconImageOffset(resource);
  if (settings.windows) options.runtime.max_book_size = kWindowsMaxBookSize;
  // The reader's language: the one given, else the project's.
  options.language_file = settings.language_file;
  if (options.language_file.empty() && !project.settings.Language.empty())
    options.language_file = FindLanguageFile(ToolFolder(), project.settings.Language);
  options.theme_paths = ThemePaths(ListThemes(ToolFolder()));
  for (const auto& picture : settings.pictures) options.input_files.push_back(picture.second);
  options.input_files.insert(options.input_files.end(), settings.other_inputs.begin(), settings.other_inputs.end());

  // The weights are looked up only for a bar that is drawn.
  ProgressBar bar(io.err, io.progress,
                  io.progress ? StepBytes(project, options.runtime.image.size()) : std::vector<std::uint64_t>{});
  options.progress = [&bar](int position, int maximum) { bar.Show(position, maximum); };
  const CompileResult result = CompileBook(project, options);
  bar.Erase();

  const PackedCounts packed = CountPacked(result.member_names);
  io.out << "Compiled " << RecordToUtf8(result.output_path) << ": " << Counted(packed.pages, "page", "pages") << ", "
         << Counted(packed.other_files, "other file", "other files");
  if (packed.about_pages > 0) io.out << ", " << Counted(packed.about_pages, "about page", "about pages");
  io.out << ", " << SizeText(FileSize64Of(result.output_path)) << "\n"
         << RecordToUtf8(result.run_text) << "\n";
  return 0;
}

int CompileProject(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("compile"), args);
  if (options.positional.size() != 1) throw UsageError("compile needs one PROJECT.ebj");
  const CompileSettings settings = ReadCompileSettings(options);

  Project project;
  OpenProjectFile(project, AbsolutePath(options.positional[0]), io);
  if (const auto out = options.Get("-o")) {
    if (out->empty()) throw UsageError("-o needs a file name");
    project.settings.OutFile = OutputPath(*out, settings);
  }
  if (project.settings.OutFile.empty())
    throw UsageError("the project names no output file; give one with -o OUT");
  if (settings.home) {
    const auto page = SourcePage(project, Utf8ToRecord(*settings.home));
    if (!page)
      throw UsageError("--home: no file " + *settings.home + " in " + RecordToUtf8(project.settings.FilePath));
    project.settings.Homepage = project.settings.Default = *page;
  }
  ApplyCompileSettings(project, settings);
  // A book of pictures alone is possible, but rarely meant.
  if (project.contents.Empty())
    io.err << "warning: the contents of " << options.positional[0] << " are empty; the book has no contents to show\n";
  return CompileAndReport(project, settings, io);
}

int BuildFolder(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("build"), args);
  if (options.positional.size() != 1) throw UsageError("build needs one SOURCE_DIR");
  const auto output = options.Get("-o");
  if (output && output->empty()) throw UsageError("-o needs a file name");
  CompileSettings settings = ReadCompileSettings(options);

  Project project;
  NewProjectFromFolder(options.positional[0], options, io, project);
  TProjectSettings& s = project.settings;
  // The eBook is named after the book unless -o names it.
  s.OutFile = OutputPath(output ? *output : s.OutFile, settings);
  if (const auto outline = options.Get("--contents")) {
    ImportOutline(project, *outline);
    settings.other_inputs.push_back(AbsolutePath(*outline));
    if (project.contents.Empty()) throw Error("No pages to build: the outline " + *outline + " is empty");
  } else if (project.contents.Empty()) {
    throw Error("No pages to build in " + RecordToUtf8(s.FilePath) + ": no file matches the filter " +
                options.Get("--filter").value_or(std::string(kDefaultPageFilter)));
  }
  ApplyCompileSettings(project, settings);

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
