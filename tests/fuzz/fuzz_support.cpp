#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

namespace bookloom::fuzz {

std::string WriteScratchFile(std::string_view bytes, std::string_view suffix) {
  const char* temp = std::getenv("TMPDIR");
  std::string path = std::string(temp != nullptr && temp[0] == '/' ? temp : "/tmp") + "/bookloom-fuzz-" +
                     std::to_string(::getpid()) + std::string(suffix);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
  return path;
}

}  // namespace bookloom::fuzz
