// Units: open with status old/unknown and append, close, record ends, fort.N,
// the atomic replacement of rewritten files and operating-system failures.
#include "recio/units.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include <grp.h>
#include <unistd.h>

#include "recio/error.h"
#include "recio/format.h"
#include "recio/listdir.h"
#include "recio/test_files.h"
#include "recio/text.h"

namespace zark {
namespace {

namespace fs = std::filesystem;
using testing_support::get_file;
using testing_support::put_file;
using testing_support::run_error;

class UnitsTest : public testing_support::ScratchDir {
 protected:
  // Names in the scratch directory: a rewrite must leave nothing behind.
  static std::set<std::string> names() {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(".")) s.insert(e.path().filename().string());
    return s;
  }
  static std::string line_of(int unit) {
    std::string_view rec;
    return next_record(unit, rec) ? std::string(rec) : std::string("<eof>");
  }
};

TEST_F(UnitsTest, StatusOldOnAMissingFileIs29WithTheFullPath) {
  const OpenOptions ways[] = {{Status::Old},
                              {Status::Old, Form::Unformatted},
                              {Status::Old, Form::Formatted, Access::Append}};
  for (const OpenOptions& options : ways) {
    RunError e = run_error([&] { open_unit(3, "  missing.dat ", options); });
    EXPECT_EQ(e.status(), 29);
    EXPECT_EQ(e.report(), "zark: severe (29): file not found, unit 3, file " + path_of("missing.dat"));
    EXPECT_FALSE(e.detail().empty());  // the operating system's reason
    EXPECT_EQ(e.detail().substr(e.detail().size() - 2), "\r\n");
  }
  EXPECT_EQ(names(), std::set<std::string>{});  // nothing was created
}

TEST_F(UnitsTest, NamesWithBlanksAroundThemOpenTheSameFile) {
  put_file("a.txt", "one\r\n");
  const text<255> padded("a.txt");
  const std::string names_given[] = {"a.txt", "   a.txt", "a.txt   ", std::string(padded.view())};
  for (const std::string& n : names_given) {
    open_unit(1, n, {Status::Old});
    EXPECT_EQ(line_of(1), "one");
    EXPECT_EQ(unit_path(1), path_of("a.txt"));
    close_unit(1);
  }
}

TEST_F(UnitsTest, RecordsEndAtLineFeedsWithoutTheCarriageReturnBefore) {
  put_file("in.txt", "a\r\nb\n\r\n\nx\ry\r\n  \r\nlast");
  open_unit(1, "in.txt", {Status::Old});
  const char* want[] = {"a", "b", "", "", "x\ry", "  ", "last", "<eof>", "<eof>"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(line_of(1), want[i]) << i;
    EXPECT_EQ(record_number(1), i < 7 ? i + 1 : 7);
  }
}

TEST_F(UnitsTest, RewriteHoldsExactlyTheNewRecordsAndKeepsPermissions) {
  put_file("f.dat", "old line 1\r\nold line 2\r\nold line 3 is the longest\r\n");
  fs::permissions("f.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_exec);
  const fs::perms before = fs::status("f.dat").permissions();
  open_unit(1, "f.dat", {Status::Old});
  list_write(1, {7});
  put_record(1, "x");
  // Until the close the old file is whole.
  EXPECT_EQ(get_file("f.dat"), "old line 1\r\nold line 2\r\nold line 3 is the longest\r\n");
  close_unit(1);
  EXPECT_EQ(get_file("f.dat"), "           7\r\nx\r\n");
  EXPECT_EQ(fs::status("f.dat").permissions(), before);
  EXPECT_EQ(names(), std::set<std::string>{"f.dat"});
}

TEST_F(UnitsTest, RewriteThroughALinkReplacesTheFileItNames) {
  fs::create_directory("models");
  put_file("models/COMKOR.DAT", "old\r\n");
  fs::create_symlink("models/COMKOR.DAT", "COMKOR.DAT");
  open_unit(1, "COMKOR.DAT", {Status::Old});
  put_record(1, "new");
  close_unit(1);
  EXPECT_TRUE(fs::is_symlink("COMKOR.DAT"));
  EXPECT_EQ(get_file("models/COMKOR.DAT"), "new\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"COMKOR.DAT", "models"}));
  EXPECT_EQ(std::distance(fs::directory_iterator("models"), fs::directory_iterator()), 1);
  // A device is written in place: nothing can be created beside it.
  if (fs::exists("/dev/null")) {
    open_unit(1, "/dev/null", {Status::Old});
    put_record(1, "gone");
    close_unit(1);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

TEST_F(UnitsTest, AFailedRewriteLeavesTheOldFileWhole) {
  put_file("f.dat", "old\r\n");
  // More than any output buffer, so part of the new content has reached
  // the disk before the failure.
  const std::string chunk(1000, 'n');
  RunError e = run_error([&] {
    open_unit(1, "f.dat", {Status::Old});
    for (int i = 0; i < 3000; ++i) put_record(1, chunk);
    write_formatted(1, Format::from_text("(Q)"), {});
  });
  EXPECT_EQ(e.status(), 62);
  finish_units();
  EXPECT_EQ(get_file("f.dat"), "old\r\n");
  EXPECT_EQ(names(), std::set<std::string>{"f.dat"});
}

TEST_F(UnitsTest, StatusUnknownCreatesAMissingFile) {
  open_unit(1, "empty.dat", {Status::Unknown});
  close_unit(1);
  EXPECT_EQ(get_file("empty.dat"), "");
  // A read from the new file meets its end, not a missing file; a run that
  // fails before the close leaves no empty file behind.
  open_unit(1, "fresh.dat", {Status::Unknown});
  EXPECT_EQ(run_error([] { list_read(1, {}); }).status(), 24);
  open_unit(2, "half.dat", {Status::Unknown});
  put_record(2, "half");
  finish_units();
  EXPECT_FALSE(fs::exists("fresh.dat"));
  EXPECT_FALSE(fs::exists("half.dat"));
  open_unit(1, "new.dat", {Status::Unknown});
  put_record(1, "n");
  close_unit(1);
  EXPECT_EQ(get_file("new.dat"), "n\r\n");
  open_unit(1, "new.dat", {Status::Unknown});  // an existing one is rewritten
  put_record(1, "m");
  close_unit(1);
  EXPECT_EQ(get_file("new.dat"), "m\r\n");
}

TEST_F(UnitsTest, AppendAddsAfterTheExistingRecordsInPlace) {
  put_file("list.lst", "run 0\r\n");
  const OpenOptions append{Status::Old, Form::Formatted, Access::Append};
  for (int run = 1; run <= 2; ++run) {
    open_unit(2, "list.lst", append);
    put_record(2, "run " + std::to_string(run));
    close_unit(2);
  }
  // A failure while appending keeps what was written: appends go in place.
  RunError e = run_error([&] {
    open_unit(2, "list.lst", append);
    put_record(2, "run 3");
    write_formatted(2, Format::from_text("(Q)"), {});
  });
  EXPECT_EQ(e.status(), 62);
  finish_units();
  EXPECT_EQ(get_file("list.lst"), "run 0\r\nrun 1\r\nrun 2\r\nrun 3\r\n");
  // Status unknown with append creates the file.
  open_unit(4, "kor32.pst", {Status::Unknown, Form::Formatted, Access::Append});
  put_record(4, "entry");
  close_unit(4);
  EXPECT_EQ(get_file("kor32.pst"), "entry\r\n");
}

TEST_F(UnitsTest, AUnitNeverOpenedWritesFortN) {
  put_file("fort.22", "an old and longer record of an earlier run\r\nsecond\r\n");
  list_write(22, {2});
  list_write(22, {3});
  EXPECT_EQ(unit_path(22), path_of("fort.22"));
  finish_units();  // the process ends; the unit is still connected
  EXPECT_EQ(get_file("fort.22"), "           2\r\n           3\r\n");
}

// Output stays in a unit's buffer only until something else happens: a
// record written to or read from another unit (the console too), or an open
// or a close, finds it in its file. So fort.22's record is there before the
// prompt that follows it.
TEST_F(UnitsTest, HeldOutputReachesItsFileBeforeAnythingThatFollows) {
  struct Case {
    const char* name;
    void (*next)();
  };
  const Case cases[] = {
      {"a record on another file", [] { put_record(8, "b"); }},
      {"console output", [] { put_record(kConsoleOut, "", false); }},
      {"a record read", [] {
         std::string_view rec;
         next_record(9, rec);
       }},
      {"bytes read", [] { read_bytes(9, nullptr, 1); }},
      {"an open", [] { open_unit(9, "in.txt", {Status::Old}); }},
      {"a close", [] { close_unit(9); }},
  };
  put_file("in.txt", "in\r\n");
  open_unit(9, "in.txt", {Status::Old});
  put_file("fort.22", "an older record\r\n");
  std::string written;  // what fort.22 holds once nothing is held back
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_write(22, {2});
    EXPECT_EQ(get_file("fort.22"), written);  // held in the buffer
    c.next();
    written += "           2\r\n";
    EXPECT_EQ(get_file("fort.22"), written);
  }
  finish_units();
}

TEST_F(UnitsTest, ReopeningAUnitClosesItsFileFirst) {
  put_file("b.txt", "b1\r\nb2\r\n");
  open_unit(1, "a.txt", {Status::Unknown});
  put_record(1, "a1");
  open_unit(1, "b.txt", {Status::Old});
  EXPECT_EQ(get_file("a.txt"), "a1\r\n");
  EXPECT_EQ(line_of(1), "b1");
  close_unit(1);
  open_unit(1, "b.txt", {Status::Old});  // a new open starts at the beginning
  EXPECT_EQ(line_of(1), "b1");
}

TEST_F(UnitsTest, OperatingSystemFailuresAre30And38And39) {
  fs::create_directory("adir");
  RunError e = run_error([] { open_unit(1, "adir", {Status::Old}); });
  EXPECT_EQ(e.status(), 30);
  EXPECT_EQ(e.report(), "zark: severe (30): open failure, unit 1, file " + path_of("adir"));

  // A file that cannot be rewritten (nothing can be created beside it).
  if (fs::exists("/proc/version")) {
    e = run_error([] {
      open_unit(1, "/proc/version", {Status::Old});
      put_record(1, "x");
    });
    EXPECT_EQ(e.status(), 30);
    EXPECT_EQ(e.report(), "zark: severe (30): open failure, unit 1, file /proc/version");
    finish_units();
  }
  // A device that takes no data: the write fails when the buffer goes out.
  if (fs::exists("/dev/full")) {
    e = run_error([] {
      open_unit(5, "/dev/full", {Status::Old, Form::Formatted, Access::Append});
      put_record(5, "x");
      close_unit(5);
    });
    EXPECT_EQ(e.status(), 38);
    EXPECT_EQ(e.report(), "zark: severe (38): error during write, unit 5, file /dev/full");
    finish_units();
  }
  // A file whose first bytes cannot be read (address 0 of the process).
  if (fs::exists("/proc/self/mem")) {
    e = run_error([] {
      open_unit(1, "/proc/self/mem", {Status::Old});
      std::string_view rec;
      next_record(1, rec);
    });
    EXPECT_EQ(e.status(), 39);
    EXPECT_EQ(e.report(), "zark: severe (39): error during read, unit 1, file /proc/self/mem");
  }
}

// A file that may not be written is not rewritten, neither in place nor by a
// new file renamed over it: the directory is open to the writer, only the
// file's mode stands in the way. Root may write any file, so as root the
// attempt is made as user nobody, in a child process.
TEST_F(UnitsTest, AReadOnlyFileIsNotRewritten) {
  put_file("ro.dat", "keep\r\n");
  fs::permissions("ro.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(".", fs::perms::all);
  const bool root = ::geteuid() == 0;
  const std::string path = path_of("ro.dat");
  EXPECT_EXIT(
      [&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
          std::fprintf(stderr, "cannot become user nobody\n");
          std::_Exit(126);
        }
        if (::access(path.c_str(), R_OK) != 0) {
          std::fprintf(stderr, "%s cannot be reached by this user\n", path.c_str());
          std::_Exit(126);
        }
        int status = 0;
        try {
          open_unit(1, "ro.dat", {Status::Old});
          put_record(1, "new");
          close_unit(1);
        } catch (const RunError& e) {
          status = e.status();
          std::fprintf(stderr, "%s\n", e.report().c_str());
        }
        finish_units();
        std::_Exit(status);
      }(),
      ::testing::ExitedWithCode(30), "^zark: severe \\(30\\): open failure, unit 1, file ");
  EXPECT_EQ(get_file("ro.dat"), "keep\r\n");
  EXPECT_EQ(names(), std::set<std::string>{"ro.dat"});
}

}  // namespace
}  // namespace zark
