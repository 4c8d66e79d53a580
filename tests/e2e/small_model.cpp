/*
 * Builds the small model's input files, records what a sound run of it leaves, and checks what a
 * run leaves behind. `reference()` runs the program twice, once per test program, and caches the
 * result. The first run captures COMKOR.DAT as its first rewrite leaves it, and the second starts
 * from that text to record the final COMKOR.DAT and both case files. `write_small_model` writes
 * the inputs with the rewritten COMKOR.DAT, so a run's rewrite yields the same bytes. `check_left`
 * builds the expected directory from the pre-run snapshot plus those reference outputs.
 */
#include "e2e/small_model.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zark::e2e {

Comkor small_comkor() {
  Comkor c;
  c.counts = "4 0 0 3 2 0 0";
  c.RO = "2 0 0 0 0";
  c.LGR = "3 0 0 0 0";
  c.FINC = "frame.inc";
  return c;
}

// Records are numbered from 1 and `i` stops before `end`, so the default 12 keeps all eleven lines
// and `end` = 7 keeps records 1 to 6. A change keyed at or above `end` has no effect.
std::string small_inc(const std::map<int, std::string>& changes, int end) {
  static const std::vector<std::string> lines = {"Test model", "2 0 -10.",   "NCASES PRETENS G", "10 0.001 0",
                                                 "LNIT EPS KOD", "0 0 1 0",  "1 2 1. 2.",        "END",
                                                 "0 0 0 0",      "3 4 -1. 0.", "END"};
  std::string s;
  for (int i = 1; i < end; ++i) {
    auto c = changes.find(i);
    if (c == changes.end()) {
      s += lines[static_cast<std::size_t>(i - 1)] + "\r\n";
    } else if (!c->second.empty()) {
      s += c->second + "\r\n";
    }
  }
  return s;
}

std::string small_nei(const std::string& NI, const std::string& NF) {
  return UnfFile().record("").record(NI).record(NF).bytes();
}

std::string small_x0(const std::string& A0, const std::string& S0) {
  return UnfFile().record("").record(A0).record("").record(S0).bytes();
}

namespace {

void write_files(const Sandbox& sb, const std::string& comkor) {
  sb.write("COMKOR.DAT", comkor);
  sb.write("frame.inc", small_inc());
  sb.write("nei.unf", small_nei());
  sb.write("x0.unf", small_x0());
  sb.write("frame.lst", kOldListing);
  sb.write("1.unf", kOldCase1);
  sb.write("2.unf", kOldCase2);
}

}  // namespace

const Reference& reference() {
  // The lambda runs only on the first call, and every later call returns the same object.
  static const Reference ref = [] {
    Reference r;
    Sandbox sb;
    write_files(sb, small_comkor().text());
    // Without frame.inc the run stops with status 29 just after rewriting COMKOR.DAT, which leaves
    // that rewrite to be read.
    sb.remove("frame.inc");
    EXPECT_EQ(sb.run({"frame.inc"}, "").status, 29);  // ends right after the first rewrite
    r.comkor = sb.read("COMKOR.DAT");
    // All files are written again, including the old listing and case files, so the second run
    // starts from the state the tests create.
    write_files(sb, r.comkor);
    RunResult run = sb.run({"frame.inc"}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    r.final_comkor = sb.read("COMKOR.DAT");
    r.case1 = sb.read("1.unf");
    r.case2 = sb.read("2.unf");
    return r;
  }();
  return ref;
}

void write_small_model(const Sandbox& sb) { write_files(sb, reference().comkor); }

// Each pass rescans from the start and replaces the first brace pair. Any key other than "W" or
// "W:" loses its first two characters and names a file in the start directory, so "{S:a.inc}"
// becomes start_dir/a.inc.
std::string expand(const Sandbox& sb, std::string s) {
  for (std::size_t at; (at = s.find('{')) != std::string::npos;) {
    const std::size_t end = s.find('}', at);
    const std::string key = s.substr(at + 1, end - at - 1);
    std::string path;
    if (key == "W") {
      path = program_path(sb.work_dir());
    } else if (key.substr(0, 2) == "W:") {
      path = program_path(sb.work_dir() + "/" + key.substr(2));
    } else {
      path = program_path(sb.start_dir() + "/" + key.substr(2));
    }
    s.replace(at, end - at + 1, path);
  }
  return s;
}

std::map<std::string, std::string> snapshot(const Sandbox& sb) {
  std::map<std::string, std::string> files;
  for (const std::string& name : sb.list()) {
    if (std::filesystem::is_regular_file(sb.work_dir() + "/" + name)) files[name] = sb.read(name);
  }
  return files;
}

void check_left(const Sandbox& sb, const std::map<std::string, std::string>& before, Left left) {
  const Reference& ref = reference();
  std::map<std::string, std::string> after = snapshot(sb);
  std::map<std::string, std::string> want = before;
  switch (left) {
    case Left::Everything:
      break;
    case Left::NoCase:
    case Left::Case1:
    case Left::Cases:
    case Left::Outputs:
      // The listing must still begin with its older line, and whatever was appended after it is
      // accepted.
      if (before.count("frame.lst") != 0) {
        EXPECT_EQ(after["frame.lst"].substr(0, kOldListing.size()), kOldListing);
        want["frame.lst"] = after["frame.lst"];
      }
      // The cases build on each other: NoCase expects only the listing, Case1 adds 1.unf, Cases
      // adds 2.unf, and Outputs adds the final COMKOR.DAT.
      if (left != Left::NoCase) want["1.unf"] = ref.case1;
      if (left == Left::Cases || left == Left::Outputs) want["2.unf"] = ref.case2;
      if (left == Left::Outputs) want["COMKOR.DAT"] = ref.final_comkor;
      break;
    case Left::Run:
    case Left::SoundRun:
      // The same files and the run log; what the outputs hold is checked by the caller.
      want = after;
      // The only new file allowed is kor32.pst, so a directory of 7 files without it must hold 8
      // afterwards.
      for (const auto& entry : before) EXPECT_EQ(after.count(entry.first), 1u) << entry.first;
      EXPECT_EQ(after.count("kor32.pst"), 1u);
      EXPECT_EQ(after.size(), before.size() + (before.count("kor32.pst") ? 0 : 1));
      if (left == Left::SoundRun) {
        EXPECT_EQ(after["COMKOR.DAT"], ref.final_comkor);
        EXPECT_EQ(after["1.unf"], ref.case1);
        EXPECT_EQ(after["2.unf"], ref.case2);
      }
      break;
  }
  EXPECT_EQ(after, want);
}

void expect_error_output(const std::string& err, const std::string& want) {
  if (under_wine()) {
    EXPECT_EQ(err.substr(0, err.find("\r\n")), want.substr(0, want.find("\r\n")));
  } else {
    EXPECT_EQ(err, want);
  }
}

}  // namespace zark::e2e
