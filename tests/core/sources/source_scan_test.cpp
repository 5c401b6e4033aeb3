#include "core/sources/source_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/sources/folder_snapshot.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

// index.htm (10 bytes), images/pic.jpg (300 bytes), README without a dot,
// a folder whose name has a dot, and a dot folder that is not entered.
class SourceScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("index.htm", std::string(10, 'i'));
    dir_.Write("images/pic.jpg", std::string(300, 'p'));
    dir_.Write("README", "no dot");
    dir_.MakeDir("notes.d");
    dir_.Write(".git/config.txt", "hidden folder");
  }
  std::string FolderText() const { return dir_.Path().substr(0, dir_.Path().size() - 1); }

  testing::TempDir dir_;
  SourceScanner scanner_;
};

TEST_F(SourceScanTest, RowsCountsAndTotals) {
  const SourceScanResult result = scanner_.Run(FolderText());
  const FileList expected = {{"index.htm", ""}, {"pic.jpg", "images\\"}};
  EXPECT_EQ(result.rows, expected);
  ASSERT_TRUE(result.folder_path.has_value());
  EXPECT_EQ(*result.folder_path, dir_.Path());
  ASSERT_TRUE(result.totals.has_value());
  EXPECT_EQ(result.totals->file_count, 2);
  EXPECT_EQ(result.totals->byte_total, 310);
  EXPECT_EQ(result.totals->CountText(), "2");
  EXPECT_EQ(result.totals->SizeText(), "310 B");
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(scanner_.Running());

  MemoryStream saved;
  SaveFileList(result.rows, saved);
  EXPECT_EQ(saved.Text(), "index.htm\r\nimages\\pic.jpg\r\n");
}

TEST_F(SourceScanTest, FolderTextWithSeparatorGetsNoSecond) {
  const SourceScanResult result = scanner_.Run(dir_.Path());
  ASSERT_TRUE(result.folder_path.has_value());
  EXPECT_EQ(*result.folder_path, dir_.Path());
  EXPECT_EQ(result.rows.size(), 2u);
}

TEST_F(SourceScanTest, MissingFolderEmptiesListOnly) {
  for (const std::string& text : {dir_.Path() + "missing", std::string(), dir_.Path() + "index.htm"}) {
    const SourceScanResult result = scanner_.Run(text);
    EXPECT_TRUE(result.rows.empty()) << text;
    EXPECT_FALSE(result.folder_path.has_value()) << text;
    EXPECT_FALSE(result.totals.has_value()) << text;
  }
}

TEST_F(SourceScanTest, StopKeepsWhatWasFound) {
  std::vector<std::string> progress;
  scanner_.OnProgress = [&](const std::string& directory) {
    EXPECT_TRUE(scanner_.Running());
    progress.push_back(directory);
    scanner_.Stop();
  };
  const SourceScanResult result = scanner_.Run(FolderText());
  EXPECT_TRUE(result.stopped);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0], dir_.Path());
  ASSERT_TRUE(result.totals.has_value());
  EXPECT_EQ(result.totals->file_count, static_cast<std::int64_t>(result.rows.size()));
  EXPECT_LE(result.rows.size(), 1u);

  // The next run starts afresh.
  scanner_.OnProgress = nullptr;
  EXPECT_EQ(scanner_.Run(FolderText()).rows.size(), 2u);
}

TEST_F(SourceScanTest, AnotherThreadStopsARunningScan) {
  // The scan waits in its progress handler until the other thread has set
  // the cancel flag, so the stop lands in the middle of the walk.
  std::atomic<bool> cancel{false};
  std::atomic<bool> progressed{false};
  scanner_.OnProgress = [&](const std::string&) {
    progressed = true;
    while (!cancel) std::this_thread::yield();
  };
  SourceScanResult result;
  std::thread worker([&] { result = scanner_.Run(FolderText(), &cancel); });
  while (!progressed) std::this_thread::yield();
  cancel = true;
  worker.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_LE(result.rows.size(), 1u);
  EXPECT_FALSE(scanner_.Running());

  // A flag set before the scan begins stops it before the first row.
  const SourceScanResult early = scanner_.Run(FolderText(), &cancel);
  EXPECT_TRUE(early.stopped);
  EXPECT_TRUE(early.rows.empty());
}

TEST_F(SourceScanTest, FilesWhosePathHoldsALineBreakOrABackslashAreLeftOutAndNamed) {
  dir_.Write("line\nbreak.htm", "x");
  dir_.Write("carriage\rreturn/page.htm", "y");
  dir_.Write("back\\slash.htm", "z");
  dir_.Write("odd\\folder/page.htm", "w");
  const SourceScanResult result = scanner_.Run(FolderText());
  const FileList expected = {{"index.htm", ""}, {"pic.jpg", "images\\"}};
  EXPECT_EQ(result.rows, expected);
  ASSERT_TRUE(result.totals.has_value());
  EXPECT_EQ(result.totals->file_count, 2);
  std::vector<std::string> left_out;
  for (const LeftOutFile& file : result.left_out)
    if (file.reason == LeftOutReason::kUnstorableName) left_out.push_back(file.path);
  std::sort(left_out.begin(), left_out.end());
  const std::vector<std::string> named = {"back\\slash.htm", "carriage\rreturn/page.htm", "line\nbreak.htm",
                                          "odd\\folder/page.htm"};
  EXPECT_EQ(left_out, named);
}

// What the scan leaves out, and whether it says so: files without an
// extension and links out of the folder are named, names beginning with "."
// and excluded paths are not; links that stay inside keep working.
TEST_F(SourceScanTest, LinksOutDotFilesNamesWithoutExtensionAndExcludedPaths) {
  testing::TempDir outside;
  outside.Write("secret.htm", "not the book's");
  outside.Write("elsewhere/page.htm", "not the book's either");
  namespace fs = std::filesystem;
  fs::create_symlink(outside.Path() + "secret.htm", dir_.Path() + "secret.htm");
  fs::create_directory_symlink(outside.Path() + "elsewhere", dir_.Path() + "javascript");
  fs::create_symlink("../index.htm", dir_.MakeDir("inside") + "/again.htm");
  fs::create_directory_symlink("images", dir_.Path() + "pictures");
  dir_.Write(".htaccess.txt", "hidden file");
  dir_.Write("_sources/index.txt", "sources");
  dir_.Write("notes.d/draft.htm~", "backup");
  dir_.Write("notes.d/kept.htm", "kept");
  scanner_.SetExclude({"_sources/", "*~"});

  const SourceScanResult result = scanner_.Run(FolderText());
  const FileList expected = {{"index.htm", ""},
                             {"pic.jpg", "images\\"},
                             {"again.htm", "inside\\"},
                             {"kept.htm", "notes.d\\"},
                             {"pic.jpg", "pictures\\"}};
  EXPECT_EQ(result.rows, expected);
  const std::vector<LeftOutFile> named = {{"README", LeftOutReason::kNoExtension},
                                          {"javascript", LeftOutReason::kLinkOutside},
                                          {"secret.htm", LeftOutReason::kLinkOutside}};
  EXPECT_EQ(result.left_out, named);
}

// A folder and a file the process may not read (marked in the snapshot, so
// that the case is met as root too) are named, and the scan goes on.
TEST_F(SourceScanTest, UnreadableFoldersAndFilesAreNamedAndTheScanGoesOn) {
  const std::string locked = dir_.MakeDir("locked");
  dir_.Write("locked/page.htm", "x");
  dir_.Write("locked/deeper/page.htm", "x");
  dir_.Write("secret.htm", std::string(50, 's'));
  FolderSnapshot snapshot;
  snapshot.Take(FolderText());
  snapshot.MarkUnreadable(dir_.Path() + "locked");
  snapshot.MarkUnreadable(dir_.Path() + "secret.htm");
  const SourceScanResult result = scanner_.Run(FolderText(), nullptr, &snapshot);
  EXPECT_EQ(result.unreadable_folders, std::vector<std::string>{locked});
  const FileList expected = {{"index.htm", ""}, {"pic.jpg", "images\\"}};
  EXPECT_EQ(result.rows, expected);
  const std::vector<LeftOutFile> named = {{"README", LeftOutReason::kNoExtension},
                                          {"secret.htm", LeftOutReason::kUnreadable}};
  EXPECT_EQ(result.left_out, named);
  EXPECT_EQ(result.totals->byte_total, 310);
}

// A folder and a file the file system refuses (by their permissions, held
// for root too) are named, and the scan goes on.
TEST_F(SourceScanTest, WhatTheFileSystemRefusesIsNamedAndTheScanGoesOn) {
  const std::string locked = dir_.MakeDir("locked");
  dir_.Write("locked/page.htm", "x");
  const std::string secret = dir_.Write("secret.htm", "s");
  ::chmod(locked.c_str(), 0);
  ::chmod(secret.c_str(), 0);
  SourceScanResult result;
  {
    testing::PermissionsEnforced as_any_user;
    result = scanner_.Run(FolderText());
  }
  ::chmod(locked.c_str(), 0700);
  EXPECT_EQ(result.unreadable_folders, std::vector<std::string>{locked});
  const FileList expected = {{"index.htm", ""}, {"pic.jpg", "images\\"}};
  EXPECT_EQ(result.rows, expected);
  const std::vector<LeftOutFile> named = {{"README", LeftOutReason::kNoExtension},
                                          {"secret.htm", LeftOutReason::kUnreadable}};
  EXPECT_EQ(result.left_out, named);
}

TEST_F(SourceScanTest, FoldersInTheSnapshotAreNotReadAgainOthersAre) {
  FolderSnapshot images;
  images.Take(dir_.Path() + "images");
  dir_.Write("images/later.jpg", "after the snapshot");
  dir_.Write("later.htm", "after the snapshot, in a folder read from disk");
  const SourceScanResult result = scanner_.Run(FolderText(), nullptr, &images);
  const FileList expected = {{"index.htm", ""}, {"later.htm", ""}, {"pic.jpg", "images\\"}};
  EXPECT_EQ(result.rows, expected);
  ASSERT_TRUE(result.totals.has_value());
  EXPECT_EQ(result.totals->byte_total, 10 + 46 + 300);
}

TEST_F(SourceScanTest, TotalsBeyondThirtyTwoBits) {
  testing::TempDir big;
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    std::filesystem::resize_file(big.Write(name, ""), 1ull << 30);
  const SourceScanResult result = scanner_.Run(big.Path());
  ASSERT_TRUE(result.totals.has_value());
  EXPECT_EQ(result.totals->byte_total, 3ll << 30);
  EXPECT_EQ(result.totals->SizeText(), "3 G");
}

}  // namespace
}  // namespace bookloom
