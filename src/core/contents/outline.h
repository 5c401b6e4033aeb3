#pragma once
// The contents as an outline: an indented Markdown list that authors keep
// beside their pages and edit in any text editor. One item a node, two
// spaces a level:
//   - Part one                      a group (closed book, image 0)
//     - [Introduction](part1/intro.htm)   a page (image 4)
//   - [Notes](notes.txt) {image=7}  any other image is written after the item
//   - [Part two](part2.htm#start)   a place in a page: the page must be in the book
//   # Part three                    a heading: a group, and the items after it go inside
//   ## Chapter                      a group inside the heading before it
// Relative links are written with "/" and read back with "\" (the part
// after "#" stays as it is); links that are absolute paths stay as they are.
// A backslash makes the next character plain; the export writes one before
// every backslash, before "[" "]" of a page's caption, "{" of a group's,
// "(" ")" of a link, "<" ">" of a link in angle brackets, a leading "[" of a
// group and blanks at the end of a caption, so that reading gives back every
// caption and link. Captions and links are UTF-8 in the outline and in the
// record encoding in the tree.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/contents/contents_tree.h"

namespace bookloom {

// The deepest level an outline holds: its indentation grows with the depth,
// so a deeper chain of nodes would make an outline of gigabytes.
inline constexpr std::size_t kMaxOutlineLevels = 1000;

// The outline of tree, ending with a line break; empty for an empty tree.
// A tree deeper than kMaxOutlineLevels raises an error that says so.
std::string ContentsToOutline(const ContentsTree& tree);

struct OutlineProblem {
  int line = 0;  // counted from 1
  std::string message;
};

// Reads an outline into tree (which is cleared first). A line that is
// neither a list item nor a heading, an item indented by an odd number of
// spaces or more than one level below the one before it, a heading more than
// one level below the one before it, a text the record encoding cannot hold,
// an image outside 0 to 7, and a link whose page (the part before "#") makes
// known_link (when given) return false are problems; the tree then holds what
// could be read, and every problem is returned in line order. Blank lines are
// passed over. An outline without a single item is a problem of line 0.
std::vector<OutlineProblem> OutlineToContents(std::string_view outline, ContentsTree& tree,
                                              const std::function<bool(const std::string& link)>& known_link = {});

}  // namespace bookloom
