#pragma once
// Path and size helpers shared by the file lists, the contents editing and
// building, and the reader configuration.
#include <cstdint>
#include <string>
#include <string_view>

namespace bookloom {

// path unchanged when it is empty or already ends with a separator, else
// path followed by the native separator.
std::string WithTrailingBackslash(std::string_view path);

// dir relative to folder: when dir begins with WithTrailingBackslash(folder),
// compared as UpperName forms, the rest of dir in its own letter case, with
// "\" separators ("/book/images/" under "/book" gives "images\"). A dir
// that is not under folder, and any dir when folder is empty, comes back
// unchanged.
std::string RelativeDir(std::string_view folder, std::string_view dir);

// The low 32 bits of the size of the regular file at path, as the 32-bit
// signed number they make; -1 when it cannot be opened for reading.
std::int32_t FileSizeOf(const std::string& path);
// The whole size of the regular file at path; -1 when it cannot be opened
// for reading.
std::int64_t FileSize64Of(const std::string& path);

// A byte count as display text: below 1000 the number and " B"; from there
// the count in K (1024 bytes), M, G, T or P (each 1024 of the one
// before), a unit giving way to the next once the count reaches 1000 of it
// (1000 B -> K, 1,024,000 B -> M, 1000 M -> G). The value is truncated to
// two decimals and written in its shortest form with "." ("0.97 K",
// "1.5 K", "2 K", "999.99 K", "1 M"). A negative count can arise only from
// unreadable files (each counted -1) and gives "0 B".
std::string SizeText(std::int64_t bytes);

}  // namespace bookloom
