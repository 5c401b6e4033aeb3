#include "cli/commands.h"
#include "cli/options.h"

namespace bookloom::cli {

int InspectCommand(const std::vector<std::string>&, Io&) { throw UsageError("not available yet"); }
int ExtractCommand(const std::vector<std::string>&, Io&) { throw UsageError("not available yet"); }

}  // namespace bookloom::cli
