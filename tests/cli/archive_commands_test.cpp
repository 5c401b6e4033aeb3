// "bookloom inspect" and "bookloom extract", run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/archive/crc32.h"
#include "core/archive/lum_zip.h"
#include "support/cli_run.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

using testing::Cli;
using testing::CliRun;

std::string RandomText(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

// Members in the order added; the archive goes behind prefix.
std::string BuildArchive(const std::string& prefix, const std::vector<std::pair<std::string, std::string>>& members,
                         TFileCompressionLevel level) {
  MemoryStream stream;
  TLumZip zip;
  zip.SetCompressionLevel(level);
  zip.SetArchiveStream(&stream);
  zip.OpenArchive();
  stream.WriteBytes(prefix);
  for (const auto& [name, content] : members) {
    MemoryStream source(content);
    zip.AddStream(source, name);
  }
  zip.FlushArchive();
  return stream.Text();
}

class ArchiveCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = BuildArchive("", {{"ebookcfg.ini", "[ebook]\r\nTitle=Loom\r\n"}, {"Toolbar.bmp", RandomText(400, 1)}},
                             TFileCompressionLevel::fcMaximum);
    std::string page;
    for (int i = 0; i < 200; ++i) page += "<p>weaving page " + std::to_string(i % 7) + "</p>\r\n";
    page_ = page;
    picture_ = RandomText(3000, 2) + std::string("\0\r\n\x1a", 4);
    book_ = dir_.Write("book.exe", BuildArchive(kRuntime, {{"ebookInfo.dat", settings_}, {"pages\\one.htm", page_},
                                                           {"images\\pic.jpg", picture_}},
                                                TFileCompressionLevel::fcDefault));
  }

  static constexpr const char* kRuntime = "runtime image bytes";
  TempDir dir_;
  std::string settings_, page_, picture_, book_;
};

TEST_F(ArchiveCommandTest, InspectListsAndVerifiesEveryMember) {
  const CliRun run = Cli({"inspect", book_});
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 5u) << run.out;
  const struct {
    std::string name, content, kind;
  } expected[] = {{"ebookInfo.dat", settings_, "raw"}, {"pages\\one.htm", page_, "deflated"},
                  {"images\\pic.jpg", picture_, "raw"}};
  for (std::size_t i = 0; i < 3; ++i) {
    std::istringstream row(rows[i + 1]);
    std::string index, size, stored, kind, level, crc, check, name;
    row >> index >> size >> stored >> kind >> level >> crc >> check >> name;
    const auto& e = expected[i];
    EXPECT_EQ(index, std::to_string(i));
    EXPECT_EQ(size, std::to_string(e.content.size()));
    EXPECT_EQ(kind, e.kind);
    EXPECT_EQ(level, e.kind == "raw" ? "fcNone" : "fcDefault");
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X",
                  Crc32(std::span(reinterpret_cast<const std::uint8_t*>(e.content.data()), e.content.size())));
    EXPECT_EQ(crc, hex);
    EXPECT_EQ(check, "OK");
    EXPECT_EQ(name, e.name);
    if (e.kind == "raw") {
      EXPECT_EQ(stored, size);
    }
  }
  const std::uint64_t file_size = testing::ReadText(book_).size();
  EXPECT_EQ(rows[4], "3 members in " + book_ + "; prefix 19 bytes (first data offset); archive " +
                         std::to_string(file_size - 19) + " bytes; file " + std::to_string(file_size) + " bytes");
}

TEST_F(ArchiveCommandTest, InspectShowsControlCharactersOfNamesEscaped) {
  const std::string archive = dir_.Write(
      "names.ebj", BuildArchive("", {{"a\x1b]0;owned\x07\x1b[2J\r.htm", "x"}, {"b\xC2\x9B" "31m.htm", "y"}},
                                TFileCompressionLevel::fcDefault));
  const CliRun run = Cli({"inspect", archive});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  a\\x1B]0;owned\\x07\\x1B[2J\\x0D.htm\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  b\\x9B31m.htm\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find_first_of("\x1b\x07\r"), std::string::npos);
}

TEST_F(ArchiveCommandTest, InspectNestedListsTheInnerArchive) {
  const CliRun run = Cli({"inspect", book_, "--nested", "EBOOKINFO.DAT"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("ebookcfg.ini"), std::string::npos);
  EXPECT_NE(run.out.find("Toolbar.bmp"), std::string::npos);
  EXPECT_NE(run.out.find("2 members in EBOOKINFO.DAT; prefix 0 bytes"), std::string::npos) << run.out;

  const CliRun missing = Cli({"inspect", book_, "--nested", "nothing.dat"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("has no member named nothing.dat"), std::string::npos) << missing.err;

  const CliRun not_archive = Cli({"inspect", book_, "--nested", "pages/one.htm"});
  EXPECT_EQ(not_archive.status, 1);
  EXPECT_EQ(not_archive.err, "pages/one.htm is not an archive: Unable To Read Stream\n");
}

// A damaged member behind a trailer that was made to fit again: listed as
// failed with its error, the others still OK, and the command fails.
TEST_F(ArchiveCommandTest, InspectReportsEachDamagedMember) {
  std::string bytes = testing::ReadText(book_);
  const std::size_t picture_at = bytes.find(picture_.substr(0, 64));
  ASSERT_NE(picture_at, std::string::npos);
  bytes[picture_at + 10] ^= 0x01;
  const std::size_t trailer_at = bytes.size() - kArchiveTrailerSize;
  const std::uint32_t crc = Crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), trailer_at));
  for (int i = 0; i < 4; ++i) bytes[trailer_at + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
  const std::string damaged = dir_.Write("damaged.exe", bytes);

  const CliRun run = Cli({"inspect", damaged});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("FAILED  images\\pic.jpg\n      error: File (2) failed CRC check\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("OK      pages\\one.htm"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; 1 failed"), std::string::npos);

  const std::string target = dir_.Write("pic.jpg", "kept");
  const CliRun extract = Cli({"extract", damaged, "images\\pic.jpg", "-o", target});
  EXPECT_EQ(extract.status, 1);
  EXPECT_EQ(extract.err, "File (2) failed CRC check\n");
  EXPECT_EQ(testing::ReadText(target), "kept");
  const CliRun to_stdout = Cli({"extract", damaged, "images\\pic.jpg"});
  EXPECT_EQ(to_stdout.status, 1);
  EXPECT_EQ(to_stdout.out, "");
}

TEST_F(ArchiveCommandTest, ExtractWritesOneMemberExactly) {
  const CliRun raw = Cli({"extract", book_, "images/PIC.jpg"});
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, picture_);
  const CliRun deflated = Cli({"extract", book_, "pages\\one.htm"});
  EXPECT_EQ(deflated.out, page_);

  const std::string target = dir_.Path() + "settings.dat";
  const CliRun to_file = Cli({"extract", book_, "ebookInfo.dat", "-o", target});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(testing::ReadText(target), settings_);
}

TEST_F(ArchiveCommandTest, ExtractOfMissingMemberFails) {
  const std::string target = dir_.Path() + "none.htm";
  const CliRun run = Cli({"extract", book_, "pages\\none.htm", "-o", target});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "bookloom extract: " + book_ + " has no member named pages\\none.htm ('bookloom inspect " + book_ +
                         "' lists them)\n");
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ArchiveCommandTest, FilesThatAreNoArchiveAndBadUsageFail) {
  const std::string text = dir_.Write("notes.txt", "just some text, no trailer at all, long enough for one");
  const std::string not_archive =
      text + " is not a Bookloom archive (Unable To Read Stream): give an eBook made by bookloom or a project file "
      "(.ebj)\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"inspect", text}, 1, not_archive},
      {{"extract", text, "a"}, 1, not_archive},
      {{"inspect", "/etc/passwd"}, 1,
       "/etc/passwd is not a Bookloom archive (Unable To Read Stream): give an eBook made by bookloom or a project "
       "file (.ebj)\n"},
      {{"inspect", dir_.Path() + "missing.exe"}, 1,
       "Cannot open file " + dir_.Path() + "missing.exe: No such file or directory\n"},
      {{"inspect"}, 2, "bookloom inspect: inspect needs one FILE\n"},
      {{"extract", book_}, 2, "bookloom extract: extract needs FILE and MEMBER\n"},
      {{"extract", book_, "a", "--nested", "x"}, 2, "bookloom extract: unknown option --nested (see bookloom extract --help)\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace bookloom
