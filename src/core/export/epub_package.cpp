#include "core/export/epub_package.h"

#include "core/export/xhtml.h"

namespace bookloom::epub {

namespace {

using xhtml::Escaped;

std::string Attr(std::string_view text) { return Escaped(text, true); }

// The href of each heading's first page below it, for the NCX, whose entries
// must all point somewhere.
std::vector<std::string> NcxTargets(const std::vector<NavEntry>& entries) {
  std::vector<std::string> targets(entries.size());
  std::string next;  // the nearest href after the entry in order
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (!entries[i].href.empty()) next = entries[i].href;
    targets[i] = entries[i].href.empty() ? next : entries[i].href;
  }
  return targets;
}

}  // namespace

std::string ContainerXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"" + std::string(kPackagePath) +
         "\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>\n";
}

std::string PackageDocument(const Metadata& m, const std::vector<ManifestItem>& manifest,
                            const std::vector<SpineItem>& spine) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"book-id\" "
                    "xml:lang=\"" + Attr(m.language) + "\">\n"
                    "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                    "    <dc:identifier id=\"book-id\">" + Escaped(m.identifier) + "</dc:identifier>\n"
                    "    <dc:title>" + Escaped(m.title) + "</dc:title>\n"
                    "    <dc:language>" + Escaped(m.language) + "</dc:language>\n";
  if (!m.creator.empty()) out += "    <dc:creator>" + Escaped(m.creator) + "</dc:creator>\n";
  if (!m.publisher.empty()) out += "    <dc:publisher>" + Escaped(m.publisher) + "</dc:publisher>\n";
  out += "    <meta property=\"dcterms:modified\">" + Escaped(m.modified) + "</meta>\n";
  for (const ManifestItem& item : manifest)
    if (item.properties == "cover-image") out += "    <meta name=\"cover\" content=\"" + Attr(item.id) + "\"/>\n";
  out += "  </metadata>\n  <manifest>\n";
  for (const ManifestItem& item : manifest) {
    out += "    <item id=\"" + Attr(item.id) + "\" href=\"" + Attr(item.href) + "\" media-type=\"" +
           Attr(item.media_type) + "\"";
    if (!item.properties.empty()) out += " properties=\"" + Attr(item.properties) + "\"";
    out += "/>\n";
  }
  out += "  </manifest>\n  <spine toc=\"ncx\">\n";
  for (const SpineItem& item : spine)
    out += "    <itemref idref=\"" + Attr(item.idref) + "\"" + (item.linear ? "" : " linear=\"no\"") + "/>\n";
  out += "  </spine>\n</package>\n";
  return out;
}

std::string NavDocument(const Metadata& m, const std::vector<NavEntry>& entries, const std::string& cover_href,
                        const std::string& start_href) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                    "lang=\"" + Attr(m.language) + "\" xml:lang=\"" + Attr(m.language) + "\">\n"
                    "<head>\n<title>" + Escaped(m.title) + "</title>\n</head>\n<body>\n"
                    "<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + Escaped(m.title) + "</h1>\n";
  // Lists opened and closed by level; an entry's list item stays open for
  // its children.
  int depth = -1;  // the level of the innermost open list
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NavEntry& e = entries[i];
    if (e.level > depth) {
      // A child list (entries never skip a level).
      out += "<ol>\n";
      depth = e.level;
    } else {
      out += "</li>\n";
      for (; depth > e.level; --depth) out += "</ol>\n</li>\n";
    }
    const std::string caption = Escaped(e.caption.empty() ? std::string("Untitled") : e.caption);
    if (e.href.empty()) out += "<li><span>" + caption + "</span>\n";
    else out += "<li><a href=\"" + Attr(e.href) + "\">" + caption + "</a>\n";
  }
  if (depth >= 0) {
    out += "</li>\n";
    for (; depth > 0; --depth) out += "</ol>\n</li>\n";
    out += "</ol>\n";
  } else {
    // A book without contents still lists its first page.
    out += "<ol>\n<li><a href=\"" + Attr(start_href) + "\">" + Escaped(m.title) + "</a></li>\n</ol>\n";
  }
  out += "</nav>\n<nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\">\n<ol>\n";
  if (!cover_href.empty()) out += "<li><a epub:type=\"cover\" href=\"" + Attr(cover_href) + "\">Cover</a></li>\n";
  if (!start_href.empty())
    out += "<li><a epub:type=\"bodymatter\" href=\"" + Attr(start_href) + "\">Start</a></li>\n";
  out += "</ol>\n</nav>\n</body>\n</html>\n";
  return out;
}

std::string NcxDocument(const Metadata& m, const std::vector<NavEntry>& entries) {
  const std::vector<std::string> targets = NcxTargets(entries);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" +
                    Attr(m.language) + "\">\n<head>\n"
                    "<meta name=\"dtb:uid\" content=\"" + Attr(m.identifier) + "\"/>\n";
  int max_depth = 1;
  for (const NavEntry& e : entries) max_depth = std::max(max_depth, e.level + 1);
  out += "<meta name=\"dtb:depth\" content=\"" + std::to_string(max_depth) + "\"/>\n"
         "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
         "</head>\n<docTitle><text>" + Escaped(m.title) + "</text></docTitle>\n<navMap>\n";
  int depth = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NavEntry& e = entries[i];
    if (targets[i].empty()) continue;  // a heading with no page after it
    for (; depth >= e.level; --depth) out += "</navPoint>\n";
    out += "<navPoint id=\"nav-" + std::to_string(i + 1) + "\"><navLabel><text>" +
           Escaped(e.caption.empty() ? std::string("Untitled") : e.caption) + "</text></navLabel><content src=\"" +
           Attr(targets[i]) + "\"/>\n";
    depth = e.level;
  }
  for (; depth >= 0; --depth) out += "</navPoint>\n";
  out += "</navMap>\n</ncx>\n";
  return out;
}

}  // namespace bookloom::epub
