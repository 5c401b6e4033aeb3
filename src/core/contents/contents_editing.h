#pragma once
// The author's editing of the contents tree: moving nodes with the arrow
// buttons, deleting the selection, the copy/move menu of a drag inside the
// tree, the node image picker, the properties dialog and dropping files and
// folders from the folder view. Asking, showing and dragging are the
// studio's; these functions carry out the results.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/contents/contents_tree.h"
#include "core/contents/folder_builder.h"

namespace bookloom {

// Up: when node has a previous sibling, collapses node with its descendants
// and moves it just before that sibling. Returns whether anything moved.
bool NodeUp(ContentsTree& tree, ContentsNode* node);
// Down: when node has a next sibling, moves that sibling just before node;
// node keeps its place, expansion and selection.
bool NodeDown(ContentsTree& tree, ContentsNode* node);
// Left (outdent): when node has a parent, moves node just before it; a
// parent left without children whose image is a group image (below 4)
// becomes a page (image 4).
bool NodeLeft(ContentsTree& tree, ContentsNode* node);
// Right (indent): when node has a previous sibling, that sibling becomes a
// closed group (image 0) if it showed a page image (above 3), and node
// becomes its first child.
bool NodeRight(ContentsTree& tree, ContentsNode* node);

inline constexpr std::string_view kDeleteNodesQuestion = "Delete %d nodes?";
inline constexpr std::string_view kDeleteNodeQuestion = "Delete selected node?";

// The question to ask before DeleteSelected: several_pattern with the
// number of selected nodes when two or more are selected, else one_text;
// empty when nothing is selected. The texts are the English ones unless the
// interface language gives its own.
std::string DeleteQuestion(const ContentsTree& tree, std::string_view several_pattern = kDeleteNodesQuestion,
                           std::string_view one_text = kDeleteNodeQuestion);
// Deletes the selected nodes with their subtrees, from the last selected to
// the first. Former parents keep their images.
void DeleteSelected(ContentsTree& tree);

// Tags of the copy/move menu shown after a drag inside the tree.
enum DropChoice : int {
  kDropCancel = 0,
  kDropCopyLastChild = 1,
  kDropCopyFirstChild = 2,
  kDropCopySibling = 3,   // just before the target
  kDropMoveLastChild = 4,
  kDropMoveFirstChild = 5,
  kDropMoveSibling = 6,   // just before the target
};

// Whether a drag of dragged (the focused node) inside the tree may end over
// target: only over a node outside dragged's subtree.
bool AcceptsTreeDrop(const ContentsNode* dragged, const ContentsNode* target);
// Carries out the menu choice tag for node and the drop target (nullptr:
// the top level). A copy is one new node with node's caption, link and
// image, without children; a move takes the subtree along and expands the
// new parent. Images are not adjusted. Returns whether the tree changed;
// cancel, an unknown tag and a move into node's own subtree change nothing.
bool ApplyDropChoice(ContentsTree& tree, ContentsNode* node, ContentsNode* target, int tag);

// Gives node the image index image (0 to 7). A group image (below 4) on a
// node with children is matched to its state: an open picture (odd) on a
// collapsed node becomes its closed partner, a closed one (even) on an
// expanded node its open partner. With include_sub_nodes every descendant
// gets image by the same rule.
void ApplyImage(ContentsNode& node, std::int32_t image, bool include_sub_nodes);
// ApplyImage on every selected node.
void ApplyImageToSelection(ContentsTree& tree, std::int32_t image, bool include_sub_nodes);

// The text the properties dialog shows as the node's file: the source
// folder path followed by the link as a native path; the folder path alone
// for a node without link. A link that is absolute or holds a ":" (a web
// address) is shown as it stands, so confirming unchanged keeps it.
std::string PropertiesLinkText(std::string_view source_folder, const ContentsNode& node);
// Whether the properties dialog may be confirmed with caption.
bool PropertiesCanConfirm(std::string_view caption);
// Confirms the properties dialog: the caption, and the link RelativeDir
// (source folder, link_text) cut to 255 bytes; any text, also a web address,
// is taken. Changes nothing and returns false for an empty caption.
bool ApplyProperties(ContentsNode& node, std::string caption, std::string_view link_text,
                     std::string_view source_folder);

// Drops files and folders (native full paths, in selection order) onto
// target (nullptr: the top level). A file becomes a page node (image 4,
// caption by PageCaption, link relative to the source folder) as target's
// last child; a folder a group node (image 0) named after it, filled by
// BuildFromFolder and kept even when nothing qualifies; anything else, and
// a file whose link or a folder whose name would hold a line break, is
// skipped. The target, if any, is then selected. Returns the number of
// nodes added at the drop level.
std::size_t DropPaths(ContentsTree& tree, ContentsNode* target, const std::vector<std::string>& paths,
                      const BuildOptions& options);

}  // namespace bookloom
