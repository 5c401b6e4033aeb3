#include "core/platform/file_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A folder with one of each kind of entry the system can show.
class FileStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.Write("page.htm", "abcde");
    folder_ = dir_.MakeDir("images");
    fifo_ = dir_.Path() + "pipe";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0644), 0);
    fs::create_symlink(file_, dir_.Path() + "link.htm");
    fs::create_symlink(dir_.Path() + "gone.htm", dir_.Path() + "dangling.htm");
    read_only_ = dir_.Write("fixed.htm", "x");
    fs::permissions(read_only_, fs::perms::owner_read | fs::perms::group_read);
  }

  TempDir dir_;
  std::string file_, folder_, fifo_, read_only_;
};

TEST_F(FileStatusTest, EachKindOfEntryIsDescribed) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  struct Case {
    std::string name;
    bool exists;
    EntryKind kind;
    std::int64_t size;
    bool writable;
    std::int64_t readable_size;  // ReadableFileSize
  };
  const Case cases[] = {
      {"page.htm", true, EntryKind::kRegular, 5, true, 5},
      {"images", true, EntryKind::kDirectory, 0, true, -1},
      // Opening a pipe for its size must not wait for a writer.
      {"pipe", true, EntryKind::kOther, 0, true, -1},
      {"link.htm", true, EntryKind::kRegular, 5, true, 5},
      {"dangling.htm", false, EntryKind::kOther, 0, true, -1},
      {"fixed.htm", true, EntryKind::kRegular, 1, false, 1},
      {"missing.htm", false, EntryKind::kOther, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryStatus status;
    ASSERT_EQ(StatusOf(dir_.Path() + c.name, status), c.exists);
    EXPECT_EQ(ReadableFileSize(dir_.Path() + c.name), c.readable_size);
    if (!c.exists) continue;
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.size, c.size);
    EXPECT_EQ(status.writable, c.writable);
    EXPECT_FALSE(status.hidden);
    EXPECT_LE(std::abs(status.time - now), 600);
  }
  EntryStatus none;
  EXPECT_FALSE(StatusOf("", none));
  EXPECT_EQ(ReadableFileSize(""), -1);
  EXPECT_FALSE(CanRead(""));
  EXPECT_TRUE(CanRead(file_));
  EXPECT_FALSE(CanRead(dir_.Path() + "missing.htm"));
}

TEST_F(FileStatusTest, LinksShareTheIdentityOfTheirTarget) {
  EntryStatus target, link, other;
  ASSERT_TRUE(StatusOf(file_, target));
  ASSERT_TRUE(StatusOf(dir_.Path() + "link.htm", link));
  ASSERT_TRUE(StatusOf(read_only_, other));
  EXPECT_EQ(link.device, target.device);
  EXPECT_EQ(link.inode, target.inode);
  EXPECT_NE(other.inode, target.inode);
}

TEST_F(FileStatusTest, AnOpenFolderListsAndExaminesItsEntries) {
  FolderHandle folder;
  std::set<std::string> links;
  ASSERT_TRUE(folder.Open(dir_.Path(), &links));
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "dangling.htm", "fixed.htm", "images", "link.htm", "page.htm",
                                             "pipe"}));
  // What the listing marks as links, or cannot tell, includes both links.
  EXPECT_EQ(links.count("link.htm"), 1u);
  EXPECT_EQ(links.count("dangling.htm"), 1u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EntryStatus relative, full;
    const bool found = StatusOf(dir_.Path() + name, full);
    ASSERT_EQ(folder.Examine(name, relative), found);
    if (!found) continue;
    EXPECT_EQ(relative.kind, full.kind);
    EXPECT_EQ(relative.inode, full.inode);
    EXPECT_EQ(relative.size, full.size);
    EXPECT_EQ(folder.CanRead(name), CanRead(dir_.Path() + name));
  }
  folder.Close();
  EntryStatus status;
  EXPECT_FALSE(folder.Examine("page.htm", status));
  EXPECT_TRUE(folder.Names().empty());

  // A file, a missing folder and no name at all cannot be opened as folders.
  for (const std::string& path : {file_, dir_.Path() + "missing", std::string()}) {
    SCOPED_TRACE(path);
    FolderHandle none;
    EXPECT_FALSE(none.Open(path));
    EXPECT_TRUE(none.Names().empty());
  }
}

TEST_F(FileStatusTest, ASequentialFileReadsInPiecesToTheEnd) {
  std::string content(100'003, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  const std::string path = dir_.Write("large.htm", content);
  SequentialFile file(path);
  ASSERT_TRUE(file.IsOpen());
  std::string read;
  char piece[4096];
  for (std::size_t n; (n = file.Read(piece, sizeof piece)) > 0;) {
    read.append(piece, n);
    // Only the last piece comes back short.
    if (n < sizeof piece) {
      EXPECT_EQ(read.size(), content.size());
    }
  }
  EXPECT_EQ(read, content);
  EXPECT_EQ(file.Read(piece, sizeof piece), 0u);

  SequentialFile missing(dir_.Path() + "missing.htm");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Read(piece, sizeof piece), 0u);
}

}  // namespace
}  // namespace bookloom
