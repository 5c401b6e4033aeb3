#include "core/import/book_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <system_error>

#include "core/archive/lum_zip.h"
#include "core/html/book_links.h"
#include "core/import/book_archive.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/shell/folder_project.h"

namespace bookloom {

namespace {

namespace fs = std::filesystem;
using import::BookArchive;
using import::Lower;
using import::TocEntry;

ImportReport::Kind KindOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("Cannot open file " + path);
  char magic[4] = {};
  in.read(magic, 4);
  if (in.gcount() == 4 && std::string_view(magic, 4) == "PK\x03\x04") return ImportReport::Kind::kEpub;
  if (in.gcount() == 4 && std::string_view(magic, 4) == "ITSF") return ImportReport::Kind::kChm;
  if (in.gcount() == 0) throw Error(path + " is empty");
  throw Error(path + " is neither an EPUB book nor a compiled help file (.chm)");
}

// The longest start of text of at most limit bytes that ends on a whole
// UTF-8 character.
std::string CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// Names the eBook's archive and file lists can hold: no backslash or line
// break, no leading dot (hidden files are left out of books), at most 255
// bytes; and none that differs from another only in letter case, which the
// folder could not hold on a case-blind disk.
std::vector<std::string> ArchiveNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::set<std::string> taken;
  for (const std::string& name : names) {
    std::string fixed;
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      std::string segment = name.substr(start, end - start);
      for (char& c : segment)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
      if (!segment.empty() && segment[0] == '.') segment[0] = '_';
      fixed += (fixed.empty() ? "" : "/") + segment;
      start = end + 1;
    }
    const auto with_suffix = [&](const std::string& base, const std::string& suffix) {
      const std::size_t slash = base.rfind('/');
      const std::size_t dot = base.rfind('.');
      const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
      std::string stem = has_ext ? base.substr(0, dot) : base;
      const std::string ext = has_ext ? base.substr(dot) : std::string();
      const std::size_t folder = slash == std::string::npos ? 0 : slash + 1;
      const std::size_t room = kMaxMemberNameLength - ext.size() - suffix.size();
      if (stem.size() > room) stem = stem.substr(0, folder) + CutUtf8(std::string_view(stem).substr(folder), room - folder);
      return stem + suffix + ext;
    };
    std::string candidate = fixed.size() > kMaxMemberNameLength ? with_suffix(fixed, "~1") : fixed;
    for (int n = 2; !taken.insert(Lower(candidate)).second; ++n) candidate = with_suffix(fixed, "~" + std::to_string(n));
    out.push_back(candidate);
  }
  return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string PercentSpaces(std::string_view s) {
  std::string out;
  for (char c : s) out += c == ' ' ? std::string("%20") : std::string(1, c);
  return out;
}

bool IsPage(std::string_view name) {
  const std::string lower = Lower(name);
  return lower.ends_with(".htm") || lower.ends_with(".html") || lower.ends_with(".xhtml") || lower.ends_with(".hhc") ||
         lower.ends_with(".hhk") || lower.ends_with(".css");
}

// Keywords as a meta element any ASCII-compatible page can hold: characters
// beyond ASCII as references, the separators of keywords out of each one.
std::string KeywordsMeta(const std::vector<std::string>& words) {
  std::string content;
  for (const std::string& word : words) {
    std::string w;
    for (std::size_t i = 0; i < word.size();) {
      char32_t c = 0;
      const std::size_t n = ReadUtf8(word, i, c);
      i += n ? n : 1;
      if (c == ',' || c == ';') w += ' ';
      else if (c == '&') w += "&amp;";
      else if (c == '<') w += "&lt;";
      else if (c == '"') w += "&quot;";
      else if (c < 0x80) w += static_cast<char>(c);
      else w += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
    content += (content.empty() ? "" : ", ") + w;
  }
  return "<meta name=\"keywords\" content=\"" + content + "\">";
}

void InsertIntoHead(std::string& page, const std::string& element) {
  const std::string lower = Lower(page.substr(0, std::min<std::size_t>(page.size(), 1 << 16)));
  std::size_t at = lower.find("<head");
  if (at != std::string::npos) at = lower.find('>', at);
  if (at != std::string::npos) page.insert(at + 1, "\n" + element);
  else page.insert(0, element + "\n");
}

fs::path StagingFolder(const fs::path& folder) {
  std::random_device random;
  const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = parent / ("." + folder.filename().string() + ".import-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) return candidate;
    if (ec) throw Error("Cannot create folder " + candidate.string() + ": " + ec.message());
  }
  throw Error("Cannot create a folder beside " + folder.string());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Error("Cannot create file " + path.string());
}

}  // namespace

ImportReport ImportBook(const std::string& book_path, const std::string& folder_path, std::string_view tool_folder,
                        Project& project) {
  ImportReport report;
  report.kind = KindOf(book_path);
  const fs::path folder = fs::absolute(fs::path(folder_path)).lexically_normal();
  std::error_code ec;
  const bool exists = fs::exists(folder, ec);
  if (exists && !fs::is_directory(folder, ec)) throw Error(folder.string() + " is a file; import into a new or empty folder");
  if (exists && !fs::is_empty(folder, ec)) throw Error(folder.string() + " is not empty; import into a new or empty folder");

  std::unique_ptr<BookArchive> book =
      report.kind == ImportReport::Kind::kEpub ? import::OpenEpub(book_path) : import::OpenChm(book_path);
  const std::vector<std::string>& names = book->Names();
  const std::vector<std::string> fixed = ArchiveNames(names);
  std::map<std::string, std::string> renamed;  // old -> new, for the links
  std::map<std::string, std::string> by_name;   // old -> new
  std::map<std::string, std::string> by_lower;  // lower old -> new of the first such name
  for (std::size_t i = 0; i < names.size(); ++i) {
    by_name[names[i]] = fixed[i];
    by_lower.emplace(Lower(names[i]), fixed[i]);
    if (names[i] != fixed[i]) {
      renamed[names[i]] = fixed[i];
      report.renamed.push_back(names[i] + " -> " + fixed[i]);
    }
  }
  std::map<std::string, std::vector<std::string>> keywords;  // lower old page -> words
  for (const auto& [page, words] : book->keywords) keywords[Lower(page)] = words;

  // Everything goes into a folder beside the target first, which becomes the
  // target only when the whole book is there.
  const fs::path staging = StagingFolder(folder);
  try {
    for (std::size_t i = 0; i < names.size(); ++i) {
      Bytes bytes = book->Read(i);
      const bool page = IsPage(names[i]);
      const auto words = keywords.find(Lower(names[i]));
      if (page && (!renamed.empty() || words != keywords.end())) {
        std::string text(bytes.begin(), bytes.end());
        const std::string old_folder = import::FolderOf(names[i]), new_folder = import::FolderOf(fixed[i]);
        for (const auto& [from, to] : renamed) {
          const std::string old_ref = html::RelativeHref(old_folder, from), new_ref = html::RelativeHref(new_folder, to);
          for (const std::string& ref : {old_ref, PercentSpaces(old_ref)})
            for (const char* quote : {"\"", "'"})
              for (const char* end : {"\"", "'", "#"}) ReplaceAll(text, quote + ref + end, quote + new_ref + end);
        }
        if (words != keywords.end() && !Lower(names[i]).ends_with(".css")) {
          InsertIntoHead(text, KeywordsMeta(words->second));
          report.keywords += words->second.size();
        }
        bytes.assign(text.begin(), text.end());
      }
      WriteFile(staging / fs::path(fixed[i]), bytes);
      ++report.files;
    }
    if (exists) fs::remove(folder);
    fs::rename(staging, folder);
  } catch (...) {
    fs::remove_all(staging, ec);
    throw;
  }
  report.left_out = book->left_out;

  // The project: the unpacked folder as its source, with the book's own
  // contents, title and home page.
  FolderProjectOptions options;
  options.source_folder = folder.string();
  NewProjectFromFolder(project, options, tool_folder, nullptr);
  const auto archive_link = [&](const std::string& link) -> std::string {
    if (link.empty()) return {};
    const std::size_t hash = link.find('#');
    const std::string file = link.substr(0, hash);
    // The name as written, else (as help viewers find pages) without regard to case.
    auto it = by_name.find(file);
    if (it == by_name.end()) it = by_lower.find(Lower(file));
    const bool found = it != by_name.end() && it != by_lower.end();
    std::string out = (found ? it->second : file) + (hash == std::string::npos ? "" : link.substr(hash));
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
  };
  if (!book->toc.empty()) {
    project.contents.Clear();
    std::vector<ContentsNode*> parents;  // the last node of each level
    for (const TocEntry& entry : book->toc) {
      const int level = std::min<int>(entry.level, static_cast<int>(parents.size()));
      parents.resize(static_cast<std::size_t>(level));
      ContentsNode* parent = parents.empty() ? nullptr : parents.back();
      std::string caption = entry.caption.empty() ? entry.link : entry.caption;
      ContentsNode* node = project.contents.Add(parent, parent ? AttachMode::kAddChild : AttachMode::kAdd,
                                                Utf8ToRecord(caption), Utf8ToRecord(archive_link(entry.link)));
      node->SetImage(entry.link.empty() ? kFolderImage : kPageImage);
      if (parent && parent->ImageIndex() >= kPageImage) parent->SetImage(kFolderImage);
      parents.push_back(node);
    }
  }
  if (!book->title.empty()) project.settings.Title = Utf8ToRecord(book->title);
  if (!book->home.empty())
    if (const auto home = SourcePage(project, Utf8ToRecord(archive_link(book->home))))
      project.settings.Homepage = project.settings.Default = *home;
  return report;
}

}  // namespace bookloom
