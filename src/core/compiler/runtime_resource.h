#pragma once
// The resources the tool carries in its own executable. There is one: the
// reader runtime image "EBOOK" that every compiled eBook starts with, linked
// in at build time from the reader that the same build produced.
#include <cstddef>
#include <string_view>

#include "core/platform/stream.h"

namespace bookloom {

namespace msg {
inline constexpr std::string_view kResourceNotFound = "Resource %s not found";
}  // namespace msg

inline constexpr std::string_view kReaderRuntimeResource = "EBOOK";

// Fills stream with the resource name (compared without regard to letter
// case) and rewinds it; raises "Resource %s not found" for any other name.
void LoadExeResource(std::string_view name, MemoryStream& stream);

// Where the runtime's 32 x 32, 256-colour icon image (2,216 bytes) lies in
// the "EBOOK" image; the compiler writes the book's icon there.
std::size_t IconImageOffset();

}  // namespace bookloom
