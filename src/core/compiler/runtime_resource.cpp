#include "core/compiler/runtime_resource.h"

#include <cstdint>

#include "core/platform/error.h"
#include "core/platform/text.h"

// Placed by the assembler file the build generates once the reader runtime
// is linked (see src/core/compiler/runtime_resource.cmake).
extern "C" const unsigned char bookloom_ebook_runtime[];
extern "C" const unsigned char bookloom_ebook_runtime_end[];
extern "C" const std::uint32_t bookloom_ebook_icon_offset;

namespace bookloom {

void LoadExeResource(std::string_view name, MemoryStream& stream) {
  if (!SameAscii(name, kReaderRuntimeResource)) Raise(msg::kResourceNotFound, name);
  stream.Data().assign(bookloom_ebook_runtime, bookloom_ebook_runtime_end);
  stream.Seek(0);
}

std::size_t IconImageOffset() { return bookloom_ebook_icon_offset; }

}  // namespace bookloom
