// EPUB 2 and 3: the container's package document names the files, the
// spine's first item is the home page, and the navigation document (EPUB 3)
// or the NCX (EPUB 2) is the contents.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/import/book_archive.h"
#include "core/import/book_import.h"
#include "core/platform/error.h"

namespace bookloom::import {

namespace {

// Package documents and navigation are small; a larger one is not a book's.
constexpr std::uint64_t kMaxMetadataSize = std::uint64_t{64} << 20;

std::string LocalName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::string Prop(xmlNode* n, const char* name) {
  // By local name, whatever the namespace ("epub:type", "properties").
  for (xmlAttrPtr a = n->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
      xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
      std::string out = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return out;
    }
  return {};
}

std::string Text(xmlNode* n) {
  xmlChar* t = xmlNodeGetContent(n);
  std::string raw = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  std::string out;
  bool space = false;
  for (char c : raw) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// XML as a book's documents are: no network, no external entities.
Doc ParseXml(const Bytes& bytes, bool html_fallback) {
  xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                              nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc && html_fallback)
    doc = htmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                         "UTF-8", HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  return Doc(doc);
}

// Elements in document order, without recursion.
template <typename F>
void Walk(xmlNode* root, F&& f) {
  std::vector<xmlNode*> stack{root};
  while (!stack.empty()) {
    xmlNode* n = stack.back();
    stack.pop_back();
    if (!n || n->type != XML_ELEMENT_NODE) continue;
    if (!f(n)) continue;  // false: not below this one
    std::vector<xmlNode*> children;
    for (xmlNode* c = n->children; c; c = c->next) children.push_back(c);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}

xmlNode* First(xmlNode* root, const char* name) {
  xmlNode* found = nullptr;
  Walk(root, [&](xmlNode* n) {
    if (!found && LocalName(n) == name) found = n;
    return !found;
  });
  return found;
}

class EpubArchive final : public BookArchive {
 public:
  explicit EpubArchive(const std::string& path) : path_(path) {
    zip_ = unzOpen64(path.c_str());
    if (!zip_) throw Error(path + " is damaged or not an EPUB book: it is no zip archive");
    closer_.reset(zip_);
    ListEntries();
    if (Find("META-INF/encryption.xml")) CheckEncryption();
    const std::string package = PackagePath();
    ReadPackage(package);
  }

  Bytes Read(std::size_t index) override { return ReadEntry(unpack_[index]); }

 private:
  struct Entry {
    std::string name;
    unz64_file_pos position{};
    std::uint64_t size = 0;
  };

  [[noreturn]] void Damaged(const std::string& why) const {
    throw Error(path_ + " is damaged or not an EPUB book: " + why);
  }

  void ListEntries() {
    std::uint64_t total = 0;
    for (int r = unzGoToFirstFile(zip_); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(zip_)) {
      if (r != UNZ_OK) Damaged("its list of files cannot be read");
      char name[4096];
      unz_file_info64 info;
      if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        Damaged("its list of files cannot be read");
      Entry e;
      e.name = name;
      e.size = info.uncompressed_size;
      unzGetFilePos64(zip_, &e.position);
      if (!e.name.empty() && e.name.back() == '/') continue;  // a folder
      CheckName(e.name);
      if (info.flag & 1) throw Error(path_ + " is protected by a password; it cannot be imported");
      if (e.size > kMaxImportedFileSize)
        throw Error(path_ + ": " + e.name + " would unpack to " + std::to_string(e.size) +
                    " bytes, more than an imported file may have");
      total += e.size;
      if (total > kMaxImportedBookSize || entries_.size() >= kMaxImportedFileCount)
        throw Error(path_ + " would unpack to more than an imported book may hold");
      entries_.push_back(std::move(e));
    }
    if (entries_.empty()) Damaged("it holds no files");
  }

  // A name that would be written outside the folder makes the whole book
  // suspect.
  void CheckName(const std::string& name) const {
    bool bad = name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
               name.find('\0') != std::string::npos || (name.size() > 1 && name[1] == ':');
    std::size_t start = 0;
    while (!bad && start <= name.size()) {
      std::size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      if (name.compare(start, end - start, "..") == 0) bad = true;
      start = end + 1;
    }
    if (bad) throw Error(path_ + " holds a file whose name would be written outside the folder: " + name);
  }

  const Entry* Find(const std::string& name) const {
    for (const Entry& e : entries_)
      if (e.name == name) return &e;
    return nullptr;
  }

  Bytes ReadEntry(const Entry& e) {
    unz64_file_pos position = e.position;
    if (unzGoToFilePos64(zip_, &position) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
      Damaged(e.name + " cannot be read");
    // No more than the size declared: a stream that inflates further is
    // damaged (or a bomb), and it is not followed.
    Bytes out(static_cast<std::size_t>(e.size) + 1);
    std::size_t got = 0;
    for (;;) {
      const std::size_t want = std::min<std::size_t>(out.size() - got, std::size_t{1} << 20);
      if (want == 0) break;
      const int n = unzReadCurrentFile(zip_, out.data() + got, static_cast<unsigned>(want));
      if (n < 0) {
        unzCloseCurrentFile(zip_);
        Damaged(e.name + " cannot be inflated");
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    const int closed = unzCloseCurrentFile(zip_);
    if (got != e.size) Damaged(e.name + " is not the size its entry declares");
    if (closed == UNZ_CRCERROR) Damaged(e.name + " fails its CRC check");
    out.resize(got);
    return out;
  }

  Bytes ReadSmall(const std::string& name) {
    const Entry* e = Find(name);
    if (!e) Damaged(name + " is missing");
    if (e->size > kMaxMetadataSize) Damaged(name + " is too large");
    return ReadEntry(*e);
  }

  // Fonts may be obfuscated (they are left out, the book stays readable);
  // anything else encrypted is DRM.
  void CheckEncryption() {
    const Bytes bytes = ReadSmall("META-INF/encryption.xml");
    Doc doc = ParseXml(bytes, false);
    if (!doc) Damaged("META-INF/encryption.xml cannot be read");
    bool drm = false;
    Walk(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
      if (LocalName(n) != "EncryptedData") return true;
      xmlNode* method = First(n, "EncryptionMethod");
      xmlNode* reference = First(n, "CipherReference");
      const std::string algorithm = method ? Prop(method, "Algorithm") : "";
      const bool font = algorithm == "http://www.idpf.org/2008/embedding" ||
                        algorithm == "http://ns.adobe.com/pdf/enc#RC";
      if (!font) drm = true;
      else if (reference) obfuscated_.insert(Prop(reference, "URI"));
      return false;
    });
    if (drm)
      throw Error(path_ + " is protected by DRM (META-INF/encryption.xml); only books without DRM can be imported");
  }

  std::string PackagePath() {
    Doc doc = ParseXml(ReadSmall("META-INF/container.xml"), false);
    if (!doc) Damaged("META-INF/container.xml cannot be read");
    xmlNode* rootfile = First(xmlDocGetRootElement(doc.get()), "rootfile");
    const std::string path = rootfile ? Prop(rootfile, "full-path") : "";
    if (path.empty()) Damaged("META-INF/container.xml names no package document");
    return path;
  }

  void ReadPackage(const std::string& package) {
    Doc doc = ParseXml(ReadSmall(package), false);
    if (!doc) Damaged(package + " cannot be read");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (xmlNode* t = First(root, "title")) title = Text(t);
    if (xmlNode* l = First(root, "language")) language = Text(l);
    const std::string folder = FolderOf(package);

    // The manifest: id -> path in the container.
    std::map<std::string, std::string> items;
    std::string nav, ncx_by_type;
    std::string base = folder;
    Walk(root, [&](xmlNode* n) {
      if (LocalName(n) != "item") return true;
      const std::string href = ResolveReference(folder, Prop(n, "href"));
      items[Prop(n, "id")] = href;
      const std::string properties = " " + Prop(n, "properties") + " ";
      if (properties.find(" nav ") != std::string::npos) nav = href;
      if (Prop(n, "media-type") == "application/x-dtbncx+xml") ncx_by_type = href;
      if (!href.empty() && href.compare(0, base.size(), base) != 0) base.clear();  // outside the package's folder
      return false;
    });
    base_ = base;

    // The home page: the first item of the spine that is read in order.
    std::string spine_toc;
    std::vector<std::pair<std::string, bool>> spine;
    if (xmlNode* s = First(root, "spine")) {
      spine_toc = Prop(s, "toc");
      Walk(s, [&](xmlNode* n) {
        if (LocalName(n) == "itemref") spine.emplace_back(Prop(n, "idref"), Prop(n, "linear") != "no");
        return true;
      });
    }
    for (const auto& [idref, linear] : spine)
      if (linear && items.count(idref) && home.empty()) home = Relative(items[idref]);
    if (home.empty() && !spine.empty() && items.count(spine.front().first)) home = Relative(items[spine.front().first]);

    const std::string ncx = !spine_toc.empty() && items.count(spine_toc) ? items[spine_toc] : ncx_by_type;
    // A navigation document that is also read as a page stays one.
    bool nav_read = false;
    for (const auto& [idref, linear] : spine)
      if (items.count(idref) && items[idref] == nav) nav_read = true;
    // Every file below the base, but the container's own.
    for (const Entry& e : entries_) {
      // The container's own files, and the package and navigation documents,
      // whose content becomes the project's.
      if (e.name == "mimetype" || e.name.rfind("META-INF/", 0) == 0) continue;
      if (e.name == package || (e.name == nav && !nav_read) || e.name == ncx) continue;
      if (e.name.compare(0, base_.size(), base_) != 0) continue;
      if (obfuscated_.count(e.name)) {
        left_out.push_back(e.name.substr(base_.size()) + " (an obfuscated font)");
        continue;
      }
      unpack_.push_back(e);
      names_.push_back(e.name.substr(base_.size()));
    }

    if (!nav.empty() && Find(nav)) ReadNav(nav);
    if (toc.empty() && !ncx.empty() && Find(ncx)) ReadNcx(ncx);
  }

  // A container path as a name below the base.
  std::string Relative(const std::string& container_path) const {
    if (container_path.compare(0, base_.size(), base_) != 0) return {};
    return container_path.substr(base_.size());
  }

  std::string Link(const std::string& document, const std::string& href) const {
    if (href.empty()) return {};
    if (href[0] == '#') return Relative(document) + href;
    const std::string resolved = ResolveReference(FolderOf(document), href);
    return resolved.empty() ? std::string() : Relative(resolved.substr(0, resolved.find('#'))) +
                                                  (resolved.find('#') == std::string::npos
                                                       ? std::string()
                                                       : resolved.substr(resolved.find('#')));
  }

  void ReadNav(const std::string& nav) {
    Doc doc = ParseXml(ReadSmall(nav), true);
    if (!doc) return;
    xmlNode* toc_nav = nullptr;
    Walk(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
      if (!toc_nav && LocalName(n) == "nav" && (" " + Prop(n, "type") + " ").find(" toc ") != std::string::npos)
        toc_nav = n;
      return !toc_nav;
    });
    if (!toc_nav) return;
    // Each list item is an entry: its link or heading, then the list below it.
    std::vector<std::pair<xmlNode*, int>> stack{{toc_nav, -1}};
    while (!stack.empty()) {
      auto [n, lists] = stack.back();
      stack.pop_back();
      if (n->type != XML_ELEMENT_NODE) continue;
      const std::string name = LocalName(n);
      if (name == "li") {
        for (xmlNode* c = n->children; c; c = c->next) {
          if (c->type != XML_ELEMENT_NODE) continue;
          const std::string label = LocalName(c);
          if (label == "a" || label == "span") {
            toc.push_back({lists, Text(c), label == "a" ? Link(nav, Prop(c, "href")) : std::string()});
            break;
          }
        }
      }
      const int inner = lists + (name == "ol" || name == "ul" ? 1 : 0);
      std::vector<xmlNode*> children;
      for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && LocalName(c) != "a" && LocalName(c) != "span") children.push_back(c);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, inner});
    }
  }

  void ReadNcx(const std::string& ncx) {
    Doc doc = ParseXml(ReadSmall(ncx), false);
    if (!doc) return;
    xmlNode* map = First(xmlDocGetRootElement(doc.get()), "navMap");
    if (!map) return;
    std::vector<std::pair<xmlNode*, int>> stack;
    for (xmlNode* c = map->last; c; c = c->prev) stack.push_back({c, 0});
    while (!stack.empty()) {
      auto [n, level] = stack.back();
      stack.pop_back();
      if (n->type != XML_ELEMENT_NODE || LocalName(n) != "navPoint") continue;
      std::string caption, src;
      for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (LocalName(c) == "navLabel") caption = Text(c);
        if (LocalName(c) == "content") src = Prop(c, "src");
      }
      toc.push_back({level, caption, Link(ncx, src)});
      for (xmlNode* c = n->last; c; c = c->prev) stack.push_back({c, level + 1});
    }
  }

  std::string path_;
  unzFile zip_ = nullptr;
  // Closes the archive also when the constructor refuses the book.
  struct Closer {
    void operator()(void* zip) const { unzClose(zip); }
  };
  std::unique_ptr<void, Closer> closer_;
  std::vector<Entry> entries_;
  std::vector<Entry> unpack_;  // in the order of names_
  std::set<std::string> obfuscated_;
  std::string base_;
};

}  // namespace

std::unique_ptr<BookArchive> OpenEpub(const std::string& path) { return std::make_unique<EpubArchive>(path); }

}  // namespace bookloom::import
