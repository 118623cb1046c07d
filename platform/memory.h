// Advice to the host about memory the program is about to fill.
#pragma once

#include <cstddef>

namespace kestrune::platform {

// Asks for large pages over the whole pages inside [data, data + size): a
// block of many megabytes read from a file at once then costs a few page
// faults, not one for every 4 KB. Only advice: nothing changes when the host
// declines it.
void preferLargePages(void* data, std::size_t size);

}  // namespace kestrune::platform
