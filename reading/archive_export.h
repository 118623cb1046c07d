// An area of the archive as an mbox file, for other mail tools.
//
// One message after another, each: a "From " line (the author with blanks
// as "_", then the date as asctime writes it), the header lines From, To,
// Subject, Date (RFC 5322), Message-ID and In-Reply-To where known,
// X-Area, and a UTF-8 text/plain type; an empty line; the text in UTF-8,
// lines ending in LF, a line that begins with ">"s and "From " given one
// ">" more (mboxrd); an empty line.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// The mbox text of every archived message of the board's area, oldest
// first, and how many there are.
std::string archiveAreaMbox(std::int64_t board, std::int32_t areaNumber, std::int32_t& count);
// Lets the user pick an area of the loaded packet and a file, and writes the
// archive's messages of that area there; says how many went, or why none.
void askExportArchiveArea();

}  // namespace kestrune
