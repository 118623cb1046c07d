// The summary exchange of a SOUP service: the unpacked SUMMARY shown for
// marking, the request file written to the work directory and packed as
// SUMMARY.ZIP into the reply packet path.
#pragma once

#include <string>

namespace kestrune {

constexpr const char* kSummaryFileName = "SUMMARY";
constexpr const char* kSummaryArchiveName = "SUMMARY.ZIP";

// The request file: work directory + SUMMARY.
std::string summaryRequestPath();
// Shows the SUMMARY just unpacked into the temporary directory, writes the
// request file from the marks and packs it; an old request file goes first.
// Nothing but the prompt when the packet held no SUMMARY. The temporary
// directory is emptied once the summary is read.
void readSummary(int compression);
// Packs the request file into SUMMARY.ZIP in the reply packet path (an older
// archive replaced only by a whole new one); an uncompressed kind leaves the
// request file where it is. A failure is said and the request file stays.
bool packSummary(int compression);

}  // namespace kestrune
