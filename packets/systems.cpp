/*
 * Keeps systemRecord and the header of SYSTEM.DAT in step, and files copies of SYSTEM.DAT by
 * packet identifier. An import fills the record, calls startImportedSystem, adds areas to the
 * message base's image and ends with writeImportedSystem; loadSystem and restoreSystem rebuild the
 * record from disk. File names for copies and read marks come from systemCopyPath, and lookups in
 * the other direction open the copy and check that its identifier leads back to the name.
 */
#include "packets/systems.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "config/directories.h"
#include "config/options.h"
#include "platform/dosfs.h"
#include "platform/dosfs_names.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/read_marks.h"
#include "reading/system_file.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

SystemRecord systemRecord;

namespace {

// The program's own files in the systems directory, and the names DOS keeps
// for its devices: no packet may take them.
constexpr std::array<const char*, 9> kReservedNames = {"OPTIONS", "FIND", "TAGLINE", "TEMPTAG", "ADDRESS",
                                                       "CON",     "PRN",  "AUX",     "NUL"};
constexpr int kMaxPlainName = 8;
constexpr int kHashSlots = 10;
constexpr const char* kCopyExtension = ".DAT";

// The order of the strings in the file, used for both reading and writing; moving an entry would
// make existing SYSTEM.DAT files and copies decode into the wrong fields. packetId must stay first
// because copyIdentifier reads just the first string.
std::array<std::string*, kHeaderStringCount> headerStrings(SystemRecord& r) {
  return {&r.packetId, &r.systemName, &r.location, &r.phone, &r.sysop,
          &r.userName, &r.door,       &r.software, &r.controlName, &r.packetPath};
}

constexpr const char* kHeaderStringNames[kHeaderStringCount] = {
    "packetId", "systemName", "location", "phone", "sysop", "userName", "door", "software", "controlName", "packetPath"};

bool isDeviceName(const std::string& upper) {
  if (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0)) {
    return upper[3] >= '1' && upper[3] <= '9';
  }
  return false;
}

// 1 to 8 letters, digits, "_" or "-", and not a name the directory keeps.
bool isPlainName(const std::string& upper) {
  if (upper.empty() || upper.size() > kMaxPlainName) return false;
  for (char c : upper) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  }
  for (const char* reserved : kReservedNames) {
    if (upper == reserved) return false;
  }
  return !isDeviceName(upper);
}

// 32-bit FNV-1a. The result is part of file names on disk, so a changed constant or order would
// leave existing copies unfound.
std::uint32_t nameHash(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The packetId kept in a copy's header, or false when it cannot be read.
bool copyIdentifier(const std::string& path, std::string& id) {
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(path, image, size)) return false;
  const ByteView view(image, size);
  // Read as loadSystem reads it, so a copy is found by what its header says.
  const std::int32_t length = headerLengthOf(view);
  ByteCursor cursor(length >= 0 ? view.part(0, length) : view, kHeaderStringsOffset);
  return !cursor.atEnd() && cursor.countedCut(id, "packetId");
}

// The stem is "~", six hexadecimal digits and one slot digit, 1 + 6 + 1 = 8 characters, and "~"
// keeps it apart from plain names. All ten slots are searched even after a free one, because the
// identifier's own copy may lie behind a gap. A file that cannot be read counts as taken, and with
// all ten taken by others the result is empty.
std::string hashedCopyPath(const std::string& upper) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "~%06X", static_cast<unsigned>(nameHash(upper) & 0xFFFFFF));
  std::string free;
  for (int slot = 0; slot < kHashSlots; ++slot) {
    const std::string path = systemsDirectory + stem + std::to_string(slot) + kCopyExtension;
    std::string id;
    if (platform::fileLength(path) < 0) {
      if (free.empty()) free = path;
    } else if (copyIdentifier(path, id) && upperText(id) == upper) {
      return path;
    }
  }
  return free;
}

// Expects a cleared record: a header that ends early leaves the later strings as they were. Damage
// in a string stops the loop, since the start of the next one depends on its length, and is noted
// for loadSystem's result.
void decodeHeader(ByteView image) {
  const std::int32_t length = headerLengthOf(image);
  const ByteView header = length >= 0 ? image.part(0, length) : image;
  std::uint8_t byte = 0;
  if (header.byte(kPacketKindOffset, byte)) systemRecord.packetKind = static_cast<PacketKind>(byte);
  if (header.byte(kCompressionOffset, byte)) systemRecord.compression = byte;
  ByteCursor cursor(header, kHeaderStringsOffset);
  const auto strings = headerStrings(systemRecord);
  for (int i = 0; i < kHeaderStringCount; ++i) {
    if (cursor.atEnd() || !cursor.countedCut(*strings[static_cast<std::size_t>(i)], kHeaderStringNames[i])) break;
  }
  if (!cursor.result.ok()) noteDamage(messageBase.systemDamage, cursor.result.status, cursor.result.offset, cursor.result.field);
}

}  // namespace

std::string systemHeaderBytes() {
  MemBlock& block = messageBase.recordBuilder;
  if (block.size() < kRecordBuilderSize) allocBlock(block, kRecordBuilderSize);
  fillBytes(block, 0, block.size(), 0);
  block.set(kPacketKindOffset, static_cast<std::uint8_t>(systemRecord.packetKind));
  block.set(kCompressionOffset, static_cast<std::uint8_t>(systemRecord.compression));
  writeWord(block, kSystemFlagsOffset, systemRecord.systemFlags);
  // Strings follow each other as a length byte and the text, so "BOARD" takes 1 + 5 = 6 bytes and
  // an empty string one.
  std::int32_t offset = kHeaderStringsOffset;
  for (std::string* text : headerStrings(systemRecord)) {
    // A longer string would wrap its length byte.
    const std::string cut = text->substr(0, kMaxStringLength);
    putString(block, offset, cut);
    offset += 1 + static_cast<std::int32_t>(cut.size());
  }
  writeLong(block, kHeaderLengthOffset, offset);
  const std::uint8_t* bytes = block.span(0, offset);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(offset)) : std::string();
}

namespace {

// A copy with every area's messageCount cleared; a damaged tail is kept as
// it is, since nothing reads past it.
std::string withCountsCleared(ByteView copy) {
  std::string out(reinterpret_cast<const char*>(copy.data), copy.size);
  std::int64_t offset = headerLengthOf(copy);
  if (offset < 0) return out;
  AreaRecord record;
  ParseResult ignored;
  while (offset < static_cast<std::int64_t>(copy.size) && readAreaRecord(copy, offset, record, ignored)) {
    // The zeros take the same number of bytes, so the record offsets read from the untouched input
    // stay right for out.
    out.replace(static_cast<std::size_t>(offset + kAreaCountOffset), kAreaCountSize, kAreaCountSize, '\0');
    offset += record.recordLength;
  }
  return out;
}

}  // namespace

void clearSystemRecord() { systemRecord = SystemRecord{}; }

bool writeSystemHeader() {
  const bool written = startImportedSystem();
  // This clears and rereads the record, so after a failed write it describes the old file, not the
  // caller's values.
  loadSystem(AreasWithMessages);
  return written;
}

bool startImportedSystem() {
  // Storing into the previous packet's files ends here.
  closeAreaFiles();
  const std::string header = systemHeaderBytes();
  const bool written = !header.empty() && writeWholeFile(systemFilePath(), header);
  // Done even after a failed write: the import then still has an image to add areas to.
  startSystemImage(header);
  return written;
}

bool loadSystem(AreaListMode areaListMode) {
  clearSystemRecord();
  const bool read = readSystemImage() && messageBase.systemSize > 0;
  buildAreaList(areaListMode);
  if (read) decodeHeader(systemView());
  // Comes after decodeHeader, which supplies the identifier the path is built from.
  openReadMarks(readMarksPath(systemRecord.packetId), systemRecord.packetId);
  return read && messageBase.systemDamage.ok();
}

std::string systemCopyPath(const std::string& packetId) {
  const std::string upper = upperText(packetId);
  // For example, "myboard" becomes MYBOARD.DAT, while "my.board" and the reserved "find" go to
  // hashed names.
  if (isPlainName(upper)) return systemsDirectory + upper + kCopyExtension;
  return hashedCopyPath(upper);
}

std::string systemFileStem(const std::string& packetId) {
  if (packetId.empty()) return {};
  const std::string copy = systemCopyPath(packetId);
  const std::size_t slash = copy.rfind('\\'), dot = copy.rfind('.');
  if (copy.empty() || slash == std::string::npos || dot == std::string::npos || dot < slash) return {};
  return copy.substr(slash + 1, dot - slash - 1);
}

// An identifier "OPTIONS" gives OPTIONS here, though its copy has a hashed name because the
// systems directory reserves that one.
std::string replyPacketStem(const std::string& packetId) {
  const std::string upper = upperText(packetId);
  // validDosName refuses drives, separators, dots, wildcards, blanks and
  // control characters: the name stays inside the reply packet path.
  // Device names (CON, NUL) are ordinary files to the DOS layer.
  if (!upper.empty() && upper.find('.') == std::string::npos && platform::dosnames::validDosName(upper, false))
    return upper;
  return systemFileStem(packetId);
}

std::string systemOfReplyStem(const std::string& stem) {
  // The name of the copy (reply packets were once named so), or the
  // identifier itself, whose copy may be filed under a hashed name.
  if (const std::string id = systemOfFileStem(stem); !id.empty()) return id;
  const std::string path = systemCopyPath(stem);
  std::string id;
  // The path may be one for a new copy, so the file must exist, and its identifier must lead back
  // to the stem.
  if (path.empty() || platform::fileLength(path) < 0 || !copyIdentifier(path, id) || id.empty()) return {};
  return upperText(replyPacketStem(id)) == upperText(stem) ? id : std::string();
}

// A renamed file is refused: if A.DAT holds the identifier B, systemCopyPath gives B.DAT and the
// paths differ.
std::string systemOfFileStem(const std::string& stem) {
  std::string name;
  if (!platform::dosnames::validDosName(stem + kCopyExtension, false, &name)) return {};
  const std::string path = systemsDirectory + upperText(name);
  std::string id;
  if (platform::fileLength(path) < 0 || !copyIdentifier(path, id) || id.empty()) return {};
  return upperText(systemCopyPath(id)) == upperText(path) ? id : std::string();
}

std::optional<PacketKind> systemCopyKind(const std::string& packetId) {
  const std::string path = systemCopyPath(packetId);
  MemBlock image;
  std::int32_t size = 0;
  if (path.empty() || platform::fileLength(path) < 0 || !readWholeFile(path, image, size)) return std::nullopt;
  std::uint8_t kind = 0;
  if (!ByteView(image, size).byte(kPacketKindOffset, kind)) return std::nullopt;
  return static_cast<PacketKind>(kind);
}

bool saveSystemCopy() {
  MemBlock image;
  std::int32_t size = 0;
  return readWholeFile(systemFilePath(), image, size) && saveSystemCopyOf(ByteView(image, size));
}

// The name comes from the global record, not from the bytes, so systemRecord must already describe
// the same system.
bool saveSystemCopyOf(ByteView system) {
  const std::string path = systemCopyPath(systemRecord.packetId);
  return !path.empty() && writeWholeFile(path, std::string_view(reinterpret_cast<const char*>(system.data), system.size));
}

std::string readMarksPath(const std::string& packetId) {
  const std::string stem = systemFileStem(packetId);
  return stem.empty() ? std::string() : systemsDirectory + stem + ".RDM";
}

// Without a copy nothing is replaced: the present SYSTEM.DAT is loaded again and the result is
// still true. The load's own result is dropped, so damage shows in messageBase.systemDamage alone.
bool restoreSystem(const std::string& packetId) {
  const std::string path = systemCopyPath(packetId);
  bool ok = true;
  if (!path.empty() && platform::fileLength(path) >= 0) {
    MemBlock copy;
    std::int32_t size = 0;
    ok = readWholeFile(path, copy, size) && writeWholeFile(systemFilePath(), withCountsCleared(ByteView(copy, size)));
  }
  loadSystem(AreasWithMessages);
  return ok;
}

bool writeImportedSystem() {
  // Cleared first so that the reason shown below belongs to this write and not to an earlier
  // failure.
  platform::clearLastError();
  if (writeSystemImage()) {
    // A SOUP packet names no user: its mail is addressed to the address the options give.
    const std::string marks = readMarksPath(systemRecord.packetId);
    // Lost read marks are reported but do not fail the import, since the messages themselves are
    // stored.
    if (!settleImportedMarks(marks, systemRecord.packetId, systemRecord.userName, options.defaultUserName))
      promptOk("The read marks could not be saved:|" + marks);
    return true;
  }
  // The reason the DOS layer recorded, as a sentence of its own.
  std::string reason = platform::errorText(platform::lastError());
  if (reason.empty()) reason = "the work directory could not be written";
  // Expects a lower-case first letter: "the" becomes "The". The fallback above guarantees there is
  // a character to change.
  reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  promptOk("The packet could not be stored whole!|" + reason + ".");
  return false;
}

}  // namespace kestrune
