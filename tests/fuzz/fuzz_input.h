#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, and a
// temporary file for parsers that read a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace bookloom::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes bytes to a file of this process's own (the same one for every
// input, named with suffix) and returns its path.
std::string WriteScratchFile(std::string_view bytes, std::string_view suffix);

// The input cut in fields at each line feed, for targets that take several
// texts; missing fields are empty.
struct Fields {
  Fields(std::string_view text) : rest(text) {}
  std::string_view Next() {
    const std::size_t end = rest.find('\n');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
  }
  std::string_view rest;
};

}  // namespace bookloom::fuzz
