// Where the model lies (work_dir.dat and the directory prompt) and which
// loading file the run uses (command line or console dialogue).
#include <string>

#include "recio/recio.h"
#include "run/run.h"

namespace zark {

void set_working_directory() {
  // The start directory's full name; a root ("/", "C:\\") already ends in
  // the separator.
  std::string path = platform::current_directory();
  if (path.empty() || path.back() != platform::path_separator()) path += platform::path_separator();
  path += "work_dir.dat";
  text<255> WDIR;
  open_unit(1, path, {Status::Old});
  read_line_A(1, WDIR);
  close_unit(1);
  static const Format kPrompt("(A, $)");
  int code = 0;
  while (!platform::change_directory(std::string(WDIR.view()), code)) {
    // Each failure adds its code to fort.22 in the start directory.
    list_write(22, {"ierr:", std::int32_t{code}});
    write_formatted(kConsoleOut, kPrompt, {" Input Working Directory:"});
    read_line_A(kConsoleIn, WDIR);
  }
}

text<255> default_loading_file(const text<255>& FMOD) {
  std::string_view name = FMOD.view();
  std::size_t dot = name.find('.');
  // Without a "." the name before it is empty.
  std::string stem = dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
  return text<255>(stem + ".inc");
}

void choose_loading_file(Model& m, const std::vector<std::string>& words) {
  if (words.size() == 2) {
    m.FINC.assign(words[1]);
    return;
  }
  m.FINC = default_loading_file(m.FMOD);
  static const Format kChosen("(A, A, A, A)");
  static const Format kPrompt("(A, $)");
  write_formatted(kConsoleOut, kChosen, {" Chosen Loading_File is: ", "\"", m.FINC.trimmed(), "\""});
  write_formatted(kConsoleOut, kPrompt, {" O.K.? (Y,y,<CR>/other char) :"});
  text<1> ANS;
  read_line_A(kConsoleIn, ANS);
  if (ANS[0] == 'Y' || ANS[0] == 'y' || ANS[0] == ' ') return;
  write_formatted(kConsoleOut, kPrompt, {" Input Loading_File: "});
  read_line_A(kConsoleIn, m.FINC);
}

}  // namespace zark
