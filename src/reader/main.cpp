#include <iostream>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "reader/program_name.h"
#include "reader/reader_cli.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Buffers of large pages and of the index go back to the system when
  // freed, instead of raising the threshold and staying in the heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  if (argc > 0) bookloom::reader::SetProgramName(argv[0]);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return bookloom::reader::RunReader(args, std::cout, std::cerr);
}
