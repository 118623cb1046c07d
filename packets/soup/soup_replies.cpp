#include "packets/soup/soup_replies.h"

#include "config/directories.h"
#include "config/options.h"
#include "core/packed_date.h"
#include "packets/archivers.h"
#include "packets/file_ops.h"
#include "packets/packet_life.h"
#include "packets/reply_packets.h"
#include "packets/soup/soup_charsets.h"
#include "packets/soup/soup_import.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/find_menu.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/identity.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr const char* kMsgExtension = ".MSG";
constexpr int kFileAttributes = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;

// Zero-padded decimal digits.
std::string digits(std::int64_t value, std::size_t width) {
  const std::string text = std::to_string(value < 0 ? 0 : value);
  return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

// A header value stays on its own line whatever the reply holds.
std::string oneLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

// The display names of "Name <address>" values, quoted where they hold a
// comma, semicolon or colon: unquoted, a mail transport takes "Doe, Jane
// <jane@x.org>" for mail to "Doe" and to "Jane". From a name holding a
// quote or an "@" on, the value stays as it is: that name is quoted
// already, or a bare address stands before it.
std::string quotedDisplayNames(const std::string& value) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t lt; (lt = value.find('<', at)) != std::string::npos;) {
    const std::size_t gt = value.find('>', lt);
    if (gt == std::string::npos) break;
    std::size_t start = at;
    while (start < lt && (value[start] == ',' || value[start] == ' ')) ++start;
    const std::string name = trimBlanks(value.substr(start, lt - start));
    if (name.find_first_of("\"@") != std::string::npos) break;
    out += value.substr(at, start - at);
    out += name.find_first_of(",;:") == std::string::npos ? value.substr(start, lt - start) : "\"" + name + "\" ";
    out += value.substr(lt, gt + 1 - lt);
    at = gt + 1;
  }
  return out + value.substr(at);
}

bool isStamp(PackedDate date, PackedTime time) {
  const int month = packedMonth(date);
  return month >= 1 && month <= 12 && packedDay(date) >= 1 && time >= 0 && packedHour(time) < 24 &&
         packedMinute(time) < 60;
}

std::string bigEndianLength(std::size_t length) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
  return out;
}

// ---- writing ----------------------------------------------------------------

// The area a stored reply names: only an area of exactly that number. (Not
// findAreaByNumber: its fall-back to area 0 could post private mail to a
// newsgroup.)
bool replyArea(std::int32_t number, AreaRecord& record) {
  const std::int32_t at = areaPositionOfNumber(number);
  return at >= 0 && areaAt(at, record);
}

SoupReply soupReplyOf(const ReplyRecord& stored, const AreaRecord& area) {
  SoupReply reply;
  reply.mail = (area.areaFlags & AreaMail) != 0;
  reply.newsgroup = area.areaName;
  reply.to = stored.to;
  reply.from = stored.from;
  reply.subject = stored.subject;
  reply.date = stored.date;
  reply.time = stored.time;
  reply.lines = stored.lines;
  reply.declareCharset = writeBoardExtensions();
  return reply;
}

// REPLIES and a message file per reply of an area of the packet; written
// tells whether there was one. False when a file could not be written.
bool writeReplyMessages(bool& written) {
  deleteAllFiles(temporaryDirectory);
  std::string replies;
  std::vector<std::string> unsent;
  for (std::int32_t n = 0; n < replyStore.count; ++n) {
    ReplyRecord stored;
    if (!storedReply(n, stored)) return false;
    AreaRecord area;
    if (!replyArea(stored.areaNumber, area)) {
      unsent.push_back(leftOutLabel(stored));
      continue;
    }
    const SoupReply reply = soupReplyOf(stored, area);
    const std::string base = soupReplyBase(n);
    if (!writeWholeFile(temporaryDirectory + base + kMsgExtension, soupReplyFile(reply))) return false;
    replies += repliesLine(base, reply.mail);
  }
  sayRepliesLeftOut(unsent);
  written = !replies.empty();
  return !written || writeWholeFile(temporaryDirectory + kRepliesFileName, replies);
}

enum class Commands { NoneMarked, Written, NotWritten };

std::uint16_t imageSystemFlags() {
  std::uint16_t flags = 0;
  systemView().word(kSystemFlagsOffset, flags);
  return flags;
}

// The COMMANDS lines of the marked messages of every area of the list.
std::string markedCommands() {
  std::string commands;
  AreaRecord area;
  MessageHeader message;
  for (std::int32_t position = 0; areaAt(position, area); ++position) {
    messageBase.currentArea = position;
    loadArea();
    for (std::size_t i = 0; i < messageBase.messageList.size(); ++i) {
      if (messageAt(static_cast<std::int32_t>(i), message) && (message.status & StatusMarkedForRetrieval) != 0)
        commands += commandsLine(area.areaName, message.text);
    }
  }
  return commands;
}

Commands retrievalCommands(bool emptyFirst) {
  // Bit 3 tells that marking ever happened for this system.
  if ((imageSystemFlags() & SystemFlagsRetrievalMarks) == 0) return Commands::NoneMarked;
  showStatus(34, "Scanning for marked messages...", "");
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  const std::string commands = markedCommands();
  messageBase.currentArea = area;
  loadArea();
  messageBase.currentMessage = message;
  if (commands.empty()) return Commands::NoneMarked;
  if (emptyFirst) deleteAllFiles(temporaryDirectory);
  return writeWholeFile(temporaryDirectory + kCommandsFileName, commands) ? Commands::Written : Commands::NotWritten;
}

// The names of the files to copy: COMMANDS, REPLIES, then the message files.
std::vector<std::string> packetFileNames() {
  std::vector<std::string> names;
  for (const char* name : {kCommandsFileName, kRepliesFileName}) {
    if (fileExists(temporaryDirectory + name)) names.push_back(name);
  }
  platform::FindState state;
  for (bool found = platform::findFirst(temporaryDirectory + "*" + kMsgExtension, kFileAttributes, state); found;
       found = platform::findNext(state)) {
    names.push_back(state.name);
  }
  return names;
}

// A packet that came as a plain directory gets its replies beside it.
bool copyBesidePacket() {
  const std::string target = soupReplyPacketPath();
  if (target.empty()) return false;
  for (const std::string& name : packetFileNames()) {
    if (!copyFile(temporaryDirectory + name, target + name)) return false;
  }
  return true;
}

bool deliverPacket() {
  bool delivered = false;
  if (systemRecord.compression != CompressionNone) {
    delivered = packReplyPacket(soupReplyPacketPath());
  } else {
    delivered = copyBesidePacket();
    pollInput(false);
    saveOptions();
  }
  if (delivered) sayReplyPacketWritten(soupReplyPacketPath(), "");
  return delivered;
}

// ---- reading back -----------------------------------------------------------

// The recipient and subject as the reader of the message file gives them
// back: "name <address>" taken apart and joined again, the subject without
// its reply prefixes.
ReadReplyHeader fieldsForm(const ReadReplyHeader& stored) {
  ReadReplyHeader form = stored;
  std::string name, address;
  splitAddress(stored.to, name, address);
  form.to = name.empty() || address.empty() ? name + address : name + " <" + address + ">";
  cleanSubject(form.subject);
  return form;
}

// The text after the empty line that ends the header. A message without one
// keeps all its bytes as text: nothing of it is lost, and the editor shows
// what it holds.
std::string replyText() {
  const SoupReader& r = soupReader;
  for (const SoupLine& line : r.lines) {
    if (line.length == 0) return r.text.substr(static_cast<std::size_t>(line.offset) + 1);
  }
  return r.text;
}

// A reply message of the packet, added to the replies read unless its
// newsgroup is none of the packet's.
void storeSoupReply(char format, std::vector<ReplyRecord>& read) {
  std::string newsgroup;
  ReadReplyHeader header;
  PackedDate date = 0;
  PackedTime time = 0;
  parseMailHeaders(newsgroup, header.to, header.from, header.subject, date, time);
  std::int32_t position = -1;
  findReplyArea(newsgroup, format, position);
  AreaRecord area;
  if (position < 0 || !areaAt(position, area)) return;
  header.areaNumber = area.areaNumber;
  storeReadReply(header, replyText().substr(0, kMaxSoupReplyText), fieldsForm, read);
}

// The replies of one message file, added to the replies read.
void readReplyFile(const std::string& fileName, char format, std::vector<ReplyRecord>& read) {
  SoupReader& r = soupReader;
  r.position = 0;
  r.size = 0;
  if (platform::fileLength(temporaryDirectory + fileName) < 0) return;
  do {
    readSoupMessage(fileName, format);
    if (r.text.empty()) continue;
    if (readBoardExtensions()) convertSoupArticle();
    storeSoupReply(format, read);
  } while (r.position < r.size);
}

// One REPLIES line: the base name and the message format. False for a line
// without two tabs.
bool parseRepliesLine(const std::string& line, std::string& base, char& format) {
  const std::size_t t1 = line.find('\t');
  const std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
  if (t2 == std::string::npos) return false;
  base = trimBlanks(line.substr(0, t1));
  format = t2 + 1 < line.size() ? line[t2 + 1] : '\0';
  return true;
}

// The formats the message reader reads; any other would read nothing.
bool readableFormat(char format) { return format == 'b' || format == 'B' || format == 'u'; }

void saySkipped(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return;
  promptOk("These reply files cannot be read|and were skipped:|" + listedNames(skipped));
}

// ---- loading a reply archive ------------------------------------------------

bool soupSystemLoaded() {
  return systemRecord.packetKind == PacketSoup && systemRecord.packetId == kSoupPacketId;
}

bool repliesUnpacked() {
  if (fileExists(temporaryDirectory + kRepliesFileName)) return true;
  promptOk("Decompression was unsuccessful!");
  return false;
}

// The SOUP system the replies join when no SOUP packet is loaded: the known
// areas of the last SOUP packet, or none. Without that copy the archive
// itself is no packet of the system: packetPath stays empty, so leaving it
// never offers to delete the reply archive that was just rewritten.
bool startSoupSystem(int compression) {
  const std::string copy = systemCopyPath(kSoupPacketId);
  if (!copy.empty() && platform::fileLength(copy) >= 0) {
    if (restoreSystem(kSoupPacketId)) return true;
    promptOk("The system of these replies could not be restored:|" + copy);
    return false;
  }
  clearSystemRecord();
  systemRecord.compression = compression;
  systemRecord.packetKind = PacketSoup;
  systemRecord.packetId = kSoupPacketId;
  systemRecord.systemName = kSoupSystemName;
  if (writeSystemHeader()) return true;
  promptOk("The system of these replies could not be stored:|" + systemFilePath());
  return false;
}

void readAndKeepReplies(const std::string& fileName) {
  repliesRead = {};
  readSoupReplies();
  if (!saveSystemCopy()) promptOk("The copy of this system could not be saved:|" + systemCopyPath(kSoupPacketId));
  sayRepliesRead(fileName);
}

}  // namespace

std::string soupReplyBase(std::int32_t n) { return "R" + digits(static_cast<std::int64_t>(n) + 1, kSoupReplyBaseDigits); }

std::string soupDateText(PackedDate date, PackedTime time) {
  // A reply never stamped (or a damaged store) has no month to name: the
  // clock's moment is the truest date it can carry.
  if (!isStamp(date, time)) stampNow(date, time);
  return digits(packedDay(date), 2) + " " + monthName(packedMonth(date)) + " " + digits(packedYear(date), 4) + " " +
         digits(packedHour(time), 2) + ":" + digits(packedMinute(time), 2);
}

std::string soupReplyFile(const SoupReply& reply) {
  std::string article;
  if (!reply.mail) article += "Newsgroups: " + oneLine(reply.newsgroup) + "\n";
  if (!reply.to.empty()) article += "To: " + quotedDisplayNames(oneLine(reply.to)) + "\n";
  if (!reply.from.empty()) article += "From: " + quotedDisplayNames(oneLine(reply.from)) + "\n";
  article += "Subject: " + oneLine(reply.subject) + "\n";
  article += "Date: " + soupDateText(reply.date, reply.time) + "\n";
  article += std::string("X-Newsreader: ") + kProductName + " " + kVersionText + " for Windows\n";
  std::string body;
  for (const std::string& line : reply.lines) {
    const bool hardEnd = !line.empty() && line.back() == '\r';
    body += (hardEnd ? line.substr(0, line.size() - 1) : line) + "\n";
  }
  if (reply.declareCharset) declareSoupCharset(article, body);
  article += "\n" + body;
  return bigEndianLength(article.size()) + article;
}

std::string repliesLine(const std::string& base, bool mail) {
  return base + "\t" + (mail ? "mail\tbn" : "news\tBn") + "\r\n";
}

std::string commandsLine(const std::string& areaName, const std::string& reference) {
  return std::string(kSendMe) + "\t" + oneLine(areaName) + "\t" + oneLine(reference) + "\n";
}

std::string soupReplyPacketPath() {
  if (systemRecord.compression != CompressionNone) return options.replyPacketPath + kSoupReplyArchive;
  const std::string& path = systemRecord.packetPath;
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool writeRetrievalCommands(bool emptyFirst) { return retrievalCommands(emptyFirst) == Commands::Written; }

bool writeSoupReplies() {
  const std::int32_t area = messageBase.currentArea, message = messageBase.currentMessage;
  buildAreaList(AllAreas);
  loadReplyStore();
  bool replies = false;
  bool safe = replyStore.count == 0 || writeReplyMessages(replies);
  Commands commands = Commands::NoneMarked;
  if (safe) {
    // Without replies the temporary directory is emptied for COMMANDS, so
    // the packet never carries other files.
    commands = retrievalCommands(!replies);
    safe = commands != Commands::NotWritten;
  }
  if (safe && (replies || commands == Commands::Written)) safe = deliverPacket();
  buildAreaList(AreasWithMessages);
  if ((imageSystemFlags() & SystemFlagsRetrievalMarks) != 0) {
    // The scan loaded every area: the reading position comes back.
    messageBase.currentArea = area;
    loadArea();
    messageBase.currentMessage = message;
  }
  return safe;
}

std::int32_t readSoupReplies() {
  loadReplyStore();
  buildAreaList(AllAreas);
  std::vector<ReplyRecord> read;
  std::vector<std::string> skipped;
  std::int64_t position = 0;
  std::string line, base;
  char format = 0;
  // Re-opened at its place for every line: the message reader uses the
  // same file channels.
  for (platform::FileChannel file;;) {
    if (!file.openInput(temporaryDirectory + kRepliesFileName) || !file.seek(position) || !readSoupLine(file, line))
      break;
    position = file.position();
    file.close();
    if (!parseRepliesLine(line, base, format)) continue;
    if (!soupPrefixUsable(base) || !readableFormat(format)) {
      skipped.push_back(base);
      continue;
    }
    readReplyFile(base + kMsgExtension, format, read);
  }
  if (!storeRepliesRead(read)) return -1;
  saySkipped(skipped);
  return static_cast<std::int32_t>(read.size());
}

void loadSoupReplies(const std::string& directory, const std::string& fileName, int compression, int& next) {
  if (soupSystemLoaded()) {
    // The replies join those of the loaded packet.
    if (unpackPacket(directory, fileName, compression) && repliesUnpacked()) readAndKeepReplies(fileName);
  } else if (!leavePacket(LeavingForLoad)) {
    // The loaded packet's replies could not be sent and the user keeps it.
  } else if (!fileExists(directory + fileName)) {
    promptOk("Packet No Longer Exists?");
  } else if (unpackPacket(directory, fileName, compression) && repliesUnpacked()) {
    clearFindResults();
    deleteAllFiles(workDirectory);
    if (startSoupSystem(compression)) readAndKeepReplies(fileName);
  }
  loadSystem(AreasWithMessages);
  messageBase.currentArea = 0;
  loadArea();
  loadReplyStore();
  if (replyStore.count > 0) next = MenuReply;
}

}  // namespace kestrune
