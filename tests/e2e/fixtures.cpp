#include "e2e/fixtures.h"

#include <gtest/gtest.h>

#include <cctype>

namespace zark::e2e {

std::string Comkor::text() const {
  return crlf({counts}) + rows +
         crlf({status, PG1 + " " + PG2 + " " + PG3, RO + " " + PG5 + " " + PG6 + " " + LGR, global, IR7,
               case_codes, FMOD, FLIST, FINC, UNITL, UNIT2, UNITF, LANG});
}

std::string loading_file(std::string_view first_record, std::string_view second_record,
                         std::string_view cases) {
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
    at = end + 2;
  }
  if (lines.size() < 7) {
    ADD_FAILURE() << "COMKOR.DAT has fewer than 7 lines";
    return {};
  }
  return std::vector<std::string>(lines.end() - 7, lines.end());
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
    s += std::string(12 - v.size(), ' ') + v;
  }
  std::size_t on_line = 2;  // the first line takes two floats after the codes
  std::size_t count = 0;
  for (const std::string& f : float_fields) {
    EXPECT_EQ(f.size(), 15u) << "float field '" << f << "'";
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
