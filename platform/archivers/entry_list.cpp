/*
 * Walks the headers of an LHA or ZIP archive through a ByteSource and collects names and stated
 * sizes without unpacking anything. The LHA walk runs forward from offset 0, each header telling
 * where the next one starts. The ZIP walk searches backwards for the end record, steps back from
 * it to the start of the central directory, then reads that forward. Helpers pass faults up as
 * return values, and the two listing functions turn them into a status and a problem text, keeping
 * the entries found so far. Stated sizes are compared with the room left by subtraction, because
 * adding them first could wrap around.
 */
#include "platform/archivers/entry_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archivers/names.h"

namespace kestrune::archivers {

namespace {

using Bytes = std::vector<unsigned char>;

// ---- LHA -----------------------------------------------------------------

constexpr std::size_t kLhaFixedPart = 21;  // up to and including the level byte
constexpr std::size_t kLhaPackedSize = 7;
constexpr std::size_t kLhaOriginalSize = 11;
constexpr std::size_t kLhaLevel = 20;
constexpr std::size_t kLhaNameLength = 21;
constexpr std::size_t kLhaName = 22;
// Both bases include the size field of the first extended header, so the chain starts right at the
// base: 24 + 2 = 26 at level 2, 24 + 4 + 4 = 32 at level 3.
constexpr std::size_t kLevel2Base = 26;
constexpr std::size_t kLevel3Base = 32;
constexpr std::size_t kLevel3HeaderSize = 24;
// Level 3 headers state their size in 32 bits; none real is near this.
constexpr std::uint64_t kMaxHeaderSize = 1 << 20;
constexpr unsigned char kExtendedName = 1;

// ---- ZIP -----------------------------------------------------------------

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEndEntries = 10;
constexpr std::size_t kEndDirectorySize = 12;
constexpr std::size_t kEndDirectoryOffset = 16;
// The comment length is a 16-bit field, which bounds how far from the end of the file the end
// record can start: 22 + 65535 = 65557 bytes.
constexpr std::size_t kMaxCommentSize = 65535;
constexpr std::uint32_t kLocatorSignature = 0x07064b50;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kLocatorEndOffset = 8;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEnd64Entries = 32;
constexpr std::size_t kEnd64DirectorySize = 40;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kCentralOriginalSize = 24;
constexpr std::size_t kCentralNameLength = 28;
constexpr std::size_t kCentralExtraLength = 30;
constexpr std::size_t kCentralCommentLength = 32;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint32_t kZip64Mark32 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64Mark16 = 0xFFFF;

// These tie offsets to the record sizes they belong to, so changing one without its neighbours
// stops the build instead of shifting reads.
static_assert(kLhaName == kLhaNameLength + 1 && kLhaNameLength == kLhaFixedPart);
static_assert(kLevel3HeaderSize + 4 + 4 == kLevel3Base);
static_assert(kCentralCommentLength + 2 + 8 + 4 == kCentralSize);
static_assert(kEnd64DirectorySize + 8 + 8 == kEnd64Size);

// Reads a little-endian number of up to 8 bytes, highest byte first: 34 12 gives 0x12, then
// 0x1234. There is no bounds check, so the caller must have made sure that at + count lies within
// the buffer.
std::uint64_t little(const Bytes& bytes, std::size_t at, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// The listing comes in by value with the entries gathered so far, so a failed listing still shows
// what came before the fault.
Listing ended(Listing listing, ListingStatus status, const std::string& problem) {
  listing.status = status;
  listing.problem = problem;
  return listing;
}

// LHA extended headers may separate path parts with the byte FF, hence the third separator. A name
// that ends in a separator gives an empty string, which the LHA listing takes as no file.
std::string lastComponent(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\\xFF");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// One LHA header read: where its data starts, how much there is, the entry.
struct LhaHeader {
  ListingStatus status = ListingStatus::Whole;
  std::string problem;
  // dataStart is an offset in the whole file. At level 1 the two figures still cover the extended
  // headers, so their sum is where the next header starts at every level.
  std::uint64_t dataStart = 0, packed = 0;
  StatedEntry entry;
};

LhaHeader headerFault(ListingStatus status, const std::string& problem) {
  LhaHeader h;
  h.status = status;
  h.problem = problem;
  return h;
}

// Extended headers from `at` on, the first `size` bytes long, all before
// `limit`. A file name (type 1) found there replaces the header's own. A
// chain reaching past the file is cut short; past `limit`, damaged.
LhaHeader readExtended(const ByteSource& in, std::uint64_t at, std::uint64_t limit, std::uint64_t size,
                       std::size_t sizeBytes, LhaHeader h) {
  Bytes ext;
  // Level 1 lets the chain run through the whole packed size, up to 4 GB, so the number of headers
  // needs a bound of its own.
  for (std::size_t count = 0; size != 0; ++count) {
    if (count > kMaxHeaderSize) return headerFault(ListingStatus::Damaged, "endless extended headers");
    // The smallest header is a type byte and the next size, 3 or 5 bytes. This keeps ext[0] and
    // dataEnd valid below and makes every round move forward.
    if (size < 1 + sizeBytes || size > kMaxHeaderSize) return headerFault(ListingStatus::Damaged, "bad extended header");
    // The end of the file is tested before the limit, so a header that passes both counts as cut
    // short, not damaged.
    if (at > in.size() || size > in.size() - at) return headerFault(ListingStatus::CutShort, "ends inside a header");
    if (at > limit || size > limit - at) return headerFault(ListingStatus::Damaged, "extended header too long");
    if (!in.read(at, static_cast<std::size_t>(size), ext)) return headerFault(ListingStatus::CutShort, "unreadable");
    // With 2-byte sizes, a header of 8 bytes holding A.TXT has its type at 0, the name at 1 to 5
    // and the next size at 6, which is dataEnd.
    const std::size_t dataEnd = ext.size() - sizeBytes;
    if (ext[0] == kExtendedName) h.entry.name.assign(ext.begin() + 1, ext.begin() + static_cast<std::ptrdiff_t>(dataEnd));
    at += size;
    size = little(ext, dataEnd, sizeBytes);
  }
  return h;
}

LhaHeader readLevel01(const ByteSource& in, std::uint64_t at, const Bytes& fixed) {
  // The stored byte leaves out itself and the checksum, hence the 2. The caller has already read
  // the fixed part at this offset, so the subtraction below cannot wrap.
  const std::uint64_t headerSize = 2 + static_cast<std::uint64_t>(fixed[0]);
  const int level = fixed[kLhaLevel];
  Bytes h;
  if (headerSize > in.size() - at || !in.read(at, static_cast<std::size_t>(headerSize), h))
    return headerFault(ListingStatus::CutShort, "ends inside a header");
  // A header too short to hold the length byte gets 0 here and then fails the minimum below. For a
  // 5-byte name that minimum is 29 bytes at level 0 and 32 at level 1.
  const std::uint64_t nameLength = h.size() > kLhaNameLength ? h[kLhaNameLength] : 0;
  // Name and CRC; level 1 adds the system byte and the first extension size.
  if (headerSize < kLhaName + nameLength + (level == 0 ? 2 : 5)) return headerFault(ListingStatus::Damaged, "bad header");
  LhaHeader out;
  out.entry.name.assign(h.begin() + kLhaName, h.begin() + static_cast<std::ptrdiff_t>(kLhaName + nameLength));
  out.entry.size = little(h, kLhaOriginalSize, 4);
  out.dataStart = at + headerSize;
  out.packed = little(h, kLhaPackedSize, 4);
  // The last two bytes of a level 1 header give the first extension's size. A 32-byte header at 0
  // with packed size 108, of which 8 are an extension, puts the next header at 140.
  if (level == 0) return out;
  // The extensions follow the header and count in the packed size.
  out = readExtended(in, out.dataStart, out.dataStart + out.packed, little(h, headerSize - 2, 2), 2, out);
  return out;
}

LhaHeader readLevel23(const ByteSource& in, std::uint64_t at, int level) {
  const std::size_t base = level == 2 ? kLevel2Base : kLevel3Base;
  Bytes fixed;
  if (base > in.size() - at || !in.read(at, base, fixed)) return headerFault(ListingStatus::CutShort, "ends inside a header");
  const std::uint64_t headerSize = level == 2 ? little(fixed, 0, 2) : little(fixed, kLevel3HeaderSize, 4);
  // A size below the base would place the data inside the fields just read.
  if (headerSize < base || headerSize > kMaxHeaderSize) return headerFault(ListingStatus::Damaged, "bad header size");
  if (headerSize > in.size() - at) return headerFault(ListingStatus::CutShort, "ends inside a header");
  const std::size_t sizeBytes = level == 2 ? 2 : 4;
  LhaHeader out;
  out.entry.size = little(fixed, kLhaOriginalSize, 4);
  // The data starts where the stated header size ends, not where the chain stops, so bytes left
  // between the two are skipped.
  out.dataStart = at + headerSize;
  out.packed = little(fixed, kLhaPackedSize, 4);
  return readExtended(in, at + base, at + headerSize, little(fixed, base - sizeBytes, sizeBytes), sizeBytes, out);
}

// ---- ZIP -----------------------------------------------------------------

// The end record: the last signature in the final stretch a comment can
// fill, whose comment fits the file.
bool findEndRecord(const ByteSource& in, std::uint64_t& at, Bytes& record) {
  if (in.size() < kEndSize) return false;
  const std::uint64_t span = std::min<std::uint64_t>(in.size(), kEndSize + kMaxCommentSize);
  Bytes tail;
  if (!in.read(in.size() - span, static_cast<std::size_t>(span), tail)) return false;
  // The first i tried is tail.size() - 22, the last place a full record fits. The size test at the
  // top keeps this from going below zero.
  for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (little(tail, i, 4) != kEndSignature) continue;
    // The signature bytes can also turn up inside a comment. If the length read there runs past
    // the file, the search goes on towards the front.
    if (i + kEndSize + little(tail, i + 20, 2) > tail.size()) continue;
    at = in.size() - span + i;
    record.assign(tail.begin() + static_cast<std::ptrdiff_t>(i), tail.begin() + static_cast<std::ptrdiff_t>(i + kEndSize));
    return true;
  }
  return false;
}

struct DirectoryPlace {
  std::uint64_t end = 0;  // where the directory ends: the record after it
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// The ZIP64 end record's figures replace marked ones of the end record.
bool readZip64End(const ByteSource& in, std::uint64_t endAt, DirectoryPlace& place) {
  Bytes locator, end64;
  if (endAt < kLocatorSize || !in.read(endAt - kLocatorSize, kLocatorSize, locator) ||
      little(locator, 0, 4) != kLocatorSignature)
    return false;
  // This offset counts from the start of the archive, which need not be the start of the file.
  const std::uint64_t at = little(locator, kLocatorEndOffset, 8);
  // Bytes before the archive move every offset; the record lies just before
  // the locator in any archive made in one piece.
  const std::uint64_t guess = endAt - kLocatorSize >= kEnd64Size ? endAt - kLocatorSize - kEnd64Size : 0;
  // The stated offset is tried first. With the end record at 1000 the locator is at 980 and the
  // guess is 924, which still matches when a 500-byte prefix made the stated offset 424.
  for (const std::uint64_t candidate : {at, guess}) {
    if (candidate > in.size() || !in.read(candidate, kEnd64Size, end64) || little(end64, 0, 4) != kEnd64Signature)
      continue;
    // The directory ends at the ZIP64 record, not at the later end record, so the end must change
    // along with the two figures. On failure place stays as it was.
    place.end = candidate;
    place.entries = little(end64, kEnd64Entries, 8);
    place.size = little(end64, kEnd64DirectorySize, 8);
    return true;
  }
  return false;
}

// The ZIP64 original size in an extra field, for a header that marks it.
bool zip64Size(const Bytes& extra, std::uint64_t& size) {
  // Each field is a 2-byte id, a 2-byte length and the data, so a foreign field with length 5 is
  // passed by moving 9 bytes. size is written only when the result is true.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = little(extra, at, 2), length = little(extra, at + 2, 2);
    if (at + 4 + length > extra.size()) return false;
    if (id == kZip64Extra) {
      if (length < 8) return false;
      size = little(extra, at + 4, 8);
      return true;
    }
    at += 4 + length;
  }
  return false;
}

}  // namespace

bool MemorySource::read(std::uint64_t at, std::size_t count, std::vector<unsigned char>& out) const {
  // The first test keeps the subtraction in the second from wrapping. The source does not own the
  // bytes, so they must outlive it.
  if (at > size_ || count > size_ - at) return false;
  out.assign(data_ + at, data_ + at + count);
  return true;
}

// Only a regular file stays open, since its size is known and it can be read at any offset. The
// size is taken once, here, and later reads are checked against it.
FileSource::FileSource(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = static_cast<std::uint64_t>(st.st_size);
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::read(std::uint64_t at, std::size_t count, std::vector<unsigned char>& out) const {
  if (fd_ < 0 || at > size_ || count > size_ - at) return false;
  out.assign(count, 0);
  std::size_t got = 0;
  while (got < count) {
    // pread leaves the file position alone, so reads in any order do not affect each other. It may
    // return fewer bytes than asked, hence the loop.
    const ssize_t n = ::pread(fd_, out.data() + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means the file has become shorter since it was opened. out may then be partly
    // filled and must not be used.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

Listing listLhaArchive(const ByteSource& in) {
  Listing listing;
  Bytes fixed;
  for (std::uint64_t at = 0;;) {
    // A transfer cut at the end of an entry leaves no end mark behind it.
    if (at >= in.size() || !in.read(at, 1, fixed)) return ended(listing, ListingStatus::CutShort, "ends without its end mark");
    if (fixed[0] == 0) return ended(listing, ListingStatus::Whole, "");
    // Tested after the end mark, so an archive with exactly 65536 entries is still whole.
    if (listing.entries.size() >= kMaxListedEntries) return ended(listing, ListingStatus::Damaged, "too many entries");
    if (kLhaFixedPart > in.size() - at || !in.read(at, kLhaFixedPart, fixed))
      return ended(listing, ListingStatus::CutShort, "ends inside a header");
    const int level = fixed[kLhaLevel];
    LhaHeader h;
    if (level == 0 || level == 1) {
      h = readLevel01(in, at, fixed);
    } else if (level == 2 || level == 3) {
      h = readLevel23(in, at, level);
    } else {
      return ended(listing, ListingStatus::Damaged, "unknown header level " + std::to_string(level));
    }
    if (h.status != ListingStatus::Whole) return ended(listing, h.status, h.problem);
    if (h.dataStart > in.size() || h.packed > in.size() - h.dataStart)
      return ended(listing, ListingStatus::CutShort, "ends inside the data of " + lastComponent(h.entry.name));
    h.entry.name = lastComponent(h.entry.name);
    // An entry without a name is left out of the list, but its data is still stepped over below.
    // Entries that share a name are all kept.
    if (!h.entry.name.empty()) listing.entries.push_back(h.entry);
    at = h.dataStart + h.packed;
  }
}

Listing listZipArchive(const ByteSource& in) {
  Listing listing;
  std::uint64_t endAt = 0;
  Bytes end;
  if (!findEndRecord(in, endAt, end)) return ended(listing, ListingStatus::Damaged, "no end of central directory");
  DirectoryPlace place{endAt, little(end, kEndDirectorySize, 4), little(end, kEndEntries, 2)};
  // One marked field is enough to need the ZIP64 record, even if only the directory offset, which
  // is not used otherwise, carries the mark.
  const bool marked = place.entries == kZip64Mark16 || place.size == kZip64Mark32 ||
                      little(end, kEndDirectoryOffset, 4) == kZip64Mark32;
  if (marked && !readZip64End(in, endAt, place)) return ended(listing, ListingStatus::Damaged, "no ZIP64 end record");
  // The directory ends where the end record starts, wherever its stated
  // offset points, as unzip finds it behind a self-extractor.
  if (place.size > place.end) return ended(listing, ListingStatus::Damaged, "central directory larger than the file");
  if (place.entries > kMaxListedEntries) return ended(listing, ListingStatus::Damaged, "too many entries");
  // With the end at 1000 and a size of 200 the first header is at 800. The size test above keeps
  // this from wrapping.
  std::uint64_t at = place.end - place.size;
  Bytes header, tail;
  for (std::uint64_t i = 0; i < place.entries; ++i) {
    // At least 46 bytes must remain before the directory's end; at 960 of 1000 only 40 do, so the
    // stated count cannot be met.
    if (kCentralSize > place.end - std::min(at, place.end) || !in.read(at, kCentralSize, header) ||
        little(header, 0, 4) != kCentralSignature)
      return ended(listing, ListingStatus::Damaged, "central directory holds fewer entries than it says");
    const std::uint64_t nameLength = little(header, kCentralNameLength, 2);
    const std::uint64_t extraLength = little(header, kCentralExtraLength, 2);
    const std::uint64_t variable = nameLength + extraLength + little(header, kCentralCommentLength, 2);
    // The comment counts towards the room an entry needs but is not read, as only the name and the
    // extra field are used.
    if (variable > place.end - at - kCentralSize || !in.read(at + kCentralSize, static_cast<std::size_t>(nameLength + extraLength), tail))
      return ended(listing, ListingStatus::Damaged, "central directory entry runs past its end");
    StatedEntry entry;
    const std::string name(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(nameLength));
    entry.name = std::string(entryBaseName(name));
    entry.size = little(header, kCentralOriginalSize, 4);
    const Bytes extra(tail.begin() + static_cast<std::ptrdiff_t>(nameLength), tail.end());
    if (entry.size == kZip64Mark32 && !zip64Size(extra, entry.size))
      return ended(listing, ListingStatus::Damaged, "entry without its ZIP64 size");
    // A directory entry makes no file when unpacked flat.
    if (!entry.name.empty()) listing.entries.push_back(entry);
    at += kCentralSize + variable;
  }
  // Whole here speaks for the central directory alone: local headers and packed data are not
  // looked at, nor are directory bytes after the last counted entry.
  listing.status = ListingStatus::Whole;
  return listing;
}

}  // namespace kestrune::archivers
