// Read marks: the side file, the import's notes, the marks of the loaded
// packet and the steps of the reading screens that use them.
#include "reading/read_marks.h"

#include <algorithm>
#include <bit>
#include <map>
#include <set>

#include "config/directories.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "reading/shell_sort.h"
#include "screen/promptbox.h"
#include "screen/text.h"

namespace kestrune {

namespace {

// ---- hashes, varints --------------------------------------------------------

constexpr std::uint32_t kFnv32Basis = 2166136261u, kFnv32Prime = 16777619u;
// Marks files store values made with these, so other constants would make every kept file look
// like another packet's.
constexpr std::uint64_t kFnv64Basis = 14695981039346656037ull, kFnv64Prime = 1099511628211ull;

// FNV-1a: the xor comes before the multiplication. A call goes on from the hash it is given, so
// fields can be chained. The cast keeps bytes above 127 from being sign-extended where char is
// signed.
template <typename Word>
void fnv(Word& hash, Word prime, std::string_view bytes) {
  for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * prime;
}

// Takes the value as eight bytes, lowest first, whatever the machine's byte order. A negative
// value, such as the length of a missing file, is hashed like any other.
void fnvWord(std::uint64_t& hash, std::int64_t value) {
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF)) * kFnv64Prime;
}

// The usual reflected CRC-32, bit by bit. 0 - (crc & 1) is all ones when the low bit is set and
// zero otherwise, which applies the polynomial without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Board numbers may go down: their differences are zigzagged. Hashes go up
// and take their differences as they are, a bit shorter.
void putVarint(std::string& out, std::int64_t difference, bool zigzag) {
  // Zigzag puts the sign into the lowest bit so that small negative differences stay short: -1
  // becomes 1, 1 becomes 2, -3 becomes 5.
  std::uint64_t v = zigzag ? (static_cast<std::uint64_t>(difference) << 1) ^ static_cast<std::uint64_t>(difference >> 63)
                           : static_cast<std::uint64_t>(difference);
  // Seven bits a byte, lowest first, the top bit set while more follow: 300 is written as AC 02.
  // The test at the end lets zero still write its one byte.
  do {
    const auto byte = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    out += static_cast<char>(v ? byte | 0x80 : byte);
  } while (v);
}

// A varint of at most ten bytes inside view from at; false past its end.
bool takeVarint(ByteView view, std::int64_t& at, std::int64_t& difference, bool zigzag) {
  std::uint64_t v = 0;
  // Shifts 0 to 63 in steps of 7 make the ten bytes. A tenth byte that still has its top bit set
  // ends the loop and is refused.
  for (int shift = 0; shift < 64; shift += 7) {
    std::uint8_t byte = 0;
    if (!view.byte(at++, byte)) return false;
    v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) {
      // Undoes the zigzag: 5 gives 2 ^ -1, which is -3.
      difference = zigzag ? static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1)
                          : static_cast<std::int64_t>(v);
      return true;
    }
  }
  return false;
}

// Lowest byte first, the order in which parseReadMarks reads the fields back.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Has no way to report a read past the end, so callers check the length of the view first.
std::uint32_t unsigned32(ByteView view, std::int64_t at) {
  std::int32_t v = 0;
  view.longInt(at, v);
  return static_cast<std::uint32_t>(v);
}

// Rounds up to whole bytes: 8 messages take one byte, 9 take two.
std::size_t bitBytes(std::int32_t count) { return static_cast<std::size_t>(count) / 8 + (count % 8 ? 1 : 0); }
// Bit i is counted from the lowest bit of byte i / 8. An index outside the bits, ordinalOf's -1
// included, answers false, which the screens show as unread.
bool bitAt(const std::vector<std::uint8_t>& bits, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i / 8) < bits.size() && (bits[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1;
}
void setBit(std::vector<std::uint8_t>& bits, std::int32_t i, bool on) {
  if (i < 0 || static_cast<std::size_t>(i / 8) >= bits.size()) return;
  // Message 10, for instance, is bit 2 of byte 1, mask 4.
  const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
  bits[static_cast<std::size_t>(i / 8)] = on ? bits[static_cast<std::size_t>(i / 8)] | mask
                                             : bits[static_cast<std::size_t>(i / 8)] & ~mask;
}
std::int32_t bitsSet(const std::vector<std::uint8_t>& bits) {
  std::int32_t n = 0;
  for (const std::uint8_t b : bits) n += std::popcount(b);
  return n;
}

// ---- the loaded packet ------------------------------------------------------

struct StoredNote {
  // One message as the import stored it. The notes of an area stand in the order of its file,
  // since settleImportedMarks takes the i-th note for ordinal i.
  std::int32_t areaNumber = 0;
  std::int32_t number = 0;
  std::uint32_t hash = 0;
  std::string toName;
};

// The one set of marks that the functions here share. It belongs to the loaded packet, and
// openReadMarks or settleImportedMarks must fill it before the screens ask for marks.
struct MarksState {
  // When empty, the marks live in memory only and saving counts as done.
  std::string path;
  std::string packetId;
  ReadMarksFile marks;
  bool saveFailed = false;  // said once until a save succeeds again
  std::vector<StoredNote> notes;
  // The loaded area's record offsets in file order, for the ordinal of a
  // list position.
  std::int32_t cachedArea = -1;
  // Compared with the current image's address to notice a reload, not read through.
  const std::uint8_t* cachedImage = nullptr;
  std::size_t cachedCount = 0;
  std::vector<std::int32_t> fileOrder;
};

MarksState& state() {
  static MarksState s;
  return s;
}

// The area records of the image that hold messages, in file order.
std::vector<AreaRecord> areasWithMessages() {
  std::vector<AreaRecord> areas;
  const ByteView image = systemView();
  std::int64_t offset = headerLengthOf(image);
  if (offset < 0) return areas;
  ParseResult ignored;
  AreaRecord record;
  while (offset < static_cast<std::int64_t>(image.size) && readAreaRecord(image, offset, record, ignored)) {
    // Areas without messages are left out, so each entry made from this list has a count of at
    // least 1, as parseReadMarks demands.
    if (record.messageCount >= 1) areas.push_back(record);
    offset += record.recordLength;
  }
  return areas;
}

// What names the loaded packet: its header strings, and number, count and
// file length of each area with messages. Areas added without messages and
// the flags word change nothing.
std::uint64_t loadedPacketKey() {
  std::uint64_t key = kFnv64Basis;
  const ByteView image = systemView();
  const std::int32_t headerLength = headerLengthOf(image);
  // Without a readable header the key is the bare basis.
  if (headerLength < 0) return key;
  fnv(key, kFnv64Prime, std::string_view(reinterpret_cast<const char*>(image.data) + kHeaderStringsOffset,
                                         static_cast<std::size_t>(headerLength - kHeaderStringsOffset)));
  for (const AreaRecord& area : areasWithMessages()) {
    fnvWord(key, area.areaNumber);
    fnvWord(key, area.messageCount);
    // The file length tells apart packets whose areas and counts happen to agree.
    fnvWord(key, platform::fileLength(workDirectory + areaFileName(area.areaNumber)));
  }
  return key;
}

// Every message of the loaded packet unread, known by header hashes.
ReadMarksFile unreadMarks() {
  ReadMarksFile marks;
  // Reads the packetId from the state, so callers must store it there first.
  marks.systemKey = readMarksSystemKey(state().packetId);
  marks.packetKey = loadedPacketKey();
  for (const AreaRecord& area : areasWithMessages()) {
    AreaMarks a;
    a.areaNumber = area.areaNumber;
    // Messages beyond the limit get no mark of their own; setMessageRead passes over them.
    a.count = std::min(area.messageCount, kMaxMarkedMessages);
    a.read.assign(bitBytes(a.count), 0);
    a.personal.assign(bitBytes(a.count), 0);
    marks.areas.push_back(std::move(a));
  }
  return marks;
}

// The order of the areas counts too. Bits are found by ordinal, so marks with another count must
// not be laid over an area.
bool sameAreas(const ReadMarksFile& a, const ReadMarksFile& b) {
  return a.areas.size() == b.areas.size() &&
         std::equal(a.areas.begin(), a.areas.end(), b.areas.begin(), [](const AreaMarks& x, const AreaMarks& y) {
           return x.areaNumber == y.areaNumber && x.count == y.count;
         });
}

// On false, out may be partly filled and must not be used. The block can be freed after parsing
// because out holds copies.
bool readMarksFile(const std::string& path, ReadMarksFile& out) {
  if (path.empty() || platform::fileLength(path) < 0) return false;
  MemBlock block;
  std::int32_t size = 0;
  ParseResult damage;
  const bool ok = readWholeFile(path, block, size) && parseReadMarks(ByteView(block, size), out, damage);
  freeBlock(block);
  return ok;
}

// Writes the whole file anew. A failure is told to the user once; the flag then keeps further
// failures quiet until a save works again.
bool saveMarks() {
  MarksState& s = state();
  if (s.path.empty()) return true;
  const bool ok = writeWholeFile(s.path, formatReadMarks(s.marks));
  if (!ok && !s.saveFailed) promptOk("The read marks could not be saved:|" + s.path);
  s.saveFailed = !ok;
  return ok;
}

// The pointer goes into marks.areas and is good only until the marks are replaced. Null for an
// area without messages.
AreaMarks* marksOf(std::int32_t areaNumber) {
  for (AreaMarks& a : state().marks.areas) {
    if (a.areaNumber == areaNumber) return &a;
  }
  return nullptr;
}

// The file-order position of the loaded area's message at listPosition; -1
// outside the list.
std::int32_t ordinalOf(std::int32_t listPosition) {
  MarksState& s = state();
  const auto& list = messageBase.messageList;
  if (listPosition < 0 || listPosition >= static_cast<std::int32_t>(list.size())) return -1;
  const std::uint8_t* image = messageBase.areaImage.span(0, messageBase.areaSize);
  // Sorting the list another way keeps area, image and count, and the cached order stays right,
  // because the same offsets sort to the same sequence.
  if (s.cachedArea != messageBase.currentAreaNumber || s.cachedImage != image || s.cachedCount != list.size()) {
    s.fileOrder = list;
    std::sort(s.fileOrder.begin(), s.fileOrder.end());
    s.cachedArea = messageBase.currentAreaNumber;
    s.cachedImage = image;
    s.cachedCount = list.size();
  }
  const std::int32_t offset = list[static_cast<std::size_t>(listPosition)];
  // The rank of the offset among all offsets is the ordinal: with a list of 900, 0, 400 the file
  // order is 0, 400, 900, so list position 0 is ordinal 2.
  const auto at = std::lower_bound(s.fileOrder.begin(), s.fileOrder.end(), offset);
  return static_cast<std::int32_t>(at - s.fileOrder.begin());
}

// An empty first text matches nothing, so a user without a name or address is not taken for the
// addressee of messages with a blank one.
bool sameFolded(const std::string& a, const std::string& b) {
  return !a.empty() && compareFolded(a, b) == 0;
}

}  // namespace

// ---- the side file ------------------------------------------------------------

std::uint32_t readMarksSystemKey(const std::string& packetId) {
  std::uint32_t key = kFnv32Basis;
  fnv(key, kFnv32Prime, upperText(packetId));
  return key;
}

// Recognizes a message by its header where the board gave no number. Area and number are not part
// of it; two messages with the same names, subject, date and time share a hash.
std::uint32_t messageHeaderHash(const MessageHeader& h) {
  std::uint32_t key = kFnv32Basis;
  for (const std::string* field : {&h.fromName, &h.toName, &h.subject}) {
    const std::string_view kept = std::string_view(*field).substr(0, kMaxStringLength);
    // The length before each text keeps the borders of the fields in the hash: "ab" and "c" differ
    // from "a" and "bc".
    const char length = static_cast<char>(kept.size());
    fnv(key, kFnv32Prime, std::string_view(&length, 1));
    fnv(key, kFnv32Prime, kept);
  }
  const char when[4] = {static_cast<char>(h.date & 0xFF), static_cast<char>(h.date >> 8),
                        static_cast<char>(h.time & 0xFF), static_cast<char>(h.time >> 8)};
  fnv(key, kFnv32Prime, std::string_view(when, 4));
  return key;
}

// "Some Name <box>" gives "box". When there is no "<", or no ">" after it, the whole text is the
// address, without its outer blanks.
std::string addressPart(const std::string& text) {
  const std::size_t lt = text.find('<'), gt = text.find('>', lt == std::string::npos ? 0 : lt);
  if (lt != std::string::npos && gt != std::string::npos) return trimBlanks(text.substr(lt + 1, gt - lt - 1));
  return trimBlanks(text);
}

std::uint32_t readMarksChecksum(ByteView bytes) { return crc32(bytes.data, bytes.size); }

// The file is a header, a body of area entries and a checksum over both. Sizes, magic, version and
// checksum are tested before any entry is read. False can leave out holding the areas parsed so
// far.
bool parseReadMarks(ByteView bytes, ReadMarksFile& out, ParseResult& damage) {
  out = ReadMarksFile{};
  std::int32_t areaCount = 0, bodyLength = 0;
  std::uint16_t version = 0;
  if (!bytes.holds(0, kReadMarksHeaderSize + kReadMarksChecksumSize)) {
    noteDamage(damage, ParseStatus::Truncated, 0, "header");
    return false;
  }
  bytes.word(4, version);
  bytes.longInt(20, areaCount);
  bytes.longInt(24, bodyLength);
  if (unsigned32(bytes, 0) != kReadMarksMagic || version != kReadMarksVersion) {
    noteDamage(damage, ParseStatus::BadField, 0, "magic");
    return false;
  }
  // The lengths must add up exactly; a file with bytes left over is refused like a short one. The
  // sum is made in 64 bits so that a huge bodyLength cannot wrap.
  if (bodyLength < 0 || static_cast<std::uint64_t>(bodyLength) + kReadMarksHeaderSize + kReadMarksChecksumSize != bytes.size) {
    noteDamage(damage, ParseStatus::BadLength, 24, "bodyLength");
    return false;
  }
  const std::int64_t end = kReadMarksHeaderSize + static_cast<std::int64_t>(bodyLength);
  if (crc32(bytes.data, static_cast<std::size_t>(end)) != unsigned32(bytes, end)) {
    noteDamage(damage, ParseStatus::BadField, end, "checksum");
    return false;
  }
  // Every entry takes at least its head.
  if (areaCount < 0 || areaCount > bodyLength / kReadMarksEntryHead) {
    noteDamage(damage, ParseStatus::BadLength, 20, "areaCount");
    return false;
  }
  out.systemKey = unsigned32(bytes, 8);
  std::int32_t low = 0, high = 0;
  bytes.longInt(12, low);
  bytes.longInt(16, high);
  // The low half goes through an unsigned type first; sign extension would otherwise fill the high
  // half with ones.
  out.packetKey = static_cast<std::uint32_t>(low) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32;
  const ByteView body = bytes.part(kReadMarksHeaderSize, bodyLength);
  std::int64_t at = 0;
  for (std::int32_t i = 0; i < areaCount; ++i) {
    AreaMarks a;
    std::int32_t keyCount = 0, keyBytes = 0;
    if (!body.longInt(at, a.areaNumber) || !body.longInt(at + 4, a.count) || !body.byte(at + 8, a.keyKind) ||
        !body.longInt(at + 9, keyCount) || !body.longInt(at + 13, keyBytes)) {
      noteDamage(damage, ParseStatus::Truncated, kReadMarksHeaderSize + at, "area entry");
      return false;
    }
    const std::int64_t entry = kReadMarksHeaderSize + at;
    // Board numbers come one for each message, hashes only for the read ones, so there may be
    // fewer of those. Each key takes at least one byte, hence keyBytes is no less than keyCount.
    if (a.count < 1 || a.count > kMaxMarkedMessages || a.keyKind > KeysReadHashes || keyCount < 0 || keyBytes < 0 ||
        (a.keyKind == KeysBoardNumbers ? keyCount != a.count : keyCount > a.count) || keyBytes < keyCount) {
      noteDamage(damage, ParseStatus::BadLength, entry, "messageCount");
      return false;
    }
    const std::int64_t bits = static_cast<std::int64_t>(bitBytes(a.count));
    at += kReadMarksEntryHead;
    std::string read, personal;
    // Read bits, personal bits and keys follow each other; both bit fields have the size that
    // count gives.
    if (!body.bytes(at, bits, read) || !body.bytes(at + bits, bits, personal) || !body.holds(at + 2 * bits, keyBytes)) {
      noteDamage(damage, ParseStatus::Truncated, entry, "bits");
      return false;
    }
    a.read.assign(read.begin(), read.end());
    a.personal.assign(personal.begin(), personal.end());
    at += 2 * bits;
    const ByteView keys = body.part(at, keyBytes);
    std::int64_t k = 0, previous = 0;
    // Each key is the one before plus a difference, starting from 0: differences 100, 2, -3 give
    // the keys 100, 102, 99.
    for (std::int32_t n = 0; n < keyCount; ++n) {
      std::int64_t difference = 0;
      if (!takeVarint(keys, k, difference, a.keyKind == KeysBoardNumbers)) {
        noteDamage(damage, ParseStatus::Truncated, kReadMarksHeaderSize + at + k, "keys");
        return false;
      }
      // Wrapping as the writer's differences did.
      previous = static_cast<std::int64_t>(static_cast<std::uint64_t>(previous) + static_cast<std::uint64_t>(difference));
      a.keys.push_back(previous);
    }
    // The keys must use up their bytes exactly, or the next entry would not start where the
    // lengths say.
    if (k != keyBytes) {
      noteDamage(damage, ParseStatus::BadLength, entry + 13, "keyBytes");
      return false;
    }
    at += keyBytes;
    out.areas.push_back(std::move(a));
  }
  if (at != bodyLength) {
    noteDamage(damage, ParseStatus::BadLength, kReadMarksHeaderSize + at, "bodyLength");
    return false;
  }
  return true;
}

// Mirrors parseReadMarks field by field; a change to one needs the same change in the other. Hash
// keys must be in ascending order here, as their differences are written without zigzag.
std::string formatReadMarks(const ReadMarksFile& marks) {
  std::string body;
  for (const AreaMarks& a : marks.areas) {
    std::string keys;
    std::int64_t previous = 0;
    for (const std::int64_t key : a.keys) {
      // Subtracted as unsigned, where wrapping is defined; the parser adds the same way and gets
      // the key back.
      putVarint(keys, static_cast<std::int64_t>(static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(previous)),
                a.keyKind == KeysBoardNumbers);
      previous = key;
    }
    put32(body, static_cast<std::uint32_t>(a.areaNumber));
    put32(body, static_cast<std::uint32_t>(a.count));
    body += static_cast<char>(a.keyKind);
    put32(body, static_cast<std::uint32_t>(a.keys.size()));
    put32(body, static_cast<std::uint32_t>(keys.size()));
    std::string read(a.read.begin(), a.read.end()), personal(a.personal.begin(), a.personal.end());
    // Brought to the size the parser works out from count, since the file does not store the
    // length of the bits.
    read.resize(bitBytes(a.count), '\0');
    personal.resize(bitBytes(a.count), '\0');
    body += read + personal + keys;
  }
  std::string out;
  put32(out, kReadMarksMagic);
  out += static_cast<char>(kReadMarksVersion & 0xFF);
  out += static_cast<char>(kReadMarksVersion >> 8);
  out += std::string(2, '\0');
  put32(out, marks.systemKey);
  put32(out, static_cast<std::uint32_t>(marks.packetKey));
  put32(out, static_cast<std::uint32_t>(marks.packetKey >> 32));
  put32(out, static_cast<std::uint32_t>(marks.areas.size()));
  put32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  // Comes last, as it covers everything put into out before it.
  put32(out, crc32(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
  return out;
}

// ---- opening, the import ------------------------------------------------------

void resetReadMarks() { state() = MarksState{}; }

// Takes up the kept marks if they belong to exactly this packet: same system, same packet key,
// same areas and counts. Otherwise all messages start unread, and the file on disk stays as it is
// until the next save.
void openReadMarks(const std::string& path, const std::string& packetId) {
  MarksState& s = state();
  s.path = path;
  s.packetId = packetId;
  s.cachedArea = -1;
  s.marks = unreadMarks();
  // A packet that holds no message yet: an import begins.
  if (s.marks.areas.empty()) s.notes.clear();
  ReadMarksFile kept;
  if (readMarksFile(path, kept) && kept.systemKey == s.marks.systemKey && kept.packetKey == s.marks.packetKey &&
      sameAreas(kept, s.marks)) {
    s.marks = std::move(kept);
  }
}

// To be called once for each stored message, in the order of the area's file; settleImportedMarks
// drops an area's notes when their number differs from its count.
void noteStoredMessage(std::int32_t areaNumber, const MessageHeader& header) {
  state().notes.push_back({areaNumber, header.number, messageHeaderHash(header), header.toName});
}

// Carries read marks from the system's last packet over to the one just imported and finds the
// personal messages. The old file is read before the new one is written, because both have the
// same path.
bool settleImportedMarks(const std::string& path, const std::string& packetId, const std::string& userName,
                         const std::string& userAddress) {
  MarksState& s = state();
  s.path = path;
  s.packetId = packetId;
  s.cachedArea = -1;
  // What was read in the system's last packet, by area: board numbers and
  // header hashes apart.
  std::map<std::int32_t, std::set<std::int64_t>> readNumbers, readHashes;
  ReadMarksFile last;
  // Only the system has to agree here; the packet key is expected to differ, the last file being
  // that of an earlier packet.
  if (readMarksFile(path, last) && last.systemKey == readMarksSystemKey(packetId)) {
    for (const AreaMarks& a : last.areas) {
      // A hash list names read messages only, so all of it is taken; board numbers cover every
      // message and need their bit looked up.
      if (a.keyKind == KeysReadHashes) {
        readHashes[a.areaNumber].insert(a.keys.begin(), a.keys.end());
        continue;
      }
      for (std::int32_t i = 0; i < a.count && i < static_cast<std::int32_t>(a.keys.size()); ++i) {
        if (bitAt(a.read, i)) readNumbers[a.areaNumber].insert(a.keys[static_cast<std::size_t>(i)]);
      }
    }
  }
  std::map<std::int32_t, std::vector<const StoredNote*>> byArea;
  // Points into s.notes, which therefore must not change before the loop over the areas is done.
  for (const StoredNote& note : s.notes) byArea[note.areaNumber].push_back(&note);
  const std::string user = trimBlanks(userName), address = addressPart(userAddress);
  s.marks = unreadMarks();
  std::vector<AreaRecord> records = areasWithMessages();
  // Both lists come from areasWithMessages, so index k means the same area in each.
  for (std::size_t k = 0; k < s.marks.areas.size() && k < records.size(); ++k) {
    AreaMarks& a = s.marks.areas[k];
    const std::vector<const StoredNote*>& notes = byArea[a.areaNumber];
    // Notes that do not match the area file say nothing of its messages.
    if (static_cast<std::int32_t>(notes.size()) != a.count) continue;
    // A single message without a number puts the whole area on hashes, as an entry has one kind of
    // key for all its messages.
    const bool numbered = std::all_of(notes.begin(), notes.end(), [](const StoredNote* n) { return n->number != 0; });
    a.keyKind = numbered ? KeysBoardNumbers : KeysReadHashes;
    const bool mailArea = (records[k].areaFlags & AreaMail) != 0;
    for (std::int32_t i = 0; i < a.count; ++i) {
      const StoredNote& note = *notes[static_cast<std::size_t>(i)];
      // If 101 and 103 were read last time and this packet brings 103 and 104, 103 starts read and
      // 104 unread. An area that changed its kind of key finds nothing and starts unread.
      const bool read = numbered ? readNumbers[a.areaNumber].count(note.number) != 0
                                 : readHashes[a.areaNumber].count(note.hash) != 0;
      setBit(a.read, i, read);
      // Every number is kept, read or not, in file order, so that at the next import key i still
      // belongs to bit i.
      if (numbered) a.keys.push_back(note.number);
      if (!numbered && read) a.keys.push_back(note.hash);
      // The name counts in any area, the address only in mail areas.
      const bool personal = sameFolded(user, trimBlanks(note.toName)) ||
                            (mailArea && sameFolded(address, addressPart(note.toName)));
      setBit(a.personal, i, personal);
    }
    if (!numbered) {
      // setMessageRead searches this list by halves and formatReadMarks writes rising differences;
      // both need it sorted, and equal headers must leave one hash.
      std::sort(a.keys.begin(), a.keys.end());
      a.keys.erase(std::unique(a.keys.begin(), a.keys.end()), a.keys.end());
    }
  }
  s.notes.clear();
  s.notes.shrink_to_fit();
  // A new packet's first failed save is told to the user again.
  s.saveFailed = false;
  return path.empty() || writeWholeFile(path, formatReadMarks(s.marks));
}

// ---- the reading screens ---------------------------------------------------------

bool messageRead(std::int32_t listPosition) {
  const AreaMarks* a = marksOf(messageBase.currentAreaNumber);
  return a && bitAt(a->read, ordinalOf(listPosition));
}

bool setMessageRead(std::int32_t listPosition, bool read) {
  AreaMarks* a = marksOf(messageBase.currentAreaNumber);
  const std::int32_t ordinal = ordinalOf(listPosition);
  // Nothing to change counts as success and spares writing the file.
  if (!a || ordinal < 0 || ordinal >= a->count || bitAt(a->read, ordinal) == read) return true;
  setBit(a->read, ordinal, read);
  // Board number keys list all messages already, so only a hash list has to follow the bit.
  if (a->keyKind == KeysReadHashes) {
    MessageHeader header;
    messageAt(listPosition, header);
    const std::int64_t hash = messageHeaderHash(header);
    // Gives the place that keeps the list sorted, for the insertion as well as for later searches.
    const auto at = std::lower_bound(a->keys.begin(), a->keys.end(), hash);
    // Another read message of the same header keeps the hash.
    if (read && (at == a->keys.end() || *at != hash)) a->keys.insert(at, hash);
    if (!read && at != a->keys.end() && *at == hash) a->keys.erase(at);
  }
  return saveMarks();
}

// An area without marks counts as having nothing unread, so goToNextUnread passes it by.
std::int32_t unreadInArea(std::int32_t areaNumber) {
  const AreaMarks* a = marksOf(areaNumber);
  return a ? a->count - bitsSet(a->read) : 0;
}

// Grouped by area, ordinals rising within each; the Personal Mail list depends on that order when
// it walks the files.
std::vector<PersonalMessage> personalMessages() {
  std::vector<PersonalMessage> found;
  for (const AreaMarks& a : state().marks.areas) {
    for (std::int32_t i = 0; i < a.count; ++i) {
      if (bitAt(a.personal, i)) found.push_back({a.areaNumber, i});
    }
  }
  return found;
}

// Goes by ordinal and not by list position, so the area need not be loaded.
bool personalRead(const PersonalMessage& message) {
  const AreaMarks* a = marksOf(message.areaNumber);
  return a && bitAt(a->read, message.ordinal);
}

namespace {

// Turns an area's number into its position in the area list, which is what currentArea holds.
std::int32_t areaPositionOf(std::int32_t areaNumber) {
  AreaRecord area;
  for (std::int32_t p = 0; areaAt(p, area); ++p) {
    if (area.areaNumber == areaNumber) return p;
  }
  return -1;
}

void makeAreaCurrent(std::int32_t position) {
  // The area is loaded again only if it is another one or its list is empty.
  if (position == messageBase.currentArea && !messageBase.messageList.empty()) return;
  messageBase.currentArea = position;
  loadArea();
}

// The first unread list position of the loaded area in [from, to); -1.
std::int32_t firstUnread(std::int32_t from, std::int32_t to) {
  for (std::int32_t p = std::max(from, 0); p < to; ++p) {
    if (!messageRead(p)) return p;
  }
  return -1;
}

}  // namespace

bool openPersonalMessage(const PersonalMessage& message) {
  const std::int32_t position = areaPositionOf(message.areaNumber);
  if (position < 0) return false;
  // The area has to be loaded before the search, as ordinalOf knows only the loaded one. The list
  // may be sorted differently from the file, so each position is tried.
  makeAreaCurrent(position);
  for (std::int32_t p = 0; p < static_cast<std::int32_t>(messageBase.messageList.size()); ++p) {
    if (ordinalOf(p) == message.ordinal) {
      messageBase.currentMessage = p;
      return true;
    }
  }
  return false;
}

// Looks behind the current message first, then through the following areas and round to the start.
// When nothing is unread, area and message are put back as they were.
bool goToNextUnread() {
  const std::int32_t areas = areaCount();
  const std::int32_t startArea = messageBase.currentArea, startMessage = messageBase.currentMessage;
  if (areas == 0 || startArea < 0 || startArea >= areas) return false;
  const auto count = [] { return static_cast<std::int32_t>(messageBase.messageList.size()); };
  std::int32_t found = firstUnread(startMessage + 1, count());
  if (found >= 0) {
    messageBase.currentMessage = found;
    return true;
  }
  AreaRecord area;
  // The last step returns to the starting area: with 3 areas and a start at 1 the positions are 2,
  // 0, 1.
  for (std::int32_t step = 1; step <= areas; ++step) {
    const std::int32_t position = (startArea + step) % areas;
    // The marks tell whether an area is worth loading, which spares reading the files of fully
    // read ones.
    if (!areaAt(position, area) || unreadInArea(area.areaNumber) == 0) continue;
    makeAreaCurrent(position);
    // Back in the starting area only the part up to and including the starting message is left to
    // search.
    found = firstUnread(0, position == startArea ? startMessage + 1 : count());
    if (found >= 0) {
      messageBase.currentMessage = found;
      return true;
    }
  }
  if (messageBase.currentArea != startArea) makeAreaCurrent(startArea);
  // Set after the area is loaded again, so that it holds whatever the loading does to the current
  // message.
  messageBase.currentMessage = startMessage;
  return false;
}

}  // namespace kestrune
