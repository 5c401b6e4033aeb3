#include "core/contents/tree_snapshot.h"

#include <algorithm>

namespace bookloom {

namespace {

// The image the record stores for node i: saving collapses every group, so
// an open group picture (1, 3) is kept as its closed partner (0, 2).
std::int32_t RecordImage(const std::vector<TreeSnapshot::Node>& nodes, std::size_t i) {
  const bool has_children = i + 1 < nodes.size() && nodes[i + 1].level > nodes[i].level;
  const std::int32_t image = nodes[i].image;
  return has_children && (image == 1 || image == 3) ? image - 1 : image;
}

}  // namespace

bool TreeSnapshot::SameNodes(const TreeSnapshot& other) const {
  if (nodes.size() != other.nodes.size()) return false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& a = nodes[i];
    const Node& b = other.nodes[i];
    if (a.level != b.level || a.caption != b.caption || a.link != b.link) return false;
    if (RecordImage(nodes, i) != RecordImage(other.nodes, i)) return false;
  }
  return true;
}

TreeSnapshot TakeSnapshot(const ContentsTree& tree) {
  TreeSnapshot snapshot;
  const std::vector<ContentsNode*> order = tree.InTreeOrder();
  snapshot.nodes.reserve(order.size());
  for (const ContentsNode* node : order) {
    snapshot.nodes.push_back({node->Level(), node->Caption(), node->Link(), node->ImageIndex(), node->Expanded()});
  }
  for (const ContentsNode* node : tree.Selection()) snapshot.selection.push_back(tree.FlatIndexOf(node));
  if (tree.Focused() != nullptr) snapshot.focused = tree.FlatIndexOf(tree.Focused());
  return snapshot;
}

void RestoreSnapshot(ContentsTree& tree, const TreeSnapshot& snapshot) {
  tree.Clear();
  // Levels of a snapshot step down by one at most, so the parent of each
  // node is the last node seen one level up.
  std::vector<ContentsNode*> open;  // the last node at each level
  std::vector<ContentsNode*> added;
  added.reserve(snapshot.nodes.size());
  for (const TreeSnapshot::Node& n : snapshot.nodes) {
    const std::size_t level = std::min<std::size_t>(static_cast<std::size_t>(std::max(n.level, 0)), open.size());
    ContentsNode* parent = level == 0 ? nullptr : open[level - 1];
    ContentsNode* node = tree.Add(parent, parent ? AttachMode::kAddChild : AttachMode::kAdd, n.caption, n.link);
    node->SetImage(n.image);
    open.resize(level);
    open.push_back(node);
    added.push_back(node);
  }
  // Expanding changes group images; the stored image wins afterwards.
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (snapshot.nodes[i].expanded) added[i]->Expand();
    added[i]->SetImage(snapshot.nodes[i].image);
  }
  tree.Select(nullptr);
  auto node_at = [&](std::size_t index) { return index < added.size() ? added[index] : nullptr; };
  for (std::size_t index : snapshot.selection) {
    ContentsNode* node = node_at(index);
    if (node != nullptr && !tree.IsSelected(node)) tree.ToggleSelect(node);
  }
  ContentsNode* focused = node_at(snapshot.focused);
  if (focused != nullptr && tree.Focused() != focused) {
    // Selection order ends with the focused node; re-toggle it to the end.
    if (tree.IsSelected(focused)) tree.ToggleSelect(focused);
    tree.ToggleSelect(focused);
  }
}

}  // namespace bookloom
