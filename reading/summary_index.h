// The summary a service sends instead of its messages, the screen on which
// the user marks the wanted ones, and the request file naming them.
//
// SUMMARY (input), text lines ended by CR, LF or CR LF:
//
//   | Line                      | Meaning                                     |
//   |---------------------------|---------------------------------------------|
//   | empty, or blanks only     | skipped                                     |
//   | starts with "***"         | area header: the rest, blanks trimmed, is   |
//   |                           | the area's name                             |
//   | any other line            | number ":" subject; without ":" number 0    |
//   |                           | and the whole line as subject               |
//
// A line is at most kSummaryLineBytes bytes; the rest of a longer one is
// skipped. The number is the decimal text before the first ":" (a fraction
// dropped, a value past 32 bits held at the limit). A subject whose first
// three bytes, upper-cased, are "RE:" loses them; then blanks are trimmed.
// Entries above the first header belong to no area.
//
// The request file (output), each line ended by one LF, only the marked
// entries in file order; before the first marked entry of each area an
// empty line and "*** " + the area's name; each entry is number ":"
// subject. No marked entry: an empty file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

constexpr int kSummaryLineBytes = 160;
constexpr std::uint16_t kSummaryNoArea = 65535;

enum SummaryState : std::uint8_t {
  SummaryHeader = 0,
  SummaryUnmarked = 1,
  SummaryMarked = 2,
};

struct SummaryEntry {
  std::uint16_t entryArea = kSummaryNoArea;  // 0 for the first header and its entries
  std::int32_t number = 0;                   // 0 for a header
  SummaryState entryState = SummaryUnmarked;
  std::string text;  // the area's name for a header, else the subject
};

struct SummaryList {
  std::vector<SummaryEntry> entries;
  std::int32_t areaCount = 0;  // headers
};

// The summary file's bytes as entries, in file order. Areas past the 65535th
// are left out with their entries.
SummaryList parseSummary(std::string_view bytes);

// The view of one area: indexes into the list of its message entries,
// sorted case-blind by subject, and the area's name.
struct SummaryView {
  std::vector<std::int32_t> entries;
  std::string areaName;
};
SummaryView buildSummaryView(const SummaryList& list, std::int32_t area);

// The request file's bytes for the marks as they stand.
std::string summaryRequestText(const SummaryList& list);

// The " - Summary Index" screen over the list; returns when the user has
// chosen "OK" or the window is closing, the marks left in the list.
void summaryIndex(SummaryList& list);

}  // namespace kestrune
