// The usage text and the version line. They are answered before the run
// begins, from the command line alone: asking ZARK what it is must not read
// work_dir.dat, store the word in COMKOR.DAT as a loading file, or wait for a
// key.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "recio/recio.h"
#include "run/run.h"

// Set by the build: the project's version and the system and processor the
// program is built for.
#ifndef ZARK_VERSION
#error "ZARK_VERSION must be defined by the build"
#endif
#ifndef ZARK_BUILT_FOR
#error "ZARK_BUILT_FOR must be defined by the build"
#endif

namespace zark {
namespace {

enum class Asked { Nothing, Usage, Version };

bool asks_for_usage(const std::string& word) {
  const std::string_view native = platform::native_help_word();
  return word == "--help" || word == "-h" || (!native.empty() && word == native);
}

bool asks_for_version(const std::string& word) { return word == "--version" || word == "-V"; }

// Only a command line of exactly one argument asks; with two or more words
// after the program's name they keep their usual meaning (the dialogue).
Asked asked_for(const std::vector<std::string>& words) {
  if (words.size() != 2) return Asked::Nothing;
  if (asks_for_usage(words[1])) return Asked::Usage;
  if (asks_for_version(words[1])) return Asked::Version;
  return Asked::Nothing;
}

// `text` with every "\n" turned into the platform's line end.
std::string with_native_line_ends(std::string_view text) {
  const std::string_view end = platform::native_line_end();
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') {
      out += end;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string version_line() { return std::string("zark ") + ZARK_VERSION + " (" + ZARK_BUILT_FOR + ")\n"; }

std::string usage_text() {
  std::string help_words = "--help | -h";
  if (!platform::native_help_word().empty()) help_words += " | " + std::string(platform::native_help_word());
  return "Usage: zark [LOADING_FILE]\n"
         "       zark " + help_words + "\n"
         "       zark --version | -V\n"
         "\n"
         "ZARK prepares the nodal loads of a KORVAT structural model, loading case by\n"
         "loading case. It reads work_dir.dat in the directory it is started from: one\n"
         "line naming the model's working directory, where all other files lie.\n"
         "\n"
         "Reads   COMKOR.DAT: the model's common data\n"
         "        the loading file (.inc): the global codes and the loading cases\n"
         "        nei.unf, x0.unf: element topology and geometry, when the gravity\n"
         "        acceleration G is not 0\n"
         "Writes  1.unf, 2.unf, ...: the nodal loads of each accepted case\n"
         "        the listing file named in COMKOR.DAT: the report, appended\n"
         "        COMKOR.DAT: rewritten with the run's codes and loading file\n"
         "        kor32.pst: the run log, one line appended\n"
         "        fort.22 in the start directory: a line per failed change into\n"
         "        the working directory\n"
         "\n"
         "With LOADING_FILE there is no dialogue. Without it, ZARK proposes the model\n"
         "file's name with .inc and asks at the console. A loading file named like one\n"
         "of the words above is given with its directory: zark ./--help\n"
         "At the end ZARK waits for a key when its input is a terminal. Asked for its\n"
         "usage or version, it reads and writes no file.\n"
         "\n"
         "Exit status\n"
         "  0       normal end\n"
         "  1       stopped with a message: memory could not be had, or the model\n"
         "          was refused\n"
         "  128+N   interrupted by the signal N (130 for Ctrl-C); 0xC000013A on Windows\n"
         "  24, 29, 30, 38, 39, 41, 59, 62, 64, 66, 67, 68\n"
         "          an input/output error, reported on the error output\n"
         "\n"
         "The manual page zark(1) and the README describe the files and the loading\n"
         "file's format.\n";
}

bool answer_usage_or_version(const std::vector<std::string>& words) {
  const Asked asked = asked_for(words);
  if (asked == Asked::Nothing) return false;
  const std::string text = with_native_line_ends(asked == Asked::Usage ? usage_text() : version_line());
  // Through the console unit, so that an output nobody reads is reported as
  // the run reports it (error 38), not taken for success.
  output_bytes(kConsoleOut, text.data(), text.size());
  flush_console();
  return true;
}

}  // namespace zark
