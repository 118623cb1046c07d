/*
 * Keeps byte arrays whose accesses pass one range check, so an offset outside the block reads as 0
 * or an empty string and a write there changes nothing. The word and integer functions ask span
 * for a pointer and work on the bytes low byte first. A block counts as filled only while held is
 * true: allocation sets it once the vector has its size, and freeing clears it together with the
 * storage.
 */
#include "core/memblock.h"

#include <cstring>
#include <new>

#include "platform/memory.h"

namespace kestrune {

namespace {
// The parameters are 64 bits wide, so the sum of two 32-bit values cannot wrap. An offset equal to
// the size passes with a count of 0, which is why span also asks for count > 0.
bool inside(const MemBlock& b, std::int64_t offset, std::int64_t count) {
  return b.held && offset >= 0 && count >= 0 && offset + count <= static_cast<std::int64_t>(b.bytes.size());
}
}  // namespace

std::uint8_t MemBlock::get(std::int32_t offset) const { return inside(*this, offset, 1) ? bytes[offset] : 0; }

void MemBlock::set(std::int32_t offset, std::uint8_t value) {
  if (inside(*this, offset, 1)) bytes[offset] = value;
}

std::uint8_t* MemBlock::span(std::int32_t offset, std::int32_t count) {
  return inside(*this, offset, count) && count > 0 ? bytes.data() + offset : nullptr;
}

const std::uint8_t* MemBlock::span(std::int32_t offset, std::int32_t count) const {
  return inside(*this, offset, count) && count > 0 ? bytes.data() + offset : nullptr;
}

namespace {
// From here on a block not cleared asks for large pages before it is filled.
constexpr std::int32_t kLargeBlock = 8 << 20;

void allocBlockCleared(MemBlock& block, std::int32_t size, bool cleared) {
  // The old contents go first, so a size below 1 or a failed allocation leaves an empty block and
  // not the earlier data.
  freeBlock(block);
  if (size < 1) return;
  // Out of memory leaves the variable empty; owners treat an empty block as
  // nothing loaded, and every access to it is harmless.
  try {
    if (cleared) {
      block.bytes.assign(static_cast<std::size_t>(size), 0);
    } else {
      block.bytes.resize(static_cast<std::size_t>(size));
      if (size >= kLargeBlock) platform::preferLargePages(block.bytes.data(), block.bytes.size());
    }
    block.held = true;
  } catch (const std::bad_alloc&) {
    freeBlock(block);
  }
}
}  // namespace

void allocBlock(MemBlock& block, std::int32_t size) { allocBlockCleared(block, size, true); }
void allocUnclearedBlock(MemBlock& block, std::int32_t size) { allocBlockCleared(block, size, false); }

void resizeBlock(MemBlock& block, std::int32_t newSize) {
  if (!block.held) return;
  if (newSize <= 0) {
    freeBlock(block);
    return;
  }
  try {
    // The explicit 0 matters: without it the allocator would leave the added bytes uncleared.
    block.bytes.resize(static_cast<std::size_t>(newSize), 0);
  } catch (const std::bad_alloc&) {
    // The block keeps its old size and contents.
  }
}

void freeBlock(MemBlock& block) {
  block.bytes.clear();
  // clear alone would keep the capacity; this asks the vector to give the storage back.
  block.bytes.shrink_to_fit();
  block.held = false;
}

// The result is unsigned, 0 to 65535: the bytes 34 12 (hex) give 0x1234, and FF FF gives 65535,
// not -1.
std::int32_t readWord(const MemBlock& block, std::int32_t offset) {
  const std::uint8_t* p = block.span(offset, 2);
  return p ? static_cast<std::int32_t>(p[0] | (p[1] << 8)) : 0;
}

void writeWord(MemBlock& block, std::int32_t offset, std::int32_t value) {
  if (std::uint8_t* p = block.span(offset, 2)) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
  }
}

std::int32_t readLong(const MemBlock& block, std::int32_t offset) {
  const std::uint8_t* p = block.span(offset, 4);
  if (!p) return 0;
  // The top byte is made unsigned before its shift, since a value of 0x80 or more would not fit a
  // signed int there.
  std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}

void writeLong(MemBlock& block, std::int32_t offset, std::int32_t value) {
  if (std::uint8_t* p = block.span(offset, 4)) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

void putString(MemBlock& block, std::int32_t offset, const std::string& text) {
  // Only the low eight bits of the size count: a text of 300 bytes is stored as its first 44.
  const auto length = static_cast<std::int32_t>(text.size() & 0xFF);
  if (!inside(block, offset, length + 1)) return;
  block.bytes[offset] = static_cast<std::uint8_t>(length);
  std::memcpy(block.bytes.data() + offset + 1, text.data(), static_cast<std::size_t>(length));
}

std::string getString(const MemBlock& block, std::int32_t offset) {
  if (!inside(block, offset, 1)) return {};
  std::int32_t length = block.bytes[offset];
  // A length that runs past the block is cut to what is left: in a block of 10 bytes, a string at
  // offset 6 keeps at most 10 - 6 - 1 = 3.
  if (!inside(block, offset + 1, length)) length = block.size() - offset - 1;
  return std::string(reinterpret_cast<const char*>(block.bytes.data()) + offset + 1, static_cast<std::size_t>(length));
}

void moveBytes(const MemBlock& src, std::int32_t srcOffset, MemBlock& dst, std::int32_t dstOffset,
               std::int32_t count) {
  if (count <= 0 || !inside(src, srcOffset, count) || !inside(dst, dstOffset, count)) return;
  // memmove gives the same result as copying backwards when the target lies
  // above the source and forwards otherwise.
  std::memmove(dst.bytes.data() + dstOffset, src.bytes.data() + srcOffset, static_cast<std::size_t>(count));
}

void fillBytes(MemBlock& block, std::int32_t offset, std::int32_t count, std::uint8_t value) {
  if (count <= 0 || !inside(block, offset, count)) return;
  std::memset(block.bytes.data() + offset, value, static_cast<std::size_t>(count));
}

}  // namespace kestrune
