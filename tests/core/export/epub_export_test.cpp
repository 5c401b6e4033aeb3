#include "core/export/epub_export.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unzip.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/appearance/bitmap.h"
#include "core/export/epub_names.h"
#include "core/export/png_writer.h"
#include "core/export/xhtml.h"
#include "core/html/book_links.h"
#include "core/shell/folder_project.h"
#include "support/test_support.h"

namespace bookloom {
namespace {

using testing::TempDir;

// Members of a zip file in their order, with their contents.
std::vector<std::pair<std::string, std::string>> ZipMembers(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> members;
  unzFile zip = unzOpen(path.c_str());
  if (!zip) return members;
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info info;
    unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    std::string content(info.uncompressed_size, '\0');
    unzOpenCurrentFile(zip);
    unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
    unzCloseCurrentFile(zip);
    members.emplace_back(name, content);
  }
  unzClose(zip);
  return members;
}

std::string Member(const std::string& path, const std::string& name) {
  for (const auto& [n, content] : ZipMembers(path))
    if (n == name) return content;
  return {};
}

// What Debian's epubcheck says of a book: its summary line.
std::string EpubCheck(const std::string& epub) {
  const std::string command = "java -jar /usr/share/java/epubcheck.jar '" + epub + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

// A small book with what real ones have: folders in folders, a page left
// out of the contents, names with spaces and letters beyond ASCII, a page of
// old and broken HTML, a text file, a bitmap and links of every kind.
struct FixtureBook {
  TempDir folder, tool, out;
  Project project;

  FixtureBook() {
    folder.Write("index.htm",
                 "<html lang=\"de\"><head><title>Start &amp; Ende</title></head><body>"
                 "<p><a href=\"basics/Grundlagen%20eins.htm#teil-2\">eins</a> <a href=\"notes.txt\">notes</a> "
                 "<a href=\"missing.htm\">gone</a> <a href=\"https://example.org/a b\">web</a> "
                 "<a href=\"http://&lt;server&gt;/x\">placeholder</a> <a href=\"#top\">top</a></p>"
                 "<img src=\"images/plain weave.bmp\" alt=\"weave\"><img src=\"https://example.org/x.png\" alt=\"remote\">"
                 "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" alt=\"inline\">"
                 "</body></html>");
    folder.Write("basics/Grundlagen eins.htm",
                 "<title>Grundlagen</title><h1 id=\"teil-2\">Teil</h1><p>Text</p>");
    folder.Write("basics/more/fachwörter.htm",
                 "<TITLE>Fachwörter</TITLE><center><font color=red>alt</font></center>"
                 "<table border=1 width=50%><col width=10><col><tr><td align=center nowrap>x<td>y</table>"
                 "<dl><dt>Term<dt>Term 2</dl><a href=\"#a\" name=\"a\"><a href=\"#b\">inner</a></a>"
                 "<p id=\"1.2\">dup<p id=\"1.2\">dup<tt>code</tt><p>unclosed <b>bold <i>both</p>"
                 "<dl><dd>alone</dd></dl><span><div>block</div></span><table><p>stray</p><tr><td>x</td></tr></table>"
                 "<div><li>item</li></div>");
    folder.Write("outside.htm", "<title>Not in the contents</title><p>reached from nothing</p>");
    folder.Write("notes.txt", "Plain <text> & notes\n");
    folder.Write("style/book.css",
                 "@import url(\"gone.css\");\np { margin: 0; background: url('../images/plain weave.bmp') }\n"
                 "/* url(comment.png) */ h1 { background: url(missing.png) no-repeat; filter: url(#blur) }\n");
    const Bytes bmp = EncodeBmp(RgbaImage(4, 3, Rgba{200, 10, 10, 255}));
    folder.Write("images/plain weave.bmp", std::string(bmp.begin(), bmp.end()));

    FolderProjectOptions options;
    options.source_folder = folder.Path();
    NewProjectFromFolder(project, options, tool.Path(), nullptr);
    project.settings.Title = "Fixture";
    for (ContentsNode* node : project.contents.InTreeOrder())
      if (node->Link() == "outside.htm") {
        project.contents.Delete(node);
        break;
      }
  }

  EpubExportReport Export(const std::string& name, unsigned threads = 0) {
    EpubExportOptions options;
    options.output_path = out.Path() + name;
    options.modified = 1700000000;
    options.threads = threads;
    return ExportEpub(project, options);
  }
};

TEST(EpubExport, TheSampleAndAHardFixtureAreValidForEpubcheck) {
  FixtureBook book;
  const EpubExportReport report = book.Export("fixture.epub");
  EXPECT_EQ(report.pages, 5u);  // four pages and the text file
  EXPECT_EQ(report.removed_links.size(), 3u);  // a page's and the style sheet's two
  const std::string check = EpubCheck(report.output_path);
  EXPECT_NE(check.find("Messages: 0 fatals / 0 errors / 0 warnings"), std::string::npos) << check;

  Project sample;
  FolderProjectOptions options;
  options.source_folder = std::string(BOOKLOOM_SOURCE_DIR) + "/examples/sample-book/";
  NewProjectFromFolder(sample, options, book.tool.Path(), nullptr);
  EpubExportOptions sample_options;
  sample_options.output_path = book.out.Path() + "sample.epub";
  ExportEpub(sample, sample_options);
  const std::string sample_check = EpubCheck(sample_options.output_path);
  EXPECT_NE(sample_check.find("Messages: 0 fatals / 0 errors / 0 warnings"), std::string::npos) << sample_check;
}

TEST(EpubExport, TheContainerStartsWithItsTypeAndHoldsEveryFile) {
  FixtureBook book;
  const EpubExportReport report = book.Export("book.epub");
  const auto members = ZipMembers(report.output_path);
  ASSERT_FALSE(members.empty());
  EXPECT_EQ(members[0].first, "mimetype");
  EXPECT_EQ(members[0].second, "application/epub+zip");
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.first);
  for (const char* expected : {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml", "OEBPS/toc.ncx",
                               "OEBPS/index.xhtml", "OEBPS/basics/Grundlagen_eins.xhtml",
                               "OEBPS/basics/more/fachw_C3_B6rter.xhtml", "OEBPS/notes.txt.xhtml",
                               "OEBPS/images/plain_weave.bmp.png", "OEBPS/style/book.css", "OEBPS/outside.xhtml"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

  const std::string opf = Member(report.output_path, "OEBPS/content.opf");
  EXPECT_NE(opf.find("<dc:language>de</dc:language>"), std::string::npos) << "the home page's lang";
  EXPECT_NE(opf.find("<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>"), std::string::npos);
  // The page outside the contents is read after the others, not linearly.
  const std::size_t outside = opf.find("href=\"outside.xhtml\"");
  ASSERT_NE(outside, std::string::npos);
  const std::size_t id_start = opf.rfind("id=\"", outside) + 4;
  const std::string id = opf.substr(id_start, opf.find('"', id_start) - id_start);
  EXPECT_NE(opf.find("<itemref idref=\"" + id + "\" linear=\"no\"/>"), std::string::npos);

  // Style sheets' references follow the files, or go when their file is missing.
  EXPECT_EQ(Member(report.output_path, "OEBPS/style/book.css"),
            "\np { margin: 0; background: url(\"../images/plain_weave.bmp.png\") }\n"
            "/* url(comment.png) */ h1 { background: none no-repeat; filter: url(#blur) }\n");

  const std::string index = Member(report.output_path, "OEBPS/index.xhtml");
  EXPECT_NE(index.find("href=\"basics/Grundlagen_eins.xhtml#teil-2\""), std::string::npos);
  EXPECT_NE(index.find("href=\"notes.txt.xhtml\""), std::string::npos);
  EXPECT_NE(index.find("src=\"images/plain_weave.bmp.png\""), std::string::npos);
  EXPECT_NE(index.find("href=\"https://example.org/a%20b\""), std::string::npos);
  EXPECT_EQ(index.find("missing.htm"), std::string::npos);
  EXPECT_EQ(index.find("example.org/x.png"), std::string::npos) << "a remote picture is not embedded";
  EXPECT_NE(index.find("/>remote"), std::string::npos) << "its text stays";
  EXPECT_NE(index.find("src=\"data:image/gif;base64,"), std::string::npos) << "an inline picture stays";
}

// The navigation document is the contents tree: the same captions, nesting
// and pages, in the same order.
TEST(EpubExport, NavigationIsTheContentsTree) {
  FixtureBook book;
  const EpubExportReport report = book.Export("book.epub");
  const std::string nav = Member(report.output_path, "OEBPS/nav.xhtml");
  xmlDoc* doc = xmlReadMemory(nav.data(), static_cast<int>(nav.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << nav;

  // (depth of its list, caption, href) for every entry of the toc, in order.
  struct Entry {
    int depth;
    std::string caption, href;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> read;
  std::vector<std::pair<xmlNode*, int>> stack{{xmlDocGetRootElement(doc), 0}};
  bool in_toc = false;
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(n->name);
    if (name == "nav") {
      xmlChar* type = xmlGetNsProp(n, reinterpret_cast<const xmlChar*>("type"),
                                   reinterpret_cast<const xmlChar*>("http://www.idpf.org/2007/ops"));
      in_toc = type && std::string(reinterpret_cast<char*>(type)) == "toc";
      xmlFree(type);
    }
    if (in_toc && (name == "a" || name == "span") && n->parent && std::string(reinterpret_cast<const char*>(n->parent->name)) == "li") {
      xmlChar* text = xmlNodeGetContent(n);
      xmlChar* href = xmlGetProp(n, reinterpret_cast<const xmlChar*>("href"));
      read.push_back({depth, reinterpret_cast<char*>(text), href ? reinterpret_cast<char*>(href) : ""});
      xmlFree(text);
      xmlFree(href);
    }
    std::vector<xmlNode*> children;
    for (xmlNode* c = n->children; c; c = c->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + (name == "ol")});
  }
  xmlFreeDoc(doc);

  std::vector<Entry> expected;
  for (ContentsNode* node : book.project.contents.InTreeOrder()) {
    std::string href;
    if (!node->Link().empty())
      href = epub::ContainerName(node->Link(), epub::RoleOf(node->Link()));
    expected.push_back({node->Level() + 1, node->Caption(), href});
  }
  EXPECT_EQ(read, expected);
}

TEST(EpubExport, TheSameSourcesGiveTheSameBytesOnAnyNumberOfThreads) {
  FixtureBook book;
  const std::string one = testing::ReadText(book.Export("one.epub", 1).output_path);
  const std::string all = testing::ReadText(book.Export("all.epub", 0).output_path);
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(one, all);
}

TEST(EpubExport, OldAndBrokenHtmlBecomesCurrentXhtml) {
  FixtureBook book;
  const EpubExportReport report = book.Export("book.epub");
  const std::string page = Member(report.output_path, "OEBPS/basics/more/fachw_C3_B6rter.xhtml");
  struct Case {
    const char* what;
    const char* expected;
  };
  const Case cases[] = {
      {"center as a centred div", "<div style=\"text-align: center\">"},
      {"font as a coloured span", "<span style=\"color: red\">alt</span>"},
      {"table border and width as style", "<table style=\"border: 1px solid; width: 50%\">"},
      {"columns in a column group", "<colgroup><col style=\"width: 10px\"/><col/></colgroup>"},
      {"cell attributes as style", "<td style=\"text-align: center; white-space: nowrap\">"},
      {"nested terms as siblings, with a description", "<dl><dt>Term</dt><dt>Term 2</dt><dd></dd></dl>"},
      {"an anchor's name as its id", "<a id=\"a\" href=\"#a\">"},
      {"a link to an id the page lacks goes to the page", "<a href=\"fachw_C3_B6rter.xhtml\">inner</a>"},
      {"ids as XML names, once", "<p id=\"id1.2\">dup</p><p>dup"},
      {"tt as code", "<code>code</code>"},
      {"unclosed elements closed", "<b>bold <i>both</i></b></p>"},
      {"a description gets its term", "<dl><dt></dt><dd>alone</dd></dl>"},
      {"no block in a span", "<span><span>block</span></span>"},
      {"what stands in a table goes into a cell", "<table><tr><td><p>stray</p></td></tr><tr><td>x</td></tr></table>"},
      {"a list item outside a list", "<div><span>item</span></div>"},
  };
  for (const Case& c : cases) EXPECT_NE(page.find(c.expected), std::string::npos) << c.what << "\n" << page;
  xmlDoc* doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << "well-formed";
  xmlFreeDoc(doc);
}

// What the generators of real manuals write, which browsers forgive and
// EPUB does not: documentation generators' scaled figures linked to their
// full size, lists in lists, a table's head after a row, style sheets with
// direction and old browsers' hacks, drawing programs' pictures with
// entities and ids that are no XML names.
TEST(EpubExport, WhatManualGeneratorsWriteBecomesValid) {
  TempDir folder, tool, out;
  const Bytes png = EncodePng(RgbaImage(2, 2, Rgba{0, 90, 200, 255}));
  folder.Write("images/figure.png", std::string(png.begin(), png.end()));
  folder.Write("index.html",
               "<html><head><title>Manual</title><link rel=\"stylesheet\" href=\"style.css\">"
               "<style>p { unicode-bidi: embed; margin: 0 }</style></head><body>"
               "<a class=\"image-reference\" href=\"images/figure.png\"><img src=\"images/figure.png\" alt=\"figure\" "
               "srcset=\"images/figure.png 2x, ../../../outside/figure.png 3x\"></a>"
               "<a href=\"graph.svg\"><img src=\"graph.svg\" alt=\"graph\"></a><img src=\"warning.svg\" alt=\"!\">"
               "<ul><li>one</li><ul><li>one.one</li></ul></ul><ol><ol><li>deep</li></ol></ol>"
               "<table><tr><td><span id=\"t\"></span></td></tr><thead><tr><th>Head</th></tr></thead>"
               "<tr><td>cell</td></tr></table>"
               "<p style=\"direction: ltr; color: red\"><a class=\"ulink\" href=\"gone.html\" target=\"_top\">gone</a></p>"
               "</body></html>");
  folder.Write("style.css",
               ".tabs { direction:ltr; *zoom: 1; color: blue }\n"
               "@media print { p { margin: 0; UNICODE-BIDI: bidi-override } }\n"
               ".direction { content: \"direction: rtl;\" }\n");
  folder.Write("warning.svg",
               "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
               "<!DOCTYPE svg [\n<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
               "<!ENTITY st1 \"fill:#FFFFFF;stroke:#000000;\">\n]>\n"
               "<svg xmlns=\"&ns_svg;\" width=\"48\" height=\"48\"><g style=\"&st1;\"><rect width=\"4\" height=\"4\"/>"
               "</g><text>&st1;</text></svg>\n");
  folder.Write("graph.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"9\" "
               "height=\"9\"><defs><linearGradient id=\"a-&gt;b\"><stop offset=\"0\"/></linearGradient></defs>"
               "<g id=\".po&lt;-x\"><path d=\"M0 0h4\" fill=\"url(#a-&gt;b)\" xlink:href=\"#a-&gt;b\"/></g>"
               "<use xlink:href=\"#.po&lt;-x\"/></svg>\n");
  Project project;
  FolderProjectOptions folder_options;
  folder_options.source_folder = folder.Path();
  NewProjectFromFolder(project, folder_options, tool.Path(), nullptr);
  EpubExportOptions options;
  options.output_path = out.Path() + "manual.epub";
  options.modified = 1700000000;
  const EpubExportReport report = ExportEpub(project, options);
  const std::string check = EpubCheck(report.output_path);
  EXPECT_NE(check.find("Messages: 0 fatals / 0 errors / 0 warnings"), std::string::npos) << check;

  const std::string page = Member(report.output_path, "OEBPS/index.xhtml");
  const std::string css = Member(report.output_path, "OEBPS/style.css");
  const std::string warning = Member(report.output_path, "OEBPS/warning.svg");
  const std::string graph = Member(report.output_path, "OEBPS/graph.svg");
  struct Case {
    const char* what;
    const std::string& text;
    const char* expected;
    bool present;
  };
  const Case cases[] = {
      {"a figure's link to its picture goes, the picture stays", page,
       "<a class=\"image-reference\"><img src=\"images/figure.png\"", true},
      {"a srcset keeps its pictures in the book", page, "srcset=\"images/figure.png 2x\"", true},
      {"a list in a list goes into the item before it", page, "<li>one<ul><li>one.one</li></ul></li></ul>", true},
      {"a list in a list without an item before it gets one", page, "<ol><li><ol><li>deep</li></ol></li></ol>", true},
      {"a table's head goes before its rows", page, "<table><thead><tr><th>Head</th></tr></thead><tr>", true},
      {"a link whose address went loses its target", page, "<a class=\"ulink\">gone</a>", true},
      {"a style attribute loses direction", page, "style=\"color: red\"", true},
      {"a style element loses unicode-bidi", page, "p {  margin: 0 }", true},
      {"a style sheet loses direction and *zoom", css, ".tabs {   color: blue }", true},
      {"in any case and inside @media", css, "p { margin: 0; }", true},
      {"but not in a selector or a string", css, ".direction { content: \"direction: rtl;\" }", true},
      {"entities of a drawing program in attributes", warning, "style=\"fill:#FFFFFF;stroke:#000000;\"", true},
      {"and in text", warning, "<text>fill:#FFFFFF;stroke:#000000;</text>", true},
      {"and in the namespace", warning, "<svg xmlns=\"http://www.w3.org/2000/svg\"", true},
      {"no document type", warning, "<!DOCTYPE", false},
      {"ids as XML names", graph, "id=\"a-_3Eb\"", true},
      {"url() references follow", graph, "fill=\"url(#a-_3Eb)\"", true},
      {"links follow", graph, "<use xlink:href=\"#id.po_3C-x\"/>", true},
      {"no link on a path", graph, "<path d=\"M0 0h4\" fill=\"url(#a-_3Eb)\"/>", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text.find(c.expected) != std::string::npos, c.present) << c.what << "\n" << c.text;
}

TEST(EpubNames, ContainerNamesAndReferences) {
  struct Case {
    const char* relative;
    const char* name;
  };
  const Case names[] = {
      {"a\\b c.htm", "a/b_c.xhtml"},         {"x.HTML", "x.xhtml"},
      {"notes.txt", "notes.txt.xhtml"},      {"src\\main.py", "src/main.py.xhtml"},
      {"img\\ö.GIF", "img/_C3_B6.GIF"},      {"pic.bmp", "pic.bmp.png"},
      {"data.bin", "data.bin"},
  };
  for (const Case& c : names) EXPECT_EQ(epub::ContainerName(c.relative, epub::RoleOf(c.relative)), c.name);
  EXPECT_EQ(html::RelativeHref("a/b/page.xhtml", "a/c/pic.png"), "../c/pic.png");
  EXPECT_EQ(html::RelativeHref("page.xhtml", "a/x.xhtml"), "a/x.xhtml");
  EXPECT_EQ(xhtml::SafeId("1.2"), "id1.2");
  EXPECT_EQ(xhtml::SafeId("a:b c"), "a_3Ab_20c");
  EXPECT_EQ(xhtml::ValidUri("http://x.org/a b>%_s%41"), "http://x.org/a%20b%3E%25_s%41");
}

}  // namespace
}  // namespace bookloom
