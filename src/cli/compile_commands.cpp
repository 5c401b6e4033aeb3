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

#include <nlohmann/json.hpp>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/progress_bar.h"
#include "cli/suggest.h"
#include "core/appearance/theme.h"
#include "core/compiler/compile_book.h"
#include "reader/resource/runtime_resource.h"
#include "core/contents/folder_builder.h"
#include "core/language/language_file.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/fs_path.h"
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

// "logo, icon, background, back, ..." for messages.
std::string JoinedSlots() {
  std::string text;
  for (const std::string& slot : PictureSlots()) text += (text.empty() ? "" : ", ") + slot;
  return text;
}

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
  const std::vector<ToolChoice> languages = ListToolChoices(ToolFolder()).languages;
  if (const auto found = FindToolChoice(languages, name)) return languages[*found].path;
  const std::string known = ToolChoiceNames(languages);
  std::vector<std::string> names;
  for (const ToolChoice& c : languages) names.push_back(c.name);
  throw Error("--language: no language '" + name + "' in " + LanguageFolder(ToolFolder()) +
              (known.empty() ? std::string(" (the folder holds no language files)")
                             : DidYouMean(name, names) + " (there are: " + known + ")"));
}

// The skin folders of the tool, in the order of the skin list.
std::vector<std::string> ThemePaths(const std::vector<ThemeListEntry>& themes) {
  std::vector<std::string> paths;
  for (const ThemeListEntry& t : themes) paths.push_back(t.folder);
  return paths;
}

#ifdef _WIN32
// The tool for Windows carries the Windows reader alone.
constexpr bool kRunsOnWindows = true;
#else
constexpr bool kRunsOnWindows = false;
#endif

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
  bool windows = kRunsOnWindows;  // --target windows, or the tool for Windows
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
      std::vector<std::string> names = {"none"};
      for (const ToolChoice& c : skins) names.push_back(c.name);
      throw Error("--skin: no skin '" + *skin + "' in " + ToolFolder() + "Themes" +
                  (known.empty() ? std::string(" (the folder holds no skins)")
                                 : DidYouMean(*skin, names) + " (there are: none, " + known + ")"));
    }
  }
  settings.show_contents = options.Has("--show-contents");
  settings.home = options.Get("--home");
  if (const auto c = options.Get("--compression")) settings.compression = ParseCompression(*c);
  if (const auto l = options.Get("--language")) settings.language_file = FindLanguage(*l);
  if (const auto t = options.Get("--target")) {
    if (*t != "linux" && *t != "windows") throw UsageError("--target must be linux or windows");
    if (kRunsOnWindows && *t == "linux")
      throw UsageError("--target linux is not available in this build: the Windows tool carries the Windows reader alone");
    settings.windows = *t == "windows";
  }
  for (const std::string& picture : options.GetAll("--picture")) {
    const std::size_t eq = picture.find('=');
    if (eq == std::string::npos || eq + 1 == picture.size() || !IsPictureSlot(picture.substr(0, eq))) {
      const std::string slot = picture.substr(0, std::min(eq, picture.size()));
      throw UsageError("--picture takes SLOT=FILE, SLOT one of logo, icon, background or a toolbar button (" +
                       JoinedSlots() + ")" + (eq == std::string::npos ? "" : DidYouMean(slot, PictureSlots())));
    }
    settings.pictures.emplace_back(picture.substr(0, eq), AbsolutePath(picture.substr(eq + 1)));
  }
  return settings;
}

// What a picture slot takes, for the message of a file it refused.
std::string SlotKinds(std::string_view slot) {
  if (SameText(slot, "logo")) return "the logo takes a GIF, JPEG, bitmap or icon picture (.gif, .jpg, .jpeg, .bmp, .ico)";
  if (SameText(slot, "icon")) return "the icon takes an icon file (.ico) holding a 32 x 32 image of 256 colours";
  return slot == "background" ? "the background takes a bitmap (.bmp)"
                              : "a toolbar button takes a bitmap (.bmp)";
}

// Loads each --picture, naming the file, the reason and the kinds the slot
// takes when one is refused.
void ApplyPictures(Project& project, const CompileSettings& settings) {
  for (const auto& [slot, path] : settings.pictures) {
    try {
      SetPicture(project, slot, path);
    } catch (const Error& e) {
      std::string reason = e.what();
      if (reason.rfind(slot + ": ", 0) == 0) reason.erase(0, slot.size() + 2);
      if (!e.reason().empty()) reason += ": " + e.reason();
      const bool names_kinds = reason.find("(.gif") != std::string::npos;
      throw Error("--picture " + slot + "=" + path + ": " + reason + (names_kinds ? "" : "; " + SlotKinds(slot)));
    }
  }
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
  ApplyPictures(project, settings);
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
    const std::uintmax_t size = std::filesystem::file_size(FsPath(paths[i]), ec);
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
    else if (CountsAsPage(name))
      ++counts.pages;
    else
      ++counts.other_files;
  }
  return counts;
}

std::string Counted(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What build and compile did, for the summary line and --json.
struct Report {
  bool json = false;
  bool strict = false;
  bool allow_missing = false;  // --allow-missing: missing contents pages are warnings
  Clock::time_point start = Clock::now();
  long long scan_ms = 0;  // scanning the folder, or opening the project
};

// Contents pages whose file is not there are an error that names them (the
// reader would show an error in their place); with --allow-missing the book
// is made without them, each warned of.
void CheckMissingPages(const Project& project, bool allow_missing, Io& io) {
  // A source folder that is gone as a whole is the compile's own error.
  std::error_code ec;
  if (!project.source_files.empty() && !std::filesystem::is_directory(FsPath(project.settings.FilePath), ec)) return;
  const std::vector<std::string> missing = MissingContentsPages(project);
  if (missing.empty()) return;
  if (allow_missing) {
    for (const std::string& file : missing) {
      const std::string link = RecordToUtf8(file);
      const std::string reason = SourcePage(project, file) ? "the file is gone from the source folder"
                                                            : "no such file in the source list";
      io.Warn({"missing-page", link, reason}, "contents page " + link + " is missing: " + reason);
    }
    return;
  }
  std::string names;
  constexpr std::size_t kNamed = 10;
  for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i)
    names += (names.empty() ? "" : ", ") + RecordToUtf8(missing[i]);
  if (missing.size() > kNamed) names += " and " + std::to_string(missing.size() - kNamed) + " more";
  throw Error("The contents name " + std::to_string(missing.size()) +
              (missing.size() == 1 ? " page that is" : " pages that are") + " not in the book: " + names +
              "; give --allow-missing to compile without them");
}

nlohmann::json WarningsJson(const Io& io) {
  nlohmann::json list = nlohmann::json::array();
  for (const Warning& w : io.warnings) list.push_back({{"kind", w.kind}, {"path", w.path}, {"reason", w.reason}});
  return list;
}

void PrintJson(Io& io, const nlohmann::json& document) {
  io.out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

nlohmann::json EmptySummary(const Project& project) {
  return {{"output", RecordToUtf8(project.settings.OutFile)},
          {"written", false},
          {"pages", 0},
          {"other_files", 0},
          {"about_pages", 0},
          {"size", 0},
          {"source_bytes", 0}};
}

// The last step before anything is written, once the settings are
// applied: the contents checked, and under --strict the end when there were
// warnings (with --json its summary says that nothing was written).
void CheckBeforeWriting(const Project& project, const Report& report, Io& io) {
  CheckMissingPages(project, report.allow_missing, io);
  if (!report.strict || io.warnings.empty()) return;
  if (report.json) {
    nlohmann::json summary = EmptySummary(project);
    summary["warnings"] = WarningsJson(io);
    summary["timings"] = {{"scan_ms", report.scan_ms}, {"compile_ms", 0}, {"total_ms", MillisecondsSince(report.start)}};
    PrintJson(io, summary);
  }
  FailOnWarnings(io, true, RecordToUtf8(project.settings.OutFile));
}

// Compiles project, checked by CheckBeforeWriting, into its OutFile and
// reports the result. The command line speaks English whatever language the
// book's reader is given.
int CompileAndReport(Project& project, const CompileSettings& settings, const Report& report, Io& io) {
  nlohmann::json summary = EmptySummary(project);

  CompileOptions options;
  const std::string_view resource = settings.windows ? kWindowsRuntimeResource : kReaderRuntimeResource;
  options.runtime.image = ExeResource(resource);
  options.runtime.icon_offset = IconImageOffset(resource);
  if (settings.windows) options.runtime.max_book_size = kWindowsMaxBookSize;
  // The reader's language: the one given, else the project's.
  options.language_file = settings.language_file;
  if (options.language_file.empty() && !project.settings.Language.empty())
    options.language_file = FindLanguageFile(ToolFolder(), project.settings.Language);
  options.theme_paths = ThemePaths(ListThemes(ToolFolder()));
  for (const auto& picture : settings.pictures) options.input_files.push_back(picture.second);
  options.input_files.insert(options.input_files.end(), settings.other_inputs.begin(), settings.other_inputs.end());

  // The weights are looked up for a bar that is drawn and for the summary's
  // source bytes.
  const bool weigh = io.progress || report.json || io.Verbose();
  const std::vector<std::uint64_t> steps =
      weigh ? StepBytes(project, options.runtime.image.size()) : std::vector<std::uint64_t>{};
  ProgressBar bar(io.err, io.progress, steps);
  options.progress = [&bar](int position, int maximum) { bar.Show(position, maximum); };
  const Clock::time_point compile_start = Clock::now();
  const CompileResult result = CompileBook(project, options);
  const long long compile_ms = MillisecondsSince(compile_start);
  bar.Erase();

  const PackedCounts packed = CountPacked(result.member_names);
  const std::int64_t size = FileSize64Of(result.output_path);
  std::uint64_t source_bytes = 0;
  for (std::size_t i = 2; i < steps.size(); ++i) source_bytes += steps[i];
  if (report.json) {
    summary["output"] = RecordToUtf8(result.output_path);
    summary["written"] = true;
    summary["pages"] = packed.pages;
    summary["other_files"] = packed.other_files;
    summary["about_pages"] = packed.about_pages;
    summary["size"] = size;
    summary["source_bytes"] = source_bytes;
    summary["warnings"] = WarningsJson(io);
    if (io.Verbose()) {
      nlohmann::json files = nlohmann::json::array();
      for (const std::string& name : result.member_names) files.push_back({{"name", RecordToUtf8(name)}});
      summary["files"] = std::move(files);
    }
    summary["timings"] = {{"scan_ms", report.scan_ms}, {"compile_ms", compile_ms}, {"total_ms", MillisecondsSince(report.start)}};
    PrintJson(io, summary);
    return kExitSuccess;
  }
  if (io.Verbose()) {
    for (const std::string& name : result.member_names) io.err << "packed " << RecordToUtf8(name) << "\n";
    io.err << "scan " << report.scan_ms << " ms, compile " << compile_ms << " ms, total "
           << MillisecondsSince(report.start) << " ms; " << SizeText(static_cast<std::int64_t>(source_bytes))
           << " of source files\n";
  }
  std::ostream& say = io.Say();
  say << "Compiled " << RecordToUtf8(result.output_path) << ": " << Counted(packed.pages, "page", "pages") << ", "
      << Counted(packed.other_files, "other file", "other files");
  if (packed.about_pages > 0) say << ", " << Counted(packed.about_pages, "about page", "about pages");
  say << ", " << SizeText(size) << "\n" << RecordToUtf8(result.run_text) << "\n";
  return kExitSuccess;
}

int CompileProject(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("compile"), args);
  if (options.positional.size() != 1) throw UsageError("compile needs one PROJECT.ebj");
  const CompileSettings settings = ReadCompileSettings(options);
  Report report;
  report.json = options.Has("--json");
  report.strict = options.Has("--strict");
  report.allow_missing = options.Has("--allow-missing");

  Project project;
  OpenProjectFile(project, AbsolutePath(options.positional[0]), io);
  report.scan_ms = MillisecondsSince(report.start);
  if (const auto out = options.Get("-o")) {
    if (out->empty()) throw UsageError("-o needs a file name");
    project.settings.OutFile = OutputPath(*out, settings);
  } else if (settings.windows && !project.settings.OutFile.empty()) {
    // The project's own name for a Windows eBook takes ".exe" as -o does.
    project.settings.OutFile = OutputPath(project.settings.OutFile, settings);
  }
  if (project.settings.OutFile.empty())
    throw UsageError("the project names no output file; give one with -o OUT");
  if (settings.home) {
    const auto page = SourcePage(project, Utf8ToRecord(*settings.home));
    if (!page)
      throw Error("--home: no file " + *settings.home + " in " + RecordToUtf8(project.settings.FilePath) +
                  " (give a page's path relative to that folder)");
    project.settings.Homepage = project.settings.Default = *page;
  }
  ApplyCompileSettings(project, settings);
  // A book of pictures alone is possible, but rarely meant.
  if (project.contents.Empty())
    io.Warn({"empty-contents", options.positional[0], "the book has no contents to show"},
            "the contents of " + options.positional[0] + " are empty; the book has no contents to show");
  CheckBeforeWriting(project, report, io);
  return CompileAndReport(project, settings, report, io);
}

int BuildFolder(const std::vector<std::string>& args, Io& io) {
  const Options options = ParseCommand(*FindCommand("build"), args);
  if (options.positional.size() != 1) throw UsageError("build needs one SOURCE_DIR");
  const auto output = options.Get("-o");
  if (output && output->empty()) throw UsageError("-o needs a file name");
  CompileSettings settings = ReadCompileSettings(options);
  Report report;
  report.json = options.Has("--json");
  report.strict = options.Has("--strict");
  report.allow_missing = options.Has("--allow-missing");

  Project project;
  NewProjectFromFolder(options.positional[0], options, io, project);
  report.scan_ms = MillisecondsSince(report.start);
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
  CheckBeforeWriting(project, report, io);

  if (const auto save = options.Get("--save-project")) {
    if (save->empty()) throw UsageError("--save-project needs a file name");
    const std::string path = AbsolutePath(*save);
    SaveProject(project, path);
    if (!report.json) io.Say() << "Saved " << path << "\n";
  }
  return CompileAndReport(project, settings, report, io);
}

}  // namespace

int CompileCommand(const std::vector<std::string>& args, Io& io) { return CompileProject(args, io); }

int BuildCommand(const std::vector<std::string>& args, Io& io) { return BuildFolder(args, io); }

}  // namespace bookloom::cli
