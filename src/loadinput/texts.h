// The system's texts in the run's language. Every line of the reports and
// every case message exists in English and in Romanian; the model's language
// (LROM) chooses one set for the whole run, and the run hands it to every
// operation that writes one of them. The start message, the console dialogue,
// the stop messages, the banner and "Press any key" have one wording only and
// stay with the code that writes them.
//
// texts.cpp holds each English text with its Romanian one beside it.
#pragma once

#include <array>
#include <string_view>

#include "recio/format.h"

namespace zark {

struct Texts {
  // ---- the common-codes report (written in this order) ----
  std::string_view number_of_cases;  // then NCASES
  std::string_view pretensioning;    // then one blank and the answer
  std::string_view answer_yes, answer_no;
  std::string_view common_codes;
  std::string_view iteration_limit;  // then LNIT
  std::string_view test_on_displacements, test_on_right_hand_sides;  // KOD = 0, KOD not 0; then KOD
  std::string_view tolerance;        // then the EPS text and its unit
  std::string_view gravity_before_axis, gravity_after_axis;  // around the axis letter; then the G text

  // ---- the case messages ----
  // Rejected groups are reported in the listing too (before the console).
  bool rejected_in_listing;
  std::string_view rejected_nodes;   // then K1, ", K2 = " and K2
  std::string_view group_ignored;
  std::string_view group_rule;
  std::string_view left_off_before, left_off_after;  // around ICASE

  // ---- the case report ----
  // Its first five lines are text formats, each held in a 100-character text
  // variable and parsed once, when the texts are chosen.
  Format case_header;  // ICASE
  Format codes_title;
  Format printing;     // printing word, KTIP
  Format geometry;     // no or yes word, ICOR
  Format self_weight;  // no or yes word, IM
  std::array<std::string_view, 3> printing_word;  // KTIP < 0, = 0, > 0
  std::string_view no_word, yes_word;  // written at full length: "DA " keeps its blank
  std::string_view plastic_limit;      // then LNIP
  std::string_view loaded_nodes;       // then NLNOD
  std::string_view node_word;
  std::string_view directions_2d, directions_3d;  // then the force unit

  // ---- the end of the run ----
  std::string_view execution_time;  // then the elapsed time
  std::string_view output_file;     // then FLIST
};

// The Romanian texts when LROM is true, else the English ones.
Texts choose_texts(bool LROM);

}  // namespace zark
