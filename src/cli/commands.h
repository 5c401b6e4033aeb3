#pragma once
// The command groups of the bookloom tool. Each returns the exit status and
// lets bookloom::Error and UsageError reach RunCli, which reports them.
#include <iosfwd>
#include <string>
#include <vector>

namespace bookloom::cli {

struct Io {
  std::ostream& out;
  std::ostream& err;
  bool progress;  // standard error is a terminal: draw progress there
};

int InspectCommand(const std::vector<std::string>& args, Io& io);
int ExtractCommand(const std::vector<std::string>& args, Io& io);
int ProjectCommand(const std::vector<std::string>& args, Io& io);

}  // namespace bookloom::cli
