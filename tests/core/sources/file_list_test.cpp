#include "core/sources/file_list.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace bookloom {
namespace {

TEST(FileList, SaveWritesRelativePathsWithCrLf) {
  const FileList list = {{"index.htm", ""}, {"a.jpg", "images\\"}, {"b.htm", "part\\two\\"}};
  MemoryStream stream;
  SaveFileList(list, stream);
  EXPECT_EQ(stream.Text(), "index.htm\r\nimages\\a.jpg\r\npart\\two\\b.htm\r\n");

  stream.Seek(0);
  FileList loaded;
  LoadFileList(loaded, stream);
  EXPECT_EQ(loaded, list);
}

TEST(FileList, SaveReportsAFailingStream) {
  testing::FailingStream stream(4);
  EXPECT_ERROR_MSG(SaveFileList({{"index.htm", ""}}, stream), "Stream write error");
}

TEST(FileList, EmptyListIsEmptyRecord) {
  MemoryStream stream;
  SaveFileList({}, stream);
  EXPECT_EQ(stream.Size(), 0u);
  FileList loaded;
  LoadFileList(loaded, stream);
  EXPECT_TRUE(loaded.empty());
}

TEST(FileList, LoadSplitsAtAnyLineBreakAndAppends) {
  MemoryStream stream(std::string_view("a.htm\rimg\\b.jpg\nc:d\\e.txt\r\n\r\nx:y.htm"));
  FileList list = {{"old.htm", ""}};
  LoadFileList(list, stream);
  const FileList expected = {
      {"old.htm", ""}, {"a.htm", ""}, {"b.jpg", "img\\"}, {"e.txt", "c:d\\"}, {"y.htm", "x:"}};
  EXPECT_EQ(list, expected);
}

TEST(FileList, LoadReadsFromStreamPosition) {
  MemoryStream stream(std::string_view("skip\r\nkeep.htm\r\n"));
  stream.Seek(6);
  FileList list;
  LoadFileList(list, stream);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "keep.htm");
}

TEST(FileList, FullPathJoinsWithNativeSeparators) {
  EXPECT_EQ(FullPath("/book", {"a.jpg", "images\\"}), "/book/images/a.jpg");
  EXPECT_EQ(FullPath("/book/", {"index.htm", ""}), "/book/index.htm");
}

}  // namespace
}  // namespace bookloom
