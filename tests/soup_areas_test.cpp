// A SOUP packet of ten thousand areas loaded through the real program: the
// system file and the area files it leaves are the ones the reader has
// always written for it (their digest was taken from the reader that added
// each area to SYSTEM.DAT one rewrite at a time), and read back they hold
// every message in its area.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/soup_files.h"
#include "tests/work_files.h"

namespace fs = std::filesystem;
using kestrune::test::areaImage;
using kestrune::test::headerImage;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::PacketLoadTest;
using kestrune::test::rnews;
using kestrune::test::binary;
using kestrune::test::runReader;
using namespace kestrune::test::workfiles;

namespace {

constexpr int kAreas = 10000;

// Area n's name, far from number order; every thousandth line names an
// earlier area again in other letters.
std::string areaName(int n) {
  if (n % 1000 == 999) {
    std::string name = "group." + std::to_string((static_cast<long>(n - 500) * 7919) % kAreas);
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return name;
  }
  return "group." + std::to_string((static_cast<long>(n) * 7919) % kAreas);
}

std::string message(int n) {
  return "From: writer" + std::to_string(n % 97) + "@example.org\nSubject: Topic " + std::to_string(n % 400) +
         "\nDate: Mon, 5 Jan 98 10:07:00 GMT\n\nMessage " + std::to_string(n) + ".\n";
}

std::uint64_t fnv(std::uint64_t hash, const std::string& bytes) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

class SoupAreas : public PacketLoadTest {};

}  // namespace

TEST_F(SoupAreas, TenThousandAreasLandAsTheyAlwaysHave) {
  std::string areas;
  for (int n = 0; n < kAreas; ++n) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%07d", n);
    // Every seventh area is mail.
    const bool mail = n % 7 == 3;
    areas += std::string(prefix) + "\t" + areaName(n) + (mail ? "\tbn\n" : "\tun\n");
    hostWrite(home / (std::string(prefix) + ".MSG"), mail ? binary(message(n)) : rnews(message(n)));
  }
  hostWrite(home / "AREAS", areas);
  // An earlier packet's areas: one this packet has, one it has in other
  // letters, one it does not have.
  fs::create_directories(home / "WORK" / "SYSTEMS");
  hostWrite(home / "WORK" / "SYSTEMS" / "SOUP.DAT",
            headerImage(3, 2, 0, {"SOUP", "SOUP Format Message Packet"}) + areaImage("group.17", 3, 9, 0, std::nullopt) +
                areaImage("GROUP.18", 4, 2, 0, std::nullopt) + areaImage("old.group", 5, 1, 2, std::nullopt));
  const auto run = runReader(home, "", loadScript("AREAS") + "expect-title Kestrune Reader - Message Viewer\n");
  ASSERT_EQ(run.status, 0) << run.output;

  const std::string system = work("SYSTEM.DAT");
  const SystemDat read = readSystemDat(system);
  ASSERT_EQ(read.areas.size(), static_cast<std::size_t>(kAreas - kAreas / 1000 + 2));
  std::uint64_t digest = fnv(14695981039346656037ull, system);
  int messages = 0;
  for (const SystemDat::Area& area : read.areas) {
    char name[16];
    std::snprintf(name, sizeof name, "%X.DAT", static_cast<unsigned>(area.number));
    const std::string file = area.count > 0 ? work(name) : std::string();
    EXPECT_EQ(readAreaFile(file).size(), static_cast<std::size_t>(area.count)) << area.name;
    messages += area.count;
    digest = fnv(digest, file);
  }
  EXPECT_EQ(messages, kAreas);
  EXPECT_EQ(digest, 15741882376057792023ull);
}
