// The record layer: every byte that the program reads or writes passes here.
//
//  - text.h         fixed-length blank-padded texts
//  - error.h        the one exception type and the error numbers
//  - numfmt.h       number fields (I, F, G, list-directed), NDIG, COMPACT
//  - format.h       formats and formatted writes, internal writes
//  - listdir.h      list-directed reads and writes
//  - units.h        units: open, close, records, A reads, the console
//  - unformatted.h  unformatted sequential records
//
// The output engine (engine/engine.h, a library of its own) writes the bulk
// output of millions of values, the same bytes as the writers above, faster.
#pragma once

#include "recio/error.h"
#include "recio/format.h"
#include "recio/listdir.h"
#include "recio/numfmt.h"
#include "recio/text.h"
#include "recio/unformatted.h"
#include "recio/units.h"
