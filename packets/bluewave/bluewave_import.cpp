#include "packets/bluewave/bluewave_import.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "config/directories.h"
#include "core/byteview.h"
#include "core/memblock.h"
#include "packets/bluewave/bluewave_fields.h"
#include "packets/file_ops.h"
#include "packets/qwk/qwk_import.h"
#include "packets/systems.h"
#include "packets/textutil.h"
#include "platform/dosfs.h"
#include "platform/dosfs_names.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/system_file.h"
#include "screen/input.h"
#include "screen/promptbox.h"

namespace kestrune {

namespace {

using bluewave::longField;
using bluewave::textField;
using bluewave::wordField;

constexpr int kFileAttributes = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;
constexpr std::size_t kPacketIdLength = 8;
// Area numbers run from 0; the bulletin area owns the last one.
constexpr std::int64_t kMaxAreas = kBulletinAreaNumber;

// A whole file of the temporary directory, the first that matches pattern.
struct PacketFile {
  std::string name;
  MemBlock image;
  std::int32_t size = 0;
  ByteView view() const { return ByteView(image, size); }
};

bool findPacketFile(const std::string& pattern, std::string& name) {
  platform::FindState found;
  if (!platform::findFirst(temporaryDirectory + pattern, kFileAttributes, found)) return false;
  name = found.name;
  return true;
}

// The texts are in the .DAT named like the headers: another .DAT of the
// packet, such as a new-files list, may come first in the directory.
bool findTextsFile(const std::string& ftiName, std::string& name) {
  const std::string own = ftiName.substr(0, ftiName.find('.')) + ".DAT";
  return findPacketFile(own, name) || findPacketFile("*.DAT", name);
}

bool readPacketFile(const std::string& pattern, PacketFile& file) {
  return findPacketFile(pattern, file.name) && readWholeFile(temporaryDirectory + file.name, file.image, file.size);
}

// The record at offset, when the whole of its stated length is in the file.
// Its fields are read at their places in the record of the public layout,
// even where the stated length is shorter, as far as the file goes.
bool recordAt(const ByteView& file, std::int64_t offset, std::int64_t stated, std::int64_t original,
              ByteView& record) {
  if (!file.holds(offset, stated)) return false;
  const std::int64_t rest = static_cast<std::int64_t>(file.size) - offset;
  record = file.part(offset, std::min(std::max(stated, original), rest));
  return true;
}

struct RecordLengths {
  std::int64_t header = kInfHeaderSize, area = kAreaRecordSize, mix = kMixRecordSize, fti = kFtiRecordSize;
};
RecordLengths lengths;

std::int64_t statedLength(const ByteView& header, std::int64_t offset, std::int64_t otherwise) {
  const std::uint16_t value = wordField(header, offset);
  return value == 0 ? otherwise : value;
}

void readInfHeader(const PacketFile& inf) {
  const ByteView header = inf.view();
  systemRecord.userName = textField(header, kInfUserName, kInfUserNameWidth);
  systemRecord.sysop = textField(header, kInfSysop, kInfSysopWidth);
  systemRecord.systemName = textField(header, kInfSystemName, kInfSystemNameWidth);
  // The identifier names the system's files: a DOS base name at most, even
  // when the field has no NUL.
  systemRecord.packetId = textField(header, kInfPacketId, kInfPacketIdWidth).substr(0, kPacketIdLength);
  if (systemRecord.packetId.empty()) systemRecord.packetId = inf.name.substr(0, inf.name.find('.'));
  lengths.header = statedLength(header, kInfHeaderLength, kInfHeaderSize);
  lengths.area = statedLength(header, kInfAreaLength, kAreaRecordSize);
  lengths.mix = statedLength(header, kInfMixLength, kMixRecordSize);
  lengths.fti = statedLength(header, kInfFtiLength, kFtiRecordSize);
  std::uint8_t format = 0;
  header.byte(kInfReplyFormat, format);
  systemRecord.packetKind = format == 0 ? PacketBluewave : PacketBluewaveAlt;
}

bool firstAreaRecord(const ByteView& file, ByteView& record) {
  return recordAt(file, lengths.header, lengths.area, kAreaRecordSize, record);
}

void readInfAreas(const PacketFile& inf) {
  const ByteView file = inf.view();
  ByteView record;
  std::int32_t number = 0;
  for (std::int64_t at = lengths.header; number < kMaxAreas && recordAt(file, at, lengths.area, kAreaRecordSize, record);
       at += lengths.area, ++number) {
    std::string alias = textField(record, kAreaNumber, kAreaNumberWidth);
    alias += '\0';
    alias += textField(record, kAreaEchoTag, kAreaEchoTagWidth);
    addArea(textField(record, kAreaTitle, kAreaTitleWidth), alias, number, 0);
  }
}

// A reader file name of the header, when it is a bare 8.3 name; else "".
std::string readerFile(const ByteView& header, int index) {
  const std::string name = textField(header, kInfReaderFiles + index * kInfReaderFileWidth, kInfReaderFileWidth);
  std::string normalized;
  return platform::dosnames::validDosName(name, false, &normalized) ? normalized : std::string();
}

bool bulletinsPresent(const ByteView& header) {
  for (int i = 0; i < kInfReaderFileCount; ++i) {
    const std::string name = readerFile(header, i);
    if (!name.empty() && fileExists(temporaryDirectory + name)) return true;
  }
  return fileExists(temporaryDirectory + "NEWFILES.*");
}

void importBulletinFiles(const ByteView& header) {
  startBulletins();
  for (int i = 0; i < kInfReaderFileCount; ++i) {
    const std::string name = readerFile(header, i);
    if (!name.empty()) addBulletin(name, "", appendTextAsGiven);
  }
  addBulletin("NEWFILES.*", "New File Listing", appendTextAsGiven);
}

// An area as findAreaByAlias finds it: its number (low 16 bits) and list
// position.
struct AliasedArea {
  std::int32_t number = -1, position = -1;
};

// The files of the message step, the areas by the upper-cased area number
// text of their alias (the first of each), and what it has found wrong.
struct MessageImport {
  PacketFile mix, fti;
  platform::FileChannel dat;
  std::int64_t datSize = 0;
  MemBlock text;
  std::unordered_map<std::string, AliasedArea> areaOf;
  ParseResult damage;
};

void mapAliases(MessageImport& in) {
  AreaRecord record;
  for (std::int32_t at = 0; areaAt(at, record); ++at) {
    if (record.hasAlias) {
      in.areaOf.try_emplace(upperText(record.areaAlias.substr(0, record.areaAlias.find('\0'))),
                            AliasedArea{record.areaNumber & 0xFFFF, at});
    }
  }
}

// The text of a message into the working header: the bytes after the
// leading space, or all of them when the space is missing.
void readText(MessageImport& in, std::int64_t offset, std::int64_t length) {
  std::string& text = messageBase.header.text;
  text.clear();
  if (offset < 0 || length < 1 || offset > in.datSize - length || length > INT32_MAX) {
    noteDamage(in.damage, ParseStatus::Truncated, offset, "message text");
    return;
  }
  std::uint8_t first = 0;
  if (!in.dat.seek(offset) || in.dat.read(&first, 1) != 1) {
    noteDamage(in.damage, ParseStatus::Truncated, offset, "message text");
    return;
  }
  std::int32_t count = static_cast<std::int32_t>(length) - 1;
  if (first != ' ') {
    in.dat.seek(offset);
    ++count;
  }
  if (count == 0) return;
  readTextBytes(in.dat, count, in.text);
  if (count > 0 && in.text.size() >= count) text.assign(reinterpret_cast<const char*>(in.text.span(0, count)), count);
}

void storeFtiRecord(MessageImport& in, const ByteView& record, std::int32_t areaNumber) {
  countImportedMessage();
  MessageHeader& m = messageBase.header;
  m = MessageHeader{};
  m.status = (wordField(record, kFtiFlags) & kFtiPrivate) != 0 ? StatusPrivate : 0;
  m.fromName = textField(record, kFtiFrom, kFtiFromWidth);
  m.toName = textField(record, kFtiTo, kFtiToWidth);
  m.subject = textField(record, kFtiSubject, kFtiSubjectWidth);
  cleanSubject(m.subject);
  PackedDate date = 0;
  PackedTime time = 0;
  parseDateTime(textField(record, kFtiDate, kFtiDateWidth), date, time);
  m.date = static_cast<std::uint16_t>(date);
  m.time = static_cast<std::uint16_t>(time);
  m.number = wordField(record, kFtiNumber);
  m.replyTo = wordField(record, kFtiReplyTo);
  readText(in, longField(record, kFtiTextOffset), static_cast<std::uint32_t>(longField(record, kFtiTextLength)));
  storeMessage(m, areaNumber, appendTextAsGiven);
}

// The messages of one MIX record; an FTI record outside its file ends them.
void importMixRecord(MessageImport& in, const ByteView& mix) {
  const std::string alias = textField(mix, kMixAreaNumber, kMixAreaNumberWidth);
  const auto found = in.areaOf.find(upperText(alias.substr(0, alias.find('\0'))));
  if (found == in.areaOf.end()) return;
  const std::int32_t number = found->second.number;
  messageBase.currentArea = found->second.position;
  const ByteView fti = in.fti.view();
  std::int64_t at = longField(mix, kMixFtiOffset);
  ByteView record;
  for (std::uint16_t left = wordField(mix, kMixMessageCount); left > 0; --left, at += lengths.fti) {
    if (!recordAt(fti, at, lengths.fti, kFtiRecordSize, record)) {
      noteDamage(in.damage, ParseStatus::Truncated, at, "FTI record");
      return;
    }
    storeFtiRecord(in, record, number);
  }
}

// The .INF, read by the system step for the areas and the bulletins.
PacketFile infFile;

}  // namespace

ParseResult readBluewaveSystem() {
  lengths = RecordLengths{};
  freeBlock(infFile.image);
  infFile = PacketFile{};
  readPacketFile("*.INF", infFile);
  readInfHeader(infFile);
  return {};
}

ParseResult readBluewaveAreas() {
  readInfAreas(infFile);
  if (bulletinsPresent(infFile.view())) addArea(kBulletinAreaName, "", kBulletinAreaNumber, 0);
  return {};
}

ParseResult importBluewaveBulletins() {
  importBulletinFiles(infFile.view());
  freeBlock(infFile.image);
  infFile = PacketFile{};
  return {};
}

bool bluewavePacketDescribed() {
  lengths = RecordLengths{};
  PacketFile inf;
  if (!readPacketFile("*.INF", inf)) return false;
  const SystemRecord kept = systemRecord;
  readInfHeader(inf);
  const bool named = showsText(systemRecord.systemName);
  systemRecord = kept;
  ByteView record;
  const bool described = named || firstAreaRecord(inf.view(), record);
  freeBlock(inf.image);
  return described;
}

ParseResult importBluewaveMessages() {
  MessageImport in;
  std::string datName;
  if (!readPacketFile("*.FTI", in.fti) || !findTextsFile(in.fti.name, datName) || !readPacketFile("*.MIX", in.mix)) {
    return {};
  }
  if (!in.dat.openInput(temporaryDirectory + datName)) return {};
  in.datSize = in.dat.length();
  mapAliases(in);
  const ByteView mix = in.mix.view();
  ByteView record;
  for (std::int64_t at = 0; recordAt(mix, at, lengths.mix, kMixRecordSize, record); at += lengths.mix) {
    importMixRecord(in, record);
  }
  if (static_cast<std::int64_t>(mix.size) % lengths.mix != 0) {
    noteDamage(in.damage, ParseStatus::Truncated, static_cast<std::int64_t>(mix.size), "MIX record");
  }
  freeBlock(in.text);
  return in.damage;
}

}  // namespace kestrune
