#pragma once
// Names and media types of a book's files inside an EPUB container.
#include <string>
#include <string_view>

namespace bookloom::epub {

// How a file of the book goes into the container.
enum class FileRole {
  kPage,      // an HTML page, made XHTML
  kText,      // a text file, wrapped in XHTML
  kPicture,   // a picture readers show as it is
  kConverted, // a picture readers do not show (bitmap, icon), converted to PNG
  kResource,  // style sheets, scripts, fonts, media
  kForeign,   // anything else, kept with its media type
};

FileRole RoleOf(std::string_view relative_path);

// The media type of a name as it is stored in the container.
std::string MediaTypeOf(std::string_view container_name);

// The container name of a book file ("images\\a b.GIF" -> "images/a_b.GIF"):
// "/" between folders, and only letters, digits and "._-" in each name, as
// reading systems and zip tools take names without escaping; other
// characters become "_" followed by their hex code. Pages made XHTML end
// in ".xhtml" in place of their extension; text files get ".xhtml" added
// and converted pictures ".png".
std::string ContainerName(std::string_view relative_path, FileRole role);

}  // namespace bookloom::epub
