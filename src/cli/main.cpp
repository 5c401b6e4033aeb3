#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/platform/interrupt_cleanup.h"
#include "core/platform/parallel.h"

int main(int argc, char** argv) {
  bookloom::LimitThreadHeaps();
  // A build or a save cut short by Ctrl+C or a kill leaves no half-written file.
  bookloom::InstallInterruptCleanup();
  std::vector<std::string> args(argv + 1, argv + argc);
  return bookloom::cli::RunCli(args, std::cout, std::cerr);
}
