// The book as the reader opens it, and the command line that lists, checks
// and extracts it.
#include "reader/book.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "book_builder.h"
#include "core/archive/deflate.h"
#include "core/platform/paths.h"
#include "reader/program_name.h"
#include "reader/reader_cli.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

using testing::BuildBook;
using testing::kTree;
using bookloom::testing::TempDir;

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string WriteBook(const TempDir& dir, const Bytes& bytes, const std::string& name = "book") {
  return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

TEST(Book, opens_its_archive_behind_the_runtime_and_reads_its_settings) {
  TempDir dir;
  const std::string path = WriteBook(dir, BuildBook(
      {{"tree.dat", kTree}, {"ebookcfg.ini", "[ebook]\r\nTitle=T\xE9\r\ndefault=nothing.htm\r\nHomepage=part\\chapter.htm\r\n"},
       {"language.ini", "[language]\r\nCodepage=1252\r\n"}},
      {{"Part\\Chapter.htm", "<p>chapter</p>"}, {"caf\xE9.htm", "legacy name"}, {"intro.htm", "<p>intro</p>"}}));
  Book book(path);
  EXPECT_EQ(book.Config().title, "T\xC3\xA9");
  EXPECT_EQ(book.Codepage(), 1252);
  ASSERT_EQ(book.Contents().size(), 3u);
  EXPECT_EQ(book.Contents()[2].level, 1);
  EXPECT_EQ(book.Contents()[2].link, "Part\\Chapter.htm");
  EXPECT_EQ(book.IdentityText().size(), 8u);
  // Names are found without regard to case, and a name in the book's code
  // page is found by its UTF-8 spelling.
  const Member* chapter = book.Pages().Find("part/CHAPTER.htm");
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(Text(*book.Pages().Content(*chapter)), "<p>chapter</p>");
  ASSERT_NE(book.Pages().Find("caf\xC3\xA9.htm"), nullptr);
  EXPECT_EQ(book.Pages().Find("nothing.htm"), nullptr);
  EXPECT_EQ(book.CaptionOf("part\\chapter.htm"), "Chapter");
}

// A large book's pages are listed and named on a thread of their own while
// the start goes on; whoever asks for them first waits for that. The
// settings are the first member of that name wherever it stands.
TEST(Book, names_a_large_book_beside_the_start_and_finds_its_pages_from_any_thread) {
  TempDir dir;
  const auto settings = [](const std::string& title) {
    return testing::AsText(testing::BuildArchive(
        "", {{"tree.dat", kTree}, {"ebookcfg.ini", "[ebook]\r\nTitle=" + title + "\r\n"},
             {"language.ini", "[language]\r\nCodepage=1252\r\n"}}));
  };
  constexpr int kPages = 5000;
  testing::Members members{{"first.htm", "before the settings"}, {"ebookInfo.dat", settings("Right")}};
  for (int i = 0; i < kPages; ++i) members.push_back({"caf\xE9" + std::to_string(i) + ".htm", std::to_string(i)});
  members.push_back({"CAF\xC9" "7.HTM", "a second of that name"});
  members.push_back({"EBOOKINFO.DAT", settings("Wrong")});
  const std::string path = WriteBook(dir, testing::BuildArchive("RUNTIME", members, TFileCompressionLevel::fcNone));

  Book book(path);
  EXPECT_EQ(book.Config().title, "Right");
  std::vector<std::thread> askers;
  std::vector<int> found(4, -1);
  for (std::size_t t = 0; t < found.size(); ++t) {
    askers.emplace_back([&, t] {
      const Member* page = book.Pages().Find("caf\xC3\xA9" "7.htm");
      if (page != nullptr) found[t] = page->index;
    });
  }
  for (std::thread& asker : askers) asker.join();
  for (const int index : found) EXPECT_EQ(index, 2 + 7);
  const std::vector<Member>& listed = book.Pages().Members();
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kPages) + 4);
  EXPECT_EQ(listed[2 + 4321].name, "caf\xC3\xA9" "4321.htm");
  EXPECT_EQ(listed[2 + 4321].stored_name, "caf\xE9" "4321.htm");
  EXPECT_EQ(Text(*book.Pages().Content(listed[2 + 4321])), "4321");
}

// Manuals hold names that differ only in letter case (FAQ.html beside
// faq.html, a texinfo Index.html beside index.html): each is found by its
// own name, and a name in a third spelling finds the first.
TEST(Book, pages_whose_names_differ_only_in_letter_case_are_each_found_by_their_own) {
  TempDir dir;
  const std::string tree = "0\r\nQuestions\r\n4\r\nFAQ.html\r\n0\r\nFaq\r\n4\r\nfaq.html#top\r\n"
                           "0\r\nIndex\r\n4\r\nPart/Index.htm\r\n0\r\nTop\r\n4\r\npart\\index.htm\r\n";
  Book book(WriteBook(dir, BuildBook({{"tree.dat", tree}, {"ebookcfg.ini", "[ebook]\r\n"}},
                                     {{"FAQ.html", "questions"}, {"faq.html", "faq"}, {"Part\\Index.htm", "index"},
                                      {"part\\index.htm", "top"}, {"faq.html", "second copy"}})));
  const std::pair<const char*, const char*> cases[] = {
      {"FAQ.html", "questions"},        {"faq.html", "faq"},       {"Faq.Html", "questions"},
      {"Part/Index.htm", "index"},      {"part/index.htm", "top"}, {"part\\index.htm", "top"},
      {"PART\\INDEX.HTM", "index"},
  };
  for (const auto& [name, content] : cases) {
    const Member* page = book.Pages().Find(name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(Text(*book.Pages().Content(*page)), content) << name;
  }
  EXPECT_EQ(book.NodeOf("faq.html"), 1u);
  EXPECT_EQ(book.NodeOf("FAQ.html"), 0u);
  EXPECT_EQ(book.NodeOf("fAQ.html"), 0u);
  EXPECT_EQ(book.NodeOf("part\\index.htm"), 3u);
  EXPECT_EQ(book.CaptionOf("faq.html"), "Faq");
}

TEST(Book, starts_at_default_else_the_first_node_with_a_page_else_home) {
  TempDir dir;
  auto start = [&](const std::string& config, const std::string& tree, const testing::Members& pages) {
    Book book(WriteBook(dir, BuildBook({{"tree.dat", tree}, {"ebookcfg.ini", config}}, pages)));
    return book.StartPage();
  };
  const testing::Members all{{"intro.htm", "i"}, {"Part\\Chapter.htm", "c"}, {"home.htm", "h"}};
  EXPECT_EQ(start("[ebook]\r\ndefault=home.htm\r\n", kTree, all), "home.htm");
  EXPECT_EQ(start("[ebook]\r\ndefault=gone.htm\r\nHomepage=home.htm\r\n", kTree, all), "intro.htm");
  EXPECT_EQ(start("[ebook]\r\nHomepage=home.htm\r\n", kTree, {{"Part\\Chapter.htm", "c"}, {"home.htm", "h"}}),
            "Part\\Chapter.htm");
  EXPECT_EQ(start("[ebook]\r\nHomepage=home.htm\r\n", "", all), "home.htm");
  EXPECT_EQ(start("[ebook]\r\n", "", all), "");
}

TEST(Book, opens_a_contents_record_nested_two_hundred_thousand_levels_deep_at_once) {
  // Each node one level below the last: the levels must come from one walk
  // of the tree, not from climbing to the top once per node.
  constexpr int kDepth = 200000;
  std::string tree;
  for (int i = 0; i < kDepth; ++i) tree += std::to_string(i) + "\r\nN" + std::to_string(i) + "\r\n0\r\n\r\n";
  TempDir dir;
  const std::string path = WriteBook(dir, BuildBook({{"tree.dat", tree}}, {{"a.htm", "a"}}));
  const auto started = std::chrono::steady_clock::now();
  Book book(path);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(book.Contents().size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(book.Contents()[1].level, 1);
  EXPECT_EQ(book.Contents().back().level, kDepth - 1);
  EXPECT_EQ(book.Contents().back().caption, "N" + std::to_string(kDepth - 1));
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(Book, refuses_a_file_whose_bytes_changed_anywhere) {
  TempDir dir;
  Bytes bytes = BuildBook({{"tree.dat", kTree}}, {{"intro.htm", "hello"}});
  for (const std::size_t at : {std::size_t{0}, std::size_t{3}, bytes.size() / 2, bytes.size() - 40}) {
    Bytes damaged = bytes;
    damaged[at] ^= 0x01;
    EXPECT_ERROR_MSG(Book(WriteBook(dir, damaged)), "Unable To Read Stream");
  }
  // A book large enough to be summed on other threads while its registry
  // is read: a changed byte anywhere still refuses it.
  std::string media(20u << 20, '\0');
  for (std::size_t i = 0; i < media.size(); ++i) media[i] = static_cast<char>((i * 2654435761u) >> 13);
  const Bytes large = BuildBook({{"tree.dat", kTree}}, {{"a.htm", "a"}, {"media.bin", media}, {"z.htm", "z"}}, "RUNTIME",
                                TFileCompressionLevel::fcNone);
  EXPECT_NO_THROW(Book(WriteBook(dir, large)));
  for (const std::size_t at : {std::size_t{5}, large.size() / 3, large.size() - 300}) {
    Bytes damaged = large;
    damaged[at] ^= 0x20;
    EXPECT_ERROR_MSG(Book(WriteBook(dir, damaged)), "Unable To Read Stream");
  }
  EXPECT_ERROR_MSG(Book(dir.Write("plain", "no archive here at all, just text that is long enough")),
                   "Unable To Read Stream");
  EXPECT_ERROR_MSG(Book(WriteBook(dir, testing::BuildArchive("", {{"x.htm", "x"}}))),
                   "The book has no settings (ebookInfo.dat)");
}

TEST(MemberStore, reads_large_raw_members_in_place_and_checks_them_once) {
  TempDir dir;
  std::string big(MemberStore::kDirectReadSize + 1000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  const std::string path = WriteBook(dir, BuildBook({}, {{"big.bin", big}}, "", TFileCompressionLevel::fcNone));
  Book book(path);
  const Member* member = book.Pages().Find("big.bin");
  ASSERT_NE(member, nullptr);
  ASSERT_FALSE(member->deflated);
  EXPECT_EQ(Text(book.Pages().ContentRange(*member, 4000000, 10)), big.substr(4000000, 10));
  EXPECT_EQ(Text(book.Pages().ContentRange(*member, big.size() - 3, 3)), big.substr(big.size() - 3));
  EXPECT_ERROR_MSG(book.Pages().ContentRange(*member, big.size() - 3, 4), "Stream read error");
}

TEST(MemberStore, a_member_that_fails_its_crc_is_reported) {
  TempDir dir;
  // Damage a raw member and give the file a fresh trailer CRC, so that only
  // the member's own CRC can tell.
  Bytes bytes = BuildBook({}, {{"page.htm", std::string(64, 'x')}}, "", TFileCompressionLevel::fcNone);
  const std::string needle(64, 'x');
  const auto at = Text(bytes).find(needle);
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'y';
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 36)));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  Book book(WriteBook(dir, bytes));
  const Member* page = book.Pages().Find("page.htm");
  ASSERT_NE(page, nullptr);
  EXPECT_ERROR_MSG(book.Pages().Content(*page), "File (1) failed CRC check");
  EXPECT_ERROR_MSG(book.Pages().ContentOnce(*page), "File (1) failed CRC check");
  std::ostringstream out, err;
  EXPECT_EQ(RunReader({"--check", "--book", book.Path()}, out, err), 1);
  EXPECT_EQ(err.str(), "bookloom-reader: File (1) failed CRC check: page.htm is damaged\n");
}

// --check reads the members on all cores, yet names the first damaged one in
// the book's order, also when a later one is damaged too.
TEST(MemberStore, check_names_the_first_damaged_member) {
  TempDir dir;
  testing::Members pages;
  for (int i = 0; i < 200; ++i) pages.push_back({"p" + std::to_string(i) + ".htm", "page " + std::to_string(1000 + i)});
  Bytes bytes = BuildBook({}, pages, "", TFileCompressionLevel::fcNone);
  for (const int damaged : {1150, 1030}) {
    const auto at = Text(bytes).find("page " + std::to_string(damaged));
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'P';
  }
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 36)));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  const std::string path = WriteBook(dir, bytes);
  // The member's number, read while its book is open.
  int first_index = -1;
  {
    Book book(path);
    const Member* first = book.Pages().Find("p30.htm");
    ASSERT_NE(first, nullptr);
    first_index = first->index;
  }
  for (int run = 0; run < 5; ++run) {
    std::ostringstream out, err;
    EXPECT_EQ(RunReader({"--check", "--book", path}, out, err), 1);
    EXPECT_EQ(err.str(),
              "bookloom-reader: File (" + std::to_string(first_index) + ") failed CRC check: p30.htm is damaged\n");
  }
}

// Reading a page once for the index gives what Content gives, deflated or
// raw, and refuses a deflated block that does not inflate to the member.
TEST(MemberStore, reads_members_once_as_content_does) {
  TempDir dir;
  std::string page;
  for (int i = 0; i < 3000; ++i) page += "<p>line " + std::to_string(i) + "</p>";
  std::string large;  // deflated in pieces
  for (int i = 0; large.size() < 3 * kPiecedDeflateThreshold; ++i) large += "<li>entry " + std::to_string(i * 7919 % 100003) + "</li>";
  const Bytes bytes = BuildBook({}, {{"page.htm", page}, {"tiny.txt", "t"}, {"empty.htm", ""}, {"index.htm", large}});
  Book book(WriteBook(dir, bytes));
  for (const char* name : {"page.htm", "tiny.txt", "empty.htm", "index.htm"}) {
    const Member* member = book.Pages().Find(name);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(book.Pages().ContentOnce(*member), *book.Pages().Content(*member)) << name;
  }
  ASSERT_TRUE(book.Pages().Find("page.htm")->deflated);

  // The first byte of the deflate body after the zlib header, changed, with
  // a fresh trailer CRC: only inflating can tell.
  Bytes damaged = bytes;
  const std::size_t block = book.Pages().Find("page.htm")->data_offset + 2;
  damaged[block] ^= 0xFF;
  const std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(0, damaged.data(), static_cast<uInt>(damaged.size() - 36)));
  for (int i = 0; i < 4; ++i) damaged[damaged.size() - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  Book broken(WriteBook(dir, damaged, "broken"));
  const Member* member = broken.Pages().Find("page.htm");
  ASSERT_NE(member, nullptr);
  EXPECT_THROW(broken.Pages().ContentOnce(*member), Error);

  // A page deflated by zlib, as earlier versions wrote every page.
  uLongf size = compressBound(static_cast<uLong>(page.size()));
  TPackedMember old;
  old.block.resize(size);
  ASSERT_EQ(compress2(old.block.data(), &size, reinterpret_cast<const Bytef*>(page.data()),
                      static_cast<uLong>(page.size()), 9),
            Z_OK);
  old.block.resize(size);
  old.size = static_cast<std::uint32_t>(page.size());
  old.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(page.data()), static_cast<uInt>(page.size())));
  old.stored_raw = false;
  old.level = 3;
  MemoryStream out;
  TLumZip zip;
  zip.SetArchiveStream(&out);
  zip.OpenArchive();
  MemoryStream settings(testing::BuildArchive("", {}));
  zip.SetCompressionLevel(TFileCompressionLevel::fcNone);
  zip.AddStream(settings, "ebookInfo.dat");
  MemoryStream unused;
  zip.AppendMember(old, unused, "old.htm");
  zip.FlushArchive();
  Book earlier(WriteBook(dir, out.Data(), "earlier"));
  const Member* old_page = earlier.Pages().Find("old.htm");
  ASSERT_NE(old_page, nullptr);
  EXPECT_EQ(Text(earlier.Pages().ContentOnce(*old_page)), page);
}

// A copy of bytes with one byte of member name's stored data inverted and
// the trailer CRC made right again, so that only the member can tell.
Bytes DamagedInMember(Bytes bytes, const std::string& path_for_sound, const std::string& name) {
  std::uint32_t at = 0;
  {
    Book sound(path_for_sound);
    const Member* member = sound.Pages().Find(name);
    at = member->data_offset + member->stored_size / 2;
  }
  bytes[at] ^= 0xFF;
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 36)));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  return bytes;
}

// Reads every piece; the bytes handed out, or what was handed out before an
// error and the error's text.
struct PiecesRead {
  std::string bytes;
  std::string error;
};
PiecesRead ReadPieces(MemberPieces& pieces) {
  PiecesRead read;
  Bytes piece(100000);  // not a divisor of anything the archive uses
  try {
    for (std::size_t n; (n = pieces.Next(piece.data(), piece.size())) > 0;)
      read.bytes.append(reinterpret_cast<const char*>(piece.data()), n);
  } catch (const Error& error) {
    read.error = error.what();
  }
  return read;
}

TEST(MemberStore, streams_a_large_deflated_member_as_content_or_stored_block_and_never_a_damaged_one_whole) {
  TempDir dir;
  const std::string page = testing::Prose(MemberStore::kDirectReadSize + (1u << 20));
  const Bytes bytes = BuildBook({}, {{"long.txt", page}}, "", TFileCompressionLevel::fcFastest);
  const std::string sound_path = WriteBook(dir, bytes, "sound");
  const std::string damaged_path = WriteBook(dir, DamagedInMember(bytes, sound_path, "long.txt"), "damaged");

  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    Book book(damaged ? damaged_path : sound_path);
    MemberStore& store = book.Pages();
    const Member& member = *store.Find("long.txt");
    ASSERT_TRUE(member.deflated);
    for (const auto form : {MemberPieces::Form::kContent, MemberPieces::Form::kStoredBlock}) {
      const bool stored = form == MemberPieces::Form::kStoredBlock;
      SCOPED_TRACE(stored ? "stored block" : "content");
      for (int round = 0; round < 2; ++round) {  // checked on the way, then known to be sound (or not)
        MemberPieces pieces(store, member, form);
        EXPECT_EQ(pieces.Size(), stored ? member.stored_size : member.size);
        const PiecesRead read = ReadPieces(pieces);
        if (damaged) {
          EXPECT_LT(read.bytes.size(), pieces.Size());
          EXPECT_TRUE(read.error == "File is corrupt" || read.error == "File (1) failed CRC check") << read.error;
        } else if (stored) {
          EXPECT_EQ(read.error, "");
          std::string inflated(page.size(), '\0');
          uLongf size = static_cast<uLongf>(inflated.size());
          ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                               reinterpret_cast<const Bytef*>(read.bytes.data()), static_cast<uLong>(read.bytes.size())),
                    Z_OK);
          EXPECT_TRUE(inflated == page);
        } else {
          EXPECT_EQ(read.error, "");
          EXPECT_TRUE(read.bytes == page) << read.bytes.size() << " bytes";
        }
      }
    }
    if (damaged) {
      EXPECT_ANY_THROW(store.ContentRange(member, 10, 10));
    } else {
      EXPECT_EQ(Text(store.ContentRange(member, page.size() - 700000, 12)), page.substr(page.size() - 700000, 12));
    }
  }
}

TEST(MemberStore, hands_out_the_stored_zlib_stream_of_a_deflated_member) {
  TempDir dir;
  const std::string page(3000, 'a');
  Book book(WriteBook(dir, BuildBook({}, {{"a.htm", page}})));
  const Member* member = book.Pages().Find("a.htm");
  ASSERT_TRUE(member->deflated);
  const Bytes block = book.Pages().StoredBlock(*member);
  EXPECT_EQ(block.size(), member->stored_size);
  std::string inflated(page.size(), '\0');
  uLongf size = static_cast<uLongf>(inflated.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, block.data(), static_cast<uLong>(block.size())), Z_OK);
  EXPECT_EQ(inflated, page);
}

TEST(ReaderCli, parses_its_options) {
  std::string error;
  auto parse = [&](std::vector<std::string> args) { return ParseReaderArguments(args, error); };
  EXPECT_EQ(parse({})->action, ReaderAction::kOpen);
  const auto served = parse({"--no-browser", "--port", "0", "--book", "b", "--idle-exit", "3"});
  ASSERT_TRUE(served);
  EXPECT_TRUE(served->no_browser);
  EXPECT_EQ(served->port.value_or(99), 0u);
  EXPECT_EQ(served->book, "b");
  EXPECT_EQ(served->idle_exit_seconds.value_or(0), 3);
  EXPECT_EQ(parse({"--extract", "dir"})->extract_folder, "dir");
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "65536"}, {"--port", "12x"}, {"--extract"}, {"--list", "--check"}, {"-x"},
           {"--idle-exit", "0"}}) {
    EXPECT_FALSE(parse(wrong)) << wrong[0];
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunReader({"--bogus"}, out, err), 2);
  EXPECT_EQ(RunReader({"--help"}, out, err), 0);
  EXPECT_NE(out.str().find("--book FILE"), std::string::npos);
}

TEST(ReaderCli, goes_by_the_name_it_was_started_as) {
  SetProgramName("/home/u/books/weaver");
  std::ostringstream out, err;
  EXPECT_EQ(RunReader({"--help"}, out, err), 0);
  EXPECT_EQ(out.str().rfind("Usage: weaver [OPTION]\n", 0), 0u) << out.str();
  EXPECT_EQ(RunReader({"--bogus"}, out, err), 2);
  EXPECT_EQ(err.str().rfind("weaver: unknown argument --bogus\n", 0), 0u) << err.str();
  for (const char* unusable : {"", "/books/", "bad\x1B]0;x\a"}) {
    SetProgramName(unusable);
    EXPECT_EQ(ProgramName(), "bookloom-reader") << unusable;
  }
}

TEST(ReaderCli, extraction_paths_stay_inside_the_folder) {
  EXPECT_EQ(ExtractionPath("a\\b.htm").value_or(""), "a/b.htm");
  EXPECT_EQ(ExtractionPath("..x\\y..").value_or(""), "..x/y..");
  for (const char* name : {"..\\evil", "a\\..\\..\\evil", "\\etc\\passwd", "/etc/passwd", "C:\\x", "a\\c:x", "a\\\\b",
                           "a\\.\\b", "", "a\\", "a\nb.htm", "x\\\x1B]0;title\a.htm", "a\x7F.htm"}) {
    EXPECT_FALSE(ExtractionPath(name).has_value()) << name;
  }
}

TEST(ReaderCli, lists_checks_and_extracts_refusing_names_that_leave_the_folder) {
  TempDir dir;
  const std::string path = WriteBook(dir, BuildBook({{"tree.dat", kTree}},
                                                    {{"a\\b.htm", "b"}, {"..\\evil.htm", "evil"}, {"A\\B.HTM", "twin"},
                                                     {"a\\b.htm", "again"}}));
  std::ostringstream out, err;
  ASSERT_EQ(RunReader({"--list", "--book", path}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("a\\b.htm\n"), std::string::npos);
  EXPECT_NE(out.str().find("ebookInfo.dat:\n"), std::string::npos);
  EXPECT_NE(out.str().find("  "), std::string::npos);

  std::ostringstream check_out, check_err;
  EXPECT_EQ(RunReader({"--check", "--book", path}, check_out, check_err), 0) << check_err.str();
  // The same check for scripts, and the damage it finds.
  std::ostringstream json_out, json_err;
  EXPECT_EQ(RunReader({"--check", "--json", "--book", path}, json_out, json_err), 0) << json_err.str();
  EXPECT_NE(json_out.str().find("\"ok\": true"), std::string::npos) << json_out.str();
  EXPECT_NE(json_out.str().find("\"members\": 5"), std::string::npos) << json_out.str();
  const std::string damaged = WriteBook(dir, BuildBook({{"tree.dat", kTree}}, {{"a.htm", std::string(64, 'a')}}, "",
                                                       TFileCompressionLevel::fcNone), "damaged");
  {
    Bytes bytes = ReadFileBytes(damaged);
    const std::string text(bytes.begin(), bytes.end());
    bytes[text.find(std::string(64, 'a'))] = 'b';
    WriteFileBytes(damaged, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::ostringstream bad_out, bad_err;
  EXPECT_EQ(RunReader({"--check", "--json", "--book", damaged}, bad_out, bad_err), 1);
  EXPECT_NE(bad_out.str().find("\"ok\": false"), std::string::npos) << bad_out.str();
  EXPECT_NE(bad_out.str().find("\"error\": \""), std::string::npos) << bad_out.str();
  EXPECT_EQ(RunReader({"--list", "--json", "--book", path}, bad_out, bad_err), 2);

  const std::string target = dir.MakeDir("out/inner");
  std::ostringstream x_out, x_err;
  EXPECT_EQ(RunReader({"--extract", target, "--book", path}, x_out, x_err), 1);
  EXPECT_EQ(bookloom::testing::ReadText(target + "/a/b.htm"), "b");
  EXPECT_FALSE(FileExists(dir.Path() + "out/evil.htm"));
  EXPECT_NE(x_err.str().find("refused to extract ..\\evil.htm"), std::string::npos);
  // A name in another letter case is a file of its own, the same name again
  // is not.
  EXPECT_EQ(bookloom::testing::ReadText(target + "/A/B.HTM"), "twin");
  EXPECT_NE(x_err.str().find("skipped a second member named a\\b.htm"), std::string::npos);
}

TEST(ReaderCli, extraction_onto_a_full_disk_leaves_no_member_in_part) {
  TempDir dir;
  const std::string path = WriteBook(dir, BuildBook({}, {{"small.htm", "s"}, {"big.bin", std::string(256 * 1024, 'b')}},
                                                    "", TFileCompressionLevel::fcNone));
  const std::string target = dir.MakeDir("out");
  std::ostringstream out, err;
  int status = 0;
  {
    const bookloom::testing::FileSizeLimit limit(64 * 1024);
    status = RunReader({"--extract", target, "--book", path}, out, err);
  }
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.str().find("Unable to write to " + target + "/big.bin: " + std::strerror(EFBIG)), std::string::npos)
      << err.str();
  EXPECT_FALSE(FileExists(target + "/big.bin"));
}

TEST(ReaderCli, an_empty_file_is_named_empty_rather_than_a_book_without_settings) {
  TempDir dir;
  for (const std::string& path : {dir.Write("empty", ""), std::string("/dev/null")}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunReader({"--check", "--book", path}, out, err), 1);
    EXPECT_EQ(err.str(), "bookloom-reader: " + path + " is empty: there is no book in it\n");
  }
}

TEST(ReaderCli, extraction_never_replaces_the_book_it_reads) {
  // The book lies in the target folder under the name of one of its members,
  // once as itself and once through a hard link.
  for (const bool hard_link : {false, true}) {
    SCOPED_TRACE(hard_link ? "hard link" : "same name");
    TempDir dir;
    const Bytes bytes = BuildBook({}, {{"book", "page"}, {"other.htm", "o"}});
    const std::string path = WriteBook(dir, bytes, hard_link ? "elsewhere" : "book");
    if (hard_link) {
      ASSERT_EQ(::link(path.c_str(), (dir.Path() + "book").c_str()), 0);
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunReader({"--extract", dir.Path(), "--book", path}, out, err), 1);
    EXPECT_NE(err.str().find("refused to extract book: it would replace the book itself"), std::string::npos)
        << err.str();
    EXPECT_EQ(bookloom::testing::ReadText(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(bookloom::testing::ReadText(dir.Path() + "other.htm"), "o");
  }
}

TEST(ReaderCli, extraction_follows_no_link_out_of_the_folder_and_prints_no_control_characters) {
  TempDir dir;
  const std::string path = WriteBook(dir, BuildBook({}, {{"linked\\a.htm", "a"}, {"file.htm", "f"}, {"bell\a.htm", "b"}}));
  const std::string outside = dir.MakeDir("outside");
  // A folder and a file of the target that are links to somewhere else.
  for (const char* link : {"linked", "file.htm"}) {
    SCOPED_TRACE(link);
    const std::string target = dir.MakeDir(std::string("out-") + link);
    const std::string aim = outside + "/" + link;
    ASSERT_EQ(::symlink(aim.c_str(), (target + "/" + link).c_str()), 0);
    if (std::string(link) == "linked") dir.MakeDir("outside/linked");
    std::ostringstream out, err;
    EXPECT_EQ(RunReader({"--extract", target, "--book", path}, out, err), 1);
    EXPECT_FALSE(FileExists(outside + "/linked/a.htm"));
    EXPECT_FALSE(FileExists(outside + "/file.htm"));
  }
  std::ostringstream out, err;
  ASSERT_EQ(RunReader({"--list", "--book", path}, out, err), 0);
  EXPECT_EQ(out.str().find('\a'), std::string::npos);
  EXPECT_NE(out.str().find("bell\\x07.htm"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace bookloom::reader
