#include "core/export/epub_names.h"

#include <cctype>
#include <utility>

namespace bookloom::epub {

namespace {

std::string LowerExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

struct TypeRow {
  const char* extension;
  const char* media_type;
  FileRole role;
};

// Core media types of EPUB 3 first, then common others.
constexpr TypeRow kTypes[] = {
    {"xhtml", "application/xhtml+xml", FileRole::kPage}, {"html", "application/xhtml+xml", FileRole::kPage},
    {"htm", "application/xhtml+xml", FileRole::kPage},   {"txt", "application/xhtml+xml", FileRole::kText},
    {"css", "text/css", FileRole::kResource},            {"js", "application/javascript", FileRole::kResource},
    {"png", "image/png", FileRole::kPicture},            {"jpg", "image/jpeg", FileRole::kPicture},
    {"jpeg", "image/jpeg", FileRole::kPicture},          {"gif", "image/gif", FileRole::kPicture},
    {"svg", "image/svg+xml", FileRole::kPicture},        {"bmp", "image/png", FileRole::kConverted},
    {"ico", "image/png", FileRole::kConverted},          {"mp3", "audio/mpeg", FileRole::kResource},
    {"m4a", "audio/mp4", FileRole::kResource},           {"mp4", "video/mp4", FileRole::kForeign},
    {"ttf", "font/ttf", FileRole::kResource},            {"otf", "font/otf", FileRole::kResource},
    {"woff", "font/woff", FileRole::kResource},          {"woff2", "font/woff2", FileRole::kResource},
    {"smil", "application/smil+xml", FileRole::kForeign}, {"pdf", "application/pdf", FileRole::kForeign},
    {"json", "application/json", FileRole::kForeign},    {"xml", "application/xml", FileRole::kForeign},
    {"webp", "image/webp", FileRole::kForeign},          {"zip", "application/zip", FileRole::kForeign},
};

// Plain text under other names (sources, settings, data) is wrapped in
// XHTML as .txt files are, so that links to it can be followed.
constexpr const char* kTextExtensions[] = {"text", "py", "pyw", "c", "h", "cc", "cpp", "cxx", "hh", "hpp",
                                           "java", "sh", "bash", "zsh", "rb", "pl", "pm", "rs", "go", "lua",
                                           "tcl", "sql", "csv", "tsv", "md", "rst", "ini", "cfg", "conf", "log",
                                           "diff", "patch", "bat", "ps1", "yaml", "yml", "toml"};

const TypeRow* RowOf(std::string_view path) {
  const std::string ext = LowerExtension(path);
  static constexpr TypeRow kTextRow{"txt", "application/xhtml+xml", FileRole::kText};
  for (const char* text : kTextExtensions)
    if (ext == text) return &kTextRow;
  for (const TypeRow& row : kTypes)
    if (ext == row.extension) return &row;
  return nullptr;
}

std::string SafeSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : segment) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '_';
      if (c != ' ') {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  }
  // Names that a container cannot hold as they are.
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

}  // namespace

FileRole RoleOf(std::string_view relative_path) {
  const TypeRow* row = RowOf(relative_path);
  return row ? row->role : FileRole::kForeign;
}

std::string MediaTypeOf(std::string_view container_name) {
  const TypeRow* row = RowOf(container_name);
  return row ? row->media_type : "application/octet-stream";
}

std::string ContainerName(std::string_view relative_path, FileRole role) {
  std::string out;
  std::size_t start = 0;
  while (start <= relative_path.size()) {
    std::size_t end = relative_path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative_path.size();
    const std::string_view segment = relative_path.substr(start, end - start);
    if (!segment.empty()) out += (out.empty() ? "" : "/") + SafeSegment(segment);
    start = end + 1;
  }
  // Reading systems expect content documents to end in ".xhtml".
  if (role == FileRole::kPage) {
    const std::size_t dot = out.rfind('.');
    const std::size_t slash = out.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
    out += ".xhtml";
  }
  if (role == FileRole::kText) out += ".xhtml";
  if (role == FileRole::kConverted) out += ".png";
  return out;
}

}  // namespace bookloom::epub
