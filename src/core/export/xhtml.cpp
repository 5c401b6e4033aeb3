#include "core/export/xhtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/page_charset.h"
#include "core/platform/text.h"

namespace bookloom::xhtml {

namespace {

// ---------------------------------------------------------------------------
// What current HTML allows. An element not listed here is either mapped onto
// a present one (kRenamed) or left out with what it holds (kDropped); any
// other unknown element becomes a span so that its text stays.

struct Rename {
  const char* from;
  const char* to;
  const char* style;  // added to the element's style, may be empty
};

constexpr Rename kRenamed[] = {
    {"acronym", "abbr", ""},
    {"big", "span", "font-size: larger"},
    {"blink", "span", ""},
    {"center", "div", "text-align: center"},
    {"dir", "ul", ""},
    {"font", "span", ""},
    {"listing", "pre", ""},
    {"marquee", "span", ""},
    {"menu", "ul", ""},
    {"nobr", "span", "white-space: nowrap"},
    {"plaintext", "pre", ""},
    {"strike", "s", ""},
    {"tt", "code", ""},
    {"xmp", "pre", ""},
    {"frameset", "div", ""},
    {"noframes", "div", ""},
    {"hgroup", "div", ""},
    {"applet", "div", ""},
};

// Left out together with their content: nothing a reader sees survives them
// in a content document (scripts of noscript do not run in XHTML, and inline
// SVG or MathML lose their namespaces in the HTML parser).
constexpr const char* kDropped[] = {"basefont", "isindex", "spacer", "frame", "noscript", "svg", "math",
                                    "base", "bgsound", "keygen", "command", "template", "noembed"};

constexpr const char* kElements[] = {
    "a", "abbr", "address", "area", "article", "aside", "audio", "b", "bdi", "bdo", "blockquote", "body", "br",
    "button", "canvas", "caption", "cite", "code", "col", "colgroup", "data", "datalist", "dd", "del", "details",
    "dfn", "dialog", "div", "dl", "dt", "em", "embed", "fieldset", "figcaption", "figure", "footer", "form", "h1",
    "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "i", "iframe", "img", "input", "ins", "kbd",
    "label", "legend", "li", "link", "main", "map", "mark", "meta", "meter", "nav", "object", "ol", "optgroup",
    "option", "output", "p", "param", "picture", "pre", "progress", "q", "rp", "rt", "ruby", "s", "samp",
    "script", "section", "select", "small", "source", "span", "strong", "style", "sub", "summary", "sup", "table",
    "tbody", "td", "textarea", "tfoot", "th", "thead", "time", "title", "tr", "track", "u", "ul", "var", "video",
    "wbr"};

constexpr const char* kVoid[] = {"area", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                                 "source", "track", "wbr"};

constexpr const char* kGlobalAttributes[] = {"id", "class", "style", "title", "lang", "dir", "hidden", "tabindex",
                                             "accesskey", "contenteditable", "draggable", "spellcheck", "translate",
                                             "role"};

// Attributes of one element beside the global ones.
struct ElementAttributes {
  const char* element;
  std::vector<const char*> names;
};

const std::vector<ElementAttributes>& SpecificAttributes() {
  static const std::vector<ElementAttributes> table = {
      {"a", {"href", "target", "download", "hreflang", "type", "rel"}},
      {"area", {"alt", "coords", "shape", "href", "target", "download", "rel"}},
      {"audio", {"src", "preload", "autoplay", "loop", "muted", "controls"}},
      {"video", {"src", "preload", "autoplay", "loop", "muted", "controls", "poster", "width", "height"}},
      {"blockquote", {"cite"}},
      {"q", {"cite"}},
      {"del", {"cite", "datetime"}},
      {"ins", {"cite", "datetime"}},
      {"button", {"disabled", "name", "type", "value"}},
      {"canvas", {"width", "height"}},
      {"col", {"span"}},
      {"colgroup", {"span"}},
      {"data", {"value"}},
      {"details", {"open"}},
      {"embed", {"src", "type", "width", "height"}},
      {"fieldset", {"disabled", "name"}},
      {"form", {"action", "method", "name", "target", "enctype", "autocomplete", "novalidate"}},
      {"iframe", {"src", "name", "width", "height", "sandbox", "allowfullscreen"}},
      {"img", {"alt", "src", "srcset", "sizes", "usemap", "ismap", "width", "height"}},
      {"input", {"accept", "alt", "autocomplete", "checked", "disabled", "list", "max", "maxlength", "min",
                 "multiple", "name", "pattern", "placeholder", "readonly", "required", "size", "src", "step",
                 "type", "value", "width", "height"}},
      {"label", {"for"}},
      {"li", {"value"}},
      {"link", {"href", "rel", "media", "type", "hreflang", "sizes"}},
      {"map", {"name"}},
      {"meta", {"name", "content"}},
      {"meter", {"value", "min", "max", "low", "high", "optimum"}},
      {"progress", {"value", "max"}},
      {"object", {"data", "type", "name", "usemap", "width", "height"}},
      {"ol", {"reversed", "start", "type"}},
      {"optgroup", {"disabled", "label"}},
      {"option", {"disabled", "label", "selected", "value"}},
      {"output", {"for", "name"}},
      {"param", {"name", "value"}},
      {"script", {"src", "type", "async", "defer"}},
      {"select", {"disabled", "multiple", "name", "required", "size"}},
      {"source", {"src", "type", "srcset", "sizes", "media"}},
      {"style", {"media"}},
      {"td", {"colspan", "rowspan"}},
      {"th", {"colspan", "rowspan", "scope", "abbr"}},
      {"textarea", {"cols", "disabled", "maxlength", "name", "placeholder", "readonly", "required", "rows", "wrap"}},
      {"time", {"datetime"}},
      {"track", {"default", "kind", "label", "src", "srclang"}},
  };
  return table;
}

// Values of "rel" on links and areas that current HTML knows.
constexpr const char* kRelKeywords[] = {"alternate", "author", "bookmark", "external", "help", "license", "next",
                                        "nofollow", "noopener", "noreferrer", "prev", "search", "tag"};

bool InList(std::string_view name, const auto& list) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* n) { return name == n; });
}

bool IsBoolean(std::string_view name) {
  static constexpr const char* kBooleans[] = {"hidden", "download", "autoplay", "loop", "muted", "controls",
                                              "disabled", "open", "allowfullscreen", "ismap", "checked",
                                              "multiple", "readonly", "required", "reversed", "selected",
                                              "async", "defer", "default", "novalidate"};
  return InList(name, kBooleans);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool IsNonNegativeInteger(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A length of a presentational attribute as CSS: "10" is pixels, "50%" stays.
std::string CssLength(std::string_view value) {
  const std::string v = Trimmed(value);
  if (IsNonNegativeInteger(v)) return v + "px";
  if (v.size() > 1 && v.back() == '%' && IsNonNegativeInteger(std::string_view(v).substr(0, v.size() - 1)))
    return v;
  return {};
}

void AddStyle(std::string& style, const std::string& declaration) {
  if (!style.empty()) style += "; ";
  style += declaration;
}

bool SafeCssWord(std::string_view v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '-' || c == '.' || c == ' ' || c == ',';
  });
}

std::string AttributeValue(xmlAttrPtr attr) {
  xmlChar* value = xmlNodeListGetString(attr->doc, attr->children, 1);
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

const char* NameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

struct Attribute {
  std::string name, value;
};

// libxml2's parser is set up once per process; its error output is off for
// every parse through the options.
void InitParser() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The charset libxml2 reads the page in: the one it declares, else UTF-8 when
// the bytes are UTF-8, else Windows-1252 as browsers assume.
std::string ParseEncoding(std::string_view bytes) {
  std::string declared = DeclaredCharset(bytes);
  if (!declared.empty()) {
    const auto cp = CodepageForLabel(declared);
    if (cp && *cp == 65001) return "UTF-8";
    if (cp && *cp == 1252) return "windows-1252";
    if (cp && (*cp == 1200 || *cp == 1201)) return {};  // libxml2 finds the byte order itself
    if (cp) return declared;
  }
  return IsValidUtf8(bytes) ? "UTF-8" : "windows-1252";
}

// The next node in document order after n, its children first.
xmlNode* NextInOrder(xmlNode* n) {
  if (n->children) return n->children;
  for (; n; n = n->parent)
    if (n->next) return n->next;
  return nullptr;
}

// Terms and descriptions of a definition list are siblings; the HTML
// parser leaves "<dt>a<dt>b" nested, so the inner ones, and what follows
// them, move out after their outer one.
void UnnestDefinitionLists(xmlNode* root) {
  for (xmlNode* n = root; n; n = NextInOrder(n)) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const bool term = std::strcmp(NameOf(n), "dt") == 0 || std::strcmp(NameOf(n), "dd") == 0;
    if (!term) continue;
    xmlNode* inner = n->children;
    while (inner && !(inner->type == XML_ELEMENT_NODE &&
                      (std::strcmp(NameOf(inner), "dt") == 0 || std::strcmp(NameOf(inner), "dd") == 0)))
      inner = inner->next;
    // inner and every node after it go after n, in their order.
    xmlNode* after = n;
    while (inner) {
      xmlNode* next = inner->next;
      xmlUnlinkNode(inner);
      xmlAddNextSibling(after, inner);
      after = inner;
      inner = next;
    }
  }
}

bool IsElement(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(NameOf(n), name) == 0;
}

// What generators of manuals write and browsers forgive: a list standing
// straight in a list (it goes into the item before it, or an item of its
// own), and a table's head after its first rows (it goes before them).
void MendListsAndTables(xmlNode* root) {
  std::vector<xmlNode*> lists, tables;
  for (xmlNode* n = root; n; n = NextInOrder(n)) {
    if ((IsElement(n, "ul") || IsElement(n, "ol")) && (IsElement(n->parent, "ul") || IsElement(n->parent, "ol")))
      lists.push_back(n);
    if (IsElement(n, "table")) tables.push_back(n);
  }
  for (xmlNode* list : lists) {
    xmlNode* before = list->prev;
    while (before && before->type != XML_ELEMENT_NODE) before = before->prev;
    if (!IsElement(before, "li")) {
      before = xmlNewDocNode(list->doc, nullptr, reinterpret_cast<const xmlChar*>("li"), nullptr);
      xmlAddPrevSibling(list, before);
    }
    xmlUnlinkNode(list);
    xmlAddChild(before, list);
  }
  for (xmlNode* table : tables) {
    xmlNode* first_rows = nullptr;
    for (xmlNode* c = table->children; c; c = c->next) {
      if (!first_rows && (IsElement(c, "tr") || IsElement(c, "tbody"))) first_rows = c;
      if (first_rows && IsElement(c, "thead")) {
        xmlUnlinkNode(c);
        xmlAddPrevSibling(first_rows, c);
        break;
      }
    }
  }
}

DocPtr Parse(std::string_view bytes) {
  InitParser();
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) bytes.remove_prefix(3);
  const std::string encoding = ParseEncoding(bytes);
  constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                           HTML_PARSE_COMPACT;
  htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                  encoding.empty() ? nullptr : encoding.c_str(), kOptions);
  if (!doc && !encoding.empty())  // an encoding the converter does not know
    doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "windows-1252", kOptions);
  return DocPtr(doc);
}

// The elements of doc in document order, without recursion.
template <typename F>
void ForEachElement(xmlNode* root, F&& f) {
  std::vector<xmlNode*> stack;
  for (xmlNode* n = root; n; n = n->next) stack.push_back(n);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    xmlNode* n = stack.back();
    stack.pop_back();
    if (n->type != XML_ELEMENT_NODE) continue;
    f(n);
    std::vector<xmlNode*> children;
    for (xmlNode* c = n->children; c; c = c->next) children.push_back(c);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}

xmlNode* FindElement(xmlNode* root, const char* name) {
  xmlNode* found = nullptr;
  ForEachElement(root, [&](xmlNode* n) {
    if (!found && std::strcmp(NameOf(n), name) == 0) found = n;
  });
  return found;
}

std::string TextOf(xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

std::string CollapsedWhiteSpace(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Elements whose content is text and inline elements only.
constexpr const char* kPhrasingOnly[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "span", "b", "i", "em",
                                         "strong", "code", "small", "sub", "sup", "label", "abbr", "cite", "q", "s",
                                         "u", "var", "kbd", "samp", "mark", "dfn", "time", "data", "bdi", "bdo",
                                         "legend", "dt", "output", "meter", "progress", "button", "summary"};
// Elements that stand only where blocks may.
constexpr const char* kBlocks[] = {"address", "article", "aside", "blockquote", "details", "dialog", "div", "dl",
                                   "fieldset", "figure", "figcaption", "footer", "form", "h1", "h2", "h3", "h4",
                                   "h5", "h6", "header", "hr", "main", "nav", "ol", "p", "pre", "section", "table",
                                   "ul"};

bool IsTablePart(std::string_view name) {
  return name == "table" || name == "tbody" || name == "thead" || name == "tfoot" || name == "tr";
}

bool FitsTablePart(std::string_view child, std::string_view part) {
  if (child == "script" || child == "template") return true;
  if (part == "tr") return child == "td" || child == "th";
  if (part == "table")
    return child == "tr" || child == "tbody" || child == "thead" || child == "tfoot" || child == "caption" ||
           child == "colgroup" || child == "col";  // columns get their group as they are written
  return child == "tr";
}

// Whether an element that belongs inside a certain parent has it.
bool FitsParent(std::string_view child, std::string_view parent) {
  if (child == "li") return parent == "ul" || parent == "ol" || parent == "menu";
  if (child == "dt" || child == "dd") return parent == "dl" || parent == "div";
  if (child == "tr") return parent == "table" || parent == "tbody" || parent == "thead" || parent == "tfoot";
  if (child == "td" || child == "th") return parent == "tr";
  if (child == "tbody" || child == "thead" || child == "tfoot" || child == "caption" || child == "colgroup")
    return parent == "table";
  if (child == "option") return parent == "select" || parent == "optgroup" || parent == "datalist";
  if (child == "optgroup") return parent == "select";
  if (child == "legend") return parent == "fieldset";
  if (child == "figcaption") return parent == "figure";
  if (child == "summary") return parent == "details";
  if (child == "source" || child == "track") return parent == "audio" || parent == "video" || parent == "picture";
  return true;
}

// Writes one page. Every element is written with the attributes it may
// have, links go through the rewriter, ids are made XML names and kept
// once each.
class Writer {
 public:
  explicit Writer(const PageInput& input) : input_(input) {}

  PageOutput Write(xmlDoc* doc) {
    xmlNode* root = xmlDocGetRootElement(doc);
    UnnestDefinitionLists(root);
    MendListsAndTables(root);
    xmlNode* html = root && std::strcmp(NameOf(root), "html") == 0 ? root : nullptr;
    xmlNode* head = FindElement(root, "head");
    xmlNode* body = FindElement(root, "body");
    if (html)
      for (xmlAttrPtr a = html->properties; a; a = a->next) {
        const char* n = reinterpret_cast<const char*>(a->name);
        if (std::strcmp(n, "lang") == 0 || std::strcmp(n, "xml:lang") == 0) output_.language = Trimmed(AttributeValue(a));
      }
    std::string title;
    if (xmlNode* t = head ? FindElement(head->children, "title") : nullptr) title = CollapsedWhiteSpace(TextOf(t));
    if (title.empty()) title = CollapsedWhiteSpace(input_.title);
    if (title.empty()) title = "Untitled";

    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n";
    out_ += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"";
    if (!output_.language.empty())
      out_ += " lang=\"" + Escaped(output_.language, true) + "\" xml:lang=\"" + Escaped(output_.language, true) + "\"";
    out_ += ">\n<head>\n<title>" + Escaped(title) + "</title>\n";
    if (head) WriteChildren(head, /*in_head=*/true);
    out_ += "</head>\n<body>\n";
    if (body) {
      WriteBodyAttributesInto(body);
      WriteChildren(body, false);
    } else {
      // A page without a body: everything outside the head is its content.
      for (xmlNode* n = html ? html->children : root; n; n = n->next)
        if (n != head) WriteNode(n, false);
    }
    out_ += "\n</body>\n</html>\n";
    DropDanglingReferences();
    output_.document = std::move(out_);
    return output_;
  }

 private:
  // The body's own attributes cannot be kept on our <body> without a second
  // pass over the text, and presentational ones are obsolete: only its class
  // and id are worth keeping, and they go on the body we wrote already.
  void WriteBodyAttributesInto(xmlNode* body) {
    std::string attributes;
    for (xmlAttrPtr a = body->properties; a; a = a->next) {
      const std::string name = Lower(reinterpret_cast<const char*>(a->name));
      if (name == "class" || name == "id" || name == "dir" || name == "lang") {
        std::string value = AttributeValue(a);
        if (name == "id") {
          value = KeptId(value);
          if (value.empty()) continue;
        }
        attributes += " " + name + "=\"" + Escaped(value, true) + "\"";
      }
    }
    if (!attributes.empty()) out_.insert(out_.size() - 2, attributes);  // before ">\n"
  }

  void WriteChildren(xmlNode* parent, bool in_head) {
    for (xmlNode* n = parent->children; n; n = n->next) WriteNode(n, in_head);
  }

  // An explicit stack instead of recursion: a page may nest elements
  // thousands deep.
  void WriteNode(xmlNode* start, bool in_head) {
    struct Frame {
      xmlNode* node;
      std::string close;  // the end tag to write once its children are done
      bool anchor = false;  // closing it ends a link
    };
    std::vector<Frame> stack;
    stack.push_back({start, {}});
    while (!stack.empty()) {
      Frame frame = std::move(stack.back());
      stack.pop_back();
      if (!frame.node) {
        out_ += frame.close;
        if (frame.anchor) --open_links_;
        if (!open_.empty()) open_.pop_back();
        continue;
      }
      xmlNode* n = frame.node;
      std::string close;
      const int links_before = open_links_;
      if (!Open(n, in_head, close)) continue;
      // The end tag, then the children in reverse so the first comes off first.
      stack.push_back({nullptr, std::move(close), open_links_ > links_before});
      std::vector<xmlNode*> children;
      for (xmlNode* c = n->children; c; c = c->next) children.push_back(c);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, {}});
    }
  }

  // Writes the start of n (or all of it when it has no children to follow);
  // false when its children are not to be written.
  bool Open(xmlNode* n, bool in_head, std::string& close) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (!n->content) return false;
        if (!open_.empty() && open_.back().name == "style")
          out_ += Escaped(EpubCss(reinterpret_cast<const char*>(n->content), false));
        else
          out_ += Escaped(reinterpret_cast<const char*>(n->content));
        return false;
      case XML_ELEMENT_NODE:
        break;
      default:  // comments, processing instructions, entity references
        return false;
    }
    std::string name = Lower(NameOf(n));
    if (InList(name, kDropped)) return false;
    if (in_head) {
      // Only what a content document's head may hold; its title was written.
      if (name == "title") return false;
      if (name == "link" && !IsStylesheet(n)) return false;
      if (name == "meta" && !HasAttribute(n, "name")) return false;
      if (name != "link" && name != "meta" && name != "style" && name != "script") return false;
    } else if (name == "title" || name == "head" || name == "meta" || (name == "link" && !IsStylesheet(n))) {
      return false;
    }
    if (name == "html" || name == "body") {  // nested ones: keep what they hold
      close.clear();
      open_.push_back(open_.empty() ? OpenElement{"body", false} : open_.back());
      return true;
    }
    std::string style;
    for (const Rename& r : kRenamed)
      if (name == r.from) {
        name = r.to;
        style = r.style;
        break;
      }
    if (!InList(name, kElements)) name = "span";
    if (name == "script") output_.scripted = true;
    // A link inside a link is not allowed: the inner one keeps its text (and
    // id) as a span.
    if (name == "a" && open_links_ > 0) name = "span";

    // Where an element may stand, as far as the HTML parser leaves it wrong:
    // a table holds rows and cells, list items and terms need their lists,
    // and blocks cannot stand in a paragraph or a span.
    const OpenElement* parent = open_.empty() ? nullptr : &open_.back();
    const std::string parent_name = parent ? parent->name : std::string(in_head ? "head" : "body");
    std::string wrap_open, wrap_close;
    if (IsTablePart(parent_name) && !FitsTablePart(name, parent_name)) {
      if (parent_name == "tr") {
        wrap_open = "<td>", wrap_close = "</td>";
      } else if (name == "td" || name == "th") {
        wrap_open = "<tr>", wrap_close = "</tr>";
      } else {
        wrap_open = "<tr><td>", wrap_close = "</td></tr>";
      }
    } else if (!FitsParent(name, parent_name)) {
      name = "span";
    } else if (parent && parent->phrasing && InList(name, kBlocks)) {
      if (name == "hr") return false;
      name = "span";
    }
    if (name == "dd" && parent_name == "dl" && !SiblingIs(n->prev, "dt", true) && !SiblingIs(n->prev, "dd", true))
      wrap_open += "<dt></dt>";

    std::vector<Attribute> attributes = Attributes(n, name, style);
    const auto has = [&](const char* a) {
      return std::any_of(attributes.begin(), attributes.end(), [&](const Attribute& x) { return x.name == a; });
    };
    // A link whose address went (or that had none) keeps no attribute that
    // only an address gives sense to.
    if ((name == "a" || name == "area") && !has("href"))
      std::erase_if(attributes, [](const Attribute& a) {
        return a.name == "target" || a.name == "rel" || a.name == "hreflang" || a.name == "type" ||
               a.name == "download" || a.name == "ping" || a.name == "referrerpolicy" || a.name == "media";
      });
    // What is left of an element whose source is outside the book or gone:
    // a picture's text, or nothing.
    if (name == "img" && !has("src")) {
      for (const Attribute& a : attributes)
        if (a.name == "alt") out_ += Escaped(a.value);
      return false;
    }
    if ((name == "link" && !has("href")) || ((name == "source" || name == "track" || name == "embed") && !has("src")))
      return false;
    // Columns of a table belong in a column group.
    const bool table_column = name == "col" && n->parent && Lower(NameOf(n->parent)) == "table";
    if (table_column && !SiblingIs(n->prev, "col", true)) out_ += "<colgroup>";
    out_ += wrap_open + "<" + name;
    for (const Attribute& a : attributes) {
      const std::size_t at = out_.size();
      out_ += " " + a.name + "=\"" + Escaped(a.value, true) + "\"";
      if (IsIdReference(a.name)) references_.push_back({at, out_.size() - at, a.value});
    }
    if (InList(name, kVoid)) {
      out_ += "/>" + wrap_close;
      if (table_column && !SiblingIs(n->next, "col", false)) out_ += "</colgroup>";
      return false;
    }
    out_ += ">";
    close = "</" + name + ">" + wrap_close;
    open_.push_back({name, (parent && parent->phrasing) || InList(name, kPhrasingOnly)});
    if (name == "a") ++open_links_;
    // Terms of a definition list need a description after them.
    if (name == "dt" && !FollowedByTermOrDescription(n)) close += "<dd></dd>";
    return true;
  }

  // Attributes that name other elements of the page by their ids.
  static bool IsIdReference(std::string_view name) {
    static constexpr const char* kReferences[] = {"aria-controls", "aria-labelledby", "aria-describedby",
                                                  "aria-owns", "aria-activedescendant", "aria-flowto",
                                                  "aria-details", "aria-errormessage", "for", "list"};
    return InList(name, kReferences);
  }

  // An attribute naming an id that no element of the page kept is left out:
  // the page's own mistakes, or elements a content document cannot hold.
  void DropDanglingReferences() {
    for (auto it = references_.rbegin(); it != references_.rend(); ++it) {
      bool complete = true;
      std::size_t start = 0;
      const std::string& ids = it->ids;
      while (start < ids.size()) {
        std::size_t end = ids.find(' ', start);
        if (end == std::string::npos) end = ids.size();
        if (end > start && !used_ids_.count(ids.substr(start, end - start))) complete = false;
        start = end + 1;
      }
      if (!complete) out_.erase(it->offset, it->length);
    }
  }

  // Whether the nearest element before (or after) a node is a name element.
  static bool SiblingIs(xmlNode* n, const char* name, bool backwards) {
    for (; n; n = backwards ? n->prev : n->next)
      if (n->type == XML_ELEMENT_NODE) return Lower(NameOf(n)) == name;
    return false;
  }

  static bool FollowedByTermOrDescription(xmlNode* n) {
    for (xmlNode* next = n->next; next; next = next->next) {
      if (next->type != XML_ELEMENT_NODE) continue;
      const std::string name = Lower(NameOf(next));
      return name == "dt" || name == "dd";
    }
    return false;
  }

  static bool HasAttribute(xmlNode* n, const char* name) {
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      if (Lower(reinterpret_cast<const char*>(a->name)) == name) return true;
    return false;
  }

  static bool IsStylesheet(xmlNode* n) {
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      if (Lower(reinterpret_cast<const char*>(a->name)) == "rel") {
        const std::string rel = Lower(Trimmed(AttributeValue(a)));
        return rel == "stylesheet";
      }
    return false;
  }

  // The id to keep for value: made an XML name, and only the first element
  // with it keeps it.
  std::string KeptId(std::string_view value) {
    const std::string id = SafeId(Trimmed(value));
    if (id.empty() || !used_ids_.insert(id).second) return {};
    return id;
  }

  std::vector<Attribute> Attributes(xmlNode* n, const std::string& name, std::string style) {
    std::vector<Attribute> out;
    std::string id;
    std::string anchor_name;
    const std::vector<const char*>* specific = nullptr;
    for (const ElementAttributes& e : SpecificAttributes())
      if (name == e.element) specific = &e.names;
    const std::string original = Lower(NameOf(n));

    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      std::string attr = Lower(reinterpret_cast<const char*>(a->name));
      std::string value = AttributeValue(a);
      if (attr == "id") {
        id = value;
        continue;
      }
      if (attr == "name" && name == "a") {
        anchor_name = value;
        continue;
      }
      if (attr == "style") {
        const std::string declarations = Trimmed(EpubCss(value, true));
        if (!declarations.empty()) AddStyle(style, declarations);
        continue;
      }
      // Presentational attributes become style.
      if (attr == "align" && SafeCssWord(value)) {
        const std::string v = Lower(Trimmed(value));
        if (name == "img" && (v == "left" || v == "right")) AddStyle(style, "float: " + v);
        else if (name != "img" && (v == "left" || v == "right" || v == "center" || v == "justify"))
          AddStyle(style, "text-align: " + v);
        continue;
      }
      if (attr == "valign" && SafeCssWord(value)) {
        AddStyle(style, "vertical-align: " + Lower(Trimmed(value)));
        continue;
      }
      if (attr == "bgcolor" && SafeCssWord(value)) {
        AddStyle(style, "background-color: " + Trimmed(value));
        continue;
      }
      if (attr == "color" && original == "font" && SafeCssWord(value)) {
        AddStyle(style, "color: " + Trimmed(value));
        continue;
      }
      if (attr == "nowrap") {
        AddStyle(style, "white-space: nowrap");
        continue;
      }
      if ((attr == "width" || attr == "height") && name != "img" && name != "video" && name != "canvas" &&
          name != "iframe" && name != "embed" && name != "object" && name != "input") {
        const std::string css = CssLength(value);
        if (!css.empty()) AddStyle(style, attr + ": " + css);
        continue;
      }
      if ((attr == "width" || attr == "height") && !IsNonNegativeInteger(Trimmed(value))) {
        const std::string css = CssLength(value);
        if (!css.empty()) AddStyle(style, attr + ": " + css);
        continue;
      }
      if (attr == "border" && name == "table") {
        if (Trimmed(value) != "0") AddStyle(style, "border: 1px solid");
        continue;
      }
      if (attr == "type" && name == "ul" && SafeCssWord(value)) {
        AddStyle(style, "list-style-type: " + Lower(Trimmed(value)));
        continue;
      }

      const bool global = InList(attr, kGlobalAttributes) || attr.rfind("aria-", 0) == 0 ||
                          attr.rfind("data-", 0) == 0 ||
                          (attr.size() > 2 && attr.rfind("on", 0) == 0 && IsEventHandler(attr));
      const bool allowed = global || (specific && InList(attr, *specific));
      if (!allowed || !ValidAttributeName(attr)) continue;
      if (attr.rfind("on", 0) == 0 && global) output_.scripted = true;
      if (!CheckedValue(name, attr, value)) continue;

      if (IsLinkAttribute(name, attr)) {
        const bool embedded = attr == "src" || attr == "data" || attr == "poster" || name == "link";
        if (input_.rewrite) {
          LinkTarget target = input_.rewrite(value, embedded);
          if (target.kind == LinkTarget::Kind::kDrop) continue;
          if (target.kind == LinkTarget::Kind::kRewrite) value = target.href;
        }
      }
      // Each picture of a srcset is a link of its own ("a.png 1.5x, b.png 2x").
      if (attr == "srcset" && input_.rewrite) {
        std::string kept;
        for (std::size_t start = 0; start <= value.size();) {
          std::size_t end = value.find(',', start);
          if (end == std::string::npos) end = value.size();
          const std::string candidate = Trimmed(value.substr(start, end - start));
          start = end + 1;
          const std::size_t blank = candidate.find_first_of(" \t\n\r\f");
          const std::string url = candidate.substr(0, blank);
          if (url.empty()) continue;
          const LinkTarget target = input_.rewrite(url, true);
          if (target.kind == LinkTarget::Kind::kDrop) continue;
          const std::string descriptor = blank == std::string::npos ? std::string() : candidate.substr(blank);
          kept += (kept.empty() ? "" : ", ") + (target.kind == LinkTarget::Kind::kRewrite ? target.href : url) +
                  descriptor;
        }
        if (kept.empty()) continue;
        value = kept;
      }
      if (IsBoolean(attr)) value = attr;
      if (IsIdReference(attr)) {
        std::string mapped;
        std::size_t start = 0;
        const std::string words = CollapsedWhiteSpace(value);
        while (start < words.size()) {
          std::size_t end = words.find(' ', start);
          if (end == std::string::npos) end = words.size();
          mapped += (mapped.empty() ? "" : " ") + SafeId(words.substr(start, end - start));
          start = end + 1;
        }
        if (mapped.empty()) continue;
        value = mapped;
      }
      out.push_back({attr, value});
    }
    if (name == "img" && std::none_of(out.begin(), out.end(), [](const Attribute& a) { return a.name == "alt"; }))
      out.push_back({"alt", ""});
    if (name == "a" && id.empty()) id = anchor_name;
    if (!id.empty()) {
      const bool allowed_by_caller = !input_.ids || input_.ids->count(SafeId(Trimmed(id))) > 0;
      const std::string kept = allowed_by_caller ? KeptId(id) : std::string();
      if (!kept.empty()) out.insert(out.begin(), {"id", kept});
    }
    if (!style.empty()) out.push_back({"style", style});
    return out;
  }

  static bool ValidAttributeName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return std::isalpha(static_cast<unsigned char>(name[0]));
  }

  static bool IsEventHandler(std::string_view name) {
    static constexpr const char* kEvents[] = {
        "onabort", "onblur", "onchange", "onclick", "oncontextmenu", "ondblclick", "onerror", "onfocus",
        "oninput", "onkeydown", "onkeypress", "onkeyup", "onload", "onmousedown", "onmouseenter",
        "onmouseleave", "onmousemove", "onmouseout", "onmouseover", "onmouseup", "onreset", "onresize",
        "onscroll", "onselect", "onsubmit", "onwheel", "ontoggle"};
    return InList(name, kEvents);
  }

  static bool IsLinkAttribute(const std::string& element, const std::string& attr) {
    if (attr == "href") return element == "a" || element == "area" || element == "link";
    if (attr == "src") return true;
    if (attr == "data") return element == "object";
    if (attr == "poster") return element == "video";
    if (attr == "action") return element == "form";
    if (attr == "cite") return false;
    return false;
  }

  // Whether value is one the attribute may hold in a content document.
  static bool CheckedValue(const std::string& element, const std::string& attr, std::string& value) {
    const std::string v = Trimmed(value);
    if (attr == "colspan" || attr == "rowspan" || attr == "span" || attr == "start" || attr == "size" ||
        attr == "cols" || attr == "rows" || attr == "maxlength") {
      if (!IsNonNegativeInteger(v) || (attr != "start" && v.find_first_not_of('0') == std::string::npos))
        return false;
      value = v;
      return true;
    }
    if (attr == "tabindex") {
      const std::string digits = !v.empty() && v[0] == '-' ? v.substr(1) : v;
      return IsNonNegativeInteger(digits);
    }
    if (attr == "dir") return v == "ltr" || v == "rtl" || v == "auto";
    if (attr == "type" && element == "ol") return v == "1" || v == "a" || v == "A" || v == "i" || v == "I";
    if (attr == "type" && element == "script") {
      const std::string t = Lower(v);
      return t.empty() || t == "text/javascript" || t == "application/javascript" || t == "module";
    }
    if (attr == "type" && (element == "a" || element == "link" || element == "embed" || element == "object" ||
                           element == "source")) {
      return v.find('/') != std::string::npos && v.find(' ') == std::string::npos;
    }
    if (attr == "scope") return v == "row" || v == "col" || v == "rowgroup" || v == "colgroup";
    if (attr == "rel") {
      std::string kept;
      std::size_t start = 0;
      const std::string words = Lower(v);
      while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(start, end - start);
        if (element == "link" ? word == "stylesheet" || word == "alternate" : InList(word, kRelKeywords))
          kept += (kept.empty() ? "" : " ") + word;
        start = end + 1;
      }
      value = kept;
      return !kept.empty();
    }
    if (attr == "target") return !v.empty();
    if (attr == "lang") return !v.empty() && v.find(' ') == std::string::npos;
    if (attr == "accesskey" || attr == "class" || attr == "title" || attr == "alt" || attr == "href" ||
        attr == "src" || attr == "content" || attr == "name" || attr == "value" || attr == "label")
      return true;
    if (attr == "width" || attr == "height") return IsNonNegativeInteger(v);
    if (attr == "contenteditable" || attr == "draggable" || attr == "spellcheck")
      return v == "true" || v == "false" || (attr == "contenteditable" && v.empty());
    if (attr == "translate") return v == "yes" || v == "no";
    if (attr == "role") return !v.empty();
    if (attr == "shape") return v == "rect" || v == "circle" || v == "poly" || v == "default";
    if (attr == "method") return Lower(v) == "get" || Lower(v) == "post";
    if (attr == "usemap") return v.size() > 1 && v[0] == '#';
    return true;
  }

  const PageInput& input_;
  PageOutput output_;
  std::string out_;
  std::set<std::string> used_ids_;
  struct Reference {
    std::size_t offset, length;  // of the attribute's text in out_
    std::string ids;             // the ids it names, through SafeId
  };
  std::vector<Reference> references_;
  int open_links_ = 0;  // <a> elements open around the node being written
  struct OpenElement {
    std::string name;  // as written
    bool phrasing;     // only phrasing content may follow inside it
  };
  std::vector<OpenElement> open_;  // the elements open around the node being written
};

}  // namespace

std::string SafeId(std::string_view id) {
  std::string out;
  for (unsigned char c : id) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      out += static_cast<char>(c);  // letters of other scripts are name characters in XML
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '_';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (!out.empty() && (std::isdigit(static_cast<unsigned char>(out[0])) || out[0] == '.' || out[0] == '-'))
    out.insert(0, "id");
  return out;
}

std::set<std::string> PageIds(std::string_view bytes) {
  std::set<std::string> ids;
  DocPtr doc = Parse(bytes);
  if (!doc) return ids;
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    const bool anchor = Lower(NameOf(n)) == "a";
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      const std::string name = Lower(reinterpret_cast<const char*>(a->name));
      if (name == "id" || (anchor && name == "name")) {
        const std::string id = SafeId(Trimmed(AttributeValue(a)));
        if (!id.empty()) ids.insert(id);
      }
    }
  });
  return ids;
}

PageOutput ConvertPage(const PageInput& input) {
  DocPtr doc = Parse(input.bytes);
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    PageOutput out;
    const std::string text = IsValidUtf8(input.bytes) ? std::string(input.bytes) : std::string();
    out.document = WrapText(text, input.title.empty() ? "Untitled" : input.title, "");
    out.parsed = false;
    return out;
  }
  return Writer(input).Write(doc.get());
}

std::string RepairedSvg(std::string_view bytes) {
  InitParser();
  DocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return std::string(bytes);
  bool changed = false;
  // Drawing programs declare their styles as entities of the document type
  // ("style=\"&st1;\""); their text goes in place of each reference, as the
  // document type goes next. Entities of other files are not read.
  std::vector<xmlNode*> entity_refs;
  std::vector<xmlAttrPtr> entity_attributes;
  for (xmlNode* n = xmlDocGetRootElement(doc.get()); n;) {
    if (n->type == XML_ENTITY_REF_NODE) {
      // Its children are the entity's own nodes, not part of the tree.
      entity_refs.push_back(n);
      while (n && !n->next) n = n->parent;
      if (n) n = n->next;
      continue;
    }
    xmlNode* element = n;
    n = NextInOrder(n);
    if (element->type != XML_ELEMENT_NODE) continue;
    // Namespace declarations keep a reference as its text ("xmlns=\"&ns_svg;\"").
    for (xmlNs* ns = element->nsDef; ns; ns = ns->next) {
      std::string href = ns->href ? reinterpret_cast<const char*>(ns->href) : "";
      bool replaced = false;
      for (std::size_t at = href.find('&'); at != std::string::npos; at = href.find('&', at + 1)) {
        const std::size_t end = href.find(';', at);
        if (end == std::string::npos) break;
        const xmlEntity* entity =
            xmlGetDocEntity(doc.get(), reinterpret_cast<const xmlChar*>(href.substr(at + 1, end - at - 1).c_str()));
        if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY || !entity->content) continue;
        href.replace(at, end + 1 - at, reinterpret_cast<const char*>(entity->content));
        replaced = true;
      }
      if (!replaced) continue;
      xmlFree(const_cast<xmlChar*>(ns->href));
      ns->href = xmlStrdup(reinterpret_cast<const xmlChar*>(href.c_str()));
      changed = true;
    }
    for (xmlAttrPtr a = element->properties; a; a = a->next)
      for (xmlNode* c = a->children; c; c = c->next)
        if (c->type == XML_ENTITY_REF_NODE) {
          entity_attributes.push_back(a);
          break;
        }
  }
  const auto entity_text = [&](xmlNode* ref) {
    const xmlEntity* entity = xmlGetDocEntity(doc.get(), ref->name);
    if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY || !entity->content) return std::string();
    return std::string(reinterpret_cast<const char*>(entity->content));
  };
  for (xmlAttrPtr a : entity_attributes) {
    std::string value;
    for (xmlNode* c = a->children; c; c = c->next) {
      if (c->type == XML_ENTITY_REF_NODE) value += entity_text(c);
      else if (c->content) value += reinterpret_cast<const char*>(c->content);
    }
    xmlSetNsProp(a->parent, a->ns, a->name, reinterpret_cast<const xmlChar*>(value.c_str()));
    changed = true;
  }
  for (xmlNode* ref : entity_refs) {
    const std::string text = entity_text(ref);
    if (!text.empty()) xmlAddPrevSibling(ref, xmlNewDocText(doc.get(), reinterpret_cast<const xmlChar*>(text.c_str())));
    xmlUnlinkNode(ref);
    xmlFreeNode(ref);
    changed = true;
  }
  // A document type naming the SVG DTD brings in external entities, which
  // e-readers do not load.
  if (xmlDtdPtr dtd = xmlGetIntSubset(doc.get())) {
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
    xmlFreeDtd(dtd);
    changed = true;
  }
  // Ids must be XML names (graph drawing tools write "a->b"); the
  // references to them follow. A link of the xlink namespace stays only on
  // elements that take one.
  static constexpr const char* kLinking[] = {
      "a",       "altGlyph", "animate",       "animateColor", "animateMotion",  "animateTransform", "color-profile",
      "cursor",  "feImage",  "filter",        "font-face-uri", "glyphRef",      "image",            "linearGradient",
      "mpath",   "pattern",  "radialGradient", "script",       "set",           "textPath",         "tref",
      "use"};
  std::map<std::string, std::string> renamed_ids;
  std::vector<xmlAttrPtr> misplaced_links;
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      const char* attr = reinterpret_cast<const char*>(a->name);
      if (std::strcmp(attr, "id") == 0 && !a->ns) {
        const std::string id = AttributeValue(a);
        const std::string safe = SafeId(id);
        if (safe != id) renamed_ids.emplace(id, safe);
      }
      const bool xlink = a->ns && a->ns->href &&
                         std::strcmp(reinterpret_cast<const char*>(a->ns->href), "http://www.w3.org/1999/xlink") == 0;
      if (xlink && std::strcmp(attr, "href") == 0 &&
          std::none_of(std::begin(kLinking), std::end(kLinking),
                       [&](const char* e) { return std::strcmp(NameOf(n), e) == 0; }))
        misplaced_links.push_back(a);
    }
  });
  for (xmlAttrPtr a : misplaced_links) {
    xmlRemoveProp(a);
    changed = true;
  }
  if (!renamed_ids.empty()) {
    const auto renamed = [&](std::string value) {
      if (value.size() > 1 && value[0] == '#') {
        const auto it = renamed_ids.find(value.substr(1));
        return it == renamed_ids.end() ? value : "#" + it->second;
      }
      // url(#id) in presentation attributes and styles.
      for (std::size_t at = value.find("url(#"); at != std::string::npos; at = value.find("url(#", at + 5)) {
        const std::size_t end = value.find(')', at);
        if (end == std::string::npos) break;
        const auto it = renamed_ids.find(value.substr(at + 5, end - at - 5));
        if (it != renamed_ids.end()) value.replace(at + 5, end - at - 5, it->second);
      }
      return value;
    };
    ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        const std::string value = AttributeValue(a);
        const bool id = std::strcmp(reinterpret_cast<const char*>(a->name), "id") == 0 && !a->ns;
        const std::string mended = id ? SafeId(value) : renamed(value);
        if (mended != value) xmlSetNsProp(n, a->ns, a->name, reinterpret_cast<const xmlChar*>(mended.c_str()));
      }
    });
    changed = true;
  }
  std::vector<xmlNode*> untitled_links;
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
    if (std::strcmp(NameOf(n), "stop") == 0 && !xmlHasProp(n, reinterpret_cast<const xmlChar*>("offset"))) {
      xmlSetProp(n, reinterpret_cast<const xmlChar*>("offset"), reinterpret_cast<const xmlChar*>("0"));
      changed = true;
    }
    if (std::strcmp(NameOf(n), "a") == 0 && !xmlHasProp(n, reinterpret_cast<const xmlChar*>("title"))) {
      bool titled = false;
      for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(NameOf(c), "title") == 0) titled = true;
      if (!titled) untitled_links.push_back(n);
    }
  });
  // Links of a picture are named for readers that speak them: by their text,
  // else by where they go.
  for (xmlNode* a : untitled_links) {
    std::string name = CollapsedWhiteSpace(TextOf(a));
    if (name.empty())
      for (xmlAttrPtr attr = a->properties; attr; attr = attr->next)
        if (std::strcmp(reinterpret_cast<const char*>(attr->name), "href") == 0) name = AttributeValue(attr);
    if (name.empty()) continue;
    xmlNode* title = xmlNewDocNode(doc.get(), a->ns, reinterpret_cast<const xmlChar*>("title"), nullptr);
    xmlNodeAddContent(title, reinterpret_cast<const xmlChar*>(name.c_str()));
    if (a->children) xmlAddPrevSibling(a->children, title);
    else xmlAddChild(a, title);
    changed = true;
  }
  if (!changed) return std::string(bytes);
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc.get(), &text, &size, "UTF-8");
  std::string out(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  xmlFree(text);
  return out;
}

std::string RewrittenCss(std::string_view css, const std::function<LinkTarget(std::string_view)>& rewrite) {
  std::string out;
  out.reserve(css.size());
  std::size_t at = 0;
  while (at < css.size()) {
    // The next url( outside comments.
    std::size_t next = std::string::npos;
    for (std::size_t i = at; i + 4 <= css.size(); ++i) {
      if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
        const std::size_t end = css.find("*/", i + 2);
        i = end == std::string_view::npos ? css.size() : end + 1;
        continue;
      }
      if ((css[i] == 'u' || css[i] == 'U') && Lower(css.substr(i, 4)) == "url(") {
        next = i;
        break;
      }
    }
    if (next == std::string::npos) {
      out += css.substr(at);
      break;
    }
    out += css.substr(at, next - at);
    std::size_t pos = next + 4;
    while (pos < css.size() && std::isspace(static_cast<unsigned char>(css[pos]))) ++pos;
    const char quote = pos < css.size() && (css[pos] == '"' || css[pos] == '\'') ? css[pos] : '\0';
    std::size_t value_start = pos + (quote ? 1 : 0);
    std::size_t value_end = quote ? css.find(quote, value_start) : css.find(')', value_start);
    if (value_end == std::string_view::npos) {  // not closed: leave the rest as it is
      out += css.substr(next);
      break;
    }
    std::size_t close = css.find(')', quote ? value_end + 1 : value_end);
    if (close == std::string_view::npos) close = css.size() - 1;
    std::string_view value = css.substr(value_start, value_end - value_start);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    const LinkTarget target = rewrite(value);
    if (target.kind == LinkTarget::Kind::kKeep) {
      out += css.substr(next, close + 1 - next);
    } else if (target.kind == LinkTarget::Kind::kRewrite) {
      out += "url(\"" + target.href + "\")";
    } else {
      // An @import of it goes whole; elsewhere the value becomes "none".
      const std::size_t rule = out.rfind('@');
      if (rule != std::string::npos && Lower(std::string_view(out).substr(rule, 7)) == "@import" &&
          out.find_first_of(";{}", rule) == std::string::npos) {
        out.resize(rule);
        const std::size_t semicolon = css.find(';', close);
        close = semicolon == std::string_view::npos ? close : semicolon;
      } else {
        out += "none";
      }
    }
    at = close + 1;
  }
  return out;
}

std::string EpubCss(std::string_view css, bool declaration_list) {
  std::string out;
  out.reserve(css.size());
  int depth = declaration_list ? 1 : 0;
  bool at_declaration = declaration_list;  // a property name may start here
  std::size_t i = 0;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? css.size() : end + 2;
      out += css.substr(i, stop - i);
      i = stop;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t end = i + 1;
      while (end < css.size() && css[end] != c && css[end] != '\n') end += css[end] == '\\' ? 2 : 1;
      end = std::min(css.size(), end + 1);
      out += css.substr(i, end - i);
      i = end;
      at_declaration = false;
      continue;
    }
    if (c == '{' || c == '}' || c == ';') {
      if (c == '{') ++depth;
      if (c == '}' && depth > 0) --depth;
      at_declaration = depth > 0;
      out += c;
      ++i;
      continue;
    }
    if (at_declaration && !std::isspace(static_cast<unsigned char>(c))) {
      at_declaration = false;
      std::size_t end = i + (c == '*' ? 1 : 0);
      while (end < css.size() && (std::isalnum(static_cast<unsigned char>(css[end])) || css[end] == '-')) ++end;
      const std::string name = Lower(css.substr(i, end - i));
      while (end < css.size() && std::isspace(static_cast<unsigned char>(css[end]))) ++end;
      const bool dropped = name == "direction" || name == "unicode-bidi" || (name.size() > 1 && name[0] == '*');
      if (dropped && end < css.size() && css[end] == ':') {
        // The declaration goes up to its ";" (which goes with it) or the end of its block.
        while (end < css.size() && css[end] != ';' && css[end] != '}') ++end;
        i = end < css.size() && css[end] == ';' ? end + 1 : end;
        at_declaration = true;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::string ValidUri(std::string_view link) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < link.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(link[i]);
    const bool escape_start = c == '%' && i + 2 < link.size() &&
                              std::isxdigit(static_cast<unsigned char>(link[i + 1])) &&
                              std::isxdigit(static_cast<unsigned char>(link[i + 2]));
    const bool allowed = std::isalnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
    if (c == '%' ? escape_start : allowed) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string WrapText(std::string_view text, std::string_view title, std::string_view language) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  if (!language.empty()) {
    const std::string lang = Escaped(language, true);
    out += " lang=\"" + lang + "\" xml:lang=\"" + lang + "\"";
  }
  out += ">\n<head>\n<title>" + Escaped(CollapsedWhiteSpace(title)) +
         "</title>\n</head>\n<body>\n<pre>" + Escaped(text) + "</pre>\n</body>\n</html>\n";
  return out;
}

std::string Escaped(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += '"';
        break;
      case '\t':
      case '\n':
      case '\r':
        if (attribute) out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
        else out += static_cast<char>(c);
        break;
      default:
        if (c < 0x20) break;  // not an XML character
        // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters either.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
          i += 2;
          break;
        }
        out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace bookloom::xhtml
