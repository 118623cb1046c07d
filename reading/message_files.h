// Whole files of the message base to and from memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/memblock.h"

namespace kestrune {

// The whole file into a block of its size; false (block empty, size 0) when
// the file is missing, too large for 32-bit offsets or cannot be read whole.
bool readWholeFile(const std::string& path, MemBlock& block, std::int32_t& size);
// Creates or replaces the file with bytes; the old file stays whole unless
// every byte was written and the new file put in place.
bool writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace kestrune
