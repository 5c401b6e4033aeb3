#pragma once
// Rows of the source and about file lists and their stored form
// ("Filelist.dat", "Aboutlist.dat").
#include <string>
#include <vector>

#include "core/platform/stream.h"

namespace bookloom {

// One file of a scanned folder.
struct FileEntry {
  std::string name;          // file name with its extension
  std::string relative_dir;  // "\"-separated, ending with "\"; empty directly in the folder

  // relative_dir followed by name ("images\a.jpg").
  std::string RelativePath() const { return relative_dir + name; }
  bool operator==(const FileEntry&) const = default;
};

using FileList = std::vector<FileEntry>;

// The native full path of entry under folder (a folder path, with or without
// trailing separator).
std::string FullPath(std::string_view folder, const FileEntry& entry);

// Writes one line per row, its relative path followed by CR LF, at the
// stream's position; an empty list writes nothing.
void SaveFileList(const FileList& list, Stream& stream);

// Appends one row per line of the text from the stream's position to its
// end (lines end at CR LF, CR or LF): the name is the text after the last
// "\" or ":", the relative directory the text up to and including it. Empty
// lines name no file and add no row.
void LoadFileList(FileList& list, Stream& stream);

}  // namespace bookloom
