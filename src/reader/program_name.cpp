#include "reader/program_name.h"

#include <algorithm>

namespace bookloom::reader {

namespace {

constexpr std::string_view kRuntimeName = "bookloom-reader";

std::string& Name() {
  static std::string name(kRuntimeName);
  return name;
}

}  // namespace

void SetProgramName(std::string_view argv0) {
  const auto slash = argv0.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  const bool control = std::any_of(base.begin(), base.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
  });
  Name() = base.empty() || control ? std::string(kRuntimeName) : std::string(base);
}

const std::string& ProgramName() { return Name(); }

}  // namespace bookloom::reader
