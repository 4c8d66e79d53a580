// Asking ZARK for its usage or version: the answer, exit status 0, and no file
// read or written; and the command lines that only look like such a request,
// which keep naming the loading file. Natively and against zark.exe under
// Wine, where "/?" asks too and lines end in CR LF.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"
#include "e2e/small_model.h"

namespace zark::e2e {
namespace {

const std::string kInc = loading_file("1 0 0.", "10 0.001 0", crlf({"0 0 0 0", "END"}));

std::string line_end() { return under_wine() ? "\r\n" : "\n"; }

std::vector<std::string> usage_words() {
  std::vector<std::string> words = {"--help", "-h"};
  if (under_wine()) words.push_back("/?");
  return words;
}

std::string expected_version_line() {
  const std::string system = under_wine() ? "Windows" : ZARK_SYSTEM_NAME;
  return "zark " ZARK_VERSION " (" + system + " " ZARK_SYSTEM_PROCESSOR ")" + line_end();
}

// The answer is the whole output, and the run's own texts are absent from it.
void check_answer(const RunResult& r, const std::string& word, const std::string& usage) {
  EXPECT_FALSE(r.timed_out) << "the program read its standard input or waited";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (word == "--version" || word == "-V") {
    EXPECT_EQ(r.out, expected_version_line());
  } else {
    EXPECT_EQ(r.out, usage);
  }
  EXPECT_EQ(r.out.find("ZARK started"), std::string::npos);
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos);
}

// Every word, with a whole model behind work_dir.dat and with no work_dir.dat
// at all. Standard input is a pipe that stays open, so a console read or a
// key wait would show as a timed-out run.
TEST(Usage, HelpAndVersionTouchNoFile) {
  // The usage text as --help gives it, checked once; every other word that
  // asks for it must give the same bytes.
  Sandbox first;
  const RunResult help = first.run(Stdin::PipeLeftOpen, {"--help"}, "", 30);
  const std::string& usage = help.out;
  EXPECT_EQ(usage.rfind("Usage: zark [LOADING_FILE]" + line_end(), 0), 0u) << usage;
  EXPECT_NE(usage.find("zark ./--help" + line_end()), std::string::npos) << usage;
  EXPECT_EQ(usage.find("/?") != std::string::npos, under_wine()) << usage;
  std::size_t lines = 0;
  for (std::size_t at = usage.find('\n'); at != std::string::npos; at = usage.find('\n', at + 1)) {
    ++lines;
    EXPECT_EQ(at > 0 && usage[at - 1] == '\r', under_wine()) << "line " << lines;
  }
  EXPECT_GT(lines, 20u);
  ASSERT_EQ(usage.back(), '\n');

  std::vector<std::string> words = usage_words();
  words.insert(words.end(), {"--version", "-V"});
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    {
      Sandbox sb;
      write_small_model(sb);
      sb.write("../start/fort.22", "an older fort.22\r\n");
      const std::map<std::string, std::string> before = snapshot(sb);
      check_answer(sb.run(Stdin::PipeLeftOpen, {word}, "", 30), word, usage);
      EXPECT_EQ(snapshot(sb), before);
      EXPECT_EQ(sb.list("../start"), (std::vector<std::string>{"fort.22", "work_dir.dat"}));
      EXPECT_EQ(sb.read("../start/fort.22"), "an older fort.22\r\n");
    }
    {
      Sandbox sb;
      sb.remove("../start/work_dir.dat");
      check_answer(sb.run(Stdin::PipeLeftOpen, {word}, "", 30), word, usage);
      EXPECT_EQ(sb.list("../start"), std::vector<std::string>{});
      EXPECT_EQ(sb.list(), std::vector<std::string>{});
    }
  }
}

// An answer nobody reads is an error, as any console output of a run is.
TEST(Usage, AnAnswerNobodyReadsEndsWithItsReport) {
  if (under_wine()) GTEST_SKIP() << "the host pipe reaches the program through Wine's own console handling";
  for (const char* word : {"--help", "--version"}) {
    SCOPED_TRACE(word);
    Sandbox sb;
    RunLimits lim;
    lim.stdout_reader_gone = true;
    RunResult r = sb.run(Stdin::Pipe, {word}, "", 30, lim);
    EXPECT_EQ(r.status, 38);
    EXPECT_EQ(r.err, "zark: severe (38): error during write, unit -1, file CONOUT$\r\n"
                     "  the console output cannot be written\r\n");
  }
}

// Command lines that look like a request but are not one keep their meaning:
// one argument names the loading file (no dialogue, the name stored in
// COMKOR.DAT as given), two or more bring the dialogue with the default name.
TEST(Usage, OtherCommandLinesKeepTheirMeaning) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* file;      // the loading file as created in the working directory
    std::string input;     // the console input
    std::string dialogue;  // console text between the start message and the banner
    std::string finc;      // FINC stored in COMKOR.DAT
  };
  const std::string ask = confirm_prompt("frame.inc");
  std::vector<Row> rows = {
      {"./--help names the file --help", {"./--help"}, "--help", "", "", "./--help"},
      {"./--version names the file --version", {"./--version"}, "--version", "", "", "./--version"},
      {"./-V names the file -V", {"./-V"}, "-V", "", "", "./-V"},
      {"upper-case --HELP is a name", {"--HELP"}, "--HELP", "", "", "--HELP"},
      {"-help is a name", {"-help"}, "-help", "", "", "-help"},
      {"lower-case -v is a name", {"-v"}, "-v", "", "", "-v"},
      {"--version=1 is a name", {"--version=1"}, "--version=1", "", "", "--version=1"},
      {"-- is a name", {"--"}, "--", "", "", "--"},
      {"--help with another word: the dialogue", {"--help", "-V"}, "frame.inc", "y\n", ask, "frame.inc"},
      {"--version with another word: the dialogue", {"--version", "frame.inc"}, "frame.inc", "\n", ask,
       "frame.inc"},
  };
  // "?" cannot stand in a Windows file name.
  if (!under_wine()) rows.push_back({"-? is a name", {"-?"}, "-?", "", "", "-?"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Sandbox sb;
    write_model(sb, Comkor{}, kInc);
    sb.write(row.file, kInc);
    RunResult r = sb.run(row.args, row.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_clock(r.out), kStarted + row.dialogue + kBanner + console_end(Lang::En));
    const std::vector<std::string> names = comkor_text_lines(sb.read("COMKOR.DAT"));
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[2], pad(row.finc, 255));
    EXPECT_TRUE(sb.exists("1.unf"));
  }
}

// "/?" asks only on Windows: elsewhere it is a loading file's name like any
// other, stored in COMKOR.DAT before the run finds no such file.
TEST(Usage, SlashQuestionMarkIsANameOutsideWindows) {
  if (under_wine()) GTEST_SKIP() << "\"/?\" asks for the usage on Windows";
  Sandbox sb;
  write_model(sb, Comkor{}, kInc);
  RunResult r = sb.run({"/?"}, "");
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(r.err.rfind("zark: severe (29): file not found, unit 1, file /?\r\n", 0), 0u) << r.err;
  const std::vector<std::string> names = comkor_text_lines(sb.read("COMKOR.DAT"));
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[2], pad("/?", 255));
}

}  // namespace
}  // namespace zark::e2e
