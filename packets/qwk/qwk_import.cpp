#include "packets/qwk/qwk_import.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "config/directories.h"
#include "config/options.h"
#include "core/memblock.h"
#include "packets/file_ops.h"
#include "packets/qwk/headers_dat.h"
#include "packets/qwk/messages_dat.h"
#include "packets/qwk/qwke.h"
#include "packets/systems.h"
#include "packets/textutil.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/window.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/system_file.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

namespace {

// What one import keeps between its steps.
struct QwkImport {
  std::string doorVersion;
  // Where the conference count of CONTROL.DAT starts, once its system
  // lines are read; -1 without the file.
  std::int64_t conferencesAt = -1;
  std::string welcomeFile, newsFile, logoffFile;
  int bulletinCounter = 1;
};
QwkImport import;

constexpr int kPacketIdLength = 8;
constexpr int kTmailFlags = 3;
constexpr int kHighestConference = kBulletinAreaNumber - 1;
constexpr int kFileAttributes = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;

std::string beforeComma(const std::string& line) { return line.substr(0, line.find(',')); }

std::string afterComma(const std::string& line, std::size_t count) {
  const std::size_t comma = line.find(',');
  return comma == std::string::npos ? line.substr(0, count) : line.substr(comma + 1, count);
}

// The next line, when the file has one; at its end line is left alone.
bool nextLine(platform::FileChannel& file, std::string& line, bool trim) {
  if (file.position() >= file.length()) return false;
  readLine(file, line, trim, true, kQwkLineLength);
  return true;
}

// The value of a DOOR.ID line from a 1-based column on, trimmed.
std::string doorValue(const std::string& line, std::size_t column) {
  return column - 1 < line.size() ? trimBlanks(line.substr(column - 1)) : std::string();
}

void readDoorLine(const std::string& line) {
  struct DoorKey {
    const char* text;
    std::size_t column;
    std::string* value;
  };
  const DoorKey keys[] = {
      {"DOOR =", 7, &systemRecord.door},
      {"VERSION =", 10, &import.doorVersion},
      {"SYSTEM =", 9, &systemRecord.software},
      {"CONTROLNAME =", 14, &systemRecord.controlName},
  };
  for (const DoorKey& key : keys) {
    if (line.find(key.text) == std::string::npos) continue;
    *key.value = doorValue(line, key.column);
    return;
  }
}

// Lines 1 to 10: the system, its sysop and identifier, the user.
void readSystemLines(platform::FileChannel& file) {
  std::string line;
  nextLine(file, systemRecord.systemName, true);
  nextLine(file, systemRecord.location, true);
  nextLine(file, systemRecord.phone, true);
  if (nextLine(file, line, false)) systemRecord.sysop = trimBlanks(beforeComma(line));
  if (nextLine(file, line, false)) systemRecord.packetId = upperText(trimBlanks(afterComma(line, kPacketIdLength)));
  nextLine(file, line, false);
  nextLine(file, systemRecord.userName, true);
  if (nextLine(file, line, true)) systemRecord.systemFlags = upperText(line) == "TMAIL" ? kTmailFlags : 0;
  nextLine(file, line, false);
  nextLine(file, line, false);
}

// Line 11 and the pairs after it. A number that no message can name, or
// that the bulletin area owns, and a number given twice, get no area.
void readConferences(platform::FileChannel& file) {
  std::string line;
  if (!nextLine(file, line, false)) return;
  std::int64_t count = fieldValue(line) + 1;
  std::vector<bool> taken(kBulletinAreaNumber + 1, false);
  std::string number, name;
  for (; count > 0 && nextLine(file, number, false); --count) {
    name.clear();
    if (!nextLine(file, name, false)) break;
    const std::int64_t value = fieldValue(number);
    if (value < 0 || value > kHighestConference || taken[static_cast<std::size_t>(value)]) continue;
    taken[static_cast<std::size_t>(value)] = true;
    addArea(name, "", static_cast<std::int32_t>(value), 0);
  }
}

bool bulletinsPresent() {
  const std::string& temp = temporaryDirectory;
  if (fileExists(temp + "BLT-*.*") || fileExists(temp + "SESSION.TXT") || fileExists(temp + "NEWFILES.DAT")) {
    return true;
  }
  for (const std::string* name : {&import.welcomeFile, &import.newsFile, &import.logoffFile}) {
    const std::string pattern = packetFilePattern(*name);
    if (!pattern.empty() && fileExists(temp + pattern)) return true;
  }
  return false;
}

// The number of the area at a list position; -1 outside the list.
std::int32_t areaNumberAt(std::int32_t position) {
  AreaRecord area;
  return areaAt(position, area) ? area.areaNumber : -1;
}

// The highest conference of the packet. The bulletin area does not count:
// with it, every pair of conference bytes would pass for a conference and a
// door's one-byte number would never be seen.
std::int32_t highestConference() {
  std::int32_t highest = -1;
  for (std::int32_t i = 0; i < areaCount(); ++i) {
    const std::int32_t number = areaNumberAt(i);
    if (number != kBulletinAreaNumber) highest = std::max(highest, number);
  }
  return highest;
}

// MESSAGES.DAT while it is read: where the next header starts, the area of
// each conference number, and what the window was last told.
struct MessageImport {
  platform::FileChannel file;
  std::int64_t size = 0;
  std::int64_t position = kQwkBlockSize;
  std::int32_t highestArea = -1;
  // Area list positions by conference: the first area of that number, else
  // area 0's (as findAreaByNumber answers), else -1.
  std::vector<std::int32_t> areaOf;
  // The number of the area at each list position.
  std::vector<std::int32_t> numberAt;
  QwkHeader header;  // kept, so that its strings are not made anew for each message
  bool areasAdded = false;
  ParseResult damage;
  // The board's extensions, when they are read: HEADERS.DAT, and what the
  // messages showed of them.
  bool extensions = false;
  HeadersDat headers;
  QwkExtensionsSeen seen;
};

void mapConferences(MessageImport& in) {
  in.areaOf.assign(kBulletinAreaNumber + 1, -1);
  in.numberAt.assign(static_cast<std::size_t>(areaCount()), -1);
  for (std::int32_t i = 0; i < areaCount(); ++i) {
    const std::int32_t number = areaNumberAt(i);
    in.numberAt[static_cast<std::size_t>(i)] = number;
    if (number >= 0 && number <= kBulletinAreaNumber && in.areaOf[static_cast<std::size_t>(number)] < 0) {
      in.areaOf[static_cast<std::size_t>(number)] = i;
    }
  }
  const std::int32_t zero = in.areaOf[0];
  for (std::int32_t& position : in.areaOf) {
    if (position < 0) position = zero;
  }
}

// A conference CONTROL.DAT does not name, in a packet without conference 0
// to take its messages: it gets an area of its own, at the end of the list
// until the areas are sorted again. The packet was not whole all the same.
// The area's list position, or -1 when none could be added.
std::int32_t addConferenceArea(MessageImport& in, std::int32_t conference, std::int64_t headerAt) {
  noteDamage(in.damage, ParseStatus::BadField, headerAt + kQwkConference, "conference number");
  if (conference < 0 || conference >= kBulletinAreaNumber ||
      !addArea("Conference " + std::to_string(conference), "", conference, 0)) {
    return -1;
  }
  const std::int32_t position = areaCount() - 1;
  if (areaNumberAt(position) != conference) return -1;
  in.numberAt.resize(static_cast<std::size_t>(areaCount()), -1);
  in.numberAt[static_cast<std::size_t>(position)] = conference;
  in.areaOf[static_cast<std::size_t>(conference)] = position;
  in.areasAdded = true;
  return position;
}

// The working header holds the message's text already; headerAt is where
// its header lies in MESSAGES.DAT.
void storeQwkMessage(MessageImport& in, std::int64_t headerAt, std::int32_t areaNumber) {
  const QwkHeader& header = in.header;
  countImportedMessage();
  MessageHeader& m = messageBase.header;
  m.status = header.isPrivate ? StatusPrivate : 0;
  m.toName = header.toName;
  m.fromName = header.fromName;
  m.subject = header.subject;
  m.date = static_cast<std::uint16_t>(header.date);
  m.time = static_cast<std::uint16_t>(header.time);
  m.number = header.number;
  m.replyTo = header.reference;
  m.text.resize(trimmedTextLength(reinterpret_cast<const std::uint8_t*>(m.text.data()), m.text.size()));
  m.messageId.clear();
  m.inReplyTo.clear();
  m.charset.clear();
  AppendStoredText append = appendQwkText;
  if (in.extensions) append = applyQwkExtensions(m, headersSectionAt(in.headers, headerAt), in.seen);
  storeMessage(m, areaNumber, append);
}

// HEADERS.DAT of the unpacked packet, when there is one; false without.
bool readHeadersDat(HeadersDat& headers) {
  const std::string path = temporaryDirectory + kHeadersFileName;
  if (platform::fileLength(path) < 0) return false;
  MemBlock block;
  std::int32_t size = 0;
  if (!readWholeFile(path, block, size)) return false;
  const ByteView image(block, size);
  parseHeadersDat(std::string_view(reinterpret_cast<const char*>(image.data), image.size), headers);
  return true;
}

// The system image learns what the board's reply packets may carry.
void noteBoardExtensions(const MessageImport& in, bool headersPresent) {
  const bool toReader = platform::fileLength(temporaryDirectory + "TOREADER.EXT") >= 0;
  std::int32_t flags = readWord(messageBase.systemImage, kSystemFlagsOffset);
  if (headersPresent || toReader || in.seen.qwke) flags |= SystemFlagsExtendedBoard;
  if (in.headers.anyUtf8) flags |= SystemFlagsUtf8Board;
  writeWord(messageBase.systemImage, kSystemFlagsOffset, flags);
}

// Reads the message at the position and moves past it. False when nothing
// after it can be trusted: a header that cannot be read, a block count below
// 1, or one that runs past the end of the file (read through, it would make
// every later message text of this one). Every loss is noted as damage.
constexpr std::size_t kScannedPerPoll = 4096;

// A message the scan found: where its header is and the list position of
// its area.
struct PlannedMessage {
  std::int64_t headerAt = 0;
  std::int32_t area = 0;
};

// The header at headerAt into in.header and the text after it into the
// working header; false when the file does not hold them.
bool readMessageAt(MessageImport& in, std::int64_t headerAt, std::uint8_t (&block)[kQwkBlockSize],
                   ParseResult& parsed) {
  if (!in.file.seek(headerAt) || in.file.read(block, kQwkBlockSize) != kQwkBlockSize) return false;
  parsed = parseQwkHeader(ByteView(block, kQwkBlockSize), in.header);
  return true;
}

bool readMessageText(MessageImport& in, std::int64_t length) {
  std::string& text = messageBase.header.text;
  text.resize(static_cast<std::size_t>(length));
  const auto count = static_cast<std::int32_t>(length);
  return count == 0 || in.file.read(text.data(), count) == count;
}

// Reads the message at the position and moves past it: stores it, or with
// a plan notes where it is and which area takes it. False when nothing
// after it can be trusted: a header that cannot be read, a block count below
// 1, or one that runs past the end of the file (read through, it would make
// every later message text of this one). Every loss is noted as damage.
bool importOneMessage(MessageImport& in, std::vector<PlannedMessage>* plan) {
  std::uint8_t block[kQwkBlockSize];
  const std::int64_t headerAt = in.position;
  ParseResult parsed;
  if (!readMessageAt(in, headerAt, block, parsed)) {
    noteDamage(in.damage, ParseStatus::Truncated, headerAt, "header");
    return false;
  }
  QwkHeader& header = in.header;
  if (!parsed.ok()) noteDamage(in.damage, parsed.status, headerAt + parsed.offset, parsed.field);
  if (header.blockCount < 1) {
    noteDamage(in.damage, ParseStatus::BadLength, headerAt + kQwkBlockCount, "block count");
    return false;
  }
  in.position += kQwkBlockSize;
  const std::int64_t length = (header.blockCount - 1) * kQwkBlockSize;
  if (length > in.size - in.position || length > INT32_MAX) {
    noteDamage(in.damage, ParseStatus::Truncated, headerAt + kQwkBlockCount, "block count");
    return false;
  }
  if (!plan && !readMessageText(in, length)) {
    noteDamage(in.damage, ParseStatus::Truncated, in.position, "message text");
    return false;
  }
  in.position += length;
  const std::int32_t conference = qwkConference(header, in.highestArea);
  std::int32_t area = in.areaOf[static_cast<std::size_t>(conference)];
  if (area < 0) area = addConferenceArea(in, conference, headerAt);
  if (area < 0) return true;
  if (plan) {
    plan->push_back({headerAt, area});
    // The scan reads no texts and counts nothing, but the window stays alive.
    if (plan->size() % kScannedPerPoll == 0) pollInputWhileWorking();
    return true;
  }
  messageBase.currentArea = area;
  storeQwkMessage(in, headerAt, in.numberAt[static_cast<std::size_t>(area)]);
  return true;
}

// The messages the scan found, area by area and each area's in file order:
// every area file is written in one go, however the packet mixes them.
void storePlanned(MessageImport& in, std::vector<PlannedMessage>& plan) {
  std::stable_sort(plan.begin(), plan.end(),
                   [](const PlannedMessage& a, const PlannedMessage& b) { return a.area < b.area; });
  std::uint8_t block[kQwkBlockSize];
  // An area's messages lie far apart in a packet of many conferences.
  in.file.setReadAhead(false);
  for (const PlannedMessage& message : plan) {
    ParseResult parsed;
    if (!readMessageAt(in, message.headerAt, block, parsed) ||
        !readMessageText(in, (in.header.blockCount - 1) * kQwkBlockSize)) {
      noteDamage(in.damage, ParseStatus::Truncated, message.headerAt, "message text");
      continue;
    }
    messageBase.currentArea = message.area;
    storeQwkMessage(in, message.headerAt, in.numberAt[static_cast<std::size_t>(message.area)]);
  }
}

void storeBulletin(const std::string& title, const MemBlock& text, std::int32_t length, AppendStoredText appendText) {
  MessageHeader& m = messageBase.header;
  m = MessageHeader{};
  m.subject = "Bulletin " + std::to_string(import.bulletinCounter) + ": " + title;
  PackedDate date = 0;
  PackedTime time = 0;
  parseDateTime(platform::todayDate() + " " + platform::todayTime(), date, time);
  m.date = static_cast<std::uint16_t>(date);
  m.time = static_cast<std::uint16_t>(time);
  m.text.assign(reinterpret_cast<const char*>(text.span(0, length)), static_cast<std::size_t>(length));
  std::int32_t position = -1;
  std::string name;
  findAreaByNumber(kBulletinAreaNumber, position, name);
  const bool found = position >= 0 && areaNumberAt(position) == kBulletinAreaNumber;
  messageBase.currentArea = found ? position : areaCount() - 1;
  storeMessage(m, kBulletinAreaNumber, appendText);
  ++import.bulletinCounter;
}

struct BulletinFile {
  std::int64_t area, number;
  std::string name;
};

// The BLT-area.number files, in the order of their numbers.
std::vector<BulletinFile> conferenceBulletins() {
  std::vector<BulletinFile> files;
  platform::FindState state;
  for (bool found = platform::findFirst(temporaryDirectory + "BLT-*.*", kFileAttributes, state); found;
       found = platform::findNext(state)) {
    const std::size_t dot = state.name.find('.');
    const std::string area = state.name.substr(4, dot == std::string::npos ? std::string::npos : dot - 4);
    const std::string number = dot == std::string::npos ? std::string() : state.name.substr(dot + 1, 3);
    files.push_back({fieldValue(area), fieldValue(number), state.name});
  }
  std::stable_sort(files.begin(), files.end(), [](const BulletinFile& a, const BulletinFile& b) {
    return a.area != b.area ? a.area < b.area : a.number < b.number;
  });
  return files;
}

}  // namespace

std::string packetFilePattern(const std::string& name) {
  const std::string trimmed = trimBlanks(name);
  if (trimmed.empty() || trimmed == "." || trimmed == ".." || trimmed.find("..") != std::string::npos ||
      trimmed.find_first_of("\\/:") != std::string::npos) {
    return {};
  }
  return trimmed;
}

ParseResult readQwkSystem() {
  import = QwkImport{};
  readDoorId();
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + "CONTROL.DAT")) return {};
  readSystemLines(file);
  import.conferencesAt = file.position();
  return {};
}

ParseResult readQwkAreas() {
  platform::FileChannel file;
  if (import.conferencesAt >= 0 && file.openInput(temporaryDirectory + "CONTROL.DAT") &&
      file.seek(import.conferencesAt)) {
    readConferences(file);
    nextLine(file, import.welcomeFile, false);
    nextLine(file, import.newsFile, false);
    nextLine(file, import.logoffFile, false);
  }
  if (bulletinsPresent()) addArea(kBulletinAreaName, "", kBulletinAreaNumber, 0);
  return {};
}

void readDoorId() {
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + "DOOR.ID")) return;
  std::string line;
  while (nextLine(file, line, false)) readDoorLine(line);
  std::string& door = systemRecord.door;
  if (door.empty() && !import.doorVersion.empty()) {
    door = import.doorVersion;
  } else if (!import.doorVersion.empty()) {
    door += " - " + import.doorVersion;
  }
}

ParseResult importQwkMessages() {
  MessageImport in;
  if (!in.file.openInput(temporaryDirectory + "MESSAGES.DAT")) return {};
  in.size = in.file.length();
  in.highestArea = highestConference();
  mapConferences(in);
  in.extensions = readBoardExtensions();
  const bool headersPresent = in.extensions && readHeadersDat(in.headers);
  // Stored as they come, messages of more conferences than storing keeps
  // files open for would have those files closed and opened again for
  // nearly every message: they are found first and then stored by area.
  std::vector<PlannedMessage> plan;
  std::vector<PlannedMessage>* planned = areaCount() > kOpenAreaFiles ? &plan : nullptr;
  while (in.position <= in.size - 2 * kQwkBlockSize) {
    if (!importOneMessage(in, planned)) break;
  }
  if (planned) storePlanned(in, plan);
  // The conferences added for messages go to their places by name.
  if (in.areasAdded) sortAreaImage(ShellSortByName);
  if (in.extensions) noteBoardExtensions(in, headersPresent);
  return in.damage;
}

void sayPacketDamaged(const ParseResult& damage) {
  if (!damage.ok()) promptOk("This packet is damaged!|Some messages were not processed.");
}

bool showsText(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 127 && byte != 255;
  });
}

bool qwkPacketDescribed() {
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + "CONTROL.DAT")) return false;
  std::string line;
  if (nextLine(file, line, true) && showsText(line)) return true;
  // Lines 2 to 11; the last is the conference count.
  for (int number = 2; number <= 11; ++number) {
    if (!nextLine(file, line, false)) return false;
  }
  std::string conference;
  if (fieldValue(line) < 0 || !nextLine(file, conference, false) || !nextLine(file, line, false)) return false;
  const std::int64_t value = fieldValue(conference);
  return value >= 0 && value <= kHighestConference;
}

void startBulletins() { import.bulletinCounter = 1; }

ParseResult importQwkBulletins() {
  startBulletins();
  addBulletin(import.welcomeFile, "Welcome", appendQwkText);
  addBulletin(import.newsFile, "System News", appendQwkText);
  addBulletin(import.logoffFile, "Logoff", appendQwkText);
  addBulletin("NEWFILES.DAT", "New File Listing", appendQwkText);
  addBulletin("SESSION.TXT", "Session Report", appendQwkText);
  for (const BulletinFile& file : conferenceBulletins()) {
    addBulletin(file.name, "Area " + std::to_string(file.area) + " - Bulletin #" + std::to_string(file.number),
                appendQwkText);
  }
  return {};
}

void addBulletin(const std::string& fileName, const std::string& title, AppendStoredText appendText) {
  const std::string pattern = packetFilePattern(fileName);
  if (pattern.empty()) return;
  platform::FindState found;
  if (!platform::findFirst(temporaryDirectory + pattern, kFileAttributes, found)) return;
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + found.name)) return;
  const std::int64_t length = std::min<std::int64_t>(file.length(), INT32_MAX);
  std::int32_t count = static_cast<std::int32_t>(std::max<std::int64_t>(length, 0));
  MemBlock text;
  readTextBytes(file, count, text);
  if (count >= 2 && text.size() >= count) storeBulletin(title, text, count, appendText);
  freeBlock(text);
}

}  // namespace kestrune
