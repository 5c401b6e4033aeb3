#pragma once
// The package documents of an EPUB 3 book: the container file, the package
// (metadata, manifest, spine), the navigation document and the NCX.
#include <string>
#include <vector>

namespace bookloom::epub {

struct ManifestItem {
  std::string id;
  std::string href;  // relative to the package document
  std::string media_type;
  std::string properties;  // "nav", "scripted", "cover-image", or empty
};

struct SpineItem {
  std::string idref;
  bool linear = true;
};

struct Metadata {
  std::string identifier;  // "urn:uuid:..."
  std::string title;
  std::string language;
  std::string creator;     // empty for none
  std::string publisher;   // empty for none
  std::string modified;    // CCYY-MM-DDThh:mm:ssZ
};

// One entry of the navigation, in contents order (a node, then its children).
struct NavEntry {
  int level = 0;         // 0 for the top level
  std::string caption;
  std::string href;      // relative to the package document; empty for a heading
};

inline constexpr const char* kPackagePath = "OEBPS/content.opf";
inline constexpr const char* kNavHref = "nav.xhtml";
inline constexpr const char* kNcxHref = "toc.ncx";

std::string ContainerXml();
std::string PackageDocument(const Metadata& metadata, const std::vector<ManifestItem>& manifest,
                            const std::vector<SpineItem>& spine);
// The navigation document with the contents (and the landmarks: the cover
// page and the first page of the text).
std::string NavDocument(const Metadata& metadata, const std::vector<NavEntry>& entries,
                        const std::string& cover_href, const std::string& start_href);
std::string NcxDocument(const Metadata& metadata, const std::vector<NavEntry>& entries);

}  // namespace bookloom::epub
