#include "core/compiler/settings_archive.h"

#include "core/appearance/theme.h"
#include "core/appearance/toolbar_commands.h"
#include "core/archive/deflate.h"
#include "core/compiler/reader_config.h"
#include "core/contents/tree_record.h"
#include "core/platform/paths.h"

namespace bookloom {

namespace {

void AddBytes(TLumZip& zip, MemoryStream& work, const Bytes& bytes, std::string_view name) {
  work.Clear();
  if (!bytes.empty()) work.WriteBuffer(bytes.data(), bytes.size());
  zip.AddStream(work, name);
}

void AddFile(TLumZip& zip, MemoryStream& work, const std::string& path, std::string_view name) {
  work.Clear();
  work.LoadFromFile(path);
  zip.AddStream(work, name);
}

// Appends a record made in work, in pieces on all cores once it is larger
// than the records' threshold (below the members' one).
void AddRecord(TLumZip& zip, MemoryStream& work, std::string_view name, unsigned threads) {
  const TFileCompressionLevel level = zip.CompressionLevel();
  if (work.Size() <= kPiecedRecordThreshold || work.Size() > kMaxArchivePosition ||
      level == TFileCompressionLevel::fcNone) {
    zip.AddStream(work, name);
    return;
  }
  TPackedMember packed;
  packed.size = static_cast<std::uint32_t>(work.Size());
  packed.block = DeflateInPieces(work.Data(), ZlibLevel(level), threads, packed.crc, kRecordPieceSize);
  if (packed.block.size() < packed.size) {
    packed.stored_raw = false;
    packed.level = static_cast<std::uint8_t>(level);
  } else {
    Bytes().swap(packed.block);
  }
  zip.AppendMember(packed, work, name);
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
  TLumZip zip;
  zip.SetThreads(threads);
  zip.SetArchiveStream(&settings_stream);
  zip.OpenArchive();
  zip.SetCompressionLevel(TFileCompressionLevel::fcMaximum);

  work.Clear();
  SaveTree(project.contents, work);
  AddRecord(zip, work, kTreeRecordMember, threads);

  AddBytes(zip, work, PictureOr(pictures.logo, builtin.logo, "logo").Data(), logo_name);

  // The reader draws a skin only when its files are packed.
  TProjectSettings config_settings = s;
  if (!skin_folder) config_settings.SkinIndex = -1;
  WriteReaderConfig(config_settings, logo_name, work);
  zip.AddStream(work, kReaderConfigMember);

  WriteReaderLanguage(options.language_file, work);
  zip.AddStream(work, kReaderLanguageMember);

  if (s.Labels[kShowSplash] && FileExists(s.SplashName)) AddFile(zip, work, s.SplashName, FileNamePart(s.SplashName));
  if (s.AboutKind == AboutDialogKind::kImageDialog && !s.UseSplashImage && FileExists(s.AboutImage))
    AddFile(zip, work, s.AboutImage, std::string(kAboutImagePrefix) + FileNamePart(s.AboutImage));

  if (s.Labels[kBackgroundVisible])
    AddBytes(zip, work,
             BitmapFileOf(PictureOr(pictures.toolbar_background, builtin.toolbar_background, "toolbar background")),
             kToolbarBackgroundMember);

  for (std::size_t i = 0; i < kToolbarCommands.size(); ++i)
    AddBytes(zip, work,
             BitmapFileOf(PictureOr(pictures.glyphs[i], builtin.glyphs[i], kToolbarCommands[i].packed_name)),
             kToolbarCommands[i].packed_name);

  if (skin_folder) {
    const std::string& folder = *skin_folder;
    for (std::string_view bitmap : kSkinBitmaps)
      AddFile(zip, work, SkinFile(folder, bitmap), SkinMember(bitmap));
    // The theme file is named after its folder.
    AddFile(zip, work, SkinFile(folder, ThemeFolderName(folder) + ".ini"), SkinMember(kSkinIni));
  }

  zip.FlushArchive();
  zip.CloseArchive();
}

}  // namespace bookloom
