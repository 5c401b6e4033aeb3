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
  auto add = [&lines](std::string_view name, std::string_view value) {
    lines.push_back(std::string(name) + "=" + std::string(value));
  };
  auto add_int = [&add](std::string_view name, long long value) { add(name, std::to_string(value)); };

  lines.emplace_back(reader_key::kEbookSection);
  add_int(reader_key::kUseAbout, static_cast<int>(s.AboutKind));
  add(reader_key::kAboutIsSplash, Bool(s.UseSplashImage));
  add(reader_key::kEnableSkin, Bool(ReaderSkinEnabled(s)));
  add(reader_key::kTitle, s.Title);
  add(reader_key::kHomepage, RelativeDir(s.FilePath, s.Homepage));
  add(reader_key::kDefault, RelativeDir(s.FilePath, s.Default));
  add(reader_key::kLogo, logo_file_name);
  add(reader_key::kLogoUrl, s.LogoUrl);
  add_int(reader_key::kContentsWidth, s.ContentsWidth.Position());
  add(reader_key::kProduct, s.Product);
  add(reader_key::kCopyright, s.Copyright);
  add(reader_key::kCoolbar, FlagString(s.Coolbar));
  // The reader reads nine option flags; the ninth has no check box.
  std::string other = FlagString(s.other);
  FlagChar(false, other);
  add(reader_key::kOther, other);
  add(reader_key::kLabels, FlagString(s.Labels));
  add_int(reader_key::kLogoHeight, s.logoheight.Position());
  add_int(reader_key::kLogoWidth, s.logowidth.Position());
  add(reader_key::kSplash, FileNamePart(s.SplashName));
  add_int(reader_key::kSplashTime, s.SplashTime.Position());
  add(reader_key::kMaxShow, Bool(s.MaxShow));
  add_int(reader_key::kFormWidth, s.FormWidth.Position());
  add_int(reader_key::kFormHeight, s.FormHeight.Position());
  add(reader_key::kBgBitmap, kToolbarBackgroundMember);
  add_int(reader_key::kAboutHeight, s.AboutHeight.Position());
  add_int(reader_key::kAboutWidth, s.AboutWidth.Position());
  add(reader_key::kAboutUrl, RelativeDir(s.AboutPath, s.AboutURL));
  add(reader_key::kImgAbout, std::string(kAboutImagePrefix) + FileNamePart(s.AboutImage));

  lines.emplace_back(reader_key::kToolbarLabelSection);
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
