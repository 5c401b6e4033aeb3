#pragma once
// The layout of a compiled eBook, shared by the compiler that writes it, the
// reader that reads it and the test packer that imitates the compiler:
// the reader runtime, then an archive whose first member is the settings
// archive "ebookInfo.dat", then the about pages under "BookAbout\", then the
// book's pages. The settings archive holds "tree.dat", the logo,
// "ebookcfg.ini", "language.ini", the splash and about pictures,
// "Toolbar.bmp", the sixteen button pictures and the skin under "themes\".
// Header only: the reader runtime links none of the compiler.
#include <array>
#include <string>
#include <string_view>

namespace bookloom {

// ---- members of the outer archive ----
inline constexpr std::string_view kSettingsArchiveMember = "ebookInfo.dat";
inline constexpr std::string_view kAboutPagesPrefix = "BookAbout\\";

// ---- members of the settings archive ----
inline constexpr std::string_view kTreeRecordMember = "tree.dat";
inline constexpr std::string_view kReaderConfigMember = "ebookcfg.ini";
inline constexpr std::string_view kReaderLanguageMember = "language.ini";
inline constexpr std::string_view kToolbarBackgroundMember = "Toolbar.bmp";
inline constexpr std::string_view kAboutImagePrefix = "About\\";
// The skin: its three bitmaps and its theme file, under one prefix.
inline constexpr std::string_view kSkinMemberPrefix = "themes\\";
inline constexpr std::string_view kSkinCaptionBar = "captionbar.bmp";
inline constexpr std::string_view kSkinBorders = "borders.bmp";
inline constexpr std::string_view kSkinCapButton = "capbutton.bmp";
inline constexpr std::string_view kSkinIni = "theme.ini";
// The bitmaps in the order they are packed.
inline constexpr std::array<std::string_view, 3> kSkinBitmaps{kSkinBorders, kSkinCapButton, kSkinCaptionBar};
// The member name of the skin file name.
inline std::string SkinMember(std::string_view name) { return std::string(kSkinMemberPrefix) + std::string(name); }

// ---- "ebookcfg.ini" ----
namespace reader_key {
inline constexpr std::string_view kEbookSection = "[ebook]";
inline constexpr std::string_view kToolbarLabelSection = "[ToolbarLabel]";  // keyed by the buttons' project keys

// The keys of [ebook], in the order they are written.
inline constexpr std::string_view kUseAbout = "UseAbout";
inline constexpr std::string_view kAboutIsSplash = "AboutisSplash";
inline constexpr std::string_view kEnableSkin = "EnableSkin";
inline constexpr std::string_view kTitle = "Title";
inline constexpr std::string_view kHomepage = "Homepage";
inline constexpr std::string_view kDefault = "default";
inline constexpr std::string_view kLogo = "Logo";
inline constexpr std::string_view kLogoUrl = "Logourl";
inline constexpr std::string_view kContentsWidth = "ContentsWidth";
inline constexpr std::string_view kProduct = "Product";
inline constexpr std::string_view kCopyright = "Copyright";
inline constexpr std::string_view kCoolbar = "Coolbar";
inline constexpr std::string_view kOther = "other";
inline constexpr std::string_view kLabels = "Labels";
inline constexpr std::string_view kLogoHeight = "logoheight";
inline constexpr std::string_view kLogoWidth = "logowidth";
inline constexpr std::string_view kSplash = "Splash";
inline constexpr std::string_view kSplashTime = "SplashTime";
inline constexpr std::string_view kMaxShow = "MaxShow";
inline constexpr std::string_view kFormWidth = "FormWidth";
inline constexpr std::string_view kFormHeight = "FormHeight";
inline constexpr std::string_view kBgBitmap = "BgBitmap";
inline constexpr std::string_view kAboutHeight = "AboutHeight";
inline constexpr std::string_view kAboutWidth = "AboutWidth";
inline constexpr std::string_view kAboutUrl = "AboutURL";
inline constexpr std::string_view kImgAbout = "imgAbout";
}  // namespace reader_key

// What the reader takes for a key of [ebook] that is missing; the keys not
// named here read as empty texts, 0 and unset flags.
namespace reader_default {
inline constexpr int kContentsWidth = 180;
inline constexpr std::string_view kCoolbar = "1111111111111111";
inline constexpr std::string_view kOther = "11111111";
inline constexpr std::string_view kLabels = "011100";
inline constexpr int kLogoHeight = 30;
inline constexpr int kLogoWidth = 100;
inline constexpr int kSplashTime = 2;
inline constexpr int kFormWidth = 640;
inline constexpr int kFormHeight = 480;
inline constexpr std::string_view kBgBitmap = kToolbarBackgroundMember;
inline constexpr int kAboutHeight = 320;
inline constexpr int kAboutWidth = 400;
}  // namespace reader_default

}  // namespace bookloom
