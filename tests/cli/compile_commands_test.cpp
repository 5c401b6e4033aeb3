// "bookloom compile" and "bookloom build", run in-process against a tool
// folder of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "cli/cli.h"
#include "cli/progress_bar.h"
#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/toolbar_commands.h"
#include "core/compiler/compile_book.h"
#include "core/compiler/reader_config.h"
#include "reader/resource/runtime_resource.h"
#include "core/platform/paths.h"
#include "core/platform/profile_ini.h"
#include "core/platform/text.h"
#include "core/shell/project_file.h"
#include "core/sources/file_helpers.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::FixturePath;
using testing::TempDir;

using testing::Cli;
using testing::CliRun;

// An eBook's outer archive and its settings archive, read back.
struct Ebook {
  Bytes file;
  std::vector<std::string> names;
  std::vector<TArchiveEntry> entries;
  MemoryStream settings;
  std::vector<std::string> settings_names;

  explicit Ebook(const std::string& path) : file(ReadFileBytes(path)) {
    MemoryStream stream(file);
    TLumZip zip;
    zip.SetArchiveStream(&stream);
    zip.OpenArchive();
    for (int i = 0; i < zip.GetFileCount(); ++i) {
      TArchiveEntry e;
      zip.GetFileInfo(i, e);
      names.push_back(e.name);
      entries.push_back(e);
    }
    zip.ExtractStreamByName(settings, kSettingsArchiveMember);
    TLumZip inner;
    inner.SetArchiveStream(&settings);
    inner.OpenArchive();
    for (int i = 0; i < inner.GetFileCount(); ++i) {
      TArchiveEntry e;
      inner.GetFileInfo(i, e);
      settings_names.push_back(e.name);
    }
  }

  std::string SettingsText(std::string_view name) {
    TLumZip inner;
    inner.SetArchiveStream(&settings);
    inner.OpenArchive();
    MemoryStream out;
    inner.ExtractStreamByName(out, name);
    return out.Text();
  }
  // The line of "ebookcfg.ini" that starts with key and "=".
  std::string ConfigLine(std::string_view key) {
    for (const std::string& line : SplitLines(SettingsText(kReaderConfigMember)))
      if (line.rfind(std::string(key) + "=", 0) == 0) return line;
    return {};
  }
  bool Has(std::string_view name) const {
    return std::any_of(entries.begin(), entries.end(), [&](const TArchiveEntry& e) { return e.name == name; });
  }
  bool StoredRaw(std::string_view name) const {
    for (const TArchiveEntry& e : entries)
      if (e.name == name) return e.stored_raw;
    throw std::runtime_error("no member " + std::string(name));
  }
};

class CompileCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BOOKLOOM_TOOL_FOLDER")) saved_tool_ = old;
    ::setenv("BOOKLOOM_TOOL_FOLDER", tool_.Path().c_str(), 1);
    // Saved defaults with every picture, as the tool folder ships them.
    for (const ToolbarCommand& c : kToolbarCommands)
      Picture::FromImage(RgbaImage(24, 24, {30, 60, 90, 255})).SaveToFile(tool_.MakeDir("Buttons") + std::string(c.buttons_file));
    const std::string logo = tool_.Path() + "logo.bmp";
    Picture::FromImage(RgbaImage(100, 30, {200, 0, 0, 255})).SaveToFile(logo);
    ProfileIni(tool_.Path() + "Default.ini").WriteString("Default", "Logofile", logo);
    Picture::FromImage(RgbaImage(16, 16, {0, 0, 200, 255})).SaveToFile(tool_.Path() + "Back.bmp");
    icon_ = BuildEbookIconFile(RgbaImage(32, 32, {0, 160, 0, 255}));
    WriteFileBytes(tool_.Path() + "Default.ico", std::string_view(reinterpret_cast<const char*>(icon_.data()), icon_.size()));
    // One skin and one language.
    tool_.Write("Themes/Ocean/Ocean.ini", "[Theme]\r\nThemeName=Ocean\r\n");
    for (const char* f : {"CaptionBar.Bmp", "Borders.Bmp", "CapButton.Bmp"}) tool_.Write(std::string("Themes/Ocean/") + f, f);
    tool_.Write("language/German.ini",
                "[Info]\r\nLanguage=Deutsch\r\nCodepage=1252\r\n[DLG]\r\nRun %s=%s starten\r\n"
                "[language]\r\nCodepage=1252\r\nClose=Schlie\xDF" "en\r\n");
  }
  void TearDown() override {
    if (saved_tool_) ::setenv("BOOKLOOM_TOOL_FOLDER", saved_tool_->c_str(), 1);
    else ::unsetenv("BOOKLOOM_TOOL_FOLDER");
  }

  const std::string book_ = FixturePath("shell/book");
  const std::string about_ = FixturePath("shell/about");
  TempDir tool_;
  TempDir out_;
  Bytes icon_;
  std::optional<std::string> saved_tool_;
};

TEST_F(CompileCommandTest, build_turns_a_folder_into_an_ebook) {
  const std::string out = out_.Path() + "book";
  const CliRun run = Cli({"build", book_, "-o", out, "--title", "Fixture Book", "--about-dir", about_, "--skin",
                          "ocean", "--show-contents"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find(':')), "Compiled " + out);
  // What was packed, pages apart from the picture and the about page.
  EXPECT_NE(run.out.find(": 3 pages, 1 other file, 1 about page, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nRun " + out + "\n"), std::string::npos) << run.out;

  Ebook book(out);
  // The embedded runtime comes first, with the saved default icon in its slot.
  MemoryStream resource;
  LoadExeResource(kReaderRuntimeResource, resource);
  Bytes runtime = resource.Data();
  std::copy(icon_.begin() + kOneImageIconDataOffset, icon_.end(),
            runtime.begin() + static_cast<std::ptrdiff_t>(IconImageOffset()));
  ASSERT_GT(book.file.size(), runtime.size());
  EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), book.file.begin()));

  ASSERT_GE(book.names.size(), 3u);
  EXPECT_EQ(book.names[0], "ebookInfo.dat");
  EXPECT_EQ(book.names[1], "BookAbout\\about.htm");
  EXPECT_TRUE(book.Has("index.htm"));
  EXPECT_TRUE(book.Has("chapter\\one.htm"));
  EXPECT_EQ(book.ConfigLine("Title"), "Title=Fixture Book");
  EXPECT_EQ(book.ConfigLine("Homepage"), "Homepage=index.htm");
  EXPECT_EQ(book.ConfigLine("default"), "default=index.htm");
  EXPECT_EQ(book.ConfigLine("other"), "other=111111100");
  EXPECT_EQ(book.ConfigLine("UseAbout"), "UseAbout=1");
  EXPECT_EQ(book.ConfigLine("AboutURL"), "AboutURL=about.htm");
  EXPECT_EQ(book.ConfigLine("EnableSkin"), "EnableSkin=1");
  EXPECT_EQ(book.settings_names.back(), "themes\\theme.ini");
  EXPECT_EQ(book.SettingsText("language.ini"), "[language]\r\n");
}

TEST_F(CompileCommandTest, a_saved_project_compiles_again_with_other_options) {
  const std::string first = out_.Path() + "first";
  const std::string project = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"build", book_, "-o", first, "--save-project", project}).status, 0);
  Project saved;
  OpenProject(saved, project, tool_.Path());
  EXPECT_EQ(saved.settings.OutFile, first);

  // Without -o the project's own output file is written again.
  fs::remove(first);
  CliRun run = Cli({"compile", project});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(first));
  EXPECT_FALSE(Ebook(first).StoredRaw("index.htm"));

  const std::string second = out_.Path() + "second";
  run = Cli({"compile", project, "-o", second, "--compression", "none", "--language", "german"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The reader speaks German; the command line stays English.
  EXPECT_NE(run.out.find("\nRun " + second + "\n"), std::string::npos) << run.out;
  Ebook book(second);
  EXPECT_TRUE(book.StoredRaw("index.htm"));
  EXPECT_EQ(book.SettingsText("language.ini"), "[language]\r\nCodepage=1252\r\nClose=Schlie\xDF" "en\r\n");
}

TEST_F(CompileCommandTest, usage_errors) {
  const std::string project = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book_, "-o", project}).status, 0);
  ASSERT_EQ(Cli({"project", "set", project, "OutFile="}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"compile", project}, "the project names no output file; give one with -o OUT"},
      {{"compile"}, "compile needs one PROJECT.ebj"},
      {{"compile", project, "-o", out_.Path() + "x", "--compression", "most"},
       "--compression must be none, fast, good or best"},
      {{"build", book_, "-o", ""}, "-o needs a file name"},
      {{"build", book_, "-o", out_.Path() + "x", "--target", "macos"}, "--target must be linux or windows"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "bookloom " + c.args[0] + ": " + c.message + "\n");
  }
  // A name the tool folder does not hold is a failure, not a usage error:
  // the message names the folder looked in and what it holds.
  const Case missing[] = {
      {{"compile", project, "--skin", "Desert"},
       "--skin: no skin 'Desert' in " + tool_.Path() + "Themes (there are: none, Ocean)"},
      {{"compile", project, "-o", out_.Path() + "x", "--home", "missing.htm"},
       "--home: no file missing.htm in " + book_ + "/ (give a page's path relative to that folder)"},
      {{"build", book_, "-o", out_.Path() + "x", "--skin", "Ocaen"},
       "--skin: no skin 'Ocaen' in " + tool_.Path() + "Themes (did you mean Ocean?) (there are: none, Ocean)"},
      {{"build", book_, "-o", out_.Path() + "x", "--language", "Klingon"},
       "--language: no language 'Klingon' in " + tool_.Path() + "language/ (there are: German)"},
  };
  for (const Case& c : missing) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, c.message + "\n");
  }
  EXPECT_FALSE(fs::exists(out_.Path() + "x"));
}

TEST_F(CompileCommandTest, a_failed_compile_leaves_no_output) {
  fs::remove(tool_.Path() + "Themes/Ocean/CapButton.Bmp");
  const std::string out = out_.Path() + "book";
  const CliRun run = Cli({"build", book_, "-o", out, "--skin", "Ocean"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot open file " + tool_.Path() + "Themes/Ocean/capbutton.bmp: No such file or directory\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 0);

  const CliRun missing = Cli({"build", out_.Path() + "nowhere", "-o", out});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Source folder does not exist: " + out_.Path() + "nowhere\n");
}

TEST_F(CompileCommandTest, target_windows_starts_the_book_with_the_windows_runtime) {
  // A name without extension takes ".exe"; one with an extension keeps it.
  const CliRun run = Cli({"build", book_, "-o", out_.Path() + "book", "--target", "windows"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string out = out_.Path() + "book.exe";
  EXPECT_EQ(run.out.substr(0, run.out.find(':')), "Compiled " + out);
  Ebook book(out);
  MemoryStream resource;
  LoadExeResource(kWindowsRuntimeResource, resource);
  Bytes runtime = resource.Data();
  ASSERT_EQ(std::string(runtime.begin(), runtime.begin() + 2), "MZ");
  std::copy(icon_.begin() + kOneImageIconDataOffset, icon_.end(),
            runtime.begin() + static_cast<std::ptrdiff_t>(IconImageOffset(kWindowsRuntimeResource)));
  ASSERT_GT(book.file.size(), runtime.size());
  EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), book.file.begin()));
  EXPECT_TRUE(book.Has("index.htm"));

  ASSERT_EQ(Cli({"build", book_, "-o", out_.Path() + "book.ebook", "--target", "windows"}).status, 0);
  EXPECT_TRUE(fs::exists(out_.Path() + "book.ebook"));
  ASSERT_EQ(Cli({"build", book_, "-o", out_.Path() + "native", "--target", "linux"}).status, 0);
  EXPECT_EQ(Ebook(out_.Path() + "native").file[0], 0x7F);  // ELF
}

TEST_F(CompileCommandTest, a_windows_book_of_4_gib_is_refused_before_anything_is_written) {
  TempDir source;
  source.Write("index.htm", "<title>Big</title>");
  // A sparse file: 4 GiB long, nothing on the disk, never read.
  const std::string big = source.Path() + "film.bin";
  source.Write("film.bin", "");
  fs::resize_file(big, std::uintmax_t{4} << 30);
  const std::string out = out_.Path() + "big.exe";
  const CliRun run = Cli({"build", source.Path(), "-o", out, "--target", "windows", "--compression", "none"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot create " + out + ": an eBook for Windows must be smaller than 4 GiB\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 0);
}

TEST_F(CompileCommandTest, an_output_that_is_no_file_is_refused_and_a_link_is_followed) {
  const std::string fifo = out_.Path() + "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A device node of our own where we may make one, else the null device.
  std::string device = out_.Path() + "full";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) device = "/dev/null";
  for (const std::string& target : {fifo, device, out_.Path()}) {
    const CliRun run = Cli({"build", book_, "-o", target});
    EXPECT_EQ(run.status, 1) << target;
    std::string shown = target;
    if (shown.back() == '/') shown.pop_back();
    EXPECT_EQ(run.err.rfind("Cannot create file " + AbsolutePath(target), 0), 0u) << run.err;
    EXPECT_TRUE(run.err.find(": Not a regular file\n") != std::string::npos ||
                run.err.find(": Is a directory\n") != std::string::npos)
        << run.err;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_character_file(device));

  // A link: the book goes where it points, the link stays; so for a project.
  fs::create_directory(out_.Path() + "real");
  const std::string link = out_.Path() + "book";
  fs::create_symlink("real/book.bin", link);
  const std::string project_link = out_.Path() + "book.ebj";
  fs::create_symlink("real/book.ebj", project_link);
  const CliRun run = Cli({"build", book_, "-o", link, "--save-project", project_link});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(project_link));
  EXPECT_TRUE(Ebook(out_.Path() + "real/book.bin").Has("index.htm"));
  Project saved;
  OpenProject(saved, out_.Path() + "real/book.ebj", tool_.Path());
  EXPECT_EQ(saved.source_files.size(), 4u);
}

TEST_F(CompileCommandTest, names_with_a_backslash_are_left_out_with_a_warning_and_counts_are_what_was_packed) {
  TempDir book;
  book.Write("index.htm", "<title>Start</title>");
  book.Write("style.css", "p{}");
  book.Write("images/a.png", "png");
  book.Write("odd\\name.htm", "<title>Odd</title>");
  book.Write("we\\ird/page.htm", "<title>Weird</title>");
  const std::string out = out_.Path() + "book";
  const CliRun run = Cli({"build", book.Path(), "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string name : {"odd\\name.htm", "we\\ird/page.htm"})
    EXPECT_NE(run.err.find("warning: left out " + book.Path() + name + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find(": 1 page, 2 other files, "), std::string::npos) << run.out;
  Ebook ebook(out);
  EXPECT_EQ(ebook.names.size(), 4u);  // the settings and the three files
  EXPECT_EQ(ebook.SettingsText("tree.dat"), "0\r\nStart\r\n4\r\nindex.htm\r\n");
}

// A Debian manual links its scripts out of the folder; --exclude keeps
// sources and backups out; both reach the contents as well as the list.
TEST_F(CompileCommandTest, links_out_of_the_folder_are_not_followed_and_excluded_paths_stay_out) {
  TempDir outside;
  outside.Write("jquery/jquery.js", "secret script");
  outside.Write("private.htm", "<title>Private</title>");
  TempDir book;
  book.Write("index.htm", "<title>Start</title>");
  book.Write("_sources/index.txt", "source text");
  book.Write("page.htm~", "backup");
  book.Write("inside/one.htm", "<title>One</title>");
  fs::create_directory_symlink(outside.Path() + "jquery", book.Path() + "_static");
  fs::create_symlink(outside.Path() + "private.htm", book.Path() + "private.htm");
  fs::create_symlink("inside/one.htm", book.Path() + "alias.htm");

  const std::string out = out_.Path() + "book";
  const std::string project = out_.Path() + "book.ebj";
  const CliRun run = Cli({"build", book.Path(), "-o", out, "--exclude", "_sources/", "--exclude", "*~",
                          "--save-project", project});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string name : {"_static", "private.htm"})
    EXPECT_NE(run.err.find("warning: left out " + book.Path() + name +
                           ": a symbolic link that leads outside its folder is not followed\n"),
              std::string::npos)
        << run.err;
  Ebook ebook(out);
  std::vector<std::string> names(ebook.names.begin() + 1, ebook.names.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alias.htm", "index.htm", "inside\\one.htm"}));
  EXPECT_EQ(ebook.SettingsText("tree.dat").find("Private"), std::string::npos);

  // The patterns are kept in the project, and a new project takes them too.
  Project saved;
  OpenProject(saved, project, tool_.Path());
  EXPECT_EQ(saved.settings.Exclude, "_sources/;*~");
  const std::string second = out_.Path() + "second.ebj";
  ASSERT_EQ(Cli({"project", "new", book.Path(), "-o", second, "--exclude", "inside/**"}).status, 0);
  Project made;
  OpenProject(made, second, tool_.Path());
  EXPECT_EQ(made.settings.Exclude, "inside/**");
  EXPECT_EQ(made.source_files.size(), 4u);  // alias.htm, index.htm, page.htm~, _sources\index.txt

  const CliRun bad = Cli({"build", book.Path(), "-o", out, "--exclude", "a;b"});
  EXPECT_EQ(bad.status, 2) << bad.err;
}

// A link to a part of a page is no missing page; a page gone from the
// folder is, named, unless --allow-missing.
TEST_F(CompileCommandTest, missing_contents_pages_are_named_and_refused_unless_allowed) {
  TempDir book;
  book.Write("index.htm", "<title>Start</title><h2 id=\"part\">Part</h2>");
  book.Write("two.htm", "<title>Two</title>");
  const std::string outline = out_.Path() + "contents.md";
  std::ofstream(outline) << "- [Start](index.htm#part)\n- [Two](two.htm)\n";
  const std::string project = out_.Path() + "book.ebj";
  const CliRun built = Cli({"build", book.Path(), "--contents", outline, "-o", out_.Path() + "book", "--save-project",
                            project, "--strict"});
  EXPECT_EQ(built.status, 0) << built.err;

  fs::remove(book.Path() + "two.htm");
  const CliRun refused = Cli({"compile", project, "-o", out_.Path() + "again"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not in the book: two.htm;"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(out_.Path() + "again"));
  const CliRun allowed = Cli({"compile", project, "-o", out_.Path() + "again", "--allow-missing"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_NE(allowed.err.find("contents page two.htm is missing"), std::string::npos) << allowed.err;
}

// A project whose source folder is gone is not compiled into a book
// without pages reported as made.
TEST_F(CompileCommandTest, a_project_whose_source_folder_is_gone_is_refused) {
  std::optional<TempDir> book(std::in_place);
  book->Write("index.htm", "<title>Start</title>");
  const std::string folder = book->Path();
  const std::string project = out_.Path() + "gone.ebj";
  ASSERT_EQ(Cli({"project", "new", folder, "-o", project}).status, 0);
  book.reset();
  const CliRun run = Cli({"compile", project, "-o", out_.Path() + "gone"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Source folder does not exist: " + folder), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out_.Path() + "gone"));
}

TEST_F(CompileCommandTest, a_folder_without_pages_is_refused_by_build_and_warned_of_by_compile) {
  TempDir empty;
  TempDir pictures;
  pictures.Write("cover.gif", "gif");
  for (const std::string& folder : {empty.Path(), pictures.Path()}) {
    const CliRun run = Cli({"build", folder, "-o", out_.Path() + "book"});
    EXPECT_EQ(run.status, 1) << folder;
    EXPECT_EQ(run.err, "No pages to build in " + folder + ": no file matches the filter *.html;*.htm;*.mht;*.txt\n");
  }
  EXPECT_FALSE(fs::exists(out_.Path() + "book"));

  const std::string project = out_.Path() + "pictures.ebj";
  ASSERT_EQ(Cli({"project", "new", pictures.Path(), "-o", project}).status, 0);
  const CliRun run = Cli({"compile", project, "-o", out_.Path() + "book"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "warning: the contents of " + project + " are empty; the book has no contents to show\n");
  EXPECT_TRUE(Ebook(out_.Path() + "book").Has("cover.gif"));
}

TEST_F(CompileCommandTest, the_home_page_and_title_follow_one_rule_for_project_new_and_build) {
  TempDir book;
  book.Write("10 Finishing.htm", "<title>Finishing</title>");
  book.Write("2 Weaving.htm", "<title>Weaving</title>");
  book.Write("index.htm", "<title>A &amp; B   <i>Guide</i></title>");
  book.Write("notes.txt", "notes");

  // build: the index page is home, leads the contents and titles the book.
  const std::string out = out_.Path() + "book";
  ASSERT_EQ(Cli({"build", book.Path(), "-o", out}).status, 0);
  Ebook built(out);
  EXPECT_EQ(built.ConfigLine("Title"), "Title=A & B Guide");
  EXPECT_EQ(built.ConfigLine("Homepage"), "Homepage=index.htm");
  EXPECT_EQ(built.SettingsText("tree.dat"),
            "0\r\nA & B Guide\r\n4\r\nindex.htm\r\n0\r\nWeaving\r\n4\r\n2 Weaving.htm\r\n"
            "0\r\nFinishing\r\n4\r\n10 Finishing.htm\r\n0\r\nnotes\r\n4\r\nnotes.txt\r\n");

  // project new, then compile: the same home page.
  const std::string project = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book.Path(), "-o", project}).status, 0);
  ASSERT_EQ(Cli({"compile", project, "-o", out}).status, 0);
  EXPECT_EQ(Ebook(out).ConfigLine("default"), "default=index.htm");

  // --home chooses another page on both; without an index page the first
  // page of the contents is home, and the folder's name is the title.
  ASSERT_EQ(Cli({"project", "new", book.Path(), "-o", project, "--home", "notes.txt", "--force"}).status, 0);
  Project p;
  OpenProject(p, project, tool_.Path());
  EXPECT_EQ(p.settings.Homepage, book.Path() + "notes.txt");
  const CliRun wrong = Cli({"build", book.Path(), "-o", out, "--home", "missing.htm"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err,
            "--home: no file missing.htm in " + book.Path() + " (give a page's path relative to that folder)\n");

  TempDir plain;
  const std::string folder = plain.MakeDir("Loom Notes");
  plain.Write("Loom Notes/b.htm", "<title> </title>");
  plain.Write("Loom Notes/a.htm", "<p>no title</p>");
  ASSERT_EQ(Cli({"build", folder, "-o", out}).status, 0);
  Ebook untitled(out);
  EXPECT_EQ(untitled.ConfigLine("Title"), "Title=Loom Notes");
  EXPECT_EQ(untitled.ConfigLine("Homepage"), "Homepage=a.htm");
}

TEST_F(CompileCommandTest, pictures_are_given_to_a_compile_with_the_pickers_checks) {
  const std::string logo = out_.Path() + "logo.bmp";
  Picture::FromImage(RgbaImage(60, 20, {9, 9, 9, 255})).SaveToFile(logo);
  const std::string back = out_.Path() + "back.bmp";
  Picture::FromImage(RgbaImage(24, 24, {250, 0, 0, 255})).SaveToFile(back);
  Bytes icon = BuildEbookIconFile(RgbaImage(32, 32, {7, 7, 200, 255}));
  const std::string good_icon = out_.Path() + "good.ico";
  WriteFileBytes(good_icon, std::string_view(reinterpret_cast<const char*>(icon.data()), icon.size()));
  // The same icon whose one image claims another size: not a 32 x 32 one.
  icon[kIconHeaderSize + 8] = 0x10;
  const std::string small_icon = out_.Path() + "small.ico";
  WriteFileBytes(small_icon, std::string_view(reinterpret_cast<const char*>(icon.data()), icon.size()));
  const std::string broken_icon = out_.Write("broken.ico", "not an icon");
  const std::string text = out_.Write("logo.txt", "text");

  const std::string out = out_.Path() + "book";
  const CliRun run = Cli({"build", book_, "-o", out, "--picture", "logo=" + logo, "--picture", "back=" + back,
                          "--picture", "icon=" + good_icon});
  ASSERT_EQ(run.status, 0) << run.err;
  Ebook book(out);
  EXPECT_EQ(book.SettingsText("logo.bmp"), testing::ReadText(logo));
  EXPECT_EQ(book.SettingsText("back.bmp"), testing::ReadText(back));
  const Bytes good = ReadFileBytes(good_icon);
  EXPECT_TRUE(std::equal(good.begin() + kOneImageIconDataOffset, good.end(),
                         book.file.begin() + static_cast<std::ptrdiff_t>(IconImageOffset())));

  struct Case {
    std::string picture;
    int status;
    std::string message;
  } cases[] = {
      {"icon=" + broken_icon, 1,
       "--picture icon=" + broken_icon + ": Error Loading Ico; the icon takes an icon file (.ico) holding a 32 x 32 "
       "image of 256 colours\n"},
      {"icon=" + small_icon, 1,
       "--picture icon=" + small_icon + ": Icon must be 32x32 pixels and 256 colors; the icon takes an icon file "
       "(.ico) holding a 32 x 32 image of 256 colours\n"},
      {"logo=" + text, 1,
       "--picture logo=" + text + ": logo must be a GIF, JPEG, bitmap or icon picture (.gif, .jpg, .jpeg, .bmp, "
       ".ico)\n"},
      {"background=" + text, 1, "--picture background=" + text + ": "},
      {"cover=" + logo, 2, "bookloom build: --picture takes SLOT=FILE, SLOT one of logo, icon, background or a toolbar button"},
      {"lgo=" + logo, 2, "bookloom build: --picture takes SLOT=FILE"},
  };
  for (const Case& c : cases) {
    const CliRun refused = Cli({"build", book_, "-o", out_.Path() + "other", "--picture", c.picture});
    EXPECT_EQ(refused.status, c.status) << c.picture;
    EXPECT_EQ(refused.err.rfind(c.message, 0), 0u) << refused.err;
  }
  EXPECT_NE(Cli({"build", book_, "-o", out_.Path() + "other", "--picture", "lgo=" + logo}).err.find("did you mean logo?"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(out_.Path() + "other"));

  // The project keeps its pictures: project set puts one in, with the same
  // checks, and a compile of the project packs it.
  const std::string project = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book_, "-o", project}).status, 0);
  ASSERT_EQ(Cli({"project", "set", project, "logo=" + logo, "Picture[back]=" + back}).status, 0);
  const CliRun refused = Cli({"project", "set", project, "Picture[icon]=" + small_icon});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "bookloom project set: icon: Icon must be 32x32 pixels and 256 colors\n");
  ASSERT_EQ(Cli({"compile", project, "-o", out}).status, 0);
  Ebook compiled(out);
  EXPECT_EQ(compiled.SettingsText("logo.bmp"), testing::ReadText(logo));
  EXPECT_EQ(compiled.SettingsText("back.bmp"), testing::ReadText(back));
}

// A project saved by build holds everything that decides the book: compiled
// again, also from a tool folder whose saved defaults have changed since, it
// gives the very same file.
TEST_F(CompileCommandTest, a_project_saved_by_build_compiles_into_the_same_book) {
  const std::string logo = out_.Path() + "logo.gif";
  const Bytes gif = EncodeGif(RgbaImage(40, 12, {9, 120, 9, 255}));
  WriteFileBytes(logo, std::string_view(reinterpret_cast<const char*>(gif.data()), gif.size()));
  const std::string exit_button = out_.Path() + "exit.bmp";
  Picture::FromImage(RgbaImage(24, 24, {250, 250, 0, 255})).SaveToFile(exit_button);
  const Bytes icon = BuildEbookIconFile(RgbaImage(32, 32, {200, 7, 7, 255}));
  const std::string icon_file = out_.Path() + "book.ico";
  WriteFileBytes(icon_file, std::string_view(reinterpret_cast<const char*>(icon.data()), icon.size()));

  const std::string first = out_.Path() + "first";
  const std::string project = out_.Path() + "book.ebj";
  const CliRun built = Cli({"build", book_, "-o", first, "--title", "My Handbook // v2", "--about-dir", about_,
                            "--skin", "ocean", "--language", "german", "--picture", "logo=" + logo, "--picture",
                            "exit=" + exit_button, "--picture", "icon=" + icon_file, "--compression", "fast",
                            "--show-contents", "--home", "chapter/one.htm", "--save-project", project});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(Ebook(first).ConfigLine("Title"), "Title=My Handbook // v2");

  // The defaults of the tool folder change: a new project would take them,
  // the saved one keeps its own.
  Picture::FromImage(RgbaImage(24, 24, {1, 1, 1, 255})).SaveToFile(tool_.Path() + "Buttons/Exit.bmp");
  Picture::FromImage(RgbaImage(30, 30, {2, 2, 2, 255})).SaveToFile(tool_.Path() + "logo.bmp");
  fs::remove(tool_.Path() + "Default.ico");
  ProfileIni(tool_.Path() + "Default.ini").WriteString("Default", "LogoUrl", "https://example.org/other");

  const std::string second = out_.Path() + "second";
  const CliRun compiled = Cli({"compile", project, "-o", second});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  Ebook a(first), b(second);
  EXPECT_EQ(b.names, a.names);
  EXPECT_EQ(b.settings_names, a.settings_names);
  for (const std::string& name : a.settings_names) EXPECT_EQ(b.SettingsText(name), a.SettingsText(name)) << name;
  EXPECT_TRUE(b.file == a.file);

  // compile's overrides change that compile only.
  const std::string third = out_.Path() + "third";
  ASSERT_EQ(Cli({"compile", project, "-o", third, "--title", "Other", "--skin", "none", "--home", "index.htm"}).status,
            0);
  Ebook c(third);
  EXPECT_EQ(c.ConfigLine("Title"), "Title=Other");
  EXPECT_EQ(c.ConfigLine("EnableSkin"), "EnableSkin=0");
  EXPECT_EQ(c.ConfigLine("Homepage"), "Homepage=index.htm");
  fs::remove(second);
  ASSERT_EQ(Cli({"compile", project, "-o", second}).status, 0);
  EXPECT_TRUE(Ebook(second).file == a.file);
}

// Moved together with its folders, the project still compiles the same
// book, and says where it found them.
TEST_F(CompileCommandTest, a_project_moved_with_its_folders_compiles_the_same_book) {
  TempDir root;
  const std::string work = root.MakeDir("work");
  fs::copy(book_, work + "book", fs::copy_options::recursive);
  fs::copy(about_, work + "about", fs::copy_options::recursive);
  fs::create_directory(work + "out");
  const CliRun built = Cli({"build", work + "book", "-o", work + "out/first", "--about-dir", work + "about",
                            "--save-project", work + "book.ebj", "--home", "chapter/one.htm"});
  ASSERT_EQ(built.status, 0) << built.err;
  const Bytes first = ReadFileBytes(work + "out/first");

  fs::rename(work, root.Path() + "moved");
  const std::string moved = root.Path() + "moved/";
  fs::remove(moved + "out/first");
  const CliRun run = Cli({"compile", moved + "book.ebj"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "warning: " + moved + "book.ebj: the project was saved in " + work +
                         "; its folders are missing there and are taken from " + moved +
                         ", where they stand beside the project file\n");
  EXPECT_TRUE(ReadFileBytes(moved + "out/first") == first);
}

// What a project file holds that this version does not read survives a
// project set: keys, sections and members of a newer version.
TEST_F(CompileCommandTest, project_set_keeps_what_it_does_not_read) {
  const std::string project = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book_, "-o", project}).status, 0);
  // Rewritten as a newer version might write it.
  std::vector<std::pair<std::string, std::string>> members;
  {
    MemoryStream archive;
    archive.LoadFromFile(project);
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    for (int i = 0; i < zip.GetFileCount(); ++i) {
      TArchiveEntry e;
      zip.GetFileInfo(i, e);
      MemoryStream member;
      zip.ExtractStream(member, i);
      std::string text = member.Text();
      if (e.name == "ebookcfg.dat") {
        text.insert(text.find("[ToolbarLabel]"), "Sparkle=3\r\n");
        text += "[Reader2]\r\nTheme=dark\r\n";
      }
      members.emplace_back(e.name, text);
    }
    members.emplace_back("notes\\plan.txt", "chapter 3 next");
  }
  {
    MemoryStream archive;
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    for (const auto& [name, text] : members) {
      MemoryStream member(text);
      zip.AddStream(member, name);
    }
    zip.FlushArchive();
    zip.CloseArchive();
    WriteFileBytes(project, archive.Text());
  }

  ASSERT_EQ(Cli({"project", "set", project, "Title=Changed"}).status, 0);
  Project p;
  OpenProject(p, project, tool_.Path());
  EXPECT_EQ(p.settings.Title, "Changed");
  const std::vector<SettingsSection> lines = {{"[ebook]", {"Sparkle=3"}}, {"[Reader2]", {"Theme=dark"}}};
  EXPECT_EQ(p.unread.settings, lines);
  ASSERT_EQ(p.unread.members.size(), 1u);
  EXPECT_EQ(p.unread.members[0].name, "notes\\plan.txt");
  EXPECT_EQ(std::string(p.unread.members[0].data.begin(), p.unread.members[0].data.end()), "chapter 3 next");
}

TEST(CompileProgressBar, moves_by_bytes_and_ends_full) {
  std::ostringstream err;
  {
    cli::ProgressBar bar(err, true, {1000, 0, 10, 8990});
    // As the compile reports: 0, one step each, one step that has no bytes
    // of its own, then 0 again at its end.
    for (const int position : {0, 1, 2, 3, 4, 5, 0}) bar.Show(position, 6);
    EXPECT_EQ(bar.Percent(1), 10);
    EXPECT_EQ(bar.Percent(3), 10);
    EXPECT_EQ(bar.Percent(4), 100);
  }
  std::vector<int> percents;
  const std::string text = err.str();
  for (std::size_t at = text.find("] "); at != std::string::npos; at = text.find("] ", at + 1))
    percents.push_back(std::stoi(text.substr(at + 2)));
  EXPECT_EQ(percents, (std::vector<int>{0, 10, 10, 10, 100, 100, 100}));
  EXPECT_NE(text.find("100% " + SizeText(10000) + " of " + SizeText(10000)), std::string::npos) << text;
  // The line is wiped at the end.
  EXPECT_EQ(text.substr(text.size() - 5), "\r\x1b[2K");
}

TEST_F(CompileCommandTest, a_full_disk_names_the_file_and_the_reason_and_leaves_nothing) {
  const std::string out = out_.Path() + "book";
  CliRun run;
  {
    const testing::FileSizeLimit limit(64 * 1024);  // less than the reader runtime
    run = Cli({"build", book_, "-o", out});
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Stream write error: " + out + ": " + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.Path()), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace bookloom
