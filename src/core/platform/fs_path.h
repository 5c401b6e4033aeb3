#pragma once
// std::filesystem paths from and to the UTF-8 path texts of this project. A
// path made from a plain std::string is read in the ANSI code page on
// Windows; through char8_t every name converts the same on every system (on
// Linux the bytes pass unchanged, valid UTF-8 or not).
#include <filesystem>
#include <string>
#include <string_view>

namespace bookloom {

inline std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace bookloom
