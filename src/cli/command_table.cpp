#include "cli/command_table.h"

#include <cctype>
#include <set>

#include "bookloom_version.h"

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
                       "default.htm or default.html, else the first page of the contents)"};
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

std::vector<CommandEntry> MakeTable() {
  return {
      {"inspect", "FILE [--nested MEMBER]", "list the members of an archive, each verified",
       "FILE is an eBook or a project. The exit status is 1 when a member fails its check.",
       {{"--nested", "MEMBER", "list the members of the archive held in MEMBER instead (default: FILE's own)"}}},
      {"extract", "FILE MEMBER [-o PATH]", "write one member of an archive to PATH or standard output", "",
       {{"-o", "PATH", "the file to write; a regular file or a new name (default: standard output)"}}},
      {"project new", "SOURCE_DIR -o PROJECT.ebj [options]", "make a project of a folder of pages",
       "The project starts from the saved defaults of the tool folder; its contents are built from the "
       "folders and pages of SOURCE_DIR, in natural name order, with the home page first. It is the project "
       "that build makes; its eBook is named after the book, beside SOURCE_DIR.",
       {{"-o", "PROJECT.ebj", "the project file to write (required)"},
        {"--force", "", "replace PROJECT.ebj when it exists (default: refuse)"}, kAboutDir, kTitle, kCaption,
        kFilter, kHome}},
      {"project show", "PROJECT.ebj [--json]", "print a project's settings, contents and files",
       "Settings are shown by the keys 'project set' takes.",
       {{"--json", "", "print one JSON object for scripts instead of text"}}},
      {"project set", "PROJECT.ebj KEY=VALUE ...", "change settings of a project and save it",
       "KEY is a key 'project show' prints (letter case ignored); KEY[N] sets position N of a flag string "
       "(Coolbar, other, Labels). Numbers must lie in their range, flags are 0 or 1, pages are paths in the "
       "source or about folder, SplashName is a GIF, JPEG or bitmap picture, FilePath and AboutPath are "
       "scanned again. Nothing is saved when one assignment is refused.",
       {}},
      {"project contents", "PROJECT.ebj --export|--import OUTLINE.md",
       "write a project's contents as an outline, or replace them by one",
       "An outline is a Markdown list, two spaces a level: '- [Caption](relative/path)' for a page, "
       "'- Caption' for a group.",
       {{"--export", "OUTLINE.md", "write the contents to OUTLINE.md ('-' for standard output)"},
        {"--import", "OUTLINE.md", "replace the contents by OUTLINE.md and save the project"}}},
      {"compile", "PROJECT.ebj [options]", "compile a project into an eBook",
       "Writes the project's output file unless -o names another one. The options change this compile only; "
       "the project file stays as it is.",
       {{"-o", "OUT", "the eBook file to write (default: the project's OutFile)"},
        {"--title", "TEXT", "the book's title, one line (default: the project's)"},
        {"--home", "PAGE", "the home page, a path in the source folder (default: the project's)"},
        kCompression,
        kSkin,
        kLanguage,
        kPicture,
        kTarget,
        kShowContents}},
      {"build", "SOURCE_DIR [-o OUT] [options]", "make a new project of a folder and compile it",
       "The project is the one 'project new' makes: the home page is put first in the contents. A folder "
       "without a single page is refused.",
       {{"-o", "OUT", "the eBook file to write (default: the book's title, beside SOURCE_DIR)"},
        kAboutDir,
        kTitle,
        kCaption,
        kFilter,
        kHome,
        {"--contents", "OUTLINE.md", "take the contents from an outline instead of the folders"},
        kCompression,
        kSkin,
        kLanguage,
        kPicture,
        kTarget,
        kShowContents,
        {"--save-project", "PROJECT.ebj", "also save the project made (default: not saved)"}}},
      {"export", "PROJECT.ebj|SOURCE_DIR -o BOOK.epub [options]",
       "write a project or a folder as an EPUB 3 book for e-readers",
       "The pages become XHTML, the contents the book's navigation, the pages outside the contents "
       "follow them in the reading order. Links to files outside the book are removed, web addresses kept. "
       "SOURCE_DATE_EPOCH, when set, is the book's date; otherwise the newest file's time is.",
       {{"-o", "BOOK.epub", "the EPUB file to write (required)"},
        {"--format", "epub", "the kind of book to write (default: epub)"},
        kTitle,
        kCaption,
        kFilter,
        kHome,
        {"--contents", "OUTLINE.md", "take the contents from an outline instead of the folders (SOURCE_DIR only)"},
        {"--language", "TAG", "the book's language, as en or de-CH (default: the home page's lang, else en)"},
        {"--cover", "PICTURE", "a JPEG, PNG, GIF or bitmap picture for the cover (default: the home page)"}}},
      {"help", "[COMMAND]", "show the help of a command, or of the tool", "",
       {{"--man", "", "print the manual page bookloom(1) in roff instead"}}},
  };
}

std::string OptionLabel(const OptionEntry& o) {
  return std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
}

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
  for (const OptionEntry& o : entry.options) (o.value.empty() ? flags : values).insert(std::string(o.name));
  try {
    return ParseOptions(args, values, flags);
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
  return out;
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
         "\n'bookloom COMMAND --help' or 'bookloom help COMMAND' explains a command and its options.\n";
  return out;
}

std::string ManualPage() {
  std::string out = ".TH BOOKLOOM 1 \"\" \"bookloom " BOOKLOOM_VERSION "\" \"User Commands\"\n"
                    ".SH NAME\nbookloom \\- make eBooks of folders of HTML pages\n"
                    ".SH SYNOPSIS\n.B bookloom\n.I COMMAND\n[\\fIoptions\\fR]\n"
                    ".SH DESCRIPTION\n"
                    "The command line of Bookloom Studio: it makes projects of folders of pages, changes "
                    "their settings and contents, and compiles them into eBooks, single programs that "
                    "show the book in a browser. Every command takes \\fB\\-\\-help\\fR.\n"
                    ".SH COMMANDS\n";
  for (const CommandEntry& entry : CommandTable()) {
    out += ".SS \"" + Roff(entry.name) + " " + Roff(entry.synopsis) + "\"\n";
    out += Roff(entry.summary) + ".\n";
    if (!entry.details.empty()) out += Roff(entry.details) + "\n";
    for (const OptionEntry& o : entry.options) {
      out += ".TP\n.B " + Roff(o.name);
      if (!o.value.empty()) out += " \\fI" + Roff(o.value) + "\\fR";
      out += "\n" + Roff(o.help) + "\n";
    }
  }
  out += ".SH EXIT STATUS\n0 on success, 1 when the command failed, 2 for wrong usage.\n"
         ".SH ENVIRONMENT\n.TP\n.B BOOKLOOM_TOOL_FOLDER\nthe folder with the saved defaults, Themes and "
         "language files (default: the folder of the program)\n.TP\n.B BOOKLOOM_ACP\nthe code page of "
         "project records (default: UTF\\-8)\n";
  return out;
}

}  // namespace bookloom::cli
