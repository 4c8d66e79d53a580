// Faults around a run: writes that fail (a device that takes no data, a
// read-only case file, a listing that is a directory), runs killed at random
// moments, and memory that cannot be had. Whatever happens, COMKOR.DAT and
// every case file hold either their old content or their whole new content.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"
#include "e2e/small_model.h"

#include "sanitizers.h"

namespace zark::e2e {
namespace {

namespace fs = std::filesystem;

// ---- a run under limits ----------------------------------------------------------

// Runs the program with its standard input on the null device, under `lim`.
RunResult run_limited(const Sandbox& sb, const std::vector<std::string>& args, const RunLimits& lim) {
  return sb.run(Stdin::NullDevice, args, "", 60, lim);
}

// ---- writes that fail ----------------------------------------------------------------

struct FailedWrite {
  const char* name;
  void (*setup)(const Sandbox&);
  int status;
  std::string err;  // as in expand()
  Left left;
  // Under Wine a link to a host device is no file to a Windows program when
  // it asks whether the file exists, as the open of the listing does.
  bool host_only = false;
};

void link_to(const Sandbox& sb, const std::string& name, const char* target) {
  sb.remove(name);
  fs::create_symlink(target, sb.work_dir() + "/" + name);
}

TEST(Fault, WritesThatFail) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::string full = "  No space left on device\r\n";
  const FailedWrite cases[] = {
      // Case 1 is done; the device behind case 2's file takes nothing.
      {"case file a link to /dev/full", [](const Sandbox& sb) { link_to(sb, "2.unf", "/dev/full"); }, 38,
       "zark: severe (38): error during write, unit 3, file {W:2.unf}\r\n" + full, Left::Case1},
      // The listing is written in blocks, but always before a case file: its
      // failure ends the run before the first one.
      {"listing a link to /dev/full", [](const Sandbox& sb) { link_to(sb, "frame.lst", "/dev/full"); }, 38,
       "zark: severe (38): error during write, unit 2, file {W:frame.lst}\r\n" + full, Left::NoCase, true},
      {"listing a directory",
       [](const Sandbox& sb) {
         sb.remove("frame.lst");
         sb.make_dir("frame.lst");
       },
       30, "zark: severe (30): open failure, unit 2, file {W:frame.lst}\r\n  Is a directory\r\n", Left::NoCase},
      {"run log a link to /dev/full", [](const Sandbox& sb) { link_to(sb, "kor32.pst", "/dev/full"); }, 38,
       "zark: severe (38): error during write, unit 4, file {W:kor32.pst}\r\n" + full, Left::Outputs},
      // Nothing can be created beside COMKOR.DAT: its first rewrite fails and it stays.
      {"no new file beside COMKOR.DAT", [](const Sandbox& sb) { sb.make_dir("COMKOR.DAT.zark-tmp"); }, 30,
       "zark: severe (30): open failure, unit 1, file {W:COMKOR.DAT}\r\n"
       "  {W:COMKOR.DAT.zark-tmp}: File exists\r\n",
       Left::Everything},
  };
  for (const FailedWrite& c : cases) {
    if (c.host_only && under_wine()) continue;
    SCOPED_TRACE(c.name);
    Sandbox sb;
    write_small_model(sb);
    c.setup(sb);
    const std::map<std::string, std::string> before = snapshot(sb);
    RunResult r = sb.run({"frame.inc"}, "");
    EXPECT_EQ(r.status, c.status);
    expect_error_output(r.err, expand(sb, c.err));
    check_left(sb, before, c.left);
  }
}

// The listing is written in blocks, yet a listing that cannot be written
// ends the run before anything that comes after it in the run: before the
// console shows a refused load group (gravity off, so that no element file is
// opened first), before a missing element file is looked for, and before the
// loading file is found to end too soon.
TEST(Fault, AFailingListingEndsTheRunBeforeLaterOutput) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  if (under_wine()) GTEST_SKIP() << "a link to a host device is no file to a Windows program";
  struct Case {
    const char* name;
    std::map<int, std::string> inc;  // changes to the loading file
    int inc_end;                      // its records from this one on left out
    bool without_nei;
  };
  const Case cases[] = {
      {"first case left off, gravity off", {{2, "2 0 0."}, {7, "9 9 1. 2."}}, 12, false},
      {"nei.unf missing", {}, 12, true},
      {"loading file ending in its global section", {}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    write_small_model(sb);
    sb.write("frame.inc", small_inc(c.inc, c.inc_end));
    if (c.without_nei) sb.remove("nei.unf");
    link_to(sb, "frame.lst", "/dev/full");
    const std::map<std::string, std::string> before = snapshot(sb);
    RunResult r = sb.run({"frame.inc"}, "");
    EXPECT_EQ(r.status, 38);
    expect_error_output(r.err, expand(sb, "zark: severe (38): error during write, unit 2, file {W:frame.lst}\r\n"
                                          "  No space left on device\r\n"));
    EXPECT_EQ(r.out.find("LEFT OFF"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("K1"), std::string::npos) << r.out;
    check_left(sb, before, Left::NoCase);
  }
}

// A listing that can take no more in the middle of a case's report (its
// first lines or its table of loaded nodes, in blocks from two threads): the
// report is that of the listing, the listing keeps what reached it, the case
// files up to the failing report's case are new and the next ones old, and
// COMKOR.DAT is not rewritten at the end. A limit on the size of a file
// (RLIMIT_FSIZE) lets the listing fail at a chosen byte.
TEST(Fault, AListingThatFillsUpInACaseReport) {
  if (under_wine()) GTEST_SKIP() << "a limit on the host process's file size is not one for Wine's";
  // Each case's table about 160 KB, its case file about 140 KB: the limit
  // stops the listing only.
  constexpr int kNodes = 3000;
  const LargeModelFiles files = large_model_files(kNodes);
  std::string listing;
  {
    Sandbox ref;
    write_large_model(ref, kNodes);
    ASSERT_EQ(run_limited(ref, {"frame.inc"}, {}).status, 0);
    listing = mask_clock(ref.read("frame.lst"));
  }
  // Where the report of case k starts, and where its table of loaded nodes does.
  auto report_of = [&](int k) { return listing.find("LOADING CASE NO.  " + std::to_string(k)); };
  auto table_of = [&](int k) { return listing.find("\r\n", listing.find("LOADING IN X", report_of(k))) + 2; };
  ASSERT_NE(report_of(4), std::string::npos);
  struct Case {
    const char* name;
    std::size_t limit;  // the listing's size limit
    int cases_new;      // case files 1..cases_new new, the others old
  };
  const Case cases[] = {
      {"in the report's first lines, case 3", report_of(3) + 5, 3},
      {"in the table, case 2 of 4", table_of(2) + 1000, 2},
      {"in the table, last case", table_of(4) + 50000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    write_large_model(sb, kNodes);
    RunLimits lim;
    lim.file_size = c.limit;
    RunResult r = run_limited(sb, {"frame.inc"}, lim);
    EXPECT_EQ(r.status, 38);
    expect_error_output(r.err, expand(sb, "zark: severe (38): error during write, unit 2, file {W:frame.lst}\r\n"
                                          "  File too large\r\n"));
    EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << r.out;
    EXPECT_EQ(mask_clock(sb.read("frame.lst")), listing.substr(0, c.limit));
    for (int k = 1; k <= 4; ++k) {
      const std::string name = std::to_string(k) + ".unf";
      EXPECT_EQ(sb.read(name), k <= c.cases_new ? files.new_case.at(name) : files.old_case.at(name)) << name;
    }
    EXPECT_EQ(sb.read("COMKOR.DAT"), files.first_comkor);
    EXPECT_EQ(sb.list(), (std::vector<std::string>{"1.unf", "2.unf", "3.unf", "4.unf", "COMKOR.DAT", "frame.inc",
                                                   "frame.lst"}));
  }
}

// A standard output whose reader has gone: the first console write fails and
// is reported like any failed write, before any file is touched.
TEST(Fault, AConsoleNobodyReadsEndsTheRunWithItsReport) {
  if (under_wine()) GTEST_SKIP() << "the host pipe reaches the program through Wine's own console handling";
  Sandbox sb;
  write_small_model(sb);
  const std::map<std::string, std::string> before = snapshot(sb);
  RunLimits lim;
  lim.stdout_reader_gone = true;
  RunResult r = run_limited(sb, {"frame.inc"}, lim);
  EXPECT_EQ(r.status, 38);
  EXPECT_EQ(r.err, "zark: severe (38): error during write, unit -1, file CONOUT$\r\n"
                   "  the console output cannot be written\r\n");
  check_left(sb, before, Left::Everything);
}

// A case file that may not be written: the run ends when it comes to it, and
// the file keeps its content. Root may write any file, so as root the
// program runs as user nobody (a copy that nobody can reach, see RunLimits).
TEST(Fault, ReadOnlyCaseFile) {
  if (under_wine()) GTEST_SKIP() << "file modes and users are the host's, not the program's";
  Sandbox sb;
  write_small_model(sb);
  const bool root = ::geteuid() == 0;
  if (root) {
    // Everything the run needs must be open to nobody.
    for (const std::string& dir : {sb.start_dir() + "/..", sb.start_dir(), sb.work_dir()}) {
      fs::permissions(dir, fs::perms::all);
    }
    for (const auto& entry : fs::directory_iterator(sb.work_dir())) {
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    }
    fs::permissions(sb.start_dir() + "/work_dir.dat", fs::perms::owner_read | fs::perms::group_read |
                                                          fs::perms::others_read);
  }
  fs::permissions(sb.work_dir() + "/1.unf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::map<std::string, std::string> before = snapshot(sb);
  RunLimits lim;
  lim.as_nobody = root;
  RunResult o = run_limited(sb, {"frame.inc"}, lim);
  EXPECT_EQ(o.status, 30) << o.err;
  expect_error_output(o.err, expand(sb, "zark: severe (30): open failure, unit 3, file {W:1.unf}\r\n"
                                        "  Permission denied\r\n"));
  check_left(sb, before, Left::NoCase);
}

// ---- runs killed at random moments ---------------------------------------------------

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// What a killed run of the large model, started from its old files and an
// empty listing, left in the listing: what one thread, writing each case
// file and then its report, would have left at some moment. Every report
// before that of the last case file made new is whole, no report after it
// has begun, and the listing ends with the reports when COMKOR.DAT is the
// final one; what is there is the whole run's listing.
void check_listing_left(const Sandbox& sb, const LargeModelFiles& files, const LargeModelLeft& left) {
  const std::string& whole = files.listing;
  const std::string now = sb.read("frame.lst");
  auto report_start = [&](int k) { return whole.find("\r\n\r\n    LOADING CASE NO.  " + std::to_string(k)); };
  const std::size_t reports_end = whole.rfind("\r\n ** K O R V A T **");
  const std::size_t first = report_start(1);
  ASSERT_TRUE(first != std::string::npos && report_start(4) != std::string::npos && reports_end > first);
  const int n = left.cases_new;
  const std::size_t at_least = left.comkor == 2 ? reports_end : n >= 1 ? report_start(n) : 0;
  const std::size_t at_most = n < 4 ? report_start(n + 1) : whole.size();
  EXPECT_GE(now.size(), at_least) << n << " case files new";
  EXPECT_LE(now.size(), at_most) << n << " case files new";
  const std::size_t same = std::min(now.size(), reports_end);
  if (same > first) {
    EXPECT_TRUE(now.compare(first, same - first, whole, first, same - first) == 0) << "not the whole run's listing";
  }
}

// Runs of a large model are killed at random moments, over and over, every
// other one starting from what the last one left. After every kill
// COMKOR.DAT is the old file, the file of the first rewrite or the final one,
// and every case file its old or its whole new content; no part-written file
// is left (check_large_model_left); the listing of a run from the old files
// holds the reports of the cases done (check_listing_left). Every fourth run
// goes to its end and must give the outputs of an undisturbed run; its
// length sets the range of the next kill times (the machine may be slower
// or faster than at the start).
// Every kill must land in the middle of a run: after it has changed a file,
// before its run-log entry. A kill that came before that or after the run's
// end (run times on a busy machine vary more than the range of kill times)
// is tried again at another moment from the old files, up to four tries per
// round in all.
//
// ZARK_KILL_ROUNDS (default 8) and ZARK_KILL_NODES (default 100000) make it
// longer: tools/kill-soak.sh.
TEST(Fault, KilledRunsLeaveWholeFiles) {
  if (under_wine()) GTEST_SKIP() << "a kill of the Wine loader does not stop the program at a known point";
  const int rounds = env_int("ZARK_KILL_ROUNDS", 8);
  const int nn = env_int("ZARK_KILL_NODES", 100000);
  using us = std::chrono::microseconds;

  const LargeModelFiles files = large_model_files(nn);
  ASSERT_FALSE(HasFailure());
  us span = files.run_time;

  Sandbox sb;
  std::mt19937_64 rng(static_cast<std::uint64_t>(env_int("ZARK_KILL_SEED", 12345)));
  int kills = 0, mid_run = 0, whole_runs = 0, comkor_states[3] = {0, 0, 0}, cases_new = 0, temporaries = 0;
  long long longest = span.count();
  int round = 0;
  bool retry = false;  // the last kill missed the middle of its run
  for (int tries = 0; round < rounds && tries < 4 * rounds; ++tries) {
    const bool to_the_end = round % 4 == 3;
    // Within the run, past the start of the process and before its last steps.
    const us at(std::uniform_int_distribution<long long>(span.count() / 10, span.count() * 9 / 10)(rng));
    SCOPED_TRACE("round " + std::to_string(round) +
                 (to_the_end ? std::string(", to the end") : ", kill after " + std::to_string(at.count()) + " us"));
    const bool from_old_files = round % 2 == 0 || retry;
    if (from_old_files) {
      write_large_model(sb, nn);  // from the old files again
    } else {
      sb.write("frame.lst", "");  // the listing only grows: it is not looked at here
    }
    sb.remove("kor32.pst");  // written at the very end of a run
    const std::map<std::string, std::string> before = snapshot(sb);
    RunLimits lim;
    if (!to_the_end) lim.kill_after = at;
    const auto t0 = std::chrono::steady_clock::now();
    RunResult o = run_limited(sb, {"frame.inc"}, lim);
    if (!o.killed) {
      EXPECT_EQ(o.status, 0) << o.err;
      ++whole_runs;
    }
    if (to_the_end) {
      span = std::chrono::duration_cast<us>(std::chrono::steady_clock::now() - t0);
      longest = std::max<long long>(longest, span.count());
      EXPECT_EQ(sb.read("COMKOR.DAT"), files.final_comkor);
    }
    kills += o.killed ? 1 : 0;
    const bool landed = o.killed && !sb.exists("kor32.pst") && snapshot(sb) != before;
    mid_run += landed ? 1 : 0;
    const LargeModelLeft left = check_large_model_left(sb, files);
    if (from_old_files) check_listing_left(sb, files, left);
    if (left.comkor >= 0) ++comkor_states[left.comkor];
    cases_new += left.cases_new;
    temporaries += left.temporaries;
    if (HasFailure()) break;
    retry = !(to_the_end || landed);
    if (!retry) ++round;
  }
  std::printf("%d runs of %d free nodes (a whole run took %lld us at most): %d killed, %d of them in the middle "
              "of the run, %d whole; COMKOR.DAT left old %d, first rewrite %d, final %d times; case files left new "
              "%d of %d times; whole new files left under their temporary name %d times\n",
              kills + whole_runs, nn, longest, kills, mid_run, whole_runs, comkor_states[0], comkor_states[1], comkor_states[2],
              cases_new, 4 * (kills + whole_runs), temporaries);
  EXPECT_EQ(round, rounds) << "the kills kept missing the middle of the run";
  EXPECT_GT(mid_run, 0);

  // What the kills left does not disturb the next run.
  sb.write("frame.lst", "");
  RunResult last = run_limited(sb, {"frame.inc"}, {});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(sb.read("COMKOR.DAT"), files.final_comkor);
  for (const auto& [name, bytes] : files.new_case) EXPECT_EQ(sb.read(name), bytes) << name;
  for (const std::string& name : sb.list()) EXPECT_EQ(name.find(".zark-tmp"), std::string::npos) << name;
}

// ---- memory ---------------------------------------------------------------------------------

// Standard input from a device without line ends: the dialogue's read takes
// it as the end of the console input once 64 MiB hold no line end, instead
// of gathering it into memory without bound.
TEST(Fault, EndlessStandardInput) {
  if (under_wine() || !fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero for the program";
  Sandbox sb;
  write_small_model(sb);
  const std::map<std::string, std::string> before = snapshot(sb);
  RunLimits lim;
  lim.stdin_device = "/dev/zero";
  RunResult o = run_limited(sb, {}, lim);
  EXPECT_EQ(o.status, 24);
  EXPECT_EQ(o.err, "zark: severe (24): end-of-file during read, unit -4, file CONIN$\r\n"
                   "  the file holds no record\r\n");
  EXPECT_EQ(o.out, kStarted + confirm_prompt("frame.inc") + "\r\n");
  check_left(sb, before, Left::Everything);
}

// NE far beyond what nei.unf holds: the run ends with the short record's
// report at once, without taking the memory that NE elements would need
// (the element arrays are filled from the file, not set beforehand).
TEST(Fault, ElementCountBeyondTheFile) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address sanitizer's own memory hides the program's";
#else
  if (under_wine()) GTEST_SKIP() << "the memory of the Wine loader is not the program's";
  Sandbox sb;
  write_small_model(sb);
  Comkor c = small_comkor();
  c.counts = "4 0 0 500000000 2 0 0";  // NI, NF, A0, S0: 2 GB each, within the memory given
  c.LGR = "500000000 0 0 0 0";
  sb.write("COMKOR.DAT", c.text());
  RunResult o = run_limited(sb, {"frame.inc"}, {});
  EXPECT_EQ(o.status, 67);
  expect_error_output(o.err, expand(sb, "zark: severe (67): input statement requires too much data, unit 3, "
                                        "file {W:nei.unf}\r\n  record 2 of the file\r\n"));
  EXPECT_LT(o.max_rss_kib, 256 * 1024) << "KiB";
#endif
}

// The load array P cannot be had under an address-space limit that the node
// arrays of COMKOR.DAT still fit in: the " ialoc=" record, the stop message,
// exit status 1, and no case file, run log or temporary file.
TEST(Fault, LoadArrayBeyondTheAddressSpace) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "an address-space limit does not work under the address sanitizer";
#else
  if (under_wine()) GTEST_SKIP() << "an address-space limit for Wine is not one for the program";
  // ICOD and VNOD take 2 x 192 MiB; P would take 192 MiB more than the limit leaves.
  const int nn = (192 << 20) / 12;
  Sandbox sb;
  Comkor c;
  c.counts = std::to_string(nn) + " 0 0 0 3 0 0";
  c.FINC = "frame.inc";
  write_model(sb, c, loading_file("1 0 0.", "10 0.001 0", crlf({"0 0 0 0", "1 1 1. 1. 1.", "END"})));
  sb.write("1.unf", "OLD CASE 1\r\n");
  RunLimits lim;
  lim.address_space = std::uint64_t{512} << 20;
  RunResult o = run_limited(sb, {"frame.inc"}, lim);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, " *ZARK: Allocation Error: P\r\n");
  const std::string ialoc = "  ialoc=          41\r\n";
  ASSERT_GE(o.out.size(), ialoc.size()) << o.out;
  EXPECT_EQ(o.out.substr(o.out.size() - ialoc.size()), ialoc);  // the last console record
  EXPECT_EQ(sb.list(), (std::vector<std::string>{"1.unf", "COMKOR.DAT", "frame.inc", "frame.lst"}));
  EXPECT_EQ(sb.read("1.unf"), "OLD CASE 1\r\n");
  // COMKOR.DAT as its first rewrite left it: whole, with the loading file's name.
  const std::vector<std::string> names = comkor_text_lines(sb.read("COMKOR.DAT"));
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[2], pad("frame.inc", 255));
  EXPECT_EQ(names[6], pad("English", 20));
#endif
}

}  // namespace
}  // namespace zark::e2e
