#include "reader/resource/runtime_resource.h"

#include <cstdint>

#include "core/platform/error.h"
#include "core/platform/text.h"

// Placed by the assembler files the build generates once the reader runtimes
// are linked (see src/reader/resource/CMakeLists.txt).
extern "C" const unsigned char bookloom_ebook_runtime[];
extern "C" const unsigned char bookloom_ebook_runtime_end[];
extern "C" const std::uint32_t bookloom_ebook_runtime_icon_offset;
extern "C" const unsigned char bookloom_windows_runtime[];
extern "C" const unsigned char bookloom_windows_runtime_end[];
extern "C" const std::uint32_t bookloom_windows_runtime_icon_offset;

namespace bookloom {

namespace {

struct Runtime {
  const unsigned char* begin;
  const unsigned char* end;
  std::uint32_t icon_offset;
};

Runtime RuntimeNamed(std::string_view name) {
  if (SameAscii(name, kReaderRuntimeResource))
    return {bookloom_ebook_runtime, bookloom_ebook_runtime_end, bookloom_ebook_runtime_icon_offset};
  if (SameAscii(name, kWindowsRuntimeResource))
    return {bookloom_windows_runtime, bookloom_windows_runtime_end, bookloom_windows_runtime_icon_offset};
  Raise(msg::kResourceNotFound, name);
}

}  // namespace

void LoadExeResource(std::string_view name, MemoryStream& stream) {
  const Runtime runtime = RuntimeNamed(name);
  stream.Data().assign(runtime.begin, runtime.end);
  stream.Seek(0);
}

std::span<const std::uint8_t> ExeResource(std::string_view name) {
  const Runtime runtime = RuntimeNamed(name);
  return {runtime.begin, runtime.end};
}

std::size_t IconImageOffset(std::string_view name) { return RuntimeNamed(name).icon_offset; }

}  // namespace bookloom
