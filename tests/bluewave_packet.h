// A Bluewave packet written in the tests from the public record layouts:
// the .INF with its areas, the .MIX, .FTI and .DAT of the messages, and the
// packet the Bluewave tests load (areas "1" beta with the echo tag BETA_TAG
// and "2" Alpha with the tag "alpha", a reader file and a new-files list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test::bluewave {

inline void put(std::string& record, std::size_t at, const std::string& text) { record.replace(at, text.size(), text); }

inline void putWord(std::string& record, std::size_t at, std::uint32_t value, int bytes = 2) {
  for (int i = 0; i < bytes; ++i) record[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct Area {
  std::string number, tag, title;
};

inline std::string infFile(const std::string& packetId, const std::vector<std::string>& readerFiles,
                           const std::vector<Area>& areas) {
  std::string inf(1230, '\0');
  inf[0] = 3;
  for (std::size_t i = 0; i < readerFiles.size(); ++i) put(inf, 1 + 13 * i, readerFiles[i]);
  put(inf, 76, "Tess Reader");
  put(inf, 192, "Jane Sysop");
  put(inf, 235, "Kestrune Wave BBS");
  put(inf, 987, packetId);  // the four record lengths stay 0: the defaults
  for (const Area& a : areas) {
    std::string record(80, '\0');
    put(record, 0, a.number);
    put(record, 6, a.tag);
    put(record, 27, a.title);
    inf += record;
  }
  return inf;
}

inline std::string mixRecord(const std::string& number, int count, std::uint32_t ftiOffset) {
  std::string record(14, '\0');
  put(record, 0, number);
  putWord(record, 6, static_cast<std::uint32_t>(count));
  putWord(record, 10, ftiOffset, 4);
  return record;
}

struct Message {
  std::string from, to, subject, date, text;  // text with CR LF line ends
  int flags;
};

// The .FTI and .DAT of the messages, in order.
inline void writeMessages(const std::vector<Message>& messages, std::string& fti, std::string& dat) {
  for (const Message& m : messages) {
    std::string record(186, '\0');
    put(record, 0, m.from.substr(0, 36));
    put(record, 36, m.to.substr(0, 36));
    put(record, 72, m.subject.substr(0, 72));
    put(record, 144, m.date);
    putWord(record, 170, static_cast<std::uint32_t>(dat.size()), 4);
    putWord(record, 174, static_cast<std::uint32_t>(m.text.size() + 1), 4);
    putWord(record, 178, static_cast<std::uint32_t>(m.flags));
    fti += record;
    dat += " " + m.text;
  }
}

using Files = std::vector<std::pair<std::string, std::string>>;

inline const std::string kFull36(36, 'F');

inline std::vector<Message> testMessages() {
  return {
      {"Ada", "All", "Welcome", "15 Mar 24  09:05", "First line\r\nSecond line\r\n", 0},
      // A name that fills its field ends there, not in the next one.
      {kFull36, "Tess Reader", "Re: Re: Hello", "16 Mar 24  10:10", "Private one\n", 1},
      {"Cal", "All", "Later", "17 Mar 24  11:15", "Third \xE3 keeps its bytes", 0},
      {"Dee", "All", "Beta one", "18 Mar 24  12:20", "Beta text", 0},
  };
}

inline Files testPacket() {
  std::string fti, dat;
  writeMessages(testMessages(), fti, dat);
  // Area "2" is Alpha: three messages from the first header; "1" is beta
  // with the fourth; "9" names no area.
  const std::string mix = mixRecord("2", 3, 0) + mixRecord("1", 1, 3 * 186) + mixRecord("9", 1, 0);
  return {{"MYBBS.INF", infFile("", {"WELCOME", "", "MISSING"}, {{"1", "BETA_TAG", "beta"}, {"2", "alpha", "Alpha"}})},
          {"MYBBS.MIX", mix},
          {"MYBBS.FTI", fti},
          {"MYBBS.DAT", dat},
          {"WELCOME", "Hello there\r\n"},
          {"NEWFILES.LST", "FILE.ZIP  A file\r\n"}};
}

}  // namespace kestrune::test::bluewave
