// Every text of the system that exists in two languages: the English text
// first, the Romanian one below it.
#include "loadinput/texts.h"

#include "recio/text.h"

namespace zark {

// Never defined: the build error of a case format too long for its variable
// names this function.
void case_format_longer_than_its_variable();

namespace {

// A case-report line as the system keeps it: a format held in a
// 100-character text variable. Checked when the program is built, as it
// stands in that variable.
struct CaseFormat {
  // The literal as written: its text member is what the length check measures and what is later
  // copied into the case-report variable.
  FormatText text;
  // The constructor is implicit and consteval, so each string literal passed to pick_format
  // becomes a CaseFormat at compile time. A format that is not a constant expression cannot be
  // passed at all.
  consteval CaseFormat(const char* s) : text(s) {  // NOLINT: written as literals
    // Inside a consteval evaluation, a call to a function that is not constexpr is not a constant
    // expression. A format of 101 characters or more therefore stops the build at this call, while
    // one of exactly 100 passes.
    if (text.text.size() > 100) case_format_longer_than_its_variable();
  }
};

// Parses a case-report format after it has passed through a 100-character text variable, so the
// Format is built from what that variable holds rather than from the literal directly.
Format held_in_variable(const CaseFormat& f) {
  // This is the variable the format is kept in; its view is the text the parser receives.
  const text<100> var(f.text.text);
  return Format::from_text(var.view());
}

}  // namespace

// Builds the whole set of texts for one run in a single pass: each field takes its English or
// Romanian wording through one of the two helpers, and the five case-report formats are parsed
// here, once per call.
Texts choose_texts(bool LROM) {
  // The views point into string literals, which live for the whole program, so the returned Texts
  // stays valid however long the run keeps it. Example: with LROM true, answer_yes becomes "DA".
  const auto pick = [LROM](std::string_view english, std::string_view romanian) {
    return LROM ? romanian : english;
  };
  // CaseFormat checks both literals for length at build time, but only the chosen one is parsed.
  const auto pick_format = [LROM](CaseFormat english, CaseFormat romanian) {
    return held_in_variable(LROM ? romanian : english);
  };
  // Designated initializers must follow the declaration order of Texts, so a new field has to be
  // placed where it stands in the struct. A string_view left out here would silently be empty
  // rather than an error.
  return Texts{
      // ---- the common-codes report ----
      .number_of_cases = pick("   NUMBER OF LOADING CASES = ",
                              "   NUMARUL CAZURILOR DE INCARCARE = "),
      .pretensioning = pick("   Pretensioning Analysis:",
                            "   Calcul la pretensionare:"),
      .answer_yes = pick("YES",
                         "DA"),
      .answer_no = pick("NO",
                        "NU"),
      .common_codes = pick("   COMMON CODES:",
                           "   CODURI COMUNE:"),
      .iteration_limit = pick("   Limit number of iterations: LNIT = ",
                              "   Numarul limita de iteratii: LNIT = "),
      .test_on_displacements = pick("   Test tolerance on: Displacements.  (KOD=",
                                    "   Testeaza toleranta asupra: Deplasarilor.  (KOD="),
      .test_on_right_hand_sides = pick("   Test tolerance on: Right-Hand Sides.  (KOD=",
                                       "   Testeaza toleranta asupra: Termenilor liberi.  (KOD="),
      .tolerance = pick("   Tolerance for iteration ending: EPS =",
                        "   Toleranta pentru incheierea iteratiei: EPS ="),
      .gravity_before_axis = pick("   Gravity Acceleration (",
                                  "   Acceleratia gravitatiei (proiectia "),
      .gravity_after_axis = pick(" projection): G =",
                                 "): G ="),

      // ---- the case messages ----
      .rejected_in_listing = LROM,  // English: on the console only
      .rejected_nodes = pick("  *** LOADING SPECIFICATION ERROR IN NODES K1 =",
                             "  *** EROARE IN INCARCARI LA NODURILE K1 = "),
      .group_ignored = pick("  THIS GROUP IS IGNORED.",
                            "  ACEST GRUP NU S-A CITIT."),
      .group_rule = pick("  * IT MUST THAT  0 < K1 <= K2, and K1, K2 <= NO. OF FREE NODES.",
                         "  * TREBUIE CA  0 < K1 <= K2, si K1, K2 <= NR.NODURILOR LIBERE."),
      .left_off_before = pick("  ** LOADING CASE NO. ",
                              "  ** SE ABANDONEAZA CAZUL "),
      .left_off_after = pick(" IS LEFT OFF",
                             " DE INCARCARE"),

      // ---- the case report ----
      .case_header = pick_format("(//,'    LOADING CASE NO. ', I2, /, 4X, 18(1H*)/)",
                                 "(//,'    CAZUL DE INCARCARE NR. ', I2, /, 4X, 24(1H*)/)"),
      .codes_title = pick_format("('    CASE CODES:')",
                                 "('    CODURILE CAZULUI:')"),
      .printing = pick_format("('    Printing Code:', 1x, a, '  (KTIP =',I2, ')')",
                              "('    Cod de tiparire:', 1x, a, '  (KTIP =',I2, ')')"),
      .geometry = pick_format("('    Correct Geometry:', 1x, a, '  (ICOR =', i2, ')')",
                              "('    Corecteaza geometria:', 1x, a, '  (ICOR =', i2, ')')"),
      .self_weight = pick_format("('    Add self-weight to node loading:', 1x, a,'  (IM =', i2, ')')",
                                 "('    Aduna greutatea proprie la incarcarea de nod:', 1x, a,'  (IM =', i2, ')')"),
      .printing_word = {pick("Nothing",
                             "Nimic"),
                        pick("Case Results",
                             "Rezultatele cazului"),
                        pick("Every Iteration",
                             "Fiecare iteratie")},
      .no_word = pick("NO",
                      "Nu"),
      .yes_word = pick("YES",
                       "DA "),
      .plastic_limit = pick("    Limit Number of Iterations in Plastic Domain (LNIP)= ",
                            "    Numarul limita de iteratii in domeniul plastic (LNIP)= "),
      .loaded_nodes = pick("    NUMBER OF LOADED NODES = ",
                           "    NUMARUL NODURILOR INCARCATE = "),
      .node_word = pick("NODE",
                        "NOD"),
      .directions_2d = pick("LOADING IN X, Y DIRECTIONS ",
                            "INCARCARI IN DIRECTIILE X, Y "),
      .directions_3d = pick("LOADING IN X, Y, Z DIRECTIONS ",
                            "INCARCARI IN DIRECTIILE X, Y, Z "),

      // ---- the end of the run ----
      .execution_time = pick("  * ZARK - Execution Time :",
                             "  * ZARK - Timp de executie :"),
      .output_file = pick(" * Output File (results): ",
                          " * Fisier de iesire (rezultate): "),
  };
}

}  // namespace zark
