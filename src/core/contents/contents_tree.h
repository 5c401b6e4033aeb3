#pragma once
// The table of contents: a tree of captions, each of which may link to one
// page of the book. The tree holds what the studio's tree view shows
// (order, expansion, selection) as plain data, so the editing operations
// live here and the view mirrors them. No dependency beyond the platform
// layer: the reader runtime reads the contents with it too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bookloom {

// Longest link a node holds, in bytes.
inline constexpr std::size_t kMaxLinkLength = 255;

// Node images: 0/1 and 2/3 are closed/open group pictures, 4 to 7 pages.
inline constexpr std::int32_t kFolderImage = 0;
inline constexpr std::int32_t kPageImage = 4;

// link as a node stores it: its first kMaxLinkLength bytes; when link is
// UTF-8, a character the cut would split is left out as a whole.
std::string CutLink(std::string_view link);

// Where a new or moved node goes relative to a given node. Without a given
// node it goes to the top level: first for kAddFirst and kAddChildFirst,
// last otherwise.
enum class AttachMode {
  kAdd,            // last sibling of the given node
  kAddFirst,       // first sibling
  kAddChild,       // last child
  kAddChildFirst,  // first child
  kInsert,         // just before the given node
};

class ContentsTree;

class ContentsNode {
 public:
  ~ContentsNode();
  ContentsNode(const ContentsNode&) = delete;
  ContentsNode& operator=(const ContentsNode&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  // The page the node opens, normally "\"-separated and relative to the
  // source folder; empty for a node that only groups others.
  const std::string& Link() const { return link_; }
  // Stores CutLink(link).
  void SetLink(std::string_view link) { link_ = CutLink(link); }
  std::int32_t ImageIndex() const { return image_index_; }
  std::int32_t SelectedImageIndex() const { return selected_image_index_; }
  // Sets the image index and the selected image index together.
  void SetImage(std::int32_t index) { image_index_ = selected_image_index_ = index; }

  // The parent node; nullptr for a top-level node.
  ContentsNode* Parent() const;
  ContentsNode* PrevSibling() const;
  ContentsNode* NextSibling() const;
  // Position among its siblings.
  std::size_t Index() const;
  // 0 for a top-level node, 1 for its children, and so on.
  int Level() const;

  std::size_t ChildCount() const { return children_.size(); }
  bool HasChildren() const { return !children_.empty(); }
  // The child at index; nullptr when out of range.
  ContentsNode* Child(std::size_t index) const;
  ContentsNode* FirstChild() const { return Child(0); }
  ContentsNode* LastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  // Whether other is this node or one of its ancestors.
  bool IsInSubtreeOf(const ContentsNode& other) const;

  // Whether its children are shown; a node without children is never
  // expanded.
  bool Expanded() const { return expanded_ && !children_.empty(); }
  // Shows the children (and with recurse those of every descendant). A node
  // with children that is expanded trades a closed group image for its open
  // partner: 0 -> 1, 2 -> 3.
  void Expand(bool recurse = false);
  // Hides the children (with recurse at every level). A node with children
  // that is collapsed trades an open group image for its closed partner:
  // 1 -> 0, 3 -> 2. Page images 4 to 7 never change either way.
  void Collapse(bool recurse = false);

 private:
  friend class ContentsTree;
  ContentsNode() = default;

  std::string caption_;
  std::string link_;
  std::int32_t image_index_ = 0;
  std::int32_t selected_image_index_ = 0;
  bool expanded_ = false;
  ContentsNode* parent_ = nullptr;  // the tree's hidden root for top-level nodes
  std::vector<std::unique_ptr<ContentsNode>> children_;
};

// Orders two captions: negative, zero or positive.
using CaptionCompare = std::function<int(std::string_view, std::string_view)>;

class ContentsTree {
 public:
  ContentsTree();
  ~ContentsTree();
  ContentsTree(const ContentsTree&) = delete;
  ContentsTree& operator=(const ContentsTree&) = delete;

  // Number of nodes at all levels.
  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  std::size_t TopLevelCount() const;
  // The top-level node at index; nullptr when out of range.
  ContentsNode* TopLevel(std::size_t index) const;
  // The first top-level node; nullptr for an empty tree.
  ContentsNode* First() const { return TopLevel(0); }
  // The node at a flat index in tree order (a node, then its children, then
  // its next sibling); nullptr when out of range.
  ContentsNode* Item(std::size_t flat_index) const;
  // The flat index of node in tree order.
  std::size_t FlatIndexOf(const ContentsNode* node) const;
  // Every node in tree order.
  std::vector<ContentsNode*> InTreeOrder() const;

  // Adds a node with image 0, collapsed, placed by mode relative to
  // relative (nullptr: the top level).
  ContentsNode* Add(ContentsNode* relative, AttachMode mode, std::string caption = {}, std::string_view link = {});
  // Deletes node with its subtree; the former parent keeps its image.
  // Deleted nodes leave the selection.
  void Delete(ContentsNode* node);
  // Moves node with its subtree, placed by mode relative to target (nullptr:
  // the top level). Does nothing and returns false when target is node or
  // lies in its subtree. The new parent is expanded as Expand does it (a
  // closed group picture becomes the open one); other images stay.
  bool Move(ContentsNode* node, ContentsNode* target, AttachMode mode);
  // Removes every node.
  void Clear();
  // Exchanges the nodes and selections of the two trees.
  void Swap(ContentsTree& other) noexcept;
  // Orders the children of every node, and the top level, by caption; nodes
  // with equal captions keep their order.
  void Sort(const CaptionCompare& compare);

  // Selection: one focused node and a set of selected siblings, in the
  // order they were selected. The focused node is selected.
  ContentsNode* Focused() const { return focused_; }
  const std::vector<ContentsNode*>& Selection() const { return selection_; }
  std::size_t SelectionCount() const { return selection_.size(); }
  bool IsSelected(const ContentsNode* node) const;
  // Selects node alone (a plain click); nullptr clears the selection.
  void Select(ContentsNode* node);
  // Adds node to the selection or takes it out (Ctrl-click). A node that is
  // no sibling of the selected ones is selected alone instead.
  void ToggleSelect(ContentsNode* node);
  // Selects the siblings from the last clicked node to node (Shift-click).
  // A node that is no sibling of it is selected alone instead.
  void SelectRange(ContentsNode* node);

 private:
  // The parent and position of a node attached by mode to relative.
  std::pair<ContentsNode*, std::size_t> PlaceFor(ContentsNode* relative, AttachMode mode) const;
  void ForgetSelected(const ContentsNode* removed);

  std::unique_ptr<ContentsNode> root_;
  std::size_t count_ = 0;
  ContentsNode* focused_ = nullptr;
  ContentsNode* anchor_ = nullptr;
  std::vector<ContentsNode*> selection_;
};

}  // namespace bookloom
