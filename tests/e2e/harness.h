// The end-to-end harness: runs the built zark as a separate process in a
// fresh directory tree and hands back what it wrote.
//
//   Sandbox sb;                          // <tmp>/zark-e2e-XXXXXX/start and .../work
//   sb.write("COMKOR.DAT", text);        // names are relative to the working directory
//   RunResult r = sb.run({"frame.inc"}, "");
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(mask_clock(r.out), expected_console);
//   EXPECT_EQ(sb.read("1.unf"), expected_case_file);
//
// The tree. The start directory holds work_dir.dat, one line (CR LF) naming
// the working directory as the program sees it; the program is started there.
// The working directory holds the model's files. "../start/fort.22" reaches
// the start directory from the working directory. The tree is removed when the
// Sandbox goes, unless the test has failed: then it is kept and its place is
// printed.
//
// Standard input. Every run gets its standard input from the test, never the
// terminal: by default a pipe that receives the given bytes and is then
// closed. The program sees the end of its input after those bytes, so a
// console read that the test did not feed fails at once instead of waiting.
// Other kinds of standard input (a file, the null device, none at all, a pipe
// that stays open) are chosen with a Stdin value. A run that has not ended
// after `timeout_seconds` (60 by default) is killed and reported as timed
// out, so a hang fails the test instead of hanging the suite.
//
// Which program. Natively the binary named by the compile definition
// ZARK_BINARY. When the environment variable ZARK_LAUNCHER holds a nonblank
// command, ZARK_BINARY is ignored and the program is started as that
// command's words (split at blanks and tabs; no quoting, so the words must not
// hold blanks) followed by the run's arguments, for example
//
//   ZARK_LAUNCHER="/usr/lib/wine/wine64 $PWD/build/windows/src/zark.exe" build/release/tests/e2e_tests
//
// The program inherits the environment, so WINEPREFIX, WINEDEBUG and the like
// set for the test program reach Wine (.ci/wine-setup.sh sets them up).
//
// Memory. Every run is given kGivenMemory (8 GiB) as the memory it can still
// have (ZARK_AVAILABLE_MEMORY, which the program's allocators check large
// arrays against in place of the machine's free memory), so that a model that
// needs more is refused, and one that needs less is not, on every machine.
//
// Paths. Under Wine the program sees the host path /tmp/x/work as
// Z:\tmp\x\work (Wine's default drive Z: is the host's root). program_path()
// turns a host path into the path the program sees: unchanged natively; "Z:"
// followed by the path with every '/' turned into '\' when the launcher's
// first word ends in "wine" or "wine64". The harness writes work_dir.dat with
// it, and tests build the full paths they expect in messages with it:
// program_path(sb.work_dir() + "/COMKOR.DAT").
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace zark::e2e {

struct RunResult {
  std::string out;         // standard output, byte for byte
  std::string err;         // standard error, byte for byte
  int status = -1;         // exit status; -1 when the process did not exit by itself
  bool timed_out = false;  // killed after the time limit
  bool killed = false;     // ended by the SIGKILL of RunLimits::kill_after
  long max_rss_kib = 0;    // the most memory the process held
};

// The available memory every run is given (see the file comment).
constexpr std::uint64_t kGivenMemory = std::uint64_t{8} << 30;

// Conditions of a run beyond its standard input, for the fault tests.
struct RunLimits {
  std::uint64_t address_space = 0;           // RLIMIT_AS in bytes; 0: none
  std::uint64_t file_size = 0;               // RLIMIT_FSIZE in bytes, SIGXFSZ ignored (a write past it fails); 0: none
  std::chrono::microseconds kill_after{-1};  // SIGKILL this long after the start; negative: never
  bool as_nobody = false;                    // run as user and group 65534: a copy of the program in a
                                             // fresh directory under /tmp that every user may enter
  const char* stdin_device = nullptr;        // standard input read from this device (any Stdin kind ignored)
  bool stdout_reader_gone = false;           // standard output a pipe whose reading end is already closed
};

// The command that starts the program, without the run's arguments:
// ZARK_LAUNCHER's words, or ZARK_BINARY alone.
std::vector<std::string> launcher_words();

// True when the program runs under Wine (see the file comment).
bool under_wine();

// The path the program sees for a host path (see the file comment).
std::string program_path(const std::string& host_path);

// Replaces the parts of a console or listing text that depend on the clock:
//   "Date: 09-12-2024"                   -> "Date: DD-MM-YYYY"
//   "Time: 14:05:09.37"                  -> "Time: hh:mm:ss.cc"
//   "  * ZARK - Execution Time :      0.02" -> "  * ZARK - Execution Time :      #.##"
// (the Romanian "  * ZARK - Timp de executie :" likewise). Only text of the
// right shape is replaced: two digits, a dash, ..., and an elapsed time that
// is an F10.2 field of a value not below 0. Anything else stays as it is, so
// that a malformed banner or a negative elapsed time fails the comparison.
std::string mask_clock(std::string text);

// The lines, each followed by CR LF: crlf({"a", ""}) -> "a\r\n\r\n".
std::string crlf(std::initializer_list<std::string_view> lines);

// `s` filled with blanks to `n` characters (cut when longer).
std::string pad(std::string_view s, std::size_t n);

// The bytes of a file outside any sandbox (a fixture); a missing file fails
// the test and gives "".
std::string read_host_file(const std::string& path);

// Where a run's standard input comes from.
enum class Stdin {
  Pipe,          // a pipe that receives the bytes and is then closed
  PipeLeftOpen,  // a pipe that receives the bytes and stays open until the program has ended
  File,          // a file holding the bytes
  NullDevice,    // /dev/null (NUL for a program under Wine)
  Closed,        // no standard input at all
};

// A fresh directory tree for one run of the program (see the file comment).
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Host paths of the two directories.
  const std::string& start_dir() const { return start_; }
  const std::string& work_dir() const { return work_; }

  // Files, named relative to the working directory. write() replaces a file
  // and creates missing directories; read() of a missing file fails the test
  // and returns "".
  void write(const std::string& rel, std::string_view bytes) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  void remove(const std::string& rel) const;
  void make_dir(const std::string& rel) const;
  // Names of the entries of a directory, sorted.
  std::vector<std::string> list(const std::string& rel = ".") const;

  // Runs the program from the start directory with `args` after the
  // program's name and `stdin_bytes` as its whole standard input.
  RunResult run(const std::vector<std::string>& args, std::string_view stdin_bytes,
                int timeout_seconds = 60) const;
  // The same with standard input of the given kind (the bytes are ignored
  // for NullDevice and Closed).
  RunResult run(Stdin kind, const std::vector<std::string>& args, std::string_view stdin_bytes,
                int timeout_seconds = 60, const RunLimits& limits = {}) const;

 private:
  std::string root_, start_, work_;
};

// ---- at a terminal ------------------------------------------------------------------

// How a run at a terminal ended.
struct TerminalEnd {
  bool ended = false;  // false: still running at the time limit (it is then killed)
  int status = -1;     // exit status, or -1
  int signal = 0;      // the signal that ended it, or 0
};

// A run of the program as a person starts it at a terminal: its three
// standard streams on a new pseudo-terminal that is its controlling terminal,
// in the foreground process group of a stand-in for the shell (a process of
// the harness that only starts it and reports when it stops and how it ends),
// in the sandbox's start directory. The test types on the terminal, reads
// what it shows, and sends signals; the terminal stays open after the run, so
// that its modes and what is left in its input can be looked at.
//
//   Terminal t(sb, {});
//   ASSERT_TRUE(t.wait_for("other char) :"));   // the prompt on the screen
//   t.type("y\r");                              // Enter is CR, as a keyboard sends it
//   ASSERT_TRUE(t.wait_for("Press any key"));
//   t.type("x");
//   TerminalEnd end = t.wait_end();
//   EXPECT_EQ(end.status, 0);
//   EXPECT_TRUE(same_modes(t.modes(), t.modes_before()));
//   EXPECT_EQ(t.unread_input(), "");
//
// Every wait has the time limit given at the start; a run still going at the
// end of the test is killed.
class Terminal {
 public:
  Terminal(const Sandbox& sb, const std::vector<std::string>& args, int timeout_seconds = 60);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits until `text` shows on the screen after what earlier waits found;
  // false when the program ends or the time runs out first.
  bool wait_for(std::string_view text);
  // Keys typed on the terminal (Ctrl-C is "\x03", Ctrl-D "\x04", Ctrl-Z "\x1a").
  void type(std::string_view keys);
  // A signal sent to the program's process.
  void send(int sig);
  // Waits until the program is stopped (Ctrl-Z); false when it ends or the
  // time runs out first.
  bool wait_stopped();
  // Waits until the terminal's local modes hold or lack ICANON as `icanon`
  // says (the key wait has taken its modes, or given them back).
  bool wait_for_modes(bool icanon);
  // Waits until the program has a file of the working directory open that
  // has no name or a temporary one: a rewrite is under way.
  bool wait_for_rewrite();
  // Waits until the program ends.
  TerminalEnd wait_end();

  pid_t pid() const { return pid_; }
  const std::string& screen() const { return screen_; }
  const termios& modes_before() const { return before_; }
  termios modes() const;
  // Bytes typed that nobody read: what the shell would get next.
  std::string unread_input();

 private:
  bool pump(std::chrono::milliseconds most);  // takes what the screen and the stand-in report
  bool time_left() const;

  std::string work_dir_;
  int master_ = -1, slave_ = -1, reports_ = -1;
  pid_t shell_ = -1, pid_ = -1;
  termios before_{};
  std::string screen_;
  std::size_t seen_ = 0;  // the screen up to here was found by a wait
  bool stopped_ = false;
  TerminalEnd end_;
  std::chrono::steady_clock::time_point deadline_;
};

// True when the modes a person notices are the same: the local, input and
// output flags and the control characters.
bool same_modes(const termios& a, const termios& b);

// Unformatted sequential records as the suite's other modules write them:
// each record is a 4-byte length, the data, and the length again; a record
// written in several subrecords has every subrecord framed so, with the head
// length negative when another subrecord follows and the tail length negative
// when another precedes.
//
//   UnfFile f;
//   f.record(ints({1, 2}));               // 08 00 00 00, 1, 2, 08 00 00 00
//   f.record(floats({1, 2, 3}), {4, 8});  // -4 [1.0] 4, 8 [2.0 3.0] -8
//   sb.write("nei.unf", f.bytes());
class UnfFile {
 public:
  // One record holding `data`; `split` gives the data sizes of its
  // subrecords (their sum must be the size of `data`), empty for one.
  UnfFile& record(std::string_view data, std::vector<std::size_t> split = {});
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Little-endian 32-bit values, packed.
std::string ints(std::initializer_list<std::int32_t> v);
std::string floats(std::initializer_list<float> v);

}  // namespace zark::e2e
