#pragma once
// The stored form of the contents tree, the record "tree.dat": four lines
// per node in tree order (level, caption, image index, link), each line
// ended by CR LF, no header or count. An empty tree is an empty record.
#include <string_view>

#include "core/contents/contents_tree.h"
#include "core/platform/stream.h"

namespace bookloom {

// Raised with the number of the first line that spoils the record.
inline constexpr std::string_view kDamagedTreeRecord = "The contents record is damaged at line %d";

// Collapses every node with its descendants (so group nodes hold their
// closed images), then writes the record at the stream's position in one
// piece.
void SaveTree(ContentsTree& tree, Stream& stream);

// Replaces the tree by the record read from the stream's position to its
// end. Lines end at CR LF, CR or LF; lines beyond the last full group of
// four are ignored, and the first node's level line is not read: it is
// always top-level. A record of one to three lines, or a level or image line
// that is not a whole decimal number, raises kDamagedTreeRecord with that
// line's number; the nodes read before it stay.
void LoadTree(ContentsTree& tree, Stream& stream);

// Adds a node for a record line group at level after previous (nullptr: a
// top-level node): a deeper level makes it the last child of previous (one
// level deeper only, whatever the jump); the same level, the last sibling of
// previous; a shallower level, the last sibling of the ancestor at that
// level (top-level when the level is below 0).
ContentsNode* AddNodeAtLevel(ContentsTree& tree, ContentsNode* previous, int level);

// Removes every node.
void ClearTree(ContentsTree& tree);

}  // namespace bookloom
