#pragma once
// Books made elsewhere brought in as a folder of pages and a project: an
// EPUB (2 or 3) or a compiled HTML help file (CHM). The pages and resources
// are unpacked with their paths, the contents tree comes from the book's own
// navigation, and names the eBook's archive cannot hold are renamed with the
// links that name them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/shell/project.h"

namespace bookloom {

// Limits that keep a crafted book from filling the disk: sizes are checked
// before anything is inflated, and inflating stops at the size declared.
inline constexpr std::uint64_t kMaxImportedFileSize = std::uint64_t{1} << 30;   // 1 GiB
inline constexpr std::uint64_t kMaxImportedBookSize = std::uint64_t{4} << 30;   // 4 GiB
inline constexpr std::uint64_t kMaxImportedFileCount = 200000;

struct ImportReport {
  enum class Kind { kEpub, kChm };
  Kind kind = Kind::kEpub;
  std::size_t files = 0;
  // "old -> new" for every file renamed to fit the archive's rules.
  std::vector<std::string> renamed;
  // What was left out, with why (obfuscated fonts, unreadable objects).
  std::vector<std::string> left_out;
  std::size_t keywords = 0;  // index keywords written into pages (CHM)
};

// Unpacks the EPUB or CHM at book_path into folder (which must be empty or
// not exist yet; it is created whole or not at all) and makes project a new
// project of it from the saved defaults of tool_folder: the source folder,
// the contents from the book's navigation, the title, and the home page.
// Damaged, protected or hostile books are refused with an Error naming the
// file and the reason; nothing is written outside folder.
ImportReport ImportBook(const std::string& book_path, const std::string& folder, std::string_view tool_folder,
                        Project& project);

}  // namespace bookloom
