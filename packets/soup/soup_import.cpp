#include "packets/soup/soup_import.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "config/directories.h"
#include "config/options.h"
#include "core/memblock.h"
#include "core/packed_date.h"
#include "packets/qwk/qwk_import.h"
#include "packets/soup/soup_charsets.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "platform/dosfs_names.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/system_file.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

// Position and size carry over from one readSoupMessage call to the next, while text and lines
// describe the latest message only. The offsets in lines point into text, so the two must change
// together.
SoupReader soupReader;

namespace {

constexpr std::size_t kNotFound = std::string::npos;
constexpr std::size_t kMaxPrefixLength = 8;
constexpr int kMailAreaFlags = 2;
// A message longer than an area record can hold is passed over whole.
constexpr std::int64_t kMaxSoupMessage = std::numeric_limits<std::int32_t>::max() / 2;
// Index files this short hold no line worth reading.
constexpr std::int64_t kShortestIndexFile = 4;

// One AREAS line taken apart.
struct SoupArea {
  std::string prefix, name;
  // 0 means the encoding field was too short to give the letter.
  char format = 0, indexFormat = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Text of blanks alone gives an empty string, since a stops at b.
std::string trimmed(const std::string& text) {
  std::size_t a = 0, b = text.size();
  while (a < b && isBlank(text[a])) ++a;
  while (b > a && isBlank(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// The text split at every tab.
std::vector<std::string> tabFields(const std::string& line) {
  // Empty fields are kept, so n tabs give n + 1 fields: "a\t\tb" yields "a", "" and "b", and an
  // empty line yields one empty field.
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == kNotFound ? kNotFound : tab - start));
    if (tab == kNotFound) return fields;
    start = tab + 1;
  }
}

// False for a line with fewer than three fields or an empty name.
bool parseAreasLine(const std::string& line, SoupArea& area) {
  const std::vector<std::string> fields = tabFields(line);
  if (fields.size() < 3) return false;
  area.prefix = trimmed(fields[0]);
  area.name = trimmed(fields[1]);
  const std::string& encoding = fields[2];
  // An encoding of "un" gives format 'u' and index format 'n'. An empty prefix passes here and is
  // refused later by soupPrefixUsable.
  area.format = encoding.empty() ? 0 : encoding[0];
  area.indexFormat = encoding.size() < 2 ? 0 : encoding[1];
  return !area.name.empty();
}

// The conditional binds looser than ||, so all three letters are tested. 'b' and 'B' are read the
// same way but only 'b' gets the mail flags.
int areaFlagsOf(char format) { return format == 'M' || format == 'm' || format == 'b' ? kMailAreaFlags : 0; }

void sayUnsupported(const std::string& name) {
  int answer = 1;
  promptBox(name +
                "||Area encoding method not supported!||All messages in this area will be skipped.|Please send a copy "
                "of this packet to Kestrune Software.",
            "", 1, "OK", 0, answer);
}

// One AREAS line to import: the area its messages go to.
struct SoupAreaLine {
  SoupArea area;
  std::int32_t number = -1;
};

// What the areas step found for the message step, and the names it has
// given areas.
struct SoupImport {
  std::vector<SoupAreaLine> lines;
  std::vector<std::string> skipped;  // areas whose prefix cannot be a file name
  // The number of each area by its upper-cased name, and the names as
  // stored: a name listed twice in any letter case is one area; a
  // remembered area is left out only when its exact name is there.
  std::unordered_map<std::string, std::int32_t> numberOf;
  std::unordered_set<std::string> names;
  std::int32_t areas = 0;
};
SoupImport import;

// The area named as an AREAS line names it, in the order of first
// appearance; its number, or -1 when it could not be added.
std::int32_t soupAreaNumber(const SoupArea& area) {
  const std::string name = trimBlanks(area.name).substr(0, kMaxAreaNameAlone);
  const auto [found, added] = import.numberOf.try_emplace(upperText(name), import.areas);
  if (!added) return found->second;
  if (!addNamedArea(name, import.areas, areaFlagsOf(area.format))) {
    import.numberOf.erase(found);
    return -1;
  }
  import.names.insert(name);
  return import.areas++;
}

void importSoupArea(const SoupAreaLine& line) {
  const SoupArea& area = line.area;
  messageBase.currentArea = areaPositionOfNumber(line.number);
  if (messageBase.currentArea < 0) return;
  if (area.format == 'u' || area.format == 'b' || area.format == 'B') {
    readSoupMessages(area.prefix + ".MSG", area.format, line.number);
  } else if (area.format == 'i' && area.indexFormat == 'c') {
    readSoupIndex(area.prefix + ".IDX", line.number);
  } else {
    sayUnsupported(area.name);
  }
}

// One message for every area whose prefix could not be a file name.
void saySkipped(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return;
  promptOk("These areas name files that cannot be read|and were skipped:|" + listedNames(skipped));
}

// The areas of AREAS, each line given the number of its area: a name
// listed twice, in any letter case, is one area.
void readAreasFile() {
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + "AREAS")) return;
  std::string line;
  SoupAreaLine entry;
  while (readSoupLine(file, line)) {
    if (!parseAreasLine(line, entry.area)) continue;
    if (!soupPrefixUsable(entry.area.prefix)) {
      import.skipped.push_back(entry.area.name);
      continue;
    }
    entry.number = soupAreaNumber(entry.area);
    if (entry.number >= 0) import.lines.push_back(entry);
  }
}

// The areas of the system copy of earlier SOUP packets, added without
// messages after the packet's own.
void rememberEarlierAreas() {
  const std::string path = systemCopyPath(kSoupPacketId);
  if (path.empty() || platform::fileLength(path) < 0) return;
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(path, image, size)) {
    freeBlock(image);
    return;
  }
  const ByteView view(image.span(0, size), static_cast<std::size_t>(size));
  std::vector<AreaRecord> remembered;
  ParseResult damage;
  AreaRecord record;
  const std::int32_t headerLength = headerLengthOf(view);
  for (std::int64_t offset = headerLength; headerLength >= 0 && offset < size - 1; offset += record.recordLength) {
    if (!readAreaRecord(view, offset, record, damage) || record.recordLength < 1) break;
    remembered.push_back(record);
  }
  freeBlock(image);
  std::int32_t number = import.areas;
  for (const AreaRecord& area : remembered) {
    const std::string name = trimBlanks(area.areaName).substr(0, kMaxAreaNameAlone);
    if (import.names.insert(name).second) addNamedArea(name, number, area.areaFlags);
    ++number;
  }
}

// Digits from the start of text as a number, at most maxDigits of them; -1
// when there are none.
std::int64_t digitsValue(const std::string& text, std::size_t maxDigits) {
  std::int64_t value = -1;
  for (std::size_t i = 0; i < text.size() && i < maxDigits && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The first digit replaces the -1 and later ones shift: "1994" runs 1, 19, 199, 1994. "9:30"
    // gives 9, and "GMT" stays -1.
    value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
  }
  return value;
}

// The length of the message at the channel's position, which is left just
// before its text; -1 when the file ends there.
std::int64_t messageLength(platform::FileChannel& file, char encoding, std::int64_t size) {
  if (encoding == 'b' || encoding == 'B') {
    unsigned char field[kSoupLengthSize];
    if (size - file.position() < kSoupLengthSize || file.read(field, kSoupLengthSize) != kSoupLengthSize) return -1;
    // Four bytes, highest first: 00 00 01 2C is 300. The first byte is widened before its shift,
    // because 24 places could overflow an int.
    return static_cast<std::int64_t>(field[0]) << 24 | field[1] << 16 | field[2] << 8 | field[3];
  }
  if (encoding != 'u') return -1;
  std::string line;
  if (!readSoupLine(file, line)) return -1;
  const std::size_t marker = line.find(kRnewsMarker);
  // A line without the marker counts as an empty message, so reading goes on at the next line
  // instead of giving up the file.
  if (marker == kNotFound) return 0;
  // Missing digits give -1, which would end the file; raised to 0, they only skip this line.
  return std::max<std::int64_t>(digitsValue(line.substr(marker + std::char_traits<char>::length(kRnewsMarker)), kRnewsDigits), 0);
}

}  // namespace

bool readSoupLine(platform::FileChannel& file, std::string& line) {
  line.clear();
  char c = 0;
  // False only when not a single byte is left; a last line without an ending is still returned.
  if (file.read(&c, 1) != 1) return false;
  do {
    if (c == '\n') return true;
    if (c == '\r') {
      // CR LF is one line end. Any other byte after the CR belongs to the next line, so the
      // channel goes back to it.
      const std::int64_t after = file.position();
      if (file.read(&c, 1) == 1 && c != '\n') file.seek(after);
      return true;
    }
    // Characters beyond the limit are dropped but still read, so the next call starts at a true
    // line start.
    if (line.size() < kSoupLineLimit) line += c;
  } while (file.read(&c, 1) == 1);
  return true;
}

// Line ends become a single CR, and each line's place is noted without it. "To: a\r\n\r\nHi\n"
// turns into "To: a\r\rHi\r" with the lines {0, 5}, {6, 0} and {7, 2}. A last piece without a line
// feed stays in the text but gets no entry in lines.
void takeSoupMessage(const std::string& bytes) {
  SoupReader& r = soupReader;
  r.text.clear();
  r.lines.clear();
  r.text.reserve(bytes.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') {
      r.text += bytes[i];
      continue;
    }
    // The size test keeps the CR that closed the previous line from being removed when this line
    // is empty.
    if (r.text.size() > start && r.text.back() == '\r') r.text.pop_back();
    r.lines.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(r.text.size() - start)});
    r.text += '\r';
    start = r.text.size();
  }
}

namespace {

// What a header line names, unfolded: key upper-cased, value trimmed.
struct HeaderField {
  std::string key, value;
};

std::vector<HeaderField> headerFields() {
  const SoupReader& r = soupReader;
  std::vector<HeaderField> fields;
  bool folding = false;
  for (const SoupLine& entry : r.lines) {
    std::string line = r.text.substr(static_cast<std::size_t>(entry.offset), static_cast<std::size_t>(entry.length));
    // The first empty line ends the headers, so nothing in the body is taken for one.
    if (line.empty()) break;
    // A stray CR inside a line never reaches a header value.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    // folding is true only after a field was added, which makes fields.back() valid. A line that
    // held only CRs is empty by now; line[0] is then '\0' and not a blank.
    if (isBlank(line[0]) && folding) {
      const std::string more = trimmed(line);
      std::string& value = fields.back().value;
      if (!more.empty()) value += value.empty() ? more : " " + more;
      continue;
    }
    const std::size_t colon = line.find(':');
    // A line without a colon ends the folding, so the lines continuing it are not added to the
    // header before it.
    folding = colon != kNotFound;
    if (folding) fields.push_back({upperText(trimmed(line.substr(0, colon))), trimmed(line.substr(colon + 1))});
  }
  return fields;
}

std::string joinedAddress(const std::string& name, const std::string& address) {
  if (name.empty()) return address;
  if (address.empty()) return name;
  return name + " <" + address + ">";
}

// The blank-separated words of text.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    // Blanks at the end of the text leave start at its end; the test keeps them from adding an
    // empty word.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

PackedDate mailDate(const std::vector<std::string>& parts) {
  if (parts.size() < 3) return 0;
  const std::int64_t day = digitsValue(parts[0], 2);
  const int month = monthOfName(parts[1]);
  std::int64_t year = digitsValue(parts[2], 4);
  // Two-digit years: mail from 2000 on must not read as 1900.
  if (year >= 0 && year < 80) {
    year += 2000;
  } else if (year >= 80 && year < 100) {
    year += 1900;
  }
  if (month < 1 || day < 1 || day > 31 || year < kFirstPackedYear || year > kLastPackedYear) return 0;
  return packDate(static_cast<int>(year), month, static_cast<int>(day));
}

PackedTime mailTime(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    const std::size_t colon = part.find(':');
    if (colon == kNotFound) continue;
    const std::int64_t hour = colon == 0 || colon > 2 ? -1 : digitsValue(part, colon);
    const std::int64_t minute = part.size() - colon - 1 < 2 ? -1 : digitsValue(part.substr(colon + 1), 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return 0;
    return packTime(static_cast<int>(hour), static_cast<int>(minute));
  }
  return 0;
}

// False for a line with fewer than eight tabs, which stores nothing.
bool storeIndexLine(const std::string& line, std::int32_t areaNumber) {
  std::size_t tabs[kSoupIndexTabs];
  std::size_t from = 0;
  for (std::size_t& tab : tabs) {
    tab = line.find('\t', from);
    if (tab == kNotFound) return false;
    from = tab + 1;
  }
  MessageHeader& m = messageBase.header;
  m = MessageHeader{};
  m.status = StatusTextNotInPacket;
  m.subject = line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
  cleanSubject(m.subject);
  m.fromName = line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1);
  PackedDate date = 0;
  PackedTime time = 0;
  parseMailDate(line.substr(tabs[2] + 1, tabs[3] - tabs[2] - 1), date, time);
  m.date = static_cast<std::uint16_t>(date);
  m.time = static_cast<std::uint16_t>(time);
  m.text = line.substr(tabs[kSoupIndexTabs - 1] + 1);
  return storeMessage(m, areaNumber, appendTextAsGiven);
}

}  // namespace

bool soupPrefixUsable(const std::string& prefix) {
  // A dot is refused because the callers append the extension themselves.
  return !prefix.empty() && prefix.size() <= kMaxPrefixLength && prefix.find('.') == kNotFound &&
         platform::dosnames::validDosName(prefix, false);
}

bool soupPacketDescribed() {
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + "AREAS")) return false;
  std::string line;
  SoupArea area;
  while (readSoupLine(file, line)) {
    if (parseAreasLine(line, area) && showsText(area.name)) return true;
  }
  return false;
}

ParseResult readSoupSystem() {
  systemRecord.packetKind = PacketSoup;
  systemRecord.packetId = kSoupPacketId;
  systemRecord.systemName = kSoupSystemName;
  return {};
}

ParseResult readSoupAreas() {
  import = SoupImport{};
  readAreasFile();
  rememberEarlierAreas();
  return {};
}

ParseResult importSoupMessages() {
  soupReader.damage = {};
  for (const SoupAreaLine& line : import.lines) importSoupArea(line);
  saySkipped(import.skipped);
  import = SoupImport{};
  return soupReader.damage;
}

std::int32_t readSoupMessages(const std::string& fileName, char encoding, std::int32_t areaNumber) {
  std::int32_t stored = 0;
  SoupReader& r = soupReader;
  r.position = 0;
  r.size = 0;
  // One channel for the whole file: the area files are written apart from it.
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + fileName)) return 0;
  std::string newsgroup;
  do {
    readSoupMessageFrom(file, encoding);
    if (r.text.empty()) continue;
    countImportedMessage();
    MessageHeader& m = messageBase.header;
    // Nothing of the message before (or of another packet's) stays.
    m.number = 0;
    m.replyTo = 0;
    m.charset.clear();
    m.messageId.clear();
    m.inReplyTo.clear();
    if (readBoardExtensions()) {
      m.charset = convertSoupArticle();
      soupIdentifiers(m.messageId, m.inReplyTo);
    }
    PackedDate date = 0;
    PackedTime time = 0;
    parseMailHeaders(newsgroup, m.toName, m.fromName, m.subject, date, time);
    m.date = static_cast<std::uint16_t>(date);
    m.time = static_cast<std::uint16_t>(time);
    m.text.swap(r.text);
    if (storeMessage(m, areaNumber, appendTextAsGiven)) ++stored;
    m.text.clear();
    r.lines.clear();
  } while (r.position < r.size);
  return stored;
}

void readSoupMessage(const std::string& fileName, char encoding) {
  platform::FileChannel file;
  if (!file.openInput(temporaryDirectory + fileName)) {
    soupReader.text.clear();
    soupReader.lines.clear();
    soupReader.size = 0;
    soupReader.position = 0;
    return;
  }
  readSoupMessageFrom(file, encoding);
}

void readSoupMessageFrom(platform::FileChannel& file, char encoding) {
  SoupReader& r = soupReader;
  r.text.clear();
  r.lines.clear();
  r.size = std::max<std::int64_t>(file.length(), 0);
  if (r.size == 0 || r.position >= r.size || !file.seek(r.position)) {
    r.position = r.size;
    return;
  }
  const std::int64_t lengthAt = file.position();
  const std::int64_t wanted = messageLength(file, encoding, r.size);
  // The file ends inside the length field or the text: what is there is
  // kept, and the packet is said to be damaged.
  if (wanted < 0 || wanted > r.size - file.position()) {
    noteDamage(r.damage, ParseStatus::Truncated, lengthAt, wanted < 0 ? "message length" : "message text");
  }
  const std::int64_t length = std::min(wanted, r.size - file.position());
  if (length < 0) {
    r.position = r.size;
    return;
  }
  r.position = file.position() + length;
  if (length > kMaxSoupMessage) noteDamage(r.damage, ParseStatus::BadLength, lengthAt, "message length");
  if (length == 0 || length > kMaxSoupMessage) return;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (file.read(bytes.data(), static_cast<std::int32_t>(length)) != length) {
    noteDamage(r.damage, ParseStatus::Truncated, lengthAt, "message text");
    r.position = r.size;
    return;
  }
  takeSoupMessage(bytes);
}

void parseMailHeaders(std::string& newsgroup, std::string& toName, std::string& fromName, std::string& subject,
                      PackedDate& date, PackedTime& time) {
  newsgroup.clear();
  toName.clear();
  fromName.clear();
  subject.clear();
  date = 0;
  time = 0;
  messageBase.header.status = 0;
  std::string fromAddress, senderName, senderAddress, replyAddress, name, address;
  // Names and subjects in other character sets come as encoded words.
  const bool decode = readBoardExtensions();
  const auto shown = [decode](const std::string& text) { return decode ? decodedHeaderWords(text) : text; };
  for (const HeaderField& field : headerFields()) {
    const std::string& key = field.key;
    const std::string& value = field.value;
    if (key == "FROM") {
      splitAddress(value, fromName, fromAddress);
      fromName = shown(fromName);
    } else if (key == "SENDER") {
      splitAddress(value, senderName, senderAddress);
      senderName = shown(senderName);
    } else if (key == "REPLY-TO" && value.find('@') != kNotFound) {
      splitAddress(value, name, replyAddress);
    } else if (key == "NEWSGROUPS") {
      newsgroup = trimmed(value.substr(0, value.find(',')));
    } else if (key == "SUBJECT") {
      subject = shown(value);
      cleanSubject(subject);
    } else if (key == "TO") {
      splitAddress(value, name, address);
      toName = joinedAddress(shown(name), address);
    } else if (key == "DATE") {
      parseMailDate(value, date, time);
    }
  }
  if (fromName.empty()) fromName = senderName;
  if (fromAddress.empty()) fromAddress = senderAddress;
  if (!replyAddress.empty()) fromAddress = replyAddress;
  fromName = joinedAddress(fromName, fromAddress);
}

void splitAddress(const std::string& value, std::string& name, std::string& address) {
  name.clear();
  address = trimmed(value);
  // A copy is needed because address is overwritten while the text is still being cut up.
  const std::string whole = address;
  const std::size_t lt = whole.find('<'), gt = whole.rfind('>');
  const std::size_t lp = whole.find('('), rp = whole.rfind(')');
  // Angle brackets are tried first, then the older form with the name in round brackets after the
  // address. Text with neither is taken as an address for now.
  if (lt != kNotFound && gt != kNotFound && gt > lt) {
    name = trimmed(whole.substr(0, lt));
    address = trimmed(whole.substr(lt + 1, gt - lt - 1));
  } else if (lp != kNotFound && rp != kNotFound && rp > lp) {
    name = trimmed(whole.substr(lp + 1, rp - lp - 1));
    address = trimmed(whole.substr(0, lp));
  }
  // Without an '@' it is no mail address and becomes the name: "Ben Caller" ends as a name with an
  // empty address.
  if (address.find('@') == kNotFound) {
    name = address;
    address.clear();
  }
  // Each quote is removed on its own, and the second test for empty covers a name that was a
  // single quote.
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();
}

// The weekday before a comma is cut off: "Sun, 1 Dec 2024 12:30:00 GMT" gives date 22913 and time
// 798. The zone is not applied, so the time stays as the sender wrote it.
void parseMailDate(const std::string& value, PackedDate& date, PackedTime& time) {
  const std::size_t comma = value.find(',');
  const std::vector<std::string> parts = words(comma == kNotFound ? value : value.substr(comma + 1));
  date = mailDate(parts);
  time = mailTime(parts);
}

std::int32_t readSoupIndex(const std::string& fileName, std::int32_t areaNumber) {
  const std::string path = temporaryDirectory + fileName;
  if (platform::fileLength(path) <= kShortestIndexFile) return 0;
  std::int32_t read = 0;
  platform::FileChannel file;
  if (!file.openInput(path)) return 0;
  std::string line;
  while (readSoupLine(file, line)) {
    countImportedMessage();
    // Blanks go, tabs stay: an index line may end in its empty last field.
    if (storeIndexLine(trimBlanks(line), areaNumber)) ++read;
  }
  return read;
}

}  // namespace kestrune
