#include "core/contents/folder_builder.h"

#include "core/html/html_text.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_status.h"
#include "core/platform/page_charset.h"
#include "core/platform/parallel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <future>
#include <unordered_map>
#include <vector>

#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/sources/directory_reader.h"
#include "core/sources/file_helpers.h"

namespace bookloom {

namespace {

// Hidden and system entries are left out.
constexpr std::int32_t kBuildAttributes = kFaReadOnly | kFaDirectory | kFaVolumeId | kFaArchive;

// A page node whose caption is read from its page once the tree is built.
struct PendingCaption {
  ContentsNode* node;
  std::string path;
};

// Fills parent from dir, whose identity on disk is id.
bool Build(ContentsTree& tree, const std::string& dir, const FolderId& id, ContentsNode* parent,
           const BuildOptions& options, std::vector<FolderId>& inside, std::vector<PendingCaption>& captions) {
  if (std::find(inside.begin(), inside.end(), id) != inside.end()) return false;
  inside.push_back(id);

  const std::string separator = !dir.empty() && dir.back() == kNativeSeparator ? "" : std::string(1, kNativeSeparator);
  bool added = false;
  DirectoryReader reader;
  reader.Open(dir, kBuildAttributes, options.folders);
  std::vector<SearchRec> entries;
  for (SearchRec rec; reader.Next(rec);) entries.push_back(std::move(rec));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SearchRec& a, const SearchRec& b) { return NaturalNameLess(a.name, b.name); });
  for (const SearchRec& rec : entries) {
    // A name with a line break cannot be written as one line of the
    // contents record (as caption or in a link), and one with a backslash
    // would split in a stored path; both are passed over, as the source
    // list leaves them out.
    if (HasLineBreak(rec.name) || rec.name.find('\\') != std::string::npos) continue;
    // The reader looked the entry up following links, as FileExists and
    // DirectoryExists would: its attributes tell a regular file (archive
    // bit) and a folder, and its device and inode are the folder's identity.
    const std::string full = dir + separator + rec.name;
    // A page that cannot be read is left out, as the source list leaves it.
    if (QualifiesAsPage(rec.name, options.filter) && (rec.attr & kFaArchive) != 0 && rec.readable) {
      std::string link = RelativeDir(options.source_folder, full);
      if (HasLineBreak(link)) continue;
      ContentsNode* page = tree.Add(parent, AttachMode::kAddChild, NameWithoutExt(full), link);
      page->SetImage(kPageImage);
      if (options.caption == CaptionChoice::kReadHtmlTitle) captions.push_back({page, full});
      added = true;
    } else if (rec.name != "." && rec.name != ".." && rec.IsDirectory()) {
      ContentsNode* folder = tree.Add(parent, AttachMode::kAddChild, rec.name);
      if (Build(tree, full, FolderId{rec.device, rec.inode}, folder, options, inside, captions)) {
        folder->SetImage(kFolderImage);
        added = true;
      } else {
        tree.Delete(folder);
      }
    }
  }
  inside.pop_back();
  return added;
}

}  // namespace

bool NaturalNameLess(std::string_view a, std::string_view b) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Runs of digits compare by value: without leading zeros, the shorter
      // run is the smaller number.
      std::size_t ei = i, ej = j;
      while (ei < a.size() && is_digit(a[ei])) ++ei;
      while (ej < b.size() && is_digit(b[ej])) ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      const std::string_view na = a.substr(si, ei - si), nb = b.substr(sj, ej - sj);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    std::size_t ei = i, ej = j;
    while (ei < a.size() && !is_digit(a[ei])) ++ei;
    while (ej < b.size() && !is_digit(b[ej])) ++ej;
    const std::string_view sa = a.substr(i, ei - i), sb = b.substr(j, ej - j);
    if (IsAsciiText(sa) && IsAsciiText(sb)) {
      // The same order as below, without upper-cased copies: the sort of
      // every folder of a book runs through here.
      const std::size_t common = std::min(sa.size(), sb.size());
      for (std::size_t k = 0; k < common; ++k) {
        const char ca = AsciiUpperChar(sa[k]), cb = AsciiUpperChar(sb[k]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
      }
      if (sa.size() != sb.size()) return sa.size() < sb.size();
      i = ei;
      j = ej;
      continue;
    }
    const std::string ta = UpperName(sa), tb = UpperName(sb);
    if (ta != tb) {
      // Compare only as far as the shorter text reaches, so "a1" and "ab"
      // part at the digit rather than at the text's end.
      const std::size_t common = std::min(ta.size(), tb.size());
      const int c = ta.compare(0, common, tb, 0, common);
      if (c != 0) return c < 0;
      if (ta.size() != tb.size()) {
        // The shorter text is followed by digits or ends; both come first.
        return ta.size() < tb.size();
      }
    }
    i = ei;
    j = ej;
  }
  if ((i < a.size()) != (j < b.size())) return i >= a.size();
  // Names equal but for case or leading zeros keep a fixed order.
  return a < b;
}

bool QualifiesAsPage(std::string_view name, std::string_view filter) {
  const std::string extension = ExtensionOf(name);
  if (IsAsciiText(filter) && IsAsciiText(extension)) {
    // Asked of every file of a book: compared in place.
    if (filter.find("*.*") != std::string_view::npos) return true;
    if (extension.empty()) return false;
    for (std::size_t at = 1; at + extension.size() <= filter.size(); ++at) {
      std::size_t k = 0;
      while (k < extension.size() && AsciiUpperChar(filter[at + k]) == AsciiUpperChar(extension[k])) ++k;
      if (k == extension.size()) return true;
    }
    return false;
  }
  const std::string upper_filter = UpperName(filter);
  if (upper_filter.find("*.*") != std::string::npos) return true;
  const std::string upper_extension = UpperName(extension);
  return !upper_extension.empty() && upper_filter.find(upper_extension, 1) != std::string::npos;
}

std::string PageCaption(const std::string& path, CaptionChoice choice) {
  const std::string extension = AsciiUpper(ExtensionOf(path));
  std::string title;
  if (choice == CaptionChoice::kReadHtmlTitle && !extension.empty() &&
      std::string_view(".HTML").find(extension) != std::string_view::npos && ReadPageTitle(path, title) &&
      !title.empty())
    return title;
  return NameWithoutExt(path);
}

namespace {

// Captions by the full path of their page, as the walk spells it.
using CaptionsByPath = std::unordered_map<std::string, std::string>;

// The captions of the pages below dir that folders holds, read on all cores:
// the files the walk will make pages of, found without walking.
CaptionsByPath ReadCaptionsAhead(const FolderSnapshot& folders, const std::string& dir, const BuildOptions& options) {
  std::string root = dir;
  while (root.size() > 1 && root.back() == kNativeSeparator) root.pop_back();
  const std::string below = WithTrailingSeparator(root);
  std::vector<std::string> paths;
  for (const auto& [folder, listing] : folders.Folders()) {
    if (folder != root && folder.rfind(below, 0) != 0) continue;
    const std::string prefix = WithTrailingSeparator(folder);
    for (const SearchRec& rec : listing.entries) {
      if ((rec.attr & kFaArchive) == 0 || (rec.attr & (kFaHidden | kFaSysFile)) != 0) continue;
      if (HasLineBreak(rec.name) || rec.name.find('\\') != std::string::npos) continue;
      if (QualifiesAsPage(rec.name, options.filter)) paths.push_back(prefix + rec.name);
    }
  }
  std::vector<std::string> captions(paths.size());
  ParallelForOpeningFiles(paths.size(), UsableCores(),
                          [&](std::size_t i) { captions[i] = PageCaption(paths[i], options.caption); });
  CaptionsByPath by_path;
  by_path.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) by_path.emplace(std::move(paths[i]), std::move(captions[i]));
  return by_path;
}

}  // namespace

bool BuildFromFolder(ContentsTree& tree, const std::string& dir, ContentsNode* parent, const BuildOptions& options) {
  std::vector<FolderId> inside;
  std::vector<PendingCaption> captions;
  FolderId id;
  if (!FolderIdOf(dir, id)) return false;
  FolderSnapshot own;
  BuildOptions with_folders = options;
  if (options.folders == nullptr) {
    // Patterns and links are judged against the source folder when dir lies
    // inside it (a folder dragged from the source tree), else against dir.
    const std::string& source = options.source_folder;
    const bool below_source = !source.empty() && dir.size() >= source.size() && dir.compare(0, source.size(), source) == 0;
    own.Take(dir, {}, {}, FolderRules{below_source ? source : dir, options.exclude});
    with_folders.folders = &own;
  }
  // The titles are read while the tree is built: reading them is waiting on
  // the file system, building it is work for one core.
  std::future<CaptionsByPath> ahead;
  if (options.caption == CaptionChoice::kReadHtmlTitle) {
    ahead = std::async(std::launch::async,
                       [&folders = *with_folders.folders, &dir, &options] { return ReadCaptionsAhead(folders, dir, options); });
  }
  const bool added = Build(tree, dir, id, parent, with_folders, inside, captions);
  const CaptionsByPath read = ahead.valid() ? ahead.get() : CaptionsByPath{};
  // Page nodes are never removed again once added, so every pending node is
  // still in the tree: each takes its caption, read ahead or (for a page the
  // snapshot did not hold) now, on all cores.
  ParallelFor(captions.size(), UsableCores(), [&](std::size_t i) {
    const auto it = read.find(captions[i].path);
    captions[i].node->SetCaption(it != read.end() ? it->second : PageCaption(captions[i].path, options.caption));
  });
  return added;
}

bool CreateWithFolders(ContentsTree& tree, std::string_view folder, const BuildOptions& options) {
  return BuildFromFolder(tree, std::string(folder), nullptr, options);
}

namespace {

// A title's bytes in UTF-8: decoded by the page's byte order mark or
// declared charset, else as UTF-8 when they are valid UTF-8, else by the
// record code page (or windows-1252 when records are UTF-8).
std::string TitleInUtf8(const std::string& head, const std::string& raw) {
  const int record = RecordCodePage();
  int page = 0;
  if (head.rfind("\xEF\xBB\xBF", 0) == 0) {
    page = kUtf8CodePage;
  } else if (const std::string label = DeclaredCharset(head); !label.empty()) {
    // A page read as single bytes cannot really be UTF-16; browsers take
    // such a declaration as UTF-8.
    if (const auto declared = CodepageForLabel(label)) page = (*declared == 1200 || *declared == 1201) ? kUtf8CodePage : *declared;
  }
  if (page == 0) page = IsValidUtf8(raw) ? kUtf8CodePage : (record != kUtf8CodePage ? record : 1252);
  if (page == kUtf8CodePage && IsValidUtf8(raw)) return raw;
  return DecodeToUtf8(raw, page);
}

}  // namespace

namespace {

// The bytes a title is read from: the start of the page, and more of it
// only while the title is still to come, so a large page is rarely read
// whole. Titles are read on many threads at once.
class PageStart {
 public:
  explicit PageStart(const std::string& path) : file_(path) {}
  bool IsOpen() const { return file_.IsOpen(); }
  bool Complete() const { return complete_; }
  const std::string& Bytes() const { return bytes_; }

  // Reads about as much again as has been read (at least 16 KiB); false
  // once the file is read whole.
  bool ReadMore() {
    if (complete_) return false;
    const std::size_t want = std::max<std::size_t>(bytes_.size(), 16384);
    const std::size_t had = bytes_.size();
    bytes_.resize(had + want);
    const std::size_t got = file_.Read(bytes_.data() + had, want);
    if (got < want) complete_ = true;
    bytes_.resize(had + got);
    return true;
  }

 private:
  SequentialFile file_;
  std::string bytes_;
  bool complete_ = false;
};

}  // namespace

bool ReadPageTitle(const std::string& file_name, std::string& title) {
  PageStart page(file_name);
  if (!page.IsOpen()) return false;
  html::TitleScan scan;
  while (page.ReadMore()) {
    scan = html::ScanTitle(page.Bytes(), page.Complete());
    if (scan.status != html::TitleScan::kUndecided) break;
  }
  if (scan.status != html::TitleScan::kFound) return false;
  // Converted to UTF-8 first, so that references and white space are read
  // as in the reader's search text, then written in the record encoding.
  const std::string head = page.Bytes().substr(0, 1024);
  const std::string text = html::TitleText(TitleInUtf8(head, scan.raw));
  const int record = RecordCodePage();
  title = record == kUtf8CodePage ? text : EncodeFromUtf8Lossy(text, record);
  return true;
}

void DecodeEntities(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  const int record = RecordCodePage();
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::string utf8;
    const std::size_t length = text[i] == '&' ? html::ReadReference(text, i, utf8) : 0;
    if (length == 0) {
      out += text[i++];
      continue;
    }
    // A no-break space is an ordinary space in a caption.
    if (utf8 == "\xC2\xA0") utf8 = " ";
    out += record == kUtf8CodePage ? utf8 : EncodeFromUtf8Lossy(utf8, record);
    i += length;
  }
  text = std::move(out);
}

bool ReplaceAllText(std::string& text, std::string_view from, std::string_view to, bool case_sensitive) {
  if (from.empty()) return false;
  const std::string haystack = case_sensitive ? std::string() : AsciiUpper(text);
  const std::string needle = case_sensitive ? std::string() : AsciiUpper(from);
  const std::string_view search_in = case_sensitive ? std::string_view(text) : std::string_view(haystack);
  const std::string_view search_for = case_sensitive ? from : std::string_view(needle);

  std::string out;
  std::size_t start = 0;
  bool found = false;
  for (std::size_t pos; (pos = search_in.find(search_for, start)) != std::string_view::npos;) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
    found = true;
  }
  if (!found) return false;
  out.append(text, start, std::string::npos);
  text = std::move(out);
  return true;
}

std::string NameWithoutExt(std::string_view path) {
  const std::string name = LocalFileNamePart(path);
  // A dot that begins the name starts no extension.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace bookloom
