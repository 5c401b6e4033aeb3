// The commands the Windows build of the tool leaves out: the export and the
// import, whose libraries (libxml2, minizip, chmlib) it does not link, and
// serve, which watches folders and starts the reader with Linux's own calls.
// Each says so and ends with status 1.
#include <string>

#include "cli/commands.h"
#include "core/platform/error.h"

namespace bookloom::cli {

namespace {

[[noreturn]] void NotInThisBuild(const std::string& command, const std::string& what) {
  throw Error("bookloom " + command + " is not available in this build: the Windows tool has no " + what + ".");
}

}  // namespace

int ExportCommand(const std::vector<std::string>&, Io&) { NotInThisBuild("export", "EPUB or web export"); }
int ImportCommand(const std::vector<std::string>&, Io&) { NotInThisBuild("import", "EPUB or CHM import"); }
int ServeCommand(const std::vector<std::string>&, Io&) {
  NotInThisBuild("serve", "live preview; compile the book and open it instead");
}

}  // namespace bookloom::cli
