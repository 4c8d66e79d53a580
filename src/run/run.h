// The run: the program's one thread of control, from "* ZARK started" to
// "Press any key". The driver owns the model record and calls every other
// operation at its fixed step; fatal conditions come back to it as RunError,
// and it alone decides the exit status.
#pragma once

#include <string>
#include <vector>

#include "loadinput/texts.h"
#include "model/model.h"
#include "platform/platform.h"

namespace zark {

// Runs ZARK with the command line; returns the process exit status: 0 after a
// normal end, the error number after an input/output error, 1 after a stop.
int run_zark(int argc, char** argv);

// ---- usage and version ---------------------------------------------------------

// With the program's name and one word after it that asks for the usage
// (--help, -h, and the platform's own, /? on Windows) or for the version
// (--version, -V), writes the usage text or the version line to the console
// and returns true: the run does not take place, and no file is read or
// written. Any other command line returns false and writes nothing; a loading
// file named like one of those words is given as ./--help.
bool answer_usage_or_version(const std::vector<std::string>& words);

// The two texts, each line ending in "\n" (the console gets the platform's
// line ends):
//   version_line() -> "zark 1.0.0 (Linux x86_64)\n"
//   usage_text()   -> "Usage: zark [LOADING_FILE]\n ..."
std::string version_line();
std::string usage_text();

// ---- working directory and loading file -------------------------------------

// Reads work_dir.dat in the start directory and makes the directory it names
// current, asking at the console (and recording the failure code in fort.22)
// while that fails.
void set_working_directory();

// The default loading-file name: FMOD up to its first ".", then ".inc".
text<255> default_loading_file(const text<255>& FMOD);

// Settles FINC: the one command-line argument, or the default name confirmed
// or replaced at the console.
void choose_loading_file(Model& m, const std::vector<std::string>& words);

// ---- banners, timing, run log ------------------------------------------------

struct RunClock {
  platform::LocalTime start;
  float TSTART = 0;  // time of day at the start, in seconds
};

// Time of day in seconds, computed in float32 step by step.
float seconds_of_day(const platform::LocalTime& t);

// Seconds from TSTART to the time of day `end`, in float32; a run that
// passed midnight gets its true duration (a day is added to a negative
// difference).
float elapsed_time(float TSTART, const platform::LocalTime& end);

// The banner line with its empty lines before and after, on `unit`.
void write_banner(int unit, const platform::LocalTime& t);

// End banner and elapsed time to the listing and the console.
void end_banner(const RunClock& clock, const Texts& t, int listing_unit);

// The output-file line on the console.
void output_file_line(const Model& m, const Texts& t);

// Appends NERR and the module name to kor32.pst.
void write_run_log(const Model& m);

}  // namespace zark
