#include "core/language/interface_texts.h"

#include "core/appearance/toolbar_commands.h"
#include "core/language/language_file.h"
#include "core/platform/paths.h"
#include "core/platform/profile_ini.h"

namespace bookloom {

namespace {

using S = TextSection;

// Calls visit(section, key, english, field) for every text in the order a
// language is applied. english is the built-in caption; it equals the key
// unless given.
template <typename Visit>
void VisitTexts(InterfaceTexts& t, Visit&& visit) {
  auto dlg = [&](std::string_view key, std::string& field) { visit(S::kDlg, key, key, field); };
  auto menu = [&](std::string_view key, std::string& field, std::string_view english = {}) {
    visit(S::kMenu, key, english.empty() ? key : english, field);
  };
  auto str = [&](std::string_view key, std::string& field, std::string_view english = {}) {
    visit(S::kString, key, english.empty() ? key : english, field);
  };

  dlg("OK", t.ok);
  dlg("Cancel", t.cancel);
  dlg("Delete selected node?", t.delete_selected_node);
  dlg("Delete %d nodes?", t.delete_nodes);
  dlg("Select a Directory", t.select_directory);
  dlg("Cannot create output file", t.cannot_create_output);
  dlg("Run %s", t.run);
  dlg("Icon must be 32x32 pixels and 256 colors", t.icon_must_be);
  dlg("Cannot preview,Please select a skin", t.cannot_preview);

  InterfaceTexts::Menu& m = t.menu;
  menu("&File", m.file);
  menu("&New", m.new_project);
  menu("&Open", m.open);
  menu("&Save", m.save);
  menu("Save &As...", m.save_as, "Save &As");
  menu("&Close", m.close);
  menu("&Exit", m.exit);
  menu("&Help", m.help);
  menu("&User Manual", m.user_manual);
  menu("&Lumora77 Homepage", m.homepage, "&Lumora Homepage");
  menu("&About...", m.about);
  menu("&Edit Name", m.edit_name);
  menu("&Delete", m.delete_node);
  menu("&Property", m.property);
  menu("Move / &Sibling", m.move_sibling);
  menu("Move / Child / &First", m.move_child_first);
  menu("Move / Child / &Last", m.move_child_last);
  menu("Copy / S&ibling", m.copy_sibling);
  menu("Copy / Child / Fi&rst", m.copy_child_first);
  menu("Copy / Child / L&ast", m.copy_child_last);
  menu("&Cancel", m.cancel);
  // Linux desktop additions: the Edit menu and the recent projects.
  menu("&Edit", m.edit);
  menu("&Undo", m.undo);
  menu("&Redo", m.redo);
  menu("Open &Recent", m.open_recent);

  InterfaceTexts::Strings& s = t.strings;
  str("New", s.tool_new);
  str("Open", s.tool_open);
  str("Save", s.tool_save);
  str("Compile", s.tool_compile);
  str("About", s.tool_about);

  str("Files", s.bar_files);
  str("Contents", s.bar_contents, "Table of contents");
  str("Splash", s.bar_splash);
  str("About Diglog", s.bar_about, "About Dialog");
  str("Interface", s.bar_interface);
  str("Toolbar(1)", s.bar_toolbar1);
  str("Toolbar(2)", s.bar_toolbar2);
  str("Options", s.bar_options);
  str("Skin", s.bar_skin);
  str("Compile", s.bar_compile);

  str("ReLoad", s.files_reload);
  str("Filename", s.files_name_column);
  str("Path", s.files_path_column);
  str("Files Information", s.files_information);
  str("Total Files", s.files_total_files);
  str("Total Sizes", s.files_total_sizes);

  str("Creat with folders", s.create_with_folders, "Create with folders");
  str("Read html title", s.read_html_title);
  str("Read filename", s.read_filename);

  str("Show splash screen at startup", s.show_splash);
  str("seconds", s.seconds);

  str("ReLoad", s.about_reload);
  str("Filename", s.about_name_column);
  str("Path", s.about_path_column);
  str("Files Information", s.about_information);
  str("Total Files", s.about_total_files);
  str("Total Sizes", s.about_total_sizes);
  str("Preview", s.preview);
  str("Preview with Skin", s.preview_with_skin);
  str("Height", s.about_height);
  str("Width", s.about_width);

  // The window starts with two check boxes shortened ("Full", "Roll") and
  // the label "Bookmark"; the language files key all of them alike.
  for (std::size_t i = 0; i < kToolbarLanguageKeys.size(); ++i)
    str(kToolbarLanguageKeys[i], s.toolbar_checks[i], kToolbarCommands[i].check_caption);
  for (std::size_t i = 0; i < kToolbarLanguageKeys.size(); ++i)
    str(kToolbarLanguageKeys[i], s.toolbar_labels[i], kToolbarCommands[i].label);
  str("Enabled Toolbar", s.enabled_toolbar);
  str("Show buttons labels", s.show_button_labels, "Show button labels");

  str("Logo", s.logo);
  str("Visible", s.logo_visible);
  str("Link", s.logo_link);
  str("Change", s.logo_change);
  str("Height", s.logo_height);
  str("Width", s.logo_width);
  str("Background", s.background);
  str("Visible", s.background_visible);
  str("Change", s.background_change);
  str("StatusBar", s.status_bar);
  str("Visible", s.status_bar_visible);
  str("Text1", s.status_text1);
  str("Text2", s.status_text2);

  str("Enable Skin", s.enable_skin);

  str("Options", s.options);
  str("Title", s.title);
  str("Home", s.home);
  str("Default", s.default_page);
  str("eBook Icon", s.ebook_icon);
  str("Change", s.icon_change);
  str("Display", s.display);
  str("Run eBook Maximize", s.run_maximized);
  str("Width", s.display_width);
  str("Height", s.display_height);
  str("Reader Options", s.reader_options);
  str("Enable Context Menu", s.enable_context_menu);
  str("Enable Copy", s.enable_copy);
  str("Enable Flat Scroll", s.enable_flat_scroll);
  str("Enable HotTrack", s.enable_hot_track);
  str("Show[+][-]", s.show_plus_minus);
  str("Show Contents at startup", s.show_contents_at_startup);
  str("Show Selection", s.show_selection);
  str("Auto Sync", s.auto_sync, "Auto sync");
  str("Contents Width", s.contents_width);

  str("Compression", s.compression);
  str("None", s.compression_items[0]);
  str("Fast", s.compression_items[1]);
  str("Good", s.compression_items[2]);
  str("Best(maximum)", s.compression_items[3], "Best (maximum)");
  str("Compile", s.compile_button);

  str("Set As Default", s.set_as_default);
  str("Include sub nodes", s.include_sub_nodes);
  str("Property", s.property_caption);
  str("Caption", s.property_name);
  str("File/URL", s.property_link);
  str("Language", s.language_button);
}

}  // namespace

std::string_view SectionName(TextSection section) {
  switch (section) {
    case TextSection::kDlg: return "DLG";
    case TextSection::kMenu: return "Menu";
    case TextSection::kString: return "String";
  }
  return {};
}

namespace {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string InterfaceTexts::Lookup(TextSection section, std::string_view english) const {
  if (table) {
    const auto found = table->find({section, LowerAscii(english)});
    if (found != table->end() && !found->second.empty()) return found->second;
  }
  return std::string(english);
}

InterfaceTexts InterfaceTexts::English() {
  InterfaceTexts texts;
  VisitTexts(texts, [](TextSection, std::string_view, std::string_view english, std::string& field) {
    field = std::string(english);
  });
  texts.about_caption = "About";
  return texts;
}

bool ApplyLanguage(const std::string& path, InterfaceTexts& texts) {
  if (!FileExists(path)) return false;
  const int codepage = ReadLanguageInfo(path).codepage;
  const ProfileIni file(path);
  VisitTexts(texts, [&](TextSection section, std::string_view key, std::string_view, std::string& field) {
    field = LanguageTextToUtf8(LookupText(file, SectionName(section), key), codepage);
  });
  // The about previews take the about button's new caption.
  texts.about_caption = texts.strings.tool_about;
  auto table = std::make_shared<InterfaceTexts::Table>();
  for (const TextSection section : {TextSection::kDlg, TextSection::kMenu, TextSection::kString}) {
    for (const std::string& line : file.ReadSectionValues(SectionName(section))) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string_view key = TrimBlanks(std::string_view(line).substr(0, equals));
      const std::string_view value = TrimBlanks(std::string_view(line).substr(equals + 1));
      if (key.empty() || value.empty()) continue;
      table->emplace(std::make_pair(section, LowerAscii(key)), LanguageTextToUtf8(value, codepage));
    }
  }
  texts.table = std::move(table);
  return true;
}

std::vector<InterfaceTextKey> InterfaceTextKeys() {
  std::vector<InterfaceTextKey> keys;
  InterfaceTexts scratch;
  VisitTexts(scratch, [&](TextSection section, std::string_view key, std::string_view english, std::string&) {
    keys.push_back({section, key, english});
  });
  return keys;
}

}  // namespace bookloom
