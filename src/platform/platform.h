// The thin layer over the operating system. Everything the program needs from
// the platform goes through here; there is one POSIX and one Win32
// implementation, and nothing else in the code base includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zark::platform {

// ---- process --------------------------------------------------------------

// Readies the process for the run, before anything is written: a write into
// a pipe whose reader has gone fails like any other write and is reported,
// instead of ending the process without a word (POSIX ignores SIGPIPE;
// Windows reports such writes as failures already).
void prepare_process();

// The current directory's full name (at most 260 characters are asked for on
// Windows; a longer name is returned whole on POSIX).
std::string current_directory();

// Makes `dir` the current directory; trailing blanks of `dir` are ignored.
// On failure returns false and sets `error_code` to the platform's code
// (errno on POSIX, GetLastError() on Windows).
bool change_directory(const std::string& dir, int& error_code);

// The separator between a directory and a name: '/' or '\\'.
char path_separator();

// The words of the command line, the program's own name first. POSIX takes
// argv as the shell split it; Windows splits GetCommandLineA() by its own
// rules (blanks and tabs separate words, double quotes group and are dropped).
std::vector<std::string> command_line_words(int argc, char** argv);

// The platform's own word that asks a console program for its usage, beside
// --help and -h: "/?" on Windows, none ("") on POSIX.
std::string_view native_help_word();

// The line end of text written for a person rather than for the suite (the
// usage text, the version line): "\n" on POSIX, "\r\n" on Windows. The
// system's own records end in CR LF everywhere; the record layer writes those.
std::string_view native_line_end();

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime local_time();

// Bytes of memory the process can still have and use. Linux grants more
// memory than it holds and ends the process (out of memory) only when the
// pages are first written; the callers that create large arrays ask here
// first. POSIX: MemAvailable plus SwapFree from /proc/meminfo. UINT64_MAX
// where the system does not tell, and on Windows, whose allocations fail at
// once when the memory cannot be committed.
std::uint64_t available_memory();

// A hint that [p, p + bytes), memory not yet written, will be written whole:
// the system may back it with large pages, so that a large array costs a few
// page faults instead of one per 4 KiB page. Linux: madvise(MADV_HUGEPAGE)
// on the whole 2 MiB pages in the range; elsewhere nothing.
void advise_large_pages(void* p, std::size_t bytes);

// ---- console ----------------------------------------------------------------

// Raw bytes to standard output / standard error, in binary: no LF is turned
// into CR LF here (the record layer writes the record ends itself).
bool console_write(const char* data, std::size_t n);
bool error_write(const char* data, std::size_t n);

// Bytes of standard input read ahead of the lines returned so far. The
// caller owns it (the record layer's unit table) and passes it to every call.
struct ConsoleInput {
  char data[4096];
  std::size_t pos = 0;
  std::size_t len = 0;
};

// One line from standard input without its LF (a CR before the LF is removed
// too). Returns false at the end of the input with nothing read, and also
// when no line end comes within 64 MiB (standard input from a device).
bool console_read_line(ConsoleInput& in, std::string& line);

// Waits until a key is waiting on the console, without taking it out of the
// console input. When standard input is not a terminal or console (a file, a
// pipe, absent), it returns at once: it never blocks on a key nobody can press.
// A key already read ahead into `in` counts as waiting.
void wait_for_key(const ConsoleInput& in);

// ---- files ------------------------------------------------------------------

struct FileHandle {
  std::intptr_t h = -1;
  bool valid() const { return h != -1; }
};

// Outcome of a failed file operation: the platform's code, whether it means
// "no such file", and the system's reason as a sentence.
struct SysError {
  int code = 0;
  bool not_found = false;
  std::string reason;
};

enum class OpenMode {
  Read,         // existing file, read from its start
  Append,       // created when missing, writes go to its end
  CreateNew,    // a new file that must not exist (temporary files)
  WriteExisting, // existing file opened for writing without truncation (a probe)
  Truncate       // created when missing, emptied when it exists (devices, fort.N)
};

bool open_file(const std::string& path, OpenMode mode, FileHandle& out, SysError& err);
// Reads up to n bytes; returns the count (0 at the end of the file), -1 on error.
long long read_file(FileHandle f, void* buf, std::size_t n, SysError& err);
// Writes all n bytes or fails.
bool write_file(FileHandle f, const void* buf, std::size_t n, SysError& err);
bool flush_to_disk(FileHandle f, SysError& err);
bool close_file(FileHandle& f, SysError& err);

bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
// True for a regular file (links followed); false for a device, pipe or directory.
bool is_regular_file(const std::string& path);
// The file a path names once symbolic links are followed (the path itself
// where there are none, or where the platform does not tell).
std::string resolve_links(const std::string& path);
// Gives `to` the permission bits of `from`, and its owner and group as far as
// the process may give them (POSIX); nothing on Windows.
void copy_permissions(const std::string& from, FileHandle to);
// Replaces `target` by `source` in one step (rename / MoveFileEx with replace).
bool replace_file(const std::string& source, const std::string& target, SysError& err);
bool remove_file(const std::string& path);

// `name` resolved against the current directory, for messages: an absolute
// name is returned as it is, a relative one behind the current directory.
std::string full_path(const std::string& name);

}  // namespace zark::platform
