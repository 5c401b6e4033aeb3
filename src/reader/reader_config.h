#pragma once
// The reader's view of "ebookcfg.ini" and "language.ini": every key with the
// value the tool writes, or the tool's own default when a key is missing.
// Texts are decoded to UTF-8 (see DecodeBookText).
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "core/compiler/ebook_layout.h"

namespace bookloom::reader {

enum class AboutKind { kNone = 0, kHtml = 1, kImage = 2 };

struct ReaderConfig {
  AboutKind use_about = AboutKind::kNone;
  bool about_is_splash = false;
  bool enable_skin = false;
  std::string title;
  std::string homepage;      // member of the outer archive
  std::string default_page;  // member of the outer archive
  std::string logo;          // member of "ebookInfo.dat"
  std::string logo_url;
  int contents_width = reader_default::kContentsWidth;
  std::string product;
  std::string copyright;
  std::array<bool, 16> coolbar{};  // the sixteen commands shown
  // Enable Context Menu, Enable Copy, Enable Flat Scroll, Enable HotTrack,
  // Show[+][-], Show Contents at startup, Show Selection, Auto sync.
  std::array<bool, 8> other{};
  // Splash, toolbar shown, button labels, logo, toolbar background, status bar.
  std::array<bool, 6> labels{};
  int logo_height = reader_default::kLogoHeight;
  int logo_width = reader_default::kLogoWidth;
  std::string splash;  // member of "ebookInfo.dat"; empty for none
  int splash_time = reader_default::kSplashTime;
  bool max_show = false;
  int form_width = reader_default::kFormWidth;
  int form_height = reader_default::kFormHeight;
  std::string bg_bitmap{reader_default::kBgBitmap};
  int about_height = reader_default::kAboutHeight;
  int about_width = reader_default::kAboutWidth;
  std::string about_url;  // relative to "BookAbout\"
  std::string img_about;  // member of "ebookInfo.dat"
  std::array<std::string, 16> toolbar_labels;  // in the order of kToolbarCommands

  bool ShowSplash() const { return labels[0]; }
  bool ShowToolbar() const { return labels[1]; }
  bool ShowButtonLabels() const { return labels[2]; }
  bool ShowLogo() const { return labels[3]; }
  bool ShowToolbarBackground() const { return labels[4]; }
  bool ShowStatusBar() const { return labels[5]; }
};

// The reader's texts of "language.ini" section [language].
struct ReaderLanguage {
  int codepage = 0;  // its Codepage key; 0 when missing
  // Upper-cased key -> text decoded to UTF-8; empty values are left out.
  std::map<std::string, std::string> texts;

  // The translation of key, or key itself.
  std::string Text(std::string_view key) const;
};

ReaderLanguage ParseReaderLanguage(std::string_view bytes);

// codepage: the Codepage of "language.ini" (0 for none).
ReaderConfig ParseReaderConfig(std::string_view bytes, int codepage);

}  // namespace bookloom::reader
