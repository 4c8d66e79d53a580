// Runs that end early: the fatal input/output report (first line, the block
// after it, the exit status), the stops with a message, what the console shows
// up to the failure and which files are left as they were.

#include <gtest/gtest.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

const std::string kOneCase = loading_file("1 0 0.", "10 0.001 0", crlf({"0 0 0 0", "END"}));
const std::string kOldListing = crlf({"OLD LISTING LINE"});

enum class Dir { Start, Work, Console };

void nothing(const Sandbox&) {}

// One run that ends early. An input/output error gives its message, unit and
// file (`status` is its number); a stop (status 1) gives instead the words its
// one line must hold, "{COMKOR}" standing for the full path of COMKOR.DAT.
struct FailureCase {
  const char* name;
  void (*setup)(const Sandbox&) = nothing;  // changes the default model
  std::vector<std::string> args = {};       // none: the dialogue asks
  std::string input = {};                   // the console's input
  int status;
  const char* message = nullptr;            // the error's message; nullptr for a stop
  int unit = 0;
  Dir dir = Dir::Work;                      // where the file lies
  const char* file = nullptr;
  std::vector<std::string> stop_words = {};
  std::string console = {};                 // masked console output
  void (*check)(const Sandbox&) = nothing;  // what must be left
};

// The model before each failure: one case, a listing with an older line.
void write_default(const Sandbox& sb) {
  write_model(sb, Comkor{}, kOneCase);
  sb.write("frame.lst", kOldListing);
}

std::string finc_stored(const Sandbox& sb) {
  std::vector<std::string> names = comkor_text_lines(sb.read("COMKOR.DAT"));
  return names.size() == 7 ? names[2] : "";
}

void comkor_untouched(const Sandbox& sb) {
  EXPECT_EQ(sb.read("COMKOR.DAT"), Comkor{}.text());
  EXPECT_EQ(sb.read("frame.lst"), kOldListing);
}

TEST(Failure, ReportStatusAndFilesLeft) {
  const std::string dialogue = confirm_prompt("frame.inc");
  const FailureCase cases[] = {
      {.name = "work_dir.dat missing",
       .setup = [](const Sandbox& sb) { sb.remove("../start/work_dir.dat"); },
       .args = {"frame.inc"},
       .status = 29, .message = "file not found", .unit = 1, .dir = Dir::Start, .file = "work_dir.dat",
       .console = kStarted,
       .check = comkor_untouched},
      {.name = "work_dir.dat empty",
       .setup = [](const Sandbox& sb) { sb.write("../start/work_dir.dat", ""); },
       .args = {"frame.inc"},
       .status = 24, .message = "end-of-file during read", .unit = 1, .dir = Dir::Start, .file = "work_dir.dat",
       .console = kStarted,
       .check = comkor_untouched},
      {.name = "COMKOR.DAT missing",
       .setup = [](const Sandbox& sb) { sb.remove("COMKOR.DAT"); },
       .args = {"frame.inc"},
       .status = 29, .message = "file not found", .unit = 1, .file = "COMKOR.DAT",
       .console = kStarted,
       .check =
           [](const Sandbox& sb) {
             EXPECT_FALSE(sb.exists("COMKOR.DAT"));
             EXPECT_EQ(sb.read("frame.lst"), kOldListing);
           }},
      // The prompt whose answer never came is ended, so that the report
      // (on the error output) starts on a line of its own on the screen.
      {.name = "console input ends at the confirmation",
       .args = {},
       .input = "",
       .status = 24, .message = "end-of-file during read", .unit = -4, .dir = Dir::Console, .file = "CONIN$",
       .console = kStarted + dialogue + "\r\n",
       .check = comkor_untouched},
      {.name = "console input ends at the name prompt",
       .args = {},
       .input = "n\n",
       .status = 24, .message = "end-of-file during read", .unit = -4, .dir = Dir::Console, .file = "CONIN$",
       .console = kStarted + dialogue + kInputLoadingFile + "\r\n",
       .check = comkor_untouched},
      // An answered prompt is ended by the answer's line end: a failure
      // right after it adds none.
      {.name = "COMKOR.DAT cannot be rewritten after the answer",
       .setup = [](const Sandbox& sb) { sb.make_dir("COMKOR.DAT.zark-tmp"); },
       .args = {},
       .input = "y\n",
       .status = 30, .message = "open failure", .unit = 1, .file = "COMKOR.DAT",
       .console = kStarted + dialogue,
       .check = comkor_untouched},
      {.name = "console input ends at the directory prompt",
       .setup =
           [](const Sandbox& sb) {
             sb.write("../start/work_dir.dat", program_path(sb.start_dir() + "/../nowhere"));
           },
       .args = {"frame.inc"},
       .status = 24, .message = "end-of-file during read", .unit = -4, .dir = Dir::Console, .file = "CONIN$",
       .console = kStarted + " Input Working Directory:\r\n",
       .check =
           [](const Sandbox& sb) {
             comkor_untouched(sb);
             EXPECT_EQ(sb.read("../start/fort.22").substr(0, 6), " ierr:");
           }},
      // COMKOR.DAT already holds the new name; nothing has reached the listing.
      {.name = "loading file missing",
       .args = {"nosuch.inc"},
       .status = 29, .message = "file not found", .unit = 1, .file = "nosuch.inc",
       .console = kStarted + kBanner,
       .check =
           [](const Sandbox& sb) {
             EXPECT_EQ(finc_stored(sb), pad("nosuch.inc", 255));
             EXPECT_EQ(sb.read("frame.lst"), kOldListing);
           }},
      {.name = "listing missing",
       .setup = [](const Sandbox& sb) { sb.remove("frame.lst"); },
       .args = {},
       .input = "y\n",
       .status = 29, .message = "file not found", .unit = 2, .file = "frame.lst",
       .console = kStarted + dialogue + kBanner,
       .check =
           [](const Sandbox& sb) {
             EXPECT_EQ(finc_stored(sb), pad("frame.inc", 255));
             EXPECT_FALSE(sb.exists("frame.lst"));  // never created
           }},
      {.name = "nei.unf missing when G is not 0",
       .setup =
           [](const Sandbox& sb) {
             sb.write("frame.inc", loading_file("1 0 -9.81", "10 0.001 0", crlf({"0 0 1 0", "END"})));
           },
       .args = {"frame.inc"},
       .status = 29, .message = "file not found", .unit = 3, .file = "nei.unf",
       .console = kStarted + kBanner,
       .check =
           [](const Sandbox& sb) {
             EXPECT_EQ(mask_clock(sb.read("frame.lst")),
                       kOldListing + kBanner + plain_common_report(" 1") +
                           crlf({"", "   Gravity Acceleration (Y projection): G = -9.81  (m/sec2)"}));
             EXPECT_FALSE(sb.exists("1.unf"));
           }},
      {.name = "nei.unf with two records",
       .setup =
           [](const Sandbox& sb) {
             Comkor c;
             c.counts = "5 0 0 1 2 0 0";
             c.RO = "1 0 0 0 0";
             c.LGR = "1 0 0 0 0";
             write_model(sb, c, loading_file("1 0 -9.81", "10 0.001 0", crlf({"0 0 1 0", "END"})));
             sb.write("nei.unf", UnfFile().record("").record(ints({1})).bytes());
           },
       .args = {"frame.inc"},
       .status = 24, .message = "end-of-file during read", .unit = 3, .file = "nei.unf",
       .console = kStarted + kBanner,
       .check = [](const Sandbox& sb) { EXPECT_FALSE(sb.exists("1.unf")); }},
      // The last case's groups are read to the end of the file: no case file,
      // no report, no end banner, no run-log entry; case 1 stays done.
      {.name = "last case without an end record",
       .setup =
           [](const Sandbox& sb) {
             sb.write("frame.inc",
                      loading_file("2 0 0.", "10 0.001 0", crlf({"0 0 0 0", "END", "0 0 0 0", "1 2 1. 1."})));
           },
       .args = {"frame.inc"},
       .status = 24, .message = "end-of-file during read", .unit = 1, .file = "frame.inc",
       .console = kStarted + kBanner,
       .check =
           [](const Sandbox& sb) {
             EXPECT_TRUE(sb.exists("1.unf"));
             EXPECT_FALSE(sb.exists("2.unf"));
             EXPECT_FALSE(sb.exists("kor32.pst"));
             std::string listing = sb.read("frame.lst");
             EXPECT_NE(listing.find("LOADING CASE NO.  1"), std::string::npos);
             EXPECT_EQ(listing.find("LOADING CASE NO.  2"), std::string::npos);
             EXPECT_EQ(listing.find("Execution Time"), std::string::npos);
           }},
      // A case file that cannot be opened; no temporary file is left over.
      {.name = "case file cannot be written",
       .setup = [](const Sandbox& sb) { sb.make_dir("1.unf"); },
       .args = {"frame.inc"},
       .status = 30, .message = "open failure", .unit = 3, .file = "1.unf",
       .console = kStarted + kBanner,
       .check =
           [](const Sandbox& sb) {
             EXPECT_EQ(sb.list(), (std::vector<std::string>{"1.unf", "COMKOR.DAT", "frame.inc", "frame.lst"}));
           }},
      // Refusals of COMKOR.DAT: a stop naming the file, the record and the value.
      {.name = "COMKOR.DAT code row of a node above NN",
       .setup =
           [](const Sandbox& sb) {
             Comkor c;
             c.counts = "5 1 0 0 2 0 0";
             c.rows = crlf({"6 1 1"});
             sb.write("COMKOR.DAT", c.text());
           },
       .args = {"frame.inc"},
       .status = 1, .stop_words = {"{COMKOR}", "record 2", "6"},
       .console = kStarted},
      {.name = "COMKOR.DAT value row of node 0",
       .setup =
           [](const Sandbox& sb) {
             Comkor c;
             c.counts = "5 1 1 0 2 0 0";
             c.rows = crlf({"2 1 1", "0 1.5 1.5"});
             sb.write("COMKOR.DAT", c.text());
           },
       .args = {"frame.inc"},
       .status = 1, .stop_words = {"{COMKOR}", "record 3", "0"},
       .console = kStarted},
      {.name = "COMKOR.DAT with NDIM 4",
       .setup =
           [](const Sandbox& sb) {
             Comkor c;
             c.counts = "5 0 0 0 4 0 0";
             sb.write("COMKOR.DAT", c.text());
           },
       .args = {"frame.inc"},
       .status = 1, .stop_words = {"{COMKOR}", "NDIM", "4"},
       .console = kStarted},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    write_default(sb);
    c.setup(sb);
    RunResult r = sb.run(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(mask_clock(r.out), c.console);
    std::size_t eol = r.err.find("\r\n");
    ASSERT_NE(eol, std::string::npos) << r.err;
    std::string first = r.err.substr(0, eol);
    if (c.message != nullptr) {
      std::string path = c.dir == Dir::Console ? std::string(c.file)
                         : program_path((c.dir == Dir::Start ? sb.start_dir() : sb.work_dir()) + "/" + c.file);
      EXPECT_EQ(first, "zark: severe (" + std::to_string(c.status) + "): " + c.message + ", unit " +
                           std::to_string(c.unit) + ", file " + path);
      // A short block follows: where it failed, or the system's reason.
      EXPECT_GT(r.err.size(), eol + 2);
      EXPECT_EQ(r.err.substr(r.err.size() - 2), "\r\n");
    } else {
      EXPECT_EQ(r.err.size(), eol + 2) << "a stop writes one line";
      EXPECT_EQ(first.substr(0, 7), " *ZARK:");
      for (const std::string& w : c.stop_words) {
        std::string word = w == "{COMKOR}" ? program_path(sb.work_dir() + "/COMKOR.DAT") : w;
        EXPECT_TRUE(has_word(first, word)) << "'" << word << "' in: " << first;
      }
    }
    c.check(sb);
  }
}

// A value that is not a number where the global section wants one: the block
// after the report line shows the record's number, the column and its text.
TEST(Failure, ConversionErrorShowsTheRecord) {
  Sandbox sb;
  write_model(sb, Comkor{}, loading_file("1 x 0.", "10 0.001 0", crlf({"0 0 0 0", "END"})));
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 64);
  std::size_t eol = r.err.find("\r\n");
  ASSERT_NE(eol, std::string::npos);
  EXPECT_EQ(r.err.substr(0, eol), "zark: severe (64): input conversion error, unit 1, file " +
                                      program_path(sb.work_dir() + "/frame.inc"));
  std::string block = r.err.substr(eol + 2);
  EXPECT_TRUE(has_word(block, "record 2")) << block;
  EXPECT_TRUE(has_word(block, "column 3")) << block;
  EXPECT_NE(block.find("1 x 0."), std::string::npos) << block;
  EXPECT_EQ(mask_clock(sb.read("frame.lst")), kBanner);
}

}  // namespace
}  // namespace zark::e2e
