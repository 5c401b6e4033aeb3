#include "cli/command_table.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

#include "bookloom_version.h"
#include "cli/suggest.h"

namespace bookloom::cli {

namespace {

constexpr OptionEntry kHelpOption{"--help", "", "show this help and exit (also -h)"};

const OptionEntry kAboutDir{"--about-dir", "DIR", "folder of the HTML about pages (default: no about dialog)"};
const OptionEntry kTitle{"--title", "TEXT",
                        "the book's title, one line (default: the home page's title, else the folder's name)"};
const OptionEntry kCaption{"--caption", "title|filename",
                          "caption pages by their HTML title or their file name (default: title)"};
const OptionEntry kFilter{"--filter", "MASKS",
                         "masks of the files that become contents pages, joined by ';' (default: "
                         "*.html;*.htm;*.mht;*.txt)"};
const OptionEntry kHome{"--home", "PAGE",
                       "the home page, a path in the source folder (default: index.htm, index.html, "
                       "default.htm or default.html of the folder, or of the one folder below it that holds "
                       "every page, else the first page of the contents)"};
const OptionEntry kExclude{"--exclude", "PATTERN",
                          "leave out the files and folders PATTERN matches, again for each; matched against the "
                          "path relative to the folder with '/' between folders, '*' within a name, '**' across "
                          "folders; a pattern without '/' matches a name at any depth, one ending in '/' only "
                          "folders (kept in the project; names beginning with '.' are always left out)"};
const OptionEntry kTarget{"--target", "linux|windows",
                          "the system the eBook runs on; a Windows OUT without extension takes \".exe\" "
                          "(default: linux, this machine)"};
const OptionEntry kCompression{"--compression", "none|fast|good|best",
                              "how hard the pages are compressed (default: the project's setting, best when new)"};
const OptionEntry kPicture{"--picture", "SLOT=FILE",
                          "a picture for the book, again for each: SLOT is logo (GIF, JPEG, bitmap or icon), icon "
                          "(32 x 32, 256 colours), background or a toolbar button (back ... exit; bitmaps) "
                          "(default: the saved defaults' pictures)"};
const OptionEntry kSkin{"--skin", "NAME",
                       "the reader's skin: a folder of the tool's Themes folder by name, or none (default: the "
                       "project's; none when new)"};
const OptionEntry kShowContents{"--show-contents", "",
                                "open the reader with its contents shown (default: the project's; hidden when new)"};
const OptionEntry kLanguage{"--language", "NAME",
                           "the reader's language: a file of the tool's language folder, by file name or "
                           "language (default: the project's; none, English, when new)"};

const OptionEntry kQuiet{"--quiet", "", "print errors only: no summary, no warnings, no progress", "-q"};
const OptionEntry kVerbose{"--verbose", "", "also print each file packed and the time each step took", "-v"};
const OptionEntry kJson{"--json", "",
                       "print one JSON object for scripts instead of text (keys: see bookloom(1), JSON OUTPUT)"};
const OptionEntry kStrict{"--strict", "", "treat every warning as an error: nothing is written, exit status 1"};
const OptionEntry kAllowMissing{"--allow-missing", "",
                                "compile even when contents pages are missing, each named in a warning "
                                "(default: a missing page is an error)"};

// The options every command but help takes.
void AddCommonOptions(std::vector<CommandEntry>& table) {
  for (CommandEntry& entry : table) {
    if (entry.name == "help") continue;
    entry.options.push_back(kQuiet);
    entry.options.push_back(kVerbose);
  }
}

std::vector<CommandEntry> MakeTable() {
  std::vector<CommandEntry> table = {
      {"inspect", "FILE [--nested MEMBER] [--json]", "list the members of an archive, each verified",
       "FILE is an eBook or a project. The exit status is 1 when a member fails its check; with --quiet "
       "only the failures are printed.",
       {{"--nested", "MEMBER", "list the members of the archive held in MEMBER instead (default: FILE's own)"},
        kJson},
       {"bookloom inspect weaver  # every member of the eBook weaver, verified",
        "bookloom inspect weaver --nested ebookInfo.dat  # the settings archive inside it",
        "bookloom inspect weaver --json  # the same as JSON"}},
      {"extract", "FILE MEMBER [-o PATH]", "write one member of an archive to PATH or standard output", "",
       {{"-o", "PATH", "the file to write; a regular file or a new name; '-' for standard output (default: "
         "standard output)", "--output"}},
       {"bookloom extract weaver ebookInfo.dat -o settings.dat  # the settings archive into a file",
        "bookloom extract weaver index.htm -o index-copy.htm  # one page into a file"}},
      {"project new", "SOURCE_DIR -o PROJECT.ebj [options]", "make a project of a folder of pages",
       "The project starts from the saved defaults of the tool folder; its contents are built from the "
       "folders and pages of SOURCE_DIR, in natural name order, with the home page first. It is the project "
       "that build makes; its eBook is named after the book, beside SOURCE_DIR.",
       {{"-o", "PROJECT.ebj", "the project file to write (required)", "--output"},
        {"--force", "", "replace PROJECT.ebj when it exists (default: refuse)"}, kAboutDir, kTitle, kCaption,
        kFilter, kHome, kExclude, kStrict},
       {"bookloom project new examples/sample-book -o book.ebj  # a project of the sample book",
        "bookloom project new examples/sample-book -o handbook.ebj --title \"The Weaver's Handbook\" --caption "
        "filename  # with a title, pages captioned by file name"}},
      {"project show", "PROJECT.ebj [--json]", "print a project's settings, contents and files",
       "Settings are shown by the keys 'project set' takes.",
       {{"--json", "", "print one JSON object for scripts instead of text"}},
       {"bookloom project show book.ebj  # settings, contents and files",
        "bookloom project show book.ebj --json  # the same as JSON"}},
      {"project set", "PROJECT.ebj KEY=VALUE ...", "change settings of a project and save it",
       "KEY is a key 'project show' prints (letter case ignored); KEY[N] sets position N of a flag string "
       "(Coolbar, other, Labels). Numbers must lie in their range, flags are 0 or 1, pages are paths in the "
       "source or about folder, SplashName is a GIF, JPEG or bitmap picture, FilePath and AboutPath are "
       "scanned again. Nothing is saved when one assignment is refused.",
       {},
       {"bookloom project set book.ebj FormWidth=900 FormHeight=700  # the reader window's size",
        "bookloom project set book.ebj \"other[6]=1\"  # position 6 of the reader options"}},
      {"project contents", "PROJECT.ebj --export|--import OUTLINE.md",
       "write a project's contents as an outline, or replace them by one",
       "An outline is a Markdown list, two spaces a level: '- [Caption](relative/path)' for a page, "
       "'- [Caption](path#anchor)' for a place in a page, '- Caption' for a group. A line '# Caption' is a "
       "group at the top, '## Caption' one inside the heading before it; the list items after a heading go "
       "inside it. ' {image=N}' at the end of a line gives the node picture N (0 to 7). A backslash makes the "
       "character after it plain: write '\\\\' for a backslash, '\\[' and '\\]' in a caption, '\\{' for a "
       "brace that does not start a picture mark, '\\(' and '\\)' in a path, '\\ ' for a space at the end of a "
       "caption; a path with spaces or parentheses is written inside '<' and '>' ('\\<', '\\>' inside). "
       "--export writes these escapes wherever a caption needs them, so that --import reads back the same "
       "contents. An outline without a single item is refused, as is a page that is not in the source list.",
       {{"--export", "OUTLINE.md", "write the contents to OUTLINE.md ('-' for standard output)"},
        {"--import", "OUTLINE.md", "replace the contents by OUTLINE.md and save the project"}},
       {"bookloom project contents book.ebj --export contents.md  # the contents as an outline",
        "bookloom project contents book.ebj --import contents.md  # and back, once edited"}},
      {"compile", "PROJECT.ebj [options]", "compile a project into an eBook",
       "Writes the project's output file unless -o names another one. The options change this compile only; "
       "the project file stays as it is.",
       {{"-o", "OUT", "the eBook file to write (default: the project's OutFile)", "--output"},
        {"--title", "TEXT", "the book's title, one line (default: the project's)"},
        {"--home", "PAGE", "the home page, a path in the source folder (default: the project's)"},
        kCompression,
        kSkin,
        kLanguage,
        kPicture,
        kTarget,
        kShowContents,
        kJson,
        kStrict,
        kAllowMissing},
       {"bookloom compile book.ebj -o weaver  # the eBook weaver",
        "bookloom compile book.ebj -o weaver --compression fast --json  # quickly, with a JSON summary",
        "bookloom compile book.ebj -o weaver --picture logo=examples/sample-book/images/loom.gif  # another "
        "logo"}},
      {"build", "SOURCE_DIR [-o OUT] [options]", "make a new project of a folder and compile it",
       "The project is the one 'project new' makes: the home page is put first in the contents. A folder "
       "without a single page is refused.",
       {{"-o", "OUT", "the eBook file to write (default: the book's title, beside SOURCE_DIR)", "--output"},
        kAboutDir,
        kTitle,
        kCaption,
        kFilter,
        kHome,
        kExclude,
        {"--contents", "OUTLINE.md", "take the contents from an outline instead of the folders"},
        kCompression,
        kSkin,
        kLanguage,
        kPicture,
        kTarget,
        kShowContents,
        {"--save-project", "PROJECT.ebj", "also save the project made (default: not saved)"},
        kJson,
        kStrict,
        kAllowMissing},
       {"bookloom build examples/sample-book -o weaver  # a folder straight into the eBook weaver",
        "bookloom build examples/sample-book -o weaver --about-dir examples/sample-about --show-contents  # with "
        "an about dialog, contents shown",
        "bookloom build examples/sample-book -o weaver --exclude README --exclude '*.bak'  # leave out the "
        "folder's note (a name without extension is warned of) and backups",
        "bookloom build examples/sample-book -o weaver --exclude README --strict --json --quiet  # for CI: fails on "
        "any warning"}},
      {"export", "PROJECT.ebj|SOURCE_DIR -o BOOK.epub|DIR [options]",
       "write a project or a folder as an EPUB 3 book for e-readers, or as a web book",
       "EPUB: the pages become XHTML, the contents the book's navigation, the pages outside the contents "
       "follow them in the reading order. Links to files outside the book are removed, web addresses kept. "
       "SOURCE_DATE_EPOCH, when set, is the book's date; otherwise the newest file's time is. "
       "Web (--format web): DIR becomes a folder that any web server serves, also under a sub-path, as the "
       "reader the eBook shows, with its contents, index, search, bookmarks and print; nothing runs on the "
       "server. Opened from the disk it shows the pages and the contents; search needs a server. An existing "
       "DIR is replaced when it is empty or a web book written before; any other is refused unless --force.",
       {{"-o", "BOOK.epub|DIR", "the EPUB file or the web book's folder to write (required)", "--output"},
        {"--format", "epub|web", "the kind of book to write (default: epub)"},
        kTitle,
        kCaption,
        kFilter,
        kHome,
        {"--contents", "OUTLINE.md", "take the contents from an outline instead of the folders (SOURCE_DIR only)"},
        {"--language", "TAG", "the book's language, as en or de-CH (default: the home page's lang, else en; epub only)"},
        {"--cover", "PICTURE", "a JPEG, PNG, GIF or bitmap picture for the cover (default: the home page; epub only)"},
        {"--force", "", "replace a DIR that holds other files (web only; default: refuse)"}},
       {"bookloom export book.ebj -o weaver.epub  # the project as an EPUB book",
        "bookloom export examples/sample-book -o weaver.epub --language en --cover "
        "examples/sample-book/images/cover.jpg  # a folder, with a cover",
        "bookloom export book.ebj --format web -o site/weaver  # the project as a web book"}},
      {"serve", "SOURCE_DIR|PROJECT.ebj [options]", "show a book in the reader and rebuild it on every change",
       "Compiles the folder (as build does) or the project (as compile does) into a temporary eBook and "
       "serves it on 127.0.0.1 as the eBook itself would, in a browser window. Every change in the source "
       "folder rebuilds the book within a second and reloads the open page at its place; a rebuild that "
       "fails is shown in the browser and here, and the last good book stays served. Ends with Ctrl+C, the "
       "reader's Exit command, or a short while after the last page was closed.",
       {{"--no-browser", "", "open no window; print the book's address and serve it"},
        {"--port", "N", "serve on port N (default: any free port)"}},
       {"bookloom serve examples/sample-book  # live preview of a folder",
        "bookloom serve book.ebj --no-browser --port 8123  # a project, at http://127.0.0.1:8123/"}},
      {"completion", "SHELL", "print a shell completion script",
       "SHELL is bash, zsh or fish. The script completes commands, options, skins, languages, picture slots and "
       "files by kind. 'cmake --install' puts it where bash, zsh and fish look for completions.",
       {},
       {"bookloom completion bash > bookloom.bash  # then: source bookloom.bash",
        "bookloom completion fish > bookloom.fish  # or into ~/.config/fish/completions/"}},
      {"import", "BOOK.epub|BOOK.chm -o FOLDER [--project PROJECT.ebj]",
       "unpack an EPUB or a compiled help file into a folder and a project",
       "The pages and pictures are written under FOLDER (new or empty) with their paths; the contents come "
       "from the book's navigation (EPUB 3), its NCX (EPUB 2) or its .hhc contents (help files), whose .hhk "
       "index becomes the keywords of the pages. Names an eBook cannot hold are renamed, with the links to "
       "them. Books with DRM are refused.",
       {{"-o", "FOLDER", "the folder to unpack the book into: new or empty (required)"},
        {"--project", "PROJECT.ebj", "also save the project of the book (default: not saved)"}},
       {"bookloom import weaver.epub -o weaver-pages --project weaver-pages.ebj  # an EPUB back as pages",
        "bookloom compile weaver-pages.ebj -o weaver-again  # then compiled as any project"}},
      {"help", "[COMMAND]", "show the help of a command, or of the tool", "",
       {{"--man", "", "print the manual page bookloom(1) in roff instead"},
        {"--reader-man", "", "print the manual page bookloom-reader(1) of an eBook's own options instead"}},
       {"bookloom help build  # the options of build", "bookloom help --man > bookloom.1  # the manual page"}},
  };
  AddCommonOptions(table);
  return table;
}

std::string OptionLabel(const OptionEntry& o) {
  return std::string(o.name) + (o.alias.empty() ? "" : ", " + std::string(o.alias)) +
         (o.value.empty() ? "" : " " + std::string(o.value));
}

// An example line split at its " # ": the command and what it does.
std::pair<std::string_view, std::string_view> SplitExample(std::string_view example) {
  const std::size_t hash = example.find("  # ");
  if (hash == std::string_view::npos) return {example, {}};
  return {example.substr(0, hash), example.substr(hash + 4)};
}

constexpr std::string_view kExitStatusText =
    "0 success; 1 the command failed (a missing or damaged file, a page or skin that is not there, a "
    "failed check, a warning under --strict); 2 wrong usage (an unknown command or option, a missing word, "
    "a value an option does not take).";

// A paragraph broken into lines of at most width characters after indent.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t width) {
  std::string out, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    start = end + 1;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

// Roff text: backslashes and minus signs escaped, no line starting with a
// control character.
std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

const std::vector<CommandEntry>& CommandTable() {
  static const std::vector<CommandEntry> table = MakeTable();
  return table;
}

const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry& entry : CommandTable())
    if (entry.name == name) return &entry;
  return nullptr;
}

Options ParseCommand(const CommandEntry& entry, const std::vector<std::string>& args) {
  std::set<std::string> values, flags;
  std::map<std::string, std::string> aliases;
  for (const OptionEntry& o : entry.options) {
    (o.value.empty() ? flags : values).insert(std::string(o.name));
    if (!o.alias.empty()) aliases[std::string(o.alias)] = std::string(o.name);
  }
  try {
    return ParseOptions(args, values, flags, aliases);
  } catch (const UsageError& e) {
    throw UsageError(std::string(e.what()) + " (see bookloom " + std::string(entry.name) + " --help)");
  }
}

std::string CommandHelp(const CommandEntry& entry) {
  std::string out = "Usage: bookloom " + std::string(entry.name) + " " + std::string(entry.synopsis) + "\n\n";
  std::string summary(entry.summary);
  if (!summary.empty()) summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  out += summary + ".\n";
  if (!entry.details.empty()) out += "\n" + Wrapped(entry.details, 0, 79);
  out += "\nOptions:\n";
  std::vector<OptionEntry> options = entry.options;
  options.push_back(kHelpOption);
  for (const OptionEntry& o : options) {
    // The option, then its explanation in a column of its own.
    constexpr std::size_t kColumn = 30;
    std::string line = "  " + OptionLabel(o);
    const std::string text = Wrapped(o.help, kColumn, 79);
    if (line.size() + 2 > kColumn) out += line + "\n" + text;
    else out += line + text.substr(line.size());
  }
  if (!entry.examples.empty()) {
    out += "\nExamples:\n";
    for (const std::string_view example : entry.examples) {
      const auto [command, what] = SplitExample(example);
      // A long command goes on over lines ending with a backslash, so that
      // it still runs when pasted into a shell.
      std::string lines = Wrapped(command, 2, 77);
      for (std::size_t at = lines.find('\n'); at + 1 < lines.size(); at = lines.find('\n', at + 4)) {
        lines.replace(at, 1, " \\\n  ");
      }
      out += lines;
      if (!what.empty()) out += Wrapped(what, 6, 79);
    }
  }
  out += "\nExit status: 0 success, 1 failure, 2 wrong usage (see bookloom --help).\n";
  return out;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandEntry& entry : CommandTable()) names.emplace_back(entry.name);
  return names;
}

std::string UnknownCommandText(std::string_view typed, bool project_subcommand) {
  std::vector<std::string> known;
  for (const std::string& name : CommandNames()) {
    const bool sub = name.rfind("project ", 0) == 0;
    if (project_subcommand && sub) known.push_back(name.substr(8));
    else if (!project_subcommand && (!sub || std::find(known.begin(), known.end(), "project") == known.end()))
      known.push_back(sub ? "project" : name);
  }
  const auto closest = Closest(typed, known);
  if (project_subcommand)
    return "unknown project subcommand '" + std::string(typed) + "'" +
           (closest ? ", did you mean project " + *closest + "?" : "") + " (see bookloom project --help)";
  return "unknown command '" + std::string(typed) + "'" + (closest ? ", did you mean " + *closest + "?" : "") +
         " (see bookloom --help)";
}

std::string OverviewHelp() {
  std::string out = "Usage: bookloom COMMAND ...\n\nMake eBooks of folders of HTML pages.\n\nCommands:\n";
  for (const CommandEntry& entry : CommandTable()) {
    std::string line = "  " + std::string(entry.name);
    line.resize(20, ' ');
    out += line + std::string(entry.summary) + "\n";
  }
  out += "\n  --version           print the version and exit\n"
         "  --help, -h          show this help and exit\n"
         "\n'bookloom COMMAND --help' or 'bookloom help COMMAND' explains a command and its options.\n"
         "Every command takes --quiet (-q) and --verbose (-v); '--' ends the options.\n\nExit status:\n";
  out += Wrapped(kExitStatusText, 2, 79);
  out += "\nExamples:\n"
         "  bookloom build examples/sample-book -o weaver && ./weaver\n"
         "  bookloom serve examples/sample-book\n";
  return out;
}

std::string_view ManualDate() { return BOOKLOOM_RELEASE_DATE; }

namespace {

// ".TP" paragraphs of an example list.
std::string RoffExamples(const std::vector<std::string_view>& examples) {
  std::string out;
  for (const std::string_view example : examples) {
    const auto [command, what] = SplitExample(example);
    out += ".TP\n.B " + Roff(command) + "\n" + (what.empty() ? std::string() : Roff(what) + "\n");
  }
  return out;
}

std::string ManualHeader(std::string_view name, std::string_view one_line) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ".TH " + Roff(upper) + " 1 \"" + std::string(ManualDate()) + "\" \"bookloom " BOOKLOOM_VERSION
         "\" \"User Commands\"\n.SH NAME\n" + Roff(name) + " \\- " + Roff(one_line) + "\n";
}

}  // namespace

std::string ManualPage() {
  std::string out = ManualHeader("bookloom", "make eBooks of folders of HTML pages") +
                    ".SH SYNOPSIS\n.B bookloom\n.I COMMAND\n[\\fIoptions\\fR]\n"
                    ".SH DESCRIPTION\n"
                    "The command line of Bookloom Studio: it makes projects of folders of pages, changes "
                    "their settings and contents, and compiles them into eBooks, single programs that "
                    "show the book in a browser. Every command takes \\fB\\-\\-help\\fR, "
                    "\\fB\\-\\-quiet\\fR and \\fB\\-\\-verbose\\fR; \\fB\\-\\-\\fR ends the options, so "
                    "that a file whose name starts with a dash can be named.\n"
                    ".SH COMMANDS\n";
  for (const CommandEntry& entry : CommandTable()) {
    out += ".SS \"" + Roff(entry.name) + " " + Roff(entry.synopsis) + "\"\n";
    out += Roff(entry.summary) + ".\n";
    if (!entry.details.empty()) out += Roff(entry.details) + "\n";
    for (const OptionEntry& o : entry.options) {
      out += ".TP\n.B " + Roff(o.name);
      if (!o.alias.empty()) out += ", " + Roff(o.alias);
      if (!o.value.empty()) out += " \\fI" + Roff(o.value) + "\\fR";
      out += "\n" + Roff(o.help) + "\n";
    }
  }
  out += ".SH JSON OUTPUT\n"
         "With \\fB\\-\\-json\\fR, build and compile print one object with the keys "
         "\\fBoutput\\fR (the eBook's path), \\fBwritten\\fR (false when nothing was written), "
         "\\fBpages\\fR, \\fBother_files\\fR, \\fBabout_pages\\fR, \\fBsize\\fR (bytes of the eBook), "
         "\\fBsource_bytes\\fR (bytes of the files packed), \\fBwarnings\\fR (a list of objects with "
         "\\fBkind\\fR, \\fBpath\\fR and \\fBreason\\fR; kinds: left\\-out, unreadable\\-folder, "
         "missing\\-page, empty\\-contents, project\\-value), \\fBfiles\\fR (with \\fB\\-\\-verbose\\fR: each member with "
         "\\fBname\\fR) and \\fBtimings\\fR (milliseconds: \\fBscan_ms\\fR, \\fBcompile_ms\\fR, "
         "\\fBtotal_ms\\fR). inspect prints \\fBfile\\fR, \\fBmembers\\fR (each with \\fBindex\\fR, "
         "\\fBname\\fR, \\fBsize\\fR, \\fBstored_size\\fR, \\fBdeflated\\fR, \\fBlevel\\fR, "
         "\\fBcrc\\fR, \\fBok\\fR and, when it failed, \\fBerror\\fR), \\fBfailed\\fR, "
         "\\fBprefix_bytes\\fR, \\fBarchive_bytes\\fR and \\fBfile_bytes\\fR. An eBook's own "
         "\\fB\\-\\-check \\-\\-json\\fR is described in bookloom\\-reader(1). Keys are only ever added.\n"
         ".SH EXIT STATUS\n" + Roff(kExitStatusText) + "\n"
         ".SH ENVIRONMENT\n.TP\n.B BOOKLOOM_TOOL_FOLDER\nthe folder with the saved defaults, Themes and "
         "language files (default: the folder of the program)\n.TP\n.B BOOKLOOM_ACP\nthe code page of "
         "project records (default: UTF\\-8)\n.TP\n.B BOOKLOOM_BROWSER\nthe Chromium\\-family browser "
         "serve and the eBooks open their window in (default: the first one found on PATH, else the "
         "desktop's browser)\n"
         ".SH FILES\n.TP\n.I TOOL_FOLDER/Default.ini\nthe saved defaults every new project starts from\n"
         ".TP\n.I TOOL_FOLDER/Themes/\nthe skins, one folder each, named by \\fB\\-\\-skin\\fR\n"
         ".TP\n.I TOOL_FOLDER/language/\nthe interface languages, named by \\fB\\-\\-language\\fR\n"
         ".TP\n.I TOOL_FOLDER/Buttons/\nthe toolbar pictures of new projects\n"
         ".TP\n.I *.ebj\nproject files\n"
         ".SH EXAMPLES\n";
  for (const CommandEntry& entry : CommandTable()) out += RoffExamples(entry.examples);
  out += ".SH SEE ALSO\nbookloom\\-reader(1), update\\-mime\\-database(1), "
         "update\\-desktop\\-database(1)\n";
  return out;
}

std::string ReaderManualPage() {
  return ManualHeader("bookloom-reader", "the options of an eBook made by bookloom") +
         ".SH SYNOPSIS\n.I EBOOK\n[\\fB\\-\\-check\\fR [\\fB\\-\\-json\\fR] | \\fB\\-\\-list\\fR | "
         "\\fB\\-\\-extract\\fR \\fIDIR\\fR | \\fB\\-\\-version\\fR | \\fB\\-\\-help\\fR]\n"
         "[\\fB\\-\\-no\\-browser\\fR] [\\fB\\-\\-port\\fR \\fIN\\fR]\n"
         ".SH DESCRIPTION\nEvery eBook is a program: the reader runtime followed by the book. Without options "
         "it serves the book on 127.0.0.1 and opens it in a browser window; it ends with the reader's Exit "
         "command or a short while after its last page was closed. The first address carries a secret "
         "token; only a browser that was given it may read the book.\n"
         ".SH OPTIONS\n"
         ".TP\n.B \\-\\-check\nverify every member of the book against its checksum and exit\n"
         ".TP\n.B \\-\\-json\nwith \\-\\-check: print one JSON object with the keys \\fBbook\\fR (the "
         "file), \\fBmembers\\fR, \\fBsettings_members\\fR, \\fBok\\fR and, when it failed, "
         "\\fBerror\\fR\n"
         ".TP\n.B \\-\\-list\nlist the members: size, stored size, storage and name\n"
         ".TP\n.BI \\-\\-extract \" DIR\"\nwrite the book's pages into the folder DIR\n"
         ".TP\n.B \\-\\-no\\-browser\nopen no window; print the book's address as the first line of "
         "standard output and serve it\n"
         ".TP\n.BI \\-\\-port \" N\"\nserve on port N (0: any free port); by default each book has a port "
         "of its own\n"
         ".TP\n.B \\-\\-version\nprint the version and exit\n"
         ".TP\n.B \\-\\-help\nprint the options and exit\n"
         ".SH EXIT STATUS\n0 success (the book is intact); 1 the book is damaged or cannot be read or served; 2 "
         "wrong usage.\n"
         ".SH ENVIRONMENT\n.TP\n.B BOOKLOOM_BROWSER\nthe Chromium\\-family browser to open the window "
         "in\n.TP\n.B XDG_DATA_HOME\nbookmarks and the last page read are kept under "
         "\\fI$XDG_DATA_HOME/bookloom\\-reader\\fR (default \\fI~/.local/share\\fR)\n"
         ".SH EXAMPLES\n.TP\n.B ./weaver \\-\\-check\nverify the eBook weaver\n"
         ".TP\n.B ./weaver \\-\\-no\\-browser \\-\\-port 8123\nserve it for a browser of your choice\n"
         ".TP\n.B ./weaver \\-\\-extract pages\nget the pages back\n"
         ".SH SEE ALSO\nbookloom(1)\n";
}

}  // namespace bookloom::cli
