// The Windows side of the core's system layer, run under Wine: code pages
// through the Windows API, entries and folders through the wide API (names
// beyond ASCII, the read-only and hidden attributes), and what the folder
// reader makes of them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_status.h"
#include "core/platform/fs_path.h"
#include "core/platform/paths.h"
#include "core/platform/tool_folder.h"
#include "core/platform/win32_text.h"
#include "core/sources/directory_reader.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;

// A fresh folder whose own name is beyond ASCII, removed with its content.
class WindowsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    root_ = Narrow(temp) + "bookloom Bücher " + std::to_string(::GetCurrentProcessId()) + "\\";
    fs::create_directories(FsPath(root_));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(FsPath(root_), ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(FsPath(root_ + name), std::ios::binary) << bytes;
    return root_ + name;
  }
  std::string root_;
};

TEST_F(WindowsFolderTest, EntriesAreDescribedWhateverTheirNames) {
  const std::string page = Write("Glossar ü ΑΒΓ ✓.htm", "abcde");
  const std::string fixed = Write("fixed.htm", "x");
  ASSERT_TRUE(::SetFileAttributesW(Widen(fixed).c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string secret = Write("secret.htm", "yy");
  ASSERT_TRUE(::SetFileAttributesW(Widen(secret).c_str(), FILE_ATTRIBUTE_HIDDEN));
  fs::create_directory(FsPath(root_ + "Kapitel ü"));

  struct Case {
    std::string name;
    bool exists;
    EntryKind kind;
    std::int64_t size;
    bool writable, hidden;
  };
  const Case cases[] = {
      {"Glossar ü ΑΒΓ ✓.htm", true, EntryKind::kRegular, 5, true, false},
      {"fixed.htm", true, EntryKind::kRegular, 1, false, false},
      {"secret.htm", true, EntryKind::kRegular, 2, true, true},
      {"Kapitel ü", true, EntryKind::kDirectory, 0, true, false},
      {"missing.htm", false, EntryKind::kOther, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryStatus status;
    ASSERT_EQ(StatusOf(root_ + c.name, status), c.exists);
    EXPECT_EQ(CanRead(root_ + c.name), c.exists);
    EXPECT_EQ(ReadableFileSize(root_ + c.name), c.exists && c.kind == EntryKind::kRegular ? c.size : -1);
    if (!c.exists) continue;
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.size, c.size);
    EXPECT_EQ(status.writable, c.writable);
    EXPECT_EQ(status.hidden, c.hidden);
    EXPECT_GT(status.time, 1'600'000'000);
  }
  EntryStatus a, b;
  ASSERT_TRUE(StatusOf(page, a));
  ASSERT_TRUE(StatusOf(fixed, b));
  EXPECT_NE(a.inode, b.inode);
  FolderId id;
  EXPECT_TRUE(FolderIdOf(root_ + "Kapitel ü", id));
  EXPECT_FALSE(FolderIdOf(page, id));

  SequentialFile file(page);
  ASSERT_TRUE(file.IsOpen());
  char bytes[16];
  EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), "abcde");
  ::SetFileAttributesW(Widen(fixed).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFolderTest, TheFolderReaderListsNamesAndLeavesHiddenEntriesOut) {
  Write("b ü.htm", "1");
  Write("A.htm", "2");
  const std::string secret = Write("secret.htm", "3");
  ASSERT_TRUE(::SetFileAttributesW(Widen(secret).c_str(), FILE_ATTRIBUTE_HIDDEN));
  Write(".dot.htm", "4");
  fs::create_directory(FsPath(root_ + "images"));

  FolderHandle folder;
  ASSERT_TRUE(folder.Open(root_));
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".dot.htm", "A.htm", "b ü.htm", "images", "secret.htm"}));

  DirectoryReader reader;
  ASSERT_TRUE(reader.Open(root_, kFaReadOnly | kFaDirectory | kFaArchive));
  std::vector<std::string> admitted;
  for (SearchRec rec; reader.Next(rec);) admitted.push_back(rec.name);
  EXPECT_EQ(admitted, (std::vector<std::string>{"A.htm", "b ü.htm", "images"}));

  FolderHandle none;
  EXPECT_FALSE(none.Open(root_ + "missing"));
}

TEST(WindowsCodepage, ConvertsThroughTheSystem) {
  struct Case {
    int code_page;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {936, "\xC4\xE3\xBA\xC3", "你好"},
      {1252, "Gr\xFC\xDF" "e \x80", "Grüße €"},
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {932, "\x93\xFA\x96\x7B", "日本"},
      {1200, std::string("A\0\xFC\0", 4), "Aü"},
      {1201, std::string("\0A\0\xFC", 4), "Aü"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    EXPECT_EQ(DecodeToUtf8(c.bytes, c.code_page), c.utf8);
    EXPECT_EQ(EncodeFromUtf8(c.utf8, c.code_page), c.bytes);
  }
  // No best fit: a character the code page lacks is refused, or a "?" when
  // lossy.
  EXPECT_THROW(EncodeFromUtf8("你好", 1252), Error);
  EXPECT_THROW(EncodeFromUtf8("Łódź", 1252), Error);
  EXPECT_EQ(EncodeFromUtf8Lossy("a你b", 1252), "a?b");
  EXPECT_THROW(EncodeFromUtf8("x", 12345), Error);
  EXPECT_EQ(EncodeFromUtf8Lossy("x", 12345), "x");
  EXPECT_EQ(DecodeToUtf8("\xFF", kUtf8CodePage), "\xEF\xBF\xBD");
}

TEST(WindowsCodepage, TheSystemNamesItsCodePageLanguagesAndOrder) {
  EXPECT_EQ(SystemAnsiCodePage(), static_cast<int>(::GetACP()));
  EXPECT_EQ(RecordCodePage(), kUtf8CodePage);
  EXPECT_EQ(LanguageNames("de"), (std::vector<std::string>{"German", "Deutsch"}));
  EXPECT_TRUE(LanguageNames("qqq").empty());
  EXPECT_LT(CollateCompare("apple", "Banana"), 0);  // not byte order
  EXPECT_NE(CollateCompare("a", "A"), 0);
  EXPECT_EQ(CollateCompare("same", "same"), 0);
}

TEST(WindowsToolFolder, TheFolderNamedInTheEnvironmentComesThroughBeyondAscii) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BOOKLOOM_TOOL_FOLDER", Widen("C:\\Bücher ΑΒΓ ✓\\tool").c_str()));
  EXPECT_EQ(ToolFolder(), "C:\\Bücher ΑΒΓ ✓\\tool\\");
  EXPECT_EQ(EnvironmentValue("BOOKLOOM_TOOL_FOLDER"), "C:\\Bücher ΑΒΓ ✓\\tool");
  // Unset, the tool folder is the executable's own.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BOOKLOOM_TOOL_FOLDER", nullptr));
  EXPECT_EQ(EnvironmentValue("BOOKLOOM_TOOL_FOLDER"), "");
  EXPECT_EQ(ToolFolder(), DirectoryPart(ExecutablePath()));
  EXPECT_NE(ToolFolder().find(":\\"), std::string::npos);
}

}  // namespace
}  // namespace bookloom
