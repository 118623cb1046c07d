/*
 * Collects notes in memory while messages are stored, appends them to one file at the end, and
 * finds a note again by scanning that file from its start. keepMessageNote encodes each entry at
 * once into its area's buffer, and writeMessageNotes joins the buffers in ascending area number.
 * Lookups read only the file, so a note is not found until it has been written.
 */
#include "reading/message_notes.h"

#include <algorithm>
#include <map>

#include "config/directories.h"
#include "core/byteview.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/system_file.h"

namespace kestrune {

namespace {

// Each area's notes stay together, in the order of their records.
std::map<std::int32_t, std::string>& pendingNotes() {
  static std::map<std::int32_t, std::string> notes;
  return notes;
}

std::string notesPath() { return workDirectory + kMessageNotesFileName; }

void appendLong(std::string& out, std::uint32_t value) {
  // Lowest byte first: 0x1234 becomes 34 12 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

void keepMessageNote(std::int32_t areaNumber, std::int64_t recordOffset, const MessageHeader& header) {
  // Leaves before the map is touched, so a message with nothing to note adds no entry.
  if (header.number == 0 && header.charset.empty()) return;
  std::string& out = pendingNotes()[areaNumber];
  appendLong(out, static_cast<std::uint32_t>(areaNumber));
  appendLong(out, static_cast<std::uint32_t>(recordOffset));
  // The cast keeps the bits of a negative number: -1 is stored as four FF bytes.
  appendLong(out, static_cast<std::uint32_t>(header.number));
  // The count has to fit the single byte written next. "UTF-8" gives a 5 and five characters, an
  // entry of 18 bytes.
  const std::size_t n = std::min<std::size_t>(header.charset.size(), kMaxStringLength);
  out += static_cast<char>(n);
  out.append(header.charset, 0, n);
}

bool writeMessageNotes() {
  std::string bytes;
  for (const auto& entry : pendingNotes()) bytes += entry.second;
  pendingNotes().clear();
  // With nothing to note, the file is not even created.
  if (bytes.empty()) return true;
  platform::FileChannel file;
  if (!file.openAppend(notesPath())) return false;
  const bool written = file.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return file.close() && written;
}

bool messageNoteAt(std::int32_t areaNumber, std::int32_t recordOffset, MessageNote& out) {
  out = MessageNote{};
  const std::string path = notesPath();
  if (platform::fileLength(path) < 0) return false;
  MemBlock block;
  std::int32_t size = 0;
  if (!readWholeFile(path, block, size)) return false;
  const ByteView image(block, size);
  ByteCursor at(image);
  while (!at.atEnd()) {
    std::int32_t area = 0, offset = 0, number = 0;
    std::string charset;
    if (!at.longInt(area, "area number") || !at.longInt(offset, "record offset") || !at.longInt(number, "number") ||
        !at.counted(charset, "charset")) {
      break;
    }
    // Compared only after all four fields are read, since the charset's length decides where the
    // next entry begins. The first match in file order wins.
    if (area != areaNumber || offset != recordOffset) continue;
    out.number = number;
    out.charset = charset;
    return true;
  }
  return false;
}

bool messageNoteOf(std::int32_t position, MessageNote& out) {
  out = MessageNote{};
  const auto& list = messageBase.messageList;
  if (position < 0 || position >= static_cast<std::int32_t>(list.size())) return false;
  // The list holds record offsets, the same key the notes are stored under.
  return messageNoteAt(messageBase.currentAreaNumber, list[static_cast<std::size_t>(position)], out);
}

}  // namespace kestrune
