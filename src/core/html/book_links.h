#pragma once
// Links between the files of a book: "/"-separated paths relative to the
// book's folder, as the EPUB export and the import rewrite them.
#include <optional>
#include <string>
#include <string_view>

namespace bookloom::html {

// text with every "%XX" escape decoded to its byte; a "%" that starts no
// escape stays as it is, as browsers take such links.
std::string PercentDecoded(std::string_view text);
// The same, but nothing when a "%" starts no escape, as servers refuse such
// an address.
std::optional<std::string> StrictlyPercentDecoded(std::string_view text);

// The path that reference (a relative path, "/" or "\" between folders, no
// fragment) names from folder ("a/b/" or ""): "." and ".." applied, empty
// segments dropped. Nothing when it climbs out of the book.
std::optional<std::string> ResolvedPath(std::string_view folder, std::string_view reference);

// The relative address of target as seen from from (a file or a folder
// ending with "/"), both paths in the book.
std::string RelativeHref(std::string_view from, std::string_view target);

}  // namespace bookloom::html
