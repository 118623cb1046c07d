// A home whose work directory holds a loaded packet made for the test: the
// area files and SYSTEM.DAT written byte by byte, and OPTIONS.DAT saying
// where the reader was reading.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/message_base_fixture.h"
#include "tests/reader_run.h"

namespace kestrune::test {

struct FixtureArea {
  std::string name;
  std::int32_t number;
  int flags;
  std::vector<std::string> messages;  // records
};

inline std::string hexName(std::int32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%X.DAT", static_cast<unsigned>(number));
  return name;
}

// A home whose work directory holds the packet, loaded as the reader left
// it: reading at list position area, message.
inline fs::path homeWith(const std::vector<FixtureArea>& areas, int area = 0, int message = 0) {
  const fs::path home = freshTestDirectory("kr-reading") / "home";
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::string system = headerImage(0, 0, 0, {"DEMO", "Kestrel BBS", "", "", "", "JOHN DOE"});
  for (const FixtureArea& a : areas) {
    system += areaImage(a.name, a.number, static_cast<std::int32_t>(a.messages.size()), a.flags, std::nullopt);
    std::string file;
    for (const std::string& m : a.messages) file += m;
    std::ofstream(home / "WORK" / hexName(a.number), std::ios::binary) << file;
  }
  std::ofstream(home / "WORK" / "SYSTEM.DAT", std::ios::binary) << system;
  std::string options;
  for (const std::string& field : {std::string("C:\\WORK\\"), std::string(), std::string(), std::string(),
                                   std::string(), std::string(), std::string(), std::string(), std::string(),
                                   std::string(), std::string("Disabled"), std::string(), std::to_string(area),
                                   std::to_string(message)}) {
    options += static_cast<char>(field.size()) + field;
  }
  std::ofstream(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT", std::ios::binary) << options;
  return home;
}

// An expect line for a field of cells in a style.
inline std::string expectCells(int x, int y, const char* style, const std::string& text, std::size_t width) {
  return "expect " + std::to_string(x) + " " + std::to_string(y) + " " + style + " " + cells(text, width) + "\n";
}

}  // namespace kestrune::test
