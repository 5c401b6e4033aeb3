#include "core/sources/wildcard.h"

#include <string>

#include "core/platform/text.h"

namespace bookloom {

namespace {

// Code points of valid UTF-8, else one element per byte.
std::u32string Characters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  if (!IsValidUtf8(text)) {
    for (const char c : text) out += static_cast<char32_t>(static_cast<unsigned char>(c));
    return out;
  }
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += ReadUtf8(text, i, c);
    out += c;
  }
  return out;
}

// segment matches name at position pos, "?" standing for any one character.
bool SegmentAt(const std::u32string& name, std::size_t pos, const std::u32string& segment) {
  if (pos + segment.size() > name.size()) return false;
  for (std::size_t k = 0; k < segment.size(); ++k)
    if (segment[k] != U'?' && segment[k] != name[pos + k]) return false;
  return true;
}

}  // namespace

bool WildcardMatch(std::string_view name_text, std::string_view mask_text, bool ignore_case) {
  if (mask_text == name_text) return true;
  std::string mask_bytes(mask_text);
  for (std::size_t pos; (pos = mask_bytes.find("**")) != std::string::npos;) mask_bytes.erase(pos, 1);
  if (mask_bytes == "*") return true;

  const std::u32string name = Characters(ignore_case ? UpperName(name_text) : std::string(name_text));
  const std::u32string mask = Characters(ignore_case ? UpperName(mask_bytes) : mask_bytes);

  std::size_t i = 0;
  std::size_t j = 0;
  while (i < name.size() && j < mask.size()) {
    if (mask[j] == name[i] || mask[j] == U'?') {
      ++i;
      ++j;
    } else if (mask[j] == U'*') {
      const std::size_t next_star = mask.find(U'*', j + 1);
      const std::u32string segment = mask.substr(j + 1, next_star == std::u32string::npos ? std::u32string::npos
                                                                                         : next_star - j - 1);
      if (next_star == std::u32string::npos) {
        // The rest of the mask is compared with the end of the whole name.
        if (segment.empty()) return true;
        if (name.size() < segment.size()) return false;
        return SegmentAt(name, name.size() - segment.size(), segment);
      }
      std::size_t found = i;
      while (found + segment.size() <= name.size() && !SegmentAt(name, found, segment)) ++found;
      if (found + segment.size() > name.size()) return false;
      i = found + segment.size();
      j = next_star;
    } else {
      return false;
    }
  }
  if (i < name.size()) return false;
  if (j < mask.size() && mask.back() != U'*') return false;
  return true;
}

}  // namespace bookloom
