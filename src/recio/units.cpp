// The unit table and the byte traffic of every unit: buffered record input,
// buffered record output, opening, closing and the replacement of rewritten
// files.
#include "recio/units.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "recio/error.h"

namespace zark {
namespace {

constexpr std::size_t kFileBuffer = std::size_t{1} << 20;  // 1 MiB per direction
constexpr std::size_t kConsoleBuffer = std::size_t{1} << 14;
// A file flushed to disk when it is closed has its written bytes sent on
// their way to the disk in steps of this size while it is being written.
constexpr std::size_t kWriteBackStep = std::size_t{4} << 20;
constexpr int kMaxUnit = 99;
constexpr int kNoUnit = -1000;
constexpr std::size_t kMaxShownText = 200;
// The longest text record read. No read takes more than a few dozen values
// from one record; a file without line ends (a device that never ends, a
// file of binary zeros) is refused at this length instead of being gathered
// into memory whole.
constexpr std::size_t kMaxRecord = std::size_t{64} << 20;

// A unit's byte buffer. Sizing it leaves the new bytes as they are: they are
// always written (by a read or by a record) before they are used, so a 1 MiB
// buffer costs only the pages that the data reaches.
class ByteBuffer {
 public:
  char* data() { return p_.get(); }
  std::size_t size() const { return n_; }
  // Keeps the first min(size(), n) bytes.
  void resize(std::size_t n) {
    std::unique_ptr<char[]> q = std::make_unique_for_overwrite<char[]>(n);
    if (n_ > 0) std::memcpy(q.get(), p_.get(), std::min(n_, n));
    p_ = std::move(q);
    n_ = n;
  }
  void release() {
    p_.reset();
    n_ = 0;
  }

 private:
  std::unique_ptr<char[]> p_;
  std::size_t n_ = 0;
};

struct Unit {
  bool connected = false;
  std::string name;       // as opened, without leading and trailing blanks
  std::string path;       // full path, for messages
  OpenOptions options;

  // Input: a window [ipos, iend) of the file in ibuf.
  platform::FileHandle in;
  ByteBuffer ibuf;
  std::size_t ipos = 0, iend = 0;
  bool ieof = false;
  long long records = 0;
  std::size_t cur_off = 0, cur_len = 0;  // the last record returned, inside ibuf

  // Output.
  platform::FileHandle out;
  // A file written from its start: the new file that replaces the old one
  // when the unit is closed (active until then).
  platform::Replacement rewrite;
  // Opened with status unknown on a missing file: it reads as empty, and it
  // comes into being when its unit is closed (with what was written, or
  // empty). A run that fails before the close leaves no empty file behind.
  bool fresh = false;
  ByteBuffer obuf;
  std::size_t oused = 0;
  // Bytes written to `out` so far, and how many of them have been sent on
  // their way to the disk (only for a rewrite flushed to disk at its close).
  std::uint64_t written = 0, written_back = 0;
};

// The unit table: the program's one global. Units 0..99 by number, and the two
// console units.
struct UnitTable {
  std::array<Unit, kMaxUnit + 1> files;
  Unit console_out;
  Unit console_in;
  std::string console_line;  // the last line read from the console
  platform::ConsoleInput console_ahead;  // console bytes read ahead of that line
  // The file unit whose buffer may hold output not yet written, or none.
  int holding = kNoUnit;
  // The console's line is open: the last bytes written were a prompt, and no
  // answer has been read since (an answer's line end, echoed, ends the line).
  bool console_line_open = false;
  // The old files of the rewrites completed, still open (take_old_files()),
  // and the output engine's thread that closes those taken last.
  OldFiles old_files;
  std::jthread closing;  // joined when it is replaced, also at exit
};
UnitTable unit_table;

Unit& unit_ref(int unit) {
  if (unit == kConsoleOut) return unit_table.console_out;
  if (unit == kConsoleIn) return unit_table.console_in;
  if (unit < 0 || unit > kMaxUnit) {
    throw_io_error(kErrOpen, unit, "", "  unit number out of range 0..99\r\n");
  }
  return unit_table.files[static_cast<std::size_t>(unit)];
}

std::string display_path(int unit, const Unit& u) {
  if (unit == kConsoleOut) return "CONOUT$";
  if (unit == kConsoleIn) return "CONIN$";
  return u.path;
}

[[noreturn]] void sys_fail(int unit, const Unit& u, int err, const platform::SysError& e) {
  throw_io_error(err, unit, display_path(unit, u), "  " + e.reason + "\r\n");
}

// Connects the unit afresh to the file `name`: every other state is reset.
void connect(Unit& u, std::string name) {
  u = Unit{};
  u.connected = true;
  u.name = std::move(name);
  u.path = platform::full_path(u.name);
}

// A unit used before any open is connected to "fort.N".
void connect_default(int unit, Unit& u) { connect(u, "fort." + std::to_string(unit)); }

std::string_view trim_name(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

// Counts n more bytes written to the unit's file. A rewrite that is flushed
// to disk at its close starts the disk writes of each whole step written, so
// that the flush at the close waits only for the last bytes instead of the
// whole file.
void note_written(Unit& u, std::size_t n) {
  if (!u.options.sync_on_close || !u.rewrite.active) return;
  u.written += n;
  if (u.written - u.written_back < kWriteBackStep) return;
  platform::start_write_back(u.out, u.written_back, u.written - u.written_back);
  u.written_back = u.written;
}

void flush_output(int unit, Unit& u) {
  if (unit == unit_table.holding) unit_table.holding = kNoUnit;
  if (u.oused == 0) return;
  bool ok;
  platform::SysError e;
  if (unit == kConsoleOut) {
    ok = platform::console_write(u.obuf.data(), u.oused);
    e.reason = "the console output cannot be written";
    if (ok) unit_table.console_line_open = u.obuf.data()[u.oused - 1] != '\n';
  } else {
    ok = platform::write_file(u.out, u.obuf.data(), u.oused, e);
    if (ok) note_written(u, u.oused);
  }
  u.oused = 0;
  if (!ok) sys_fail(unit, u, kErrWrite, e);
}

// Output is buffered per unit, but what the files and the console show, and
// which failure ends the run, is as if every record were written at once:
// before another unit is written or read, and before a unit is opened or
// closed, the output held in a file unit's buffer goes to its file.
void write_held_output(int unit) {
  const int held = unit_table.holding;
  if (held == kNoUnit || held == unit) return;
  flush_output(held, unit_table.files[static_cast<std::size_t>(held)]);  // and lets go of it
}

// Makes the unit ready for output. A unit written before any open is opened
// on "fort.N"; a sequential file starts its replacement.
void start_output(int unit, Unit& u) {
  if (unit == kConsoleOut || u.out.valid()) return;
  platform::SysError e;
  if (!u.connected) {
    if (unit == kConsoleIn) throw_io_error(kErrWrite, unit, "CONIN$");
    connect_default(unit, u);
    if (!platform::open_file(u.name, platform::OpenMode::Truncate, u.out, e)) {
      sys_fail(unit, u, kErrOpen, e);
    }
  } else if (u.options.access == Access::Append) {
    if (!platform::open_file(u.name, platform::OpenMode::Append, u.out, e)) {
      sys_fail(unit, u, e.not_found ? kErrNotFound : kErrOpen, e);
    }
  } else if (platform::file_exists(u.name) && !platform::is_regular_file(u.name)) {
    // A device or pipe cannot be replaced: it is written in place.
    if (!platform::open_file(u.name, platform::OpenMode::Truncate, u.out, e)) sys_fail(unit, u, kErrOpen, e);
  } else {
    // A file written from its start: the old one must be writable, the new
    // content goes to a temporary file beside it until the close. A link is
    // followed, so that the file it names is replaced and the link stays.
    bool exists = platform::file_exists(u.name);
    if (exists) {
      platform::FileHandle probe;
      if (!platform::open_file(u.name, platform::OpenMode::WriteExisting, probe, e)) {
        sys_fail(unit, u, kErrOpen, e);
      }
      platform::close_file(probe, e);
    }
    u.rewrite.target = exists ? platform::resolve_links(u.name) : u.name;
    if (!platform::create_replacement(u.rewrite, u.out, e)) {
      // The reason belongs to the file beside it, which the report names.
      e.reason = u.rewrite.temp + ": " + e.reason;
      sys_fail(unit, u, kErrOpen, e);
    }
    if (exists) platform::copy_permissions(u.rewrite.target, u.out);
  }
}

void start_input(int unit, Unit& u) {
  if (u.in.valid() || unit == kConsoleIn) return;
  if (!u.connected) {
    // A read from a unit never opened reads "fort.N", which must exist.
    connect_default(unit, u);
  }
  u.ipos = u.iend = 0;
  if (u.ibuf.size() < kFileBuffer) u.ibuf.resize(kFileBuffer);
  if (u.fresh) {  // nothing to read yet
    u.ieof = true;
    return;
  }
  platform::SysError e;
  if (!platform::open_file(u.name, platform::OpenMode::Read, u.in, e)) {
    sys_fail(unit, u, e.not_found ? kErrNotFound : kErrOpen, e);
  }
  u.ieof = false;
}

// Reads more of the file into ibuf, keeping [ipos, iend). Returns false when
// nothing more could be read (end of file).
bool fill_input(int unit, Unit& u) {
  if (u.ieof) return false;
  if (u.ipos > 0) {
    std::memmove(u.ibuf.data(), u.ibuf.data() + u.ipos, u.iend - u.ipos);
    u.cur_off = u.cur_off >= u.ipos ? u.cur_off - u.ipos : 0;
    u.iend -= u.ipos;
    u.ipos = 0;
  }
  if (u.iend == u.ibuf.size()) {  // a very long line
    if (u.ibuf.size() >= kMaxRecord) {
      throw_io_error(kErrRead, unit, display_path(unit, u),
                     "  record " + std::to_string(u.records + 1) + " is too long: no line end within " +
                         std::to_string(kMaxRecord) + " bytes\r\n");
    }
    u.ibuf.resize(u.ibuf.size() * 2);
  }
  platform::SysError e;
  long long n = platform::read_file(u.in, u.ibuf.data() + u.iend, u.ibuf.size() - u.iend, e);
  if (n < 0) sys_fail(unit, u, kErrRead, e);
  if (n == 0) {
    u.ieof = true;
    return false;
  }
  u.iend += static_cast<std::size_t>(n);
  return true;
}

void close_input(Unit& u) {
  platform::SysError e;
  if (u.in.valid()) platform::close_file(u.in, e);
  u.ibuf.release();
}

}  // namespace

void open_unit(int unit, std::string_view name, OpenOptions options) {
  Unit& u = unit_ref(unit);
  write_held_output(unit);
  if (u.connected) close_unit(unit);
  connect(u, std::string(trim_name(name)));
  u.options = options;
  platform::SysError e;
  bool exists = !u.name.empty() && platform::file_exists(u.name);
  if (!exists && options.status == Status::Old) {
    u.connected = false;
    e.reason = "No such file or directory";
    sys_fail(unit, u, kErrNotFound, e);
  }
  if (exists && platform::is_directory(u.name)) {
    u.connected = false;
    e.reason = "Is a directory";
    sys_fail(unit, u, kErrOpen, e);
  }
  if (u.name.empty()) {
    u.connected = false;
    e.reason = "The file name is blank";
    sys_fail(unit, u, kErrOpen, e);
  }
  if (options.access == Access::Append) {
    start_output(unit, u);
  } else {
    u.fresh = !exists;
  }
}

namespace {

// Keeps `old`, the file a rewrite has just replaced, until it is taken; the
// oldest one kept is closed here when there is no room.
void keep_old_file(platform::FileHandle old) {
  OldFiles& kept = unit_table.old_files;
  if (kept.count == kept.files.size()) {
    platform::SysError ignored;
    platform::close_file(kept.files[0], ignored);
    std::move(kept.files.begin() + 1, kept.files.end(), kept.files.begin());
    --kept.count;
  }
  kept.files[kept.count++] = old;
}

}  // namespace

void close_unit(int unit) {
  Unit& u = unit_ref(unit);
  if (!u.connected) return;
  write_held_output(unit);
  platform::SysError e;
  if (u.out.valid()) {
    flush_output(unit, u);
    if (u.rewrite.active) {
      // A failure leaves the rewrite to finish_units(), which drops it.
      if (u.options.sync_on_close && !platform::flush_to_disk(u.out, e)) sys_fail(unit, u, kErrWrite, e);
      platform::FileHandle old;
      if (!platform::commit_replacement(u.rewrite, u.out, old, e)) sys_fail(unit, u, kErrWrite, e);
      if (old.valid()) keep_old_file(old);
    } else if (!platform::close_file(u.out, e)) {
      sys_fail(unit, u, kErrWrite, e);
    }
  } else if (u.fresh) {
    // Never written: the file is created empty.
    platform::FileHandle f;
    if (!platform::open_file(u.name, platform::OpenMode::Append, f, e)) sys_fail(unit, u, kErrOpen, e);
    platform::close_file(f, e);
  }
  close_input(u);
  u = Unit{};
}

void finish_units() {
  platform::SysError e;
  for (std::size_t i = 0; i < unit_table.files.size(); ++i) {
    Unit& u = unit_table.files[i];
    if (!u.connected) continue;
    if (u.rewrite.active) {
      // An unfinished rewrite: the old file stays as it was, the new one goes.
      platform::discard_replacement(u.rewrite, u.out);
    } else if (u.out.valid()) {
      if (u.oused > 0) platform::write_file(u.out, u.obuf.data(), u.oused, e);
      platform::close_file(u.out, e);
    }
    close_input(u);
    u = Unit{};
  }
  keep_closing_thread(std::jthread{});
  OldFiles old = take_old_files();
  close_old_files(old);
  Unit& con = unit_table.console_out;
  if (con.oused > 0 && platform::console_write(con.obuf.data(), con.oused)) {
    unit_table.console_line_open = con.obuf.data()[con.oused - 1] != '\n';
  }
  con.oused = 0;
  unit_table.holding = kNoUnit;
  // A prompt left open (the console input ended while a line was awaited)
  // is ended, so that what comes next on the screen (the error report, the
  // shell's prompt) starts on a line of its own.
  if (unit_table.console_line_open) platform::console_write("\r\n", 2);
  unit_table.console_line_open = false;
}

OldFiles take_old_files() { return std::exchange(unit_table.old_files, {}); }

void close_old_files(OldFiles& old) {
  platform::SysError ignored;  // a descriptor opened for reading: its close loses nothing
  for (std::size_t i = 0; i < old.count; ++i) platform::close_file(old.files[i], ignored);
  old.count = 0;
}

void keep_closing_thread(std::jthread closing) {
  if (unit_table.closing.joinable()) unit_table.closing.join();
  unit_table.closing = std::move(closing);
}

std::string unit_path(int unit) { return display_path(unit, unit_ref(unit)); }

char* output_space(int unit, std::size_t n) {
  Unit& u = unit_ref(unit);
  write_held_output(unit);
  start_output(unit, u);
  std::size_t cap = unit == kConsoleOut ? kConsoleBuffer : kFileBuffer;
  if (u.obuf.size() < cap) u.obuf.resize(cap);
  if (u.oused + n > u.obuf.size()) {
    flush_output(unit, u);
    if (n > u.obuf.size()) u.obuf.resize(n);
  }
  return u.obuf.data() + u.oused;
}

void output_commit(int unit, std::size_t used) {
  Unit& u = unit_ref(unit);
  u.oused += used;
  if (unit == kConsoleOut) {
    flush_output(unit, u);
  } else if (u.oused > 0) {
    unit_table.holding = unit;
  }
}

void output_bytes(int unit, const char* bytes, std::size_t n) {
  Unit& u = unit_ref(unit);
  if (unit == kConsoleOut || n < kFileBuffer / 4) {
    std::memcpy(output_space(unit, n), bytes, n);
    output_commit(unit, n);
    return;
  }
  // A large run goes to the file as it is, after what the buffer holds.
  write_held_output(unit);
  start_output(unit, u);
  flush_output(unit, u);
  platform::SysError e;
  if (!platform::write_file(u.out, bytes, n, e)) sys_fail(unit, u, kErrWrite, e);
  note_written(u, n);
}

void put_record(int unit, std::string_view bytes, bool record_end) {
  std::size_t n = bytes.size() + (record_end ? 2 : 0);
  char* p = output_space(unit, n);
  std::memcpy(p, bytes.data(), bytes.size());
  if (record_end) {
    p[bytes.size()] = '\r';
    p[bytes.size() + 1] = '\n';
  }
  output_commit(unit, n);
}

void wait_for_console_key() {
  flush_console();
  platform::wait_for_key(unit_table.console_ahead);
}

void flush_console() {
  Unit& con = unit_table.console_out;
  flush_output(kConsoleOut, con);
}

bool next_record(int unit, std::string_view& record) {
  Unit& u = unit_ref(unit);
  write_held_output(unit);
  if (unit == kConsoleIn) {
    flush_console();
    if (!platform::console_read_line(unit_table.console_ahead, unit_table.console_line)) return false;
    unit_table.console_line_open = false;
    ++u.records;
    record = unit_table.console_line;
    return true;
  }
  start_input(unit, u);
  for (;;) {
    const char* base = u.ibuf.data();
    const void* nl = std::memchr(base + u.ipos, '\n', u.iend - u.ipos);
    std::size_t end;
    std::size_t next;
    if (nl != nullptr) {
      end = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
      next = end + 1;
    } else if (!fill_input(unit, u)) {
      if (u.ipos == u.iend) return false;
      base = u.ibuf.data();  // the buffer may have moved
      end = next = u.iend;   // a last line without its line end
    } else {
      continue;
    }
    std::size_t len = end - u.ipos;
    if (len > 0 && base[u.ipos + len - 1] == '\r') --len;
    u.cur_off = u.ipos;
    u.cur_len = len;
    record = std::string_view(base + u.ipos, len);
    u.ipos = next;
    ++u.records;
    return true;
  }
}

long long record_number(int unit) { return unit_ref(unit).records; }

void count_record(int unit) { ++unit_ref(unit).records; }

std::size_t read_bytes(int unit, void* dst, std::size_t n) {
  Unit& u = unit_ref(unit);
  write_held_output(unit);
  start_input(unit, u);
  char* d = static_cast<char*>(dst);
  std::size_t done = 0;
  while (done < n) {
    std::size_t avail = u.iend - u.ipos;
    if (avail == 0) {
      std::size_t want = n - done;
      if (d != nullptr && want >= u.ibuf.size()) {
        // A large record goes straight into the caller's array.
        platform::SysError e;
        long long got = platform::read_file(u.in, d + done, want, e);
        if (got < 0) sys_fail(unit, u, kErrRead, e);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        continue;
      }
      u.ipos = u.iend = 0;
      if (!fill_input(unit, u)) break;
      continue;
    }
    std::size_t take = std::min(avail, n - done);
    if (d != nullptr) std::memcpy(d + done, u.ibuf.data() + u.ipos, take);
    u.ipos += take;
    done += take;
  }
  return done;
}

void unit_error(int unit, int err, int column) {
  Unit& u = unit_ref(unit);
  std::string where;
  if (u.options.form == Form::Unformatted && unit != kConsoleIn && unit != kConsoleOut) {
    where = "  record " + std::to_string(u.records + 1) + " of the file\r\n";
  } else if (err == kErrEof) {
    where = u.records == 0 ? std::string("  the file holds no record\r\n")
                           : "  the file ends after record " + std::to_string(u.records) + "\r\n";
  } else if (column > 0) {
    std::string_view rec = unit == kConsoleIn
                               ? std::string_view(unit_table.console_line)
                               : std::string_view(u.ibuf.data() + u.cur_off, u.cur_len);
    if (rec.size() > kMaxShownText) rec = rec.substr(0, kMaxShownText);
    // A binary file's control bytes (escape sequences, NULs) would act on the
    // terminal that shows the report: each is shown as "?", so that the
    // columns still count right.
    std::string shown(rec);
    for (char& c : shown) {
      const auto b = static_cast<unsigned char>(c);
      if ((b < 0x20 && c != '\t') || b == 0x7f) c = '?';
    }
    where = "  record " + std::to_string(u.records) + ", column " + std::to_string(column) + ": " + shown +
            "\r\n";
  }
  throw_io_error(err, unit, display_path(unit, u), std::move(where));
}

void read_line_A(int unit, char* var, std::size_t len) {
  std::string_view rec;
  if (!next_record(unit, rec)) unit_error(unit, kErrEof);
  std::size_t n = std::min(rec.size(), len);
  std::memcpy(var, rec.data(), n);
  std::memset(var + n, ' ', len - n);
}

}  // namespace zark
