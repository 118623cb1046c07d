// The area files: storing messages, loading an area, sorting its messages
// and the retrieval marks.
#include <algorithm>
#include <limits>

#include "config/directories.h"
#include "platform/dosfs.h"
#include "reading/archive.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/message_notes.h"
#include "reading/message_order.h"
#include "reading/read_marks.h"
#include "screen/promptbox.h"

namespace kestrune {

namespace {

// An import writes to few area files many times; each stays open between
// its messages. Past this many, the one opened first is closed.
constexpr std::size_t kMaxOpenAreaFiles = kOpenAreaFiles;

// Records wait in the file's own buffer and go to the channel in pieces
// large enough that it writes them straight through. Each piece ends where
// the file reaches a multiple of this size: the host then fills whole
// pages of its cache (large ones where it can) instead of splitting one
// between two writes, which costs it about a third more.
constexpr std::size_t kAreaBufferSize = 65536;

struct OpenAreaFile {
  std::int32_t number = 0;
  platform::FileChannel channel;
  std::string pending;
};

struct AreaWriter {
  std::vector<OpenAreaFile> files;
  bool failed = false;
  std::string record;  // the head of each message, reused
};

AreaWriter& writer() {
  static AreaWriter w;
  return w;
}

bool writePending(OpenAreaFile& file) {
  const bool ok = file.channel.write(file.pending.data(), static_cast<std::int32_t>(file.pending.size()));
  file.pending.clear();
  if (!ok) writer().failed = true;
  return ok;
}

// Writes what is waiting up to the last multiple of kAreaBufferSize it
// reaches in the file; less than that size waits for the next piece.
bool writeAlignedPiece(OpenAreaFile& file) {
  const auto position = static_cast<std::uint64_t>(file.channel.position());
  const std::uint64_t end = (position + file.pending.size()) / kAreaBufferSize * kAreaBufferSize;
  const std::size_t piece = end > position ? static_cast<std::size_t>(end - position) : file.pending.size();
  const bool ok = file.channel.write(file.pending.data(), static_cast<std::int32_t>(piece));
  file.pending.erase(0, piece);
  if (!ok) writer().failed = true;
  return ok;
}

void closeOne(OpenAreaFile& file) {
  writePending(file);
  if (!file.channel.close()) writer().failed = true;
}

OpenAreaFile* areaFileFor(std::int32_t number) {
  AreaWriter& w = writer();
  for (OpenAreaFile& file : w.files) {
    if (file.number == number) return &file;
  }
  if (w.files.size() >= kMaxOpenAreaFiles) {
    closeOne(w.files.front());
    w.files.erase(w.files.begin());
  }
  OpenAreaFile file;
  file.number = number;
  if (!file.channel.openAppend(workDirectory + areaFileName(number))) return nullptr;
  // A piece and a message of usual size; kept below the size that the
  // allocator maps (and unmaps) for itself for each file.
  file.pending.reserve(kAreaBufferSize + kAreaBufferSize / 2);
  w.files.push_back(std::move(file));
  return &w.files.back();
}

void appendWord(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void appendCounted(std::string& out, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kMaxStringLength);
  out += static_cast<char>(n);
  out.append(text, 0, n);
}

// The head and the three strings of the working header's record, or false
// when its text is too long for a 32-bit recordLength.
bool buildRecordHead(const MessageHeader& h, std::string& out) {
  const std::size_t strings = std::min<std::size_t>(h.toName.size(), kMaxStringLength) +
                              std::min<std::size_t>(h.fromName.size(), kMaxStringLength) +
                              std::min<std::size_t>(h.subject.size(), kMaxStringLength);
  if (h.text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kMinMessageRecordLength - strings) {
    return false;
  }
  out.clear();
  appendWord(out, static_cast<std::uint32_t>(kMinMessageRecordLength + strings + h.text.size()), 4);
  appendWord(out, h.status, 2);
  appendWord(out, h.date, 2);
  appendWord(out, h.time, 2);
  appendCounted(out, h.toName);
  appendCounted(out, h.fromName);
  appendCounted(out, h.subject);
  return true;
}

void countInCurrentArea() {
  const std::int32_t position = messageBase.currentArea;
  if (position < 0 || position >= areaCount()) return;
  const std::int32_t offset = messageBase.areaList[static_cast<std::size_t>(position)] + kAreaCountOffset;
  writeLong(messageBase.systemImage, offset, readLong(messageBase.systemImage, offset) + 1);
}

// Before an area file is read or patched, what storing wrote must be in it.
void flushAreaFiles() {
  AreaWriter& w = writer();
  for (OpenAreaFile& file : w.files) closeOne(file);
  w.files.clear();
}

}  // namespace

void appendTextAsGiven(std::string& record, const std::string& text) { record += text; }

bool storeMessage(const MessageHeader& header, std::int32_t areaNumber, AppendStoredText appendText) {
  AreaWriter& w = writer();
  if (!buildRecordHead(header, w.record)) {
    w.failed = true;
    return false;
  }
  OpenAreaFile* file = areaFileFor(areaNumber);
  if (!file) {
    w.failed = true;
    return false;
  }
  keepMessageNote(areaNumber, file->channel.position() + static_cast<std::int64_t>(file->pending.size()), header);
  file->pending += w.record;
  appendText(file->pending, header.text);
  if (file->pending.size() >= kAreaBufferSize && !writeAlignedPiece(*file)) return false;
  countInCurrentArea();
  noteStoredMessage(areaNumber, header);
  archiveMessage(header, areaNumber, appendText);
  return true;
}

bool closeAreaFiles() {
  flushAreaFiles();
  const bool notes = writeMessageNotes();
  const bool ok = !writer().failed && notes;
  writer().failed = false;
  endArchiveBatch(ok);
  return ok;
}

void loadArea() {
  flushAreaFiles();
  MessageBase& base = messageBase;
  base.messageList.clear();
  base.messageListTop = 0;
  base.currentMessage = 0;
  freeBlock(base.areaImage);
  base.areaSize = 0;
  base.areaDamage = {};
  if (base.areaList.empty()) return;
  // A position kept from another packet: the first area, not a stray offset.
  if (base.currentArea < 0 || base.currentArea >= areaCount()) base.currentArea = 0;
  AreaRecord area;
  if (!areaAt(base.currentArea, area)) return;
  base.currentAreaNumber = area.areaNumber;
  if (!readAreaFile(area, base.areaImage, base.areaSize, base.areaDamage)) return;
  listRecords(areaView(), base.messageList, base.areaDamage);
  base.messageList.shrink_to_fit();
  sortMessages();
}

bool readAreaFile(const AreaRecord& area, MemBlock& block, std::int32_t& size, ParseResult& damage) {
  freeBlock(block);
  size = 0;
  if (area.messageCount < 1) return false;
  const std::string path = workDirectory + areaFileName(area.areaNumber);
  if (platform::fileLength(path) < 0) {
    int answer = 1;
    promptBox("Area Data File is Missing?|" + path, "", 1, "OK", 0, answer);
    return false;
  }
  if (!readWholeFile(path, block, size)) {
    noteDamage(damage, ParseStatus::Truncated, 0, "area file");
    return false;
  }
  return true;
}

void listRecords(ByteView image, std::vector<std::int32_t>& records, ParseResult& damage) {
  records.clear();
  for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(image.size);) {
    const std::int32_t length = messageRecordLength(image, offset, damage);
    if (length == 0) break;
    records.push_back(static_cast<std::int32_t>(offset));
    offset += length;
  }
}

void openReadingPosition(std::int32_t area, std::int32_t message) {
  messageBase.currentArea = area;
  loadArea();
  const auto count = static_cast<std::int32_t>(messageBase.messageList.size());
  messageBase.currentMessage = count == 0 || (message >= 0 && message < count) ? message : 0;
}

void sortMessages() { orderMessages(areaView(), messageBase.messageList); }

bool messageAt(std::int32_t position, MessageHeader& out) {
  if (position < 0 || position >= static_cast<std::int32_t>(messageBase.messageList.size())) return false;
  readMessageRecord(areaView(), messageBase.messageList[static_cast<std::size_t>(position)], out);
  return true;
}

namespace {

// The retrieval flag of the system image, patched into the file's first 8
// bytes in place.
bool noteRetrievalMarks() {
  MemBlock& image = messageBase.systemImage;
  writeWord(image, kSystemFlagsOffset, readWord(image, kSystemFlagsOffset) | SystemFlagsRetrievalMarks);
  const std::uint8_t* head = image.span(0, kHeaderStringsOffset);
  platform::FileChannel file;
  if (!head || !file.openUpdate(systemFilePath())) return false;
  const bool written = file.write(head, kHeaderStringsOffset);
  return file.close() && written;
}

}  // namespace

bool toggleRetrievalMarks(bool allMessages) {
  MessageBase& base = messageBase;
  const auto count = static_cast<std::int32_t>(base.messageList.size());
  if (base.areaList.empty() || count == 0) return true;
  bool ok = noteRetrievalMarks();
  std::int32_t first = allMessages ? 0 : std::clamp(base.currentMessage, 0, count - 1);
  const std::int32_t last = allMessages ? count - 1 : first;
  const std::int32_t reference = base.messageList[static_cast<std::size_t>(first)];
  const bool unmark = (readWord(base.areaImage, reference + kMessageStatusOffset) & StatusMarkedForRetrieval) != 0;
  flushAreaFiles();
  platform::FileChannel file;
  const std::string path = workDirectory + areaFileName(base.currentAreaNumber);
  const bool exists = platform::fileLength(path) >= 0;
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int32_t record = base.messageList[static_cast<std::size_t>(i)];
    const std::int32_t status = readWord(base.areaImage, record + kMessageStatusOffset);
    if (!(status & StatusTextNotInPacket)) continue;
    const std::int32_t changed = unmark ? status & ~StatusMarkedForRetrieval : status | StatusMarkedForRetrieval;
    if (changed == status) continue;
    writeWord(base.areaImage, record + kMessageStatusOffset, changed);
    if (!exists) continue;
    if (!file.isOpen() && !file.openUpdate(path)) {
      ok = false;
      continue;
    }
    const std::int32_t length = readLong(base.areaImage, record);
    ok = file.seek(record) && file.write(base.areaImage.span(record, length), length) && ok;
  }
  if (file.isOpen() && !file.close()) ok = false;
  return ok;
}

}  // namespace kestrune
