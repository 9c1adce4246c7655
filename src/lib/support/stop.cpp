/*
 * Ends the process: `stop` writes its line to standard error and flushes it before aborting;
 * `leave_process` flushes all output and then exits.
 */
#include "support/stop.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace telv_desktop_lib {

void stop(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

void leave_process(int code) {
  std::cout.flush();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace telv_desktop_lib
