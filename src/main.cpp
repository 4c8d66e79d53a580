/*
 * Starts the program by passing its arguments to run_zark, whose result becomes the exit status.
 */
#include "run/run.h"

int main(int argc, char** argv) { return zark::run_zark(argc, argv); }
