#include <iostream>
#include <string>
#include <vector>

#include "reader/reader_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return bookloom::reader::RunReader(args, std::cout, std::cerr);
}
