#include "core/import/book_import.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/export/epub_export.h"
#include "core/shell/folder_project.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;

struct ZipMember {
  std::string name, content;
  // Declared in the entry in place of the content's true size, when set.
  std::optional<uLong> declared_size;
};

void MakeZip(const std::string& path, const std::vector<ZipMember>& members) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const ZipMember& m : members) {
    zip_fileinfo info{};
    const bool raw = m.declared_size.has_value();
    ASSERT_EQ(zipOpenNewFileInZip2(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, raw ? 0 : Z_DEFLATED,
                                   raw ? 0 : 6, raw ? 1 : 0),
              ZIP_OK);
    zipWriteInFileInZip(zip, m.content.data(), static_cast<unsigned>(m.content.size()));
    if (raw) zipCloseFileInZipRaw(zip, *m.declared_size, 0);
    else zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

const char kContainer[] =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OPS/book.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
    "</container>";

// A minimal EPUB 2 book with the given pages beside its package.
std::vector<ZipMember> Epub2(std::vector<ZipMember> pages) {
  std::string manifest, spine;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    manifest += "<item id=\"p" + std::to_string(i) + "\" href=\"" + pages[i].name +
                "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"p" + std::to_string(i) + "\"/>";
  }
  std::vector<ZipMember> members{
      {"mimetype", "application/epub+zip", {}},
      {"META-INF/container.xml", kContainer, {}},
      {"OPS/book.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Two</dc:title>"
       "<dc:language>fr</dc:language></metadata><manifest>" +
           manifest + "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/></manifest>"
                      "<spine toc=\"ncx\">" + spine + "</spine></package>",
       {}},
      {"OPS/toc.ncx",
       "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
       "<navPoint id=\"a\"><navLabel><text>First</text></navLabel><content src=\"" + pages[0].name + "\"/>"
       "<navPoint id=\"b\"><navLabel><text>Inner</text></navLabel><content src=\"" + pages[0].name + "#in\"/></navPoint>"
       "</navPoint></navMap></ncx>",
       {}}};
  for (ZipMember& p : pages) members.push_back({"OPS/" + p.name, p.content, {}});
  return members;
}

struct Imported {
  TempDir tool, work;
  Project project;
  ImportReport report;
  std::string folder;
  explicit Imported(const std::string& book, const std::string& name = "book") : folder(work.Path() + name) {
    report = ImportBook(book, folder, tool.Path(), project);
  }
};

// (level, caption, link) of every node in order.
std::vector<std::string> Outline(const Project& project) {
  std::vector<std::string> out;
  for (ContentsNode* n : project.contents.InTreeOrder())
    out.push_back(std::to_string(n->Level()) + " " + n->Caption() + " -> " + n->Link());
  return out;
}

TEST(BookImport, AnEpubExportedHereComesBackWithItsContentsAndPages) {
  TempDir tool, book, out;
  book.Write("index.htm", "<title>Home</title><p>Welcome home</p><a href=\"part/one.htm\">one</a>");
  book.Write("part/one.htm", "<title>One</title><p>First part</p>");
  book.Write("part/deeper/two.htm", "<title>Two</title><p>Second</p>");
  Project original;
  FolderProjectOptions options;
  options.source_folder = book.Path();
  NewProjectFromFolder(original, options, tool.Path(), nullptr);
  EpubExportOptions epub;
  epub.output_path = out.Path() + "book.epub";
  ExportEpub(original, epub);

  Imported imported(epub.output_path);
  std::vector<std::string> expected;
  for (ContentsNode* n : original.contents.InTreeOrder()) {
    std::string link = n->Link();
    if (const auto dot = link.rfind(".htm"); dot != std::string::npos) link = link.substr(0, dot) + ".xhtml";
    expected.push_back(std::to_string(n->Level()) + " " + n->Caption() + " -> " + link);
  }
  EXPECT_EQ(Outline(imported.project), expected);
  EXPECT_EQ(imported.project.settings.Title, original.settings.Title);
  EXPECT_EQ(imported.project.settings.Homepage, imported.folder + "/index.xhtml");
  EXPECT_NE(ReadText(imported.folder + "/part/one.xhtml").find("First part"), std::string::npos);
  EXPECT_NE(ReadText(imported.folder + "/index.xhtml").find("href=\"part/one.xhtml\""), std::string::npos);
  EXPECT_FALSE(fs::exists(imported.folder + "/content.opf")) << "the package becomes the project";
}

TEST(BookImport, Epub2ContentsComeFromItsNcxAndNamesAreMadeFitForAnEbook) {
  TempDir work;
  const std::string path = work.Path() + "two.epub";
  MakeZip(path, Epub2({{"Page.xhtml", "<html><head><link href=\".style.css\" rel=\"stylesheet\"/></head>"
                                      "<body><p id=\"in\">x</p><a href=\"page.xhtml\">other</a></body></html>", {}},
                       {"page.xhtml", "<html><body>other</body></html>", {}},
                       {".style.css", "p {}", {}}}));
  Imported imported(path);
  EXPECT_EQ(Outline(imported.project),
            (std::vector<std::string>{"0 First -> Page.xhtml", "1 Inner -> Page.xhtml#in"}));
  EXPECT_EQ(imported.project.settings.Title, "Two");
  // A name an eBook would hide, and one that differs from another only in
  // case, are renamed, and the links follow them.
  EXPECT_EQ(imported.report.renamed,
            (std::vector<std::string>{"page.xhtml -> page~2.xhtml", ".style.css -> _style.css"}));
  const std::string page = ReadText(imported.folder + "/Page.xhtml");
  EXPECT_NE(page.find("href=\"_style.css\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"page~2.xhtml\""), std::string::npos) << page;
}

TEST(BookImport, HostileOrDamagedBooksAreRefusedAndNothingIsWritten) {
  TempDir work;
  const auto good = Epub2({{"a.xhtml", "<html><body>a</body></html>", {}}});
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    const char* message;
  };
  std::vector<Case> cases = {
      {"a name leaving the folder", good, "would be written outside the folder: ../evil.xhtml"},
      {"an absolute name", good, "would be written outside the folder: /tmp/evil"},
      {"DRM", good, "is protected by DRM"},
      {"a size beyond the limit, declared", good, "more than an imported file may have"},
      {"more content than declared: inflating stops at the size declared", good, "fails its CRC check"},
  };
  cases[0].members.push_back({"OPS/../../evil.xhtml", "x", {}});
  cases[0].members.back().name = "../evil.xhtml";
  cases[1].members.push_back({"/tmp/evil", "x", {}});
  cases[2].members.push_back({"META-INF/encryption.xml",
                              "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                              "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                              "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
                              "<enc:CipherData><enc:CipherReference URI=\"OPS/a.xhtml\"/></enc:CipherData>"
                              "</enc:EncryptedData></encryption>",
                              {}});
  cases[3].members.push_back({"OPS/big.bin", "x", uLong{0xFFFFFFF0}});
  cases[4].members.push_back({"OPS/bomb.bin", std::string(200000, 'a'), uLong{10}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = work.Path() + "case" + std::to_string(i) + ".epub";
    MakeZip(path, cases[i].members);
    TempDir tool, target;
    Project project;
    try {
      ImportBook(path, target.Path() + "out", tool.Path(), project);
      ADD_FAILURE() << cases[i].what << ": no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(cases[i].message), std::string::npos) << cases[i].what << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(target.Path() + "out")) << cases[i].what;
    EXPECT_TRUE(fs::is_empty(target.Path())) << cases[i].what << ": nothing beside the folder either";
  }

  // A truncated book, a book that is neither kind, a folder in use.
  MakeZip(work.Path() + "whole.epub", good);
  const std::string whole = ReadText(work.Path() + "whole.epub");
  const std::string cut = work.Write("cut.epub", whole.substr(0, whole.size() / 2));
  const std::string text = work.Write("text.epub", "just text");
  work.Write("used/file.txt", "mine");
  TempDir tool;
  Project project;
  EXPECT_THROW(ImportBook(cut, work.Path() + "o1", tool.Path(), project), Error);
  EXPECT_ERROR_MSG(ImportBook(text, work.Path() + "o2", tool.Path(), project),
                   text + " is neither an EPUB book nor a compiled help file (.chm)");
  EXPECT_ERROR_MSG(ImportBook(work.Path() + "whole.epub", work.Path() + "used", tool.Path(), project),
                   work.Path() + "used is not empty; import into a new or empty folder");
  EXPECT_EQ(ReadText(work.Path() + "used/file.txt"), "mine");
}

TEST(BookImport, PandocBooksOfBothVersions) {
  TempDir work;
  work.Write("book.md", "% Pandoc Book\n\n# Chapter One\n\nText.\n\n## Section\n\nMore.\n\n# Chapter Two\n\nEnd.\n");
  for (const char* format : {"epub2", "epub3"}) {
    const std::string out = work.Path() + format + ".epub";
    const std::string command = "pandoc '" + work.Path() + "book.md' -t " + format + " -o '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Imported imported(out);
    std::vector<std::string> captions;
    for (ContentsNode* n : imported.project.contents.InTreeOrder())
      if (n->Caption() != "Pandoc Book") captions.push_back(std::to_string(n->Level()) + " " + n->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"0 Chapter One", "1 Section", "0 Chapter Two"})) << format;
    EXPECT_EQ(imported.project.settings.Title, "Pandoc Book") << format;
  }
}

TEST(BookImport, AHelpFileGivesItsContentsHomeTitleAndIndex) {
  TempDir src;
  src.Write("index.htm", "<html><head><title>Home</title></head><body><a href=\"sub/page.htm#part\">p</a></body></html>");
  src.Write("sub/page.htm", "<html><head><title>Page</title></head><body><h1 id=\"part\">Part</h1></body></html>");
  src.Write("toc.hhc",
            "<HTML><BODY><OBJECT type=\"text/site properties\"></OBJECT><UL>"
            "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Welcome\"><param name=\"Local\" "
            "value=\"index.htm\"></OBJECT>"
            "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Chapter\"></OBJECT><UL>"
            "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Caf&eacute; part\"><param "
            "name=\"Local\" value=\"sub/page.htm#part\"></OBJECT></UL></UL></BODY></HTML>");
  src.Write("index.hhk",
            "<HTML><BODY><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"weaving\">"
            "<param name=\"Local\" value=\"sub/page.htm\"></OBJECT></UL></BODY></HTML>");
  src.Write("help.hhp",
            "[OPTIONS]\nCompiled file=help.chm\nContents file=toc.hhc\nIndex file=index.hhk\n"
            "Default topic=index.htm\nTitle=My Help\nLanguage=0x409 English (United States)\n\n"
            "[FILES]\nindex.htm\nsub/page.htm\n");
  const std::string command = "cd '" + src.Path() + "' && chmcmd help.hhp > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "chmcmd (fp-utils) makes the help file";
  Imported imported(src.Path() + "help.chm");
  EXPECT_EQ(Outline(imported.project), (std::vector<std::string>{"0 Welcome -> index.htm", "0 Chapter -> ",
                                                                 "1 Caf\xC3\xA9 part -> sub\\page.htm#part"}));
  EXPECT_EQ(imported.project.settings.Title, "My Help");
  EXPECT_EQ(imported.project.settings.Homepage, imported.folder + "/index.htm");
  EXPECT_EQ(imported.report.keywords, 1u);
  EXPECT_NE(ReadText(imported.folder + "/sub/page.htm").find("<meta name=\"keywords\" content=\"weaving\">"),
            std::string::npos);

  // A help file cut short is damaged, not a crash.
  const std::string whole = ReadText(src.Path() + "help.chm");
  TempDir work, tool;
  const std::string cut = work.Write("cut.chm", whole.substr(0, 200));
  Project project;
  EXPECT_THROW(ImportBook(cut, work.Path() + "out", tool.Path(), project), Error);
  EXPECT_FALSE(fs::exists(work.Path() + "out"));
}

}  // namespace
}  // namespace bookloom
