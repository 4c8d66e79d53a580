// The start of a run: the loading-file dialogue (or its absence with one
// argument), the name stored in COMKOR.DAT, and the working-directory prompt
// with its fort.22 records.

#include <gtest/gtest.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

const std::string kInc = loading_file("1 0 0.", "10 0.001 0", crlf({"0 0 0 0", "END"}));

// A model whose loading file exists under several names.
void write_dialogue_model(const Sandbox& sb, const std::string& fmod) {
  Comkor c;
  c.FMOD = fmod;
  write_model(sb, c, kInc);
  sb.write("alt.inc", kInc);
  sb.write("my case.inc", kInc);
}

struct DialogueCase {
  const char* name;
  const char* fmod;
  std::vector<std::string> args;
  std::string input;     // the whole console input
  std::string dialogue;  // console text between the start message and the start banner
  std::string finc;      // the loading-file name that COMKOR.DAT must hold, as stored
};

TEST(Dialogue, AnswersArgumentsAndStoredName) {
  const std::string ask = confirm_prompt("frame.inc");
  const DialogueCase cases[] = {
      {"Y keeps the default", "frame.mod", {}, "Y\n", ask, "frame.inc"},
      {"y (line ended by CR LF) keeps it", "frame.mod", {}, "y\r\n", ask, "frame.inc"},
      {"an empty line keeps it", "frame.mod", {}, "\n", ask, "frame.inc"},
      {"a line beginning with a blank keeps it", "frame.mod", {}, " no\n", ask, "frame.inc"},
      {"yes in full keeps it", "frame.mod", {}, "yes\n", ask, "frame.inc"},
      {"no asks for the name", "frame.mod", {}, "no\nalt.inc\n", ask + kInputLoadingFile, "alt.inc"},
      {"a typed name keeps its leading blanks", "frame.mod", {}, "N\n   alt.inc\n", ask + kInputLoadingFile,
       "   alt.inc"},
      {"two arguments are ignored", "frame.mod", {"alt.inc", "other.inc"}, "y\n", ask, "frame.inc"},
      {"one argument: no dialogue", "frame.mod", {"alt.inc"}, "", "", "alt.inc"},
      {"one argument holding a blank", "frame.mod", {"my case.inc"}, "", "", "my case.inc"},
      {"the first dot of FMOD counts", "C:\\models\\bridge.2024\\frame.mod", {}, "n\nframe.inc\n",
       confirm_prompt("C:\\models\\bridge.inc") + kInputLoadingFile, "frame.inc"},
      {"FMOD without a dot", "frame", {}, "x\nframe.inc\n", confirm_prompt(".inc") + kInputLoadingFile,
       "frame.inc"},
  };
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    write_dialogue_model(sb, c.fmod);
    RunResult r = sb.run(c.args, c.input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The start banner's empty first line ends the prompt's line.
    EXPECT_EQ(mask_clock(r.out), kStarted + c.dialogue + kBanner + console_end(Lang::En));
    std::vector<std::string> names = comkor_text_lines(sb.read("COMKOR.DAT"));
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], pad(c.fmod, 255));
    EXPECT_EQ(names[2], pad(c.finc, 255));
    EXPECT_EQ(sb.read("1.unf"), case_file({0, 0, 0, 0}, std::vector<std::string>(10, kZero)));
  }
}

// work_dir.dat names a directory that is not there: each failed change adds
// "ierr:" and the code to fort.22 in the start directory (an older fort.22
// is cut), the prompt asks again, and a valid directory lets the run go on.
// work_dir.dat keeps its line.
TEST(WorkingDirectory, RetryUntilAValidDirectoryIsTyped) {
  Sandbox sb;
  write_model(sb, Comkor{}, kInc);
  const std::string missing = program_path(sb.start_dir() + "/../nowhere");
  const std::string work_dir_dat = missing + "\r\n";
  sb.write("../start/work_dir.dat", work_dir_dat);
  sb.write("../start/fort.22", crlf({"an older fort.22, longer than the new one", "line 2", "line 3"}));
  const std::string input = program_path(sb.start_dir() + "/../also-missing") + "\n" +
                            program_path(sb.work_dir()) + "\n";
  RunResult r = sb.run({"frame.inc"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Nothing is echoed: the second prompt continues the first one's line.
  EXPECT_EQ(mask_clock(r.out), kStarted + " Input Working Directory: Input Working Directory:" + kBanner +
                                   console_end(Lang::En));
  EXPECT_EQ(sb.read("../start/work_dir.dat"), work_dir_dat);
  EXPECT_TRUE(sb.exists("1.unf"));

  // Two records: " ierr:" and the platform's code right-justified in 12.
  const std::string fort22 = sb.read("../start/fort.22");
  ASSERT_EQ(fort22.size(), 2 * (6 + 12 + 2)) << fort22;
  for (std::size_t at : {std::size_t{0}, std::size_t{20}}) {
    std::string rec = fort22.substr(at, 20);
    EXPECT_EQ(rec.substr(0, 6), " ierr:");
    EXPECT_EQ(rec.substr(18), "\r\n");
    std::string code = rec.substr(6, 12);
    std::size_t first = code.find_first_not_of(' ');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(code.substr(first).find_first_not_of("0123456789"), std::string::npos) << rec;
    EXPECT_EQ(code, "           2");  // ENOENT; ERROR_FILE_NOT_FOUND on Windows
  }
}

// A line padded with blanks to 255 characters names the same directory.
TEST(WorkingDirectory, PaddedLineNamesTheDirectory) {
  Sandbox sb;
  write_model(sb, Comkor{}, kInc);
  sb.write("../start/work_dir.dat", pad(program_path(sb.work_dir()), 255) + "\r\n");
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(mask_clock(r.out), kStarted + kBanner + console_end(Lang::En));
  EXPECT_FALSE(sb.exists("../start/fort.22"));
}

}  // namespace
}  // namespace zark::e2e
