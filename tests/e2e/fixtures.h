// Model files for the end-to-end tests and the fixed texts that every run
// shows: start message, banners, end lines. Expected texts are written out
// here by hand, character for character; a test composes them with its own
// hand-written parts.
#pragma once

#include <chrono>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness.h"

namespace zark::e2e {

// ---- input files -------------------------------------------------------------

// COMKOR.DAT as a test model's earlier module left it, written free-format
// (values separated by blanks, every line CR LF). Fields are the file's
// records as text, so that a test states exactly what stands in the file.
struct Comkor {
  std::string counts = "5 0 0 0 2 0 0";  // NN NRCOD NRVAL NE NDIM NC6 NC7
  std::string rows;                       // node-code and node-value rows, CR LF each
  std::string status = "0 0 0 0 0";      // IS1..IS4 NERR
  std::string PG1 = "0 0 0 0 0", PG2 = "0 0 0 0 0", PG3 = "0 0 0 0 0";
  std::string RO = "0 0 0 0 0";
  std::string PG5 = "0 0 0 0 0", PG6 = "0 0 0 0 0";
  std::string LGR = "0 0 0 0 0";
  std::string global = "5 0.5 1 1 1 0.";  // LNIT EPS KOD NCASES PRETENS G
  std::string IR7 = "0";
  std::string case_codes = "0 0 0 0 0. 0. 0";  // KTIP ICOR IM LNIP RC5 RC6 IC7
  std::string FMOD = "frame.mod", FLIST = "frame.lst", FINC = "old.inc";
  std::string UNITL = "m", UNIT2 = "s", UNITF = "kN", LANG = "English";

  std::string text() const;
};

// A loading file: a title line, the record "ncases pretens G", a label line,
// the record "lnit eps kod", a label line, then the case sections as given.
std::string loading_file(std::string_view first_record, std::string_view second_record,
                         std::string_view cases);

// A model that runs: COMKOR.DAT from `c`, the loading file frame.inc and an
// empty listing frame.lst in the sandbox's working directory.
void write_model(const Sandbox& sb, const Comkor& c, std::string_view inc);

// The seven text lines that end COMKOR.DAT (FMOD .. LANG), from the file.
std::vector<std::string> comkor_text_lines(const std::string& file);

// ---- a large model ------------------------------------------------------------------

// A model of `nn` free nodes in three directions, every fourth with a code
// row, and four cases that each load every node, with case files 1.unf to
// 4.unf of an earlier run: large enough for a kill or an interrupt to fall in
// the middle of a COMKOR.DAT or case-file write.
void write_large_model(const Sandbox& sb, int nn);

// What undisturbed runs of the large model leave, from two runs in a sandbox
// of their own: COMKOR.DAT before a run, after its first rewrite and after
// the run; each case file before and after.
struct LargeModelFiles {
  std::string old_comkor, first_comkor, final_comkor;
  std::map<std::string, std::string> old_case, new_case;
  std::string listing;  // of the whole run, from an empty one, its clock masked
  std::chrono::microseconds run_time{0};  // of the whole run
};
LargeModelFiles large_model_files(int nn);

// What a run of the large model that was stopped left in its working
// directory. Every file is checked: COMKOR.DAT and each case file hold their
// old or their whole new content, and nothing is there beside the model's
// files but, at most, a new file under its temporary name that is whole (a
// kill between the naming of a complete new file and its rename); anything
// else fails the test.
struct LargeModelLeft {
  int comkor = -1;      // 0 old, 1 first rewrite, 2 final, -1 none of these
  int cases_new = 0;    // case files with their new content
  int temporaries = 0;  // whole new files under their temporary name
};
LargeModelLeft check_large_model_left(const Sandbox& sb, const LargeModelFiles& files);

// ---- expected texts --------------------------------------------------------------

// "* ZARK started" and the empty line after it.
inline const std::string kStarted = crlf({"* ZARK started", ""});

// A banner as mask_clock() leaves it: empty line, banner line, empty line.
inline const std::string kBanner =
    crlf({"", " ** K O R V A T **            Date: DD-MM-YYYY          Time: hh:mm:ss.cc", ""});

// The loading-file confirmation with the default name `name`, up to the
// cursor behind the prompt.
inline std::string confirm_prompt(std::string_view name) {
  return " Chosen Loading_File is: \"" + std::string(name) + "\"\r\n O.K.? (Y,y,<CR>/other char) :";
}
inline const std::string kInputLoadingFile = " Input Loading_File: ";

enum class Lang { En, Ro };

// The listing's end: end banner and elapsed time.
std::string listing_end(Lang lang);
// The console's end: end banner, elapsed time, output-file line for the
// listing name `flist`, "Press any key".
std::string console_end(Lang lang, std::string_view flist = "frame.lst");

// The English common-codes report of a run with PRETENS 0, LNIT 10, EPS 0.001,
// KOD 0, G 0 (the loading_file() records "<ncases> 0 0." and "10 0.001 0"),
// UNITL "m"; `ncases_i2` is NCASES as I2 shows it.
std::string plain_common_report(std::string_view ncases_i2);

// A case load file laid out as the list-directed writer must: the four codes
// (each right-justified in 12 columns) and the first two float fields on the
// first line, then five float fields to a line. Float fields are given as
// their exact 15-character text.
std::string case_file(std::initializer_list<int> codes, const std::vector<std::string>& float_fields);

// The first lines of an English case report: two empty lines, the header
// with the case number `no` as I2 shows it, the codes title, the printing-code
// line, a "NO" geometry line and the self-weight line.
std::string case_head_en(std::string_view no,
                         std::string_view printing = "    Printing Code: Case Results  (KTIP = 0)",
                         std::string_view self_weight = "    Add self-weight to node loading: NO  (IM = 0)");
inline const std::string kTable2D = "  NODE LOADING IN X, Y DIRECTIONS (kN)";

// True when `line` holds `word` with no letter or digit right before or after.
bool has_word(const std::string& line, const std::string& word);

// List-directed float fields used often.
inline const std::string kZero = "  0.0000000E+00";

}  // namespace zark::e2e
