// The system image and the area list.
#include "reading/message_base.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "config/directories.h"
#include "platform/dosfs.h"
#include "reading/message_files.h"
#include "reading/read_marks.h"
#include "reading/shell_sort.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

// Shared by the functions below. areaList holds byte offsets into systemImage, so whoever replaces
// the image must rebuild the list before a position is used again.
MessageBase messageBase;

namespace {

// Builds an area record in the record builder; alias null for a record
// without one. Names are cut so the record stays within its length byte.
std::string buildAreaRecord(std::string name, const std::string* alias, std::int32_t number, int flags) {
  MemBlock& block = messageBase.recordBuilder;
  // resetMessageBase frees the builder, so it may have to be allocated again here.
  if (block.size() < kRecordBuilderSize) allocBlock(block, kRecordBuilderSize);
  std::string second = alias ? alias->substr(0, kMaxAreaNamesWithAlias) : std::string();
  // The alias is cut first and the name gets what is left of the shared limit, so a long alias
  // shortens the name.
  name.resize(std::min<std::size_t>(name.size(), alias ? kMaxAreaNamesWithAlias - second.size() : kMaxAreaNameAlone));
  // Each string costs one count byte besides its text. An alias that is present but empty still
  // adds its count byte, unlike a null one.
  const auto length = static_cast<std::int32_t>(kAreaNameOffset + 1 + name.size() + (alias ? 1 + second.size() : 0));
  block.set(kAreaLengthOffset, static_cast<std::uint8_t>(length));
  block.set(kAreaFlagsOffset, static_cast<std::uint8_t>(flags));
  writeLong(block, kAreaNumberOffset, number);
  // A new area starts with no messages, so a list built with AreasWithMessages leaves it out until
  // its count is raised.
  writeLong(block, kAreaCountOffset, 0);
  putString(block, kAreaNameOffset, name);
  if (alias) putString(block, static_cast<std::int32_t>(kAreaNameOffset + 1 + name.size()), second);
  const std::uint8_t* bytes = block.span(0, length);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)) : std::string();
}

bool keeps(AreaListMode mode, const AreaRecord& r) {
  if (mode == AreasWithMessages) return r.messageCount >= 1;
  if (mode == AreasForReplies) return r.areaNumber != kBulletinAreaNumber;
  return true;
}

// The offset is used unchecked: r must have been read from the image now loaded, not from one
// replaced since.
std::string recordBytes(const AreaRecord& r) {
  const ByteView image = systemView();
  return std::string(reinterpret_cast<const char*>(image.data) + r.offset, static_cast<std::size_t>(r.recordLength));
}

void appendRecordBytes(std::string& out, const AreaRecord& r) {
  const ByteView image = systemView();
  out.append(reinterpret_cast<const char*>(image.data) + r.offset, static_cast<std::size_t>(r.recordLength));
}

// Raised whenever the area list changes, so what is looked up in it is
// looked up anew.
std::uint64_t listVersion = 1;

// Empty when the header length cannot be used, which callers take as the sign to give up before
// changing anything.
std::string headerBytes() {
  const ByteView image = systemView();
  const std::int32_t length = headerLengthOf(image);
  return length < 0 ? std::string() : std::string(reinterpret_cast<const char*>(image.data), static_cast<std::size_t>(length));
}

// Without a NUL, find gives npos and the whole text is kept.
std::string beforeNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

void initMessageBase() { allocBlock(messageBase.recordBuilder, kRecordBuilderSize); }

void resetMessageBase() {
  closeAreaFiles();
  freeBlock(messageBase.systemImage);
  freeBlock(messageBase.areaImage);
  freeBlock(messageBase.recordBuilder);
  messageBase = MessageBase{};
  resetReadMarks();
  // Without this, areaPositionOfNumber would go on answering from the list just thrown away.
  ++listVersion;
}

// The view only points into the block. After the image is replaced or grown, it has to be taken
// again.
ByteView systemView() { return ByteView(messageBase.systemImage, messageBase.systemSize); }
ByteView areaView() { return ByteView(messageBase.areaImage, messageBase.areaSize); }

std::string systemFilePath() { return workDirectory + kSystemFileName; }

std::string loadedSystemName() {
  // The system name is the second counted string, so the packet id has to be read first just to
  // get past it.
  ByteCursor at(systemView(), kHeaderStringsOffset);
  std::string packetId, systemName;
  if (!at.countedCut(packetId, "packetId") || !at.countedCut(systemName, "systemName")) return {};
  return systemName;
}

std::string shownAreaName(const std::string& areaName) {
  // Drops a single leading NUL; the stored name itself keeps it.
  return !areaName.empty() && areaName[0] == '\0' ? areaName.substr(1) : areaName;
}

// Leaves areaList alone: its offsets belong to the previous image until buildAreaList is called.
bool readSystemImage() {
  freeBlock(messageBase.systemImage);
  messageBase.systemSize = 0;
  return readWholeFile(systemFilePath(), messageBase.systemImage, messageBase.systemSize);
}

bool writeSystemImage() {
  // The result is kept rather than returned at once, so the image is still written when closing
  // fails; true needs both to succeed.
  const bool stored = closeAreaFiles();
  const ByteView image = systemView();
  return writeWholeFile(systemFilePath(), std::string_view(reinterpret_cast<const char*>(image.data), image.size)) &&
         stored;
}

namespace {

void setSystemImage(const std::string& bytes) {
  allocBlock(messageBase.systemImage, static_cast<std::int32_t>(bytes.size()));
  // Stays 0 if the block gives no room, so the views then show an empty image rather than bytes
  // that were not copied.
  messageBase.systemSize = 0;
  if (std::uint8_t* p = messageBase.systemImage.span(0, static_cast<std::int32_t>(bytes.size()))) {
    std::copy(bytes.begin(), bytes.end(), p);
    messageBase.systemSize = static_cast<std::int32_t>(bytes.size());
  }
}

}  // namespace

// Walks the image from the end of the header, each record's length leading to the next: a header
// of 100 bytes and records of 30 and 40 give offsets 100 and 130. The walk ends at the first
// record that cannot be read, as nothing else tells where the next one starts. With no image or a
// bad header the list is empty.
void buildAreaList(AreaListMode mode) {
  ++listVersion;
  messageBase.areaList.clear();
  messageBase.systemDamage = {};
  const ByteView image = systemView();
  if (image.size == 0) return;
  std::int64_t offset = headerLengthOf(image);
  if (offset < 0) {
    noteDamage(messageBase.systemDamage, ParseStatus::BadLength, kHeaderLengthOffset, "headerLength");
    return;
  }
  AreaRecord record;
  while (offset < static_cast<std::int64_t>(image.size) &&
         readAreaRecord(image, offset, record, messageBase.systemDamage)) {
    // Positions count listed areas only, so the same area can have another position under another
    // mode.
    if (keeps(mode, record)) messageBase.areaList.push_back(static_cast<std::int32_t>(offset));
    offset += record.recordLength;
  }
  messageBase.areaList.shrink_to_fit();
}

std::int32_t areaCount() { return static_cast<std::int32_t>(messageBase.areaList.size()); }

// Reads the record anew from the image at each call, so changes made there show up. Damage is
// ignored here because buildAreaList has noted it.
bool areaAt(std::int32_t position, AreaRecord& out) {
  if (position < 0 || position >= areaCount()) return false;
  ParseResult ignored;
  return readAreaRecord(systemView(), messageBase.areaList[static_cast<std::size_t>(position)], out, ignored);
}

void startSystemImage(const std::string& header) {
  setSystemImage(header);
  buildAreaList(AllAreas);
}

namespace {

// The record at the end of the image and of the list, which holds all
// areas while an import builds it. The image grows in place: an import of
// thousands of areas copies it no more than a few times.
bool addRecord(const std::string& record) {
  if (record.empty() || headerLengthOf(systemView()) < 0) return false;
  const std::int32_t at = messageBase.systemSize;
  const auto size = static_cast<std::int32_t>(record.size());
  // The size is raised only after the bytes are in place, so a failure leaves the image ending
  // where it did. Adding 40 bytes to an image of 500 puts the record at 500 and makes the size
  // 540.
  resizeBlock(messageBase.systemImage, at + size);
  std::uint8_t* bytes = messageBase.systemImage.span(at, size);
  if (!bytes) return false;
  std::copy(record.begin(), record.end(), bytes);
  messageBase.systemSize = at + size;
  messageBase.areaList.push_back(at);
  ++listVersion;
  return true;
}

}  // namespace

// Changes memory only; writeSystemImage brings the added areas to disk.
bool addArea(const std::string& name, const std::string& alias, std::int32_t number, int flags) {
  if (headerLengthOf(systemView()) < 0) return false;
  return addRecord(buildAreaRecord(name, &alias, number, flags));
}

bool addNamedArea(const std::string& name, std::int32_t number, int flags) {
  if (headerLengthOf(systemView()) < 0) return false;
  return addRecord(buildAreaRecord(trimBlanks(name).substr(0, kMaxAreaNameAlone), nullptr, number, flags));
}

// The file is extended first and the image only after that succeeded. The area list is not
// rebuilt: its offsets still hold, as the record goes at the end, but the new area has no position
// until buildAreaList runs.
bool appendArea(const std::string& name, const std::string& alias, std::int32_t number, int flags) {
  if (headerLengthOf(systemView()) < 0) return false;
  const std::string record = buildAreaRecord(name, &alias, number, flags);
  if (record.empty()) return false;
  platform::FileChannel file;
  if (!file.openAppend(systemFilePath())) return false;
  const bool written = file.write(record.data(), static_cast<std::int32_t>(record.size()));
  // close comes first in the test so that the file is closed even after a failed write.
  if (!file.close() || !written) return false;
  const ByteView image = systemView();
  // The joined string is a copy, made before setSystemImage replaces the block the view points
  // into.
  setSystemImage(std::string(reinterpret_cast<const char*>(image.data), image.size) + record);
  return true;
}

namespace {

// SYSTEM.DAT replaced whole by the image.
bool rewriteSystemFile() {
  const ByteView image = systemView();
  return writeWholeFile(systemFilePath(), std::string_view(reinterpret_cast<const char*>(image.data), image.size));
}

// The image becomes bytes; the list holds all areas.
void takeSystemImage(const std::string& bytes) {
  setSystemImage(bytes);
  buildAreaList(AllAreas);
}

}  // namespace

// Rebuilds the image with the new record before the first area whose name sorts after it, and
// makes that position the current area. With ALPHA and GAMMA, BETA goes to position 1 and ZETA to
// 2. If the exact name is met first, its record stays as it is, and the number and flags given are
// not used.
bool placeArea(const std::string& name, std::int32_t number, int flags) {
  std::string out = headerBytes();
  if (out.empty()) return false;
  const std::string newName = trimBlanks(name).substr(0, kMaxAreaNameAlone);
  const std::string newRecord = buildAreaRecord(newName, nullptr, number, flags);
  // The image is put together from the list, so a list narrowed by another mode would lose the
  // areas it leaves out.
  buildAreaList(AllAreas);
  bool done = false;
  std::int32_t current = messageBase.currentArea;
  AreaRecord record;
  for (std::int32_t position = 0; position < areaCount(); ++position) {
    areaAt(position, record);
    if (record.areaName == newName) {
      done = true;
    } else if (!done && compareFolded(newName, record.areaName) < 0) {
      out += newRecord;
      done = true;
      current = position;
    }
    out += recordBytes(record);
  }
  if (!done) {
    out += newRecord;
    // Still the count before the insertion, which is the position of a record added at the end.
    current = areaCount();
  }
  takeSystemImage(out);
  messageBase.currentArea = current;
  return true;
}

// placeArea plus the file. If writing fails, the image and current area go back to what they were,
// though the list then holds all areas whatever mode it had.
bool insertArea(const std::string& name, std::int32_t number, int flags) {
  // The image as it was, should the file not take the new one.
  const ByteView before = systemView();
  const std::string kept(reinterpret_cast<const char*>(before.data), before.size);
  const std::int32_t current = messageBase.currentArea;
  if (!placeArea(name, number, flags)) return false;
  if (rewriteSystemFile()) return true;
  takeSystemImage(kept);
  messageBase.currentArea = current;
  return false;
}

// Reorders the image in memory only; sortAreas also writes the file. The records' offsets refer to
// the old image, so their bytes are all gathered in out before takeSystemImage replaces it.
bool sortAreaImage(AreaSort how) {
  std::string out = headerBytes();
  if (out.empty()) return false;
  buildAreaList(AllAreas);
  std::vector<AreaRecord> records(messageBase.areaList.size());
  for (std::int32_t position = 0; position < areaCount(); ++position) areaAt(position, records[static_cast<std::size_t>(position)]);
  if (how == StableSortByName) {
    // Areas whose names differ only in case compare as equal and keep their order here.
    std::stable_sort(records.begin(), records.end(),
                     [](const AreaRecord& a, const AreaRecord& b) { return compareFolded(a.areaName, b.areaName) < 0; });
  } else {
    // shellSort is given the opposite test from stable_sort: whether a belongs after b.
    shellSort(records, [](const AreaRecord& a, const AreaRecord& b) { return compareFolded(a.areaName, b.areaName) > 0; });
  }
  std::size_t length = out.size();
  for (const AreaRecord& record : records) length += static_cast<std::size_t>(record.recordLength);
  out.reserve(length);
  for (const AreaRecord& record : records) appendRecordBytes(out, record);
  takeSystemImage(out);
  return true;
}

// Looks numbers up in a map kept between calls and rebuilt when listVersion has moved on. The
// version starts at 1 and builtFor at 0, so the first call builds it. Code that changes areaList
// must raise the version, or old positions come back.
std::int32_t areaPositionOfNumber(std::int32_t number) {
  static std::unordered_map<std::int32_t, std::int32_t> positions;
  static std::uint64_t builtFor = 0;
  if (builtFor != listVersion) {
    positions.clear();
    const ByteView image = systemView();
    for (std::int32_t at = 0; at < areaCount(); ++at) {
      std::int32_t areaNumber = -1;
      if (image.longInt(messageBase.areaList[static_cast<std::size_t>(at)] + kAreaNumberOffset, areaNumber)) {
        // emplace does not overwrite, so of several areas with the same number the first one
        // listed is found.
        positions.emplace(areaNumber, at);
      }
    }
    builtFor = listVersion;
  }
  const auto found = positions.find(number);
  return found == positions.end() ? -1 : found->second;
}

bool sortAreas() {
  const ByteView before = systemView();
  const std::string kept(reinterpret_cast<const char*>(before.data), before.size);
  if (!sortAreaImage(ShellSortByName)) return false;
  if (rewriteSystemFile()) return true;
  // The earlier order comes back when the file cannot be written.
  takeSystemImage(kept);
  return false;
}

void findAreaByNumber(std::int32_t number, std::int32_t& position, std::string& name) {
  // Called for every message of an import: only the numbers are read until
  // the area is found.
  position = -1;
  std::int32_t zeroArea = -1;
  const ByteView image = systemView();
  for (std::int32_t at = 0; at < areaCount(); ++at) {
    std::int32_t areaNumber = -1;
    image.longInt(messageBase.areaList[static_cast<std::size_t>(at)] + kAreaNumberOffset, areaNumber);
    if (areaNumber == 0) zeroArea = at;
    if (areaNumber == number) {
      position = at;
      break;
    }
  }
  // An unknown number falls back to the area numbered 0: looking for 7 among 3, 0 and 5 gives
  // position 1. Without such an area the position stays -1 and name keeps what the caller had in
  // it.
  if (position < 0 && zeroArea >= 0) {
    position = zeroArea;
    messageBase.currentAreaNumber = 0;
  }
  AreaRecord record;
  if (position >= 0 && areaAt(position, record)) name = record.areaName;
}

void findAreaByAlias(const std::string& alias, std::int32_t& number, std::int32_t& position) {
  number = -1;
  position = -1;
  const std::string wanted = beforeNul(alias);
  AreaRecord record;
  for (std::int32_t at = 0; at < areaCount() && areaAt(at, record); ++at) {
    if (record.hasAlias && compareFolded(beforeNul(record.areaAlias), wanted) == 0) {
      // Only the low 16 bits are given, so 65537 comes out as 1. A found number is thus 0 to 65535
      // and cannot be mistaken for the -1 of no match.
      number = record.areaNumber & 0xFFFF;
      position = at;
      return;
    }
  }
}

// Finds the area by name, ignoring case, and adds it when there is none. An empty name goes to the
// mail area, whose name is then handed back. Adding an area writes SYSTEM.DAT and moves the
// current area.
void findReplyArea(std::string& name, char kind, std::int32_t& position) {
  std::int32_t found = -1;
  std::int32_t mail = -1;
  AreaRecord record;
  std::string mailName;
  for (std::int32_t at = 0; at < areaCount() && areaAt(at, record); ++at) {
    // The loop does not stop at a match, so the last fitting area counts, for the name as for the
    // mail flag.
    if (compareFolded(record.areaName, name) == 0) found = at;
    if (record.areaFlags & AreaMail) {
      mail = at;
      mailName = record.areaName;
    }
  }
  position = found;
  if (name.empty()) {
    if (found < 0 && mail >= 0) {
      position = mail;
      name = mailName;
      return;
    }
    promptOk("ERROR||Reply belongs to unknown and undefined area.|Unable to load reply");
    return;
  }
  if (found >= 0) return;
  const bool mailKind = kind == 'M' || kind == 'm' || kind == 'b';
  // The count taken before the insertion becomes the new area's number: 12 listed areas give 12.
  // placeArea leaves the new position in currentArea; if the insertion fails, position stays -1.
  if (insertArea(name, areaCount(), mailKind ? AreaMail : 0)) position = messageBase.currentArea;
}

}  // namespace kestrune
