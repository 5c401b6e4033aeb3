#include "core/platform/stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/platform/paths.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::FailingStream;
using testing::ReadText;
using testing::TempDir;

TEST(Stream, memory_stream_reads_writes_and_resizes) {
  MemoryStream s;
  s.WriteBytes("hello");
  s.Seek(10);
  s.WriteBytes("!");
  EXPECT_EQ(s.Size(), 11u);
  EXPECT_EQ(s.Text().substr(0, 5), "hello");
  EXPECT_EQ(s.Text()[7], '\0');
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3u);
  char buf[8];
  s.Seek(0);
  EXPECT_EQ(s.Read(buf, sizeof buf), 3u);
  s.Seek(1);
  EXPECT_ERROR_MSG(s.ReadBuffer(buf, 3), "Stream read error");
}

TEST(Stream, copy_from_with_zero_count_copies_the_whole_source) {
  MemoryStream src("abcdef"), dst;
  src.Seek(4);
  EXPECT_EQ(dst.CopyFrom(src, 0), 6u);
  EXPECT_EQ(dst.Text(), "abcdef");
  src.Seek(2);
  dst.Clear();
  dst.CopyFrom(src, 3);
  EXPECT_EQ(dst.Text(), "cde");
}

TEST(Stream, failing_stream_reports_a_write_error) {
  FailingStream s(4);
  s.WriteBytes("abcd");
  EXPECT_ERROR_MSG(s.WriteBytes("e"), "Stream write error");
}

TEST(Stream, file_stream_errors_name_the_path) {
  TempDir dir;
  const std::string missing = dir.Path() + "missing.ebj";
  EXPECT_ERROR_MSG(FileStream(missing, FileStream::Mode::kOpenRead), "Cannot open file " + missing);
  const std::string bad = dir.Path() + "no/such/folder/x.exe";
  EXPECT_ERROR_MSG(FileStream(bad, FileStream::Mode::kCreate), "Cannot create file " + bad);
  EXPECT_ERROR_MSG(FileStream(dir.Path(), FileStream::Mode::kOpenRead), "Cannot open file " + dir.Path());
}

TEST(Stream, atomic_file_replaces_the_target_only_on_commit) {
  // Also with the data pushed to disk in the background before the commit
  // (or the drop).
  for (const bool sync_first : {false, true}) {
    SCOPED_TRACE(sync_first);
    TempDir dir;
    const std::string target = dir.Write("book.ebj", "old");
    {
      AtomicFile file(target);
      file.stream().WriteBytes("new content");
      if (sync_first) file.StartSync();
      EXPECT_EQ(ReadText(target), "old");
    }  // dropped without commit
    EXPECT_EQ(ReadText(target), "old");
    {
      AtomicFile file(target);
      file.stream().WriteBytes("new content");
      if (sync_first) file.StartSync();
      file.Commit();
    }
    EXPECT_EQ(ReadText(target), "new content");
    // No temporary file is left behind either way.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u);
  }
}

TEST(Stream, atomic_file_in_a_missing_folder_cannot_be_created) {
  TempDir dir;
  const std::string target = dir.Path() + "gone/book.ebj";
  EXPECT_ERROR_MSG(AtomicFile{target}, "Cannot create file " + target);
  const std::string folder_target = dir.MakeDir("sub");
  EXPECT_ERROR_MSG(AtomicFile{folder_target}, "Cannot create file " + folder_target);
}

std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A child that starts writing target through an AtomicFile and is killed
// before it commits; returns once it is dead.
void KillWriterMidway(const std::string& target) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    try {
      AtomicFile file(target);
      file.stream().WriteBytes(std::string(1 << 20, 'x'));
      ::write(ready[1], "!", 1);
      for (;;) ::pause();
    } catch (...) {
      ::_exit(1);
    }
  }
  ::close(ready[1]);
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(Stream, a_read_only_file_is_not_replaced) {
  TempDir dir;
  const std::string target = dir.Write("kept.ebj", "old");
  ::chmod(target.c_str(), 0444);
  EXPECT_ERROR_MSG(WriteFileBytes(target, "new"), "Cannot create file " + target);
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string>{"kept.ebj"});
  ::chmod(target.c_str(), 0644);
  WriteFileBytes(target, "new");
  EXPECT_EQ(ReadText(target), "new");
}

TEST(Stream, the_next_write_removes_what_a_killed_writer_left_and_nothing_else) {
  TempDir dir;
  const std::string target = dir.Write("book", "old");
  // Not of our naming: left alone.
  const std::set<std::string> others{".book.notes.tmp", ".book.0123456789abcdef.tmp.keep", ".books.0123456789abcdef.tmp~",
                                     "book.0123456789abcdef.tmp"};
  for (const std::string& name : others) dir.Write(name, "not ours");
  // What a killed writer of another file in the folder left goes too.
  KillWriterMidway(dir.Path() + "other-book");
  ASSERT_EQ(EntriesOf(dir.Path()).size(), others.size() + 2);
  KillWriterMidway(target);
  std::set<std::string> left = EntriesOf(dir.Path());
  ASSERT_EQ(left.size(), others.size() + 2) << "the killed writer's temporary file is there";
  KillWriterMidway(target);  // its writer took the first one away and left its own
  EXPECT_EQ(EntriesOf(dir.Path()).size(), others.size() + 2);
  EXPECT_EQ(ReadText(target), "old");

  // A writer that is alive keeps its temporary file while another one
  // writes the same target.
  AtomicFile alive(target);
  alive.stream().WriteBytes("still writing");
  WriteFileBytes(target, "new");
  EXPECT_EQ(ReadText(target), "new");
  left = EntriesOf(dir.Path());
  std::set<std::string> expected = others;
  expected.insert("book");
  std::set<std::string> extra;
  std::set_difference(left.begin(), left.end(), expected.begin(), expected.end(), std::inserter(extra, extra.end()));
  ASSERT_EQ(extra.size(), 1u) << "only the live writer's file stays";
  alive.Commit();
  EXPECT_EQ(ReadText(target), "still writing");
  EXPECT_EQ(EntriesOf(dir.Path()), expected);
}

TEST(Stream, find_in_folder_ignores_letter_case) {
  TempDir dir;
  dir.Write("Default.ico", "x");
  dir.Write("Themes/Blue/CaptionBar.Bmp", "y");
  EXPECT_EQ(FindInFolder(dir.Path(), "default.ico"), dir.Path() + "Default.ico");
  EXPECT_EQ(FindInFolder(dir.Path() + "themes/blue", "captionbar.bmp"), std::nullopt);  // folders are not folded
  EXPECT_EQ(FindInFolder(dir.Path() + "Themes/Blue", "captionbar.bmp"), dir.Path() + "Themes/Blue/CaptionBar.Bmp");
  EXPECT_EQ(FindInFolder(dir.Path(), "nothing"), std::nullopt);
}

TEST(Stream, path_helpers_split_and_join) {
  EXPECT_EQ(StoredToNative("images\\a.jpg"), "images/a.jpg");
  EXPECT_EQ(NativeToStored("images/a.jpg"), "images\\a.jpg");
  EXPECT_EQ(JoinPath("/book", "images\\a.jpg"), "/book/images/a.jpg");
  EXPECT_EQ(JoinPath("/book/", "a.htm"), "/book/a.htm");
  EXPECT_EQ(WithTrailingSeparator(""), "");
  EXPECT_EQ(WithTrailingSeparator("/"), "/");
  EXPECT_EQ(FileNamePart("C:\\Books\\demo.ebj"), "demo.ebj");
  EXPECT_EQ(FileNamePart("/home/a/demo.ebj"), "demo.ebj");
  EXPECT_EQ(FileNamePart("C:demo.ebj"), "demo.ebj");
  EXPECT_EQ(LocalFileNamePart("images\\a.jpg"), "a.jpg");
#ifndef _WIN32
  EXPECT_EQ(LocalFileNamePart("/book/Part 1: Basics"), "Part 1: Basics");
#endif
  EXPECT_EQ(ExtensionOf("/a.b/logo.JPG"), ".JPG");
  EXPECT_EQ(ExtensionOf("/a.b/README"), "");
}

}  // namespace
}  // namespace bookloom

namespace bookloom {
namespace {

TEST(Paths, folders_list_in_name_order_without_regard_to_case) {
  testing::TempDir dir;
  for (const char* name : {"b.htm", "Chapter 10", "a.htm", "_x", "C.htm", "Über.htm"}) dir.Write(name, "x");
  // Compared upper-cased, so "_" (after the capitals) sorts after "Chapter 10".
  const std::vector<std::string> expected{"a.htm", "b.htm", "C.htm", "Chapter 10", "_x", "Über.htm"};
  EXPECT_EQ(ListFolder(dir.Path()), expected);
  std::vector<std::string> names{"b", "..", "A", "."};
  SortFolderNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A", "b"}));
}

}  // namespace
}  // namespace bookloom
