// A project file: the archive and its four members, read as opening a
// project reads them.
#include "core/platform/error.h"
#include "core/shell/project_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bookloom;
  static const std::string tool_folder = [] {
    const std::string marker = fuzz::WriteScratchFile("", ".tool");
    return marker.substr(0, marker.rfind('/') + 1) + "bookloom-fuzz-no-tool-folder/";
  }();
  const std::string path = fuzz::WriteScratchFile(fuzz::AsText(data, size), ".ebj");
  Project project;
  try {
    OpenProject(project, path, tool_folder);
  } catch (const Error&) {
  }
  return 0;
}
