// The small model of the bad-input and fault tests, what a sound run of it
// leaves, and the check of what a run that failed has left.
//
// Four free nodes in a plane, three elements (the third ends at node 5, a
// support), G = -10, two cases. Before a run the working directory holds
// COMKOR.DAT in the writer's layout with FINC "frame.inc" (so that the rewrite
// before the cases gives the same bytes again), the loading file frame.inc,
// nei.unf, x0.unf, a listing with one older line and case files 1.unf and
// 2.unf of an earlier run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {

inline const std::string kOldListing = crlf({"OLD LISTING LINE"});
inline const std::string kOldCase1 = crlf({"OLD CASE 1"});
inline const std::string kOldCase2 = crlf({"OLD CASE 2"});

// COMKOR.DAT of the model, free-format: records 1 counts, 2 status, 3 and 4
// group properties, 5 global codes, 6 IR7, 7 case codes, 8 to 14 text lines.
Comkor small_comkor();

// The loading file, records 1 title, 2 global record, 3 label, 4 global
// record, 5 label, 6 to 8 case 1 (codes "0 0 1 0", group "1 2 1. 2.", END),
// 9 to 11 case 2 (codes "0 0 0 0", group "3 4 -1. 0.", END); with record i
// replaced where `changes` says (an empty text drops it), records from `end`
// on left out.
std::string small_inc(const std::map<int, std::string>& changes = {}, int end = 12);

// nei.unf (NI = 1 2 3, NF = 2 3 5) and x0.unf (A0 = 1 1 1, S0 = 1 2 3) with
// the records given: GM = (-10, -30, -50, 0).
std::string small_nei(const std::string& NI = ints({1, 2, 3}), const std::string& NF = ints({2, 3, 5}));
std::string small_x0(const std::string& A0 = floats({1, 1, 1}), const std::string& S0 = floats({1, 2, 3}));

// What a sound run of the model leaves.
struct Reference {
  std::string comkor;        // COMKOR.DAT as the first rewrite leaves it
  std::string final_comkor;  // after the run
  std::string case1, case2;
};
// Made once per test program, by two runs.
const Reference& reference();

// Writes the model's files as they stand before a run.
void write_small_model(const Sandbox& sb);

// Replaces "{W}" by the working directory as the program sees it, and
// "{W:name}" / "{S:name}" by the full path of a file in the working / start
// directory.
std::string expand(const Sandbox& sb, std::string s);

// The regular files of the working directory and their bytes.
std::map<std::string, std::string> snapshot(const Sandbox& sb);

// What a run leaves as it was.
enum class Left {
  Everything,  // ended before COMKOR.DAT is rewritten: every file of the working directory
  NoCase,      // COMKOR.DAT rewritten to the same bytes, no case file written
  Case1,       // 1.unf as the sound run writes it, 2.unf as it was
  Cases,       // both case files written, the last COMKOR.DAT write not done
  Outputs,     // every output of the sound run written, the run-log entry not
  Run,         // the run ends normally
  SoundRun,    // the run ends normally with every output of the sound run
};

// Compares the working directory with its snapshot before the run. Every
// case but Everything lets the listing grow (after its older line). Nothing
// is left beside the outputs (no temporary file). Files that are not regular
// (a directory, a link to a device) are not looked at.
void check_left(const Sandbox& sb, const std::map<std::string, std::string>& before, Left left);

// The whole error output: exactly `want` natively; under Wine only its first
// line, since the block after it may hold the system's own reason.
void expect_error_output(const std::string& err, const std::string& want);

}  // namespace zark::e2e
