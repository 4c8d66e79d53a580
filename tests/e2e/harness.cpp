// The end-to-end harness. Files go through the platform layer; starting the
// program with its three standard streams on pipes, and killing it after the
// time limit, takes a few POSIX calls here (the harness runs on the build
// host, also when the program itself runs under Wine).

#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace zark::e2e {
namespace {

namespace fs = std::filesystem;
namespace pf = zark::platform;

static_assert(std::endian::native == std::endian::little, "the data files are little-endian");

// Set once, before any test starts and before any run: every program started
// from here inherits it.
[[maybe_unused]] const bool kMemoryGiven = [] {
  return ::setenv("ZARK_AVAILABLE_MEMORY", std::to_string(kGivenMemory).c_str(), 1) == 0;
}();

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !is_blank(s[j])) ++j;
    if (j > i) words.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool digits_at(const std::string& s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return false;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Replaces every `label` followed by text of the shape `shape` ('9' a digit,
// any other character itself) by the label and `placeholder`.
void mask_after(std::string& s, std::string_view label, std::string_view shape,
                std::string_view placeholder) {
  std::size_t at = 0;
  while ((at = s.find(label, at)) != std::string::npos) {
    std::size_t p = at + label.size();
    bool ok = p + shape.size() <= s.size();
    for (std::size_t i = 0; ok && i < shape.size(); ++i) {
      ok = shape[i] == '9' ? digits_at(s, p + i, 1) : s[p + i] == shape[i];
    }
    if (ok) s.replace(p, shape.size(), placeholder);
    at = p;
  }
}

// An F10.2 field of a value not below 0: blanks, digits, ".", two digits.
bool elapsed_field(std::string_view f) {
  if (f.size() != 10 || f[7] != '.') return false;
  if (!std::isdigit(static_cast<unsigned char>(f[8])) || !std::isdigit(static_cast<unsigned char>(f[9]))) {
    return false;
  }
  std::size_t i = 0;
  while (i < 7 && f[i] == ' ') ++i;
  if (i == 7) return false;  // F editing writes at least the 0 before the point here
  for (; i < 7; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(f[i]))) return false;
  }
  return true;
}

void mask_elapsed(std::string& s, std::string_view label) {
  std::size_t at = 0;
  while ((at = s.find(label, at)) != std::string::npos) {
    std::size_t p = at + label.size();
    if (p + 10 <= s.size() && elapsed_field(std::string_view(s).substr(p, 10))) {
      s.replace(p, 10, "      #.##");
    }
    at = p;
  }
}

std::string host_path(const std::string& dir, const std::string& rel) { return dir + "/" + rel; }

void write_file(const std::string& path, std::string_view bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  pf::remove_file(path);
  pf::FileHandle f;
  pf::SysError e;
  ASSERT_TRUE(pf::open_file(path, pf::OpenMode::CreateNew, f, e)) << path << ": " << e.reason;
  EXPECT_TRUE(pf::write_file(f, bytes.data(), bytes.size(), e)) << path << ": " << e.reason;
  pf::close_file(f, e);
}

// Reads what fd holds now into `to`; false at its end (or on an error).
bool drain(int fd, std::string& to) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      to.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A copy of the program, for a run as user nobody, in a fresh directory
// under /tmp that every user may enter: the build tree may lie where only its
// owner can reach it (a clone under /root, mode 700). Removed with the object.
class ProgramForAll {
 public:
  explicit ProgramForAll(const std::string& program) {
    std::string tmpl = "/tmp/zark-program-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    dir_ = tmpl;
    std::error_code ec;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir_, open, ec);
    if (!ec) fs::copy_file(program, dir_ + "/zark", ec);
    if (!ec) fs::permissions(dir_ + "/zark", open, ec);
    if (ec) {
      ADD_FAILURE() << "a copy of " << program << " in " << dir_ << ": " << ec.message();
      return;
    }
    path_ = dir_ + "/zark";
  }
  ~ProgramForAll() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  ProgramForAll(const ProgramForAll&) = delete;
  ProgramForAll& operator=(const ProgramForAll&) = delete;

  // The copy; empty when it could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

// The first directory on the way to `path` (itself included when it is one)
// that users other than its owner may not enter; empty when there is none.
std::string closed_to_others(const std::string& path) {
  std::string closed;
  for (fs::path p = fs::path(path); !p.empty(); p = p.parent_path()) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0) closed = p.string();
    if (p == p.root_path()) break;
  }
  return closed;
}

}  // namespace

std::vector<std::string> launcher_words() {
  const char* env = std::getenv("ZARK_LAUNCHER");
  if (env != nullptr) {
    std::vector<std::string> words = split_words(env);
    if (!words.empty()) return words;
  }
  return {ZARK_BINARY};
}

bool under_wine() {
  std::string first = fs::path(launcher_words().front()).filename().string();
  return ends_with(first, "wine") || ends_with(first, "wine64");
}

std::string program_path(const std::string& host_path) {
  if (!under_wine()) return host_path;
  std::string p = "Z:" + host_path;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::string mask_clock(std::string text) {
  mask_after(text, "Date: ", "99-99-9999", "DD-MM-YYYY");
  mask_after(text, "Time: ", "99:99:99.99", "hh:mm:ss.cc");
  mask_elapsed(text, "  * ZARK - Execution Time :");
  mask_elapsed(text, "  * ZARK - Timp de executie :");
  return text;
}

std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// ---- Sandbox -------------------------------------------------------------------

Sandbox::Sandbox() {
  std::string tmpl = (fs::temp_directory_path() / "zark-e2e-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    // Without its tree a sandbox would write beside "/"; nothing can run.
    std::fprintf(stderr, "e2e: cannot create a directory from %s: %s\n", tmpl.c_str(), std::strerror(errno));
    std::abort();
  }
  root_ = tmpl;
  start_ = root_ + "/start";
  work_ = root_ + "/work";
  fs::create_directories(start_);
  fs::create_directories(work_);
  write("../start/work_dir.dat", program_path(work_) + "\r\n");
}

Sandbox::~Sandbox() {
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "e2e: the failed run's files are kept in %s\n", root_.c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Sandbox::write(const std::string& rel, std::string_view bytes) const {
  write_file(host_path(work_, rel), bytes);
}

std::string Sandbox::read(const std::string& rel) const { return read_host_file(host_path(work_, rel)); }

std::string read_host_file(const std::string& path) {
  pf::FileHandle f;
  pf::SysError e;
  if (!pf::open_file(path, pf::OpenMode::Read, f, e)) {
    ADD_FAILURE() << "cannot read " << path << ": " << e.reason;
    return "";
  }
  std::string text;
  char buf[65536];
  long long n;
  while ((n = pf::read_file(f, buf, sizeof buf, e)) > 0) text.append(buf, static_cast<std::size_t>(n));
  pf::close_file(f, e);
  return text;
}

bool Sandbox::exists(const std::string& rel) const { return pf::file_exists(host_path(work_, rel)); }

void Sandbox::remove(const std::string& rel) const { pf::remove_file(host_path(work_, rel)); }

void Sandbox::make_dir(const std::string& rel) const { fs::create_directories(host_path(work_, rel)); }

std::vector<std::string> Sandbox::list(const std::string& rel) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(host_path(work_, rel))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Sandbox::run(const std::vector<std::string>& args, std::string_view stdin_bytes,
                       int timeout_seconds) const {
  return run(Stdin::Pipe, args, stdin_bytes, timeout_seconds);
}

RunResult Sandbox::run(Stdin kind, const std::vector<std::string>& args, std::string_view stdin_bytes,
                       int timeout_seconds, const RunLimits& limits) const {
  RunResult r;
  std::vector<std::string> words = launcher_words();
  // User nobody runs a copy of the program that it can reach, in a sandbox
  // that it can reach: anything else is a fault of the test's set-up.
  std::optional<ProgramForAll> copy;
  if (limits.as_nobody) {
    if (under_wine()) {
      ADD_FAILURE() << "a run as user nobody runs the native program only";
      return r;
    }
    copy.emplace(words.front());
    if (copy->path().empty()) return r;
    words.front() = copy->path();
    for (const std::string& p : {copy->path(), start_, work_}) {
      const std::string closed = closed_to_others(p);
      if (!closed.empty()) {
        ADD_FAILURE() << "user nobody cannot reach " << p << ": " << closed << " is closed to other users";
        return r;
      }
    }
  }
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // A program that ends without reading all of its input must not kill the
  // test with SIGPIPE; the write then just fails.
  std::signal(SIGPIPE, SIG_IGN);

  int in[2] = {-1, -1}, out[2], err[2];
  const bool piped = limits.stdin_device == nullptr && (kind == Stdin::Pipe || kind == Stdin::PipeLeftOpen);
  if (limits.stdin_device != nullptr) {
    in[0] = ::open(limits.stdin_device, O_RDONLY | O_CLOEXEC);
    if (in[0] < 0) {
      ADD_FAILURE() << "standard input: " << std::strerror(errno);
      return r;
    }
  } else if (kind == Stdin::File) {
    const std::string file = root_ + "/stdin";
    write_file(file, stdin_bytes);
    in[0] = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } else if (kind == Stdin::NullDevice) {
    in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  if ((kind == Stdin::File || kind == Stdin::NullDevice) && in[0] < 0) {
    ADD_FAILURE() << "standard input: " << std::strerror(errno);
    return r;
  }
  if ((piped && ::pipe2(in, O_CLOEXEC) != 0) || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return r;
  }
  // A pipe nobody reads: its reading end is closed before the program starts.
  int dead[2] = {-1, -1};
  if (limits.stdout_reader_gone) {
    if (::pipe2(dead, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return r;
    }
    close_fd(dead[0]);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return r;
  }
  if (pid == 0) {
    // The child: its own process group (so that a timeout ends everything it
    // started), the start directory, the three pipes, then the program. The
    // program gets SIGPIPE as a shell would give it, not ignored as here.
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(start_.c_str()) != 0) ::_exit(126);
    if (in[0] >= 0) {
      ::dup2(in[0], 0);
    } else {
      ::close(0);
    }
    ::dup2(limits.stdout_reader_gone ? dead[1] : out[1], 1);
    ::dup2(err[1], 2);
    if (limits.as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(126);
    }
    if (limits.address_space > 0) {
      rlimit lim;
      lim.rlim_cur = lim.rlim_max = limits.address_space;
      if (::setrlimit(RLIMIT_AS, &lim) != 0) ::_exit(126);
    }
    if (limits.file_size > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit lim;
      lim.rlim_cur = lim.rlim_max = limits.file_size;
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(126);
    }
    ::execvp(argv[0], argv.data());
    // Only async-signal-safe calls after fork: the errno as two digits.
    char msg[] = "e2e: cannot start the program (errno 00)\n";
    msg[sizeof msg - 5] = static_cast<char>('0' + errno / 10 % 10);
    msg[sizeof msg - 4] = static_cast<char>('0' + errno % 10);
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  close_fd(in[0]);
  close_fd(dead[1]);
  ::close(out[1]);
  ::close(err[1]);
  int in_fd = in[1], out_fd = out[0], err_fd = err[0];
  for (int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  // The bytes still to go into the pipe: [fed, to_feed).
  std::size_t fed = 0;
  const std::size_t to_feed = piped ? stdin_bytes.size() : 0;
  if (to_feed == 0 && kind != Stdin::PipeLeftOpen) close_fd(in_fd);

  // Read both outputs until they end. Once the program has exited, what is
  // left in the pipes is taken and the loop ends, even when a process that
  // the program started (a Wine helper, say) still holds them open.
  using us = std::chrono::microseconds;
  const auto deadline = start + std::chrono::seconds(timeout_seconds);
  const bool to_kill = limits.kill_after.count() >= 0;
  const auto kill_at = start + limits.kill_after;
  int ws = 0;
  rusage usage{};
  bool reaped = false;
  while (out_fd >= 0 || err_fd >= 0) {
    if (::wait4(pid, &ws, WNOHANG, &usage) == pid) {
      reaped = true;
      if (out_fd >= 0) drain(out_fd, r.out);
      if (err_fd >= 0) drain(err_fd, r.err);
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (to_kill && !r.killed && now >= kill_at) {
      ::kill(-pid, SIGKILL);
      r.killed = true;
      continue;
    }
    auto left = std::chrono::duration_cast<us>(deadline - now);
    if (left.count() <= 0) {
      r.timed_out = true;
      break;
    }
    left = std::min(left, us(100000));
    if (to_kill && !r.killed) left = std::min(left, std::chrono::duration_cast<us>(kill_at - now));
    pollfd p[3];
    nfds_t n = 0;
    if (out_fd >= 0) p[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) p[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0 && fed < to_feed) p[n++] = {in_fd, POLLOUT, 0};
    const timespec wait{static_cast<time_t>(left.count() / 1000000), static_cast<long>(left.count() % 1000000 * 1000)};
    int k = ::ppoll(p, n, &wait, nullptr);
    if (k < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n && k > 0; ++i) {
      if (p[i].revents == 0) continue;
      if (p[i].fd == out_fd) {
        if (!drain(out_fd, r.out)) close_fd(out_fd);
      } else if (p[i].fd == err_fd) {
        if (!drain(err_fd, r.err)) close_fd(err_fd);
      } else {
        ssize_t w = ::write(in_fd, stdin_bytes.data() + fed, to_feed - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
          close_fd(in_fd);
        } else if (fed == to_feed && kind != Stdin::PipeLeftOpen) {
          close_fd(in_fd);
        }
      }
    }
  }
  close_fd(in_fd);
  close_fd(out_fd);
  close_fd(err_fd);
  if (r.timed_out) ::kill(-pid, SIGKILL);
  while (!reaped && ::wait4(pid, &ws, 0, &usage) < 0 && errno == EINTR) {
  }
  r.max_rss_kib = usage.ru_maxrss;
  if (!r.timed_out && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (r.timed_out) ADD_FAILURE() << "the program did not end within " << timeout_seconds << " s";
  if (!r.timed_out && WIFSIGNALED(ws) && !(r.killed && WTERMSIG(ws) == SIGKILL)) {
    ADD_FAILURE() << "the program ended by signal " << WTERMSIG(ws);
  }
  return r;
}

// ---- at a terminal --------------------------------------------------------------------

namespace {

// What the stand-in for the shell reports through its pipe.
struct ShellReport {
  char kind;  // 'P' the program's process id, 'S' stopped, 'C' continued, 'E' ended (a wait status)
  int value;
};

// The signals a shell with job control ignores, and its jobs get back.
constexpr int kShellIgnores[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP};

// The stand-in for the shell, in the forked child: a session of its own on
// the terminal, the program in a process group of its own in the
// foreground, and a report of every stop and of the end. Only
// async-signal-safe calls after the fork.
[[noreturn]] void run_shell(int slave, int report, const char* dir, char* const* argv) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  for (int sig : kShellIgnores) ::signal(sig, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(slave, ::getpid());  // SIGTTOU is still ignored here
    for (int sig : kShellIgnores) ::signal(sig, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir) != 0) ::_exit(126);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::execvp(argv[0], argv);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::tcsetpgrp(slave, pid);
  ShellReport r{'P', pid};
  (void)!::write(report, &r, sizeof r);
  for (;;) {
    int ws = 0;
    if (::waitpid(pid, &ws, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    r = ShellReport{WIFSTOPPED(ws) ? 'S' : WIFCONTINUED(ws) ? 'C' : 'E', ws};
    (void)!::write(report, &r, sizeof r);
    if (r.kind == 'E') ::_exit(0);
  }
}

}  // namespace

Terminal::Terminal(const Sandbox& sb, const std::vector<std::string>& args, int timeout_seconds)
    : work_dir_(sb.work_dir()), deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds)) {
  std::signal(SIGPIPE, SIG_IGN);
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0 || (slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    end_.ended = true;
    return;
  }
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 120;
  ::ioctl(slave_, TIOCSWINSZ, &size);
  ::tcgetattr(slave_, &before_);

  std::vector<std::string> words = launcher_words();
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string dir = sb.start_dir();
  int rp[2];
  if (::pipe2(rp, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    end_.ended = true;
    return;
  }
  shell_ = ::fork();
  if (shell_ == 0) run_shell(slave_, rp[1], dir.c_str(), argv.data());
  ::close(rp[1]);
  reports_ = rp[0];
  if (shell_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    end_.ended = true;
    return;
  }
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  ::fcntl(reports_, F_SETFL, O_NONBLOCK);
  while (pid_ < 0 && !end_.ended && pump(std::chrono::milliseconds(100))) {
  }
}

Terminal::~Terminal() {
  if (shell_ > 0 && !end_.ended) {
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
    ::kill(shell_, SIGKILL);
  }
  if (shell_ > 0) {
    while (::waitpid(shell_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close_fd(master_);
  close_fd(slave_);
  close_fd(reports_);
}

bool Terminal::time_left() const { return std::chrono::steady_clock::now() < deadline_; }

bool Terminal::pump(std::chrono::milliseconds most) {
  using ms = std::chrono::milliseconds;
  const ms left = std::chrono::duration_cast<ms>(deadline_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
  const nfds_t n = reports_ >= 0 ? 2 : 1;
  if (::poll(p, n, static_cast<int>(std::min(left, most).count())) < 0 && errno != EINTR) return false;
  drain(master_, screen_);
  if (reports_ >= 0) {
    ShellReport r;
    ssize_t got;
    while ((got = ::read(reports_, &r, sizeof r)) == static_cast<ssize_t>(sizeof r)) {
      if (r.kind == 'P') pid_ = r.value;
      if (r.kind == 'S') stopped_ = true;
      if (r.kind == 'C') stopped_ = false;
      if (r.kind == 'E') {
        end_.ended = true;
        if (WIFEXITED(r.value)) end_.status = WEXITSTATUS(r.value);
        if (WIFSIGNALED(r.value)) end_.signal = WTERMSIG(r.value);
        drain(master_, screen_);  // the last output came before the end
      }
    }
    if (got == 0) close_fd(reports_);
  }
  return true;
}

bool Terminal::wait_for(std::string_view text) {
  for (;;) {
    const std::size_t at = screen_.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    if (end_.ended || !pump(std::chrono::milliseconds(100))) {
      ADD_FAILURE() << "not on the screen: \"" << text << "\"; the screen shows:\n" << screen_;
      return false;
    }
  }
}

void Terminal::type(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t w = ::write(master_, keys.data(), keys.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pump(std::chrono::milliseconds(10));  // the terminal's input is full: the screen may hold it up
      continue;
    }
    if (w <= 0) {
      ADD_FAILURE() << "typing: " << std::strerror(errno);
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(w));
  }
}

void Terminal::send(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

bool Terminal::wait_stopped() {
  while (!stopped_) {
    if (end_.ended || !pump(std::chrono::milliseconds(100))) {
      ADD_FAILURE() << "the program did not stop";
      return false;
    }
  }
  return true;
}

bool Terminal::wait_for_modes(bool icanon) {
  for (;;) {
    if (((modes().c_lflag & ICANON) != 0) == icanon) return true;
    if (!pump(std::chrono::milliseconds(2))) {
      ADD_FAILURE() << "the terminal's modes did not become " << (icanon ? "icanon" : "-icanon");
      return false;
    }
  }
}

bool Terminal::wait_for_rewrite() {
  const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
  const std::string prefix = work_dir_ + "/";
  for (;;) {
    if (DIR* d = ::opendir(fds.c_str())) {
      bool found = false;
      while (dirent* e = ::readdir(d)) {
        char link[4096];
        const std::string path = fds + "/" + e->d_name;
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        const std::string target(link, static_cast<std::size_t>(n));
        // A file without a name shows as "<dir>/#<inode> (deleted)".
        if (target.rfind(prefix, 0) == 0 &&
            (target.find(".zark-tmp") != std::string::npos || target.find("/#", prefix.size() - 1) != std::string::npos)) {
          found = true;
        }
      }
      ::closedir(d);
      if (found) return true;
    }
    if (end_.ended || !pump(std::chrono::milliseconds(1))) {
      ADD_FAILURE() << "no rewrite seen before the program ended";
      return false;
    }
  }
}

TerminalEnd Terminal::wait_end() {
  while (!end_.ended) {
    if (!pump(std::chrono::milliseconds(100))) {
      ADD_FAILURE() << "the program did not end in time; the screen shows:\n" << screen_;
      if (pid_ > 0) ::kill(-pid_, SIGKILL);
      deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!end_.ended && pump(std::chrono::milliseconds(100))) {
      }
      return TerminalEnd{};
    }
  }
  return end_;
}

termios Terminal::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

std::string Terminal::unread_input() {
  const termios now = modes();
  termios raw = now;
  raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &raw);
  std::string left;
  char buf[256];
  ssize_t n;
  while ((n = ::read(slave_, buf, sizeof buf)) > 0) left.append(buf, static_cast<std::size_t>(n));
  ::tcsetattr(slave_, TCSANOW, &now);
  return left;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// ---- unformatted records -----------------------------------------------------------

UnfFile& UnfFile::record(std::string_view data, std::vector<std::size_t> split) {
  if (split.empty()) split.push_back(data.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < split.size(); ++i) {
    std::int32_t len = static_cast<std::int32_t>(split[i]);
    std::int32_t head = i + 1 < split.size() ? -len : len;  // another subrecord follows
    std::int32_t tail = i > 0 ? -len : len;                  // another subrecord precedes
    bytes_ += ints({head});
    bytes_ += data.substr(at, split[i]);
    bytes_ += ints({tail});
    at += split[i];
  }
  EXPECT_EQ(at, data.size()) << "the subrecords do not add up to the record";
  return *this;
}

std::string ints(std::initializer_list<std::int32_t> v) {
  std::string s(v.size() * 4, '\0');
  std::memcpy(s.data(), v.begin(), s.size());
  return s;
}

std::string floats(std::initializer_list<float> v) {
  std::string s(v.size() * 4, '\0');
  std::memcpy(s.data(), v.begin(), s.size());
  return s;
}

}  // namespace zark::e2e
