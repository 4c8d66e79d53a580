// The platform layer on POSIX systems (Linux, the BSDs, macOS).

#include "platform/platform.h"
#include "platform/console_input.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace

// Refills the stdin buffer; false at the end of the input or on an error,
// which a console reader cannot tell apart in any useful way.
bool refill_console_input(ConsoleInput& in) {
  for (;;) {
    ssize_t r = ::read(STDIN_FILENO, in.data, sizeof in.data);
    if (r > 0) {
      in.pos = 0;
      in.len = static_cast<std::size_t>(r);
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking stdin
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
}

// ---- process ----------------------------------------------------------------

void prepare_process() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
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
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  // Without ICANON a single key makes the input readable; without ECHO the
  // key does not show. The key itself is left in the terminal's queue.
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    break;  // a key, a hang-up or an error: in every case stop waiting
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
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

bool replace_file(const std::string& source, const std::string& target, SysError& err) {
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  set_error(err, errno);
  return false;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string full_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return current_directory() + "/" + name;
}

}  // namespace zark::platform
