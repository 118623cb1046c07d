// Whole stretches of a memory block to and from an open file.
#pragma once

#include <cstdint>

#include "core/memblock.h"
#include "platform/dosfs.h"

namespace kestrune {

// Reads up to length bytes from the channel's position into the block from
// offset on, in pieces of at most 32768 bytes; stops at the end of the file
// or of the block. length <= 0 reads nothing. Returns the bytes read.
std::int32_t readFileIntoBlock(platform::FileChannel& file, MemBlock& block, std::int32_t offset,
                               std::int32_t length);
// Writes length bytes of the block from offset on at the channel's position.
// False, with nothing written, when they are not all inside the block.
bool writeBlockToFile(platform::FileChannel& file, const MemBlock& block, std::int32_t offset,
                      std::int32_t length);

}  // namespace kestrune
