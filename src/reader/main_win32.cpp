// The reader on Windows is a program of the graphical subsystem, so that a
// double-click opens no console window. Started from a console, it writes
// there; started with its output redirected, it writes where that leads.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/platform/win32_text.h"
#include "reader/program_name.h"
#include "reader/reader_cli.h"

namespace {

bool HasHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Standard output and error go to the console of the program that started
// us, when there is one and they are not redirected elsewhere already.
void UseParentConsole() {
  const bool out = HasHandle(STD_OUTPUT_HANDLE);
  const bool err = HasHandle(STD_ERROR_HANDLE);
  if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  ::SetConsoleOutputCP(CP_UTF8);
  if (!out) std::freopen("CONOUT$", "w", stdout);
  if (!err) std::freopen("CONOUT$", "w", stderr);
  std::cout.clear();
  std::cerr.clear();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  UseParentConsole();
  // The reader writes UTF-8 bytes and "\n" line ends as they are.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  if (argc > 0) {
    const std::string path = bookloom::Narrow(argv[0]);
    bookloom::reader::SetProgramName(path.substr(path.find_last_of("\\/:") + 1));
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bookloom::Narrow(argv[i]));
  return bookloom::reader::RunReader(args, std::cout, std::cerr);
}
