#pragma once
// Shapes of contents trees as short texts, for comparing whole trees.
#include <stdexcept>
#include <string>

#include "core/contents/contents_tree.h"

namespace bookloom::testing {

// "A(B C(D)) E": captions in tree order, children in parentheses.
inline std::string Shape(const ContentsNode* node) {
  std::string out = node->Caption();
  if (node->HasChildren()) {
    out += '(';
    for (std::size_t i = 0; i < node->ChildCount(); ++i) {
      if (i > 0) out += ' ';
      out += Shape(node->Child(i));
    }
    out += ')';
  }
  return out;
}

inline std::string Shape(const ContentsTree& tree) {
  std::string out;
  for (std::size_t i = 0; i < tree.TopLevelCount(); ++i) {
    if (i > 0) out += ' ';
    out += Shape(tree.TopLevel(i));
  }
  return out;
}

// Whether a node has caption.
inline bool Has(const ContentsTree& tree, const std::string& caption) {
  for (const ContentsNode* node : tree.InTreeOrder())
    if (node->Caption() == caption) return true;
  return false;
}

// The first node in tree order with caption; throws when there is none, so
// that a test fails instead of following a null pointer.
inline ContentsNode* Find(const ContentsTree& tree, const std::string& caption) {
  for (ContentsNode* node : tree.InTreeOrder())
    if (node->Caption() == caption) return node;
  throw std::runtime_error("no node captioned \"" + caption + "\"");
}

}  // namespace bookloom::testing
