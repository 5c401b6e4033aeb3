#include "core/contents/contents_tree.h"

#include <algorithm>

#include "core/platform/text.h"

namespace bookloom {

namespace {

// Calls visit for node and each of its descendants in tree order, without
// recursion: records may nest nodes very deeply.
template <typename Visit>
void ForSubtree(ContentsNode* node, Visit visit) {
  std::vector<ContentsNode*> pending{node};
  while (!pending.empty()) {
    ContentsNode* current = pending.back();
    pending.pop_back();
    visit(current);
    for (std::size_t i = current->ChildCount(); i-- > 0;) pending.push_back(current->Child(i));
  }
}

std::size_t SubtreeSize(ContentsNode* node) {
  std::size_t size = 0;
  ForSubtree(node, [&](ContentsNode*) { ++size; });
  return size;
}

}  // namespace

std::string CutLink(std::string_view link) {
  if (link.size() <= kMaxLinkLength) return std::string(link);
  std::size_t cut = kMaxLinkLength;
  if (IsValidUtf8(link)) {
    while (cut > 0 && (static_cast<unsigned char>(link[cut]) & 0xC0) == 0x80) --cut;
  }
  return std::string(link.substr(0, cut));
}

// Children are released one level at a time, so that a deep chain of nodes
// does not nest destructor calls.
ContentsNode::~ContentsNode() {
  std::vector<std::unique_ptr<ContentsNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<ContentsNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

ContentsNode* ContentsNode::Parent() const {
  return parent_ != nullptr && parent_->parent_ != nullptr ? parent_ : nullptr;
}

std::size_t ContentsNode::Index() const {
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return i;
  return siblings.size();
}

ContentsNode* ContentsNode::PrevSibling() const {
  const std::size_t index = Index();
  return index == 0 ? nullptr : parent_->children_[index - 1].get();
}

ContentsNode* ContentsNode::NextSibling() const { return parent_->Child(Index() + 1); }

int ContentsNode::Level() const {
  int level = 0;
  for (const ContentsNode* node = Parent(); node != nullptr; node = node->Parent()) ++level;
  return level;
}

ContentsNode* ContentsNode::Child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

bool ContentsNode::IsInSubtreeOf(const ContentsNode& other) const {
  for (const ContentsNode* node = this; node != nullptr; node = node->parent_)
    if (node == &other) return true;
  return false;
}

void ContentsNode::Expand(bool recurse) {
  const auto expand = [](ContentsNode* node) {
    if (!node->HasChildren()) return;
    node->expanded_ = true;
    if (node->image_index_ == 0 || node->image_index_ == 2) node->SetImage(node->image_index_ + 1);
  };
  if (recurse) ForSubtree(this, expand);
  else expand(this);
}

void ContentsNode::Collapse(bool recurse) {
  const auto collapse = [](ContentsNode* node) {
    if (!node->HasChildren()) return;
    node->expanded_ = false;
    if (node->image_index_ == 1 || node->image_index_ == 3) node->SetImage(node->image_index_ - 1);
  };
  if (recurse) ForSubtree(this, collapse);
  else collapse(this);
}

ContentsTree::ContentsTree() : root_(new ContentsNode()) {}

ContentsTree::~ContentsTree() = default;

std::size_t ContentsTree::TopLevelCount() const { return root_->ChildCount(); }

ContentsNode* ContentsTree::TopLevel(std::size_t index) const { return root_->Child(index); }

ContentsNode* ContentsTree::Item(std::size_t flat_index) const {
  if (flat_index >= count_) return nullptr;
  ContentsNode* found = nullptr;
  std::size_t index = 0;
  ForSubtree(root_.get(), [&](ContentsNode* node) {
    if (node != root_.get() && index++ == flat_index && found == nullptr) found = node;
  });
  return found;
}

std::size_t ContentsTree::FlatIndexOf(const ContentsNode* node) const {
  std::size_t index = 0;
  std::size_t found = count_;
  ForSubtree(root_.get(), [&](ContentsNode* current) {
    if (current == root_.get()) return;
    if (current == node) found = index;
    ++index;
  });
  return found;
}

std::vector<ContentsNode*> ContentsTree::InTreeOrder() const {
  std::vector<ContentsNode*> nodes;
  nodes.reserve(count_);
  ForSubtree(root_.get(), [&](ContentsNode* node) {
    if (node != root_.get()) nodes.push_back(node);
  });
  return nodes;
}

std::pair<ContentsNode*, std::size_t> ContentsTree::PlaceFor(ContentsNode* relative, AttachMode mode) const {
  if (relative == nullptr) {
    const bool first = mode == AttachMode::kAddFirst || mode == AttachMode::kAddChildFirst;
    return {root_.get(), first ? 0 : root_->children_.size()};
  }
  ContentsNode* siblings_parent = relative->parent_;
  switch (mode) {
    case AttachMode::kAdd: return {siblings_parent, siblings_parent->children_.size()};
    case AttachMode::kAddFirst: return {siblings_parent, 0};
    case AttachMode::kAddChild: return {relative, relative->children_.size()};
    case AttachMode::kAddChildFirst: return {relative, 0};
    case AttachMode::kInsert: return {siblings_parent, relative->Index()};
  }
  return {siblings_parent, siblings_parent->children_.size()};
}

ContentsNode* ContentsTree::Add(ContentsNode* relative, AttachMode mode, std::string caption, std::string_view link) {
  std::unique_ptr<ContentsNode> node(new ContentsNode());
  node->caption_ = std::move(caption);
  node->link_ = CutLink(link);

  const auto [parent, index] = PlaceFor(relative, mode);
  node->parent_ = parent;
  ContentsNode* added = node.get();
  parent->children_.insert(parent->children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
  ++count_;
  return added;
}

void ContentsTree::ForgetSelected(const ContentsNode* removed) {
  std::erase_if(selection_, [&](const ContentsNode* node) { return node->IsInSubtreeOf(*removed); });
  if (focused_ != nullptr && focused_->IsInSubtreeOf(*removed)) focused_ = selection_.empty() ? nullptr : selection_.back();
  if (anchor_ != nullptr && anchor_->IsInSubtreeOf(*removed)) anchor_ = focused_;
}

void ContentsTree::Delete(ContentsNode* node) {
  if (node == nullptr || node == root_.get()) return;
  ForgetSelected(node);
  count_ -= SubtreeSize(node);
  ContentsNode* parent = node->parent_;
  auto& siblings = parent->children_;
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(node->Index()));
  if (siblings.empty()) parent->expanded_ = false;
}

bool ContentsTree::Move(ContentsNode* node, ContentsNode* target, AttachMode mode) {
  if (node == nullptr || node == root_.get()) return false;
  if (target != nullptr && target->IsInSubtreeOf(*node)) return false;

  ContentsNode* old_parent = node->parent_;
  auto& old_siblings = old_parent->children_;
  const auto at = old_siblings.begin() + static_cast<std::ptrdiff_t>(node->Index());
  std::unique_ptr<ContentsNode> moving = std::move(*at);
  old_siblings.erase(at);
  if (old_siblings.empty()) old_parent->expanded_ = false;

  const auto [parent, index] = PlaceFor(target, mode);
  moving->parent_ = parent;
  parent->children_.insert(parent->children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(moving));
  // The new parent shows its children, with the open picture of a group
  // as an expanding click gives it.
  if (parent != root_.get()) parent->Expand();
  return true;
}

void ContentsTree::Clear() {
  selection_.clear();
  focused_ = nullptr;
  anchor_ = nullptr;
  root_->children_.clear();
  count_ = 0;
}

void ContentsTree::Swap(ContentsTree& other) noexcept {
  std::swap(root_, other.root_);
  std::swap(count_, other.count_);
  std::swap(focused_, other.focused_);
  std::swap(anchor_, other.anchor_);
  std::swap(selection_, other.selection_);
}

void ContentsTree::Sort(const CaptionCompare& compare) {
  ForSubtree(root_.get(), [&](ContentsNode* node) {
    std::stable_sort(node->children_.begin(), node->children_.end(),
                     [&](const std::unique_ptr<ContentsNode>& a, const std::unique_ptr<ContentsNode>& b) {
                       return compare(a->caption_, b->caption_) < 0;
                     });
  });
}

bool ContentsTree::IsSelected(const ContentsNode* node) const {
  return std::find(selection_.begin(), selection_.end(), node) != selection_.end();
}

void ContentsTree::Select(ContentsNode* node) {
  selection_.clear();
  if (node != nullptr) selection_.push_back(node);
  focused_ = node;
  anchor_ = node;
}

void ContentsTree::ToggleSelect(ContentsNode* node) {
  if (node == nullptr) return;
  if (selection_.empty() || selection_.front()->parent_ != node->parent_) {
    Select(node);
    return;
  }
  anchor_ = node;
  const auto at = std::find(selection_.begin(), selection_.end(), node);
  if (at != selection_.end()) {
    selection_.erase(at);
    focused_ = selection_.empty() ? nullptr : selection_.back();
  } else {
    selection_.push_back(node);
    focused_ = node;
  }
}

void ContentsTree::SelectRange(ContentsNode* node) {
  if (node == nullptr) return;
  if (anchor_ == nullptr || anchor_->parent_ != node->parent_) {
    Select(node);
    return;
  }
  const std::size_t from = anchor_->Index();
  const std::size_t to = node->Index();
  const auto& siblings = node->parent_->children_;
  selection_.clear();
  if (from <= to) {
    for (std::size_t i = from; i <= to; ++i) selection_.push_back(siblings[i].get());
  } else {
    for (std::size_t i = from + 1; i-- > to;) selection_.push_back(siblings[i].get());
  }
  focused_ = node;
}

}  // namespace bookloom
