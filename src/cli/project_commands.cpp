// "bookloom project": new, show, set and contents.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "core/appearance/theme.h"
#include "core/archive/lum_zip.h"
#include "core/contents/folder_builder.h"
#include "core/contents/outline.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/fs_path.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/tool_folder.h"
#include "core/shell/book_files.h"
#include "core/shell/folder_project.h"
#include "core/shell/project_file.h"
#include "core/shell/settings_keys.h"
#include "core/sources/folder_rules.h"
#include "core/shell/tool_choices.h"

namespace bookloom::cli {

namespace {

// An absolute folder path without trailing separators (the root stays "/").
std::string FolderText(const std::string& path) {
  std::string text = AbsolutePath(path);
  while (text.size() > 1 && text.back() == kNativeSeparator) text.pop_back();
  return text;
}

// A path with its line breaks shown as "\n" and "\r", so that a warning
// stays on one line.
std::string Printable(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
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
  for (const std::string& pattern : options.GetAll("--exclude")) {
    if (const std::string problem = PatternProblem(pattern); !problem.empty())
      throw UsageError("--exclude " + pattern + ": " + problem);
    folder.exclude.push_back(pattern);
  }
  folder.source_folder = FolderText(source_dir);
  std::error_code ec;
  if (std::filesystem::exists(FsPath(source_dir), ec) && !std::filesystem::is_directory(FsPath(source_dir), ec))
    throw Error(source_dir + " is a file, not a folder: give the folder that holds the book's pages");
  if (const auto about = options.Get("--about-dir")) folder.about_folder = FolderText(*about);
  if (const auto home = options.Get("--home")) folder.home = Utf8ToRecord(*home);

  FolderProjectReport report;
  try {
    ScanProgress progress(io);
    folder.on_progress = progress.Callback();
    NewProjectFromFolder(project, folder, ToolFolder(), &report);
  } catch (const Error& e) {
    if (e.pattern() != kHomePageMissing) throw;
    throw Error("--home: no file " + *options.Get("--home") + " in " + FolderText(source_dir) +
                std::string(1, kNativeSeparator) + " (give a page's path relative to that folder)");
  }
  // The book goes on without them, but the author should know what is missing.
  for (const std::string& path : report.unreadable_folders)
    io.Warn({"unreadable-folder", path, "the folder cannot be read; its files are left out"},
            "cannot read folder " + path + "; its files are left out");
  for (const LeftOutFile& file : report.left_out_files) {
    std::string reason;
    switch (file.reason) {
      case LeftOutReason::kUnstorableName: reason = "a name with a line break or a backslash cannot be stored"; break;
      case LeftOutReason::kNoExtension: reason = "a file name without an extension is not listed"; break;
      case LeftOutReason::kLinkOutside: reason = "a symbolic link that leads outside its folder is not followed"; break;
      case LeftOutReason::kUnreadable: reason = "the file cannot be read"; break;
    }
    io.Warn({"left-out", file.path, reason}, "left out " + Printable(file.path) + ": " + reason);
  }
}

// Whether the file (or device) at path reads as no bytes at all.
bool IsEmptyFile(const std::string& path) {
  try {
    return FileStream(path, FileStream::Mode::kOpenRead).Size() == 0;
  } catch (const Error&) {
    return false;
  }
}

// Whether the file ends with the trailer of an archive of ours, as a project
// file does whatever happened to the bytes before it.
bool EndsWithArchiveTrailer(const std::string& path) {
  try {
    FileStream file(path, FileStream::Mode::kOpenRead);
    if (file.Size() < kArchiveTrailerSize) return false;
    constexpr std::size_t kSignatureAt = 21;  // its place in the trailer
    std::uint8_t trailer[kArchiveTrailerSize];
    file.Seek(file.Size() - kArchiveTrailerSize);
    file.ReadBuffer(trailer, sizeof trailer);
    return std::string_view(reinterpret_cast<const char*>(trailer) + kSignatureAt, kArchiveSignature.size()) ==
           kArchiveSignature;
  } catch (const Error&) {
    return false;
  }
}

void OpenProjectFile(Project& project, const std::string& path, Io& io) {
  std::vector<std::string> warnings;
  try {
    OpenProject(project, path, ToolFolder(), &warnings);
    for (const std::string& warning : warnings)
      io.Warn({"project-value", path, RecordToUtf8(warning)}, RecordToUtf8(warning));
  } catch (const Error& e) {
    // A file that is there but cannot be read as a project says so: empty,
    // damaged (it ends as a project file does, or a member of it fails its
    // check), or something else altogether.
    if (e.pattern() == msg::kCannotOpenFile || e.pattern() == msg::kStreamReadError) throw;
    if (IsEmptyFile(path)) throw Error(path + " is not a Bookloom project: the file is empty");
    if (e.pattern() == kNotAProject) throw;
    if (e.pattern() != msg::kUnableToReadStream || EndsWithArchiveTrailer(path))
      throw Error(path + " is damaged and cannot be read as a Bookloom project (" + e.what() + ")");
    throw Error(path + " is not a Bookloom project (" + e.what() + ")");
  }
}

bool CountsAsPage(std::string_view name) {
  return QualifiesAsPage(name, kDefaultPageFilter) || QualifiesAsPage(name, "*.xhtml");
}

void ImportOutline(Project& project, const std::string& outline_path) {
  const Bytes bytes = ReadFileBytes(outline_path);
  const std::string text(bytes.begin(), bytes.end());
  const auto problems = OutlineToContents(text, project.contents, [&project](const std::string& link) {
    return SourcePage(project, link).has_value();
  });
  if (problems.empty()) return;
  std::string message;
  for (const OutlineProblem& p : problems)
    message += (message.empty() ? "" : "\n") + outline_path + (p.line > 0 ? ":" + std::to_string(p.line) : "") +
               ": " + p.message;
  throw Error(message);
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
  // An existing file is replaced only when asked for (and never a file of
  // the book).
  RefuseOutputsOntoInputs({path}, BookFiles(project));
  if (FileExists(path) && !options.Has("--force")) throw Error(path + " exists; give --force to replace it");
  FailOnWarnings(io, options.Has("--strict"), path);
  SaveProject(project, path);

  std::size_t pages = 0;
  for (const FileEntry& row : project.source_files) pages += CountsAsPage(row.name) ? 1 : 0;
  const std::size_t others = project.source_files.size() - pages;
  std::ostream& say = io.Say();
  say << "Saved " << path << ": " << pages << (pages == 1 ? " page, " : " pages, ") << others
      << (others == 1 ? " other file, " : " other files, ") << s.FilesSize;
  if (options.Get("--about-dir")) say << ", " << s.AboutCount << " about files";
  say << ", " << project.contents.Count() << " contents nodes\n";
  return 0;
}

// ---- show ---------------------------------------------------------------

// One setting as "project show" prints it: flags as yes and no, choices by
// name, the rest as the project file holds it.
std::string ShownValue(const Project& project, const SettingKey& key) {
  const std::string value = SettingValue(project, key);
  if (key.kind == SettingKind::kFlag) return value == "1" ? "yes" : "no";
  if (key.kind == SettingKind::kChoice) return std::string(ChoiceName(key, value)) + "   (" + ChoiceNames(key) + ")";
  if (key.kind == SettingKind::kLanguage && value.empty()) return "none";
  std::string text = RecordToUtf8(value);
  if (key.kind == SettingKind::kNumber)
    text += "   (" + std::to_string(key.minimum) + " to " + std::to_string(key.maximum) + ")";
  return text;
}

// "Picture[back]" for a slot, as project set takes it.
std::string PictureKey(std::string_view slot) { return "Picture[" + std::string(slot) + "]"; }

void PrintRow(std::ostream& out, std::string_view label, std::string_view value) {
  constexpr std::size_t kValueColumn = 32;
  std::string line = "    ";
  line += label;
  line += ':';
  if (line.size() < kValueColumn) line.resize(kValueColumn, ' ');
  else line += ' ';
  out << line << value << "\n";
}

void PrintSettings(const Project& project, const ToolChoices& tool, std::ostream& out) {
  out << "Settings (keys as project set takes them)\n";
  // The groups in the order of the studio's pages.
  constexpr std::string_view kGroups[] = {"Book",       "Reader window", "Reader options", "Toolbar",
                                          "Toolbar labels", "Visibility", "Splash",        "Logo",
                                          "Status bar", "About dialog",  "Folders",       "Pictures"};
  for (std::string_view group : kGroups) {
    out << "  " << group << "\n";
    if (group == "Reader window") {
      const std::string known = ToolChoiceNames(tool.skins);
      PrintRow(out, kSkinName,
               SkinName(project.settings, tool.skins) + "   (none" + (known.empty() ? "" : ", " + known) + ")");
    }
    if (group == "Pictures") {
      for (const std::string& slot : PictureSlots())
        PrintRow(out, PictureKey(slot), PictureSummary(*PictureSlot(project.pictures, slot)));
    }
    for (const SettingKey& k : SettingKeys()) {
      if (k.group != group) continue;
      PrintRow(out, k.key, ShownValue(project, k));
      if (k.kind != SettingKind::kFlags) continue;
      const std::string flags = SettingValue(project, k);
      for (std::size_t i = 0; i < k.flag_count; ++i) {
        PrintRow(out, std::string(k.key) + "[" + std::to_string(i + 1) + "]",
                 std::string(flags[i] == '1' ? "yes" : "no ") + "  " + std::string(FlagCaption(k, i)));
      }
    }
  }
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

nlohmann::json JsonSetting(const Project& project, const SettingKey& key) {
  const std::string value = SettingValue(project, key);
  switch (key.kind) {
    case SettingKind::kFlag: return value == "1";
    case SettingKind::kChoice: return std::string(ChoiceName(key, value));
    case SettingKind::kNumber:
    case SettingKind::kSkin: return std::stoi(value);
    default: return RecordToUtf8(value);
  }
}

std::string JsonText(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The contents as JSON text, laid out as dump(2) lays out the document
// around them (their array stands at nesting depth `depth`). A tree may be
// deeper than any stack, so this is one walk with a list of its own rather
// than a call per level; and the nodes below kMaxIndentedLevel are written
// without line breaks and indentation, so that the text grows with the
// nodes and not with the square of their depth.
std::string ContentsJsonText(const ContentsTree& tree, std::size_t depth) {
  struct Open {
    const ContentsNode* owner;  // the node whose children these are; nullptr for the top level
    std::size_t next;           // the next child to write
    std::size_t depth;          // the array's nesting depth
    bool pretty;
  };
  std::string out;
  const auto line = [&out](bool pretty, std::size_t at) {
    if (!pretty) return;
    out += '\n';
    out.append(2 * at, ' ');
  };
  const auto count_of = [&tree](const ContentsNode* owner) {
    return owner != nullptr ? owner->ChildCount() : tree.TopLevelCount();
  };
  const auto child_of = [&tree](const ContentsNode* owner, std::size_t i) {
    return owner != nullptr ? owner->Child(i) : tree.TopLevel(i);
  };
  std::vector<Open> open;
  if (tree.TopLevelCount() == 0) return "[]";
  out += '[';
  open.push_back({nullptr, 0, depth, true});
  while (!open.empty()) {
    Open& array = open.back();
    const bool pretty = array.pretty;
    const std::size_t object_depth = array.depth + 1;
    const char* colon = pretty ? ": " : ":";
    if (array.next < count_of(array.owner)) {
      const ContentsNode* node = child_of(array.owner, array.next);
      if (array.next++ > 0) out += ',';
      line(pretty, object_depth);
      out += '{';
      line(pretty, object_depth + 1);
      out += std::string("\"caption\"") + colon + JsonText(RecordToUtf8(node->Caption())) + ',';
      line(pretty, object_depth + 1);
      out += std::string("\"children\"") + colon;
      if (node->ChildCount() > 0) {
        out += '[';
        // open.size() is the level of the children.
        open.push_back({node, 0, object_depth + 1, pretty && open.size() < kMaxIndentedLevel});
        continue;
      }
      out += "[]";
    } else {
      const ContentsNode* owner = array.owner;
      const std::size_t array_depth = array.depth;
      line(pretty, array_depth);
      out += ']';
      open.pop_back();
      if (owner == nullptr) break;
      // The rest of the object the children belonged to.
      const bool owner_pretty = open.back().pretty;
      const char* owner_colon = owner_pretty ? ": " : ":";
      out += ',';
      line(owner_pretty, array_depth);
      out += std::string("\"image\"") + owner_colon + std::to_string(owner->ImageIndex()) + ',';
      line(owner_pretty, array_depth);
      out += std::string("\"link\"") + owner_colon + JsonText(RecordToUtf8(owner->Link()));
      line(owner_pretty, array_depth - 1);
      out += '}';
      continue;
    }
    // A node without children: the rest of its object.
    const ContentsNode* node = child_of(array.owner, array.next - 1);
    out += ',';
    line(pretty, object_depth + 1);
    out += std::string("\"image\"") + colon + std::to_string(node->ImageIndex()) + ',';
    line(pretty, object_depth + 1);
    out += std::string("\"link\"") + colon + JsonText(RecordToUtf8(node->Link()));
    line(pretty, object_depth);
    out += '}';
  }
  return out;
}

nlohmann::json JsonList(const FileList& list) {
  nlohmann::json rows = nlohmann::json::array();
  for (const FileEntry& entry : list) rows.push_back(RecordToUtf8(entry.RelativePath()));
  return rows;
}

void PrintJson(const Project& project, const ToolChoices& tool, const std::string& path, std::ostream& out) {
  const TProjectSettings& s = project.settings;
  nlohmann::json settings = nlohmann::json::object();
  for (const SettingKey& k : SettingKeys())
    if (k.Settable()) settings[std::string(k.key)] = JsonSetting(project, k);
  settings[std::string(kSkinName)] = SkinName(s, tool.skins);
  nlohmann::json pictures = nlohmann::json::object();
  for (const std::string& slot : PictureSlots()) {
    const std::optional<Picture>& picture = *PictureSlot(project.pictures, slot);
    if (!picture || picture->Empty()) {
      pictures[slot] = nullptr;
      continue;
    }
    pictures[slot] = {{"kind", std::string(picture->Extension().substr(1))},
                      {"width", picture->Width()},
                      {"height", picture->Height()},
                      {"bytes", picture->Data().size()}};
  }
  // The contents are written by a walk of their own and put in the place a
  // marker holds: the library's own writer calls itself for every level.
  const std::string marker = "\x01contents\x01";
  const nlohmann::json document = {
      {"project", path},
      {"settings", std::move(settings)},
      {"pictures", std::move(pictures)},
      {"contents", marker},
      {"source_files", JsonList(project.source_files)},
      {"about_files", JsonList(project.about_files)},
      {"totals",
       {{"FilesCount", RecordToUtf8(s.FilesCount)},
        {"FilesSize", RecordToUtf8(s.FilesSize)},
        {"AboutCount", RecordToUtf8(s.AboutCount)},
        {"AboutSize", RecordToUtf8(s.AboutSize)}}},
  };
  std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string placed = "\"contents\": " + JsonText(marker);
  const std::size_t at = text.find(placed);
  text.replace(at + placed.size() - JsonText(marker).size(), JsonText(marker).size(),
               ContentsJsonText(project.contents, 1));
  out << text << "\n";
}

int ProjectShow(const Options& options, Io& io) {
  if (options.positional.size() != 2) throw UsageError("project show needs one PROJECT.ebj");
  Project project;
  const std::string path = AbsolutePath(options.positional[1]);
  OpenProjectFile(project, path, io);
  const ToolChoices tool = ListToolChoices(ToolFolder());
  if (options.Has("--json")) {
    PrintJson(project, tool, path, io.out);
    return 0;
  }

  std::ostream& out = io.out;
  out << "Project " << path << "\n\n";
  PrintSettings(project, tool, out);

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

// ---- set ------------------------------------------------------------------

int ProjectSet(const Options& options, Io& io) {
  if (options.positional.size() < 3) throw UsageError("project set needs PROJECT.ebj and at least one KEY=VALUE");
  Project project;
  const std::string path = AbsolutePath(options.positional[1]);
  OpenProjectFile(project, path, io);
  const ToolChoices tool = ListToolChoices(ToolFolder());
  for (std::size_t i = 2; i < options.positional.size(); ++i) {
    const std::string& assignment = options.positional[i];
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("'" + assignment + "' is not KEY=VALUE");
    const std::string key = assignment.substr(0, eq);
    try {
      SetSetting(project, key, Utf8ToRecord(assignment.substr(eq + 1)), tool);
    } catch (const Error& e) {
      throw UsageError(MessageWithReason(e));
    }
  }
  SaveProject(project, path);
  const std::size_t changed = options.positional.size() - 2;
  io.Say() << "Saved " << path << ": " << changed << (changed == 1 ? " setting" : " settings") << " set\n";
  return 0;
}

// ---- contents -------------------------------------------------------------

int ProjectContents(const Options& options, Io& io) {
  if (options.positional.size() != 2) throw UsageError("project contents needs one PROJECT.ebj");
  const auto export_path = options.Get("--export");
  const auto import_path = options.Get("--import");
  if (export_path.has_value() == import_path.has_value())
    throw UsageError("project contents needs one of --export OUTLINE.md and --import OUTLINE.md");
  Project project;
  const std::string path = AbsolutePath(options.positional[1]);
  OpenProjectFile(project, path, io);
  if (export_path) {
    const std::string outline = ContentsToOutline(project.contents);
    if (*export_path == "-") {
      io.out << outline;
    } else {
      RefuseOutputsOntoInputs({AbsolutePath(*export_path)}, ProjectInputFiles(project));
      WriteFileBytes(AbsolutePath(*export_path), outline);
      io.Say() << "Wrote " << AbsolutePath(*export_path) << ": " << project.contents.Count() << " contents nodes\n";
    }
    return 0;
  }
  ImportOutline(project, *import_path);
  RefuseOutputsOntoInputs({path}, {AbsolutePath(*import_path)});
  SaveProject(project, path);
  io.Say() << "Saved " << path << ": " << project.contents.Count() << " contents nodes\n";
  return 0;
}

}  // namespace

int ProjectCommand(const std::vector<std::string>& args, Io& io) {
  if (args.empty() || !FindCommand("project " + args[0])) {
    if (args.empty() || args[0].rfind("-", 0) == 0)
      throw UsageError("project needs a subcommand: new, show, set or contents (see bookloom project --help)");
    throw UsageError(UnknownCommandText(args[0], true));
  }
  const std::string& sub = args[0];
  const Options options = ParseCommand(*FindCommand("project " + sub), args);
  if (sub == "new") return ProjectNew(options, io);
  if (sub == "show") return ProjectShow(options, io);
  if (sub == "set") return ProjectSet(options, io);
  return ProjectContents(options, io);
}

}  // namespace bookloom::cli
