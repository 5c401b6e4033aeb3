#pragma once
// The reader's command line, kept apart from main() so that it can be tested.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom::reader {

enum class ReaderAction { kOpen, kCheck, kList, kExtract, kVersion, kHelp };

struct ReaderArguments {
  ReaderAction action = ReaderAction::kOpen;
  std::string extract_folder;
  std::string book;  // --book FILE: the archive to serve instead of our own file
  bool no_browser = false;
  bool json = false;  // --check --json: the result as one JSON object
  bool follow = false;  // --follow: serve --book FILE anew whenever it is replaced
  std::optional<unsigned> port;
  std::optional<int> idle_exit_seconds;
  std::optional<std::size_t> contents_budget;
};

// Parses argv[1..]; on a mistake returns nothing and sets error.
std::optional<ReaderArguments> ParseReaderArguments(const std::vector<std::string>& args, std::string& error);

std::string ReaderHelpText();

// The path under the extraction folder for a member name ("a\b.htm" ->
// "a/b.htm"), or nothing for a name that would leave it: absolute names, a
// drive or any ":", "..", "." or empty segments, NUL and every other control
// character.
std::optional<std::string> ExtractionPath(std::string_view member_name);

// Runs the reader: the exit code (0 done, 1 failed, 2 wrong arguments).
int RunReader(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bookloom::reader
