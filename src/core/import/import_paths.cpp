#include <cctype>
#include <string>
#include <vector>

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
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      decoded += static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += path[i] == '\\' ? '/' : path[i];
    }
  }
  std::vector<std::string> parts;
  const std::string joined = std::string(path.empty() ? std::string_view{} : folder) + decoded;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  if (out.empty() && fragment.empty()) return {};
  return out + fragment;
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
