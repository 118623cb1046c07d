// Memory blocks: byte arrays addressed by 32-bit offsets, with little-endian
// word and integer access and length-prefixed strings.
//
// Every access is checked against the block's size: a read outside gives 0
// (or an empty string), a write outside changes nothing. Owners still size
// their blocks from their own counts; the check only keeps a damaged count
// from reaching memory that is not the block's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::platform { struct FileChannel; }

namespace kestrune {

// Bytes a vector grows by are left as they are unless a value is given: a
// block filled from a file at once is not cleared first (a large area file
// would be touched twice).
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

struct MemBlock {
  std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>> bytes;
  bool held = false;  // false: the variable is empty

  std::int32_t size() const { return held ? static_cast<std::int32_t>(bytes.size()) : 0; }
  bool empty() const { return !held; }
  // Single bytes; out of range reads 0 and writes nowhere.
  std::uint8_t get(std::int32_t offset) const;
  void set(std::int32_t offset, std::uint8_t value);
  // Pointer to count bytes from offset, or nullptr when they are not all inside.
  std::uint8_t* span(std::int32_t offset, std::int32_t count);
  const std::uint8_t* span(std::int32_t offset, std::int32_t count) const;
};

// A block of size bytes, all 0; empty when memory runs out.
void allocBlock(MemBlock& block, std::int32_t size);
// The same, its bytes not cleared: for a caller that fills every one at once.
void allocUnclearedBlock(MemBlock& block, std::int32_t size);
void resizeBlock(MemBlock& block, std::int32_t newSize);
void freeBlock(MemBlock& block);

std::int32_t readWord(const MemBlock& block, std::int32_t offset);
void writeWord(MemBlock& block, std::int32_t offset, std::int32_t value);
std::int32_t readLong(const MemBlock& block, std::int32_t offset);
void writeLong(MemBlock& block, std::int32_t offset, std::int32_t value);

// Strings are stored as one length byte and that many bytes.
void putString(MemBlock& block, std::int32_t offset, const std::string& text);
std::string getString(const MemBlock& block, std::int32_t offset);

void moveBytes(const MemBlock& src, std::int32_t srcOffset, MemBlock& dst, std::int32_t dstOffset,
               std::int32_t count);
void fillBytes(MemBlock& block, std::int32_t offset, std::int32_t count, std::uint8_t value);

}  // namespace kestrune
