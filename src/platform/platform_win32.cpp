// The platform layer on Windows, through the Win32 API and its ANSI ("A")
// functions only. The console and the files are reached with handles and
// ReadFile/WriteFile, so bytes pass unchanged: the C runtime's text mode,
// which would turn LF into CR LF, is never involved.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/platform.h"
#include "platform/console_input.h"
#include "platform/given_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zark::platform {

namespace {

HANDLE handle_of(FileHandle f) { return reinterpret_cast<HANDLE>(f.h); }

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// The system's sentence for an error code, without the trailing CR LF and
// full stop that FormatMessage appends.
std::string system_reason(DWORD code) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ' ||
                   buf[n - 1] == '.'))
    --n;
  if (n == 0) return "system error " + std::to_string(code);
  return std::string(buf, n);
}

void set_error(SysError& err, DWORD code) {
  err.code = static_cast<int>(code);
  err.not_found = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  err.reason = system_reason(code);
}

// WriteFile to a console handle has failed on large buffers on some Windows
// versions, so writes go out in pieces of moderate size.
constexpr DWORD kWriteChunk = 32768;

bool write_all(HANDLE h, const char* p, std::size_t n) {
  if (!usable(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  while (n > 0) {
    DWORD want = n > kWriteChunk ? kWriteChunk : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!WriteFile(h, p, want, &done, nullptr)) return false;
    if (done == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    p += done;
    n -= done;
  }
  return true;
}

std::string trim_trailing_blanks(const std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\r')) --n;
  return s.substr(0, n);
}

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// ---- what an interrupt undoes ---------------------------------------------------

// The new files that have a temporary name, where the console control
// handler finds them. Every change happens under `lock`, and so does the
// cleanup, which then ends the process without letting go of it. Never
// destroyed, so that an interrupt that comes while the process ends still
// finds it whole.
struct InterruptState {
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<std::string> temps;
};

InterruptState& interrupt_state() {
  static InterruptState* const state = new InterruptState;
  return *state;
}

class Hold {
 public:
  explicit Hold(InterruptState& s) : s_(s) { AcquireSRWLockExclusive(&s_.lock); }
  ~Hold() { ReleaseSRWLockExclusive(&s_.lock); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  InterruptState& s_;
};

void forget_temp(InterruptState& s, const std::string& name) {
  s.temps.erase(std::remove(s.temps.begin(), s.temps.end(), name), s.temps.end());
}

// The console control handler, which the system runs in a thread of its own:
// the temporary files go and the process ends at once, with the status that
// Windows gives a program ended by Ctrl-C. TerminateProcess, not
// ExitProcess: no code of the run (no destructor, no buffered write) runs
// after the cleanup.
BOOL WINAPI end_interrupted(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  InterruptState& s = interrupt_state();
  AcquireSRWLockExclusive(&s.lock);  // never let go
  for (const std::string& name : s.temps) DeleteFileA(name.c_str());
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// Marks an open file to be deleted when its last handle closes (`gone`), or
// takes the mark off again.
bool mark_deleted_on_close(HANDLE h, bool gone) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = gone ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace

// Refills the stdin buffer; false at the end of the input (a closed pipe,
// the end of a file, Ctrl+Z on the console) or on an error.
bool refill_console_input(ConsoleInput& in) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (!usable(h)) return false;
  DWORD got = 0;
  SetLastError(ERROR_SUCCESS);
  if (!ReadFile(h, in.data, sizeof in.data, &got, nullptr) || got == 0) {
    // Ctrl-C ends a console read this way, before the control handler has
    // ended the process: that is no end of the input to report. Should no
    // handler end it, the read counts as ended after all.
    if (GetLastError() == ERROR_OPERATION_ABORTED) Sleep(10000);
    return false;
  }
  in.pos = 0;
  in.len = got;
  return true;
}

// ---- process ----------------------------------------------------------------

void prepare_process() {
  interrupt_state();  // made before the handler that reads it can run
  SetConsoleCtrlHandler(end_interrupted, TRUE);
}

std::string current_directory() {
  // Room for 260 characters and the terminator, as the program asks for; a
  // longer name makes the call report the size it needs.
  std::string buf(261, '\0');
  for (;;) {
    DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) return ".";
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(n);  // n counts the terminator here
  }
}

// The code written to fort.22 is the system's own, also for a blank name
// (ERROR_INVALID_NAME), so the name goes to SetCurrentDirectoryA even when
// nothing is left of it.
bool change_directory(const std::string& dir, int& error_code) {
  std::string name = trim_trailing_blanks(dir);
  if (name.find('\0') != std::string::npos) {  // the system would see a shorter name
    error_code = ERROR_INVALID_NAME;
    return false;
  }
  if (!SetCurrentDirectoryA(name.c_str())) {
    error_code = static_cast<int>(GetLastError());
    return false;
  }
  error_code = 0;
  return true;
}

char path_separator() { return '\\'; }

// Splits the command line as the C runtime does for argv:
//  - the program name runs to the first blank or tab outside double quotes;
//    quotes in it only group, and backslashes are taken literally;
//  - every later word: blanks and tabs outside quotes separate words; a
//    double quote toggles quoting and is dropped; "" inside a quoted part is
//    one literal quote; 2n backslashes before a quote give n backslashes (the
//    quote then acts as above), 2n+1 give n backslashes and a literal quote;
//    backslashes not followed by a quote are literal.
// For example  prog.exe "my case.inc" a\"b "c""d" e\\"f g"  gives the words
// prog.exe, my case.inc, a"b, c"d, e\f g.
std::vector<std::string> command_line_words(int, char**) {
  std::vector<std::string> words;
  const char* p = GetCommandLineA();
  if (p == nullptr) return words;

  std::string word;
  bool quoted = false;
  for (; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (!quoted && is_blank_or_tab(*p)) {
      break;
    } else {
      word += *p;
    }
  }
  words.push_back(word);

  for (;;) {
    while (is_blank_or_tab(*p)) ++p;
    if (*p == '\0') break;
    word.clear();
    quoted = false;
    while (*p != '\0' && (quoted || !is_blank_or_tab(*p))) {
      if (*p == '\\') {
        std::size_t count = 0;
        while (*p == '\\') {
          ++count;
          ++p;
        }
        if (*p == '"') {
          word.append(count / 2, '\\');
          if (count % 2 == 1) {
            word += '"';
            ++p;
          }
          // With an even count the quote is handled by the next turn.
        } else {
          word.append(count, '\\');
        }
      } else if (*p == '"') {
        if (quoted && p[1] == '"') {
          word += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        word += *p;
        ++p;
      }
    }
    words.push_back(word);
  }
  return words;
}

std::string_view native_help_word() { return "/?"; }

std::string_view native_line_end() { return "\r\n"; }

LocalTime local_time() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// Windows commits memory when it is allocated: an allocation that cannot be
// had fails there and then, so there is nothing to ask beforehand.
std::uint64_t available_memory() { return given_available_memory().value_or(~std::uint64_t{0}); }

// Large pages on Windows need a privilege that users do not hold.
void advise_large_pages(void*, std::size_t) {}

// ---- console ------------------------------------------------------------------

bool console_write(const char* data, std::size_t n) {
  return write_all(GetStdHandle(STD_OUTPUT_HANDLE), data, n);
}

bool error_write(const char* data, std::size_t n) {
  return write_all(GetStdHandle(STD_ERROR_HANDLE), data, n);
}


void wait_for_key(const ConsoleInput& in) {
  if (in.pos < in.len) return;  // typed ahead, already read in
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (!usable(h)) return;
  // Only a real console can deliver a key press. NUL is a character device
  // too, but it has no console mode.
  DWORD mode = 0;
  if (GetFileType(h) != FILE_TYPE_CHAR || !GetConsoleMode(h, &mode)) return;
  for (;;) {
    // The console input handle is signalled while events are queued.
    if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) return;
    INPUT_RECORD rec;
    DWORD n = 0;
    // Mouse, focus, size and menu events, and key releases (the Enter of the
    // last answer, say), are taken out too: they would hide a later key.
    if (!ReadConsoleInputA(h, &rec, 1, &n)) return;
    if (n == 1 && rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown) break;
  }
  // The key is taken; whatever else was typed meanwhile was meant for the
  // program too, and must not reach the command prompt after it.
  FlushConsoleInputBuffer(h);
}

// ---- files ----------------------------------------------------------------------

bool open_file(const std::string& path, OpenMode mode, FileHandle& out, SysError& err) {
  DWORD access = 0;
  DWORD disposition = 0;
  switch (mode) {
    case OpenMode::Read: access = GENERIC_READ; disposition = OPEN_EXISTING; break;
    // Without FILE_WRITE_DATA every write goes to the end of the file.
    case OpenMode::Append: access = FILE_APPEND_DATA; disposition = OPEN_ALWAYS; break;
    case OpenMode::CreateNew: access = GENERIC_WRITE; disposition = CREATE_NEW; break;
    case OpenMode::WriteExisting: access = GENERIC_WRITE; disposition = OPEN_EXISTING; break;
    case OpenMode::Truncate: access = GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
  }
  HANDLE h = CreateFileA(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_error(err, GetLastError());
    return false;
  }
  out.h = reinterpret_cast<std::intptr_t>(h);
  return true;
}

long long read_file(FileHandle f, void* buf, std::size_t n, SysError& err) {
  char* p = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    std::size_t left = n - got;
    DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD r = 0;
    if (!ReadFile(handle_of(f), p + got, want, &r, nullptr)) {
      DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) break;
      set_error(err, code);
      return -1;
    }
    if (r == 0) break;
    got += r;
  }
  return static_cast<long long>(got);
}

bool write_file(FileHandle f, const void* buf, std::size_t n, SysError& err) {
  if (write_all(handle_of(f), static_cast<const char*>(buf), n)) return true;
  set_error(err, GetLastError());
  return false;
}

bool flush_to_disk(FileHandle f, SysError& err) {
  if (FlushFileBuffers(handle_of(f))) return true;
  DWORD code = GetLastError();
  // Consoles and devices such as NUL have nothing to flush.
  if (code == ERROR_INVALID_HANDLE || code == ERROR_INVALID_FUNCTION) return true;
  set_error(err, code);
  return false;
}

// Windows has no call that starts the write-back of a range without waiting
// for it: FlushFileBuffers at the end does all of it.
void start_write_back(FileHandle, std::uint64_t, std::uint64_t) {}

bool close_file(FileHandle& f, SysError& err) {
  if (!f.valid()) return true;
  HANDLE h = handle_of(f);
  f.h = -1;
  if (CloseHandle(h)) return true;
  set_error(err, GetLastError());
  return false;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_regular_file(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The system's final name of the file, once symbolic links and junctions are
// followed. It comes as \\?\C:\dir\name or \\?\UNC\server\share\name; the
// usual forms C:\dir\name and \\server\share\name are given back.
std::string resolve_links(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::string buf(MAX_PATH, '\0');
  DWORD n = GetFinalPathNameByHandleA(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  if (n >= buf.size()) {  // too small: n is the size needed, terminator included
    buf.resize(n);
    n = GetFinalPathNameByHandleA(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= buf.size()) return path;
  buf.resize(n);
  if (buf.rfind("\\\\?\\UNC\\", 0) == 0) {
    buf.erase(2, 6);  // \\?\UNC\server\share becomes \\server\share
  } else if (buf.rfind("\\\\?\\", 0) == 0 && buf.size() >= 6 && buf[5] == ':') {
    buf.erase(0, 4);  // \\?\C:\dir becomes C:\dir
  }
  return buf;
}

void copy_permissions(const std::string&, FileHandle) {}

bool create_replacement(Replacement& r, FileHandle& out, SysError& err) {
  InterruptState& s = interrupt_state();
  r.temp = r.target + ".zark-tmp";
  r.active = r.unnamed = false;
  // A file of that name is the new file of a run that was killed before it
  // could remove it. One that cannot be removed (a directory) makes the
  // creation below fail.
  DeleteFileA(r.temp.c_str());
  Hold hold(s);
  HANDLE h = CreateFileA(r.temp.c_str(), GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_error(err, GetLastError());
    return false;
  }
  // Where the file system takes the mark, a killed run leaves nothing; where
  // it does not, the next rewrite of the target removes the file.
  mark_deleted_on_close(h, true);
  out.h = reinterpret_cast<std::intptr_t>(h);
  s.temps.push_back(r.temp);
  r.active = true;
  return true;
}

bool commit_replacement(Replacement& r, FileHandle& out, FileHandle& old, SysError& err) {
  InterruptState& s = interrupt_state();
  old = FileHandle{};  // the old file is freed in the rename
  Hold hold(s);  // from the mark's removal to the rename: no interrupt comes between
  r.active = false;
  bool ok = mark_deleted_on_close(handle_of(out), false);
  if (!ok) set_error(err, GetLastError());
  SysError closing;
  if (!close_file(out, closing) && ok) {
    err = closing;
    ok = false;
  }
  if (ok && !MoveFileExA(r.temp.c_str(), r.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    set_error(err, GetLastError());
    ok = false;
  }
  if (!ok) DeleteFileA(r.temp.c_str());
  forget_temp(s, r.temp);
  return ok;
}

void discard_replacement(Replacement& r, FileHandle& out) {
  SysError ignored;
  close_file(out, ignored);  // a file marked for deletion goes now
  if (r.active) {
    InterruptState& s = interrupt_state();
    Hold hold(s);
    DeleteFileA(r.temp.c_str());
    forget_temp(s, r.temp);
  }
  r.active = false;
}

bool remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::string full_path(const std::string& name) {
  if (name.empty()) return current_directory() + "\\";
  DWORD need = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (need == 0) return name;
  std::string buf(need, '\0');
  DWORD n = GetFullPathNameA(name.c_str(), need, buf.data(), nullptr);
  if (n == 0 || n >= need) return name;
  buf.resize(n);
  return buf;
}

}  // namespace zark::platform
