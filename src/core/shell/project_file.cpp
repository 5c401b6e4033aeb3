#include "core/shell/project_file.h"

#include "core/archive/lum_zip.h"
#include "core/contents/tree_record.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/tool_folder.h"
#include "core/shell/project_reset.h"
#include "core/shell/settings_text.h"

namespace bookloom {

namespace {

// Adds member as name and empties it for the next one.
void AddMember(TLumZip& zip, MemoryStream& member, std::string_view name) {
  zip.AddStream(member, name);
  member.Clear();
}

// The member called name, rewound for reading; empty when it is missing.
MemoryStream& Extract(TLumZip& zip, MemoryStream& member, std::string_view name) {
  zip.ExtractStreamByName(member, name);
  member.Seek(0);
  return member;
}

}  // namespace

void SaveProject(Project& project, const std::string& path) {
  MemoryStream archive;
  MemoryStream member;
  {
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    zip.SetCompressionLevel(TFileCompressionLevel::fcMaximum);

    SaveTree(project.contents, member);
    AddMember(zip, member, kTreeMember);
    WriteProjectSettings(project.settings, member);
    AddMember(zip, member, kSettingsMember);
    SaveFileList(project.source_files, member);
    AddMember(zip, member, kFileListMember);
    SaveFileList(project.about_files, member);
    AddMember(zip, member, kAboutListMember);
    zip.FlushArchive();
    zip.CloseArchive();
  }

  AtomicFile file(path);
  const Bytes& bytes = archive.Data();
  file.stream().WriteBuffer(bytes.data(), bytes.size());
  file.Commit();
  project.ProjectFileName = path;
}

void OpenProject(Project& project, const std::string& path, std::string_view tool_folder) {
  ResetProject(project, tool_folder);

  MemoryStream archive;
  archive.LoadFromFile(path);
  MemoryStream member;
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();

  LoadTree(project.contents, Extract(zip, member, kTreeMember));
  ReadProjectSettings(Extract(zip, member, kSettingsMember), project.settings);
  LoadFileList(project.source_files, Extract(zip, member, kFileListMember));
  LoadFileList(project.about_files, Extract(zip, member, kAboutListMember));
  zip.CloseArchive();

  project.ProjectFileName = path;
}

void OpenProject(Project& project, const std::string& path) { OpenProject(project, path, ToolFolder()); }

std::string UpdateCaption(std::string_view project_file_name) {
  std::string caption(kApplicationCaption);
  if (!project_file_name.empty()) {
    caption += " - ";
    caption += LocalFileNamePart(project_file_name);
  }
  return caption;
}

}  // namespace bookloom
