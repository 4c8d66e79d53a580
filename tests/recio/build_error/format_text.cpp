// Compiled alone by CTest, never linked: a format text written in the program
// that cannot be parsed must stop the build. As it stands this file compiles;
// with ZARK_BAD_FORMAT_TEXT defined it must not, and the compiler's message
// names the checker.
#include <cstdint>

#include "recio/format.h"

namespace zark {

void write_count(std::int32_t n) {
#ifdef ZARK_BAD_FORMAT_TEXT
  static const Format kLine("(/, A, I<>, Q)");
#else
  static const Format kLine("(/, A, I<>)");
#endif
  write_formatted(2, kLine, {"n = ", n}, {3});
}

}  // namespace zark
