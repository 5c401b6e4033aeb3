// Packs a test eBook: the reader runtime followed by an archive with the
// member layout the compiler writes. "ebookInfo.dat" first (stored raw),
// then the about pages under "BookAbout\", then the pages; inside
// "ebookInfo.dat" tree.dat, the logo, ebookcfg.ini, language.ini, the splash
// and about pictures, Toolbar.bmp, the sixteen button pictures and the skin.
// Text records in the settings folder may use LF line ends; they are stored
// with CR LF as the tool writes them.
//
//   pack_book --runtime FILE --out FILE --settings DIR --pages DIR
//             --resources DIR [--about DIR] [--skin DIR]
//
// The settings folder holds ebookcfg.ini, language.ini and tree.dat, and may
// hold the pictures the configuration names; missing ones come from the
// resources folder (logo.bmp, splash.bmp, about.bmp, Toolbar.bmp, Buttons/).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "core/appearance/toolbar_commands.h"
#include "core/archive/lum_zip.h"
#include "core/compiler/ebook_layout.h"
#include "core/platform/error.h"
#include "core/platform/ini_text.h"
#include "core/platform/paths.h"
#include "core/platform/stream.h"
#include "core/platform/text.h"

namespace {

using namespace bookloom;

std::vector<std::string> FilesBelow(const std::string& folder, const std::string& relative = "") {
  std::vector<std::string> names;
  DIR* dir = ::opendir((folder + relative).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  for (const std::string& name : names) {
    const std::string path = folder + relative + name;
    if (DirectoryExists(path)) {
      for (std::string& inner : FilesBelow(folder, relative + name + "/")) out.push_back(std::move(inner));
    } else {
      out.push_back(relative + name);
    }
  }
  return out;
}

std::string Crlf(const Bytes& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  return JoinLinesCrlf(SplitLines(text));
}

void Add(TLumZip& zip, const Bytes& bytes, const std::string& name) {
  MemoryStream stream(bytes);
  zip.AddStream(stream, name);
}

// A file of the settings folder, else of the resources folder.
std::optional<Bytes> Picture(const std::string& settings, const std::string& resources, const std::string& name,
                             const std::string& fallback) {
  if (const auto found = FindInFolder(settings, FileNamePart(name))) return ReadFileBytes(*found);
  if (!fallback.empty()) {
    if (const auto found = FindInFolder(resources, fallback)) return ReadFileBytes(*found);
  }
  return std::nullopt;
}

int Pack(const std::vector<std::string>& args) {
  std::string runtime, out, settings, pages, resources, about, skin;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string value = WithTrailingSeparator(args[i + 1]);
    if (key == "--runtime") runtime = args[i + 1];
    else if (key == "--out") out = args[i + 1];
    else if (key == "--settings") settings = value;
    else if (key == "--pages") pages = value;
    else if (key == "--resources") resources = value;
    else if (key == "--about") about = value;
    else if (key == "--skin") skin = value;
    else throw Error("unknown argument " + key);
  }
  if (runtime.empty() || out.empty() || settings.empty() || pages.empty() || resources.empty())
    throw Error("usage: pack_book --runtime FILE --out FILE --settings DIR --pages DIR --resources DIR [--about DIR] [--skin DIR]");

  const std::string config_text = Crlf(ReadFileBytes(settings + std::string(kReaderConfigMember)));
  const std::vector<std::string> config = SplitLines(config_text);
  auto key = [&](std::string_view name) { return ReadIniString(config, reader_key::kEbookSection, name, ""); };
  const std::string labels = key(reader_key::kLabels);

  MemoryStream settings_archive;
  TLumZip inner;
  inner.SetArchiveStream(&settings_archive);
  inner.OpenArchive();
  inner.SetCompressionLevel(TFileCompressionLevel::fcMaximum);
  const std::string tree = Crlf(ReadFileBytes(settings + std::string(kTreeRecordMember)));
  Add(inner, Bytes(tree.begin(), tree.end()), std::string(kTreeRecordMember));
  const std::string logo = key(reader_key::kLogo);
  if (auto bytes = Picture(settings, resources, logo, "logo.bmp")) Add(inner, *bytes, logo);
  Add(inner, Bytes(config_text.begin(), config_text.end()), std::string(kReaderConfigMember));
  const std::string language = Crlf(ReadFileBytes(settings + std::string(kReaderLanguageMember)));
  Add(inner, Bytes(language.begin(), language.end()), std::string(kReaderLanguageMember));
  const std::string splash = key(reader_key::kSplash);
  if (!labels.empty() && labels[0] != '0' && !splash.empty()) {
    if (auto bytes = Picture(settings, resources, splash, "splash.bmp")) Add(inner, *bytes, splash);
  }
  if (key(reader_key::kUseAbout) == "2" && key(reader_key::kAboutIsSplash) != "1") {
    const std::string image = key(reader_key::kImgAbout);
    if (auto bytes = Picture(settings, resources, image, "about.bmp")) Add(inner, *bytes, image);
  }
  if (labels.size() > 4 && labels[4] != '0') {
    const std::string background(kToolbarBackgroundMember);
    if (auto bytes = Picture(settings, resources, background, "Toolbar.bmp")) Add(inner, *bytes, background);
  }
  for (const ToolbarCommand& command : kToolbarCommands) {
    auto bytes = Picture(settings, resources, std::string(command.packed_name), "");
    if (!bytes) bytes = ReadFileBytes(*FindInFolder(resources + "Buttons/", command.buttons_file));
    Add(inner, *bytes, std::string(command.packed_name));
  }
  if (key(reader_key::kEnableSkin) == "1" && !skin.empty()) {
    for (const std::string_view name : kSkinBitmaps) {
      const auto found = FindInFolder(skin, name);
      if (!found) throw Error("the skin folder has no " + std::string(name));
      Add(inner, ReadFileBytes(*found), SkinMember(name));
    }
    std::string folder = skin.substr(0, skin.size() - 1);
    const auto ini = FindInFolder(skin, FileNamePart(folder) + ".ini");
    if (!ini) throw Error("the skin folder has no ini named after it");
    Add(inner, ReadFileBytes(*ini), SkinMember(kSkinIni));
  }
  inner.FlushArchive();
  inner.CloseArchive();

  AtomicFile file(out);
  TLumZip outer;
  outer.SetArchiveStream(&file.stream());
  outer.OpenArchive();
  outer.SetCompressionLevel(TFileCompressionLevel::fcNone);
  const Bytes runtime_image = ReadFileBytes(runtime);
  file.stream().WriteBuffer(runtime_image.data(), runtime_image.size());
  outer.AddStream(settings_archive, kSettingsArchiveMember);
  outer.SetCompressionLevel(TFileCompressionLevel::fcMaximum);
  if (key(reader_key::kUseAbout) == "1" && !about.empty()) {
    for (const std::string& relative : FilesBelow(about))
      Add(outer, ReadFileBytes(about + relative), std::string(kAboutPagesPrefix) + NativeToStored(relative));
  }
  for (const std::string& relative : FilesBelow(pages)) Add(outer, ReadFileBytes(pages + relative), NativeToStored(relative));
  outer.FlushArchive();
  outer.CloseArchive();
  file.Commit();
  ::chmod(out.c_str(), 0755);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Pack(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pack_book: %s\n", error.what());
    return 1;
  }
}
