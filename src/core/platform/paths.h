#pragma once
// Paths. Absolute paths are native (UTF-8 bytes, "/" on Linux) and a folder
// path ends with the native separator; relative paths inside records and
// archives always use "\" so that projects and eBooks read the same on every
// platform. Conversion happens only at the file-system boundary, here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif
inline constexpr char kStoredSeparator = '\\';

// "images\a.jpg" -> "images/a.jpg" on Linux (unchanged on Windows).
std::string StoredToNative(std::string_view relative);
// "images/a.jpg" -> "images\a.jpg".
std::string NativeToStored(std::string_view relative);
// folder (native, with or without trailing separator) + stored relative path.
std::string JoinPath(std::string_view folder, std::string_view stored_relative);

// Folder text with the native separator appended unless it already ends
// with a separator; an empty text stays empty.
std::string WithTrailingSeparator(std::string_view folder);

// The text after the last "\", "/" or ":" (the file-name part of a path).
std::string FileNamePart(std::string_view path);
// The name at the end of a path of this machine, or of a stored relative
// path: the text after the last "\" or "/", and on Windows after a drive's
// ":" as well. Unlike FileNamePart it keeps a ":" that belongs to a Linux
// name ("Chapter 1: Intro.htm").
std::string LocalFileNamePart(std::string_view path);
// The text up to and including the last "\", "/" or ":".
std::string DirectoryPart(std::string_view path);
// The extension from the last dot of the file-name part, dot included.
std::string ExtensionOf(std::string_view path);

bool FileExists(const std::string& path);       // an existing regular file
// A text that changes whenever the regular file at path is written or
// replaced (its identity, size and times); empty when there is none.
std::string FileVersion(const std::string& path);
bool DirectoryExists(const std::string& path);  // an existing directory
bool IsAbsolutePath(std::string_view path);
// Absolute and lexically normal form of path (relative to the working folder).
std::string AbsolutePath(const std::string& path);

// The entry of folder whose name equals name without regard to letter case:
// the exact name when it exists, else the first matching entry. Returns the
// full native path, or nothing.
std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name);

// Puts folder entry names in the order a listing shows them: "." and ".."
// first, then by name without regard to letter case (names equal that way by
// their bytes). Linux returns entries in an arbitrary order; this gives every
// machine the same, readable order (the one the original platform's file
// system returns).
void SortFolderNames(std::vector<std::string>& names);
// The names of the entries of folder ("." and ".." excluded) in that order;
// empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

// Creates one folder level; true when it exists afterwards.
bool CreateFolder(const std::string& path);

// Whether files can be created in the existing folder (its permissions, a
// read-only file system or an immutable folder all say no).
bool CanWriteInFolder(const std::string& folder);
// Whether the existing file can be opened for writing.
bool CanWriteFile(const std::string& path);

}  // namespace bookloom
