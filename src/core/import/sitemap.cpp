#include "core/import/sitemap.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/platform/page_charset.h"
#include "core/platform/text.h"

namespace bookloom::import {

namespace {

std::string Prop(xmlNode* n, const char* name) {
  for (xmlAttrPtr a = n->properties; a; a = a->next)
    if (Lower(reinterpret_cast<const char*>(a->name)) == name) {
      xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
      std::string out = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return out;
    }
  return {};
}

// The name iconv (behind libxml2) knows a Windows code page by.
std::string EncodingName(int code_page) {
  switch (code_page) {
    case 65001: return "UTF-8";
    case 936: return "GBK";
    case 950: return "BIG5";
    case 932: return "CP932";
    case 949: return "CP949";
    case 874: return "CP874";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    default:
      if (code_page >= 1250 && code_page <= 1258) return "windows-" + std::to_string(code_page);
      if (code_page >= 28591 && code_page <= 28606) return "ISO-8859-" + std::to_string(code_page - 28590);
      return "windows-1252";
  }
}

}  // namespace

std::vector<SitemapEntry> ReadSitemap(std::string_view bytes, int code_page) {
  // The charset the file declares, else UTF-8 when it is, else the help
  // file's code page.
  int page = code_page;
  const std::string declared = DeclaredCharset(bytes);
  if (const auto cp = declared.empty() ? std::nullopt : CodepageForLabel(declared)) page = *cp;
  else if (IsValidUtf8(bytes)) page = 65001;
  htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, EncodingName(page).c_str(),
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc)
    doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "windows-1252",
                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  std::vector<SitemapEntry> entries;
  if (!doc) return entries;
  // Document order without recursion; the level is the number of lists
  // around an entry.
  std::vector<std::pair<xmlNode*, int>> stack;
  for (xmlNode* n = xmlDocGetRootElement(doc); n; n = n->next) stack.push_back({n, 0});
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    auto [n, lists] = stack.back();
    stack.pop_back();
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = Lower(reinterpret_cast<const char*>(n->name));
    if (name == "object" && Lower(Prop(n, "type")) == "text/sitemap") {
      SitemapEntry entry;
      entry.level = std::max(0, lists - 1);
      for (xmlNode* p = n->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE || Lower(reinterpret_cast<const char*>(p->name)) != "param") continue;
        const std::string key = Lower(Prop(p, "name"));
        if (key == "name" && entry.name.empty()) entry.name = Prop(p, "value");
        if (key == "local" && entry.local.empty()) entry.local = Prop(p, "value");
      }
      entries.push_back(std::move(entry));
      continue;
    }
    const int inner = lists + (name == "ul" || name == "ol" ? 1 : 0);
    std::vector<xmlNode*> children;
    for (xmlNode* c = n->children; c; c = c->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, inner});
  }
  xmlFreeDoc(doc);
  return entries;
}

std::string LocalPath(std::string_view local) {
  std::string_view path = local;
  if (const std::size_t sep = path.find("::"); sep != std::string_view::npos) path = path.substr(sep + 2);
  else if (path.find("://") != std::string_view::npos || path.rfind("mailto:", 0) == 0) return {};
  while (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.remove_prefix(1);
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace bookloom::import
