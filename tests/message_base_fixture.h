// A drive C: of the test's own with WORK\ and WORK\SYSTEMS\, the message base
// reset before and after, and helpers that build SYSTEM.DAT and area file
// images byte by byte as the formats lay them out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/directories.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"

namespace kestrune::test {

// Low byte first. The value is shifted as unsigned so that negative lengths work too: -1 becomes
// four bytes of 0xFF.
inline std::string le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
inline std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// The length is a single byte, so the string must not be longer than 255 bytes.
inline std::string counted(const std::string& s) { return static_cast<char>(s.size()) + s; }

// A SYSTEM.DAT header with the ten strings given (missing ones empty).
inline std::string headerImage(int kind, int compression, std::uint16_t flags, std::vector<std::string> strings) {
  // Pads a short list with empty strings and cuts a longer one at ten.
  strings.resize(10);
  std::string body;
  for (const std::string& s : strings) body += counted(s);
  // The length counts itself: 4 + 1 + 1 + 2 = 8 fixed bytes plus the strings. With "TEST" alone
  // that is 8 + 5 + 9 = 22.
  return le32(static_cast<std::int32_t>(8 + body.size())) + static_cast<char>(kind) + static_cast<char>(compression) +
         le16(flags) + body;
}

// An alias of nullopt leaves the alias out of the record altogether, while the default, an empty
// string, still writes its zero length byte.
inline std::string areaImage(const std::string& name, std::int32_t number, std::int32_t count, int flags = 0,
                             const std::optional<std::string>& alias = std::string()) {
  std::string tail = counted(name) + (alias ? counted(*alias) : std::string());
  // The 10 fixed bytes are the length byte itself, the flags and two longs, so "One" with an empty
  // alias gives 10 + 4 + 1 = 15. The flags are made a string because adding two chars would give a
  // number.
  return static_cast<char>(10 + tail.size()) + std::string(1, static_cast<char>(flags)) + le32(number) + le32(count) +
         tail;
}

// The text has no length of its own: it is whatever remains of the record after 10 fixed bytes and
// three counted strings.
inline std::string messageImage(const std::string& to, const std::string& from, const std::string& subject,
                                const std::string& text, std::uint16_t status = 0, std::uint16_t date = 0,
                                std::uint16_t time = 0) {
  const std::string strings = counted(to) + counted(from) + counted(subject);
  return le32(static_cast<std::int32_t>(10 + strings.size() + text.size())) + le16(status) + le16(date) + le16(time) +
         strings + text;
}

class MessageBaseTest : public ReaderHomeTest {
 protected:
  MessageBaseTest() : ReaderHomeTest("kr-msgbase") {}
  // The base class prepares the home directory first; TearDown goes the other way and resets the
  // message base before that directory is given up.
  void SetUp() override {
    ReaderHomeTest::SetUp();
    resetMessageBase();
    clearSystemRecord();
    initMessageBase();
  }
  void TearDown() override {
    resetMessageBase();
    clearSystemRecord();
    ReaderHomeTest::TearDown();
  }

  fs::path work(const std::string& name) const { return home_ / "WORK" / name; }
  fs::path systems(const std::string& name) const { return home_ / "WORK" / "SYSTEMS" / name; }
  std::string read(const fs::path& path) const { return readHostFile(path); }
  // The stream is a temporary, so the file is closed and complete when the statement ends.
  void write(const fs::path& path, const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

  std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    AreaRecord r;
    for (std::int32_t i = 0; areaAt(i, r); ++i) names.push_back(r.areaName);
    return names;
  }

};

}  // namespace kestrune::test
