/*
 * Recognises ZIP and LHA files by their first bytes and collects the entry names from their
 * headers, without touching the compressed data. examinePacketFile wraps the channel in an
 * ArchiveReader, lets compressionOf choose the format and hands the reader to the matching
 * listing. The listings see just that reader, so the same parsing serves an open file and a block
 * of memory. A ZIP is listed from its central directory or, failing that, by a walk over the local
 * headers; an LHA archive is walked header by header. The listings append to entries, which
 * examinePacketFile clears first.
 */
#include "packets/archive_listing.h"

#include <algorithm>
#include <cstring>

#include "core/byteview.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "screen/text.h"

namespace kestrune {

namespace {

// ZIP fields, from the layout table in the header.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr int kEndRecordSize = 22;
constexpr int kMaxCommentSize = 65535;
constexpr int kEndTotalEntries = 10, kEndDirectoryOffset = 16;
constexpr int kCentralSize = 46;
constexpr int kCentralNameLength = 28, kCentralExtraLength = 30, kCentralCommentLength = 32;
constexpr int kLocalSize = 30;
constexpr int kLocalFlags = 6, kLocalCompressedSize = 18, kLocalNameLength = 26, kLocalExtraLength = 28;
constexpr int kDataDescriptorFlag = 8;
constexpr int kDataDescriptorSize = 16;

// LHA fields.
constexpr int kLhaBaseSize = 21;
constexpr int kLhaCompressedSize = 7, kLhaLevel = 20, kLhaNameLength = 21, kLhaName = 22;
constexpr int kLhaFirstExtendedSize = 24, kLhaFirstExtended = 26;
constexpr int kLhaExtendedFileName = 1;
constexpr int kLhaOldLevelTrailer = 2;  // levels 0 and 1 count their size from offset 2

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

// A short read counts as a failure. The bound is compared as length - count because position +
// count could overflow for a huge position. A count of 0 succeeds even at the very end of the
// file, which lets an empty name through.
bool readExactly(const ArchiveReader& archive, std::int64_t position, std::uint8_t* buffer, std::int32_t count) {
  if (position < 0 || count < 0 || position > archive.length - count) return false;
  return archive.read(position, buffer, count) == count;
}

std::string upperName(const std::uint8_t* bytes, std::size_t count) {
  return upperText(std::string(reinterpret_cast<const char*>(bytes), count));
}

// A name of count bytes at position, or false when the file ends first.
bool readName(const ArchiveReader& archive, std::int64_t position, std::uint32_t count, std::string& name) {
  // The callers pass a 16-bit length field, so a damaged header can ask for 65535 bytes at most.
  std::vector<std::uint8_t> bytes(count);
  if (!readExactly(archive, position, bytes.data(), static_cast<std::int32_t>(count))) return false;
  name = upperName(bytes.data(), count);
  return true;
}

// The start of the end record: the last "PK" 5 6 whose comment reaches
// exactly to the end of the file; -1 when there is none.
std::int64_t findEndRecord(const ArchiveReader& archive) {
  if (archive.length < kEndRecordSize) return -1;
  // The comment length is a 16-bit field, so the record cannot start further back than 22 + 65535
  // bytes from the end.
  const std::int64_t span = std::min<std::int64_t>(archive.length, kEndRecordSize + kMaxCommentSize);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(span));
  const std::int64_t start = archive.length - span;
  if (!readExactly(archive, start, tail.data(), static_cast<std::int32_t>(span))) return -1;
  // Searched from the back, so the last match wins. In a 100-byte file with a 10-byte comment the
  // search starts at 78 and matches at 68, as 68 + 22 + 10 = 100. Signature bytes inside a comment
  // are passed over unless their own length also ends at the file's end.
  for (std::int64_t at = span - kEndRecordSize; at >= 0; --at) {
    const std::uint8_t* p = tail.data() + at;
    if (le32(p) == kEndSignature && at + kEndRecordSize + le16(p + 20) == span) return start + at;
  }
  return -1;
}

// Lists the central directory; false when it cannot be read whole, so that
// the local headers are walked instead.
bool listCentralDirectory(const ArchiveReader& archive, std::vector<std::string>& entries) {
  const std::int64_t end = findEndRecord(archive);
  if (end < 0) return false;
  std::uint8_t record[kEndRecordSize];
  if (!readExactly(archive, end, record, kEndRecordSize)) return false;
  const std::uint32_t total = le16(record + kEndTotalEntries);
  std::int64_t position = le32(record + kEndDirectoryOffset);
  // Names are gathered apart and handed over once the whole directory has been read. If a failure
  // left some of them in entries, the local header walk that follows would list them a second
  // time.
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < total; ++i) {
    std::uint8_t head[kCentralSize];
    // The directory lies before the end record, so an entry whose fixed part would run into that
    // record means a wrong offset or count.
    if (position + kCentralSize > end || !readExactly(archive, position, head, kCentralSize) ||
        le32(head) != kCentralSignature) {
      return false;
    }
    const std::uint32_t nameLength = le16(head + kCentralNameLength);
    std::string name;
    if (!readName(archive, position + kCentralSize, nameLength, name)) return false;
    names.push_back(std::move(name));
    position += kCentralSize + nameLength + le16(head + kCentralExtraLength) + le16(head + kCentralCommentLength);
  }
  // A total of 0 also gets here and returns true: an empty archive is a complete listing and
  // starts no local walk.
  entries.insert(entries.end(), names.begin(), names.end());
  return true;
}

// The local headers one after the other, stepping over each entry by the
// sizes its header gives.
void walkLocalHeaders(const ArchiveReader& archive, std::vector<std::string>& entries) {
  std::int64_t position = 0;
  while (position < archive.length - 1) {
    std::uint8_t head[kLocalSize];
    // This is also the normal way out: after the last entry comes the central directory, whose
    // signature differs.
    if (!readExactly(archive, position, head, kLocalSize) || le32(head) != kLocalSignature) return;
    const std::uint32_t nameLength = le16(head + kLocalNameLength);
    std::string name;
    if (!readName(archive, position + kLocalSize, nameLength, name)) return;
    // Stored before the step, so an entry whose data is cut off is still listed.
    entries.push_back(std::move(name));
    // Summed in 64 bits: a 32-bit sum can wrap round to a step of 0.
    position += std::int64_t{kLocalSize} + nameLength + le16(head + kLocalExtraLength) +
                le32(head + kLocalCompressedSize);
    if (le16(head + kLocalFlags) & kDataDescriptorFlag) position += kDataDescriptorSize;
  }
}

// The file name of a level-2 header from its extended headers; false when
// it names none.
bool levelTwoName(const std::vector<std::uint8_t>& bytes, std::string& name) {
  const ByteView header(bytes.data(), bytes.size());
  std::uint16_t size = 0;
  std::int64_t at = kLhaFirstExtended;
  if (!header.word(kLhaFirstExtendedSize, size)) return false;
  std::uint8_t type = 0;
  // A size counts the type byte and the two bytes of the next size, so less than 3 holds no
  // header, and 0 ends the chain. Each round moves on by at least 3 bytes, so a damaged chain
  // cannot loop.
  while (size >= 3 && header.holds(at, size) && header.byte(at, type)) {
    if (type == kLhaExtendedFileName) {
      // With size 15 at offset 26, the name is the 12 bytes from 27 to 38 and the next size stands
      // at 39.
      header.bytes(at + 1, size - 3, name);
      name = upperName(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
      return true;
    }
    std::uint16_t next = 0;
    header.word(at + size - 2, next);
    at += size;
    size = next;
  }
  return false;
}

// One LHA header at position: its name when it has one, and where the next
// header starts. False at the end of the archive or when the header is cut
// off.
bool readLhaHeader(const ArchiveReader& archive, std::int64_t position, std::string& name, bool& named,
                   std::int64_t& next) {
  std::vector<std::uint8_t> header(kLhaBaseSize);
  // The level and the sizes lie in these first 21 bytes, so they are read before the full length
  // is known. An end mark with fewer bytes after it ends the listing here.
  if (!readExactly(archive, position, header.data(), kLhaBaseSize)) return false;
  const std::uint32_t compressed = le32(header.data() + kLhaCompressedSize);
  named = false;
  // Tested before the zero end mark: a level-2 size of 256 has a low byte of 0 and would otherwise
  // look like the end of the archive.
  if (header[kLhaLevel] == 2) {
    const std::uint32_t size = le16(header.data());
    if (size < kLhaBaseSize) return false;  // a level-2 header cannot be this short
    header.resize(size);
    if (!readExactly(archive, position + kLhaBaseSize, header.data() + kLhaBaseSize, size - kLhaBaseSize)) {
      return false;
    }
    named = levelTwoName(header, name);
    // Added from the left, starting with the 64-bit position, so a large compressed size cannot
    // wrap the sum.
    next = position + size + compressed;
    return true;
  }
  const std::uint32_t size = header[0];
  if (size == 0) return false;  // the end mark
  if (size > kLhaBaseSize) {
    header.resize(size);
    if (!readExactly(archive, position + kLhaBaseSize, header.data() + kLhaBaseSize, size - kLhaBaseSize)) {
      return false;
    }
    // The length byte may claim more than was read, so the name is held to the header. With size
    // 34, at most 34 - 22 = 12 bytes are taken.
    const std::size_t length = std::min<std::size_t>(header[kLhaNameLength], size - kLhaName);
    name = upperName(header.data() + kLhaName, length);
    named = true;
    next = position + size + compressed + kLhaOldLevelTrailer;
  } else {
    next = position + size + kLhaOldLevelTrailer;
  }
  return true;
}

}  // namespace

int compressionOf(const std::uint8_t* first, std::int64_t fileLength) {
  // Checked before first is looked at, so a short file may pass a buffer with nothing valid in it.
  // A file of exactly 10 bytes counts as uncompressed too.
  if (fileLength <= kSignatureBytes) return CompressionNone;
  const auto upper = [&](int i) { return upperCase(first[i]); };
  if (first[2] == '-' && upper(3) == 'L' && (upper(4) == 'H' || upper(4) == 'Z')) return CompressionLha;
  if (le32(first) == kLocalSignature) return CompressionZip;
  return CompressionNone;
}

// The reader keeps a reference to the channel, which must stay open and outlive it; the length is
// taken once, here.
ArchiveReader readerOf(platform::FileChannel& channel) {
  ArchiveReader reader;
  reader.length = channel.length();
  reader.read = [&channel](std::int64_t position, std::uint8_t* buffer, std::int32_t count) -> std::int32_t {
    if (!channel.seek(position)) return 0;
    std::int32_t done = 0;
    // A channel may return less than asked, so reading goes on until the count is full or nothing
    // more comes.
    while (done < count) {
      const std::int32_t got = channel.read(buffer + done, count - done);
      if (got <= 0) break;
      done += got;
    }
    return done;
  };
  return reader;
}

// The bytes are borrowed, not copied, and must outlive the reader.
ArchiveReader readerOf(const std::uint8_t* bytes, std::size_t size) {
  ArchiveReader reader;
  reader.length = static_cast<std::int64_t>(size);
  reader.read = [bytes, size](std::int64_t position, std::uint8_t* buffer, std::int32_t count) -> std::int32_t {
    // Checked first because size - position below is unsigned and would wrap for a position past
    // the end.
    if (position < 0 || static_cast<std::size_t>(position) >= size || count <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), size - position);
    std::memcpy(buffer, bytes + position, n);
    return static_cast<std::int32_t>(n);
  };
  return reader;
}

void listZipArchive(const ArchiveReader& archive, std::vector<std::string>& entries) {
  if (!listCentralDirectory(archive, entries)) walkLocalHeaders(archive, entries);
}

void listLhaArchive(const ArchiveReader& archive, std::vector<std::string>& entries) {
  std::int64_t position = 0;
  while (position < archive.length - 1) {
    std::string name;
    bool named = false;
    std::int64_t next = 0;
    // Names found before a damaged header stay listed. Where a header is accepted, next lies
    // beyond position, so the loop ends.
    if (!readLhaHeader(archive, position, name, named, next)) return;
    if (named) entries.push_back(std::move(name));
    position = next;
  }
}

int examinePacketFile(platform::FileChannel& channel, std::vector<std::string>& entries) {
  entries.clear();
  const ArchiveReader archive = readerOf(channel);
  std::uint8_t first[kSignatureBytes] = {};
  // A file too short or unreadable at the start is reported as uncompressed, with no entries.
  if (archive.length <= kSignatureBytes || !readExactly(archive, 0, first, kSignatureBytes)) return CompressionNone;
  const int compression = compressionOf(first, archive.length);
  if (compression == CompressionLha) listLhaArchive(archive, entries);
  if (compression == CompressionZip) listZipArchive(archive, entries);
  return compression;
}

}  // namespace kestrune
