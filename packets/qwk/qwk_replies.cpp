#include "packets/qwk/qwk_replies.h"

#include <algorithm>
#include <cstdio>

#include "config/directories.h"
#include "config/options.h"
#include "core/packed_date.h"
#include "packets/archivers.h"
#include "packets/file_ops.h"
#include "packets/packet_life.h"
#include "packets/packet_loading.h"
#include "packets/qwk/messages_dat.h"
#include "packets/qwk/qwk_import.h"
#include "packets/qwk/qwke.h"
#include "packets/reply_packets.h"
#include "packets/systems.h"
#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/system_file.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/identity.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

constexpr const char* kTearStart = "___ ";
constexpr const char* kTaglineStart = "... ";
constexpr const char* kMsgExtension = ".MSG";
constexpr const char* kRepExtension = ".REP";
constexpr int kFileAttributes = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;

// Text cut or blank-padded to exactly width bytes.
std::string fitted(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Upper case for the names of the packet: a-z only, since the bytes above
// 127 are letters and signs of code page 437 that other readers show as
// they stand.
std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

std::string twoDigits(int value) {
  char digits[4];
  // The second modulo keeps the value in 0 to 99 even for a negative input, so two digits and the
  // NUL fit the buffer; 2025 gives "25" and 2000 gives "00".
  std::snprintf(digits, sizeof digits, "%02d", ((value % 100) + 100) % 100);
  return digits;
}

std::string dateField(PackedDate date) {
  return twoDigits(packedMonth(date)) + "-" + twoDigits(packedDay(date)) + "-" + twoDigits(packedYear(date));
}

std::string timeField(PackedTime time) { return twoDigits(packedHour(time)) + ":" + twoDigits(packedMinute(time)); }

// Low byte first, and bits above the 16th are dropped: 300 (0x012C) is written as 2C 01.
void appendWord(std::string& out, std::int32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The position may equal the text's length, which simply fails to match a non-empty prefix, but
// must not exceed it, or compare throws.
bool startsWith(const std::string& text, std::size_t at, const std::string& prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

std::string headerField(ByteView block, int offset, int size) {
  std::string out;
  block.bytes(offset, size, out);
  return trimBlanks(out);
}

// The text of a reply from its text blocks: 0xE3 as CR, trailing blanks and
// NULs dropped (never the first byte), the tear line removed.
// A UTF-8 text's lines end in LF, and 0xE3 begins its characters.
std::string replyTextOf(ByteView text, bool utf8) {
  std::string out;
  const std::string raw(reinterpret_cast<const char*>(text.data), text.size);
  if (utf8) {
    out = qwkLinesOf(raw, true);
  } else {
    appendQwkText(out, raw);
  }
  std::size_t length = out.size();
  while (length > 1 && (out[length - 1] == ' ' || out[length - 1] == '\0')) --length;
  out.resize(length);
  return withoutTearLine(out);
}

std::int32_t conferenceOf(ByteView block) {
  const std::int64_t number = fieldValue(headerField(block, kReplyConference, kReplyConferenceSize));
  // The decimal field decides; the binary copy of the number near the end of the header is not
  // consulted. 70000, for example, gives kNoReplyArea.
  return number < 0 || number > kMaxReplyConference ? kNoReplyArea : static_cast<std::int32_t>(number);
}

std::int32_t referenceOf(ByteView block) {
  const std::int64_t number = fieldValue(headerField(block, kQwkReference, kQwkReferenceSize));
  return number > 0 && number <= INT32_MAX ? static_cast<std::int32_t>(number) : 0;
}

// A header field of a UTF-8 reply, in code page 437.
std::string fromUtf8(const std::string& field) {
  return platform::toCp437(std::string_view(field).substr(0, platform::utf8Boundary(field, field.size())),
                           platform::Charset::Utf8);
}

QwkReply replyOf(ByteView block, ByteView text, const HeadersSection* section) {
  QwkReply reply;
  std::uint8_t status = 0;
  block.byte(kQwkStatus, status);
  reply.isPrivate = status == '*' || status == '+';
  reply.conference = conferenceOf(block);
  reply.reference = referenceOf(block);
  reply.to = headerField(block, kQwkTo, kQwkNameSize);
  reply.from = headerField(block, kQwkFrom, kQwkNameSize);
  reply.subject = headerField(block, kQwkSubject, kQwkNameSize);
  const bool utf8 = section && section->utf8;
  reply.text = replyTextOf(text, utf8);
  const TopKludges k = takeTopKludges(reply.text, reply.to, reply.from, reply.subject);
  if (k.hasTo) reply.to = k.to;
  if (k.hasSubject) reply.subject = k.subject;
  if (section && !section->to.empty()) reply.to = section->to;
  if (section && !section->subject.empty()) reply.subject = section->subject;
  if (utf8) {
    reply.to = fromUtf8(reply.to);
    reply.from = fromUtf8(reply.from);
    reply.subject = fromUtf8(reply.subject);
    reply.text = platform::toCp437(reply.text, platform::Charset::Utf8);
  }
  return reply;
}

bool writeHeadersFile(const std::string& sections) {
  platform::FileChannel file;
  if (!file.openOutput(temporaryDirectory + kHeadersFileName)) return false;
  const bool written = file.write(sections.data(), static_cast<std::int32_t>(sections.size()));
  return file.close() && written;
}

// QWKE lines for the values the header cuts, and the empty line after them.
std::string qwkeLines(const QwkReply& reply) {
  std::string lines;
  if (reply.to.size() > static_cast<std::size_t>(kQwkNameSize)) lines += "To: " + reply.to + "\r";
  if (reply.subject.size() > static_cast<std::size_t>(kQwkNameSize)) lines += "Subject: " + reply.subject + "\r";
  return lines.empty() ? lines : lines + "\r";
}

// A header field: in UTF-8 for a board that takes it, cut to its width
// between two characters, blank-padded.
std::string headerText(const std::string& value, bool utf8) {
  if (!utf8) return fitted(value, kQwkNameSize);
  const std::string text = platform::cp437ToUtf8(value);
  return fitted(text.substr(0, platform::utf8Boundary(text, kQwkNameSize)), kQwkNameSize);
}

// YYYYMMDDHHMMSS of the reply's stored date and time (the reader keeps no
// seconds and no zone).
std::string whenWritten(const QwkReply& reply) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d00", packedYear(reply.date), packedMonth(reply.date) % 100,
                packedDay(reply.date) % 100, packedHour(reply.time) % 100, packedMinute(reply.time) % 100);
  return text;
}

// The replies of the loaded packet as the .MSG holds them; a reply with no
// conference is left out (its label in leftOut), never sent as conference
// 65535. written counts those in the file.
bool writeReplyFile(const std::string& path, std::vector<std::string>& leftOut, std::int32_t& written) {
  platform::FileChannel file;
  if (!file.openOutput(path)) return false;
  const std::int32_t flags = readWord(messageBase.systemImage, kSystemFlagsOffset);
  const bool extended = writeBoardExtensions() && (flags & SystemFlagsExtendedBoard) != 0;
  const bool utf8 = extended && (flags & SystemFlagsUtf8Board) != 0;
  std::string sections;
  std::int64_t offset = kQwkBlockSize;
  std::string bytes = qwkReplyIdBlock(systemRecord.packetId);
  bool ok = file.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  for (std::int32_t n = 0; ok && n < replyStore.count; ++n) {
    ReplyRecord stored;
    if (!storedReply(n, stored)) {
      ok = false;
      break;
    }
    if (stored.areaNumber == kNoReplyArea) {
      leftOut.push_back(leftOutLabel(stored));
      continue;
    }
    QwkReply reply{(stored.flags & kReplyPrivate) != 0, stored.areaNumber, stored.date, stored.time,
                   stored.to, stored.from, stored.subject, qwkReplyText(stored.lines)};
    reply.reference = stored.reference;
    reply.extended = extended;
    reply.utf8 = utf8;
    if (extended) sections += qwkReplySection(reply, offset);
    bytes = qwkReplyBlocks(reply, static_cast<int>(written));
    ok = file.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    offset += static_cast<std::int64_t>(bytes.size());
    ++written;
  }
  ok = file.close() && ok;
  // Never a reply without its section: a board refuses such a packet.
  if (ok && extended && written > 0) ok = writeHeadersFile(sections);
  return ok;
}

// The recipient and subject as the header block carries them back.
ReadReplyHeader qwkFieldsForm(const ReadReplyHeader& stored) {
  ReadReplyHeader form = stored;
  form.to = trimBlanks(asciiUpper(stored.to).substr(0, kQwkNameSize));
  form.subject = trimBlanks(stored.subject.substr(0, kQwkNameSize));
  return form;
}

// The first .MSG of the temporary directory, whole, and its name; false
// without one.
bool unpackedReplyFile(std::string& image, std::string& name) {
  platform::FindState state;
  if (!platform::findFirst(temporaryDirectory + "*" + kMsgExtension, kFileAttributes, state)) return false;
  MemBlock block;
  std::int32_t size = 0;
  if (!readWholeFile(temporaryDirectory + state.name, block, size)) return false;
  const ByteView view(block, size);
  image.assign(reinterpret_cast<const char*>(view.data), view.size);
  name = state.name;
  return true;
}

// HEADERS.DAT of an unpacked reply packet, when it has one.
void readUnpackedHeaders(HeadersDat& headers) {
  MemBlock block;
  std::int32_t size = 0;
  const std::string path = temporaryDirectory + kHeadersFileName;
  if (platform::fileLength(path) < 0 || !readWholeFile(path, block, size)) return;
  const ByteView view(block, size);
  parseHeadersDat(std::string_view(reinterpret_cast<const char*>(view.data), view.size), headers);
}

// A file name up to its first dot.
std::string stemOf(const std::string& fileName) { return fileName.substr(0, fileName.find('.')); }

bool isLoadedSystem(const std::string& id) {
  // An empty identifier in the system record matches nothing, so a reply file with a blank block 0
  // is not taken for the loaded system's.
  return systemRecord.packetKind == PacketQwk && !systemRecord.packetId.empty() &&
         upperText(id) == upperText(systemRecord.packetId);
}

// The loaded packet is left for the known system of the reply file: its
// copy with no messages, and the replies read into an empty store. False
// when the loaded packet stays.
bool switchToSystem(const std::string& id, const std::string& image, const HeadersDat& headers) {
  if (!leavePacket(LeavingForLoad) || !restoreReplySystem(id)) return false;
  loadSystem(AreasWithMessages);
  readQwkReplyImage(ByteView(image), &headers);
  messageBase.currentArea = 0;
  loadArea();
  return true;
}

}  // namespace

std::string qwkTearLine() { return std::string(kTearStart) + kProductName + " - " + kVersionText + "\r"; }

std::string qwkReplyText(const std::vector<std::string>& lines) {
  std::string text;
  // The whole || expression is the condition, and its empty test keeps back() from being called on
  // an empty line.
  for (const std::string& line : lines) text += line.empty() || line.back() != '\r' ? line + '\r' : line;
  const bool tagline = !lines.empty() && startsWith(lines.back(), 0, kTaglineStart);
  // The extra CR makes the empty line: a single line "Hi" gives "Hi", CR, CR, tear line, while a
  // closing tagline is followed by the tear line at once.
  return text + (tagline ? "" : "\r") + qwkTearLine();
}

std::string withoutTearLine(const std::string& text) {
  // The tear line is the last line: its start follows the text's last CR
  // but one (or is the text's start), whatever the version that wrote it.
  const std::size_t end = !text.empty() && text.back() == '\r' ? text.size() - 1 : text.size();
  // The search starts before the closing CR, so it finds the end of the previous line. The test
  // for 0 prevents end - 1 from wrapping round.
  const std::size_t lastCr = end == 0 ? std::string::npos : text.rfind('\r', end - 1);
  const std::size_t start = lastCr == std::string::npos ? 0 : lastCr + 1;
  // The version is left out of the comparison but the product name is not, so tear lines of other
  // programs stay in the text.
  const std::string own = std::string(kTearStart) + kProductName + " - ";
  if (!startsWith(text, start, own)) return text;
  std::string body = text.substr(0, start);
  // The empty line before it goes too: a text line always ends in its CR.
  if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\r") == 0) body.pop_back();
  // "Hi", CR, CR, tear line comes back as "Hi", CR, which undoes what qwkReplyText added.
  return body;
}

std::string qwkReplyIdBlock(const std::string& packetId) { return fitted(packetId, kQwkBlockSize); }

std::string qwkReplySection(const QwkReply& reply, std::int64_t offset) {
  const auto text = [&](const std::string& value) { return reply.utf8 ? platform::cp437ToUtf8(value) : value; };
  return headersSectionText(offset, reply.utf8, whenWritten(reply), text(reply.to), text(reply.subject));
}

std::string qwkReplyBlocks(const QwkReply& reply, int position) {
  std::string text = reply.extended ? qwkeLines(reply) + reply.text : reply.text;
  if (reply.utf8) {
    text = platform::cp437ToUtf8(text);
    std::replace(text.begin(), text.end(), '\r', '\n');
  } else {
    std::replace(text.begin(), text.end(), '\r', static_cast<char>(kQwkLineEnd));
  }
  const std::size_t textBlocks = text.size() / kQwkBlockSize + 1;
  text.resize(textBlocks * kQwkBlockSize, ' ');
  std::string head(1, reply.isPrivate ? '*' : ' ');
  head += fitted(std::to_string(reply.conference), kReplyConferenceSize);
  head += fitted(dateField(reply.date), kQwkDateSize);
  head += fitted(timeField(reply.time), kQwkTimeSize);
  head += headerText(asciiUpper(reply.to), reply.utf8);
  head += headerText(asciiUpper(reply.from), reply.utf8);
  head += headerText(reply.subject, reply.utf8);
  head += fitted("", kQwkPasswordSize);
  head += fitted(reply.reference > 0 ? std::to_string(reply.reference) : std::string(), kQwkReferenceSize);
  head += fitted(std::to_string(textBlocks + 1), kQwkBlockCountSize);
  head += static_cast<char>(kReplyActive);
  appendWord(head, reply.conference);
  appendWord(head, position);
  head += ' ';
  return head + text;
}

ParseResult parseQwkReplies(ByteView file, std::int32_t textLimit, std::vector<QwkReply>& replies,
                            const HeadersDat* headers) {
  ParseResult result;
  if (file.size < static_cast<std::size_t>(kQwkBlockSize)) {
    noteDamage(result, ParseStatus::Truncated, 0, "identifier block");
    return result;
  }
  const auto size = static_cast<std::int64_t>(file.size);
  for (std::int64_t at = kQwkBlockSize; at < size - kQwkBlockSize;) {
    const ByteView block = file.part(at, kQwkBlockSize);
    const std::int64_t count = fieldValue(headerField(block, kQwkBlockCount, kQwkBlockCountSize));
    // A count no reply has, or one past the end of the file: read through,
    // text blocks would pass for headers or later replies for text.
    if (count < 1) {
      noteDamage(result, ParseStatus::BadLength, at + kQwkBlockCount, "block count");
      break;
    }
    const std::int64_t left = size - at - kQwkBlockSize;
    const std::int64_t wanted = (count - 1) * kQwkBlockSize;
    if (wanted > left) {
      noteDamage(result, ParseStatus::Truncated, at + kQwkBlockCount, "block count");
      break;
    }
    const std::int64_t length = std::min(wanted, static_cast<std::int64_t>(textLimit));
    const HeadersSection* section = headers ? headersSectionAt(*headers, at) : nullptr;
    replies.push_back(replyOf(block, file.part(at + kQwkBlockSize, std::max<std::int64_t>(length, 0)), section));
    at += count * kQwkBlockSize;
  }
  return result;
}

std::string qwkReplyPacketPath() {
  const std::string stem = replyPacketStem(systemRecord.packetId);
  return stem.empty() ? std::string() : options.replyPacketPath + stem + kRepExtension;
}

bool writeQwkReplies() {
  loadReplyStore();
  if (replyStore.count == 0) return true;
  const std::string packetPath = qwkReplyPacketPath();
  if (packetPath.empty()) return false;
  deleteAllFiles(temporaryDirectory);
  std::vector<std::string> leftOut;
  std::int32_t written = 0;
  if (!writeReplyFile(temporaryDirectory + replyPacketStem(systemRecord.packetId) + kMsgExtension, leftOut, written))
    return false;
  sayRepliesLeftOut(leftOut);
  if (written == 0) return true;
  if (!packReplyPacket(packetPath)) return false;
  sayReplyPacketWritten(packetPath, systemRecord.packetId);
  return true;
}

std::int32_t readQwkReplyImage(ByteView file, const HeadersDat* headers) {
  loadReplyStore();
  buildAreaList(AllAreas);
  std::vector<QwkReply> replies;
  // Damage is its callers' to say: loading a reply packet parses the image
  // first and says it once; the fuzz target has no screen to say it on.
  parseQwkReplies(file, kReplyTextSize, replies, headers);
  std::vector<ReplyRecord> read;
  for (const QwkReply& reply : replies) {
    storeReadReply({reply.to, reply.from, reply.subject, reply.isPrivate, reply.conference, reply.reference},
                   reply.text, qwkFieldsForm, read);
  }
  return storeRepliesRead(read) ? static_cast<std::int32_t>(read.size()) : -1;
}

std::int32_t readQwkReplies(const std::string& file) {
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(file, image, size)) {
    // An unreadable file still leaves the store loaded and the list at all areas, the same state
    // as after a successful read.
    loadReplyStore();
    buildAreaList(AllAreas);
    return 0;
  }
  return readQwkReplyImage(ByteView(image, size));
}

void loadQwkReplies(const std::string& directory, const std::string& fileName, int compression, int& next) {
  if (!unpackPacket(directory, fileName, compression)) return;
  // Kept in memory: leaving the loaded packet empties the temporary and
  // perhaps the work directory.
  std::string image, msgName;
  if (!unpackedReplyFile(image, msgName)) return;
  HeadersDat headers;
  readUnpackedHeaders(headers);
  std::string id = trimBlanks(image.substr(0, kReplyIdSize));
  // A file without its identifier block is known by its name.
  if (id.empty()) id = systemOfReplyStem(stemOf(msgName));
  if (id.empty()) id = systemOfReplyStem(stemOf(fileName));
  const bool known = isLoadedSystem(id) || (!id.empty() && systemCopyKind(id) == PacketQwk);
  if (!known) {
    sayUnknownSystem(fileName, "QWK");
    return;
  }
  std::vector<QwkReply> replies;
  const ParseResult parsed = parseQwkReplies(ByteView(image), kReplyTextSize, replies, &headers);
  repliesRead = {};
  if (replies.empty()) {
    // Nothing to take: the loaded packet stays as it is.
  } else if (isLoadedSystem(id)) {
    loadSystem(AreasWithMessages);
    readQwkReplyImage(ByteView(image), &headers);
  } else if (!switchToSystem(id, image, headers)) {
    return;
  }
  // An empty reply file is no damage: it holds no replies, and is said so.
  if (!image.empty()) sayPacketDamaged(parsed);
  sayRepliesRead(fileName);
  loadReplyStore();
  if (replyStore.count > 0) next = MenuReply;
}

}  // namespace kestrune
