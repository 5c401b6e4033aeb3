#include "core/contents/contents_editing.h"

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "core/platform/text.h"
#include "core/sources/file_helpers.h"

namespace bookloom {

bool NodeUp(ContentsTree& tree, ContentsNode* node) {
  ContentsNode* previous = node == nullptr ? nullptr : node->PrevSibling();
  if (previous == nullptr) return false;
  node->Collapse(true);
  return tree.Move(node, previous, AttachMode::kInsert);
}

bool NodeDown(ContentsTree& tree, ContentsNode* node) {
  ContentsNode* next = node == nullptr ? nullptr : node->NextSibling();
  if (next == nullptr) return false;
  return tree.Move(next, node, AttachMode::kInsert);
}

bool NodeLeft(ContentsTree& tree, ContentsNode* node) {
  ContentsNode* parent = node == nullptr ? nullptr : node->Parent();
  if (parent == nullptr) return false;
  tree.Move(node, parent, AttachMode::kInsert);
  if (!parent->HasChildren() && parent->ImageIndex() < kPageImage) parent->SetImage(kPageImage);
  return true;
}

bool NodeRight(ContentsTree& tree, ContentsNode* node) {
  ContentsNode* previous = node == nullptr ? nullptr : node->PrevSibling();
  if (previous == nullptr) return false;
  if (previous->ImageIndex() > 3) previous->SetImage(kFolderImage);
  return tree.Move(node, previous, AttachMode::kAddChildFirst);
}

std::string DeleteQuestion(const ContentsTree& tree, std::string_view several_pattern, std::string_view one_text) {
  const std::size_t count = tree.SelectionCount();
  if (count == 0) return {};
  if (count == 1) return std::string(one_text);
  return FormatMessage(several_pattern, static_cast<long long>(count));
}

void DeleteSelected(ContentsTree& tree) {
  const std::vector<ContentsNode*> selected = tree.Selection();
  for (std::size_t i = selected.size(); i-- > 0;) tree.Delete(selected[i]);
}

bool AcceptsTreeDrop(const ContentsNode* dragged, const ContentsNode* target) {
  return dragged != nullptr && target != nullptr && !target->IsInSubtreeOf(*dragged);
}

bool ApplyDropChoice(ContentsTree& tree, ContentsNode* node, ContentsNode* target, int tag) {
  if (node == nullptr) return false;
  const auto copy = [&](AttachMode mode) {
    tree.Add(target, mode, node->Caption(), node->Link())->SetImage(node->ImageIndex());
    return true;
  };
  switch (tag) {
    case kDropCopyLastChild: return copy(AttachMode::kAddChild);
    case kDropCopyFirstChild: return copy(AttachMode::kAddChildFirst);
    case kDropCopySibling: return copy(AttachMode::kInsert);
    case kDropMoveLastChild: return tree.Move(node, target, AttachMode::kAddChild);
    case kDropMoveFirstChild: return tree.Move(node, target, AttachMode::kAddChildFirst);
    case kDropMoveSibling: return tree.Move(node, target, AttachMode::kInsert);
    default: return false;
  }
}

void ApplyImage(ContentsNode& node, std::int32_t image, bool include_sub_nodes) {
  std::vector<ContentsNode*> pending{&node};
  while (!pending.empty()) {
    ContentsNode* current = pending.back();
    pending.pop_back();
    std::int32_t index = image;
    if (image < kPageImage && current->HasChildren()) {
      if (!current->Expanded() && image % 2 == 1) index = image - 1;
      else if (current->Expanded() && image % 2 == 0) index = image + 1;
    }
    current->SetImage(index);
    if (include_sub_nodes)
      for (std::size_t i = 0; i < current->ChildCount(); ++i) pending.push_back(current->Child(i));
  }
}

void ApplyImageToSelection(ContentsTree& tree, std::int32_t image, bool include_sub_nodes) {
  for (ContentsNode* node : tree.Selection()) ApplyImage(*node, image, include_sub_nodes);
}

std::string PropertiesLinkText(std::string_view source_folder, const ContentsNode& node) {
  const std::string& link = node.Link();
  if (link.empty()) return std::string(source_folder);
  if (source_folder.empty() || IsAbsolutePath(link) || link.find(':') != std::string::npos) return link;
  return JoinPath(source_folder, link);
}

bool PropertiesCanConfirm(std::string_view caption) { return !caption.empty(); }

bool ApplyProperties(ContentsNode& node, std::string caption, std::string_view link_text,
                     std::string_view source_folder) {
  if (!PropertiesCanConfirm(caption)) return false;
  node.SetCaption(std::move(caption));
  node.SetLink(RelativeDir(source_folder, link_text));
  return true;
}

std::size_t DropPaths(ContentsTree& tree, ContentsNode* target, const std::vector<std::string>& paths,
                      const BuildOptions& options) {
  std::size_t added = 0;
  for (const std::string& path : paths) {
    // Captions and links are single lines of the contents record: a path
    // whose link or folder name would hold a line break is skipped.
    if (FileExists(path)) {
      std::string link = RelativeDir(options.source_folder, path);
      if (HasLineBreak(link)) continue;
      tree.Add(target, AttachMode::kAddChild, PageCaption(path, options.caption), link)->SetImage(kPageImage);
      ++added;
    } else if (DirectoryExists(path)) {
      std::string folder = path;
      while (folder.size() > 1 && folder.back() == kNativeSeparator) folder.pop_back();
      std::string caption = LocalFileNamePart(folder);
      if (HasLineBreak(caption)) continue;
      ContentsNode* node = tree.Add(target, AttachMode::kAddChild, std::move(caption));
      node->SetImage(kFolderImage);
      BuildFromFolder(tree, path, node, options);
      ++added;
    }
  }
  if (target != nullptr) tree.Select(target);
  return added;
}

}  // namespace bookloom
