// "Personal Mail": the messages of the packet addressed to the user, across
// areas, listed as the message index lists an area's.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// Row text of a personal message: the unread mark in cell 7, the position + 1
// right-aligned to cell 5, its area's name in 20 cells from cell 8, the
// subject after a blank.
std::string personalRowText(std::int32_t position, bool unread, const std::string& areaName,
                            const std::string& subject);

// Runs the list. A message chosen becomes the current message of its own
// area, which is loaded: true. Cancel changes nothing: false.
bool personalMailIndex();

}  // namespace kestrune
