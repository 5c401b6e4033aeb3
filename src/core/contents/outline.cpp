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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Backslashes before the characters that would end or mark the text, and
// before blanks at its end, which reading would trim from the line.
std::string Escaped(std::string_view text, std::string_view specials) {
  std::size_t kept_end = text.size();
  while (kept_end > 0 && IsBlank(text[kept_end - 1])) --kept_end;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || specials.find(c) != std::string_view::npos || i >= kept_end) out += '\\';
    out += c;
  }
  return out;
}

// The separators of a relative link's path, not of its fragment, changed
// from one to the other.
void ChangePathSeparators(std::string& link, char from, char to) {
  if (IsAbsoluteLink(link)) return;
  const std::size_t hash = link.find('#');
  for (std::size_t i = 0; i < link.size() && i < hash; ++i)
    if (link[i] == from) link[i] = to;
}

std::string OutlineLink(std::string_view record_link) {
  std::string link = RecordToUtf8(record_link);
  ChangePathSeparators(link, '\\', '/');
  if (link.find_first_of(" \t()<>") != std::string::npos) return "<" + Escaped(link, "<>") + ">";
  return Escaped(link, "()");
}

// The image mark " {image=N}" when it is all of text from at on. none: no
// mark there; a value outside 0 to 7 is given back as -1 with its digits.
std::optional<int> ImageMarkAt(std::string_view text, std::size_t at, std::string* digits) {
  if (text.compare(at, kImageMark.size(), kImageMark) != 0 || text.back() != '}') return std::nullopt;
  const std::size_t from = at + kImageMark.size();
  if (from >= text.size()) return std::nullopt;
  const std::string_view inside = text.substr(from, text.size() - 1 - from);
  if (inside.find('}') != std::string_view::npos) return std::nullopt;
  *digits = std::string(inside);
  if (inside.size() == 1 && inside[0] >= '0' && inside[0] <= '7') return inside[0] - '0';
  return -1;
}

// One item (or heading) read: what follows "- " (or "# ").
struct Item {
  std::string caption, link;
  bool page = false;
  std::optional<int> image;
};

// Reads the rest of text from at: empty, or an image mark. Returns a problem
// text, empty when fine.
std::string ReadTail(std::string_view text, std::size_t at, Item& item) {
  if (at == text.size()) return {};
  std::string digits;
  const std::optional<int> image = ImageMarkAt(text, at, &digits);
  if (!image) return "a page is written [Caption](path)";
  if (*image < 0) return "image " + digits + " is not one of 0 to 7";
  item.image = *image;
  return {};
}

// Reads a group's caption (escapes taken, up to an unescaped image mark at
// the end) or a page's "[Caption](path)". Returns a problem text, empty when
// fine.
std::string ReadItem(std::string_view text, Item& item) {
  std::size_t at = 0;
  const auto take_escaped = [&](std::string& out) {
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    out += text[at++];
  };
  if (text.empty() || text[0] != '[') {
    while (at < text.size()) {
      if (text[at] == ' ') {
        std::string digits;
        if (const std::optional<int> image = ImageMarkAt(text, at, &digits)) {
          if (*image < 0) return "image " + digits + " is not one of 0 to 7";
          item.image = *image;
          break;
        }
      }
      take_escaped(item.caption);
    }
    return {};
  }
  item.page = true;
  const std::string form = "a page is written [Caption](path)";
  ++at;
  while (at < text.size() && text[at] != ']') take_escaped(item.caption);
  if (at + 1 >= text.size() || text[at + 1] != '(') return form;
  at += 2;
  if (at < text.size() && text[at] == '<') {
    ++at;
    while (at < text.size() && text[at] != '>') take_escaped(item.link);
    if (at + 1 >= text.size() || text[at + 1] != ')') return form;
    at += 2;
  } else {
    // Parentheses inside a plain link are taken when they pair up.
    int depth = 0;
    while (at < text.size() && !(text[at] == ')' && depth == 0)) {
      if (text[at] == '(') ++depth;
      else if (text[at] == ')') --depth;
      take_escaped(item.link);
    }
    if (at >= text.size()) return form;
    ++at;
  }
  return ReadTail(text, at, item);
}

// The line without the blanks at its end, but an escaped one.
std::string_view TrimmedLine(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) {
    std::size_t backslashes = 0;
    while (backslashes + 1 < line.size() && line[line.size() - 2 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 1) break;
    line.remove_suffix(1);
  }
  return line;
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
      // A leading "[" would read as a page, a "{" could end it in an image mark.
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
  // The level list items at no indent take: one below the last heading.
  int base = 0;
  const std::vector<std::string> lines = SplitLines(outline);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int number = static_cast<int>(index + 1);
    const auto problem = [&](std::string message) { problems.push_back({number, std::move(message)}); };
    const std::string_view line = TrimmedLine(lines[index]);
    if (line.empty()) continue;
    const int previous_level = previous ? previous->Level() : -1;

    Item item;
    int level = 0;
    if (line[0] == '#') {
      // "# Part" is a group at the top level, "## Chapter" one below the
      // heading before it; the list items that follow go below the heading.
      std::size_t marks = 0;
      while (marks < line.size() && line[marks] == '#') ++marks;
      if (marks < line.size() && line[marks] != ' ') {
        problem("a heading is written \"# Caption\", with a space after the \"#\"");
        continue;
      }
      level = static_cast<int>(marks) - 1;
      if (level > previous_level + 1) {
        problem("a heading of " + std::to_string(marks) + " \"#\" needs one of " + std::to_string(marks - 1) +
                " before it");
        continue;
      }
      const std::string_view text = line.substr(std::min(line.size(), marks + 1));
      if (!text.empty() && text[0] == '[') {
        problem("a heading is a group: write its pages as list items below it");
        continue;
      }
      if (std::string message = ReadItem(text, item); !message.empty()) {
        problem(std::move(message));
        continue;
      }
      base = level + 1;
    } else {
      std::size_t indent = 0;
      while (indent < line.size() && line[indent] == ' ') ++indent;
      if (indent < line.size() && line[indent] == '\t') {
        problem("indent with spaces, two a level");
        continue;
      }
      std::string_view text = line.substr(indent);
      if (!(text == "-" || text == "*" || text.rfind("- ", 0) == 0 || text.rfind("* ", 0) == 0)) {
        problem("not a list item: start it with \"- \", or a heading with \"# \"");
        continue;
      }
      text.remove_prefix(std::min<std::size_t>(2, text.size()));
      if (indent % 2 != 0) {
        problem("indented by " + std::to_string(indent) + " spaces: two a level");
        continue;
      }
      level = base + static_cast<int>(indent / 2);
      if (level > previous_level + 1) {
        problem(previous && previous->Level() + 1 >= base ? "indented more than one level below the item before"
                                                          : "the first item must not be indented");
        continue;
      }
      if (std::string message = ReadItem(text, item); !message.empty()) {
        problem(std::move(message));
        continue;
      }
    }
    ChangePathSeparators(item.link, '/', '\\');

    std::string record_caption, record_link;
    try {
      record_caption = Utf8ToRecord(item.caption);
      record_link = Utf8ToRecord(item.link);
    } catch (const Error& e) {
      problem(e.what());
      continue;
    }
    if (record_link.size() > 255) {
      problem("the link is longer than 255 characters");
      continue;
    }
    // A link into a page ("page.htm#section") needs its page in the book.
    const std::string linked_page = record_link.substr(0, record_link.find('#'));
    if (item.page && !record_link.empty() && known_link && !known_link(linked_page)) {
      problem((linked_page.empty() ? RecordToUtf8(record_link) + " names no page, and its page"
                                   : RecordToUtf8(linked_page)) +
              " is not in the source list");
      continue;
    }
    ContentsNode* node = previous ? AddNodeAtLevel(tree, previous, level) : tree.Add(nullptr, AttachMode::kAdd);
    node->SetCaption(std::move(record_caption));
    node->SetLink(record_link);
    node->SetImage(item.image.value_or(item.page ? kPageImage : kFolderImage));
    previous = node;
  }
  if (tree.Empty() && problems.empty())
    problems.push_back({0, "the outline has no items: write a page as \"- [Caption](page.htm)\", a group as "
                           "\"- Caption\" or \"# Caption\""});
  return problems;
}

}  // namespace bookloom
