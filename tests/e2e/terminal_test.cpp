// Runs at a terminal, as a person has them: the dialogue typed, one key at
// "Press any key", the interrupt character, a stop and resume, and signals,
// at the prompts, at the key wait and in the middle of a large run. After
// each run the terminal has the modes it had before, nothing typed is left
// in its input for the shell, the exit status says how the run ended, and
// the files are as a finished or an interrupted run leaves them.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"
#include "e2e/small_model.h"

namespace zark::e2e {
namespace {

// The exit status of a Windows program ended by Ctrl-C (STATUS_CONTROL_C_EXIT,
// 0xC000013A) as a host process sees it under Wine: its low byte.
constexpr int kWineControlCExit = 0x3A;

// One thing the person does, or waits for.
struct Step {
  enum Kind {
    WaitFor,   // `text` shows on the screen
    Prompt,    // the prompt `text` shows on the screen, and the program reads
    KeyWait,   // the key wait has taken the terminal's modes
    Type,      // keys `text` typed
    Signal,    // the signal `sig` sent to the program
    Stopped,   // the program is stopped, and the terminal has its modes back meanwhile
    Resume,    // SIGCONT, as the shell's fg sends it
  } kind;
  std::string text;
  int sig = 0;
};

Step shows(std::string text) { return {Step::WaitFor, std::move(text)}; }
Step prompt(std::string text) { return {Step::Prompt, std::move(text)}; }
Step keys(std::string typed) { return {Step::Type, std::move(typed)}; }
Step sent(int sig) { return {Step::Signal, "", sig}; }
const Step kKeyWait{Step::KeyWait, ""};
const Step kStopped{Step::Stopped, ""};
const Step kResume{Step::Resume, ""};

const std::string kConfirm = "other char) :";
// Without its trailing blank, which Wine's console shows as a cursor move.
const std::string kNamePrompt = "Input Loading_File:";
const std::string kPressAnyKey = "Press any key";

// Carries out the steps; false when one of them failed (the test has failed then).
bool act(Terminal& t, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    bool ok = true;
    switch (s.kind) {
      case Step::WaitFor: ok = t.wait_for(s.text); break;
      case Step::Prompt:
        // Natively the terminal keeps what is typed until the program reads
        // it. Wine's console takes the terminal's modes only when the program
        // starts to read, and keys typed before that are taken as a line of
        // the terminal (Enter becoming Ctrl-J).
        ok = t.wait_for(s.text) && (!under_wine() || t.wait_for_modes(false));
        break;
      case Step::KeyWait: ok = t.wait_for_modes(false); break;
      case Step::Type: t.type(s.text); break;
      case Step::Signal: t.send(s.sig); break;
      case Step::Stopped:
        ok = t.wait_stopped();
        EXPECT_TRUE(same_modes(t.modes(), t.modes_before())) << "the terminal keeps the key wait's modes while stopped";
        break;
      case Step::Resume: t.send(SIGCONT); break;
    }
    if (!ok) return false;
  }
  return true;
}

// How the run must end: an exit status, or the signal it ended by (natively;
// under Wine Ctrl-C ends it with STATUS_CONTROL_C_EXIT, and SIGTERM and
// SIGHUP end the Wine process by the signal itself).
void expect_end(const TerminalEnd& end, int status, int sig) {
  ASSERT_TRUE(end.ended);
  if (sig == SIGINT && under_wine()) {
    status = kWineControlCExit;
    sig = 0;
  }
  EXPECT_EQ(end.status, status);
  EXPECT_EQ(end.signal, sig);
}

struct AtTheTerminal {
  const char* name;
  std::vector<std::string> args;
  std::vector<Step> steps;
  int status;  // exit status, or -1 when it ends by
  int sig;     // this signal
  Left left;
  bool host_only = false;  // cannot be shown under Wine (see the test)
};

// The small model at a terminal. Two cases are the host's only: under Wine
// Ctrl-Z is the host terminal's suspend key, so that the Windows console's
// end of input (Ctrl-Z Enter) cannot be typed, and a stop is one of the Wine
// processes, which a Windows program does not see (Ctrl-D is an ordinary key
// there).
TEST(Terminal, KeysInterruptsAndSignalsAtThePromptsAndTheKeyWait) {
  const AtTheTerminal cases[] = {
      // The arrow key would recall the shell's last command; Ctrl-D would close it.
      {"the dialogue answered, an arrow key at the key wait", {},
       {prompt(kConfirm), keys("y\r"), shows(kPressAnyKey), kKeyWait, keys("\x1b[A")}, 0, 0, Left::SoundRun},
      {"a typed name, then Ctrl-D at the key wait", {},
       {prompt(kConfirm), keys("n\r"), prompt(kNamePrompt), keys("frame.inc\r"), shows(kPressAnyKey), kKeyWait,
        keys("\x04")},
       0, 0, Left::SoundRun},
      {"Ctrl-D at the confirmation", {}, {prompt(kConfirm), keys("\x04")}, 24, 0, Left::Everything, true},
      {"Ctrl-C at the confirmation", {}, {prompt(kConfirm), keys("\x03")}, -1, SIGINT, Left::Everything},
      {"Ctrl-C at the name prompt", {}, {prompt(kConfirm), keys("n\r"), prompt(kNamePrompt), keys("\x03")}, -1,
       SIGINT, Left::Everything},
      {"SIGTERM at the confirmation", {}, {prompt(kConfirm), sent(SIGTERM)}, -1, SIGTERM, Left::Everything},
      {"Ctrl-C at the key wait", {"frame.inc"}, {shows(kPressAnyKey), kKeyWait, keys("\x03")}, -1, SIGINT,
       Left::SoundRun},
      {"SIGTERM at the key wait", {"frame.inc"}, {shows(kPressAnyKey), kKeyWait, sent(SIGTERM)}, -1, SIGTERM,
       Left::SoundRun},
      {"hang-up at the key wait", {"frame.inc"}, {shows(kPressAnyKey), kKeyWait, sent(SIGHUP)}, -1, SIGHUP,
       Left::SoundRun},
      {"Ctrl-Z at the key wait, fg, then one key", {"frame.inc"},
       {shows(kPressAnyKey), kKeyWait, keys("\x1a"), kStopped, kResume, kKeyWait, keys("q")}, 0, 0,
       Left::SoundRun, true},
  };
  for (const AtTheTerminal& c : cases) {
    if (c.host_only && under_wine()) continue;
    SCOPED_TRACE(c.name);
    Sandbox sb;
    write_small_model(sb);
    const std::map<std::string, std::string> before = snapshot(sb);
    Terminal t(sb, c.args);
    if (!act(t, c.steps)) continue;
    expect_end(t.wait_end(), c.status, c.sig);
    // Wine's console is a process of its own, which gives the terminal its
    // modes back when it has seen the program end, a moment later.
    if (under_wine()) t.wait_for_modes(true);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_before())) << "the terminal's modes are not those from before";
    EXPECT_EQ(t.unread_input(), "") << "typed but not taken: it would reach the shell";
    check_left(sb, before, c.left);
    const std::size_t report = t.screen().find("zark: severe");
    if (report != std::string::npos) {
      EXPECT_EQ(t.screen()[report - 1], '\n') << "the report does not start a line:\n" << t.screen();
    }
    if (c.left == Left::Everything) {
      EXPECT_EQ(t.screen().find(kPressAnyKey), std::string::npos) << t.screen();
    }
  }
}

// Under Wine a signal other than Ctrl-C ends the Wine process as a kill
// would. The wineserver closes the dead process's files a moment after it is
// gone, and only then deletes a new file that was marked to go on close:
// wait for that, until no temporary is left or for at most 10 s (a whole one,
// left between its last step and its rename, stays).
void wait_for_wine_to_close_files(const Sandbox& sb) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto temporary_left = [&] {
    for (const std::string& name : sb.list()) {
      if (name.ends_with(".zark-tmp")) return true;
    }
    return false;
  };
  while (temporary_left() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// An interrupt in the middle of a large run, while a new COMKOR.DAT or case
// file is being written: the run ends at once, as interrupted; no temporary
// file is left, COMKOR.DAT and the case files are their old or their whole
// new content, and there is no run-log entry.
TEST(Terminal, InterruptsInTheMiddleOfALargeRun) {
  const LargeModelFiles files = large_model_files(100000);
  ASSERT_FALSE(HasFailure());
  struct Interrupt {
    const char* name;
    Step step;
    int sig;
  };
  const Interrupt interrupts[] = {
      {"Ctrl-C", keys("\x03"), SIGINT},
      {"SIGTERM", sent(SIGTERM), SIGTERM},
      {"SIGHUP", sent(SIGHUP), SIGHUP},
  };
  for (const Interrupt& i : interrupts) {
    SCOPED_TRACE(i.name);
    Sandbox sb;
    write_large_model(sb, 100000);
    Terminal t(sb, {"frame.inc"});
    if (!t.wait_for_rewrite() || !act(t, {i.step})) continue;
    expect_end(t.wait_end(), -1, i.sig);
    if (under_wine()) t.wait_for_modes(true);  // see above
    if (under_wine() && i.sig != SIGINT) wait_for_wine_to_close_files(sb);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_before()));
    EXPECT_EQ(t.screen().find(kPressAnyKey), std::string::npos) << "the run was not interrupted in its middle";
    EXPECT_FALSE(sb.exists("kor32.pst"));
    const LargeModelLeft left = check_large_model_left(sb, files);
    // Under Wine only Ctrl-C reaches the program; SIGTERM and SIGHUP end the
    // Wine process as a kill would, which may come between a whole new
    // file's last step under its temporary name and its rename (the next
    // rewrite removes it); a partial one is gone once the wineserver has
    // closed the dead process's files (waited for above).
    if (!under_wine() || i.sig == SIGINT) {
      EXPECT_EQ(left.temporaries, 0);
    }
  }
}

}  // namespace
}  // namespace zark::e2e
