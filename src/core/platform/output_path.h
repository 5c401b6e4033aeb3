#pragma once
// Where a file the user keeps (an eBook, a project, saved defaults) is
// written: only ever a regular file, so that an output path naming a device
// or a folder is refused before anything is touched, and never a file the
// same command reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What tells one file from another whatever name leads to it: the device and
// inode (on Windows the volume and file index). Hard links and symbolic
// links to one file give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file path leads to (links followed); none when there
// is nothing there or it cannot be looked at.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// Refuses, before anything is written, an output that is one of the files
// the same command reads: raises "Cannot create file %s" (the output) with a
// reason naming the input, when any of outputs is the same file as any of
// inputs. Outputs that do not exist yet cannot be inputs, so then no input is
// looked at; inputs that do not exist are passed over.
void RefuseOutputsOntoInputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace bookloom
