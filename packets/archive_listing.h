// What a packet file is: its compression, told from its first bytes, and the
// names of the files inside a ZIP or LHA archive, read from the archive's own
// headers (the reader never unpacks anything itself).
//
// Sections: compression, the reader the listings read through, ZIP, LHA.
//
// ZIP (all numbers little-endian). The listing trusts the central directory,
// which names every entry even when the local headers carry no sizes
// (streaming writers set bit 3 and put the sizes in a data descriptor after
// the data); it walks the local headers only when no central directory can
// be read.
//
// End of central directory record, the last 22 bytes + comment of the file:
//   OFFSET SIZE DESCRIPTION
//        0    4 signature "PK" 5 6
//        8    2 entries on this disk
//       10    2 entries in all
//       12    4 size of the central directory
//       16    4 offset of the central directory from the start of the file
//       20    2 comment length (the comment closes the file)
// Central directory entry:
//        0    4 signature "PK" 1 2
//       28    2 name length n
//       30    2 extra field length e
//       32    2 comment length k
//       46    n name; the next entry follows at 46 + n + e + k
// Local file header:
//        0    4 signature "PK" 3 4
//        6    2 general flags; bit 3: sizes follow the data (descriptor)
//       18    4 compressed size
//       26    2 name length n
//       28    2 extra field length e
//       30    n name; the data follows at 30 + n + e
//
// LHA. Every entry is one header followed by its compressed data; a zero
// byte where a header would start ends the archive.
// Levels 0 and 1:
//   OFFSET SIZE DESCRIPTION
//        0    1 header size s, counted from offset 2 (0: end of archive)
//        1    1 header checksum
//        2    5 method, "-lh5-" and the like
//        7    4 compressed size (level 1: the extended headers included)
//       20    1 header level
//       21    1 name length n
//       22    n name; the next header starts at s + 2 + compressed size
// Level 2:
//        0    2 header size s, the whole header
//        7    4 compressed size
//       20    1 header level (2)
//       24    2 size of the first extended header (0: none)
// Extended headers follow from offset 26; one of size z:
//        0    1 type: 1 file name, 2 directory name
//        1 z-3 data (the name, for types 1 and 2)
//      z-2    2 size of the next extended header (0: none)
// The next level-2 header starts at s + compressed size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrune::platform { struct FileChannel; }

namespace kestrune {

// Bytes examined to tell the compression; shorter files are uncompressed.
constexpr int kSignatureBytes = 10;

// 0 ZIP, 1 LHA or 2 uncompressed (PacketCompression) from the file's first
// bytes: "-LH" or "-LZ" at offset 2 marks LHA, "PK" 3 4 at offset 0 ZIP.
int compressionOf(const std::uint8_t* first, std::int64_t fileLength);

// Random access to an archive's bytes: read returns how many of count bytes
// it could read at position.
struct ArchiveReader {
  std::function<std::int32_t(std::int64_t position, std::uint8_t* buffer, std::int32_t count)> read;
  std::int64_t length = 0;
};
ArchiveReader readerOf(platform::FileChannel& channel);
ArchiveReader readerOf(const std::uint8_t* bytes, std::size_t size);

// The upper-cased names of the entries, in archive order; every entry is
// listed, and a name is kept whole however long it is. A damaged archive
// lists the entries before the damage.
void listZipArchive(const ArchiveReader& archive, std::vector<std::string>& entries);
void listLhaArchive(const ArchiveReader& archive, std::vector<std::string>& entries);

// The compression of the file, with its entries listed when it is an archive.
int examinePacketFile(platform::FileChannel& channel, std::vector<std::string>& entries);

}  // namespace kestrune
