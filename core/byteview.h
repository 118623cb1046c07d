// A bounded view of a file image, for the parsers of every file format.
//
// A field is returned only when the whole of it lies inside the view; a field
// that would reach past the end answers "not there" instead of reading zeros,
// so a damaged length or count is seen as damage. Parsers say what they found
// with a ParseResult: ok, or which kind of damage at which offset in which
// field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memblock.h"

namespace kestrune {

enum class ParseStatus {
  Ok,
  Truncated,  // a field runs past the end of the image
  BadLength,  // a length or count that cannot be right (zero, negative, too short)
  BadField,   // a field whose value is outside what the format allows
};

struct ParseResult {
  ParseStatus status = ParseStatus::Ok;
  std::int64_t offset = 0;  // where the damaged field starts
  const char* field = "";   // its name in the format's layout table

  bool ok() const { return status == ParseStatus::Ok; }
};

// The first damage counts: later fields of a damaged image say little.
inline void noteDamage(ParseResult& result, ParseStatus status, std::int64_t offset, const char* field) {
  if (result.ok()) result = ParseResult{status, offset, field};
}

// "truncated at byte 37 (packetId)", or "ok".
std::string describe(const ParseResult& result);

struct ByteView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  ByteView() = default;
  ByteView(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}
  explicit ByteView(std::string_view bytes)
      : data(reinterpret_cast<const std::uint8_t*>(bytes.data())), size(bytes.size()) {}
  explicit ByteView(const MemBlock& block, std::int32_t used = -1);

  // Whether count bytes from offset all lie inside; negative values never do.
  bool holds(std::int64_t offset, std::int64_t count) const {
    return offset >= 0 && count >= 0 && static_cast<std::uint64_t>(offset) <= size &&
           static_cast<std::uint64_t>(count) <= size - static_cast<std::size_t>(offset);
  }
  // The count bytes from offset as a view of their own; empty when not inside.
  ByteView part(std::int64_t offset, std::int64_t count) const;

  // Each reads its field into out and answers true only when it is inside.
  // Numbers are little-endian.
  bool byte(std::int64_t offset, std::uint8_t& out) const;
  bool word(std::int64_t offset, std::uint16_t& out) const;
  bool longInt(std::int64_t offset, std::int32_t& out) const;
  bool bytes(std::int64_t offset, std::int64_t count, std::string& out) const;
  // A counted string: one length byte and that many bytes.
  bool counted(std::int64_t offset, std::string& out) const;
};

// Reads fields one after another and remembers the first damage.
struct ByteCursor {
  ByteView view;
  std::int64_t position = 0;
  ParseResult result;

  explicit ByteCursor(ByteView v, std::int64_t start = 0) : view(v), position(start) {}
  bool atEnd() const { return position < 0 || static_cast<std::uint64_t>(position) >= view.size; }
  // On damage: the field is noted, the cursor moves to the end (nothing after
  // a damaged field can be trusted) and false comes back.
  bool byte(std::uint8_t& out, const char* field);
  bool word(std::uint16_t& out, const char* field);
  bool longInt(std::int32_t& out, const char* field);
  bool bytes(std::int64_t count, std::string& out, const char* field);
  bool counted(std::string& out, const char* field);
  // A counted string that claims more than is left is cut at the end (the
  // cut is noted); false only when not even its length byte is there.
  bool countedCut(std::string& out, const char* field);

 private:
  bool fail(const char* field);
};

}  // namespace kestrune
