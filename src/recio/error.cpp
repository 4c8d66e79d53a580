/*
 * Turns a record-layer error number into a RunError whose first report line is "zark: severe (n):
 * " followed by the error's message, with the unit and path filled in; stop_run instead throws a
 * plain message with status 1.
 */
#include "recio/error.h"

#include <string>

namespace zark {

const char* io_message(int err) {
  switch (err) {
    case kErrEof: return "end-of-file during read, unit %d, file %s";
    case kErrNotFound: return "file not found, unit %d, file %s";
    case kErrOpen: return "open failure, unit %d, file %s";
    case kErrWrite: return "error during write, unit %d, file %s";
    case kErrRead: return "error during read, unit %d, file %s";
    case kErrNoMemory: return "insufficient virtual memory";
    case kErrListSyntax: return "list-directed I/O syntax error, unit %d, file %s";
    case kErrFormatSyntax: return "syntax error in format, unit %d, file %s";
    case kErrConversion: return "input conversion error, unit %d, file %s";
    case kErrOverflow: return "output statement overflows record, unit %d, file %s";
    case kErrTooMuchData: return "input statement requires too much data, unit %d, file %s";
    case kErrFormatValue: return "variable format expression value error, unit %d, file %s";
    // Any number not listed, such as 1, still gets a message with both placeholders, so the report
    // always names a unit and a file.
    default: return "I/O error, unit %d, file %s";
  }
}

void throw_io_error(int err, int unit, const std::string& path, std::string detail) {
  std::string line = "zark: severe (" + std::to_string(err) + "): ";
  // Only "%d" and "%s" are replaced; the ++p skips their letter, and any other '%' is copied as it
  // stands.
  for (const char* p = io_message(err); *p; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      line += std::to_string(unit);
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      line += path;
      ++p;
    } else {
      line += *p;
    }
  }
  // The error number becomes the exit status.
  throw RunError(err, std::move(line), std::move(detail));
}

void stop_run(const std::string& message) { throw RunError(1, message); }

}  // namespace zark
