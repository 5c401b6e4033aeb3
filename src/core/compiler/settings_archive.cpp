#include "core/compiler/settings_archive.h"

#include <span>
#include <vector>

#include "core/appearance/theme.h"
#include "core/appearance/toolbar_commands.h"
#include "core/archive/deflate.h"
#include "core/compiler/reader_config.h"
#include "core/contents/tree_record.h"
#include "core/platform/parallel.h"
#include "core/platform/paths.h"

namespace bookloom {

namespace {

// A member of the settings archive, gathered before any is packed.
struct SettingsMember {
  std::string name;
  Bytes content;
};

// What was written to work, taken out of it.
Bytes TakeWritten(MemoryStream& work) {
  Bytes bytes = std::move(work.Data());
  work.Clear();
  return bytes;
}

Bytes ReadWhole(const std::string& path) {
  MemoryStream file;
  file.LoadFromFile(path);
  return TakeWritten(file);
}

// Packs a member at the highest level; a record larger than the records'
// threshold (below the members' one) is deflated in pieces on all cores.
TPackedMember PackSettingsMember(const Bytes& content, bool record, unsigned threads) {
  constexpr TFileCompressionLevel level = TFileCompressionLevel::fcMaximum;
  if (!record || content.size() <= kPiecedRecordThreshold || content.size() > kMaxArchivePosition)
    return TLumZip::PackMember(content, level);
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(content.size());
  packed.block = DeflateInPieces(content, ZlibLevel(level), threads, packed.crc, kRecordPieceSize);
  if (packed.block.size() < packed.size) {
    packed.stored_raw = false;
    packed.level = static_cast<std::uint8_t>(level);
  } else {
    Bytes().swap(packed.block);
  }
  return packed;
}

// A picture as a bitmap file: bitmaps as they are, anything else converted.
Bytes BitmapFileOf(const Picture& picture) {
  if (picture.Kind() == PictureKind::kBitmap) return picture.Data();
  return Picture::FromImage(picture.Decode()).Data();
}

}  // namespace

const Picture& PictureOr(const std::optional<Picture>& picture, const std::optional<Picture>& builtin,
                         std::string_view what) {
  if (picture && !picture->Empty()) return *picture;
  if (builtin && !builtin->Empty()) return *builtin;
  throw Error("The project has no " + std::string(what) + " picture");
}

std::string SkinFile(const std::string& folder, std::string_view name) {
  const auto found = FindInFolder(folder, name);
  return found ? *found : JoinPath(folder, name);
}

void BuildSettingsArchive(Project& project, const CompileOptions& options, const std::string& logo_name,
                          const std::optional<std::string>& skin_folder, unsigned threads, MemoryStream& work,
                          MemoryStream& settings_stream) {
  const TProjectSettings& s = project.settings;
  const ProjectPictures& pictures = project.pictures;
  const ProjectPictures& builtin = BuiltinPictures();

  // Every member is gathered first, in the archive's order, and then all
  // are deflated at once on all cores: a small book would otherwise wait
  // for twenty small members deflated one after the other.
  std::vector<SettingsMember> members;
  SaveTree(project.contents, work);
  members.push_back({std::string(kTreeRecordMember), TakeWritten(work)});
  members.push_back({logo_name, PictureOr(pictures.logo, builtin.logo, "logo").Data()});

  // The reader draws a skin only when its files are packed.
  TProjectSettings config_settings = s;
  if (!skin_folder) config_settings.SkinIndex = -1;
  WriteReaderConfig(config_settings, logo_name, work);
  members.push_back({std::string(kReaderConfigMember), TakeWritten(work)});
  WriteReaderLanguage(options.language_file, work);
  members.push_back({std::string(kReaderLanguageMember), TakeWritten(work)});

  if (s.Labels[kShowSplash] && FileExists(s.SplashName))
    members.push_back({FileNamePart(s.SplashName), ReadWhole(s.SplashName)});
  if (s.AboutKind == AboutDialogKind::kImageDialog && !s.UseSplashImage && FileExists(s.AboutImage))
    members.push_back({std::string(kAboutImagePrefix) + FileNamePart(s.AboutImage), ReadWhole(s.AboutImage)});

  if (s.Labels[kBackgroundVisible])
    members.push_back(
        {std::string(kToolbarBackgroundMember),
         BitmapFileOf(PictureOr(pictures.toolbar_background, builtin.toolbar_background, "toolbar background"))});

  for (std::size_t i = 0; i < kToolbarCommands.size(); ++i)
    members.push_back({std::string(kToolbarCommands[i].packed_name),
                       BitmapFileOf(PictureOr(pictures.glyphs[i], builtin.glyphs[i], kToolbarCommands[i].packed_name))});

  if (skin_folder) {
    const std::string& folder = *skin_folder;
    for (std::string_view bitmap : kSkinBitmaps) members.push_back({SkinMember(bitmap), ReadWhole(SkinFile(folder, bitmap))});
    // The theme file is named after its folder.
    members.push_back({SkinMember(kSkinIni), ReadWhole(SkinFile(folder, ThemeFolderName(folder) + ".ini"))});
  }

  std::vector<TPackedMember> packed(members.size());
  ParallelFor(members.size(), threads, [&](std::size_t i) {
    packed[i] = PackSettingsMember(members[i].content, i == 0, threads);
    // A deflated member is appended from its stream; the contents record of
    // a large book is megabytes.
    if (!packed[i].stored_raw) Bytes().swap(members[i].content);
  });

  TLumZip zip;
  zip.SetThreads(threads);
  zip.SetArchiveStream(&settings_stream);
  zip.OpenArchive();
  zip.SetCompressionLevel(TFileCompressionLevel::fcMaximum);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const TPackedMember& member = packed[i];
    zip.AppendStored(member, member.stored_raw ? std::span<const std::uint8_t>(members[i].content) : member.block,
                     members[i].name);
  }
  zip.FlushArchive();
  zip.CloseArchive();
}

}  // namespace bookloom
