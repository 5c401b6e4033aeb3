#pragma once
// The bookloom command line, callable in-process: RunCli returns the exit
// status (0 success, 1 failure, 2 bad usage) and writes to out and err.
#include <iosfwd>
#include <string>
#include <vector>

namespace bookloom::cli {

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bookloom::cli
