#pragma once
// The resources the tool carries in its own executable: the reader runtime
// images that every compiled eBook starts with, linked in at build time from
// the readers that the same build produced. "EBOOK" is the runtime of the
// machine the tool runs on, "EBOOK_WIN32" the one for 32-bit Windows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/platform/stream.h"

namespace bookloom {

namespace msg {
inline constexpr std::string_view kResourceNotFound = "Resource %s not found";
}  // namespace msg

inline constexpr std::string_view kReaderRuntimeResource = "EBOOK";
inline constexpr std::string_view kWindowsRuntimeResource = "EBOOK_WIN32";
// Windows runs no executable of 4 GiB or more.
inline constexpr std::uint64_t kWindowsMaxBookSize = 0xFFFFFFFFu;

// Fills stream with the resource name (compared without regard to letter
// case) and rewinds it; raises "Resource %s not found" for any other name.
void LoadExeResource(std::string_view name, MemoryStream& stream);

// The bytes of the resource name where the executable holds them, for the
// life of the process: a compile writes the runtime from there rather than
// from a copy of its megabytes. Raises as LoadExeResource does.
std::span<const std::uint8_t> ExeResource(std::string_view name);

// Where the runtime's 32 x 32, 256-colour icon image (2,216 bytes) lies in
// the image of the resource name; the compiler writes the book's icon there.
// Raises "Resource %s not found" as LoadExeResource does.
std::size_t IconImageOffset(std::string_view name = kReaderRuntimeResource);

}  // namespace bookloom
