#include <iostream>
#include <string>
#include <vector>

#include "reader/program_name.h"
#include "reader/reader_cli.h"

int main(int argc, char** argv) {
  if (argc > 0) bookloom::reader::SetProgramName(argv[0]);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return bookloom::reader::RunReader(args, std::cout, std::cerr);
}
