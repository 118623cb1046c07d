// What an archive's own headers say about it, read before any tool runs:
// whether the archive is whole, and each entry's name and unpacked size in
// archive order. The real tools take an archive cut short inside an LHA
// header for a whole one, and neither checks the space an archive needs.
//
// LHA (levels 0 to 3; one header after the other, each followed by its
// packed data, the archive ended by a single 0 byte):
//
//   LEVEL 0 AND 1
//   OFFSET  SIZE  DESCRIPTION
//        0     1  header size, counted from offset 2 (0: the end mark)
//        1     1  header checksum
//        2     5  method, such as "-lh5-"
//        7     4  packed size (level 1: with the extended headers after it)
//       11     4  original size
//       15     4  DOS date and time
//       19     1  DOS attribute
//       20     1  level
//       21     1  name length n
//       22     n  name (level 0: may hold a DOS path)
//     22+n     2  CRC-16 of the original data
//     24+n     1  level 1: operating system
//     25+n     2  level 1: size of the first extended header (0: none)
//
//   LEVEL 2                               LEVEL 3
//   OFFSET  SIZE  DESCRIPTION             OFFSET  SIZE  DESCRIPTION
//        0     2  whole header size            0     2  word size (4)
//        2     5  method                       2     5  method
//        7     4  packed size                  7     4  packed size
//       11     4  original size               11     4  original size
//       15     4  Unix time                   15     4  Unix time
//       19     1  reserved                    19     1  reserved
//       20     1  level (2)                   20     1  level (3)
//       21     2  CRC-16                      21     2  CRC-16
//       23     1  operating system            23     1  operating system
//       24     2  first extended header size  24     4  whole header size
//                                             28     4  first extended header size
//
//   EXTENDED HEADER: [type 1 byte][data][size of the next one, 2 or 4 bytes];
//   its size counts all three. Type 1 holds the file name.
//
// ZIP (read through the central directory, as unzip does):
//
//   END OF CENTRAL DIRECTORY              CENTRAL DIRECTORY HEADER
//   OFFSET  SIZE  DESCRIPTION             OFFSET  SIZE  DESCRIPTION
//        0     4  signature 06054B50           0     4  signature 02014B50
//        4     2  number of this disk          4     4  versions made by, needed
//        6     2  disk of the directory        8     2  flags
//        8     2  entries on this disk        10     2  method
//       10     2  entries in all              12     4  DOS time and date
//       12     4  directory size              16     4  CRC-32
//       16     4  directory offset            20     4  packed size
//       20     2  comment length              24     4  original size
//                                             28     2  name length n
//   ZIP64 END LOCATOR (20 bytes before       30     2  extra field length e
//   the end record)                          32     2  comment length c
//        0     4  signature 07064B50          34     8  disk, attributes
//        8     8  offset of the ZIP64 end     42     4  local header offset
//                                             46     n  name, then extra, comment
//   ZIP64 END OF CENTRAL DIRECTORY
//        0     4  signature 06064B50        EXTRA FIELD 0001 (ZIP64): the
//       32     8  entries in all            original size (8 bytes) first when
//       40     8  directory size            the header gives FFFFFFFF for it
//       48     8  directory offset
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::archivers {

// Random access to an archive's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // False unless all `count` bytes from `at` on were read.
  virtual bool read(std::uint64_t at, std::size_t count, std::vector<unsigned char>& out) const = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t at, std::size_t count, std::vector<unsigned char>& out) const override;

 private:
  const unsigned char* data_;
  std::size_t size_;
};

// A file opened for reading; size() is 0 and every read fails when it
// could not be opened.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::filesystem::path& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool isOpen() const { return fd_ >= 0; }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t at, std::size_t count, std::vector<unsigned char>& out) const override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

enum class ListingStatus { Whole, CutShort, Damaged };

struct StatedEntry {
  std::string name;        // the last component of the entry's name, as stored
  std::uint64_t size = 0;  // unpacked size, as stated
};

struct Listing {
  ListingStatus status = ListingStatus::Damaged;
  std::vector<StatedEntry> entries;  // directories left out
  std::string problem;               // what is wrong, when not whole
};

// Far more entries than any packet holds; a hostile archive of tiny headers
// ends here as damaged.
constexpr std::size_t kMaxListedEntries = 65536;

// Whole only when every header and every entry's data lies within the file
// and the end mark follows the last one (anything after the mark is left
// alone, such as the padding of a transfer).
Listing listLhaArchive(const ByteSource& archive);
// Whole when the central directory holds as many entries as its end record
// says. Bytes before the archive (a self-extractor's) are allowed, as unzip
// allows them.
Listing listZipArchive(const ByteSource& archive);

}  // namespace kestrune::archivers
