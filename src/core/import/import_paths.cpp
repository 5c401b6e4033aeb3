#include <cctype>
#include <string>
#include <vector>

#include "core/html/book_links.h"
#include "core/import/book_archive.h"
#include "core/platform/codepage.h"
#include "core/platform/text.h"

namespace bookloom::import {

std::string ResolveReference(std::string_view folder, std::string_view reference) {
  std::string_view path = reference;
  std::string fragment;
  if (const std::size_t hash = path.find('#'); hash != std::string_view::npos) {
    fragment = std::string(path.substr(hash));
    path = path.substr(0, hash);
  }
  path = path.substr(0, path.find('?'));
  // Addresses with a scheme, and absolute ones, lead out of the book.
  const std::size_t colon = path.find(':');
  if (colon != std::string_view::npos && path.find('/') > colon) return {};
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return {};
  const auto resolved = html::ResolvedPath(path.empty() ? std::string_view{} : folder, html::PercentDecoded(path));
  if (!resolved) return {};
  const std::string& out = *resolved;
  if (out.empty() && fragment.empty()) return {};
  return out + fragment;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string TextAsUtf8(std::string_view text, int code_page) {
  if (IsValidUtf8(text)) return std::string(text);
  try {
    return DecodeToUtf8(text, code_page);
  } catch (...) {
    return DecodeToUtf8(text, 1252);
  }
}

}  // namespace bookloom::import
