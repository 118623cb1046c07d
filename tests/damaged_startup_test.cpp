// The real program started on damaged files of a loaded packet (one small
// fixture each in tests/fixtures/damaged/): it loads what is sound, says when
// an area file is missing, opens every main screen and ends without touching
// the files.
#include <gtest/gtest.h>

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
    ASSERT_EQ(options.size(), 14u) << name;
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
    ASSERT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved[12], c.savedArea) << c.area << "/" << c.message;
    EXPECT_EQ(saved[13], c.savedMessage) << c.area << "/" << c.message;
  }
}
