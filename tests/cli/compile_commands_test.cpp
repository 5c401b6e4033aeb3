// "bookloom compile" and "bookloom build", run in-process against a tool
// folder of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/appearance/icon.h"
#include "core/appearance/picture.h"
#include "core/appearance/toolbar_commands.h"
#include "core/compiler/compile_book.h"
#include "core/compiler/reader_config.h"
#include "core/compiler/runtime_resource.h"
#include "core/platform/profile_ini.h"
#include "core/platform/text.h"
#include "core/shell/project_file.h"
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
  EXPECT_NE(run.out.find(": 4 pages, "), std::string::npos) << run.out;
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
  EXPECT_NE(run.out.find("\n" + second + " starten\n"), std::string::npos) << run.out;
  Ebook book(second);
  EXPECT_TRUE(book.StoredRaw("index.htm"));
  EXPECT_EQ(book.SettingsText("language.ini"), "[language]\r\nCodepage=1252\r\nClose=Schlie\xDF" "en\r\n");
}

TEST_F(CompileCommandTest, usage_errors) {
  const std::string project = out_.Path() + "book.ebj";
  ASSERT_EQ(Cli({"project", "new", book_, "-o", project}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"compile", project}, "the project names no output file; give one with -o OUT"},
      {{"compile"}, "compile needs one PROJECT.ebj"},
      {{"compile", project, "-o", out_.Path() + "x", "--compression", "most"},
       "--compression must be none, fast, good or best"},
      {{"build", book_}, "build needs -o OUT"},
      {{"build", book_, "-o", out_.Path() + "x", "--skin", "Desert"},
       "no skin 'Desert' in the tool's Themes folder (there are: Ocean)"},
      {{"build", book_, "-o", out_.Path() + "x", "--language", "Klingon"},
       "no language 'Klingon' in the tool's language folder (there are: German)"},
      {{"build", book_, "-o", out_.Path() + "x", "--target", "macos"}, "--target must be linux or windows"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "bookloom " + c.args[0] + ": " + c.message + "\n");
  }
  EXPECT_FALSE(fs::exists(out_.Path() + "x"));
}

TEST_F(CompileCommandTest, a_failed_compile_leaves_no_output) {
  fs::remove(tool_.Path() + "Themes/Ocean/CapButton.Bmp");
  const std::string out = out_.Path() + "book";
  const CliRun run = Cli({"build", book_, "-o", out, "--skin", "Ocean"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot open file " + tool_.Path() + "Themes/Ocean/capbutton.bmp\n");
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
