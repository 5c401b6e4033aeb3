#include "reader/reader_config.h"

#include <optional>
#include <vector>

#include "core/appearance/toolbar_commands.h"
#include "core/platform/ini_text.h"
#include "core/platform/text.h"
#include "reader/charset.h"
#include "reader/codepages.h"
#include "reader/reader_texts.h"

namespace bookloom::reader {

namespace {

constexpr std::string_view kEbook = reader_key::kEbookSection;
const std::string_view kEbookName = *SectionName(reader_key::kEbookSection);
const std::string_view kToolbarLabelName = *SectionName(reader_key::kToolbarLabelSection);

template <std::size_t N>
std::array<bool, N> Flags(const std::optional<std::string>& value, std::string_view fallback) {
  const std::string_view text = value ? std::string_view(*value) : fallback;
  std::array<bool, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const char c = i < text.size() ? text[i] : (i < fallback.size() ? fallback[i] : '0');
    out[i] = c != '0';
  }
  return out;
}

}  // namespace

std::string ReaderLanguage::Text(std::string_view key) const {
  const auto it = texts.find(UpperName(key));
  return it == texts.end() ? std::string(key) : it->second;
}

ReaderLanguage ParseReaderLanguage(std::string_view bytes) {
  const std::vector<std::string> lines = SplitLines(bytes);
  const IniText ini(lines, kReaderRules);
  ReaderLanguage out;
  std::vector<std::pair<std::string, std::string>> raw;
  for (const IniText::Entry& entry : ini.Section("language"))
    if (!entry.key.empty()) raw.emplace_back(std::string(entry.key), ini.ValueText(entry.value));
  for (const auto& [key, value] : raw)
    if (SameText(key, kCodepageKey)) out.codepage = ParseInteger(value).value_or(0);
  // The section is a copy of a language file, whose bytes are in the code
  // page it names: a GBK text can be valid UTF-8 by chance ("目录" is), so
  // a named code page is taken at its word.
  const bool named = out.codepage > 0 && out.codepage != kUtf8Codepage && CanDecode(out.codepage);
  const auto decode = [&](std::string_view text) {
    return named ? DecodeToUtf8(text, out.codepage) : DecodeBookText(text, out.codepage);
  };
  for (const auto& [key, value] : raw) {
    if (value.empty() || SameText(key, kCodepageKey)) continue;
    out.texts.emplace(UpperName(decode(key)), decode(value));
  }
  return out;
}

ReaderConfig ParseReaderConfig(std::string_view bytes, int codepage) {
  const std::vector<std::string> lines = SplitLines(bytes);
  // Texts keep "//" (an address in Logourl) and tell an empty value from a
  // missing key; numbers follow the tool's settings reader.
  const IniText ini(lines, kReaderRules);
  ReaderConfig c;
  auto text = [&](std::string_view key, std::string_view fallback = {}) {
    const auto value = ini.Value(kEbookName, key);
    return DecodeBookText(value ? std::string_view(*value) : fallback, codepage);
  };
  auto number = [&](std::string_view key, int fallback) { return ReadIniInteger(lines, kEbook, key, fallback); };
  auto boolean = [&](std::string_view key) {
    const auto value = ini.Value(kEbookName, key);
    return value && !value->empty() && (*value)[0] != '0';
  };

  const int about = number(reader_key::kUseAbout, 0);
  c.use_about = about == 1 ? AboutKind::kHtml : about == 2 ? AboutKind::kImage : AboutKind::kNone;
  c.about_is_splash = boolean(reader_key::kAboutIsSplash);
  c.enable_skin = boolean(reader_key::kEnableSkin);
  c.title = text(reader_key::kTitle);
  c.homepage = text(reader_key::kHomepage);
  c.default_page = text(reader_key::kDefault);
  c.logo = text(reader_key::kLogo);
  c.logo_url = text(reader_key::kLogoUrl);
  c.contents_width = number(reader_key::kContentsWidth, c.contents_width);
  c.product = text(reader_key::kProduct);
  c.copyright = text(reader_key::kCopyright);
  c.coolbar = Flags<16>(ini.Value(kEbookName, reader_key::kCoolbar), reader_default::kCoolbar);
  c.other = Flags<8>(ini.Value(kEbookName, reader_key::kOther), reader_default::kOther);
  c.labels = Flags<6>(ini.Value(kEbookName, reader_key::kLabels), reader_default::kLabels);
  c.logo_height = number(reader_key::kLogoHeight, c.logo_height);
  c.logo_width = number(reader_key::kLogoWidth, c.logo_width);
  c.splash = text(reader_key::kSplash);
  c.splash_time = number(reader_key::kSplashTime, c.splash_time);
  c.max_show = boolean(reader_key::kMaxShow);
  c.form_width = number(reader_key::kFormWidth, c.form_width);
  c.form_height = number(reader_key::kFormHeight, c.form_height);
  c.bg_bitmap = text(reader_key::kBgBitmap, c.bg_bitmap);
  c.about_height = number(reader_key::kAboutHeight, c.about_height);
  c.about_width = number(reader_key::kAboutWidth, c.about_width);
  c.about_url = text(reader_key::kAboutUrl);
  c.img_about = text(reader_key::kImgAbout);
  for (std::size_t i = 0; i < kToolbarCommands.size(); ++i) {
    const auto value = ini.Value(kToolbarLabelName, kToolbarCommands[i].project_key);
    c.toolbar_labels[i] = DecodeBookText(value ? std::string_view(*value) : kToolbarCommands[i].label, codepage);
  }
  return c;
}

}  // namespace bookloom::reader
