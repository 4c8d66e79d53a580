// The usage text, the manual page and the README tell a user the same things:
// the exit statuses (and these are the statuses the program has), the files,
// the command line and the loading file's example. Each text is written by
// hand for its reader; this test is what keeps them one truth.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "recio/error.h"
#include "run/run.h"

namespace zark {
namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string& readme() {
  static const std::string text = read_text(ZARK_SOURCE_DIR "/README.md");
  return text;
}

// The manual page as installed: its version and date filled in by the build.
const std::string& man_page() {
  static const std::string text = read_text(ZARK_MAN_PAGE);
  return text;
}

// The part of `text` from the line `heading` to the next line that begins
// with `next` (or to the end); empty when there is no such heading.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
  std::size_t at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no section " << heading;
    return "";
  }
  at += heading.size() + 2;
  const std::size_t end = text.find("\n" + next, at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
std::string readme_section(const std::string& name) { return section(readme(), "## " + name, "## "); }
std::string man_section(const std::string& name) { return section(man_page(), ".SH " + name, ".SH "); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of a roff source as they print: "\-" is a minus, "\e" a
// backslash, "\&" nothing, and "\(dq" a double quote.
std::string unroff(std::string text) {
  const std::pair<std::string_view, std::string_view> escapes[] = {
      {"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}, {"\\(dq", "\""}};
  for (const auto& [from, to] : escapes) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// Statuses listed at the start of `line`, as "24, 29, 30": {24, 29, 30}.
std::set<int> leading_statuses(std::string_view line) {
  std::set<int> codes;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = at;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == at) break;
    codes.insert(std::stoi(std::string(line.substr(at, end - at))));
    if (line.substr(end, 2) != ", ") break;
    at = end + 2;
  }
  return codes;
}

TEST(Usage, ExitStatusesAgreeWithTheProgramsStatuses) {
  // 0 and 1, every error number of the record layer, and 128 for "128+N",
  // a run ended by the signal N.
  const std::set<int> program = {0,          1,           kErrEof,        kErrNotFound,     kErrOpen,
                                 kErrWrite,  kErrRead,    kErrNoMemory,   kErrListSyntax,   kErrFormatSyntax,
                                 kErrConversion, kErrOverflow, kErrTooMuchData, kErrFormatValue, 128};

  // README: the first column of the table's rows.
  std::set<int> in_readme;
  for (const std::string& line : lines_of(readme_section("Exit statuses"))) {
    if (line.rfind("| ", 0) == 0) in_readme.merge(leading_statuses(std::string_view(line).substr(2)));
  }
  // Manual page: the tag lines after .TP, as ".B 0" or ".B \"24, 29\"".
  std::set<int> in_man;
  const std::vector<std::string> man = lines_of(man_section("\"EXIT STATUS\""));
  for (std::size_t i = 0; i + 1 < man.size(); ++i) {
    if (man[i] != ".TP") continue;
    std::string_view tag = man[i + 1];
    ASSERT_EQ(tag.rfind(".B ", 0), 0u) << tag;
    tag.remove_prefix(3);
    if (!tag.empty() && tag.front() == '"') tag.remove_prefix(1);
    in_man.merge(leading_statuses(tag));
  }
  // Usage text: the indented lines under "Exit status" that begin with a number.
  std::set<int> in_usage;
  const std::string usage = usage_text();
  const std::size_t from = usage.find("\nExit status\n");
  ASSERT_NE(from, std::string::npos) << usage;
  for (const std::string& line : lines_of(usage.substr(from + 13, usage.find("\n\n", from + 13) - from - 13))) {
    if (line.rfind("  ", 0) == 0) in_usage.merge(leading_statuses(std::string_view(line).substr(2)));
  }

  EXPECT_EQ(in_readme, program);
  EXPECT_EQ(in_man, program);
  EXPECT_EQ(in_usage, program);
}

// Every file of the README's table is in the manual page's FILES, and every
// one that is a file name (not a field such as FLIST) in the usage text.
TEST(Usage, FilesAgreeWithTheReadme) {
  const std::string man = unroff(man_section("FILES"));
  const std::string usage = usage_text();
  std::size_t files = 0;
  for (const std::string& line : lines_of(readme_section("What ZARK reads and writes"))) {
    if (line.rfind("| ", 0) != 0) continue;
    const std::string first_cell = line.substr(2, line.find(" |", 2) - 2);
    for (std::size_t at = first_cell.find('`'); at != std::string::npos; at = first_cell.find('`', at + 1)) {
      const std::size_t end = first_cell.find('`', at + 1);
      ASSERT_NE(end, std::string::npos) << line;
      std::string name = first_cell.substr(at + 1, end - at - 1);
      at = end;
      if (name.front() == '*') name.erase(0, 1);  // *.inc: the extension
      SCOPED_TRACE(name);
      ++files;
      EXPECT_NE(man.find(name), std::string::npos);
      if (name.find('.') != std::string::npos) {
        EXPECT_NE(usage.find(name), std::string::npos);
      }
    }
  }
  EXPECT_GE(files, 9u);
}

// The manual page's example loading file is the README's, without the
// README's notes after "<-".
TEST(Usage, LoadingFileExampleAgreesWithTheReadme) {
  std::vector<std::string> from_readme;
  const std::string readme_part = readme_section("The loading file");
  const std::size_t block = readme_part.find("```text\n");
  ASSERT_NE(block, std::string::npos);
  for (const std::string& line : lines_of(readme_part.substr(block + 8))) {
    if (line == "```") break;
    std::string text = line.substr(0, line.find("<-"));
    text.erase(text.find_last_not_of(' ') + 1);
    from_readme.push_back(text);
  }

  std::vector<std::string> from_man;
  const std::string man_part = man_section("\"LOADING FILE\"");
  const std::size_t ex = man_part.find("\n.EX\n");
  ASSERT_NE(ex, std::string::npos);
  for (const std::string& line : lines_of(man_part.substr(ex + 5))) {
    if (line == ".EE") break;
    from_man.push_back(unroff(line));
  }

  EXPECT_GT(from_readme.size(), 10u);
  EXPECT_EQ(from_man, from_readme);
}

// The command line: both texts name every word that asks, and how a loading
// file of such a name is reached.
TEST(Usage, CommandLineAgreesWithTheManualPage) {
  const std::string synopsis = unroff(man_section("SYNOPSIS"));
  const std::string options = unroff(man_section("OPTIONS"));
  const std::string usage = usage_text();
  for (const char* word : {"--help", "-h", "--version", "-V"}) {
    SCOPED_TRACE(word);
    EXPECT_NE(synopsis.find(word), std::string::npos);
    EXPECT_NE(options.find(word), std::string::npos);
    EXPECT_NE(usage.find(word), std::string::npos);
  }
  EXPECT_NE(options.find("zark ./--help"), std::string::npos);
  EXPECT_NE(usage.find("zark ./--help"), std::string::npos);
  EXPECT_NE(man_page().find("\"zark " ZARK_VERSION "\""), std::string::npos) << "the version in .TH";
  EXPECT_EQ(version_line().rfind("zark " ZARK_VERSION " (", 0), 0u) << version_line();
}

// The usage text fits a console of 80 columns.
TEST(Usage, UsageTextFitsEightyColumns) {
  for (const std::string& line : lines_of(usage_text())) EXPECT_LT(line.size(), 80u) << line;
}

}  // namespace
}  // namespace zark
