#include "core/compiler/reader_config.h"

#include <vector>

#include "core/appearance/toolbar_commands.h"
#include "core/language/language_file.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/sources/file_helpers.h"

namespace bookloom {

namespace {

std::string Bool(bool value) { return value ? "1" : "0"; }

}  // namespace

bool ReaderSkinEnabled(const TProjectSettings& settings) { return settings.EnableSkin && settings.SkinIndex != -1; }

void WriteReaderConfig(const Project& project, std::string_view logo_file_name, Stream& stream) {
  WriteReaderConfig(project.settings, logo_file_name, stream);
}

void WriteReaderConfig(const TProjectSettings& s, std::string_view logo_file_name, Stream& stream) {
  stream.Clear();
  std::vector<std::string> lines;
  auto add = [&lines](std::string_view key, std::string_view value) {
    lines.push_back(std::string(key) + "=" + std::string(value));
  };
  auto add_int = [&add](std::string_view key, long long value) { add(key, std::to_string(value)); };

  lines.emplace_back("[ebook]");
  add_int("UseAbout", static_cast<int>(s.AboutKind));
  add("AboutisSplash", Bool(s.UseSplashImage));
  add("EnableSkin", Bool(ReaderSkinEnabled(s)));
  add("Title", s.Title);
  add("Homepage", RelativeDir(s.FilePath, s.Homepage));
  add("default", RelativeDir(s.FilePath, s.Default));
  add("Logo", logo_file_name);
  add("Logourl", s.LogoUrl);
  add_int("ContentsWidth", s.ContentsWidth.Position());
  add("Product", s.Product);
  add("Copyright", s.Copyright);
  add("Coolbar", FlagString(s.Coolbar));
  // The reader reads nine option flags; the ninth has no check box.
  std::string other = FlagString(s.other);
  FlagChar(false, other);
  add("other", other);
  add("Labels", FlagString(s.Labels));
  add_int("logoheight", s.logoheight.Position());
  add_int("logowidth", s.logowidth.Position());
  add("Splash", FileNamePart(s.SplashName));
  add_int("SplashTime", s.SplashTime.Position());
  add("MaxShow", Bool(s.MaxShow));
  add_int("FormWidth", s.FormWidth.Position());
  add_int("FormHeight", s.FormHeight.Position());
  add("BgBitmap", kToolbarBackgroundMember);
  add_int("AboutHeight", s.AboutHeight.Position());
  add_int("AboutWidth", s.AboutWidth.Position());
  add("AboutURL", RelativeDir(s.AboutPath, s.AboutURL));
  add("imgAbout", std::string(kAboutImagePrefix) + FileNamePart(s.AboutImage));

  lines.emplace_back("[ToolbarLabel]");
  for (std::size_t i = 0; i < kToolbarCommands.size(); ++i) add(kToolbarCommands[i].project_key, s.ToolbarLabels[i]);

  stream.WriteBytes(JoinLinesCrlf(lines));
}

void WriteReaderLanguage(const std::string& language_file, Stream& stream) {
  stream.Clear();
  std::vector<std::string> lines{"[language]"};
  for (std::string& line : ReadReaderTexts(language_file)) lines.push_back(std::move(line));
  stream.WriteBytes(JoinLinesCrlf(lines));
}

}  // namespace bookloom
