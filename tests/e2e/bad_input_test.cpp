// Bad input files, one table per file the program reads: work_dir.dat,
// COMKOR.DAT, the loading file, nei.unf and x0.unf. Each row gives the exit
// status, the whole error output (the report line and the block after it that
// says where, or a stop's one line) and which files the run leaves as they
// were. Rows whose input means what a sound file means must give the sound
// run's outputs byte for byte. The model is the small one of small_model.h.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"
#include "e2e/small_model.h"

namespace zark::e2e {
namespace {

const std::string kDirectory = "<a directory>";
const std::string kMissing = "<no file>";
const std::string kEndless = "<a file without end>";

struct BadInput {
  const char* name;
  // The file's content ("{W}" as in expand()), or one of the three above.
  std::string bytes;
  int status;
  std::string err;  // the whole error output, as in expand()
  Left left;
  void (*check)(const Sandbox&, const Reference&) = nullptr;  // anything more to check
};

// Runs every row of `table` with the file `file` (relative to the working
// directory) replaced by the row's bytes.
void run_table(const std::string& file, const std::vector<BadInput>& table) {
  for (const BadInput& row : table) {
    SCOPED_TRACE(file + ": " + row.name);
    Sandbox sb;
    write_small_model(sb);
    if (row.bytes == kDirectory) {
      sb.remove(file);
      sb.make_dir(file);
    } else if (row.bytes == kMissing) {
      sb.remove(file);
    } else if (row.bytes == kEndless) {
      // A host device behind a link is nothing a Windows program can open.
      if (under_wine()) continue;
      sb.remove(file);
      std::filesystem::create_symlink("/dev/zero", sb.work_dir() + "/" + file);
    } else {
      sb.write(file, expand(sb, row.bytes));
    }
    const std::map<std::string, std::string> before = snapshot(sb);
    RunResult r = sb.run({"frame.inc"}, "");
    EXPECT_EQ(r.status, row.status);
    expect_error_output(r.err, expand(sb, row.err));
    check_left(sb, before, row.left);
    if (row.check != nullptr) row.check(sb, reference());
  }
}

// The record of a failed directory change in fort.22, in the start directory,
// with the platform's code: POSIX's natively, Windows' under Wine.
void expect_fort22(const Sandbox& sb, int posix, int windows) {
  const std::string code = std::to_string(under_wine() ? windows : posix);
  EXPECT_EQ(sb.read("../start/fort.22"), " ierr:" + std::string(12 - code.size(), ' ') + code + "\r\n");
}
void fort22_no_such_entry(const Sandbox& sb, const Reference&) {
  expect_fort22(sb, 2, 2);  // ENOENT, ERROR_FILE_NOT_FOUND
}
void fort22_invalid_name(const Sandbox& sb, const Reference&) {
  expect_fort22(sb, 2, 123);  // ENOENT, ERROR_INVALID_NAME
}
void fort22_not_a_directory(const Sandbox& sb, const Reference&) {
  expect_fort22(sb, 20, 267);  // ENOTDIR, ERROR_DIRECTORY
}

TEST(BadInput, WorkDirDat) {
  // A name that is no directory is asked for again; the console input has ended.
  const std::string asked =
      "zark: severe (24): end-of-file during read, unit -4, file CONIN$\r\n  the file holds no record\r\n";
  run_table("../start/work_dir.dat",
            {
                {"a directory in its place", kDirectory, 30,
                 "zark: severe (30): open failure, unit 1, file {S:work_dir.dat}\r\n  Is a directory\r\n",
                 Left::Everything},
                {"binary garbage", std::string("\0\x01\x1b[2J\xff\r\n", 8), 24, asked, Left::Everything,
                 fort22_invalid_name},
                {"a blank line", "\r\n", 24, asked, Left::Everything, fort22_invalid_name},
                {"a file's name", "{W:COMKOR.DAT}\r\n", 24, asked, Left::Everything, fort22_not_a_directory},
                {"a name cut at 255 characters", "{W}/" + std::string(300, 'a') + "\r\n", 24, asked,
                 Left::Everything, fort22_no_such_entry},
                {"blanks beyond 255 characters", "{W}" + std::string(300, ' ') + "\r\n", 0, "", Left::SoundRun},
                {"no line end", "{W}", 0, "", Left::SoundRun},
                {"LF alone as the line end", "{W}\n", 0, "", Left::SoundRun},
            });
}

// COMKOR.DAT of the model with one change.
template <typename Change>
std::string comkor_with(Change change) {
  Comkor c = small_comkor();
  change(c);
  return c.text();
}

TEST(BadInput, ComkorDat) {
  const std::string sound = small_comkor().text();
  std::string mixed = sound;  // every other line end a bare LF
  for (std::size_t at = 0, n = 0; (at = mixed.find("\r\n", at)) != std::string::npos; ++n) {
    if (n % 2 == 0) mixed.erase(at, 1);
    at += 1;
  }
  const std::string eof = "zark: severe (24): end-of-file during read, unit 1, file {W:COMKOR.DAT}\r\n";
  const std::string conversion = "zark: severe (64): input conversion error, unit 1, file {W:COMKOR.DAT}\r\n";
  run_table(
      "COMKOR.DAT",
      {
          {"empty", "", 24, eof + "  the file holds no record\r\n", Left::Everything},
          {"the counts record alone", "4 0 0 3 2 0 0\r\n", 24, eof + "  the file ends after record 1\r\n",
           Left::Everything},
          {"the language line missing", sound.substr(0, sound.size() - 9), 24,
           eof + "  the file ends after record 13\r\n", Left::Everything},
          // The group properties read on into the next records until a value
          // does not fit its item: the global codes' "0." for the first LGR entry.
          {"a record cut short", comkor_with([](Comkor& c) { c.PG6 = c.LGR = ""; }), 64,
           conversion + "  record 5, column 13: 5 0.5 1 1 1 0.\r\n", Left::Everything},
          {"a word in a node-code row", comkor_with([](Comkor& c) {
             c.counts = "4 1 0 3 2 0 0";
             c.rows = crlf({"2 1 x"});
           }),
           64, conversion + "  record 2, column 5: 2 1 x\r\n", Left::Everything},
          {"a count beyond 32 bits", comkor_with([](Comkor& c) { c.counts = "4 0 0 99999999999 2 0 0"; }), 64,
           conversion + "  record 1, column 7: 4 0 0 99999999999 2 0 0\r\n", Left::Everything},
          {"a value beyond float32", comkor_with([](Comkor& c) {
             c.counts = "4 0 1 3 2 0 0";
             c.rows = crlf({"1 1e39 0"});
           }),
           64, conversion + "  record 2, column 3: 1 1e39 0\r\n", Left::Everything},
          {"binary garbage", std::string("\0\xff\x1b[2J\x01garbage\r\n", 15), 64,
           conversion + std::string("  record 1, column 1: ?\xff?[2J?garbage\r\n"), Left::Everything},
          // 51 GB of node arrays, far beyond the memory the run is given.
          {"NN of 2147483647 in three directions",
           comkor_with([](Comkor& c) { c.counts = "2147483647 0 0 3 3 0 0"; }), 41,
           "zark: severe (41): insufficient virtual memory\r\n"
           "  while reading unit 1, file {W:COMKOR.DAT}: 2147483647 x 3 node entries\r\n",
           Left::Everything},
          // The status record is taken for a row: its node number 0 is refused.
          {"a row count far beyond the rows", comkor_with([](Comkor& c) { c.counts = "4 2147483647 0 3 2 0 0"; }),
           1, " *ZARK: {W:COMKOR.DAT}, record 2: node number 0 is outside 1..4\r\n", Left::Everything},
          {"a directory in its place", kDirectory, 30,
           "zark: severe (30): open failure, unit 1, file {W:COMKOR.DAT}\r\n  Is a directory\r\n",
           Left::Everything},
          {"NDIM above 3", comkor_with([](Comkor& c) { c.counts = "4 0 0 3\r\n4 0 0"; }), 1,
           " *ZARK: {W:COMKOR.DAT}, record 2: NDIM = 4 is more than 3 directions\r\n", Left::Everything},
          // Counts of rows that are negative read no row; the counts written are those of the rows.
          {"negative row counts", comkor_with([](Comkor& c) { c.counts = "4 -3 -1 3 2 0 0"; }), 0, "",
           Left::SoundRun},
          // No free node: every load group is refused and both cases are left off.
          {"NN negative", comkor_with([](Comkor& c) { c.counts = "-4 0 0 3 2 0 0"; }), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference&) {
             EXPECT_EQ(sb.read("1.unf"), kOldCase1);
             EXPECT_EQ(sb.read("2.unf"), kOldCase2);
           }},
          // No direction: the case files hold the codes alone.
          {"NDIM negative", comkor_with([](Comkor& c) { c.counts = "4 0 0 3 -1 0 0"; }), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference&) {
             EXPECT_EQ(sb.read("1.unf"), crlf({"           0           0           1           0"}));
           }},
          // Carried through as they are, and written so that they read back.
          {"NaN and infinities", comkor_with([](Comkor& c) {
             c.counts = "4 0 1 3 2 0 0";
             c.rows = crlf({"1 nan -inf"});
             c.global = "5 Inf 1 1 1 NaN";
           }),
           0, "", Left::Run,
           [](const Sandbox& sb, const Reference& ref) {
             std::string file = sb.read("COMKOR.DAT");
             EXPECT_NE(file.find("\r\n           1            NaN      -Infinity\r\n"), std::string::npos) << file;
             EXPECT_EQ(sb.read("1.unf"), ref.case1);
           }},
          {"a counts record longer than the unit's buffer",
           comkor_with([](Comkor& c) { c.counts += std::string(3 << 20, ' '); }), 0, "", Left::SoundRun},
          {"a text line longer than its 255 characters",
           comkor_with([](Comkor& c) { c.FMOD += std::string(300, ' ') + "dropped"; }), 0, "", Left::SoundRun},
          {"no line end after the last line", sound.substr(0, sound.size() - 2), 0, "", Left::SoundRun},
          {"CR LF and LF mixed", mixed, 0, "", Left::SoundRun},
      });
}

TEST(BadInput, LoadingFile) {
  std::string mixed = small_inc();
  for (std::size_t at = 0, n = 0; (at = mixed.find("\r\n", at)) != std::string::npos; ++n) {
    if (n % 2 == 1) mixed.erase(at, 1);
    at += 1;
  }
  const std::string eof = "zark: severe (24): end-of-file during read, unit 1, file {W:frame.inc}\r\n";
  const std::string conversion = "zark: severe (64): input conversion error, unit 1, file {W:frame.inc}\r\n";
  run_table(
      "frame.inc",
      {
          {"empty", "", 24, eof + "  the file holds no record\r\n", Left::NoCase},
          {"comment lines alone", crlf({"// one", "// two"}), 24, eof + "  the file ends after record 2\r\n",
           Left::NoCase},
          {"the global section alone", small_inc({}, 6), 24, eof + "  the file ends after record 5\r\n", Left::NoCase},
          {"the last END missing", small_inc({}, 11), 24, eof + "  the file ends after record 10\r\n", Left::Case1},
          {"a word in the codes record", small_inc({{9, "0 x 0 0"}}), 64, conversion + "  record 9, column 3: 0 x 0 0\r\n",
           Left::Case1},
          {"a value beyond float32 in the global record", small_inc({{2, "2 0 1e39"}}), 64,
           conversion + "  record 2, column 5: 2 0 1e39\r\n", Left::NoCase},
          {"binary garbage", std::string("\x7f" "ELF\x02\x01\r\n\x89PNG\x1a\r\n"), 64,
           conversion + "  record 2, column 1: \x89PNG?\r\n", Left::NoCase},
          {"NCASES far beyond the cases", small_inc({{2, "2147483647 0 -10."}}), 24,
           eof + "  the file ends after record 11\r\n", Left::Cases},
          {"a directory in its place", kDirectory, 30,
           "zark: severe (30): open failure, unit 1, file {W:frame.inc}\r\n  Is a directory\r\n", Left::NoCase},
          {"a file without end", kEndless, 39,
           "zark: severe (39): error during read, unit 1, file {W:frame.inc}\r\n"
           "  record 1 is too long: no line end within 67108864 bytes\r\n",
           Left::NoCase},
          // A group that cannot be read ends the groups: case 2 holds no load
          // and its END is never read.
          {"a word in a load group", small_inc({{10, "3 x -1. 0."}}), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference& ref) {
             EXPECT_EQ(sb.read("1.unf"), ref.case1);
             EXPECT_EQ(sb.read("2.unf"), case_file({0, 0, 0, 0}, std::vector<std::string>(8, kZero)));
           }},
          {"NCASES negative", small_inc({{2, "-1 0 -10."}}), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference&) {
             EXPECT_EQ(sb.read("1.unf"), kOldCase1);
             EXPECT_EQ(sb.read("2.unf"), kOldCase2);
           }},
          // Refused groups leave case 1 off; case 2 is written.
          {"node numbers out of range",
           small_inc({{7, "-2147483648 2147483647 1. 2.\r\n2147483647 0 1. 2."}}),
           0, "", Left::Run,
           [](const Sandbox& sb, const Reference& ref) {
             EXPECT_EQ(sb.read("1.unf"), kOldCase1);
             EXPECT_EQ(sb.read("2.unf"), ref.case2);
             const std::string listing = sb.read("frame.lst");
             EXPECT_NE(listing.find("LOADING CASE NO. 1 IS LEFT OFF"), std::string::npos);
           }},
          {"NaN and infinities as loads", small_inc({{7, "1 2 nan -inf"}}), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference&) {
             EXPECT_EQ(sb.read("1.unf"), case_file({0, 0, 1, 0}, {"            NaN", "      -Infinity",
                                                                  "            NaN", "      -Infinity", kZero,
                                                                  "  -50.00000    ", kZero, kZero}));
           }},
          {"G NaN", small_inc({{2, "2 0 nan"}}), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference&) {
             EXPECT_EQ(sb.read("1.unf"), case_file({0, 0, 1, 0}, {"   1.000000    ", "            NaN",
                                                                  "   1.000000    ", "            NaN", kZero,
                                                                  "            NaN", kZero, kZero}));
           }},
          {"lines longer than the unit's buffer and the title's 80 columns",
           small_inc({{1, std::string(300, 'T')}, {7, "1 2 1. 2." + std::string(3 << 20, ' ')}}), 0, "", Left::SoundRun},
          {"a load group with more values than directions", small_inc({{7, "1 2 1. 2. 3. 4."}}), 0, "", Left::SoundRun},
          {"no line end after the last END", small_inc().substr(0, small_inc().size() - 2), 0, "", Left::SoundRun},
          {"CR LF and LF mixed", mixed, 0, "", Left::SoundRun},
      });
}

// Records of nei.unf: 1 passed over, 2 NI, 3 NF.
TEST(BadInput, NeiUnf) {
  const std::string sound = small_nei();
  std::string tail_unlike_head = sound;
  tail_unlike_head[8 + 4 + 12] = 8;  // record 2: 12 data bytes, tail 8
  const std::string eof = "zark: severe (24): end-of-file during read, unit 3, file {W:nei.unf}\r\n";
  run_table(
      "nei.unf",
      {
          {"empty", "", 24, eof + "  record 1 of the file\r\n", Left::NoCase},
          {"cut inside record 2", sound.substr(0, 20), 24, eof + "  record 2 of the file\r\n", Left::NoCase},
          {"record 2 shorter than NE", small_nei(ints({1, 2})), 67,
           "zark: severe (67): input statement requires too much data, unit 3, file {W:nei.unf}\r\n"
           "  record 2 of the file\r\n",
           Left::NoCase},
          {"a tail unlike its head", tail_unlike_head, 39,
           "zark: severe (39): error during read, unit 3, file {W:nei.unf}\r\n  record 2 of the file\r\n",
           Left::NoCase},
          {"a head length of -2^31", ints({-2147483647 - 1}) + sound, 24, eof + "  record 1 of the file\r\n",
           Left::NoCase},
          {"a head length of 2^31-1", ints({2147483647}) + sound, 24, eof + "  record 1 of the file\r\n",
           Left::NoCase},
          {"binary garbage", std::string("\xde\xad\xbe\xef\x01\x02\x03", 7), 24, eof + "  record 1 of the file\r\n",
           Left::NoCase},
          {"a directory in its place", kDirectory, 30,
           "zark: severe (30): open failure, unit 3, file {W:nei.unf}\r\n  Is a directory\r\n", Left::NoCase},
          {"an end node of -2^31", small_nei(ints({1, 2, 3}), ints({2, -2147483647 - 1, 5})), 1,
           " *ZARK: {W:nei.unf}, record 3: element 2 has the end node -2147483648, below 1\r\n", Left::NoCase},
          // Any end node above NN is a support, the largest too.
          {"an end node of 2^31-1", small_nei(ints({1, 2, 3}), ints({2, 3, 2147483647})), 0, "", Left::SoundRun},
          {"records longer than NE", small_nei(ints({1, 2, 3, 4}), ints({2, 3, 5, 1})), 0, "", Left::SoundRun},
      });
}

// Records of x0.unf: 1 passed over, 2 A0, 3 passed over, 4 S0.
TEST(BadInput, X0Unf) {
  run_table(
      "x0.unf",
      {
          {"missing", kMissing, 29,
           "zark: severe (29): file not found, unit 3, file {W:x0.unf}\r\n  No such file or directory\r\n",
           Left::NoCase},
          {"three records", UnfFile().record("").record(floats({1, 1, 1})).record("").bytes(), 24,
           "zark: severe (24): end-of-file during read, unit 3, file {W:x0.unf}\r\n  record 4 of the file\r\n",
           Left::NoCase},
          {"record 4 shorter than NE", small_x0(floats({1, 1, 1}), floats({1, 2})), 67,
           "zark: severe (67): input statement requires too much data, unit 3, file {W:x0.unf}\r\n"
           "  record 4 of the file\r\n",
           Left::NoCase},
          {"a directory in its place", kDirectory, 30,
           "zark: severe (30): open failure, unit 3, file {W:x0.unf}\r\n  Is a directory\r\n", Left::NoCase},
          // The NaN reaches both end nodes of element 1.
          {"a NaN area", small_x0(floats({__builtin_nanf(""), 1, 1})), 0, "", Left::Run,
           [](const Sandbox& sb, const Reference&) {
             EXPECT_EQ(sb.read("1.unf"), case_file({0, 0, 1, 0}, {"   1.000000    ", "            NaN",
                                                                  "   1.000000    ", "            NaN", kZero,
                                                                  "  -50.00000    ", kZero, kZero}));
           }},
      });
}

}  // namespace
}  // namespace zark::e2e
