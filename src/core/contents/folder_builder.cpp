#include "core/contents/folder_builder.h"

#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/page_charset.h"
#include "core/platform/parallel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

// Reads a file line by line; lines end at CR LF, CR or LF. Plain file
// descriptors rather than stdio, whose open and close take a process-wide
// lock: titles are read on many threads at once.
class LineReader {
 public:
  explicit LineReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~LineReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  // The first bytes of the file (up to 1,024), where a page declares its
  // charset; complete once the first line has been read.
  const std::string& Head() const { return head_; }

  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    while (true) {
      if (pos_ == size_ && !Fill()) return any;
      any = true;
      // The run of the line held in the buffer, taken at once.
      const char* from = buffer_ + pos_;
      const std::size_t left = size_ - pos_;
      const void* lf = std::memchr(from, '\n', left);
      const void* cr = std::memchr(from, '\r', lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : left);
      const char* stop = cr ? static_cast<const char*>(cr) : lf ? static_cast<const char*>(lf) : from + left;
      const std::size_t end = pos_ + static_cast<std::size_t>(stop - from);
      line.append(buffer_ + pos_, end - pos_);
      pos_ = end;
      if (pos_ == size_) continue;
      if (buffer_[pos_++] == '\r') {
        if (pos_ == size_) Fill();
        if (pos_ < size_ && buffer_[pos_] == '\n') ++pos_;
      }
      return true;
    }
  }

 private:
  bool Fill() {
    pos_ = 0;
    ssize_t n = -1;
    while (fd_ >= 0 && (n = ::read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
    }
    size_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (head_.size() < kHeadSize) head_.append(buffer_, std::min(size_, kHeadSize - head_.size()));
    return size_ > 0;
  }

  int fd_ = -1;
  static constexpr std::size_t kHeadSize = 1024;
  char buffer_[65536];
  std::string head_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
};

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
    if (QualifiesAsPage(rec.name, options.filter) && (rec.attr & kFaArchive) != 0) {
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
    own.Take(dir);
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

// A title's bytes in the encoding of the records: decoded by the page's byte
// order mark or declared charset, else as UTF-8 when they are valid UTF-8,
// else by the record code page (or windows-1252 when records are UTF-8);
// characters the record encoding cannot hold become "?".
std::string TitleInRecordEncoding(const std::string& head, const std::string& raw) {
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
  if (page == record && (page != kUtf8CodePage || IsValidUtf8(raw))) return raw;
  return EncodeFromUtf8Lossy(DecodeToUtf8(raw, page), record);
}

}  // namespace

namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Leaves out the tags of a title ("<b>", "</i>", "<!-- -->"); a "<" that
// opens no tag stays.
std::string WithoutTags(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool opens_tag = c == '<' && (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!');
    const std::size_t close = opens_tag ? text.find('>', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += c;
    } else {
      out += ' ';  // a tag between two words still parts them
      i = close;
    }
  }
  return out;
}

// Runs of white space become one space; none is left at either end.
std::string CollapsedSpaces(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (IsHtmlSpace(c)) {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

}  // namespace

namespace {

char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where tag (in lower case, starting with "<") next occurs in text from
// from on, ASCII letter case ignored; npos when it does not. Pages are
// searched in place: a lower-cased copy of each line would cost a page's
// length for every page of the book.
std::size_t FindTag(std::string_view text, std::string_view tag, std::size_t from) {
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, tag.front(), text.size() - from);
    if (found == nullptr) return std::string_view::npos;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text.size() - at < tag.size()) return std::string_view::npos;
    std::size_t k = 1;
    while (k < tag.size() && AsciiLowerChar(text[at + k]) == tag[k]) ++k;
    if (k == tag.size()) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool ReadPageTitle(const std::string& file_name, std::string& title) {
  static constexpr std::string_view kOpen = "<title>";
  static constexpr std::string_view kClose = "</title>";
  LineReader reader(file_name);
  if (!reader.IsOpen()) return false;
  std::string line;
  std::size_t open = std::string::npos;
  while (open == std::string::npos) {
    if (!reader.Next(line)) return false;
    open = FindTag(line, kOpen, 0);
  }
  std::string text = line.substr(open + kOpen.size());
  std::size_t searched = 0;
  std::size_t close;
  while ((close = FindTag(text, kClose, searched)) == std::string::npos) {
    if (!reader.Next(line)) return false;
    // Only the joint and the new line can hold the closing tag now.
    searched = text.size() >= kClose.size() ? text.size() - kClose.size() + 1 : 0;
    // A line break is white space between the words of a title.
    text += '\n';
    text += line;
  }
  text.resize(close);
  text = TitleInRecordEncoding(reader.Head(), WithoutTags(text));
  DecodeEntities(text);
  // A string of the title's own size: text grew to hold the rest of the line
  // the title starts on (a whole page when it is one line), and thousands of
  // captions would keep that much each.
  title = CollapsedSpaces(text);
  title.shrink_to_fit();
  return true;
}

namespace {

struct NamedReference {
  std::string_view name;
  std::string_view utf8;
  bool legacy;  // also recognised without the closing semicolon
};

constexpr NamedReference kNamedReferences[] = {
#include "core/contents/html_entities.inc"
};

const NamedReference* FindReference(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                                   [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return it != std::end(kNamedReferences) && it->name == name ? it : nullptr;
}

// What a browser shows for a numeric reference: the code points 80 to 9F
// taken as windows-1252, and the replacement character for nothing, a
// surrogate or a number past Unicode.
char32_t ReferencedCodePoint(unsigned long value) {
  static constexpr char16_t kWindows1252[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
  return static_cast<char32_t>(value);
}

// The reference that starts at text[at] (an "&"): its UTF-8 text and its
// length; a length of 0 when it is no reference.
std::pair<std::string, std::size_t> ReferenceAt(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    unsigned long value = 0;
    for (; i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                   : std::isdigit(static_cast<unsigned char>(text[i])));
         ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      const auto digit = static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
      // Held at a number past Unicode, so that long runs cannot overflow.
      value = std::min<unsigned long>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (i == digits) return {{}, 0};
    if (i < text.size() && text[i] == ';') ++i;
    std::string utf8;
    AppendUtf8(utf8, ReferencedCodePoint(value));
    return {utf8, i - at};
  }
  std::size_t end = i;
  while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
  const std::string_view name = text.substr(i, end - i);
  if (end < text.size() && text[end] == ';')
    if (const NamedReference* r = FindReference(name)) return {std::string(r->utf8), end + 1 - at};
  // Without the semicolon only the old names count, the longest that fits.
  for (std::size_t length = name.size(); length > 0; --length) {
    const NamedReference* r = FindReference(name.substr(0, length));
    if (r && r->legacy) return {std::string(r->utf8), 1 + length};
  }
  return {{}, 0};
}

}  // namespace

void DecodeEntities(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  const int record = RecordCodePage();
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      auto [utf8, length] = ReferenceAt(text, i);
      if (length != 0) {
        // A no-break space is an ordinary space in a caption.
        if (utf8 == "\xC2\xA0") utf8 = " ";
        out += record == kUtf8CodePage ? utf8 : EncodeFromUtf8Lossy(utf8, record);
        i += length;
        continue;
      }
    }
    out += text[i++];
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
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

}  // namespace bookloom
