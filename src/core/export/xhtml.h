#pragma once
// HTML pages made into well-formed XHTML content documents: parsed by
// libxml2's HTML parser (which repairs what browsers repair), then written
// out element by element keeping the elements and attributes of current
// HTML, mapping obsolete ones onto their present forms, and rewriting links
// through a caller's function.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace bookloom::xhtml {

// What a link of a page becomes.
struct LinkTarget {
  enum class Kind {
    kKeep,     // left as written (an address outside the book)
    kRewrite,  // replaced by href
    kDrop,     // the attribute is removed (its element and text stay)
  };
  Kind kind = Kind::kKeep;
  std::string href;
};

// Rewrites one reference of the page: the attribute's value as written and
// whether it names something the element embeds (img src, script src,
// stylesheet) rather than a page the reader goes to.
using LinkRewriter = std::function<LinkTarget(std::string_view value, bool embedded)>;

struct PageInput {
  std::string_view bytes;   // the page as stored
  std::string title;        // used when the page has no title of its own
  LinkRewriter rewrite;     // nullptr leaves every link as written
  // Ids the page's elements may keep (those of the page read earlier with
  // PageIds); nullopt keeps them all.
  const std::set<std::string>* ids = nullptr;
};

struct PageOutput {
  std::string document;  // UTF-8 XHTML with its XML declaration
  std::string language;  // the page's lang, empty when it has none
  bool scripted = false; // the page runs scripts
  bool parsed = true;    // false: the bytes could not be parsed and were kept as text
};

// The id an element or fragment gets in a content document: ids must be XML
// names without colons, so other characters are replaced and a leading digit
// or dot gets a letter before it. The same id always maps to the same name,
// so fragments of links follow the ids they point to.
std::string SafeId(std::string_view id);

// The ids a page defines (id attributes and the names of <a name>), each
// through SafeId.
std::set<std::string> PageIds(std::string_view bytes);

// The page as an XHTML content document.
PageOutput ConvertPage(const PageInput& input);

// A text file as an XHTML content document: its lines in a <pre>.
std::string WrapText(std::string_view text, std::string_view title, std::string_view language);

// An SVG picture with what SVG requires and drawing programs leave out put
// back (a gradient stop's offset); the bytes as they were when they are not
// well-formed XML.
std::string RepairedSvg(std::string_view bytes);

// A style sheet with the address of every url(...) replaced by what
// rewrite makes of it: kRewrite gives the new address, kDrop takes the
// reference out ("none" in a property, the whole rule for an @import),
// kKeep leaves it.
std::string RewrittenCss(std::string_view css, const std::function<LinkTarget(std::string_view)>& rewrite);

// CSS as EPUB style sheets may hold it: without "direction" and
// "unicode-bidi" declarations (content documents give their direction with
// dir attributes) and without the "*property" declarations that only old
// browsers read. declaration_list: css is the text of a style attribute.
std::string EpubCss(std::string_view css, bool declaration_list);

// A link as a URI: characters a URI cannot hold percent-encoded, and a "%"
// that starts no escape written as "%25".
std::string ValidUri(std::string_view link);

// text with &, < and > (and in attributes ") written as references, and the
// characters XML cannot hold left out.
std::string Escaped(std::string_view text, bool attribute = false);

}  // namespace bookloom::xhtml
