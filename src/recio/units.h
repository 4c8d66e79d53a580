// Units: small numbers that name a connection to a file or to the console.
//
// A unit is opened on a file by name (resolved against the current directory),
// read and written record by record, and closed. The console output (-1,
// "CONOUT$") and the console input (-4, "CONIN$") need no open; a unit written
// before any open goes to "fort.N" in the current directory.
//
// Every record written ends with CR LF. A file that is written from its start
// (opened without append) is replaced as a whole when its unit is closed: the
// records go to a new file beside it (platform::Replacement), which takes the
// old file's place only when complete, so a failure, an interrupt or a kill
// in the middle leaves the old file whole and no new file behind. Append
// files and "fort.N" are written in place.
//
// Output is buffered, yet it shows and fails in the order it was written: the
// output a file unit holds goes to its file before another unit (the console
// included) is written or read, and before any unit is opened or closed. So a
// long run of records to one file costs few writes, while a failing write is
// still reported before anything that happens after it.
//
// Every failure ends the run: these routines throw RunError with the record
// layer's error number (file not found 29, open failure 30, ...).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "recio/text.h"

namespace zark {

inline constexpr int kConsoleOut = -1;
inline constexpr int kConsoleIn = -4;

enum class Status { Old, Unknown };          // must exist / created when missing
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Append };    // Append: positioned at the end

// How a unit is opened: the file's status, its form, where writing starts.
struct OpenOptions {
  Status status = Status::Old;
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  bool sync_on_close = false;  // a rewritten file is flushed to disk before it replaces the old one
};

// Opens `unit` on the file `name` (leading and trailing blanks do not count).
void open_unit(int unit, std::string_view name, OpenOptions options);
// Ends the connection; a rewritten file replaces the old one now.
void close_unit(int unit);
// At the end of the run, normal or not: everything written in place is
// flushed, rewrites that were not completed are dropped (the old file stays),
// the old files of those completed are closed (take_old_files), and a
// console prompt whose answer never came is ended with CR LF.
void finish_units();

// The old files of completed rewrites, still open. Where the system allows
// it (platform::commit_replacement), a rewrite's close leaves the file it
// replaced open and without a name, because closing it frees its pages and
// disk blocks, tens of milliseconds for a large case file. The unit table
// keeps the last few until they are taken (an older one is closed when a
// rewrite's close finds no room). The output engine takes them and closes
// them on a thread of its own, which it hands to the unit table, so that the
// freeing overlaps whatever the program does next; finish_units() waits for
// that thread and closes the files still kept.
struct OldFiles {
  std::array<platform::FileHandle, 4> files;
  std::size_t count = 0;
};
OldFiles take_old_files();
// Closes them; safe on any thread.
void close_old_files(OldFiles& old);
// Keeps `closing`, a thread that closes old files taken, until the next one
// comes or finish_units(): either waits for it to end.
void keep_closing_thread(std::jthread closing);

// Unit number and full path of a connection, for messages.
std::string unit_path(int unit);

// ---- output records ---------------------------------------------------------
// The record layer's writers (format engine, list-directed writer) append
// finished records to a unit through these. `record_end` false leaves the
// record open (a prompt); the next output continues it.
void put_record(int unit, std::string_view bytes, bool record_end = true);
// Direct access to the unit's output buffer for bulk writers: returns a
// pointer to at least `n` writable bytes; `commit` then adds `used` of them.
char* output_space(int unit, std::size_t n);
void output_commit(int unit, std::size_t used);
// Adds n bytes made elsewhere; a large run is written without a copy. Safe
// to call from another thread than the one that writes the unit otherwise,
// as long as the two never write the unit at the same time (the output
// engine's lanes take turns).
void output_bytes(int unit, const char* bytes, std::size_t n);

// Pushes buffered console output to the screen (done before every console read).
void flush_console();
// Waits for a key on the console without taking it (returns at once when the
// input is not a console).
void wait_for_console_key();

// ---- input records ----------------------------------------------------------
// The next record of a formatted unit, without its line end (LF, and a CR
// before it). Returns false at the end of the file. The view stays valid until
// the next call on the unit.
bool next_record(int unit, std::string_view& record);
// Number of records read so far on the unit (the current record's number).
long long record_number(int unit);
// Counts one more record read on an unformatted unit (for messages).
void count_record(int unit);
// The bytes of an unformatted unit: reads exactly n bytes (dst may be null to
// skip them). Returns the count read, less than n only at the end of the file.
std::size_t read_bytes(int unit, void* dst, std::size_t n);

// Throws the fatal report of `err` for `unit`, with the record layer's
// "where" block built from the unit's current record when `column` > 0.
[[noreturn]] void unit_error(int unit, int err, int column = 0);

// Formatted read with A: the next record into a text variable of length len
// (a shorter record is padded with blanks, a longer one cut), or into a
// text<N>. End of file is error 24.
void read_line_A(int unit, char* var, std::size_t len);
template <std::size_t N>
void read_line_A(int unit, text<N>& var) {
  read_line_A(unit, var.data(), N);
}

}  // namespace zark
