#pragma once
// Building contents from folders: every sub-folder becomes a group node and
// every qualifying file a page node, captioned with the page's HTML title
// or with its file name.
#include <string>
#include <string_view>
#include <vector>

#include "core/contents/contents_tree.h"
#include "core/sources/folder_snapshot.h"

namespace bookloom {

enum class CaptionChoice {
  kReadHtmlTitle = 0,  // "Read html title"
  kReadFilename = 1,   // "Read filename"
};

inline constexpr std::string_view kDefaultPageFilter = "*.html;*.htm;*.mht;*.txt";

struct BuildOptions {
  // Masks of the files that become pages, joined by ";".
  std::string filter{kDefaultPageFilter};
  CaptionChoice caption = CaptionChoice::kReadHtmlTitle;
  // The source folder path; page links are relative to it.
  std::string source_folder;
  // Folders already read (a snapshot of the folder built from or of one
  // above it, taken with the same exclusion patterns); nullptr: the builder
  // reads the folder on all cores itself.
  const FolderSnapshot* folders = nullptr;
  // Exclusion patterns (PathPatternMatch), relative to the source folder.
  // Names beginning with "." and symbolic links leading outside the source
  // folder are always left out.
  std::vector<std::string> exclude;
};

// Whether a file named name becomes a page under filter: the filter text
// contains the name's extension (from its last dot, dot included; letter
// case ignored) at its second character or later, or contains "*.*". A
// plain text test: "*.html" admits ".htm" too; a name without a dot
// qualifies only under "*.*".
bool QualifiesAsPage(std::string_view name, std::string_view filter);

// The caption of a page node for the file at path: its title when choice is
// kReadHtmlTitle, the extension occurs in ".HTML" (.htm, .html) and the page
// has a non-empty title; otherwise NameWithoutExt of the path.
std::string PageCaption(const std::string& path, CaptionChoice choice);

// Whether name a comes before name b as file managers show them: letters
// without regard to case, runs of digits by their value ("2 Weaving"
// before "10 Finishing").
bool NaturalNameLess(std::string_view a, std::string_view b);

// Adds the content of dir under parent (nullptr: the top level), in
// natural name order (NaturalNameLess), folders and files mixed; hidden (dot) and system entries are
// skipped, and so are names and links holding a line break, which the
// contents record cannot store, and names holding a backslash. A
// qualifying file becomes a page node (image 4, link relative to the source
// folder); a folder becomes a group node (image 0) filled the
// same way, and is removed again when nothing below it qualifies. A folder
// that leads back to one being built (a symbolic link) is skipped. Returns
// whether a node was added. An empty or missing dir adds nothing.
bool BuildFromFolder(ContentsTree& tree, const std::string& dir, ContentsNode* parent, const BuildOptions& options);

// "Create with folders": appends the nodes built from folder (the source
// folder text) at the top level, after the existing tree. Returns whether a
// node was added.
bool CreateWithFolders(ContentsTree& tree, std::string_view folder, const BuildOptions& options);

// The page's title as a reader sees it (html::ScanTitle, html::TitleText):
// the first <title> element outside inline SVG, inside <head> when the page
// has one, with attributes allowed and the tag name in any case; tags inside
// it left out, character references decoded, white space collapsed. The
// title is decoded from the page's encoding (byte order mark, declared
// charset, else UTF-8 when valid, else the record code page or
// windows-1252) and written in the encoding of the records. Leaves title
// untouched and returns false when the page has no complete title or cannot
// be read.
bool ReadPageTitle(const std::string& file_name, std::string& title);

// Decodes every HTML character reference of text (in the record encoding):
// named ones as HTML defines them (the old names also without ";"), decimal
// and hexadecimal ones as browsers read them. "&nbsp;" gives a plain space;
// characters the record encoding cannot hold become "?" ("&#8220;" is the
// bytes A1 B0 under code page 936). Text that is no reference stays.
void DecodeEntities(std::string& text);

// Replaces every occurrence of from in text by to, scanning left to right;
// inserted text is not searched again. Without case_sensitive the ASCII
// letters match without regard to case. Returns whether from occurred; an
// empty from never does.
bool ReplaceAllText(std::string& text, std::string_view from, std::string_view to, bool case_sensitive);

// The file-name part of path without its last extension ("release.notes.v2.htm"
// gives "release.notes.v2"); the whole name when it has none ("README",
// ".profile").
std::string NameWithoutExt(std::string_view path);

}  // namespace bookloom
