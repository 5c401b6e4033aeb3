#pragma once
// Where a file the user keeps (an eBook, a project, saved defaults) is
// written: only ever a regular file, so that an output path naming a device
// or a folder is refused before anything is touched.
#include <string>

namespace bookloom {

// The reason given when an output path names something other than a file.
inline constexpr const char* kNotARegularFile = "Not a regular file";

// The file an output path writes: the path itself when it names a regular
// file or nothing yet; for a symbolic link the file it leads to (through
// every link, relative links read from the link's folder), so that the
// link's target is replaced and the link stays. Raises "Cannot create file
// %s" with a reason when the path, or the end of its links, is a directory,
// a device, a FIFO or a socket, or when the links go round in a loop.
std::string OutputTarget(const std::string& path);

}  // namespace bookloom
