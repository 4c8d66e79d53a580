/*
 * Builds the input files for the end-to-end tests and checks what a run leaves behind.
 * write_large_model writes a model of any size. large_model_files runs that model twice in its own
 * sandbox to record the file contents of undisturbed runs. check_large_model_left compares a
 * stopped run's directory against those contents. The remaining functions compose expected listing
 * and console text, or lay out a case file.
 */
#include "e2e/fixtures.h"

#include <gtest/gtest.h>

#include <cctype>

namespace zark::e2e {

std::string Comkor::text() const {
  // The counts line comes first and rows follows unchanged, so each row must already end in CR LF.
  // PG1–PG3 share one line, and RO, PG5, PG6 and LGR share another.
  return crlf({counts}) + rows +
         crlf({status, PG1 + " " + PG2 + " " + PG3, RO + " " + PG5 + " " + PG6 + " " + LGR, global, IR7,
               case_codes, FMOD, FLIST, FINC, UNITL, UNIT2, UNITF, LANG});
}

std::string loading_file(std::string_view first_record, std::string_view second_record,
                         std::string_view cases) {
  // The cases text is appended as given, so it must carry its own CR LF endings.
  return crlf({"Test model", first_record, "NCASES PRETENS G", second_record, "LNIT EPS KOD"}) +
         std::string(cases);
}

void write_model(const Sandbox& sb, const Comkor& c, std::string_view inc) {
  sb.write("COMKOR.DAT", c.text());
  sb.write("frame.inc", inc);
  sb.write("frame.lst", "");
}

std::vector<std::string> comkor_text_lines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(at, end - at));
    // Skips the CR LF. When the text ends in CR LF, at lands exactly on size(), so no empty last
    // line is added.
    at = end + 2;
  }
  if (lines.size() < 7) {
    ADD_FAILURE() << "COMKOR.DAT has fewer than 7 lines";
    return {};
  }
  // Keeps only the last seven lines, whatever number of rows comes before them.
  return std::vector<std::string>(lines.end() - 7, lines.end());
}

void write_large_model(const Sandbox& sb, int nn) {
  Comkor c;
  // For example, nn = 10 gives "10 3 0 0 3 0 0": three code rows, for nodes 1, 5 and 9.
  c.counts = std::to_string(nn) + " " + std::to_string((nn + 3) / 4) + " 0 0 3 0 0";
  std::string rows;
  rows.reserve(static_cast<std::size_t>(nn) * 4);
  for (int k = 1; k <= nn; k += 4) rows += std::to_string(k) + " 1 0 1\r\n";
  c.rows = rows;
  c.FINC = "frame.inc";
  sb.write("COMKOR.DAT", c.text());
  std::string cases;
  for (int k = 1; k <= 4; ++k) {
    // For k = 2, this produces the record "1 10 2. -2.5 0.25" when nn = 10, so each case's loads
    // differ.
    cases += crlf({"0 0 0 0", "1 " + std::to_string(nn) + " " + std::to_string(k) + ". -" + std::to_string(k) +
                                   ".5 0.25",
                   "END"});
  }
  sb.write("frame.inc", loading_file("4 0 0.", "10 0.001 0", cases));
  sb.write("frame.lst", "");
  // Each old case file gets its own text, so check_large_model_left can tell old content from new.
  for (int k = 1; k <= 4; ++k) sb.write(std::to_string(k) + ".unf", "OLD CASE " + std::to_string(k) + "\r\n");
}

LargeModelFiles large_model_files(int nn) {
  LargeModelFiles f;
  Sandbox ref;
  write_large_model(ref, nn);
  f.old_comkor = ref.read("COMKOR.DAT");
  for (int k = 1; k <= 4; ++k) f.old_case[std::to_string(k) + ".unf"] = ref.read(std::to_string(k) + ".unf");
  ref.remove("frame.inc");
  EXPECT_EQ(ref.run(Stdin::NullDevice, {"frame.inc"}, "").status, 29);  // ends right after the first rewrite
  f.first_comkor = ref.read("COMKOR.DAT");
  // Restores frame.inc and the old COMKOR.DAT and case files, so the timed run starts from the
  // same state as the first.
  write_large_model(ref, nn);
  const auto t0 = std::chrono::steady_clock::now();
  RunResult whole = ref.run(Stdin::NullDevice, {"frame.inc"}, "");
  f.run_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_EQ(whole.status, 0) << whole.err;
  f.final_comkor = ref.read("COMKOR.DAT");
  f.listing = mask_clock(ref.read("frame.lst"));
  // new_case takes its keys from old_case, so both maps hold the same four names.
  // check_large_model_left relies on this when it calls old_case.at(name).
  for (const auto& entry : f.old_case) f.new_case[entry.first] = ref.read(entry.first);
  return f;
}

LargeModelLeft check_large_model_left(const Sandbox& sb, const LargeModelFiles& files) {
  LargeModelLeft left;
  const std::string comkor = sb.read("COMKOR.DAT");
  const std::string* states[] = {&files.old_comkor, &files.first_comkor, &files.final_comkor};
  // If no state matches, comkor stays -1. If two states are equal, the later index wins.
  for (int i = 0; i < 3; ++i) {
    if (comkor == *states[i]) left.comkor = i;
  }
  EXPECT_NE(left.comkor, -1) << "COMKOR.DAT is neither old nor whole (" << comkor.size() << " bytes)";
  for (const auto& [name, bytes] : files.new_case) {
    const std::string now = sb.read(name);
    EXPECT_TRUE(now == bytes || now == files.old_case.at(name))
        << name << " is neither old nor whole (" << now.size() << " bytes)";
    left.cases_new += now == bytes ? 1 : 0;
  }
  const std::string tmp = ".zark-tmp";
  // Any file other than the model's own is accepted only under the name target + ".zark-tmp". Any
  // other name gets an empty target and fails. A temporary COMKOR.DAT must hold the first or final
  // content, never the old.
  for (const std::string& name : sb.list()) {
    if (name == "COMKOR.DAT" || name == "frame.inc" || name == "frame.lst" || name == "kor32.pst" ||
        files.new_case.count(name) != 0) {
      continue;
    }
    const std::string target = name.size() > tmp.size() && name.substr(name.size() - tmp.size()) == tmp
                                   ? name.substr(0, name.size() - tmp.size())
                                   : "";
    const std::string bytes = target.empty() ? "" : sb.read(name);
    const bool whole = target == "COMKOR.DAT" ? bytes == files.first_comkor || bytes == files.final_comkor
                       : files.new_case.count(target) != 0 && bytes == files.new_case.at(target);
    EXPECT_TRUE(whole) << "left over: " << name << " (" << bytes.size() << " bytes)";
    left.temporaries += whole ? 1 : 0;
  }
  return left;
}

std::string listing_end(Lang lang) {
  return kBanner +
         crlf({lang == Lang::En ? "  * ZARK - Execution Time :      #.##" : "  * ZARK - Timp de executie :      #.##"});
}

std::string console_end(Lang lang, std::string_view flist) {
  std::string out_line = lang == Lang::En ? " * Output File (results): " : " * Fisier de iesire (rezultate): ";
  return listing_end(lang) + crlf({"", out_line + pad(flist, 255), "", "Press any key"});
}

std::string plain_common_report(std::string_view ncases_i2) {
  return crlf({"", "", "   NUMBER OF LOADING CASES = " + std::string(ncases_i2),
               "   Pretensioning Analysis: NO", "", "   COMMON CODES:", "",
               "   Limit number of iterations: LNIT = 10", "   Test tolerance on: Displacements.  (KOD= 0)",
               "   Tolerance for iteration ending: EPS = 1.E-03  (m)"});
}

std::string case_head_en(std::string_view no, std::string_view printing, std::string_view self_weight) {
  return crlf({"", "", "    LOADING CASE NO. " + std::string(no), "    ******************", "", "    CASE CODES:",
               printing, "    Correct Geometry: NO  (ICOR = 0)", self_weight});
}

bool has_word(const std::string& line, const std::string& word) {
  auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // The search restarts one past each hit, so later and overlapping hits are also checked. For
  // example, "NO" inside "NODE" is rejected because 'D' follows it.
  for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    bool before = at > 0 && alnum(line[at - 1]);
    bool after = at + word.size() < line.size() && alnum(line[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

std::string case_file(std::initializer_list<int> codes, const std::vector<std::string>& float_fields) {
  std::string s;
  for (int c : codes) {
    std::string v = std::to_string(c);
    // Right-justifies each code in 12 columns, so 7 becomes eleven blanks then "7".
    s += std::string(12 - v.size(), ' ') + v;
  }
  std::size_t on_line = 2;  // the first line takes two floats after the codes
  std::size_t count = 0;
  for (const std::string& f : float_fields) {
    EXPECT_EQ(f.size(), 15u) << "float field '" << f << "'";
    // With seven fields, two go on the first line and five on the second. An eighth field starts a
    // third line. The result always ends in CR LF.
    if (count == on_line) {
      s += "\r\n";
      on_line = 5;
      count = 0;
    }
    s += f;
    ++count;
  }
  return s + "\r\n";
}

}  // namespace zark::e2e
