#include "core/shell/settings_text.h"

#include <string>
#include <vector>

#include "core/appearance/toolbar_commands.h"
#include "core/platform/ini_text.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

class SettingsWriter {
 public:
  void Section(std::string_view header) { lines_.emplace_back(header); }
  void Text(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += value;
    lines_.push_back(std::move(line));
  }
  void Number(std::string_view key, long long value) { Text(key, std::to_string(value)); }
  void Flag(std::string_view key, bool value) { Text(key, value ? "1" : "0"); }
  template <std::size_t N>
  void Flags(std::string_view key, const std::array<bool, N>& flags) {
    Text(key, FlagString(flags));
  }
  std::string Joined() const { return JoinLinesCrlf(lines_); }

 private:
  std::vector<std::string> lines_;
};

class SettingsReader {
 public:
  explicit SettingsReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  void Section(std::string_view header) { section_ = header; }
  std::string Text(std::string_view key, std::string_view fallback) const {
    return ReadIniString(lines_, section_, key, fallback);
  }
  std::int32_t Number(std::string_view key, std::int32_t fallback) const {
    return ReadIniInteger(lines_, section_, key, fallback);
  }
  template <int kMin, int kMax>
  void Position(std::string_view key, std::int32_t fallback, UpDown<kMin, kMax>& control) const {
    control.SetPosition(Number(key, fallback));
  }
  // A single flag is set exactly when its value is "1".
  bool Flag(std::string_view key) const { return Text(key, "0") == "1"; }
  template <std::size_t N>
  void Flags(std::string_view key, std::string_view fallback, std::array<bool, N>& flags) const {
    flags = ParseFlagString<N>(Text(key, fallback), fallback);
  }

 private:
  std::vector<std::string> lines_;
  std::string_view section_;
};

}  // namespace

void WriteProjectSettings(const TProjectSettings& s, Stream& stream) {
  SettingsWriter w;
  w.Section(kEbookSection);
  w.Flag("EnableSkin", s.EnableSkin);
  w.Number("SkinIndex", s.SkinIndex);
  w.Text("Title", s.Title);
  w.Text("Homepage", s.Homepage);
  w.Text("Default", s.Default);
  w.Text("Product", s.Product);
  w.Text("Copyright", s.Copyright);
  w.Text("OutFile", s.OutFile);
  w.Number("ContentsWidth", s.ContentsWidth.Position());
  w.Flags("Coolbar", s.Coolbar);
  w.Flags("other", s.other);
  w.Flags("Labels", s.Labels);
  w.Number("logoheight", s.logoheight.Position());
  w.Number("logowidth", s.logowidth.Position());
  w.Text("SplashName", s.SplashName);
  w.Number("SplashTime", s.SplashTime.Position());
  w.Flag("MaxShow", s.MaxShow);
  w.Number("FormWidth", s.FormWidth.Position());
  w.Number("FormHeight", s.FormHeight.Position());
  w.Number("AboutHeight", s.AboutHeight.Position());
  w.Number("AboutWidth", s.AboutWidth.Position());
  w.Text("AboutURL", s.AboutURL);

  w.Section(kToolbarLabelSection);
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) w.Text(kToolbarCommands[i].project_key, s.ToolbarLabels[i]);

  w.Section(kFilesSection);
  w.Text("FilePath", s.FilePath);
  w.Text("AboutPath", s.AboutPath);
  w.Text("FilesCount", s.FilesCount);
  w.Text("FilesSize", s.FilesSize);
  w.Text("AboutCount", s.AboutCount);
  w.Text("AboutSize", s.AboutSize);

  stream.WriteBytes(w.Joined());
}

void ReadProjectSettings(Stream& stream, TProjectSettings& s) {
  const Bytes bytes = stream.ReadAll();
  SettingsReader r(SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));

  r.Section(kEbookSection);
  s.EnableSkin = r.Flag("EnableSkin");
  s.SkinIndex = r.Number("SkinIndex", 0);
  s.Title = r.Text("Title", "");
  s.Homepage = r.Text("Homepage", "");
  s.Default = r.Text("Default", "");
  s.Product = r.Text("Product", kProductName);
  s.Copyright = r.Text("Copyright", kMakerNotice);
  s.OutFile = r.Text("OutFile", "");
  r.Position("ContentsWidth", 180, s.ContentsWidth);
  r.Flags("Coolbar", kCoolbarReadDefault, s.Coolbar);
  r.Flags("other", kOtherReadDefault, s.other);
  r.Flags("Labels", kLabelsReadDefault, s.Labels);
  r.Position("logoheight", 43, s.logoheight);
  r.Position("logowidth", 100, s.logowidth);
  s.SplashName = r.Text("SplashName", "");
  r.Position("SplashTime", 2, s.SplashTime);
  s.MaxShow = r.Flag("MaxShow");
  r.Position("FormWidth", 640, s.FormWidth);
  r.Position("FormHeight", 480, s.FormHeight);
  r.Position("AboutHeight", 320, s.AboutHeight);
  r.Position("AboutWidth", 400, s.AboutWidth);
  s.AboutURL = r.Text("AboutURL", "");

  r.Section(kToolbarLabelSection);
  for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
    const std::string_view key = kToolbarCommands[i].project_key;
    s.ToolbarLabels[i] = r.Text(key, key);
  }

  r.Section(kFilesSection);
  s.FilePath = r.Text("FilePath", "");
  s.AboutPath = r.Text("AboutPath", "");
  s.FilesCount = r.Text("FilesCount", "0");
  s.FilesSize = r.Text("FilesSize", "0");
  s.AboutCount = r.Text("AboutCount", "0");
  s.AboutSize = r.Text("AboutSize", "0");
}

}  // namespace bookloom
