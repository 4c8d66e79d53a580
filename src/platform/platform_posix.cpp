// The platform layer on POSIX systems (Linux, the BSDs, macOS).

#include "platform/platform.h"
#include "platform/console_input.h"
#include "platform/given_memory.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace zark::platform {

namespace {

void set_error(SysError& err, int code) {
  err.code = code;
  err.not_found = code == ENOENT || code == ENOTDIR;
  err.reason = std::strerror(code);
}

int fd_of(FileHandle f) { return static_cast<int>(f.h); }

// Writes all n bytes to fd; false with errno set on failure.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {  // no progress and no error: treat as a full device
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::string trim_trailing_blanks(const std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\r')) --n;
  return s.substr(0, n);
}

// ---- what an interrupt undoes ---------------------------------------------------

// What an interrupt must undo, where the thread that takes the signals finds
// it: the terminal's modes while the key wait has changed them, and the new
// files that have a temporary name. Every change of either happens under
// `lock`, and so does the cleanup, which then ends the process without
// letting go of it. Made at its first use (prepare_process(), before any
// other thread starts) and never destroyed, so that a signal that comes while
// the process ends still finds it whole.
struct InterruptState {
  std::mutex lock;
  bool key_wait = false;            // the terminal is in the key wait's modes
  termios before{};                 // its modes before them
  std::vector<std::string> temps;   // new files with a temporary name
  sigset_t taken{};                 // the signals the signal thread takes
  bool prepared = false;
};

InterruptState& interrupt_state() {
  static InterruptState* const state = new InterruptState;
  return *state;
}

void forget_temp(InterruptState& s, const std::string& name) {
  s.temps.erase(std::remove(s.temps.begin(), s.temps.end(), name), s.temps.end());
}

// The key wait's modes: a single key makes the input readable and does not
// show. Ctrl-C and Ctrl-Z keep their meaning.
termios key_wait_modes(const termios& before) {
  termios t = before;
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Ends the process for the signal `sig` after the cleanup; s.lock is held
// and never let go. The signal is blocked here (as in every thread): it is
// raised again with its default action and then let through, so that the
// process ends by it and the shell sees 128+N.
[[noreturn]] void end_interrupted(InterruptState& s, int sig) {
  if (s.key_wait) ::tcsetattr(STDIN_FILENO, TCSANOW, &s.before);
  for (const std::string& name : s.temps) ::unlink(name.c_str());
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  ::raise(sig);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::_exit(128 + sig);  // not reached: the signal has ended the process
}

// A stop (SIGTSTP, Ctrl-Z), taken like the other signals: the terminal gets
// its modes back while the process is stopped, and the key wait takes its
// own again when the process goes on. s.lock is held.
void stop_here(InterruptState& s) {
  const bool key_wait = s.key_wait;
  if (key_wait) ::tcsetattr(STDIN_FILENO, TCSANOW, &s.before);
  // The default action stops the process; it is let through in this thread
  // only, and blocked again once the process goes on (SIGCONT).
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, SIGTSTP);
  ::raise(SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
  if (key_wait) {
    // The shell may have given the terminal other modes meanwhile (stty):
    // those are the ones to come back to. Modes without ICANON are the key
    // wait's own, kept by a shell that restores a job's modes.
    termios now{};
    if (::tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ICANON) != 0) s.before = now;
    const termios keys = key_wait_modes(s.before);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  }
}

// The signal thread: takes the signals of `s.taken`, which every other
// thread blocks, one after the other.
void take_signals(InterruptState* s) {
  for (;;) {
    int sig = 0;
    if (::sigwait(&s->taken, &sig) != 0) continue;
    std::unique_lock hold(s->lock);
    if (sig == SIGTSTP) {
      stop_here(*s);
      continue;
    }
    end_interrupted(*s, sig);
  }
}

// Whether a rename over a file that the process holds open does on the file
// system of `fd` what it does over a file nobody holds: the name goes to the
// new file, at once, and nothing else is visible. Only local file systems
// that are known to: a network client may keep the old file under a name of
// its own while it is open (NFS: .nfsXXXX, left behind if the process is
// killed) or refuse the rename (SMB).
bool renamed_over_while_open(int fd) {
#ifdef __linux__
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// Opens the file `target` names, for reading, if it is a regular file on a
// file system where holding it open changes nothing that can be seen: -1
// otherwise (also when there is none, or it cannot be read). A symbolic link
// is not followed: the rename replaces the link itself, and the file it
// points to (a device, say) must not be opened. While this descriptor is
// open, a rename over `target` only takes the name away from the old file.
int hold_old_file(const std::string& target) {
  int fd;
  do {
    fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !renamed_over_while_open(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// One read of standard input, which waits for input: taken again when a
// signal interrupts it, and on a non-blocking descriptor once there is input.
// The count read, 0 at the end of the input, -1 on an error.
ssize_t read_stdin(char* buf, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(STDIN_FILENO, buf, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

// Refills the stdin buffer; false at the end of the input or on an error,
// which a console reader cannot tell apart in any useful way.
bool refill_console_input(ConsoleInput& in) {
  const ssize_t r = read_stdin(in.data, sizeof in.data);
  if (r <= 0) return false;
  in.pos = 0;
  in.len = static_cast<std::size_t>(r);
  return true;
}

// ---- process ----------------------------------------------------------------

void prepare_process() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  InterruptState& s = interrupt_state();
  if (s.prepared) return;
  s.prepared = true;
  // A signal ignored when the program starts (SIGINT and SIGQUIT of a job
  // started in the background by a shell without job control, SIGHUP under
  // nohup) stays ignored.
  sigemptyset(&s.taken);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&s.taken, sig);
  }
  // Blocked here, before any other thread starts: every thread started later
  // (the output's helper threads) inherits the mask, so that only the signal
  // thread ever takes these signals.
  ::pthread_sigmask(SIG_BLOCK, &s.taken, nullptr);
  try {
    std::thread(take_signals, &s).detach();
  } catch (const std::system_error&) {
    // No thread to take them: the signals keep their default actions, as
    // without any of this.
    ::pthread_sigmask(SIG_UNBLOCK, &s.taken, nullptr);
  }
}

std::string current_directory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return ".";  // e.g. the directory was removed
    buf.resize(buf.size() * 2);
  }
}

bool change_directory(const std::string& dir, int& error_code) {
  std::string name = trim_trailing_blanks(dir);
  if (name.empty() || name.find('\0') != std::string::npos) {
    error_code = ENOENT;
    return false;
  }
  if (::chdir(name.c_str()) != 0) {
    error_code = errno;
    return false;
  }
  error_code = 0;
  return true;
}

char path_separator() { return '/'; }

std::vector<std::string> command_line_words(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string_view native_help_word() { return ""; }

std::string_view native_line_end() { return "\n"; }

LocalTime local_time() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

std::uint64_t available_memory() {
  if (const std::optional<std::uint64_t> given = given_available_memory()) return *given;
  constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kUnknown;  // not Linux: nothing to ask
  char buf[8192];
  std::size_t n = 0;
  for (ssize_t r; n < sizeof buf - 1 && (r = ::read(fd, buf + n, sizeof buf - 1 - n)) != 0;) {
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    n += static_cast<std::size_t>(r);
  }
  ::close(fd);
  buf[n] = '\0';
  // "MemAvailable:   23270552 kB": the memory usable without swapping,
  // reclaimable caches counted.
  auto kib = [&](const char* label, std::uint64_t& v) {
    const char* p = std::strstr(buf, label);
    if (p == nullptr) return false;
    v = std::strtoull(p + std::strlen(label), nullptr, 10);
    return true;
  };
  std::uint64_t avail = 0, swap = 0;
  if (!kib("\nMemAvailable:", avail)) return kUnknown;
  kib("\nSwapFree:", swap);
  return (avail + swap) * 1024;
}

void advise_large_pages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLarge - 1);
  // Refused where large pages are off: then the small pages serve as before.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// ---- console ------------------------------------------------------------------

bool console_write(const char* data, std::size_t n) { return write_all(STDOUT_FILENO, data, n); }

bool error_write(const char* data, std::size_t n) { return write_all(STDERR_FILENO, data, n); }


void wait_for_key(const ConsoleInput& in) {
  if (in.pos < in.len) return;  // typed ahead, already read in
  if (::isatty(STDIN_FILENO) != 1) return;          // file, pipe, /dev/null or closed
  InterruptState& s = interrupt_state();
  {
    std::lock_guard hold(s.lock);
    if (::tcgetattr(STDIN_FILENO, &s.before) != 0) return;
    const termios keys = key_wait_modes(s.before);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) return;
    s.key_wait = true;
  }
  // One read takes the key with the rest of its sequence (an arrow key's
  // ESC [ A comes in one piece).
  // A key, a hang-up or an error: in every case the wait ends.
  char keys[64];
  read_stdin(keys, sizeof keys);
  std::lock_guard hold(s.lock);
  // Whatever else was typed meanwhile was meant for the program too.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &s.before);
  s.key_wait = false;
}

// ---- files ----------------------------------------------------------------------

bool open_file(const std::string& path, OpenMode mode, FileHandle& out, SysError& err) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case OpenMode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case OpenMode::WriteExisting: flags |= O_WRONLY; break;
    case OpenMode::Truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    set_error(err, errno);
    return false;
  }
  if (mode == OpenMode::Read) {
    // open() accepts a directory for reading; a file reader must not.
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      set_error(err, EISDIR);
      return false;
    }
  }
  out.h = fd;
  return true;
}

long long read_file(FileHandle f, void* buf, std::size_t n, SysError& err) {
  char* p = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_of(f), p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      set_error(err, errno);
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(got);
}

bool write_file(FileHandle f, const void* buf, std::size_t n, SysError& err) {
  if (write_all(fd_of(f), static_cast<const char*>(buf), n)) return true;
  set_error(err, errno);
  return false;
}

bool flush_to_disk(FileHandle f, SysError& err) {
  if (::fsync(fd_of(f)) == 0) return true;
  // Pipes, terminals and read-only file systems have nothing to sync.
  if (errno == EINVAL || errno == EROFS) return true;
  set_error(err, errno);
  return false;
}

void start_write_back(FileHandle f, std::uint64_t offset, std::uint64_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd_of(f), static_cast<off_t>(offset), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
#else
  (void)f;
  (void)offset;
  (void)bytes;
#endif
}

bool close_file(FileHandle& f, SysError& err) {
  if (!f.valid()) return true;
  int fd = fd_of(f);
  f.h = -1;
  // On EINTR the descriptor is already released; closing again could hit
  // another file opened meanwhile.
  if (::close(fd) == 0 || errno == EINTR) return true;
  set_error(err, errno);
  return false;
}

bool file_exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string resolve_links(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

void copy_permissions(const std::string& from, FileHandle to) {
  struct stat st{};
  if (::stat(from.c_str(), &st) != 0) return;
  // The owner first: a change of owner may clear the set-id bits. A user who
  // may not give the file away may still keep its group.
  if (::fchown(fd_of(to), st.st_uid, st.st_gid) != 0) (void)::fchown(fd_of(to), static_cast<uid_t>(-1), st.st_gid);
  ::fchmod(fd_of(to), st.st_mode & 07777);
}

bool create_replacement(Replacement& r, FileHandle& out, SysError& err) {
  InterruptState& s = interrupt_state();
  r.temp = r.target + ".zark-tmp";
  r.active = r.unnamed = false;
  // A file of that name is the new file of a run that was killed before it
  // could remove it. One that cannot be removed (a directory) keeps the
  // rewrite from being completed: it fails now, before anything is written.
  ::unlink(r.temp.c_str());
  struct stat st {};
  if (::lstat(r.temp.c_str(), &st) == 0) {
    set_error(err, EEXIST);
    return false;
  }
#ifdef O_TMPFILE
  // The file without a name can be given one later only through /proc
  // (linkat with AT_EMPTY_PATH needs a privilege). Without either, or where
  // the file system refuses, the temporary name is used from the start.
  if (::access("/proc/self/fd", X_OK) == 0) {
    int fd;
    do {
      fd = ::open(directory_of(r.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      out.h = fd;
      r.active = r.unnamed = true;
      return true;
    }
  }
#endif
  std::lock_guard hold(s.lock);
  if (!open_file(r.temp, OpenMode::CreateNew, out, err)) return false;
  s.temps.push_back(r.temp);
  r.active = true;
  return true;
}

bool commit_replacement(Replacement& r, FileHandle& out, FileHandle& old, SysError& err) {
  InterruptState& s = interrupt_state();
  old = FileHandle{};
  std::unique_lock hold(s.lock);  // from the name to the rename: no interrupt comes between
  r.active = false;
  if (r.unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_of(out));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, r.temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      set_error(err, errno);
      SysError ignored;
      close_file(out, ignored);
      return false;
    }
    r.unnamed = false;
  }
  // A failed close (a network file system reports late write errors there)
  // leaves the target as it was.
  bool ok = close_file(out, err);
  // The old file, held open across the rename where that changes nothing
  // visible, is freed when the caller closes it, not in the rename.
  int old_file = -1;
  if (ok) {
    old_file = hold_old_file(r.target);
    if (::rename(r.temp.c_str(), r.target.c_str()) != 0) {
      set_error(err, errno);
      ok = false;
    }
  }
  if (!ok) ::unlink(r.temp.c_str());
  forget_temp(s, r.temp);
  hold.unlock();
  if (old_file >= 0) {
    if (ok) {
      old.h = old_file;
    } else {
      ::close(old_file);  // the old file keeps its name: nothing to free
    }
  }
  return ok;
}

void discard_replacement(Replacement& r, FileHandle& out) {
  SysError ignored;
  close_file(out, ignored);  // a file without a name goes with its last descriptor
  if (r.active && !r.unnamed) {
    InterruptState& s = interrupt_state();
    std::lock_guard hold(s.lock);
    ::unlink(r.temp.c_str());
    forget_temp(s, r.temp);
  }
  r.active = r.unnamed = false;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string full_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return current_directory() + "/" + name;
}

}  // namespace zark::platform
