// Inside the platform layer only: the raw read of standard input that each
// platform's implementation provides, on which the shared console_read_line()
// splits lines.
#pragma once

#include "platform/platform.h"

namespace zark::platform {

// Refills in.data from standard input and sets in.pos = 0 and in.len; false
// at the end of the input or on an error, which a console reader cannot tell
// apart in any useful way.
bool refill_console_input(ConsoleInput& in);

}  // namespace zark::platform
