#include "core/sources/file_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;

struct Found {
  std::string dir;
  std::string name;
};

// root/a.htm root/README root/.hidden/x.htm root/sub.d/ root/sub/b.HTM
// root/sub/deep/c.txt: 16 directory entries in all, "." and ".." included
// (.hidden is not entered).
class FileFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.htm", "a");
    dir_.Write("README", "r");
    dir_.Write(".hidden/x.htm", "x");
    dir_.MakeDir("sub.d");
    dir_.Write("sub/b.HTM", "b");
    dir_.Write("sub/deep/c.txt", "c");
    finder_.SetRoot(dir_.Path());
    finder_.SetFilename("*.*");
    finder_.SetFuzzySearch(true);
    finder_.OnFileFound = [this](const std::string& d, const SearchRec& rec, bool& stop) {
      found_.push_back({d, rec.name});
      events_.push_back("found");
      if (stop_at_ != 0 && found_.size() == stop_at_) stop = true;
    };
    finder_.OnShowMessage = [this](const std::string& d) {
      ++shown_;
      events_.push_back("show");
      EXPECT_EQ(d.back(), '/');
    };
    finder_.OnStop = [this] {
      ++stops_;
      events_.push_back("stop");
    };
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const Found& f : found_) names.insert(f.dir.substr(dir_.Path().size()) + f.name);
    return names;
  }
  std::size_t FirstIndexIn(const std::string& relative_dir) const {
    for (std::size_t i = 0; i < found_.size(); ++i)
      if (found_[i].dir == dir_.Path() + relative_dir) return i;
    return found_.size();
  }
  std::size_t LastIndexIn(const std::string& relative_dir) const {
    std::size_t last = 0;
    for (std::size_t i = 0; i < found_.size(); ++i)
      if (found_[i].dir == dir_.Path() + relative_dir) last = i;
    return last;
  }

  testing::TempDir dir_;
  TFileFinder finder_;
  std::vector<Found> found_;
  std::vector<std::string> events_;
  std::size_t stop_at_ = 0;
  int shown_ = 0;
  int stops_ = 0;
};

TEST_F(FileFinderTest, ConstructorDefaults) {
  TFileFinder fresh;
  EXPECT_EQ(fresh.FileAttr(), 63);
  EXPECT_EQ(fresh.Root(), "/");
  EXPECT_TRUE(fresh.SubFolders());
  EXPECT_EQ(fresh.Filename(), "");
  EXPECT_FALSE(fresh.FuzzySearch());
  EXPECT_TRUE(fresh.IgnoreCase());
  EXPECT_FALSE(fresh.Stopped());
}

TEST_F(FileFinderTest, ReportsMatchingEntriesDirectoryByDirectory) {
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{".", "..", "a.htm", ".hidden", "sub.d", "sub/.", "sub/..", "sub/b.HTM",
                                            "sub/deep/.", "sub/deep/..", "sub/deep/c.txt", "sub.d/.", "sub.d/.."}));
  // Every entry of a folder before any entry of its sub-folders.
  EXPECT_LT(LastIndexIn(""), FirstIndexIn("sub/"));
  EXPECT_LT(LastIndexIn(""), FirstIndexIn("sub.d/"));
  EXPECT_LT(LastIndexIn("sub/"), FirstIndexIn("sub/deep/"));
  EXPECT_EQ(shown_, 16);
  EXPECT_EQ(stops_, 1);
  EXPECT_EQ(events_.back(), "stop");
}

TEST_F(FileFinderTest, EmptyFilenameWalksWithoutReporting) {
  finder_.SetFilename("");
  finder_.Start();
  EXPECT_TRUE(found_.empty());
  EXPECT_EQ(shown_, 16);
  EXPECT_EQ(stops_, 1);
}

TEST_F(FileFinderTest, EmptyMaskPiecesMatchNothingAndDoNotStop) {
  finder_.SetFilename("*.zzz;;*.txt;");
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{"sub/deep/c.txt"}));
  EXPECT_EQ(shown_, 16);

  found_.clear();
  shown_ = 0;
  finder_.SetFilename(";");
  finder_.Start();
  EXPECT_TRUE(found_.empty());
  EXPECT_EQ(shown_, 16);
  EXPECT_EQ(stops_, 2);
}

TEST_F(FileFinderTest, CaseAndExactNames) {
  finder_.SetFilename("*.htm");
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{"a.htm", "sub/b.HTM"}));

  found_.clear();
  finder_.SetIgnoreCase(false);
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{"a.htm"}));

  found_.clear();
  finder_.SetFuzzySearch(false);
  finder_.SetFilename("B.htm");
  finder_.Start();
  EXPECT_TRUE(found_.empty());
  finder_.SetIgnoreCase(true);
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{"sub/b.HTM"}));
}

TEST_F(FileFinderTest, StopFromHandlerEndsSearchAfterThatEntry) {
  stop_at_ = 1;
  finder_.Start();
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_TRUE(finder_.Stopped());
  EXPECT_EQ(stops_, 1);
  // The stopping entry still gets its progress message, then the search ends.
  const auto at = std::find(events_.begin(), events_.end(), "found");
  ASSERT_NE(at, events_.end());
  EXPECT_EQ(std::vector<std::string>(at, events_.end()), (std::vector<std::string>{"found", "show", "stop"}));

  // Start clears the flag again.
  stop_at_ = 0;
  found_.clear();
  finder_.Start();
  EXPECT_FALSE(finder_.Stopped());
  EXPECT_EQ(found_.size(), 13u);
}

TEST_F(FileFinderTest, StopCalledInsideHandlerAlsoHolds) {
  finder_.OnFileFound = [this](const std::string& d, const SearchRec& rec, bool&) {
    found_.push_back({d, rec.name});
    finder_.Stop();
  };
  finder_.Start();
  EXPECT_EQ(found_.size(), 1u);
  EXPECT_EQ(stops_, 1);
}

TEST_F(FileFinderTest, StopFromProgressHandlerOrCancelFlag) {
  int shown_before_stop = 0;
  finder_.OnShowMessage = [&](const std::string&) {
    if (++shown_before_stop == 3) finder_.Stop();
  };
  finder_.Start();
  EXPECT_EQ(shown_before_stop, 3);
  EXPECT_EQ(stops_, 1);
  EXPECT_TRUE(finder_.Stopped());

  // A cancel flag set before the search began is not cleared by Start.
  std::atomic<bool> cancel{true};
  finder_.OnShowMessage = nullptr;
  finder_.SetCancelFlag(&cancel);
  found_.clear();
  finder_.Start();
  EXPECT_TRUE(found_.empty());
  EXPECT_EQ(stops_, 2);

  // Without it the next search runs to its end.
  finder_.SetCancelFlag(nullptr);
  finder_.Start();
  EXPECT_FALSE(found_.empty());
  EXPECT_FALSE(finder_.Stopped());
}

TEST_F(FileFinderTest, WithoutSubFoldersOnlyRoot) {
  finder_.SetSubFolders(false);
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{".", "..", "a.htm", ".hidden", "sub.d"}));
  EXPECT_EQ(shown_, 7);
}

TEST_F(FileFinderTest, AttributeMaskLeavesOutDirectoriesAndHidden) {
  finder_.SetFileAttr(kFaReadOnly | kFaArchive);
  finder_.SetFilename("*");
  finder_.Start();
  // Directories are neither reported nor entered.
  EXPECT_EQ(Names(), (std::set<std::string>{"a.htm", "README"}));
}

TEST_F(FileFinderTest, RootWithoutSeparatorAndMissingRoot) {
  std::string root = dir_.Path();
  root.pop_back();
  finder_.SetRoot(root);
  finder_.SetFilename("a.htm");
  finder_.Start();
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].dir, dir_.Path());

  found_.clear();
  shown_ = 0;
  finder_.SetRoot(dir_.Path() + "missing/");
  finder_.Start();
  EXPECT_TRUE(found_.empty());
  EXPECT_EQ(shown_, 0);
  EXPECT_EQ(stops_, 2);
}

TEST_F(FileFinderTest, SymbolicLinkBackUpIsNotFollowedButOtherLinksAre) {
  testing::TempDir other;
  other.Write("o.txt", "o");
  fs::create_directory_symlink(dir_.Path(), dir_.Path() + "sub/deep/up");
  fs::create_directory_symlink(other.Path(), dir_.Path() + "sub/elsewhere");
  finder_.SetFilename("*.txt;up");
  finder_.Start();
  EXPECT_EQ(Names(), (std::set<std::string>{"sub/deep/c.txt", "sub/deep/up", "sub/elsewhere/o.txt"}));
  EXPECT_EQ(stops_, 1);
}

}  // namespace
}  // namespace bookloom
