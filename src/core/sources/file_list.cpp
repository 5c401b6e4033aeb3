#include "core/sources/file_list.h"

#include "core/platform/paths.h"
#include "core/platform/text.h"

namespace bookloom {

std::string FullPath(std::string_view folder, const FileEntry& entry) {
  return JoinPath(folder, entry.RelativePath());
}

void SaveFileList(const FileList& list, Stream& stream) {
  std::string text;
  for (const FileEntry& entry : list) {
    text += entry.relative_dir;
    text += entry.name;
    text += "\r\n";
  }
  stream.WriteBytes(text);
}

void LoadFileList(FileList& list, Stream& stream) {
  std::string text;
  char buffer[16384];
  while (const std::size_t got = stream.Read(buffer, sizeof buffer)) text.append(buffer, got);
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    const std::size_t cut = line.find_last_of("\\:");
    if (cut == std::string::npos) {
      list.push_back({line, {}});
    } else {
      list.push_back({line.substr(cut + 1), line.substr(0, cut + 1)});
    }
  }
}

}  // namespace bookloom
