#include "core/shell/book_files.h"

namespace bookloom {

std::vector<std::string> BookFiles(const Project& project) {
  const TProjectSettings& s = project.settings;
  std::vector<std::string> files;
  files.reserve(project.source_files.size() + project.about_files.size() + 2);
  for (const FileEntry& row : project.source_files) files.push_back(FullPath(s.FilePath, row));
  for (const FileEntry& row : project.about_files) files.push_back(FullPath(s.AboutPath, row));
  if (!s.SplashName.empty()) files.push_back(s.SplashName);
  if (!s.AboutImage.empty()) files.push_back(s.AboutImage);
  return files;
}

std::vector<std::string> ProjectInputFiles(const Project& project) {
  std::vector<std::string> files = BookFiles(project);
  if (!project.ProjectFileName.empty()) files.push_back(project.ProjectFileName);
  return files;
}

}  // namespace bookloom
