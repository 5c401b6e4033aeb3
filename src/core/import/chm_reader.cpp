// Compiled HTML help: the files of its directory (not the help file's own
// "#" and "$" records), its contents (.hhc) and index (.hhk) sitemaps, and
// from its "#SYSTEM" record the home page, the title and the language.
#include <chm_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/import/book_archive.h"
#include "core/import/book_import.h"
#include "core/import/sitemap.h"
#include "core/platform/error.h"

namespace bookloom::import {

namespace {

// The ANSI code page of a Windows language id, for the help file's texts.
int CodePageOfLcid(std::uint32_t lcid) {
  switch (lcid & 0x3FF) {
    case 0x04: return (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404) ? 950 : 936;  // Chinese
    case 0x11: return 932;   // Japanese
    case 0x12: return 949;   // Korean
    case 0x19: case 0x22: case 0x23: case 0x02: case 0x2F: return 1251;  // Cyrillic
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: case 0x1A: return 1250;  // Central European
    case 0x08: return 1253;  // Greek
    case 0x1F: return 1254;  // Turkish
    case 0x0D: return 1255;  // Hebrew
    case 0x01: return 1256;  // Arabic
    case 0x25: case 0x26: case 0x27: return 1257;  // Baltic
    case 0x2A: return 1258;  // Vietnamese
    case 0x1E: return 874;   // Thai
    default: return 1252;
  }
}

// A language tag for the common language ids.
std::string LanguageOfLcid(std::uint32_t lcid) {
  static const std::map<std::uint32_t, const char*> kTags = {
      {0x0409, "en-US"}, {0x0809, "en-GB"}, {0x0407, "de-DE"}, {0x040C, "fr-FR"}, {0x0410, "it-IT"},
      {0x0C0A, "es-ES"}, {0x0413, "nl-NL"}, {0x0416, "pt-BR"}, {0x0816, "pt-PT"}, {0x0419, "ru-RU"},
      {0x0415, "pl-PL"}, {0x0405, "cs-CZ"}, {0x040E, "hu-HU"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"},
      {0x0804, "zh-CN"}, {0x0404, "zh-TW"}, {0x041D, "sv-SE"}, {0x0406, "da-DK"}, {0x0414, "nb-NO"},
      {0x040B, "fi-FI"}, {0x041F, "tr-TR"}, {0x0408, "el-GR"}};
  const auto it = kTags.find(lcid);
  return it == kTags.end() ? std::string() : it->second;
}

class ChmArchive final : public BookArchive {
 public:
  explicit ChmArchive(const std::string& path) : path_(path) {
    chm_ = chm_open(path.c_str());
    if (!chm_) throw Error(path + " is damaged or not a compiled help file");
    chm_enumerate(chm_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, &ChmArchive::OnUnit, this);
    if (failure_) throw Error(*failure_);
    if (units_.empty()) throw Error(path + " is damaged or not a compiled help file: it holds no pages");
    ReadSystem();
    ReadSitemaps();
  }
  ~ChmArchive() override { chm_close(chm_); }

  Bytes Read(std::size_t index) override { return ReadUnit(units_[index]); }

 private:
  static int OnUnit(chmFile*, chmUnitInfo* ui, void* context) {
    auto* self = static_cast<ChmArchive*>(context);
    const std::string path = ui->path;
    // The help file's own records, and folders.
    if (path.size() < 2 || path[0] != '/' || path[1] == '#' || path[1] == '$' || path.back() == '/')
      return CHM_ENUMERATOR_CONTINUE;
    std::string name = path.substr(1);
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      if (name.compare(start, end - start, "..") == 0 || name.find('\\') != std::string::npos) {
        self->failure_ = self->path_ + " holds a file whose name would be written outside the folder: " + name;
        return CHM_ENUMERATOR_FAILURE;
      }
      start = end + 1;
    }
    if (ui->length > kMaxImportedFileSize) {
      self->failure_ = self->path_ + ": " + name + " is larger than an imported file may be";
      return CHM_ENUMERATOR_FAILURE;
    }
    self->total_ += ui->length;
    if (self->total_ > kMaxImportedBookSize || self->units_.size() >= kMaxImportedFileCount) {
      self->failure_ = self->path_ + " would unpack to more than an imported book may hold";
      return CHM_ENUMERATOR_FAILURE;
    }
    self->units_.push_back(*ui);
    self->names_.push_back(name);
    return CHM_ENUMERATOR_CONTINUE;
  }

  Bytes ReadUnit(chmUnitInfo unit) {
    Bytes out(static_cast<std::size_t>(unit.length));
    std::uint64_t got = 0;
    while (got < unit.length) {
      const LONGINT64 n = chm_retrieve_object(chm_, &unit, out.data() + got, got,
                                              static_cast<LONGINT64>(std::min<std::uint64_t>(unit.length - got, 1 << 20)));
      if (n <= 0) throw Error(path_ + " is damaged: " + std::string(unit.path + 1) + " cannot be read");
      got += static_cast<std::uint64_t>(n);
    }
    return out;
  }

  std::optional<Bytes> ReadPath(const std::string& path) {
    chmUnitInfo unit;
    if (chm_resolve_object(chm_, path.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    if (unit.length > (std::uint64_t{64} << 20)) return std::nullopt;
    return ReadUnit(unit);
  }

  // "#SYSTEM": a version, then records of a 16-bit code, a 16-bit length
  // and that many bytes.
  void ReadSystem() {
    const auto system = ReadPath("/#SYSTEM");
    if (!system) return;
    const Bytes& b = *system;
    std::string raw_title;
    for (std::size_t at = 4; at + 4 <= b.size();) {
      const unsigned code = b[at] | (b[at + 1] << 8);
      const std::size_t length = b[at + 2] | (b[at + 3] << 8);
      at += 4;
      if (at + length > b.size()) break;
      std::string data(reinterpret_cast<const char*>(b.data() + at), length);
      if (const std::size_t nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
      switch (code) {
        case 0: contents_file_ = data; break;
        case 1: index_file_ = data; break;
        case 2: home = Found(data).substr(0, Found(data).find('#')); break;
        case 3: raw_title = data; break;
        case 4:
          if (length >= 4) lcid_ = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
          break;
        default: break;
      }
      at += length;
    }
    code_page_ = CodePageOfLcid(lcid_);
    title = TextAsUtf8(raw_title, code_page_);
    language = LanguageOfLcid(lcid_);
  }

  // The name of Names() a path of the help file means, matched without
  // regard to case as the help viewer does; the path as given otherwise.
  std::string Found(std::string_view local) const {
    const std::string path = LocalPath(local);
    const std::string file = path.substr(0, path.find('#'));
    const std::string fragment = path.size() > file.size() ? path.substr(file.size()) : std::string();
    const std::string key = Lower(file);
    for (const std::string& name : names_)
      if (Lower(name) == key) return name + fragment;
    return file.empty() ? std::string() : path;
  }

  std::string FindByExtension(const char* extension) const {
    for (const std::string& name : names_)
      if (Lower(name).ends_with(extension) && name.find('/') == std::string::npos) return name;
    for (const std::string& name : names_)
      if (Lower(name).ends_with(extension)) return name;
    return {};
  }

  void ReadSitemaps() {
    std::string contents = contents_file_.empty() ? FindByExtension(".hhc") : Found(contents_file_);
    if (!contents.empty())
      if (const auto bytes = ReadPath("/" + contents)) {
        const std::vector<SitemapEntry> entries =
            ReadSitemap({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, code_page_);
        int previous = -1;
        for (const SitemapEntry& e : entries) {
          // A level never deeper than one below the entry before it.
          const int level = std::min(e.level, previous + 1);
          previous = level;
          toc.push_back({level, e.name, e.local.empty() ? std::string() : Found(e.local)});
        }
      }
    const std::string index = index_file_.empty() ? FindByExtension(".hhk") : Found(index_file_);
    if (!index.empty())
      if (const auto bytes = ReadPath("/" + index))
        for (const SitemapEntry& e :
             ReadSitemap({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, code_page_)) {
          if (e.name.empty() || e.local.empty()) continue;
          const std::string page = Found(e.local);
          const std::string file = page.substr(0, page.find('#'));
          auto& words = keywords[file];
          if (std::find(words.begin(), words.end(), e.name) == words.end()) words.push_back(e.name);
        }
    if (home.empty() && !toc.empty())
      for (const TocEntry& e : toc)
        if (!e.link.empty()) {
          home = e.link.substr(0, e.link.find('#'));
          break;
        }
  }

  std::string path_;
  chmFile* chm_ = nullptr;
  std::vector<chmUnitInfo> units_;
  std::uint64_t total_ = 0;
  std::optional<std::string> failure_;
  std::string contents_file_, index_file_;
  std::uint32_t lcid_ = 0x0409;
  int code_page_ = 1252;
};

}  // namespace

std::unique_ptr<BookArchive> OpenChm(const std::string& path) { return std::make_unique<ChmArchive>(path); }

}  // namespace bookloom::import
