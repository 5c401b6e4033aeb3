// The tool on Windows: a console program with a wide main, so that every
// argument arrives as it was typed, whatever the ANSI code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/platform/win32_text.h"

int wmain(int argc, wchar_t** argv) {
  // UTF-8 bytes and "\n" line ends go out as they are: a console shows them
  // as UTF-8, and an extracted member written to standard output keeps its
  // bytes.
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bookloom::Narrow(argv[i]));
  return bookloom::cli::RunCli(args, std::cout, std::cerr);
}
