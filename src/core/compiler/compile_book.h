#pragma once
// The compile pipeline: a project becomes one eBook executable, the reader
// runtime (with the project's icon in place of its own) followed by an
// archive of the settings archive "ebookInfo.dat", the HTML about pages and
// every page of the source list.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/lum_zip.h"
#include "core/compiler/ebook_layout.h"
#include "core/platform/error.h"
#include "core/platform/stream.h"
#include "core/shell/project.h"

namespace bookloom {

namespace msg {
inline constexpr std::string_view kCannotCreateOutputFile = "Cannot create output file";
inline constexpr std::string_view kRunEbook = "Run %s";
inline constexpr std::string_view kCompileCancelled = "The compile was cancelled";
inline constexpr std::string_view kBookTooLarge = "Cannot create %s: an eBook for Windows must be smaller than 4 GiB";
}  // namespace msg

// Raised, before anything is created, when the project names no output file.
// The studio shows it as a warning rather than an error.
class NoOutputFile : public Error {
 public:
  using Error::Error;
};

// Raised when the compile was cancelled; nothing of the output was left.
class CompileCancelled : public Error {
 public:
  using Error::Error;
};

// The reader runtime every eBook starts with: the image of the resource
// "EBOOK", and where its 32 x 32, 256-colour icon image lies in it.
struct ReaderRuntime {
  // The image, which its owner keeps for as long as the compile runs (the
  // tool's own resource is there for the life of the process).
  std::span<const std::uint8_t> image;
  std::size_t icon_offset = 0;
  // The largest eBook the runtime's system runs, 0 for no limit of its own.
  std::uint64_t max_book_size = 0;
};

inline constexpr std::size_t kWindowBytesPerThread = std::size_t{384} << 10;
inline constexpr std::size_t kLeastWindowBytes = std::size_t{4} << 20;

struct CompileOptions {
  ReaderRuntime runtime;
  // The interface language file in use; empty when none is applied.
  std::string language_file;
  // The skin folders of the skin list, each ending with the separator; the
  // project's SkinIndex selects one.
  std::vector<std::string> theme_paths;
  // The interface texts for the messages, in the language in use.
  std::string cannot_create_output_text{msg::kCannotCreateOutputFile};
  std::string run_text{msg::kRunEbook};
  // Progress as the compile page's bar shows it: called with position 0 at
  // the start, after each step, and with 0 again at the end.
  std::function<void(int position, int maximum)> progress;
  // Set by another thread to end the compile at its next step with
  // CompileCancelled; the output file is then not created (an existing one
  // stays as it was).
  const std::atomic<bool>* cancel = nullptr;
  // Threads deflating pages; 0 takes one per core the process may run on.
  // With 1 every page is read, deflated and appended in turn on the calling
  // thread. The output is the same bytes whatever the number.
  unsigned threads = 0;
  // Bound on the bytes held by pages and pieces of pages read or deflated
  // ahead of the one being appended, every buffer counted (the unit appended
  // next is always let through; none holds more than about 2 MiB). Beyond
  // it each packing thread holds only its compressor (under 1 MiB), and only
  // while it packs. 0 takes kWindowBytesPerThread for every thread, at least
  // kLeastWindowBytes: enough that every thread has a run of small pages in
  // hand and one more done, while at the lower levels, where the appending
  // thread is the slower and whatever is allowed fills up, no more waits
  // than at the highest.
  std::size_t window_bytes = 0;
  // Files the caller read to make the project beyond its own (pictures
  // given on a command line, say): the output may be none of them either.
  std::vector<std::string> input_files;
};

struct CompileResult {
  std::string output_path;
  // The run link's caption: the "Run %s" text with the output path.
  std::string run_text;
  // The member the logo was packed under: "logo" and its extension.
  std::string logo_file_name;
  int progress_maximum = 0;
  // Where the progress stood after the last step, before it was reset.
  int progress_final = 0;
  // The names of the book's members, as its registry read them back once
  // it was written.
  std::vector<std::string> member_names;
};

// The member name of the logo picture: "logo" followed by the extension of
// its kind.
std::string LogoFileName(const Picture& logo);

// The level the "Compression" choice stands for.
TFileCompressionLevel PageCompressionLevel(PageCompression compression);

// Compiles project into the file its OutFile names. The file is written
// beside its final name and takes that name only when everything succeeded,
// so a failed compile leaves no output behind and an existing file as it
// was. Raises NoOutputFile with options.cannot_create_output_text for an
// empty OutFile, "Cannot create file %s" when the file cannot be made,
// "Cannot open file %s" for a missing skin file, and the errors of reading
// files and of the archive, and kBookTooLarge for a book larger than the
// runtime's max_book_size: before anything is written when the pages stored
// as they are already pass it, else once the archive is complete (the file
// then never takes its name). Saving the contents collapses the tree.
// Source, about, splash and about-image files that do not exist are left
// out without a message. An output that is one of the compile's inputs (the
// project file, a file of the book, the language file, a skin file or one of
// options.input_files, by identity, so hard links count) is refused with
// "Cannot create file %s" before anything is written.
CompileResult CompileBook(Project& project, const CompileOptions& options);

}  // namespace bookloom
