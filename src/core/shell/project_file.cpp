#include "core/shell/project_file.h"

#include "core/archive/lum_zip.h"
#include "core/contents/tree_record.h"
#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/tool_folder.h"
#include "core/shell/book_files.h"
#include "core/shell/project_reset.h"
#include "core/shell/settings_text.h"

namespace bookloom {

namespace {

// Adds member as name and empties it for the next one.
void AddMember(TLumZip& zip, MemoryStream& member, std::string_view name) {
  zip.AddStream(member, name);
  member.Clear();
}

// The member called name, rewound for reading; empty when it is missing. A
// member that is there but damaged raises its error: taking it as empty
// would quietly lose part of the project.
MemoryStream& Extract(TLumZip& zip, MemoryStream& member, std::string_view name) {
  const int index = zip.IndexOfName(name);
  if (index < 0) {
    member.Clear();
  } else {
    zip.ExtractStream(member, index);
  }
  member.Seek(0);
  return member;
}

bool HoldsProjectMember(const TLumZip& zip) {
  for (const std::string_view name : {kTreeMember, kProjectSettingsMember, kFileListMember, kAboutListMember}) {
    if (zip.IndexOfName(name) >= 0) return true;
  }
  return false;
}

}  // namespace

void SaveProject(Project& project, const std::string& path) {
  RefuseOutputsOntoInputs({path}, BookFiles(project));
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
    AddMember(zip, member, kProjectSettingsMember);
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
  // The reset keeps some settings and pictures as they are, so the new
  // project starts from the current ones.
  Project opened;
  opened.settings = project.settings;
  opened.pictures = project.pictures;
  ResetProject(opened, tool_folder);

  MemoryStream archive;
  archive.LoadFromFile(path);
  MemoryStream member;
  TLumZip zip;
  zip.SetArchiveStream(&archive);
  zip.OpenArchive();
  if (!HoldsProjectMember(zip)) Raise(kNotAProject, path);

  LoadTree(opened.contents, Extract(zip, member, kTreeMember));
  ReadProjectSettings(Extract(zip, member, kProjectSettingsMember), opened.settings);
  LoadFileList(opened.source_files, Extract(zip, member, kFileListMember));
  LoadFileList(opened.about_files, Extract(zip, member, kAboutListMember));
  zip.CloseArchive();

  project.settings = std::move(opened.settings);
  project.contents.Swap(opened.contents);
  project.source_files = std::move(opened.source_files);
  project.about_files = std::move(opened.about_files);
  project.pictures = std::move(opened.pictures);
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
