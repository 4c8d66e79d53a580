// What only the Windows program shows: the system's own codes for a failed
// directory change, working directories written the ways Windows accepts
// them, and command-line words that travel through a Windows command line.
// These tests run against zark.exe under Wine (ZARK_LAUNCHER, see harness.h)
// and are skipped natively.

#include <gtest/gtest.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

const std::string kInc = loading_file("1 0 0.", "10 0.001 0", crlf({"0 0 0 0", "END"}));

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!under_wine()) GTEST_SKIP() << "needs zark.exe under Wine (ZARK_LAUNCHER)";
  }
};

// The sandbox's root as a host path: the parent of the start directory.
std::string root_of(const Sandbox& sb) { return sb.start_dir().substr(0, sb.start_dir().rfind('/')); }

// Every failed change adds the code that SetCurrentDirectoryA left in
// GetLastError to fort.22, one record each, in the order of the failures. The
// first name comes from work_dir.dat, the others are typed at the prompt.
TEST_F(Windows, FailedDirectoryChangesRecordTheSystemCode) {
  Sandbox sb;
  write_model(sb, Comkor{}, kInc);
  const std::string root = root_of(sb);
  struct Failure {
    std::string line;
    int code;
  };
  const Failure failures[] = {
      {program_path(root + "/nowhere"), 2},           // ERROR_FILE_NOT_FOUND
      {"Z:" + root + "/nowhere/deeper", 3},           // ERROR_PATH_NOT_FOUND, with forward slashes
      {program_path(sb.work_dir() + "/frame.inc"), 267},  // ERROR_DIRECTORY: a file
      {program_path(root + "/bad<name>"), 123},       // ERROR_INVALID_NAME
      {"", 123},                                      // a blank line: no name at all
  };
  std::string input, prompts, fort22;
  for (const Failure& f : failures) {
    if (&f != &failures[0]) input += f.line + "\r\n";
    prompts += " Input Working Directory:";
    std::string code = std::to_string(f.code);
    fort22 += " ierr:" + std::string(12 - code.size(), ' ') + code + "\r\n";
  }
  sb.write("../start/work_dir.dat", failures[0].line + "\r\n");
  input += program_path(sb.work_dir()) + "\r\n";

  RunResult r = sb.run({"frame.inc"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mask_clock(r.out), kStarted + prompts + kBanner + console_end(Lang::En));
  EXPECT_EQ(sb.read("../start/fort.22"), fort22);
  EXPECT_TRUE(sb.exists("1.unf"));
}

// work_dir.dat written with forward slashes, mixed or doubled separators,
// relative to the start directory, or rooted on the current drive names the
// same directory: the run reads COMKOR.DAT there, and the full path in the
// report of the missing loading file is the one Windows makes of it, with
// the drive letter and backslashes only.
TEST_F(Windows, WorkingDirectoryInTheFormsWindowsAccepts) {
  using Root = const std::string&;  // the sandbox's root as a host path
  struct Form {
    const char* name;
    std::string (*line)(Root);
  };
  const Form forms[] = {
      {"forward slashes", [](Root root) { return "Z:" + root + "/work"; }},
      {"mixed and doubled separators", [](Root root) { return "Z:" + root + "\\\\work"; }},
      {"a trailing backslash", [](Root root) { return program_path(root + "/work") + "\\"; }},
      {"dot segments", [](Root root) { return program_path(root + "/start") + "\\..\\work\\."; }},
      {"relative to the start directory", [](Root) { return std::string("..\\work"); }},
      {"rooted on the current drive", [](Root root) { return program_path(root + "/work").substr(2); }},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    Sandbox sb;
    write_model(sb, Comkor{}, kInc);
    sb.write("../start/work_dir.dat", f.line(root_of(sb)) + "\r\n");
    RunResult r = sb.run({"nosuch.inc"}, "");
    EXPECT_EQ(r.status, 29);
    EXPECT_EQ(r.err.substr(0, r.err.find("\r\n")),
              "zark: severe (29): file not found, unit 1, file " + program_path(sb.work_dir() + "/nosuch.inc"));
    EXPECT_EQ(mask_clock(r.out), kStarted + kBanner);
    EXPECT_FALSE(sb.exists("../start/fort.22"));
  }
}

// The harness passes argument words; Wine joins them into one command line
// with Windows quoting (a word with a blank in double quotes, backslashes
// before a quote doubled, a quote escaped), and the program splits it again.
// Each word must arrive whole and unchanged: it is the one argument, so there
// is no dialogue and COMKOR.DAT stores it as the loading-file name.
TEST_F(Windows, CommandLineWordArrivesWhole) {
  struct Word {
    std::string arg;
    int status;  // 0 where the file exists; otherwise the open of the loading file fails
  };
  const Word words[] = {
      {"my case.inc", 0},
      {"sub dir\\my case.inc", 0},
      {"sub dir\\", 30},  // a blank and a trailing backslash: a directory, not a file
      {"say \"hi\".inc", 29},
      {"a\\\\\"b.inc", 29},
      {"tab\there.inc", 29},
  };
  for (const Word& w : words) {
    SCOPED_TRACE(w.arg);
    Sandbox sb;
    write_model(sb, Comkor{}, kInc);
    sb.write("my case.inc", kInc);
    sb.write("sub dir/my case.inc", kInc);
    RunResult r = sb.run({w.arg}, "");
    EXPECT_EQ(r.status, w.status) << r.err;
    EXPECT_EQ(mask_clock(r.out), kStarted + kBanner + (w.status == 0 ? console_end(Lang::En) : ""));
    std::vector<std::string> names = comkor_text_lines(sb.read("COMKOR.DAT"));
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[2], pad(w.arg, 255));
  }
}

}  // namespace
}  // namespace zark::e2e
