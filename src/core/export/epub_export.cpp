#include "core/export/epub_export.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "core/appearance/bitmap.h"
#include "core/export/epub_names.h"
#include "core/export/epub_package.h"
#include "core/export/png_writer.h"
#include "core/export/xhtml.h"
#include "core/export/zip_writer.h"
#include "core/html/book_links.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/parallel.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "core/sources/file_list.h"

namespace bookloom {

namespace {

using epub::FileRole;

constexpr std::string_view kContentFolder = "OEBPS/";

// One file of the book on its way into the container.
struct BookFile {
  std::string relative;   // as listed, "\" between folders
  std::string full_path;  // native
  FileRole role = FileRole::kForeign;
  std::string name;       // container name below kContentFolder
  std::string item_id;
  std::set<std::string> ids;  // ids a link's fragment may name
  std::string caption;        // its contents caption, for a page without a title
  bool in_contents = false;
  bool scripted = false;
  std::string language;
  ZipEntryData entry;
};

std::string LowerKey(std::string_view path) {
  std::string key;
  for (char c : path) key += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

bool HasScheme(std::string_view link) {
  const std::size_t colon = link.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;  // "c:" is a drive, not a scheme
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(link[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return std::isalpha(static_cast<unsigned char>(link[0]));
}

// For addresses of the web (scheme "://" authority), whether the authority
// names a host by letters, digits, dots and hyphens or by a bracketed
// address; other schemes (mailto:, ...) pass.
bool HasReachableHost(std::string_view link) {
  const std::size_t slashes = link.find("://");
  if (slashes == std::string_view::npos) return true;
  std::string_view authority = link.substr(slashes + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') return authority.find(']') != std::string_view::npos;
  authority = authority.substr(0, authority.find(':'));
  if (authority.empty()) return link.substr(0, slashes) == "file";
  for (const char c : authority)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  return true;
}

std::string FolderOf(std::string_view relative) {
  const std::size_t slash = relative.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash + 1));
}

std::string StemOf(std::string_view relative) {
  const std::size_t slash = relative.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A name-based identifier: the same book (title and pages) gets the same
// one wherever and whenever it is exported.
std::string BookIdentifier(const std::string& title, const std::vector<BookFile>& files) {
  std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  auto mix = [&](std::string_view text) {
    for (unsigned char c : text) {
      a = (a ^ c) * 0x100000001b3ULL;
      b = (b ^ c) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
    }
    a = (a ^ 0xff) * 0x100000001b3ULL;
  };
  mix(title);
  for (const BookFile& f : files) mix(LowerKey(f.relative));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (std::uint64_t v : {a, b})
    for (int shift = 60; shift >= 0; shift -= 4) hex += kHex[(v >> shift) & 15];
  hex[12] = '5';                               // a name-based UUID
  hex[16] = kHex[8 | ((a >> 2) & 3)];          // of the RFC 4122 variant
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
         "-" + hex.substr(20, 12);
}

std::int64_t ModifiedTime(const EpubExportOptions& options, const std::vector<BookFile>& files) {
  if (options.modified) return *options.modified;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long value = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0' && value >= 0) return value;
  }
  std::int64_t newest = 0;
  for (const BookFile& f : files) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(f.full_path, ec);
    if (ec) continue;
    const auto sys = std::chrono::file_clock::to_sys(time);
    newest = std::max<std::int64_t>(newest, std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count());
  }
  return newest;
}

std::string IsoTime(std::int64_t unix_time) {
  std::time_t t = static_cast<std::time_t>(unix_time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

bool IsContentDocument(FileRole role) { return role == FileRole::kPage || role == FileRole::kText; }

int LevelOf(PageCompression compression) {
  switch (compression) {
    case PageCompression::kNone: return 0;
    case PageCompression::kFast: return 1;
    case PageCompression::kGood: return 6;
    case PageCompression::kBest: return 9;
  }
  return 9;
}

std::string Utf8Text(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return IsValidUtf8(bytes) ? std::string(bytes) : DecodeToUtf8(bytes, 1252);
}

class Exporter {
 public:
  Exporter(const Project& project, const EpubExportOptions& options) : project_(project), options_(options) {}

  EpubExportReport Run() {
    ListFiles();
    MarkContents();
    const unsigned threads = options_.threads ? options_.threads : UsableCores();
    total_ = files_.size() * 2;
    // First every page's ids, so that links keep only fragments that exist.
    ParallelFor(files_.size(), threads, [&](std::size_t i) {
      if (files_[i].role == FileRole::kPage) files_[i].ids = xhtml::PageIds(Read(files_[i]));
      Step();
    });
    const int level = LevelOf(project_.settings.Compression);
    // One time for the metadata and every member (it looks at every file).
    const std::int64_t modified = ModifiedTime(options_, files_);
    AtomicFile file(options_.output_path);
    {
      ZipWriter zip(file.stream(), modified);
      static constexpr std::string_view kMimetype = "application/epub+zip";
      zip.Add("mimetype", PrepareZipEntry({reinterpret_cast<const std::uint8_t*>(kMimetype.data()), kMimetype.size()}, 0));
      // The files are converted a batch at a time on all cores and written
      // as each batch is done, so that memory holds one batch of pages, not
      // the whole book. The package documents, which name what the
      // conversion found, follow them.
      const std::size_t batch = std::max<std::size_t>(32, std::size_t{threads} * 8);
      for (std::size_t first = 0; first < files_.size(); first += batch) {
        const std::size_t count = std::min(batch, files_.size() - first);
        ParallelFor(count, threads, [&](std::size_t i) {
          Convert(files_[first + i], level);
          Step();
        });
        CheckCancel();
        for (std::size_t i = first; i < first + count; ++i) {
          zip.Add(std::string(kContentFolder) + files_[i].name, files_[i].entry);
          files_[i].entry = {};
        }
      }
      WritePackage(zip, level, modified);
      zip.Close();
    }
    file.Commit();
    report_.output_path = options_.output_path;
    std::error_code ec;
    report_.size = std::filesystem::file_size(options_.output_path, ec);
    return std::move(report_);
  }

 private:
  void CheckCancel() const {
    if (options_.cancel && options_.cancel->load()) throw Error("The export was cancelled");
  }

  void Step() {
    const std::size_t done = ++done_;
    if (options_.progress) {
      std::lock_guard lock(progress_mutex_);
      options_.progress(done, total_);
    }
  }

  std::string Read(const BookFile& f) const {
    CheckCancel();
    MemoryStream stream;
    stream.LoadFromFile(f.full_path);
    return stream.Text();
  }

  void ListFiles() {
    std::set<std::string> taken;  // container names, letter case ignored
    for (const FileEntry& row : project_.source_files) {
      BookFile f;
      f.relative = row.RelativePath();
      f.full_path = FullPath(project_.settings.FilePath, row);
      f.role = epub::RoleOf(f.relative);
      std::string name = epub::ContainerName(f.relative, f.role);
      // Two names that differ only in case, or that became one, are kept apart.
      const std::string base = name;
      const std::size_t dot = base.rfind('.');
      for (int n = 2; !taken.insert(LowerKey(name)).second; ++n)
        name = (dot == std::string::npos ? base : base.substr(0, dot)) + "-" + std::to_string(n) +
               (dot == std::string::npos ? "" : base.substr(dot));
      f.name = name;
      f.item_id = "item-" + std::to_string(files_.size() + 1);
      by_key_.emplace(LowerKey(f.relative), files_.size());
      files_.push_back(std::move(f));
    }
  }

  // The file a contents link or a page's link names (relative to folder), and
  // its fragment.
  std::optional<std::size_t> FileOf(std::string_view folder, std::string_view link, std::string* fragment) const {
    std::string_view path = link;
    const std::size_t hash = path.find('#');
    if (fragment) *fragment = hash == std::string_view::npos ? "" : html::PercentDecoded(path.substr(hash + 1));
    path = path.substr(0, hash);
    path = path.substr(0, path.find('?'));
    const auto resolved = html::ResolvedPath(folder, html::PercentDecoded(path));
    if (!resolved) return std::nullopt;
    const auto it = by_key_.find(LowerKey(*resolved));
    if (it == by_key_.end()) return std::nullopt;
    return it->second;
  }

  // The contents in order, as navigation entries, and the pages they open in
  // spine order.
  void MarkContents() {
    struct Item {
      int level;
      std::string caption;
      std::optional<std::size_t> file;
      std::string fragment;
      int parent;
    };
    std::vector<Item> items;
    std::vector<std::pair<const ContentsNode*, int>> stack;  // node, parent item
    for (std::size_t i = project_.contents.TopLevelCount(); i-- > 0;) stack.push_back({project_.contents.TopLevel(i), -1});
    while (!stack.empty()) {
      const auto [node, parent] = stack.back();
      stack.pop_back();
      Item item{node->Level(), RecordToUtf8(node->Caption()), std::nullopt, {}, parent};
      if (!node->Link().empty() && !HasScheme(node->Link())) {
        item.file = FileOf("", node->Link(), &item.fragment);
        if (item.file && !IsContentDocument(files_[*item.file].role)) item.file.reset();
      }
      const int index = static_cast<int>(items.size());
      items.push_back(std::move(item));
      for (std::size_t c = node->ChildCount(); c-- > 0;) stack.push_back({node->Child(c), index});
    }
    // A node stays when it opens a page or holds one that stays; children
    // come after their parent, so one pass from the end settles them.
    std::vector<bool> keep(items.size(), false);
    for (std::size_t i = items.size(); i-- > 0;) {
      if (items[i].file) keep[i] = true;
      if (keep[i] && items[i].parent >= 0) keep[static_cast<std::size_t>(items[i].parent)] = true;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& item = items[i];
      if (!keep[i]) {
        report_.left_out_nodes.push_back(item.caption);
        continue;
      }
      nav_items_.push_back({item.level, item.caption, item.file, item.fragment});
      if (!item.file) continue;
      BookFile& f = files_[*item.file];
      if (f.caption.empty()) f.caption = item.caption;
      if (!f.in_contents) {
        f.in_contents = true;
        spine_.push_back(*item.file);
      }
    }
  }

  xhtml::LinkTarget Rewrite(const BookFile& from, std::string_view value, bool embedded) {
    using Kind = xhtml::LinkTarget::Kind;
    const std::string link = [&] {
      std::size_t b = 0, e = value.size();
      while (b < e && std::isspace(static_cast<unsigned char>(value[b]))) ++b;
      while (e > b && std::isspace(static_cast<unsigned char>(value[e - 1]))) --e;
      return std::string(value.substr(b, e - b));
    }();
    // Pictures and fonts given inline belong to the page.
    if (link.size() > 5 && (link.compare(0, 5, "data:") == 0 || link.compare(0, 5, "DATA:") == 0))
      return {Kind::kKeep, {}};
    if (HasScheme(link)) {
      // Readers show nothing embedded from the web; links out stay, as URIs,
      // unless they name no host a reader could reach (a placeholder such
      // as "http://<server>/").
      if (embedded || !HasReachableHost(link)) return {Kind::kDrop, {}};
      return {Kind::kRewrite, xhtml::ValidUri(link)};
    }
    if (link.empty()) return {Kind::kKeep, {}};
    if (link[0] == '#') {
      const std::string id = xhtml::SafeId(html::PercentDecoded(link.substr(1)));
      if (from.ids.count(id)) return {Kind::kRewrite, "#" + id};
      return {Kind::kRewrite, html::RelativeHref(from.name, from.name)};
    }
    std::string fragment;
    const auto target = FileOf(FolderOf(from.relative), link, &fragment);
    if (!target) {
      std::lock_guard lock(report_mutex_);
      report_.removed_links.push_back(from.relative + " -> " + link);
      return {Kind::kDrop, {}};
    }
    const BookFile& t = files_[*target];
    // A file no reading system opens cannot be a link's target.
    if (t.role == FileRole::kForeign) {
      std::lock_guard lock(report_mutex_);
      report_.removed_links.push_back(from.relative + " -> " + link);
      return {Kind::kDrop, {}};
    }
    // A link may only lead to a content document; a picture or style sheet
    // it opened (a scaled figure's full size) stays where the page shows it.
    if (!embedded && t.role != FileRole::kPage && t.role != FileRole::kText) return {Kind::kDrop, {}};
    std::string href = html::RelativeHref(from.name, t.name);
    if (!fragment.empty() && t.role == FileRole::kPage) {
      const std::string id = xhtml::SafeId(fragment);
      if (t.ids.count(id)) href += "#" + id;
    }
    return {Kind::kRewrite, href};
  }

  void Convert(BookFile& f, int level) {
    std::string content;
    switch (f.role) {
      case FileRole::kPage: {
        const std::string bytes = Read(f);
        xhtml::PageInput input;
        input.bytes = bytes;
        input.title = f.caption.empty() ? StemOf(f.relative) : f.caption;
        input.rewrite = [&](std::string_view value, bool embedded) { return Rewrite(f, value, embedded); };
        input.ids = &f.ids;
        xhtml::PageOutput page = xhtml::ConvertPage(input);
        if (!page.parsed) {
          std::lock_guard lock(report_mutex_);
          report_.unparsed_pages.push_back(f.relative);
        }
        f.scripted = page.scripted;
        f.language = page.language;
        content = std::move(page.document);
        break;
      }
      case FileRole::kText:
        content = xhtml::WrapText(Utf8Text(Read(f)), f.caption.empty() ? StemOf(f.relative) : f.caption, "");
        break;
      case FileRole::kConverted: {
        const std::string bytes = Read(f);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const Bytes png = EncodePng(DecodeBmp({data, bytes.size()}));
        content.assign(png.begin(), png.end());
        break;
      }
      default:
        content = Read(f);
        if (epub::MediaTypeOf(f.name) == "image/svg+xml") content = xhtml::RepairedSvg(content);
        // Pictures and fonts of a style sheet are links too.
        if (epub::MediaTypeOf(f.name) == "text/css")
          content = xhtml::EpubCss(
              xhtml::RewrittenCss(content,
                                  [&](std::string_view value) {
                                    // "#id" names an element of the page that uses the sheet.
                                    if (!value.empty() && value[0] == '#') return xhtml::LinkTarget{};
                                    return Rewrite(f, value, true);
                                  }),
              false);
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
    const bool packed = f.role == FileRole::kPicture || f.role == FileRole::kConverted;
    f.entry = PrepareZipEntry({data, content.size()}, packed ? std::min(level, 6) : level);
  }

  // The container's own documents: the package, the navigation document, the
  // NCX and the cover.
  void WritePackage(ZipWriter& zip, int level, std::int64_t modified) {
    const TProjectSettings& s = project_.settings;
    epub::Metadata m;
    m.title = RecordToUtf8(s.Title);
    m.identifier = BookIdentifier(m.title, files_);
    m.modified = IsoTime(modified);
    m.language = options_.language;
    if (m.language.empty()) {
      // The home page's language, else the first page's.
      const std::string home = RelativeHome();
      const auto it = home.empty() ? by_key_.end() : by_key_.find(LowerKey(home));
      if (it != by_key_.end()) m.language = files_[it->second].language;
      else if (!spine_.empty()) m.language = files_[spine_.front()].language;
    }
    if (m.language.empty()) m.language = "en";
    if (s.Product != kProductName) m.creator = RecordToUtf8(s.Product);
    if (s.Copyright != kMakerNotice) m.publisher = RecordToUtf8(s.Copyright);

    std::vector<epub::ManifestItem> manifest{{"nav", epub::kNavHref, "application/xhtml+xml", "nav"},
                                             {"ncx", epub::kNcxHref, "application/x-dtbncx+xml", ""}};
    std::vector<epub::SpineItem> spine;
    std::vector<std::pair<std::string, ZipEntryData>> extra;  // cover page and picture

    std::string cover_href;
    if (options_.cover_picture) {
      BookFile cover;
      cover.full_path = *options_.cover_picture;
      cover.role = epub::RoleOf(cover.full_path);
      if (cover.role != FileRole::kPicture && cover.role != FileRole::kConverted)
        throw Error("The cover " + cover.full_path + " is not a JPEG, PNG, GIF or bitmap picture");
      std::string bytes = Read(cover);
      if (cover.role == FileRole::kConverted) {
        const Bytes png = EncodePng(DecodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
        bytes.assign(png.begin(), png.end());
      }
      const std::string ext = cover.role == FileRole::kConverted ? "png" : epub::MediaTypeOf(cover.full_path).substr(6);
      const std::string picture = "cover-image." + (ext == "jpeg" ? std::string("jpg") : ext == "svg+xml" ? "svg" : ext);
      const std::string page = "cover.xhtml";
      manifest.push_back({"cover-image", picture, epub::MediaTypeOf(picture), "cover-image"});
      manifest.push_back({"cover", page, "application/xhtml+xml", ""});
      spine.push_back({"cover", true});
      const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + xhtml::Escaped(m.language, true) +
                              "\" xml:lang=\"" + xhtml::Escaped(m.language, true) + "\">\n<head>\n<title>" +
                              xhtml::Escaped(m.title) + "</title>\n</head>\n<body>\n<div style=\"text-align: center\">"
                              "<img src=\"" + picture + "\" alt=\"" + xhtml::Escaped(m.title, true) +
                              "\" style=\"max-width: 100%; max-height: 100%\"/></div>\n</body>\n</html>\n";
      extra.emplace_back(picture, PrepareZipEntry({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 6));
      extra.emplace_back(page, PrepareZipEntry({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()}, level));
      cover_href = page;
    }

    for (const BookFile& f : files_) {
      std::string properties = f.scripted ? "scripted" : "";
      manifest.push_back({f.item_id, f.name, epub::MediaTypeOf(f.name), properties});
      if (IsContentDocument(f.role)) ++report_.pages;
      else ++report_.other_files;
    }
    for (std::size_t i : spine_) spine.push_back({files_[i].item_id, true});
    for (const BookFile& f : files_)
      if (IsContentDocument(f.role) && !f.in_contents) spine.push_back({f.item_id, false});
    if (spine.empty()) throw Error("No pages to export: the book has no HTML or text page");

    std::vector<epub::NavEntry> nav;
    for (const NavItem& item : nav_items_) {
      std::string href;
      if (item.file) {
        const BookFile& t = files_[*item.file];
        href = t.name;
        const std::string id = xhtml::SafeId(item.fragment);
        if (!item.fragment.empty() && t.ids.count(id)) href += "#" + id;
      }
      nav.push_back({item.level, item.caption, href});
    }
    std::string start_href;
    for (const epub::SpineItem& item : spine)
      for (const BookFile& f : files_)
        if (start_href.empty() && f.item_id == item.idref) start_href = f.name;
    if (cover_href.empty() && !spine_.empty()) cover_href = files_[spine_.front()].name;

    const auto text_entry = [level](const std::string& text) {
      return PrepareZipEntry({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, level);
    };
    zip.Add("META-INF/container.xml", text_entry(epub::ContainerXml()));
    zip.Add(epub::kPackagePath, text_entry(epub::PackageDocument(m, manifest, spine)));
    zip.Add(std::string(kContentFolder) + epub::kNavHref, text_entry(epub::NavDocument(m, nav, cover_href, start_href)));
    zip.Add(std::string(kContentFolder) + epub::kNcxHref, text_entry(epub::NcxDocument(m, nav)));
    for (const auto& [name, entry] : extra) zip.Add(std::string(kContentFolder) + name, entry);
  }

  // The home page as a path relative to the source folder; empty when it
  // lies elsewhere.
  std::string RelativeHome() const {
    const std::string& home = project_.settings.Homepage;
    const std::string& folder = project_.settings.FilePath;
    if (folder.empty() || home.size() <= folder.size() || home.compare(0, folder.size(), folder) != 0) return {};
    return home.substr(folder.size());
  }

  struct NavItem {
    int level;
    std::string caption;
    std::optional<std::size_t> file;
    std::string fragment;
  };

  const Project& project_;
  const EpubExportOptions& options_;
  std::vector<BookFile> files_;
  std::map<std::string, std::size_t> by_key_;
  std::vector<std::size_t> spine_;  // files in contents order
  std::vector<NavItem> nav_items_;
  EpubExportReport report_;
  std::mutex report_mutex_;
  std::mutex progress_mutex_;
  std::atomic<std::size_t> done_{0};
  std::size_t total_ = 0;
};

}  // namespace

EpubExportReport ExportEpub(const Project& project, const EpubExportOptions& options) {
  return Exporter(project, options).Run();
}

}  // namespace bookloom
