#include "core/contents/folder_builder.h"

#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/page_charset.h"
#include "core/platform/parallel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
      const char c = buffer_[pos_++];
      if (c == '\n') return true;
      if (c == '\r') {
        if (pos_ == size_) Fill();
        if (pos_ < size_ && buffer_[pos_] == '\n') ++pos_;
        return true;
      }
      line += c;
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
  reader.Open(dir, kBuildAttributes);
  for (SearchRec rec; reader.Next(rec);) {
    // A name with a line break cannot be written as one line of the
    // contents record (as caption or in a link), so it is passed over.
    if (HasLineBreak(rec.name)) continue;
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

bool QualifiesAsPage(std::string_view name, std::string_view filter) {
  const std::string upper_filter = UpperName(filter);
  if (upper_filter.find("*.*") != std::string::npos) return true;
  const std::string extension = UpperName(ExtensionOf(name));
  return !extension.empty() && upper_filter.find(extension, 1) != std::string::npos;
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

bool BuildFromFolder(ContentsTree& tree, const std::string& dir, ContentsNode* parent, const BuildOptions& options) {
  std::vector<FolderId> inside;
  std::vector<PendingCaption> captions;
  FolderId id;
  if (!FolderIdOf(dir, id)) return false;
  const bool added = Build(tree, dir, id, parent, options, inside, captions);
  // Page nodes are never removed again once added, so every pending node is
  // still in the tree: the titles are read on all cores, each into its node.
  ParallelFor(captions.size(), UsableCores(), [&](std::size_t i) {
    captions[i].node->SetCaption(PageCaption(captions[i].path, options.caption));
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

bool ReadPageTitle(const std::string& file_name, std::string& title) {
  static constexpr std::string_view kOpen = "<title>";
  static constexpr std::string_view kClose = "</title>";
  LineReader reader(file_name);
  if (!reader.IsOpen()) return false;
  std::string line;
  std::size_t open = std::string::npos;
  while (open == std::string::npos) {
    if (!reader.Next(line)) return false;
    open = AsciiLower(line).find(kOpen);
  }
  std::string text = line.substr(open + kOpen.size());
  std::string lower = AsciiLower(text);
  std::size_t searched = 0;
  std::size_t close;
  while ((close = lower.find(kClose, searched)) == std::string::npos) {
    if (!reader.Next(line)) return false;
    // Only the joint and the new line can hold the closing tag now.
    searched = lower.size() >= kClose.size() ? lower.size() - kClose.size() + 1 : 0;
    text += line;
    lower += AsciiLower(line);
  }
  text.resize(close);
  text = TitleInRecordEncoding(reader.Head(), text);
  DecodeEntities(text);
  // text grew to hold the rest of the line the title starts on (a whole page
  // when it is one line); thousands of captions would keep that much each.
  text.shrink_to_fit();
  title = std::move(text);
  return true;
}

namespace {
// A curly quotation mark in the encoding of the records: the bytes A1 B0 and
// A1 B1 under code page 936, the UTF-8 character by default, a straight quote
// where the code page has none.
std::string QuotationMark(std::string_view utf8) {
  try {
    return EncodeFromUtf8(utf8, RecordCodePage());
  } catch (const Error&) {
    return "\"";
  }
}
}  // namespace

void DecodeEntities(std::string& text) {
  const std::string left = QuotationMark("\xE2\x80\x9C"), right = QuotationMark("\xE2\x80\x9D");
  const std::string_view entities[][2] = {
      {"&lt;", "<"},       {"&gt;", ">"},        {"&nbsp;", " "},
      {"&#8220;", left}, {"&#8221;", right}, {"&quot;", "\""},
  };
  for (const auto& entity : entities) ReplaceAllText(text, entity[0], entity[1], false);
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
