// The order of an area's message list: by thread, then date, then time.
// Subjects where one begins the other (case ignored) are one thread, named
// by the shortest of them; threads follow each other in name order, and the
// messages of a thread by the raw date and time words. The program's Shell
// sort puts them in this order, so messages alike in all three stand as it
// has always left them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byteview.h"

namespace kestrune {

// Puts records (offsets of records in image, each accepted by
// messageRecordLength, in file order) into the list's order.
void orderMessages(ByteView image, std::vector<std::int32_t>& records);
// Puts some of an area's records (some, in file order, taken from records,
// all of the area's in file order) into the order orderMessages gives them,
// without ordering the others where it can.
void orderSomeMessages(ByteView image, const std::vector<std::int32_t>& records, std::vector<std::int32_t>& some);

}  // namespace kestrune
