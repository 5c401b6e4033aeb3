#include "core/sources/folder_rules.h"

#include <cctype>
#include <filesystem>

#include "core/platform/fs_path.h"

namespace bookloom {

namespace {

char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Whether p matches s in full. A table of (pattern position, text position)
// results keeps the work at most quadratic whatever the stars.
class GlobMatch {
 public:
  GlobMatch(std::string_view p, std::string_view s) : p_(p), s_(s), memo_((p.size() + 1) * (s.size() + 1), -1) {}
  bool operator()() { return At(0, 0); }

 private:
  bool At(std::size_t i, std::size_t j) {
    signed char& memo = memo_[i * (s_.size() + 1) + j];
    if (memo < 0) memo = Compute(i, j) ? 1 : 0;
    return memo == 1;
  }
  bool Compute(std::size_t i, std::size_t j) {
    if (i == p_.size()) return j == s_.size();
    const char c = p_[i];
    if (c == '*' && i + 1 < p_.size() && p_[i + 1] == '*') {
      if (i + 2 < p_.size() && p_[i + 2] == '/') {
        // "**/": no folder at all, or any run that ends with a "/".
        if (At(i + 3, j)) return true;
        for (std::size_t k = j; k < s_.size(); ++k)
          if (s_[k] == '/' && At(i + 3, k + 1)) return true;
        return false;
      }
      return At(i + 2, j) || (j < s_.size() && At(i, j + 1));
    }
    if (c == '*') return At(i + 1, j) || (j < s_.size() && s_[j] != '/' && At(i, j + 1));
    if (j == s_.size()) return false;
    if (c == '?') return s_[j] != '/' && At(i + 1, j + 1);
    return Folded(c) == Folded(s_[j]) && At(i + 1, j + 1);
  }

  std::string_view p_, s_;
  std::vector<signed char> memo_;
};

}  // namespace

bool PathPatternMatch(std::string_view pattern, std::string_view relative_path, bool is_folder) {
  std::string p(pattern);
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string path(relative_path);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (p.rfind("./", 0) == 0) p.erase(0, 2);
  bool anchored = false;
  while (!p.empty() && p.front() == '/') {
    p.erase(0, 1);
    anchored = true;
  }
  bool folders_only = false;
  while (!p.empty() && p.back() == '/') {
    p.pop_back();
    folders_only = true;
  }
  if (p.empty() || (folders_only && !is_folder)) return false;
  if (!anchored && p.find('/') == std::string::npos) {
    const std::size_t slash = path.rfind('/');
    return GlobMatch(p, slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1))();
  }
  return GlobMatch(p, path)();
}

bool Excluded(const std::vector<std::string>& patterns, std::string_view relative_path, bool is_folder) {
  for (const std::string& p : patterns)
    if (PathPatternMatch(p, relative_path, is_folder)) return true;
  return false;
}

std::vector<std::string> SplitPatterns(std::string_view text) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (!piece.empty()) patterns.emplace_back(piece);
    start = end + 1;
  }
  return patterns;
}

std::string JoinPatterns(const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& p : patterns) {
    if (p.empty()) continue;
    if (!text.empty()) text += ';';
    text += p;
  }
  return text;
}

std::string PatternProblem(std::string_view pattern) {
  if (pattern.find_first_not_of(" /\\") == std::string_view::npos) return "an empty pattern matches nothing";
  if (pattern.find(';') != std::string_view::npos) return "a pattern cannot hold \";\"";
  if (pattern.find_first_of("\r\n") != std::string_view::npos) return "a pattern cannot hold a line break";
  return {};
}

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(FsPath(path), ec);
  return ec ? std::string() : Utf8Path(canonical);
}

bool CanonicalInside(std::string_view inside, std::string_view folder) {
  if (folder.empty() || inside.size() < folder.size() || inside.substr(0, folder.size()) != folder) return false;
  if (inside.size() == folder.size()) return true;
  const char after = inside[folder.size()];
  const char last = folder.back();
  return last == '/' || last == '\\' || after == '/' || after == '\\';
}

}  // namespace bookloom
