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

// Readies the process for the run. Called first, before anything is written
// and before any other thread starts.
//
// A write into a pipe whose reader has gone fails like any other write and
// is reported, instead of ending the process without a word (POSIX ignores
// SIGPIPE; Windows reports such writes as failures already).
//
// An interrupt ends the run at whatever moment it comes: POSIX SIGINT,
// SIGTERM, SIGHUP and SIGQUIT (those not ignored when the program started),
// Windows Ctrl-C, Ctrl-Break, the console's window closed, logoff and
// shutdown. Then the terminal gets back the modes it had before the key wait
// changed them, a new file that has a temporary name (see Replacement) is
// removed, nothing more is written, and the process ends as interrupted:
// POSIX by the same signal, so that the shell sees 128+N; Windows with
// STATUS_CONTROL_C_EXIT (0xC000013A), as Windows ends a program on Ctrl-C.
// COMKOR.DAT and the case files are then their old or their whole new
// content (a rename is either done or not), and the listing
// keeps what reached it.
//
// POSIX: these signals, and SIGTSTP, are blocked in every thread and taken
// by one thread of their own with sigwait(), which does the above in an
// ordinary context, under the lock that the key wait and the replacements
// take too: nothing can come between a mode change or a rename and the
// cleanup, whichever thread runs what. A stop (Ctrl-Z) during the key wait
// gives the terminal its modes back before the process stops and sets the
// wait's modes again when it goes on. Windows: a console control handler,
// which the system runs in a thread of its own, does the same.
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
// once when the memory cannot be committed. A figure in bytes given in the
// environment variable ZARK_AVAILABLE_MEMORY stands in for the system's
// everywhere: the tests give their runs a figure of their own, so that what
// they check does not depend on what the machine has free at the moment.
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

// Waits for one key on the console and takes it, with whatever else was typed
// with it (the rest of an arrow key's sequence), out of the console input: a
// key meant for the program never reaches the shell after it. The terminal
// is in the modes it had before once the wait ends, also when a stop and
// resume (Ctrl-Z, fg) came in between: the wait gives the modes back before
// the stop and takes them again after it. A hang-up ends the wait. When
// standard input is not a terminal or console (a file, a pipe, absent), it
// returns at once: it never blocks on a key nobody can press. A key already
// read ahead into `in` counts as pressed.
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
// Starts writing [offset, offset + bytes) of the file to disk and returns
// without waiting, so that a later flush_to_disk waits only for what was
// written after. Only a hint: a failure changes nothing and is not reported
// (the flush reports it). Linux: sync_file_range(SYNC_FILE_RANGE_WRITE);
// elsewhere nothing.
void start_write_back(FileHandle f, std::uint64_t offset, std::uint64_t bytes);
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
bool remove_file(const std::string& path);

// ---- files replaced whole ---------------------------------------------------------

// A new file that is to take the place of `target` only once it is complete,
// so that the target is always its old or its whole new content, and that no
// part-written file outlives the run, whether the run fails, is interrupted,
// is killed or crashes:
//  - Linux: the new file is made without a name (O_TMPFILE) in the target's
//    directory; the system removes it when the process ends. It is named
//    `temp` and renamed over the target only when complete. Where the file
//    system or the system refuses files without a name, the POSIX way below.
//  - other POSIX systems: the new file is `temp` from the start; an interrupt
//    removes it, and so does the next rewrite of the same target after a
//    kill or a crash.
//  - Windows: `temp` as well, marked to be deleted when its last handle
//    closes, so that the system removes it also when the process is killed;
//    the mark is taken off just before it is renamed over the target.
// `temp` is the target's name followed by ".zark-tmp": a file of that name
// is taken for one that a killed run left, and is removed first.
//
//   Replacement r;
//   r.target = "COMKOR.DAT";
//   create_replacement(r, out, err);    // out: open for writing
//   ... write_file(out, ...) ...             // flush_to_disk(out, err) where it must last
//   commit_replacement(r, out, old, err);    // or discard_replacement(r, out)
//   ... close_file(old, err) ...             // frees the old file's pages and blocks
struct Replacement {
  std::string target;    // the file to be replaced (links already followed)
  std::string temp;      // set by create_replacement: target + ".zark-tmp"
  bool active = false;   // created, and neither committed nor discarded
  bool unnamed = false;  // the new file has no name yet (Linux)
};

// Creates the new file for r.target and opens `out` on it for writing. On
// failure (nothing is left then) err.reason is the system's reason.
bool create_replacement(Replacement& r, FileHandle& out, SysError& err);
// The new file, complete, takes the target's place: it is closed, then
// renamed over the target in one step. On failure the target is untouched
// and the new file is gone. Linux, on local file systems: the old file is
// held open across the rename and handed back in `old`, nameless, because
// its last close frees its pages and disk blocks (tens of milliseconds for
// a large file): the caller chooses where that time is spent, and must
// close it (close_file). Elsewhere, and on failure, `old` is left invalid.
bool commit_replacement(Replacement& r, FileHandle& out, FileHandle& old, SysError& err);
// Closes and removes the new file; the target stays as it is.
void discard_replacement(Replacement& r, FileHandle& out);

// `name` resolved against the current directory, for messages: an absolute
// name is returned as it is, a relative one behind the current directory.
std::string full_path(const std::string& name);

}  // namespace zark::platform
