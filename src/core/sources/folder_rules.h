#pragma once
// What of a folder goes into a book. Names beginning with "." stay out, as
// do entries matched by an exclusion pattern and symbolic links that lead
// outside the folder (their targets are neither listed nor packed).
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

// Exclusion patterns, matched against the path relative to the folder with
// "/" between folders (a "\" in a pattern counts as "/"), letters without
// regard to case:
//   "*" any run of characters within one name, "?" one character of a name,
//   "**" any run of characters across folders ("**/" also none at all);
//   a pattern without "/" is matched against the name alone, at any depth
//   ("*~", ".git", "*.bak");
//   a pattern with a "/" inside is matched against the whole relative path
//   ("_sources/**", "old/*.htm"); a leading "/" only anchors it;
//   a trailing "/" matches folders only ("_sources/").
// A folder that matches is left out with everything below it.
bool PathPatternMatch(std::string_view pattern, std::string_view relative_path, bool is_folder);

// Whether any of patterns matches.
bool Excluded(const std::vector<std::string>& patterns, std::string_view relative_path, bool is_folder);

// The patterns as a project keeps them: joined by ";", empty pieces dropped.
std::vector<std::string> SplitPatterns(std::string_view text);
std::string JoinPatterns(const std::vector<std::string>& patterns);

// Whether a pattern can be kept and matched: not empty, no ";" (the
// separator of the kept list), no line break; an empty text when it can,
// else the reason.
std::string PatternProblem(std::string_view pattern);

// The rules a walk of a folder applies.
struct FolderRules {
  // The folder the patterns are relative to and that symbolic links must
  // stay inside (native, trailing separator optional); empty: the folder
  // walked.
  std::string base;
  std::vector<std::string> exclude;
};

// The canonical path (links resolved) of path; empty when it cannot be
// resolved.
std::string CanonicalPath(const std::string& path);

// Whether canonical path inside is folder itself or lies below it (both
// canonical).
bool CanonicalInside(std::string_view inside, std::string_view folder);

}  // namespace bookloom
