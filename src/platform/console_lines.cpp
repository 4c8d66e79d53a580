// Console lines, the same on every platform: standard input is read in
// blocks by the platform's refill_console_input() and split here at LF.
#include <cstring>
#include <string>

#include "platform/console_input.h"
#include "platform/platform.h"

namespace zark::platform {

// A console line answers a prompt with at most a file name. Standard input
// without a line end within this many bytes (a device such as /dev/zero) is
// taken as ended instead of being gathered into memory without bound.
constexpr std::size_t kMaxConsoleLine = std::size_t{64} << 20;

bool console_read_line(ConsoleInput& in, std::string& line) {
  line.clear();
  bool got_any = false;
  for (;;) {
    if (in.pos == in.len) {
      if (!refill_console_input(in)) break;
    }
    const char* start = in.data + in.pos;
    std::size_t avail = in.len - in.pos;
    got_any = true;
    const void* lf = std::memchr(start, '\n', avail);
    if (lf != nullptr) {
      std::size_t k = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
      line.append(start, k);
      in.pos += k + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line.append(start, avail);
    in.pos = in.len;
    if (line.size() > kMaxConsoleLine) {
      line.clear();
      return false;
    }
  }
  // The input ended; a last line without LF still counts.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return got_any;
}

}  // namespace zark::platform
