// The memory a test gives the program: the figure of available memory that
// the program's allocators check large arrays against (in place of what the
// machine has free at the moment), and a child process whose address space
// is limited to 1 GiB, so that an array of a little more cannot be created.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace zark::testing_support {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The figure that platform::available_memory() gives from now on in this
// process and the processes it starts: `bytes`.
inline void give_available_memory(std::uint64_t bytes) {
  ::setenv("ZARK_AVAILABLE_MEMORY", std::to_string(bytes).c_str(), 1);
}

}  // namespace zark::testing_support

#include "sanitizers.h"
#ifndef ZARK_ASAN
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "recio/error.h"
#include "recio/test_files.h"
#include "recio/units.h"

namespace zark::testing_support {

// Runs `step` with the console going to console.txt, at most 1 GiB of
// address space and `available` bytes given as the available memory; writes
// "console=<what the console got>;report=<the stop>;" to the error output,
// CR and LF shown as <CR> and <LF>, and ends with the stop's exit status (0
// when nothing stopped). For a death test's child.
template <typename Step>
[[noreturn]] void run_in_1GiB(std::uint64_t available, Step step) {
  give_available_memory(available);
  const int fd = ::open("console.txt", O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ::dup2(fd, 1);
  rlimit lim;
  lim.rlim_cur = lim.rlim_max = rlim_t{1} << 30;
  setrlimit(RLIMIT_AS, &lim);
  int status = 0;
  std::string report;
  try {
    step();
  } catch (const RunError& e) {
    status = e.status();
    report = e.report();
  }
  finish_units();
  std::string shown;
  for (char c : get_file("console.txt") + ";report=" + report + ";") {
    shown += c == '\r' ? std::string("<CR>") : c == '\n' ? std::string("<LF>") : std::string(1, c);
  }
  std::fprintf(stderr, "console=%s\n", shown.c_str());
  std::_Exit(status);
}

}  // namespace zark::testing_support
#endif
