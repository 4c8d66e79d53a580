// The one exception type of the program. Every fatal condition travels as a
// RunError up to the run driver, which prints its report and returns its exit
// status; nothing below the driver ends the process.
//
// Two kinds:
//  - an input/output error: the report is the line
//      "zark: severe (24): end-of-file during read, unit 1, file /m/COMKOR.DAT"
//    followed by a short block that says where (record number, column, text of
//    the record, or the operating system's reason), and the exit status is the
//    error number;
//  - a stop with a message: the report is the message alone and the exit status is 1.
#pragma once

#include <stdexcept>
#include <string>

namespace zark {

// Error numbers of the record layer, also the process exit statuses.
enum IoErr : int {
  kErrEof = 24,             // end-of-file during read
  kErrNotFound = 29,        // file not found
  kErrOpen = 30,            // open failure
  kErrWrite = 38,           // error during write
  kErrRead = 39,            // error during read
  kErrListSyntax = 59,      // list-directed I/O syntax error
  kErrFormatSyntax = 62,    // syntax error in format
  kErrConversion = 64,      // input conversion error
  kErrOverflow = 66,        // output statement overflows record
  kErrTooMuchData = 67,     // input statement requires too much data
  kErrFormatValue = 68,     // variable format expression value error
  kErrNoMemory = 41,        // insufficient virtual memory
};

class RunError : public std::runtime_error {
 public:
  // status: the process exit status; report: the first line (without CR LF);
  // detail: further lines of the report, each ending in "\r\n", possibly empty.
  RunError(int status, std::string report, std::string detail = {})
      : std::runtime_error(report), status_(status), report_(std::move(report)),
        detail_(std::move(detail)) {}

  int status() const { return status_; }
  const std::string& report() const { return report_; }
  const std::string& detail() const { return detail_; }

 private:
  int status_;
  std::string report_;
  std::string detail_;
};

// The message text of an error number, with its "%d" and "%s" still in it:
// io_message(29) -> "file not found, unit %d, file %s".
const char* io_message(int err);

// Builds the fatal report of error `err` on `unit` whose file's full path is
// `path`: "zark: severe (29): file not found, unit 1, file /m/COMKOR.DAT".
[[noreturn]] void throw_io_error(int err, int unit, const std::string& path,
                                 std::string detail = {});

// A stop with a message: the text goes to the error output as one record and
// the run ends with exit status 1.
[[noreturn]] void stop_run(const std::string& message);

}  // namespace zark
