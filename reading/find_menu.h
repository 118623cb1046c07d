// Find: searching every message of the loaded packet for a text, the list of
// the messages that hold it (kept in FIND.DAT), and opening one of them in
// the viewer with the text highlighted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading/find_results.h"

namespace kestrune {

// The last search, its results and where the list stands.
struct FindState {
  FindResults results;     // searchString and the entries
  std::int32_t cursor = 0; // resultCursor
  std::int32_t top = 0;    // resultTop
};

extern FindState findState;

// The screen of MenuId 5: runs until another main screen is chosen or the
// program closes, and stores the MenuId to show next (or -1) into menuId.
void findScreen(int& menuId);
// Reads FIND.DAT into the list and the search string; without the file both
// are empty. Entries that do not fit the loaded packet are dropped.
void loadFindResults();
// Forgets the last search and its results (FIND.DAT), as loading another
// packet must: they point into the packet that is left.
void clearFindResults();
// Searches every message of the packet for the search string, fills the list
// and writes FIND.DAT. The area and message being read stay as they were.
void runSearch();
// Whether the message record (in an area image) holds the upper-cased text:
// in its subject, author or addressee, or, when its text is in the packet, in
// a line of the text as the viewer would show it.
bool messageMatches(ByteView record, const std::string& wanted);
// The "Searching" panel of a search over every area, naming the area, on the
// draw page and in the window.
void drawSearchingPanel(const std::string& areaName);

}  // namespace kestrune
