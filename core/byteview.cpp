/*
 * Reads bytes, little-endian numbers and length-prefixed strings from a block of memory without
 * passing its end. ByteView checks a given offset before each read and reports failure by
 * returning false. ByteCursor builds on it, moving its position past what was read and recording
 * damage in its result under the caller's field name.
 */
#include "core/byteview.h"

#include <algorithm>

namespace kestrune {

std::string describe(const ParseResult& result) {
  const char* what = "ok";
  switch (result.status) {
    case ParseStatus::Ok: return what;
    case ParseStatus::Truncated: what = "truncated"; break;
    case ParseStatus::BadLength: what = "bad length"; break;
    case ParseStatus::BadField: what = "bad field"; break;
  }
  return std::string(what) + " at byte " + std::to_string(result.offset) + " (" + result.field + ")";
}

// The view points into the block's own bytes, so the block must outlive it and not be resized
// meanwhile. A negative used, or one beyond the block's size, gives the whole block.
ByteView::ByteView(const MemBlock& block, std::int32_t used) {
  if (block.empty()) return;
  data = block.bytes.data();
  size = block.bytes.size();
  if (used >= 0 && static_cast<std::size_t>(used) < size) size = static_cast<std::size_t>(used);
}

// A range that does not fit gives an empty view, not a shortened one.
ByteView ByteView::part(std::int64_t offset, std::int64_t count) const {
  if (!holds(offset, count)) return {};
  return ByteView(data + offset, static_cast<std::size_t>(count));
}

bool ByteView::byte(std::int64_t offset, std::uint8_t& out) const {
  if (!holds(offset, 1)) return false;
  out = data[offset];
  return true;
}

bool ByteView::word(std::int64_t offset, std::uint16_t& out) const {
  if (!holds(offset, 2)) return false;
  // Low byte first: 0x34 0x12 reads as 0x1234.
  out = static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
  return true;
}

bool ByteView::longInt(std::int64_t offset, std::int32_t& out) const {
  if (!holds(offset, 4)) return false;
  std::uint32_t v = 0;
  // Starts at the highest byte, and shifts in an unsigned value so that the top bit cannot
  // overflow a signed one. Four 0xFF bytes give -1.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data[offset + i];
  out = static_cast<std::int32_t>(v);
  return true;
}

bool ByteView::bytes(std::int64_t offset, std::int64_t count, std::string& out) const {
  if (!holds(offset, count)) return false;
  out.assign(reinterpret_cast<const char*>(data) + offset, static_cast<std::size_t>(count));
  return true;
}

bool ByteView::counted(std::int64_t offset, std::string& out) const {
  std::uint8_t length = 0;
  return byte(offset, length) && bytes(offset + 1, length, out);
}

bool ByteCursor::fail(const char* field) {
  // Must come before the position moves, so that the damage is noted where the failed read began.
  // Jumping to the end then keeps later reads from taking leftover bytes for fields.
  noteDamage(result, ParseStatus::Truncated, position, field);
  position = static_cast<std::int64_t>(view.size);
  return false;
}

bool ByteCursor::byte(std::uint8_t& out, const char* field) {
  if (!view.byte(position, out)) return fail(field);
  position += 1;
  return true;
}

bool ByteCursor::word(std::uint16_t& out, const char* field) {
  if (!view.word(position, out)) return fail(field);
  position += 2;
  return true;
}

bool ByteCursor::longInt(std::int32_t& out, const char* field) {
  if (!view.longInt(position, out)) return fail(field);
  position += 4;
  return true;
}

bool ByteCursor::bytes(std::int64_t count, std::string& out, const char* field) {
  if (!view.bytes(position, count, out)) return fail(field);
  position += count;
  return true;
}

bool ByteCursor::counted(std::string& out, const char* field) {
  if (!view.counted(position, out)) return fail(field);
  // The size of out equals the length byte just read, so this skips that byte and the text.
  position += 1 + static_cast<std::int64_t>(out.size());
  return true;
}

// Unlike counted, keeps what is there of a string that runs past the end: with length 10 and 4
// bytes left it takes those 4, notes the damage and still returns true. Only a missing length byte
// makes it fail.
bool ByteCursor::countedCut(std::string& out, const char* field) {
  std::uint8_t length = 0;
  if (!view.byte(position, length)) return fail(field);
  const auto left = static_cast<std::int64_t>(view.size) - position - 1;
  if (length > left) noteDamage(result, ParseStatus::Truncated, position, field);
  const std::int64_t taken = std::min<std::int64_t>(length, left);
  view.bytes(position + 1, taken, out);
  position += 1 + taken;
  return true;
}

}  // namespace kestrune
