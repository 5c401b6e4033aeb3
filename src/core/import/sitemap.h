#pragma once
// The sitemaps of compiled help: contents (.hhc) and index (.hhk) files,
// HTML lists of <object type="text/sitemap"> entries with "Name" and "Local"
// parameters.
#include <string>
#include <string_view>
#include <vector>

#include "core/import/book_archive.h"

namespace bookloom::import {

struct SitemapEntry {
  int level = 0;        // lists around it, less one
  std::string name;     // UTF-8
  std::string local;    // as written: "page.htm#frag", "/dir/page.htm", "ms-its:x.chm::/page.htm"
};

// The entries of a sitemap in order; text decoded with code_page unless the
// file declares its charset or is UTF-8.
std::vector<SitemapEntry> ReadSitemap(std::string_view bytes, int code_page);

// A sitemap's "Local" as a path in the help file: the part after "::" of an
// address into a help file, without a leading "/"; empty for web addresses.
std::string LocalPath(std::string_view local);

}  // namespace bookloom::import
