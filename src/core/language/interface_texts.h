#pragma once
// Every text of the studio's interface that a language file can replace, as
// data: the studio copies these into its widgets. Texts are UTF-8 for
// display.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bookloom {

enum class TextSection { kDlg, kMenu, kString };

// "DLG", "Menu" or "String".
std::string_view SectionName(TextSection section);

struct InterfaceTexts {
  // [DLG]: the buttons of the node properties dialog and the message texts.
  std::string ok;
  std::string cancel;
  std::string delete_selected_node;  // "Delete selected node?"
  std::string delete_nodes;          // "Delete %d nodes?"
  std::string select_directory;      // "Select a Directory"
  std::string cannot_create_output;  // "Cannot create output file"
  std::string run;                   // "Run %s"
  std::string icon_must_be;          // "Icon must be 32x32 pixels and 256 colors"
  std::string cannot_preview;        // "Cannot preview,Please select a skin"
  // Caption of the about previews; follows the "About" tool button.
  std::string about_caption;

  struct Menu {
    // Main menu.
    std::string file, new_project, open, save, save_as, close, exit;
    std::string help, user_manual, homepage, about;
    // Pop-up menu of the contents tree.
    std::string edit_name, delete_node, property;
    // Drop menu of the contents tree.
    std::string move_sibling, move_child_first, move_child_last;
    std::string copy_sibling, copy_child_first, copy_child_last, cancel;
    // The Edit menu with the contents' Undo and Redo, and the recent projects.
    std::string edit, undo, redo, open_recent;
  } menu;

  struct Strings {
    // Tool buttons.
    std::string tool_new, tool_open, tool_save, tool_compile, tool_about;
    // Side bar: the three groups and their items. "Files" captions both
    // the first group and its first item; "Compile" the third group and its
    // item.
    std::string bar_files, bar_contents, bar_splash, bar_about;
    std::string bar_interface, bar_toolbar1, bar_toolbar2, bar_options, bar_skin;
    std::string bar_compile;
    // Source files page.
    std::string files_reload, files_name_column, files_path_column;
    std::string files_information, files_total_files, files_total_sizes;
    // Contents page: the folder builder's button and its caption sources.
    std::string create_with_folders, read_html_title, read_filename;
    // Splash page.
    std::string show_splash, seconds;
    // About page.
    std::string about_reload, about_name_column, about_path_column;
    std::string about_information, about_total_files, about_total_sizes;
    std::string preview, preview_with_skin, about_height, about_width;
    // Toolbar page: the sixteen check boxes, then the sixteen label edits
    // (these are project settings: applying a language sets the labels).
    std::array<std::string, 16> toolbar_checks;
    std::array<std::string, 16> toolbar_labels;
    std::string enabled_toolbar, show_button_labels;
    // Second toolbar page.
    std::string logo, logo_visible, logo_link, logo_change, logo_height, logo_width;
    std::string background, background_visible, background_change;
    std::string status_bar, status_bar_visible, status_text1, status_text2;
    // Skin page.
    std::string enable_skin;
    // Options page.
    std::string options, title, home, default_page;
    std::string ebook_icon, icon_change;
    std::string display, run_maximized, display_width, display_height;
    std::string reader_options, enable_context_menu, enable_copy, enable_flat_scroll, enable_hot_track;
    std::string show_plus_minus, show_contents_at_startup, show_selection, auto_sync, contents_width;
    // Compile page.
    std::string compression;
    std::array<std::string, 4> compression_items;
    std::string compile_button;
    // "Set As Default" on the toolbar page and the icon, background, logo
    // and status bar groups.
    std::string set_as_default;
    // Node image picker.
    std::string include_sub_nodes;
    // Node properties dialog (its buttons take ok and cancel).
    std::string property_caption, property_name, property_link;
    // The tool button that drops down the languages.
    std::string language_button;
  } strings;

  // Any other text of the interface by its English key: the translation the
  // language file gives in section (UTF-8), else english itself. This keys
  // the texts that have no field above (the studio's own labels, tooltips,
  // accessible names and messages).
  std::string Lookup(TextSection section, std::string_view english) const;

  // The built-in English interface.
  static InterfaceTexts English();

  // Every entry of the DLG, Menu and String sections of the file applied
  // last, decoded, by section and lower-case key; none for English.
  using Table = std::map<std::pair<TextSection, std::string>, std::string>;
  std::shared_ptr<const Table> table;
};

// Applies a language file: every text is looked up in its section with the
// English key as fallback (also for an empty value) and decoded from the
// file's code page. Returns false, leaving texts alone, when the file does
// not exist.
bool ApplyLanguage(const std::string& path, InterfaceTexts& texts);

// One text as the language files know it.
struct InterfaceTextKey {
  TextSection section;
  std::string_view key;      // the English text that keys the translation
  std::string_view english;  // the built-in caption (differs from key for a few controls)
};

// Every lookup ApplyLanguage makes, in its order; a key used by several
// controls appears once per control.
std::vector<InterfaceTextKey> InterfaceTextKeys();

}  // namespace bookloom
