#pragma once
// Runs the bookloom command line in-process, for the CLI suites.
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace bookloom::testing {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun Cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace bookloom::testing
