#pragma once
// A copy of the contents tree as plain data, with what the view shows
// (expansion, selection): the studio's undo keeps one before and one after
// each edit, and a project compares its nodes to see whether it changed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/contents/contents_tree.h"

namespace bookloom {

struct TreeSnapshot {
  struct Node {
    int level = 0;
    std::string caption;
    std::string link;
    std::int32_t image = 0;
    bool expanded = false;
    bool operator==(const Node&) const = default;
  };
  std::vector<Node> nodes;  // in tree order
  // Flat indexes of the selected nodes in the order they were selected,
  // and of the focused node (npos for none).
  std::vector<std::size_t> selection;
  std::size_t focused = npos;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Whether the two trees would be saved as the same record: the same
  // nodes, whatever is expanded or selected (an open group picture counts as
  // its closed partner, as saving collapses the tree).
  bool SameNodes(const TreeSnapshot& other) const;
  bool operator==(const TreeSnapshot&) const = default;
};

TreeSnapshot TakeSnapshot(const ContentsTree& tree);

// Replaces the tree by snapshot: nodes, expansion and selection.
void RestoreSnapshot(ContentsTree& tree, const TreeSnapshot& snapshot);

}  // namespace bookloom
