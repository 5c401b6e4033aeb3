// A Windows eBook after its author signed it: the certificate table behind
// the archive (after zero padding), the header's checksum and certificate
// directory changed, and the book still reads as it was compiled.
#include "reader/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "book_builder.h"
#include "reader/resource/runtime_resource.h"
#include "core/platform/error.h"
#include "reader/book.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

using bookloom::testing::TempDir;
using testing::BuildBook;
using testing::kTree;

std::string WindowsRuntime() {
  MemoryStream runtime;
  LoadExeResource(kWindowsRuntimeResource, runtime);
  return runtime.Text();
}

Bytes WindowsBook() {
  static const Bytes book = BuildBook({{"tree.dat", kTree}, {"language.ini", "[language]\r\n"}},
                                      {{"intro.htm", "<p>intro</p>"}, {"Part\\Chapter.htm", "<p>chapter</p>"}},
                                      WindowsRuntime());
  return book;
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// What a signing tool does: padding, a certificate table at the end, the
// table named in the header's certificate directory, a new checksum.
Bytes Signed(Bytes book, std::size_t padding, std::uint32_t table_size = 512) {
  book.insert(book.end(), padding, 0);
  const std::size_t table = book.size();
  book.insert(book.end(), table_size, 0xA5);
  const std::size_t optional = Get32(book, 0x3C) + 24;
  Put32(book, optional + 64, 0x0003C0DE);
  Put32(book, optional + 96 + 32, static_cast<std::uint32_t>(table));
  Put32(book, optional + 96 + 36, table_size);
  return book;
}

std::string Write(const TempDir& dir, const Bytes& bytes) {
  return dir.Write("book.exe", std::string(bytes.begin(), bytes.end()));
}

TEST(SignedBook, reads_as_compiled_whatever_the_padding_before_its_signature) {
  const Bytes book = WindowsBook();
  for (std::size_t padding = 0; padding < 8; ++padding) {
    SCOPED_TRACE(padding);
    TempDir dir;
    const std::string path = Write(dir, Signed(book, padding));
    ReadOnlyFile file(path);
    const auto layout = FindSignedLayout(file);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->archive_end, book.size());
    Book opened(path);
    const Member* page = opened.Pages().Find("part\\chapter.htm");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(testing::AsText(*opened.Pages().Content(*page)), "<p>chapter</p>");
  }
}

TEST(SignedBook, is_refused_when_anything_but_the_signature_changed) {
  const Bytes book = WindowsBook();
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes padding_not_zero = Signed(book, 4);
  padding_not_zero[book.size() + 2] = 1;
  Bytes archive_changed = Signed(book, 0);
  archive_changed[book.size() - 100] ^= 0x10;
  Bytes runtime_changed = Signed(book, 0);
  runtime_changed[0x400] ^= 0x10;
  Bytes table_not_at_end = Signed(book, 0);
  table_not_at_end.push_back(0);
  const Case cases[] = {
      {"padding that is not zeros", padding_not_zero},
      {"a byte of the archive", archive_changed},
      {"a byte of the runtime", runtime_changed},
      {"bytes after the certificate table", table_not_at_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = Write(dir, c.bytes);
    EXPECT_THROW(Book{path}, Error);
  }
}

TEST(SignedBook, an_unsigned_or_foreign_file_is_read_as_it_is) {
  TempDir dir;
  ReadOnlyFile windows(Write(dir, WindowsBook()));
  EXPECT_FALSE(FindSignedLayout(windows));
  // An archive behind something that only begins like a PE image.
  TempDir other;
  ReadOnlyFile mz(Write(other, BuildBook({{"tree.dat", kTree}}, {}, "MZ" + std::string(200, '\0'))));
  EXPECT_FALSE(FindSignedLayout(mz));
}

}  // namespace
}  // namespace bookloom::reader
