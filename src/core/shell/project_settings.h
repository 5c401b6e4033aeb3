#pragma once
// Every setting of an open project with its starting value. The fields that
// the project file carries are named after their keys in "ebookcfg.dat"; the
// others carry the names of what they hold. A fresh TProjectSettings holds the
// values of the main window before any reset has run.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bookloom {

// The maker's fixed texts, used as starting values and read defaults.
inline constexpr std::string_view kMakerNotice = "Copyright (C) Lumora77. All rights reserved.";
inline constexpr std::string_view kMakerWebAddress = "https://www.lumora77.com/";
inline constexpr std::string_view kProductName = "Bookloom Studio";
inline constexpr std::string_view kDefaultTitle = "Lumora77 Bookloom Studio";

// An integer shown in an edit bound to an up-down control. The position is
// 16-bit signed and always lies in [kMin, kMax]: setting a value outside the
// range stores the nearer end of the range, as the control itself does.
template <int kMin, int kMax>
class UpDown {
  static_assert(kMin <= kMax && kMin >= INT16_MIN && kMax <= INT16_MAX);

 public:
  static constexpr int kMinimum = kMin;
  static constexpr int kMaximum = kMax;

  constexpr explicit UpDown(long long position) { SetPosition(position); }

  constexpr int Position() const { return position_; }
  // Stores position clamped to the range.
  constexpr void SetPosition(long long position) {
    position_ = static_cast<std::int16_t>(std::clamp<long long>(position, kMin, kMax));
  }
  constexpr bool operator==(const UpDown&) const = default;

 private:
  std::int16_t position_ = kMin;
};

// Positions in the "other" flag string (reader options).
enum OtherFlag : std::size_t {
  kEnableContextMenu,
  kEnableCopy,
  kEnableFlatScroll,
  kEnableHotTrack,
  kShowPlusMinus,
  kShowContentsAtStartup,
  kShowSelection,
  kAutoSync,
  kOtherFlagCount
};

// Positions in the "Labels" flag string (visibility switches).
enum LabelsFlag : std::size_t {
  kShowSplash,
  kToolbarEnabled,
  kShowButtonLabels,
  kLogoVisible,
  kBackgroundVisible,
  kStatusBarVisible,
  kLabelsFlagCount
};

inline constexpr std::size_t kToolbarButtonCount = 16;

// One position of a flag string: its caption, the studio's check box that
// edits it and the value a fresh project starts with.
struct FlagPosition {
  std::string_view caption;
  std::string_view control;
  bool initial = false;
};

inline constexpr std::array<FlagPosition, kOtherFlagCount> kOtherPositions = [] {
  std::array<FlagPosition, kOtherFlagCount> p{};
  p[kEnableContextMenu] = {"Enable Context Menu", "CheckBox16", true};
  p[kEnableCopy] = {"Enable Copy", "CheckBox17", true};
  p[kEnableFlatScroll] = {"Enable Flat Scroll", "CheckBox18", true};
  p[kEnableHotTrack] = {"Enable HotTrack", "CheckBox19", true};
  p[kShowPlusMinus] = {"Show [+][-]", "CheckBox20", true};
  p[kShowContentsAtStartup] = {"Show Contents at startup", "CheckBox21", false};
  p[kShowSelection] = {"Show Selection", "CheckBox22", true};
  p[kAutoSync] = {"Auto sync", "CheckBox23", false};
  return p;
}();

inline constexpr std::array<FlagPosition, kLabelsFlagCount> kLabelsPositions = [] {
  std::array<FlagPosition, kLabelsFlagCount> p{};
  p[kShowSplash] = {"Show splash", "ChkSplash", false};
  p[kToolbarEnabled] = {"Toolbar enabled", "ChkBoxToolbar", true};
  p[kShowButtonLabels] = {"Show button labels", "ChkBoxbtncap", false};
  p[kLogoVisible] = {"Logo visible", "ChkBoxlogo", true};
  p[kBackgroundVisible] = {"Background visible", "ChkBoxBg", false};
  p[kStatusBarVisible] = {"Status bar visible", "ChkBoxStubar", false};
  return p;
}();

// The flags a fresh project starts with, one per position.
template <std::size_t N>
constexpr std::array<bool, N> InitialFlags(const std::array<FlagPosition, N>& positions) {
  std::array<bool, N> flags{};
  for (std::size_t i = 0; i < N; ++i) flags[i] = positions[i].initial;
  return flags;
}

using CoolbarFlags = std::array<bool, kToolbarButtonCount>;
using OtherFlags = std::array<bool, kOtherFlagCount>;
using LabelsFlags = std::array<bool, kLabelsFlagCount>;

// The kind of about dialog the reader shows (the "Dialog" radio group).
enum class AboutDialogKind { kNone = 0, kHtmlDialog = 1, kImageDialog = 2 };

// Compression of the book's pages (the "Compression" radio group).
enum class PageCompression { kNone = 0, kFast = 1, kGood = 2, kBest = 3 };

// The labels the sixteen toolbar buttons start with ("Back" ... "Exit").
std::array<std::string, kToolbarButtonCount> InitialToolbarLabels();

struct TProjectSettings {
  // ---- [ebook] of the project file, in the order it is written ----
  bool EnableSkin = false;
  std::int32_t SkinIndex = -1;  // index into the skin list, -1 for none
  std::string Title{kDefaultTitle};
  std::string Homepage;  // full path of the home page
  std::string Default;   // full path of the page shown first
  std::string Product{kProductName};  // status bar text 1
  std::string Copyright{kMakerNotice};  // status bar text 2
  std::string OutFile;   // full path of the eBook executable
  UpDown<100, 400> ContentsWidth{180};
  CoolbarFlags Coolbar{true, true, true, true, true, true, true, true,
                       true, true, true, true, true, true, true, true};
  OtherFlags other = InitialFlags(kOtherPositions);
  LabelsFlags Labels = InitialFlags(kLabelsPositions);
  UpDown<20, 70> logoheight{30};
  UpDown<30, 150> logowidth{100};
  std::string SplashName;  // full path of the splash picture
  UpDown<1, 10> SplashTime{2};  // seconds
  bool MaxShow = false;
  UpDown<0, 1500> FormWidth{640};
  UpDown<0, 1500> FormHeight{480};
  UpDown<0, 600> AboutHeight{320};
  UpDown<0, 800> AboutWidth{400};
  std::string AboutURL;  // start page of the HTML about dialog

  // ---- [ToolbarLabel]: labels of the sixteen buttons, in Coolbar order ----
  std::array<std::string, kToolbarButtonCount> ToolbarLabels = InitialToolbarLabels();

  // ---- [Files] ----
  std::string FilePath;   // source folder, with its trailing separator
  std::string AboutPath;  // about folder, with its trailing separator
  std::string FilesCount{"0"};
  std::string FilesSize{"0"};
  std::string AboutCount{"0"};
  std::string AboutSize{"0"};

  // ---- further keys of [ebook]: readers of the first format ignore them,
  // and a file without them leaves these settings as they are ----
  std::string LogoUrl{kMakerWebAddress};  // the logo's link address
  AboutDialogKind AboutKind = AboutDialogKind::kNone;
  bool UseSplashImage = false;  // the about image is the splash picture
  std::string AboutImage;       // about image path
  PageCompression Compression = PageCompression::kBest;
  // The reader's language: the file name of a language file of the tool's
  // language folder; empty for none (the studio then gives the reader its
  // interface language, the command line English).
  std::string Language;
  // ---- further key of [Files] ----
  // Exclusion patterns of both folders' scans, joined by ";" (see
  // PathPatternMatch): paths that stay out of the lists and the contents.
  std::string Exclude;

  bool operator==(const TProjectSettings&) const = default;
};

// Appends "1" to text when flag is set, "0" otherwise.
void FlagChar(bool flag, std::string& text);
// A flag-string character read back: every character but "0" is set.
bool CharFlag(char c);

// The flag string of flags, one character per flag in order.
template <std::size_t N>
std::string FlagString(const std::array<bool, N>& flags) {
  std::string text;
  text.reserve(N);
  for (bool flag : flags) FlagChar(flag, text);
  return text;
}

// Position i of a flag string read back from text, with the positions past
// its end taken from fallback and those past both counted as set.
inline bool FlagAt(std::string_view text, std::string_view fallback, std::size_t i) {
  if (i < text.size()) return CharFlag(text[i]);
  if (i < fallback.size()) return CharFlag(fallback[i]);
  return true;
}

// Reads a flag string. The writers always write every position; a shorter
// text takes the positions past its end from fallback (the flag string the
// reader would use when the key were missing), so a truncated value never
// silently turns options off; a position past both texts counts as set.
// Characters past N are ignored.
template <std::size_t N>
std::array<bool, N> ParseFlagString(std::string_view text, std::string_view fallback) {
  std::array<bool, N> flags{};
  for (std::size_t i = 0; i < N; ++i) flags[i] = FlagAt(text, fallback, i);
  return flags;
}

}  // namespace bookloom
