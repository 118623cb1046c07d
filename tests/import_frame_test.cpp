// The import frame every message packet goes through: SYSTEM.DAT written
// twice (its header when the import starts, so a load cut off still names
// its packet, and the whole file when it ends) and read once for one load
// of each kind, counted at the DOS layer.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/directories.h"
#include "packets/packet_loading.h"
#include "packets/qwk/sample_packet.h"
#include "packets/systems.h"
#include "platform/hostcalls.h"
#include "reading/message_base.h"
#include "screen/input.h"
#include "screen/textscreen.h"
#include "tests/bluewave_packet.h"
#include "tests/reader_home.h"
#include "tests/soup_files.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using PacketFiles = std::vector<std::pair<std::string, std::string>>;

// Opens of SYSTEM.DAT in the work directory for reading, and whole
// rewrites, appends and updates of it.
struct SystemFileUse {
  int reads = 0;
  int writes = 0;
};

bool isSystemFile(std::string_view hostPath) { return hostPath.ends_with("/WORK/SYSTEM.DAT"); }

void countSystemFileUse(SystemFileUse& use) {
  platform::HostCalls& calls = platform::hostCalls();
  const platform::HostCalls& real = platform::realHostCalls();
  calls.open = [&use, &real](const char* path, int flags, mode_t mode) {
    if (isSystemFile(path)) ++((flags & O_ACCMODE) == O_RDONLY ? use.reads : use.writes);
    return real.open(path, flags, mode);
  };
  // A new or replaced file gets its name at the end, by a link or a rename.
  calls.rename = [&use, &real](const char* from, const char* to) {
    if (isSystemFile(to)) ++use.writes;
    return real.rename(from, to);
  };
  calls.linkat = [&use, &real](int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    if (isSystemFile(to)) ++use.writes;
    return real.linkat(fromDirectory, from, toDirectory, to, flags);
  };
}

class ImportFrameTest : public MessageBaseTest {
 protected:
  void SetUp() override {
    MessageBaseTest::SetUp();
    fs::create_directories(home_ / "WORK" / "TEMP");
    screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(initScreen());
    resetInput();
  }
  void TearDown() override {
    platform::hostCalls() = platform::realHostCalls();
    resetInput();
    shutdownScreen();
    MessageBaseTest::TearDown();
  }

  // The packet as if unpacked, then the load from there on, counted.
  SystemFileUse load(const MessagePacketFormat& format, const PacketFiles& files) {
    for (const auto& [name, bytes] : files) write(home_ / "WORK" / "TEMP" / name, bytes);
    SystemFileUse use;
    countSystemFileUse(use);
    importUnpackedPacket(format, "C:\\PACKET.ZIP", CompressionZip);
    loadSystem(AreasWithMessages);
    platform::hostCalls() = platform::realHostCalls();
    return use;
  }
};

PacketFiles soupPacket() {
  return {{"AREAS", "0000001\tcomp.misc\tun\n0000002\tEmail\tbn\n"},
          {"0000001.MSG", rnews("From: ann@example.org\nSubject: News\n\nNews text\n")},
          {"0000002.MSG", binary("From: bob@example.org\nSubject: Mail\n\nMail text\n")}};
}

}  // namespace

TEST_F(ImportFrameTest, OneLoadWritesTheHeaderAndThenTheWholeSystemFileAndReadsItOnce) {
  const struct Case {
    const char* kind;
    const MessagePacketFormat& format;
    PacketFiles files;
  } cases[] = {
      {"QWK", kQwkFormat, samplePacketFiles()},
      {"SOUP", kSoupFormat, soupPacket()},
      {"Bluewave", kBluewaveFormat, bluewave::testPacket()},
  };
  for (const Case& c : cases) {
    const SystemFileUse use = load(c.format, c.files);
    EXPECT_EQ(use.writes, 2) << c.kind;
    EXPECT_EQ(use.reads, 1) << c.kind;
    // The load was whole: the system and its areas are there.
    EXPECT_FALSE(systemRecord.packetId.empty()) << c.kind;
    EXPECT_GT(areaCount(), 0) << c.kind;
  }
}
