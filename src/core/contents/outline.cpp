#include "core/contents/outline.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "core/contents/tree_record.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/text.h"

namespace bookloom {

namespace {

constexpr std::string_view kImageMark = " {image=";

bool IsAbsoluteLink(std::string_view link) {
  return (!link.empty() && (link[0] == '/' || link[0] == '\\')) ||
         (link.size() >= 2 && link[1] == ':' && std::isalpha(static_cast<unsigned char>(link[0])));
}

// Backslashes before the characters that would end or mark the text.
std::string Escaped(std::string_view text, std::string_view specials) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || specials.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string OutlineLink(std::string_view record_link) {
  std::string link = RecordToUtf8(record_link);
  if (!IsAbsoluteLink(link))
    for (char& c : link)
      if (c == '\\') c = '/';
  if (link.find_first_of(" ()<>") != std::string::npos) return "<" + Escaped(link, "<>") + ">";
  return Escaped(link, "()");
}

// Reads text from at up to an unescaped stop character; at is left on the
// stop character (or at the end).
std::string Unescaped(std::string_view text, std::size_t& at, std::string_view stops) {
  std::string out;
  while (at < text.size() && stops.find(text[at]) == std::string_view::npos) {
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    out += text[at++];
  }
  return out;
}

}  // namespace

std::string ContentsToOutline(const ContentsTree& tree) {
  std::string out;
  // One walk in tree order that carries each node's level along (asking a
  // node for its level climbs to the top every time).
  std::vector<std::pair<const ContentsNode*, std::size_t>> pending;
  for (std::size_t i = tree.TopLevelCount(); i-- > 0;) pending.emplace_back(tree.TopLevel(i), 0);
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    if (level >= kMaxOutlineLevels)
      throw Error("The contents are more than " + std::to_string(kMaxOutlineLevels) +
                  " levels deep, more than an outline holds: \"" + RecordToUtf8(node->Caption()) + "\" is at level " +
                  std::to_string(level + 1));
    for (std::size_t i = node->ChildCount(); i-- > 0;) pending.emplace_back(node->Child(i), level + 1);
    out += std::string(2 * level, ' ') + "- ";
    const std::string caption = RecordToUtf8(node->Caption());
    const bool page = !node->Link().empty();
    if (page) {
      out += "[" + Escaped(caption, "[]") + "](" + OutlineLink(node->Link()) + ")";
    } else {
      // A leading "[" would read as a page, a trailing mark as an image.
      std::string text = Escaped(caption, "{");
      if (!text.empty() && text[0] == '[') text.insert(0, "\\");
      out += text;
    }
    const std::int32_t usual = page ? kPageImage : kFolderImage;
    if (node->ImageIndex() != usual) out += std::string(kImageMark) + std::to_string(node->ImageIndex()) + "}";
    out += "\n";
  }
  return out;
}

std::vector<OutlineProblem> OutlineToContents(std::string_view outline, ContentsTree& tree,
                                              const std::function<bool(const std::string& link)>& known_link) {
  tree.Clear();
  std::vector<OutlineProblem> problems;
  ContentsNode* previous = nullptr;
  const std::vector<std::string> lines = SplitLines(outline);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int number = static_cast<int>(index + 1);
    const auto problem = [&](std::string message) { problems.push_back({number, std::move(message)}); };
    std::string_view line = lines[index];
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;

    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent < line.size() && line[indent] == '\t') {
      problem("indent with spaces, two a level");
      continue;
    }
    std::string_view item = line.substr(indent);
    if (!(item == "-" || item == "*" || item.rfind("- ", 0) == 0 || item.rfind("* ", 0) == 0)) {
      problem("not a list item: start it with \"- \"");
      continue;
    }
    item.remove_prefix(std::min<std::size_t>(2, item.size()));
    if (indent % 2 != 0) {
      problem("indented by " + std::to_string(indent) + " spaces: two a level");
      continue;
    }
    const int level = static_cast<int>(indent / 2);
    const int previous_level = previous ? previous->Level() : -1;
    if (level > previous_level + 1) {
      problem(previous ? "indented more than one level below the item before" : "the first item must not be indented");
      continue;
    }

    // The image mark at the end, when there is one.
    std::optional<int> image;
    if (const std::size_t mark = item.rfind(kImageMark); mark != std::string_view::npos && item.back() == '}' &&
                                                          (mark == 0 || item[mark - 1] != '\\')) {
      const std::string digits(item.substr(mark + kImageMark.size(), item.size() - mark - kImageMark.size() - 1));
      int value = -1;
      if (digits.size() == 1 && digits[0] >= '0' && digits[0] <= '7') value = digits[0] - '0';
      if (value < 0) {
        problem("image " + digits + " is not one of 0 to 7");
        continue;
      }
      image = value;
      item = item.substr(0, mark);
    }

    std::string caption, link;
    bool page = false;
    if (!item.empty() && item[0] == '[') {
      std::size_t at = 1;
      caption = Unescaped(item, at, "]");
      if (at + 1 >= item.size() || item[at + 1] != '(' || item.back() != ')') {
        problem("a page is written [Caption](path)");
        continue;
      }
      at += 2;
      if (at < item.size() && item[at] == '<') {
        ++at;
        link = Unescaped(item, at, ">");
        if (at + 2 != item.size()) {
          problem("a page is written [Caption](path)");
          continue;
        }
      } else {
        link = Unescaped(item, at, "");
        link.pop_back();  // the closing ")"
      }
      page = true;
    } else {
      std::size_t at = 0;
      caption = Unescaped(item, at, "");
    }
    if (!IsAbsoluteLink(link))
      for (char& c : link)
        if (c == '/') c = '\\';

    std::string record_caption, record_link;
    try {
      record_caption = Utf8ToRecord(caption);
      record_link = Utf8ToRecord(link);
    } catch (const Error& e) {
      problem(e.what());
      continue;
    }
    if (record_link.size() > 255) {
      problem("the link is longer than 255 characters");
      continue;
    }
    if (page && !link.empty() && known_link && !known_link(record_link)) {
      problem(RecordToUtf8(record_link) + " is not in the source list");
      continue;
    }
    ContentsNode* node = previous ? AddNodeAtLevel(tree, previous, level) : tree.Add(nullptr, AttachMode::kAdd);
    node->SetCaption(std::move(record_caption));
    node->SetLink(record_link);
    node->SetImage(image.value_or(page ? kPageImage : kFolderImage));
    previous = node;
  }
  return problems;
}

}  // namespace bookloom
