#include "core/contents/tree_record.h"

#include <limits>
#include <optional>
#include <utility>

#include "core/platform/error.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

// An optional sign and decimal digits, within 32 bits.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t ParseLine(const std::vector<std::string>& lines, std::size_t index) {
  const std::optional<std::int32_t> value = ParseDecimal(lines[index]);
  if (!value) Raise(kDamagedTreeRecord, static_cast<long long>(index + 1));
  return *value;
}

// AddNodeAtLevel with the level of previous already known; returns the new
// node and its level.
std::pair<ContentsNode*, int> AddAtLevel(ContentsTree& tree, ContentsNode* previous, int previous_level, int level) {
  if (previous == nullptr) return {tree.Add(nullptr, AttachMode::kAdd), 0};
  if (level > previous_level) return {tree.Add(previous, AttachMode::kAddChild), previous_level + 1};
  // Counted in 64 bits: a damaged level line may hold any 32-bit number.
  ContentsNode* sibling = previous;
  for (std::int64_t up = std::int64_t{previous_level} - level; up > 0 && sibling != nullptr; --up)
    sibling = sibling->Parent();
  if (sibling == nullptr) return {tree.Add(nullptr, AttachMode::kAdd), 0};
  return {tree.Add(sibling, AttachMode::kAdd), level};
}

std::string ReadRest(Stream& stream) {
  std::string text;
  char buffer[16384];
  while (const std::size_t got = stream.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

}  // namespace

void SaveTree(ContentsTree& tree, Stream& stream) {
  for (std::size_t i = 0; i < tree.TopLevelCount(); ++i) tree.TopLevel(i)->Collapse(true);

  std::string text;
  std::vector<std::pair<const ContentsNode*, int>> pending;
  for (std::size_t i = tree.TopLevelCount(); i-- > 0;) pending.emplace_back(tree.TopLevel(i), 0);
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    text += std::to_string(level);
    text += "\r\n";
    text += node->Caption();
    text += "\r\n";
    text += std::to_string(node->ImageIndex());
    text += "\r\n";
    text += node->Link();
    text += "\r\n";
    for (std::size_t i = node->ChildCount(); i-- > 0;) pending.emplace_back(node->Child(i), level + 1);
  }
  stream.WriteBytes(text);
}

void LoadTree(ContentsTree& tree, Stream& stream) {
  ClearTree(tree);
  const std::string text = ReadRest(stream);
  if (text.empty()) return;
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 4) Raise(kDamagedTreeRecord, static_cast<long long>(lines.size() + 1));

  ContentsNode* previous = nullptr;
  int previous_level = 0;
  for (std::size_t group = 0; group + 4 <= lines.size(); group += 4) {
    const int level = group == 0 ? 0 : ParseLine(lines, group);
    const std::int32_t image = ParseLine(lines, group + 2);
    const auto [node, node_level] = AddAtLevel(tree, previous, previous_level, level);
    node->SetCaption(lines[group + 1]);
    node->SetLink(lines[group + 3]);
    node->SetImage(image);
    previous = node;
    previous_level = node_level;
  }
}

ContentsNode* AddNodeAtLevel(ContentsTree& tree, ContentsNode* previous, int level) {
  return AddAtLevel(tree, previous, previous == nullptr ? 0 : previous->Level(), level).first;
}

void ClearTree(ContentsTree& tree) { tree.Clear(); }

}  // namespace bookloom
