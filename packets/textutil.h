// The text routines every packet format shares: a line reader that copes
// with CR, LF and CR LF and with over-long lines, a byte reader that brings
// text into the program's convention (every line ends in one CR), subject
// cleaning, date and time parsing, and the "Processing Message:" panel.
#pragma once

#include <cstdint>
#include <string>

#include "core/memblock.h"
#include "core/packed_date.h"
#include "screen/text.h"

namespace kestrune::platform { struct FileChannel; }

namespace kestrune {

// Messages processed by the running import; each importer sets it to 0 first
// and raises it before showing each message's progress.
extern std::int32_t importCounter;

// Reads the next line of the open channel into line: at most maxLength bytes
// (at least 1 is taken). A line without a line end that fills maxLength is
// broken after its last blank before the final byte, or taken whole. The
// line end is removed or kept as one CR. At the end of the file line keeps
// its old value; trim still applies.
void readLine(platform::FileChannel& channel, std::string& line, bool trim, bool stripLineEnd, int maxLength);

// Reads count bytes (fewer at the end of the file) into buffer from offset 0,
// CR LF and lone LF becoming CR; count becomes the number of bytes stored.
// The block grows when it is too small for them.
void readTextBytes(platform::FileChannel& channel, std::int32_t& count, MemBlock& buffer);

// Removes trailing NULs and any number of leading "Re:" prefixes.
void cleanSubject(std::string& subject);

// The value of a hexadecimal digit, either case; -1 for any other byte.
int hexDigitValue(char c);

// A date (MM-DD-YY, MM/DD/YYYY, DD Mon YYYY, day first when the month would
// be over 12) and an optional HH:MM time; today's date where none is found.
void parseDateTime(const std::string& text, PackedDate& date, PackedTime& time);

// Draws the progress panel for the current import counter.
void showImportProgress();
// The import counter at 0, for the import frame before the messages.
void startImportCounter();
// One more message of the running import: the counter goes up, and now and
// then the panel shows it and input is taken so the window stays alive.
void countImportedMessage();

}  // namespace kestrune
