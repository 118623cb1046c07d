// The real program started on damaged files of a loaded packet (one small
// fixture each in tests/fixtures/damaged/): it loads what is sound, says when
// an area file is missing, opens every main screen and ends without touching
// the files. And started after an import that was killed midway.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "packets/qwk/messages_dat.h"
#include "packets/qwk/sample_packet.h"
#include "tests/reader_run.h"

using namespace kestrune::test;

namespace {

const char* const kEveryMainScreen = R"(expect-title Kestrune Reader - Systems Menu
key m
expect-title Kestrune Reader - Message Viewer
key r
expect-title Kestrune Reader - Reply Menu
key f
expect-title Kestrune Reader - Find Menu
key t
expect-title Kestrune Reader - Tagline Manager
key o
expect-title Kestrune Reader - Options Menu
key s
expect-title Kestrune Reader - Systems Menu
key q
)";

// The first area's file is gone: start-up says so before the first screen.
const char* const kMissingAreaFile = R"(expect 216 180 Shadow1 Area Data File is Missing?
expect 268 198 Shadow1 C:\\WORK\\0.DAT
key Enter
)";

}  // namespace

TEST(DamagedStartUp, EveryFixtureLoadsAndEveryMainScreenOpens) {
  const fs::path fixtures = fs::path(KESTRUNE_SOURCE_DIR) / "tests" / "fixtures" / "damaged";
  std::size_t runs = 0;
  for (const auto& fixture : fs::directory_iterator(fixtures)) {
    const std::string name = fixture.path().filename().string();
    const fs::path home = freshTestDirectory("kr-damaged") / "home";
    fs::create_directories(home / "WORK" / "SYSTEMS");
    for (const auto& file : fs::directory_iterator(fixture.path())) {
      fs::copy_file(file.path(), home / "WORK" / file.path().filename());
    }
    const std::string script = std::string(name == "area_file_missing" ? kMissingAreaFile : "") + kEveryMainScreen;
    const ReaderRun run = runReader(home, "", script);
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    // Reading never writes the packet's files.
    for (const auto& file : fs::directory_iterator(fixture.path())) {
      EXPECT_EQ(readHostFile(home / "WORK" / file.path().filename()), readHostFile(file.path()))
          << name << " " << file.path().filename();
    }
    const std::vector<std::string> options = optionFields(readHostFile(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT"));
    ASSERT_EQ(options.size(), 15u) << name;
    EXPECT_EQ(options[12], "0") << name;
    EXPECT_EQ(options[13], "0") << name;
    ++runs;
  }
  EXPECT_EQ(runs, 12u);
}

TEST(DamagedStartUp, TheReadingPositionOfTheOptionsIsKeptWhenItFitsTheLoadedPacket) {
  const fs::path fixture = fs::path(KESTRUNE_SOURCE_DIR) / "tests" / "fixtures" / "damaged" / "system_record_past_end";
  struct Case {
    std::string area, message, savedArea, savedMessage;
  } cases[] = {{"1", "0", "1", "0"}, {"0", "1", "0", "1"}, {"2", "0", "0", "0"}, {"0", "5", "0", "0"}};
  for (const Case& c : cases) {
    const fs::path home = freshTestDirectory("kr-position") / "home";
    fs::create_directories(home / "WORK" / "SYSTEMS");
    for (const auto& file : fs::directory_iterator(fixture)) fs::copy_file(file.path(), home / "WORK" / file.path().filename());
    std::string options;
    for (const std::string& field : {std::string("C:\\WORK\\"), std::string(), std::string(), std::string(), std::string(),
                                     std::string(), std::string(), std::string(), std::string(), std::string(),
                                     std::string("Disabled"), std::string(), c.area, c.message}) {
      options += static_cast<char>(field.size()) + field;
    }
    std::ofstream(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT", std::ios::binary) << options;
    const ReaderRun run = runReader(home, "", kEveryMainScreen);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> saved = optionFields(readHostFile(home / "WORK" / "SYSTEMS" / "OPTIONS.DAT"));
    ASSERT_EQ(saved.size(), 15u);
    EXPECT_EQ(saved[12], c.savedArea) << c.area << "/" << c.message;
    EXPECT_EQ(saved[13], c.savedMessage) << c.area << "/" << c.message;
  }
}

namespace {

// A QWK packet of many messages, stored without compression: its import
// takes long enough to be killed in the middle.
std::string bigQwkPacket(int messages) {
  std::string dat = kestrune::qwkProducerBlock("Produced by the test");
  kestrune::QwkMessageFields m;
  m.toName = "All";
  m.fromName = "Writer";
  for (int i = 0; i < messages; ++i) {
    m.number = i + 1;
    m.subject = "Message " + std::to_string(i);
    m.text = "Text of message " + std::to_string(i) + "\r";
    dat += kestrune::qwkMessageBlocks(m);
  }
  const std::string control = "Big BBS\r\nHere\r\n1\r\nSysop\r\n0,BIG\r\n\r\nUSER\r\n\r\n0\r\n0\r\n0\r\n0\r\nMain\r\n";
  return kestrune::storedZipArchive({{"CONTROL.DAT", control}, {"MESSAGES.DAT", dat}});
}

// The wait holds the script until the import has ended.
const char* const kLoadBig = "key L\ntype BIG.QWK\nkey Enter\n";
const char* const kLoaded = "wait 100\nexpect-title Kestrune Reader - Message Viewer\n";

}  // namespace

TEST(DamagedStartUp, AnImportKilledMidwayIsSaidAtTheNextStartAndALoadEndsIt) {
  const fs::path home = freshTestDirectory("kr-killed") / "home";
  fs::create_directories(home / "WORK" / "SYSTEMS");
  std::ofstream(home / "BIG.QWK", std::ios::binary) << bigQwkPacket(20000);
  const fs::path script = home.parent_path() / "load.krs";
  // Killed long before the script would end and close the window.
  std::ofstream(script, std::ios::binary) << kLoadBig << "wait 100000\n" << kLoaded;
  const fs::path pidFile = home.parent_path() / "pid";
  const std::string start = "env -u DISPLAY KESTRUNE_HOME='" + home.string() + "' KESTRUNE_DRIVES= '" +
                            KESTRUNE_READER_EXE + "' --headless --script '" + script.string() +
                            "' >/dev/null 2>&1 & echo $! > '" + pidFile.string() + "'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  const pid_t reader = static_cast<pid_t>(std::stol(readHostFile(pidFile)));
  // Killed while the import stores messages: a crash or a power cut. By
  // then the system header names the packet, so the next load asks about it.
  const fs::path marker = home / "WORK" / "LOADING.FLG";
  bool importing = false;
  for (int i = 0; i < 60000 && !importing; ++i) {
    importing = fs::exists(marker) && fs::exists(home / "WORK" / "0.DAT");
    if (!importing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(reader, SIGKILL);
  for (int i = 0; i < 5000 && ::kill(reader, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(importing) << "the import never marked the work directory";

  const std::string said = promptExpects({"The last packet was not loaded whole.", "Load it again."}) + "key Enter\n";
  ReaderRun run = runReader(home, "", said + "expect-title Kestrune Reader - Systems Menu\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // Said until the packet is loaded again, whole; loaded again, it is not
  // offered for deletion.
  run = runReader(home, "", said + kLoadBig + kLoaded);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(marker));
  run = runReader(home, "", "expect-title Kestrune Reader - Systems Menu\nexpect 160 160 Block1 Big BBS\n");
  EXPECT_EQ(run.status, 0) << run.output;
  fs::remove_all(home.parent_path());
}
