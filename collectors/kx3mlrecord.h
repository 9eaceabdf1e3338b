// One line of the agent's message file as a MESSAGELOG record:
//   date and time ^ message id (its last letter the severity) ^ source ^ text
// where the text runs to the end of the line and may itself hold "^".
#pragma once

#include "ras1.h"
#include "tables/kx3tables.h"

namespace kx3messagelog {

// The collector reads the file a line at a time into this many bytes, the
// terminator included; longer lines are read as several records.
constexpr int kLineBufferSize = 4096;

// A sample hands over at most this many rows; the lines after them wait, in
// order, for the next sample, so that a burst of messages never has to be
// held in memory at once.
constexpr int kMaxRowsPerSample = 1000;

// Splits line (terminated; it is cut up in place) into the record's date and
// time, id, severity, source and text. True when all four fields were found;
// otherwise the fields found before the missing one have been copied. An id
// whose last letter is not I, W or E is traced as an error in epb, the
// sample's trace point, and counts as an error.
bool ParseRecord(char* line, kx3_messagelog_data_t& record, RAS1_EPB& epb, unsigned level);

}  // namespace kx3messagelog
