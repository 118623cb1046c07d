// Threads across packets: a message's place among the archived messages of
// its board that answer one another, and the list of them.
//
// A message's parent is the message whose Message-ID its In-Reply-To names;
// without one, the message of its area whose number it answers. The thread
// is everything reached from the topmost parent through the answers. A
// message linked to no other is threaded by subject within its area
// ("Re:" aside, case ignored). In date order, the oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading/area_file.h"

namespace kestrune {

constexpr int kMaxThreadLength = 999;

struct ThreadEntry {
  std::int64_t id = 0;
  std::string row;  // date, author and subject in 70 cells
};

// The archive's id of a message of the loaded packet (the header as the area
// file holds it), 0 when the archive does not hold it.
std::int64_t archivedIdOfLoaded(const MessageHeader& header, std::int32_t areaNumber);
// The thread of the archived message id, and where it stands in it; false
// when the archive cannot tell.
bool archiveThread(std::int64_t id, std::vector<ThreadEntry>& thread, std::int32_t& position);
// The list screen of a thread, the cursor on position; the id chosen, or 0
// when it was left with Cancel or Escape.
std::int64_t threadList(const std::vector<ThreadEntry>& thread, std::int32_t position);

}  // namespace kestrune
