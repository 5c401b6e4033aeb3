#include "core/shell/project_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/appearance/theme.h"
#include "core/archive/lum_zip.h"
#include "core/contents/tree_record.h"
#include "core/contents/tree_snapshot.h"
#include "core/platform/error.h"
#include "core/platform/output_path.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"
#include "core/platform/tool_folder.h"
#include "core/shell/book_files.h"
#include "core/shell/moved_project.h"
#include "core/shell/project_reset.h"
#include "core/shell/settings_keys.h"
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
// Text records of real projects deflate to a tenth or so; allow far more.
constexpr std::uint64_t kMaxRecordInflation = 100;
constexpr std::uint64_t kRecordSlack = std::uint64_t{1} << 20;

MemoryStream& Extract(TLumZip& zip, MemoryStream& member, std::string_view name) {
  const int index = zip.IndexOfName(name);
  if (index < 0) {
    member.Clear();
  } else {
    // A record that would inflate far beyond what text deflates to is a
    // bomb, not a project: it is refused before anything is inflated (a
    // 100 KB file once became 4.5 million contents nodes and 1.3 GB).
    TArchiveEntry entry;
    zip.GetFileInfo(index, entry);
    if (!entry.stored_raw && std::uint64_t{entry.size} > kMaxRecordInflation * entry.stored_size + kRecordSlack)
      throw Error(std::string(name) + " would inflate to " + std::to_string(entry.size) + " bytes from " +
                  std::to_string(entry.stored_size) + ", more than a project's record is");
    zip.ExtractStream(member, index);
  }
  member.Seek(0);
  return member;
}

constexpr std::string_view kProjectMembers[] = {kTreeMember, kProjectSettingsMember, kFileListMember,
                                                kAboutListMember};

bool HoldsProjectMember(const TLumZip& zip) {
  for (const std::string_view name : kProjectMembers) {
    if (zip.IndexOfName(name) >= 0) return true;
  }
  return false;
}

bool IsProjectMember(std::string_view name) {
  for (const std::string_view known : kProjectMembers)
    if (SameText(name, known)) return true;
  return false;
}

// The slot and kind of a picture member name ("pictures\logo.gif"), when it
// names a slot in a kind the slot takes: any picture for the logo, an icon
// for the icon, bitmaps for the background and the buttons.
std::optional<std::pair<std::string, PictureKind>> PictureMember(std::string_view name) {
  if (name.size() <= kPictureMemberPrefix.size() || !SameText(name.substr(0, kPictureMemberPrefix.size()), kPictureMemberPrefix))
    return std::nullopt;
  const std::string_view file = name.substr(kPictureMemberPrefix.size());
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string slot = AsciiLower(file.substr(0, dot));
  const std::string ext = AsciiLower(file.substr(dot));
  if (!IsPictureSlot(slot)) return std::nullopt;
  std::optional<PictureKind> kind;
  if (ext == ".bmp") kind = PictureKind::kBitmap;
  else if (ext == ".ico") kind = PictureKind::kIcon;
  else if (ext == ".jpg") kind = PictureKind::kJpeg;
  else if (ext == ".gif") kind = PictureKind::kGif;
  if (!kind) return std::nullopt;
  const bool fits = slot == "logo" || (slot == "icon" ? *kind == PictureKind::kIcon : *kind == PictureKind::kBitmap);
  if (!fits) return std::nullopt;
  return std::make_pair(slot, *kind);
}

}  // namespace

std::string PictureMemberName(std::string_view slot, PictureKind kind) {
  return std::string(kPictureMemberPrefix) + AsciiLower(slot) + std::string(PictureExtension(kind));
}

void SaveProject(Project& project, const std::string& path) {
  RefuseOutputsOntoInputs({path}, BookFiles(project));
  MemoryStream archive;
  MemoryStream member;
  {
    TLumZip zip;
    zip.SetArchiveStream(&archive);
    zip.OpenArchive();
    zip.SetCompressionLevel(TFileCompressionLevel::fcMaximum);
    // The contents and file lists of a large book are megabytes of text:
    // deflated in pieces on every core (the bytes are the same on one).
    zip.SetThreads(UsableCores());

    SaveTree(project.contents, member);
    AddMember(zip, member, kTreeMember);
    // The folder the project file lies in, so that a project moved with
    // its folders finds them again.
    std::vector<SettingsSection> lines = project.unread.settings;
    lines.insert(lines.begin(), {std::string(kFilesSection), {ProjectFolderLine(path)}});
    WriteProjectSettings(project.settings, member, lines);
    AddMember(zip, member, kProjectSettingsMember);
    SaveFileList(project.source_files, member);
    AddMember(zip, member, kFileListMember);
    SaveFileList(project.about_files, member);
    AddMember(zip, member, kAboutListMember);
    for (const std::string& slot : PictureSlots()) {
      const std::optional<Picture>& picture = *PictureSlot(project.pictures, slot);
      if (!picture || picture->Empty()) continue;
      member.WriteBuffer(picture->Data().data(), picture->Data().size());
      AddMember(zip, member, PictureMemberName(slot, picture->Kind()));
    }
    for (const ProjectMember& kept : project.unread.members) {
      member.WriteBuffer(kept.data.data(), kept.data.size());
      AddMember(zip, member, kept.name);
    }
    zip.FlushArchive();
    zip.CloseArchive();
  }

  AtomicFile file(path);
  const Bytes& bytes = archive.Data();
  file.stream().WriteBuffer(bytes.data(), bytes.size());
  file.Commit();
  project.ProjectFileName = path;
}

std::shared_ptr<Project> CopyProject(const Project& project) {
  auto copy = std::make_shared<Project>();
  copy->settings = project.settings;
  RestoreSnapshot(copy->contents, TakeSnapshot(project.contents));
  copy->source_files = project.source_files;
  copy->about_files = project.about_files;
  copy->pictures = project.pictures;
  copy->unread = project.unread;
  copy->ProjectFileName = project.ProjectFileName;
  return copy;
}

void OpenProject(Project& project, const std::string& path, std::string_view tool_folder,
                 std::vector<std::string>* warnings) {
  const auto warn = [&](const std::string& text) {
    if (warnings) warnings->push_back(path + ": " + text);
  };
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
  SettingsReadReport report;
  ReadProjectSettings(Extract(zip, member, kProjectSettingsMember), opened.settings, &report);
  for (const std::string& text : report.warnings) warn(text);
  opened.unread.settings = std::move(report.unread);
  LoadFileList(opened.source_files, Extract(zip, member, kFileListMember));
  LoadFileList(opened.about_files, Extract(zip, member, kAboutListMember));

  // Pictures, and what this version does not read, in the file's order.
  std::vector<std::string> pictures_read;
  for (int i = 0; i < zip.GetFileCount(); ++i) {
    TArchiveEntry entry;
    zip.GetFileInfo(i, entry);
    if (IsProjectMember(entry.name)) continue;
    zip.ExtractStream(member, i);
    const auto picture = PictureMember(entry.name);
    const bool again = picture && std::find(pictures_read.begin(), pictures_read.end(), picture->first) !=
                                      pictures_read.end();
    if (!picture || again) {
      opened.unread.members.push_back({entry.name, member.Data()});
      continue;
    }
    pictures_read.push_back(picture->first);
    try {
      *PictureSlot(opened.pictures, picture->first) = Picture::FromBytes(picture->second, member.Data());
    } catch (const Error& e) {
      warn(entry.name + ": " + e.what() + "; the " + picture->first + " picture of a new project is used");
    }
  }
  zip.CloseArchive();

  if (const auto note = FollowMovedProject(opened, AbsolutePath(path))) warn(*note);
  const TProjectSettings& s = opened.settings;
  if (s.EnableSkin && s.SkinIndex >= 0) {
    const std::size_t skins = ListThemes(std::string(tool_folder)).size();
    if (static_cast<std::size_t>(s.SkinIndex) >= skins)
      warn("SkinIndex=" + std::to_string(s.SkinIndex) + " names no skin of the tool (it has " +
           std::to_string(skins) + "); the book gets no skin");
  }

  project.settings = std::move(opened.settings);
  project.contents.Swap(opened.contents);
  project.source_files = std::move(opened.source_files);
  project.about_files = std::move(opened.about_files);
  project.pictures = std::move(opened.pictures);
  project.unread = std::move(opened.unread);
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
