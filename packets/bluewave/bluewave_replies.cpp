#include "packets/bluewave/bluewave_replies.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/directories.h"
#include "config/options.h"
#include "core/memblock.h"
#include "core/packed_date.h"
#include "packets/archivers.h"
#include "packets/bluewave/bluewave_fields.h"
#include "packets/file_ops.h"
#include "packets/packet_life.h"
#include "packets/qwk/qwk_import.h"
#include "packets/qwk/qwk_replies.h"
#include "packets/reply_packets.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "platform/dosfs_names.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/identity.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

using bluewave::longField;
using bluewave::textField;
using bluewave::wordField;

constexpr const char* kNewExtension = ".NEW";
constexpr const char* kUplExtension = ".UPL";
constexpr const char* kUpiExtension = ".UPI";
constexpr const char* kTextExtension = ".TXT";
constexpr const char* kTaglineStart = "... ";
constexpr int kFileAttributes = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;
constexpr std::size_t kVersionLength = 19;
constexpr char kVersionShift = 10;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kFirstYear = 1970;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::int64_t daysOfYear(int year) { return isLeapYear(year) ? 366 : 365; }

std::int64_t daysOfMonth(int year, int month) { return kMonthDays[month - 1] + (month == 2 && isLeapYear(year)); }

// The text in its field, cut so that its NUL stays inside the width.
void putText(std::string& record, std::int64_t offset, std::int64_t width, const std::string& text) {
  const std::string cut = text.substr(0, static_cast<std::size_t>(width - 1));
  record.replace(static_cast<std::size_t>(offset), cut.size(), cut);
}

void putNumber(std::string& record, std::int64_t offset, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record[static_cast<std::size_t>(offset + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The version text as the index headers carry it: every code 10 higher.
std::string encodedVersion() {
  std::string text = trimBlanks(kVersionText).substr(0, kVersionLength);
  for (char& c : text) c = static_cast<char>(c + kVersionShift);
  return text;
}

std::string withoutCr(const std::string& line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// How long the records of one index layout are and where the fields lie
// that the two layouts place differently.
struct IndexLayout {
  std::int64_t recordSize, seconds, fileName, echoTag;
  bool (*isPrivate)(const ByteView& record);
};

bool uplPrivate(const ByteView& record) { return (wordField(record, kUplAttributes) & kUplPrivate) != 0; }

bool upiPrivate(const ByteView& record) {
  std::uint8_t flags = 0;
  return record.byte(kUpiFlags, flags) && (flags & kUpiPrivate) != 0;
}

constexpr IndexLayout kUplLayout = {kUplRecordSize, kUplSeconds, kUplFileName, kUplEchoTag, uplPrivate};
constexpr IndexLayout kUpiLayout = {kUpiRecordSize, kUpiSeconds, kUpiFileName, kUpiEchoTag, upiPrivate};

// The fields both layouts have, in a zero-filled record.
std::string indexRecord(const BluewaveReply& reply, const IndexLayout& layout) {
  std::string record(static_cast<std::size_t>(layout.recordSize), '\0');
  putText(record, kIndexFrom, kIndexNameWidth, reply.from);
  putText(record, kIndexTo, kIndexNameWidth, reply.to);
  putText(record, kIndexSubject, kIndexSubjectWidth, reply.subject);
  putNumber(record, layout.seconds, reply.seconds, 4);
  putText(record, layout.fileName, kIndexFileNameWidth, reply.fileName);
  putText(record, layout.echoTag, kIndexEchoTagWidth, reply.echoTag);
  return record;
}

// The fields of one record; false, with the damage noted, for a record that
// names no area or no file the temporary directory can hold.
bool replyOf(const ByteView& record, const IndexLayout& layout, std::int64_t at, BluewaveReply& reply,
             ParseResult& result) {
  reply.isPrivate = layout.isPrivate(record);
  reply.from = textField(record, kIndexFrom, kIndexNameWidth);
  reply.to = textField(record, kIndexTo, kIndexNameWidth);
  reply.subject = textField(record, kIndexSubject, kIndexSubjectWidth);
  reply.seconds = static_cast<std::uint32_t>(longField(record, layout.seconds));
  reply.echoTag = textField(record, layout.echoTag, kIndexEchoTagWidth);
  if (reply.echoTag.empty()) {
    noteDamage(result, ParseStatus::BadField, at + layout.echoTag, "echo tag");
    return false;
  }
  // Only a bare name: no drive, no directory, no wildcard.
  std::string name;
  if (!platform::dosnames::validDosName(textField(record, layout.fileName, kIndexFileNameWidth), false, &name)) {
    noteDamage(result, ParseStatus::BadField, at + layout.fileName, "text file name");
    return false;
  }
  reply.fileName = upperText(name);
  return true;
}

ParseResult parseRecords(ByteView file, std::int64_t start, std::int64_t length, const IndexLayout& layout,
                         std::vector<BluewaveReply>& replies) {
  ParseResult result;
  std::int64_t at = start;
  for (; file.holds(at, length); at += length) {
    BluewaveReply reply;
    if (replyOf(file.part(at, std::min(length, kUplFieldsRead)), layout, at, reply, result)) replies.push_back(reply);
  }
  if (at < static_cast<std::int64_t>(file.size)) noteDamage(result, ParseStatus::Truncated, at, "reply record");
  return result;
}

// ---- the area of a reply ---------------------------------------------------

// The tag an area's replies carry, as far as the record's field holds it.
std::string areaEchoTag(const AreaRecord& area) {
  return echoTagOf(area.areaAlias).substr(0, static_cast<std::size_t>(kIndexEchoTagWidth - 1));
}

// The echo tag of the area numbered number; "" when the list has no such
// area or it has no tag.
std::string echoTagOfNumber(std::int32_t number) {
  AreaRecord area;
  for (std::int32_t at = 0; areaAt(at, area); ++at) {
    if (area.areaNumber == number) return areaEchoTag(area);
  }
  return {};
}

// The number of the first area whose tag is tag, case ignored; -1 for none.
std::int32_t areaOfEchoTag(const std::string& tag) {
  const std::string wanted = upperText(tag);
  AreaRecord area;
  for (std::int32_t at = 0; areaAt(at, area); ++at) {
    const std::string own = areaEchoTag(area);
    if (!own.empty() && upperText(own) == wanted) return area.areaNumber;
  }
  return -1;
}

// ---- writing -----------------------------------------------------------------

struct IndexFiles {
  std::string upl, upi;
  std::int32_t written = 0;
  std::vector<std::string> unwritten;  // the replies left out, as the user is told
};

// n.TXT and the records of reply n; false when the reply could not be read
// or its file written.
bool addReply(std::int32_t n, IndexFiles& files) {
  ReplyRecord stored;
  if (!storedReply(n, stored)) return false;
  const std::string tag = echoTagOfNumber(stored.areaNumber);
  if (tag.empty()) {
    files.unwritten.push_back(leftOutLabel(stored));
    return true;
  }
  const std::string name = std::to_string(n) + kTextExtension;
  if (!writeWholeFile(temporaryDirectory + name, bluewaveReplyText(stored.lines))) return false;
  const BluewaveReply reply{(stored.flags & kReplyPrivate) != 0,
                            stored.from,
                            stored.to,
                            stored.subject,
                            packetSeconds(stored.date, stored.time),
                            name,
                            tag};
  files.upl += uplRecord(reply);
  files.upi += upiRecord(reply);
  ++files.written;
  return true;
}

bool writeReplyArchive() {
  const std::string packetPath = bluewaveReplyPacketPath();
  if (packetPath.empty()) return false;
  deleteAllFiles(temporaryDirectory);
  IndexFiles files{uplHeader(systemRecord.userName), upiHeader(), 0, {}};
  for (std::int32_t n = 0; n < replyStore.count; ++n) {
    if (!addReply(n, files)) return false;
  }
  sayRepliesLeftOut(files.unwritten);
  if (files.written > 0) {
    const std::string stem = temporaryDirectory + replyPacketStem(systemRecord.packetId);
    if (!writeWholeFile(stem + kUplExtension, files.upl) || !writeWholeFile(stem + kUpiExtension, files.upi) ||
        !packReplyPacket(packetPath)) {
      return false;
    }
    sayReplyPacketWritten(packetPath, systemRecord.packetId);
  }
  return true;
}

// ---- reading -------------------------------------------------------------------

// The first file of the temporary directory that matches pattern, whole.
bool firstTemporaryFile(const std::string& pattern, MemBlock& image, std::int32_t& size) {
  platform::FindState found;
  return platform::findFirst(temporaryDirectory + pattern, kFileAttributes, found) &&
         readWholeFile(temporaryDirectory + found.name, image, size);
}

// A reply's text file, at most a reply buffer of it, its line ends CR.
bool readReplyTextFile(const std::string& name, std::string& text) {
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + name)) return false;
  auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(file.length(), 0, kReplyTextSize));
  MemBlock buffer;
  readTextBytes(file, count, buffer);
  file.close();
  const std::uint8_t* bytes = count > 0 ? buffer.span(0, count) : nullptr;
  text = bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)) : std::string();
  return true;
}

// The recipient and subject as the index records carry them back.
ReadReplyHeader fieldsForm(const ReadReplyHeader& stored) {
  ReadReplyHeader form = stored;
  form.to = stored.to.substr(0, static_cast<std::size_t>(kIndexNameWidth - 1));
  form.subject = stored.subject.substr(0, static_cast<std::size_t>(kIndexSubjectWidth - 1));
  return form;
}

std::int32_t readIndexReplies(const std::string& pattern, ParseResult (*parse)(ByteView, std::vector<BluewaveReply>&),
                              ParseResult* damage) {
  loadReplyStore();
  buildAreaList(AllAreas);
  MemBlock image;
  std::int32_t size = 0;
  if (!firstTemporaryFile(pattern, image, size)) return 0;
  std::vector<BluewaveReply> replies;
  const ParseResult parsed = parse(ByteView(image, size), replies);
  if (damage) *damage = parsed;
  std::vector<ReplyRecord> read;
  for (const BluewaveReply& reply : replies) {
    // A reply to an area this packet lacks stays, with no area: the reply
    // packet made next replaces this one, and names it as left out.
    const std::int32_t found = areaOfEchoTag(reply.echoTag);
    const std::int32_t area = found < 0 ? kNoReplyArea : found;
    std::string text;
    if (!readReplyTextFile(reply.fileName, text)) continue;
    storeReadReply({reply.to, reply.from, reply.subject, reply.isPrivate, area}, bluewaveStoredText(text), fieldsForm,
                   read);
  }
  return storeRepliesRead(read) ? static_cast<std::int32_t>(read.size()) : -1;
}

void readUnpackedReplies() {
  // The replies before the damage are kept; the rest are said to be lost.
  ParseResult damage;
  if (fileExists(temporaryDirectory + "*" + kUplExtension)) {
    readUplReplies(&damage);
  } else {
    readUpiReplies(&damage);
  }
  sayPacketDamaged(damage);
}

bool isBluewaveKind(PacketKind kind) { return kind == PacketBluewave || kind == PacketBluewaveAlt; }

// The reply packet's name names the loaded system: its identifier, or the
// stem its files are given.
bool isLoadedSystem(const std::string& id) {
  if (!isBluewaveKind(systemRecord.packetKind) || systemRecord.packetId.empty()) return false;
  const std::string upper = upperText(id);
  return upper == upperText(systemRecord.packetId) || upper == upperText(replyPacketStem(systemRecord.packetId)) ||
         upper == upperText(systemFileStem(systemRecord.packetId));
}

// The identifier of the known Bluewave system the name stands for; "".
std::string knownSystemOf(const std::string& id) {
  const std::string packetId = systemOfReplyStem(id);
  const std::optional<PacketKind> kind = packetId.empty() ? std::nullopt : systemCopyKind(packetId);
  return kind && isBluewaveKind(*kind) ? packetId : std::string();
}

// The loaded packet is left for the known system: its copy with no
// messages, and the replies read into an empty store. False when nothing
// was read.
bool switchToSystem(const std::string& packetId, const std::string& directory, const std::string& fileName,
                    int compression) {
  if (!leavePacket(LeavingForLoad) || !unpackPacket(directory, fileName, compression) ||
      !restoreReplySystem(packetId)) {
    return false;
  }
  readUnpackedReplies();
  messageBase.currentArea = 0;
  loadArea();
  return true;
}

}  // namespace

std::int64_t secondsSince1970(PackedDate date, PackedTime time) {
  const PackedDate packed = static_cast<std::uint16_t>(date);
  const PackedTime clock = static_cast<std::uint16_t>(time);
  const int year = packedYear(packed);
  // The month indexes the table of month lengths: it must be one of them.
  const int month = std::clamp(packedMonth(packed), 1, 12);
  const int day = std::max(packedDay(packed), 1);
  std::int64_t days = 0;
  for (int y = kFirstYear; y < year; ++y) days += daysOfYear(y);
  for (int m = 1; m < month; ++m) days += daysOfMonth(year, m);
  days += day - 1;
  return days * kSecondsPerDay + packedHour(clock) * 3600 + packedMinute(clock) * 60;
}

std::uint32_t packetSeconds(PackedDate date, PackedTime time) {
  return static_cast<std::uint32_t>(secondsSince1970(date, time) & 0xFFFFFFFF);
}

std::string echoTagOf(const std::string& alias) {
  const std::size_t nul = alias.find('\0');
  return nul == std::string::npos ? alias : alias.substr(nul + 1);
}

std::string bluewaveReplyText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += withoutCr(line) + "\r\n";
  const bool tagline = !lines.empty() && withoutCr(lines.back()).rfind(kTaglineStart, 0) == 0;
  return text + (tagline ? "" : "\r") + qwkTearLine() + "\r\n";
}

std::string bluewaveStoredText(const std::string& bytes) {
  // Only the CR this program puts after its tear line goes: a text that
  // ends otherwise keeps its last byte.
  const bool endsInCr = !bytes.empty() && bytes.back() == '\r';
  return withoutTearLine(endsInCr ? bytes.substr(0, bytes.size() - 1) : bytes);
}

std::string uplHeader(const std::string& userName) {
  std::string header(kUplHeaderSize, '\0');
  putText(header, kUplVersion, kUplVersionWidth, encodedVersion());
  header[kUplMajor] = static_cast<char>(kVersionMajor);
  header[kUplMinor] = static_cast<char>(kVersionMinor);
  putText(header, kUplReaderName, kUplReaderNameWidth, std::string(kProductName) + " " + kVersionText);
  putNumber(header, kUplHeaderLength, kUplHeaderSize, 2);
  putNumber(header, kUplRecordLength, kUplRecordSize, 2);
  putText(header, kUplUserName, kUplUserNameWidth, userName);
  putText(header, kUplTearName, kUplTearNameWidth, kShortProductName);
  return header;
}

std::string uplRecord(const BluewaveReply& reply) {
  std::string record = indexRecord(reply, kUplLayout);
  putNumber(record, kUplAttributes, reply.isPrivate ? kUplPrivate : 0, 2);
  return record;
}

std::string upiHeader() {
  std::string header(kUpiHeaderSize, '\0');
  putText(header, kUpiVersion, kUpiVersionWidth, encodedVersion());
  return header;
}

std::string upiRecord(const BluewaveReply& reply) {
  std::string record = indexRecord(reply, kUpiLayout);
  record[kUpiFlags] = static_cast<char>(reply.isPrivate ? kUpiPrivate : 0);
  return record;
}

ParseResult parseUplReplies(ByteView file, std::vector<BluewaveReply>& replies) {
  // Lengths below the layout's would put fields of one record in the next.
  const std::int64_t header = std::max<std::int64_t>(wordField(file, kUplHeaderLength), kUplHeaderSize);
  const std::int64_t record = std::max<std::int64_t>(wordField(file, kUplRecordLength), kUplRecordSize);
  if (!file.holds(0, header)) {
    ParseResult result;
    noteDamage(result, ParseStatus::Truncated, 0, "header");
    return result;
  }
  return parseRecords(file, header, record, kUplLayout, replies);
}

ParseResult parseUpiReplies(ByteView file, std::vector<BluewaveReply>& replies) {
  if (!file.holds(0, kUpiHeaderSize)) {
    ParseResult result;
    noteDamage(result, ParseStatus::Truncated, 0, "header");
    return result;
  }
  return parseRecords(file, kUpiHeaderSize, kUpiRecordSize, kUpiLayout, replies);
}

std::string bluewaveReplyPacketPath() {
  const std::string stem = replyPacketStem(systemRecord.packetId);
  return stem.empty() ? std::string() : options.replyPacketPath + stem + kNewExtension;
}

bool writeBluewaveReplies() {
  buildAreaList(AllAreas);
  loadReplyStore();
  const bool safe = replyStore.count == 0 || writeReplyArchive();
  buildAreaList(AreasWithMessages);
  return safe;
}

std::int32_t readUplReplies(ParseResult* damage) {
  return readIndexReplies(std::string("*") + kUplExtension, parseUplReplies, damage);
}

std::int32_t readUpiReplies(ParseResult* damage) {
  return readIndexReplies(std::string("*") + kUpiExtension, parseUpiReplies, damage);
}

void loadBluewaveReplies(const std::string& directory, const std::string& fileName, int compression, int& next) {
  const std::string id = fileName.substr(0, fileName.find('.'));
  repliesRead = {};
  if (isLoadedSystem(id)) {
    if (!unpackPacket(directory, fileName, compression)) return;
    readUnpackedReplies();
  } else if (const std::string packetId = knownSystemOf(id); !packetId.empty()) {
    if (!switchToSystem(packetId, directory, fileName, compression)) return;
  } else {
    sayUnknownSystem(fileName, "Bluewave");
    return;
  }
  sayRepliesRead(fileName);
  loadReplyStore();
  if (replyStore.count > 0) next = MenuReply;
}

}  // namespace kestrune
