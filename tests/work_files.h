// Reading what the reader wrote in its work directory, this file's own way:
// SYSTEM.DAT and the area files, for the tests of the packet imports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune::test::workfiles {

// Turns the bytes of SYSTEM.DAT and of the area files, passed in as strings, back into plain
// structs that tests can compare. Both readers take numbers with le and length-prefixed strings
// with counted, then step from record to record by the length stored in each; a length of 0 ends
// the walk.
struct Stored {
  int status, date, time;
  std::string to, from, subject, text;
  bool operator==(const Stored&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Stored& s) {
  return out << "{" << s.status << " " << s.date << " " << s.time << " to '" << s.to << "' from '" << s.from
             << "' subject '" << s.subject << "' text '" << s.text << "'}";
}


// Low byte first: the bytes 1 and 2 give 2 * 256 + 1 = 513. A read past the end throws, through
// at().
inline std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
  return v;
}

inline std::string counted(const std::string& s, std::size_t& at) {
  const std::size_t n = static_cast<unsigned char>(s.at(at));
  const std::string out = s.substr(at + 1, n);
  at += 1 + n;
  return out;
}

struct SystemDat {
  int kind = -1, compression = -1, flags = -1;
  std::vector<std::string> strings;  // the ten header strings in file order
  struct Area {
    int number, count;
    std::string name;
  };
  std::vector<Area> areas;
};

inline SystemDat readSystemDat(const std::string& file) {
  SystemDat s;
  if (file.size() < 8) return s;
  const std::size_t headerLength = le(file, 0, 4);
  s.kind = static_cast<unsigned char>(file[4]);
  s.compression = static_cast<unsigned char>(file[5]);
  s.flags = static_cast<int>(le(file, 6, 2));
  std::size_t at = 8;
  for (int i = 0; i < 10; ++i) s.strings.push_back(counted(file, at));
  // The areas are read from the stored header length, so it must match where the tenth string
  // ended.
  EXPECT_EQ(at, headerLength);
  for (at = headerLength; at < file.size();) {
    const std::size_t length = static_cast<unsigned char>(file[at]);
    // A separate cursor for the name, as the next area is found by length.
    std::size_t nameAt = at + 10;
    s.areas.push_back({static_cast<int>(le(file, at + 2, 4)), static_cast<int>(le(file, at + 6, 4)),
                       counted(file, nameAt)});
    if (length == 0) break;
    at += length;
  }
  return s;
}

inline std::vector<Stored> readAreaFile(const std::string& file) {
  std::vector<Stored> records;
  for (std::size_t at = 0; at + 10 <= file.size();) {
    const std::size_t length = le(file, at, 4);
    Stored r{static_cast<int>(le(file, at + 4, 2)), static_cast<int>(le(file, at + 6, 2)),
             static_cast<int>(le(file, at + 8, 2)), "", "", "", ""};
    std::size_t p = at + 10;
    r.to = counted(file, p);
    r.from = counted(file, p);
    r.subject = counted(file, p);
    // The text takes what the strings leave: with length 40 and 9 bytes of strings, p is at + 19
    // and 21 bytes remain.
    r.text = file.substr(p, at + length - p);
    records.push_back(r);
    // Without this stop a length of 0 would read the same record forever.
    if (length == 0) break;
    at += length;
  }
  return records;
}


}  // namespace kestrune::test::workfiles
