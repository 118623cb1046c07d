// Bluewave packets loaded through the real program, scripted: the .INF,
// .MIX, .FTI and .DAT written here from the public record layouts, packed
// with the real zip and jlha; SYSTEM.DAT and the area files checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/reader_home.h"
#include "tests/reader_run.h"
#include "tests/work_files.h"
#include "tests/bluewave_packet.h"

namespace fs = std::filesystem;
using kestrune::test::garbageBytes;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::ReaderRun;
using kestrune::test::runReader;
using namespace kestrune::test::workfiles;
using namespace kestrune::test::bluewave;

namespace {

// Writes Bluewave packets to disk, lets the real reader load them under a key script, and compares
// what it leaves in its work directory with expected records. testPacket supplies six entries,
// which tests alter by index: 0 .INF, 1 .MIX, 2 .FTI, 3 .DAT, 4 the reader file, 5 the new-files
// list. An archive must be packed before it is loaded, and loops empty the home directory first so
// that no file of an earlier round satisfies a check. Dates are compared packed: 15 March 2024 is
// 44 * 512 + 3 * 32 + 15 = 22639.
int packed(int year, int month, int day) { return (year - 1980) * 512 + month * 32 + day; }

class BluewaveLoad : public kestrune::test::PacketLoadTest {
 protected:
  void pack(const Files& files, const std::string& tool, const std::string& name) { packAs(files, tool, name); }
  // The steps in more are played in the same run, after the load; a prompt that the load raises
  // has to be answered there, as the damaged cases do.
  ReaderRun load(const std::string& name, const std::string& more = "") {
    return runReader(home, "", loadScript(name) + more);
  }
};

}  // namespace

TEST_F(BluewaveLoad, ZipAndLhaPacketsLandInTheMessageBase) {
  for (const std::string tool : {"zip", "jlha"}) {
    SCOPED_TRACE(tool);
    // Takes the WORK directory and the system copy of the zip round away too; otherwise a jlha
    // load that wrote nothing could still pass.
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string name = tool == "zip" ? "MYBBS.ZIP" : "MYBBS.LZH";
    pack(testPacket(), tool, name);
    const ReaderRun run = load(name, "expect-title Kestrune Reader - Message Viewer\n");
    ASSERT_EQ(run.status, 0) << run.output;

    const SystemDat system = readSystemDat(work("SYSTEM.DAT"));
    EXPECT_EQ(system.kind, 1);
    EXPECT_EQ(system.compression, tool == "zip" ? 0 : 1);
    ASSERT_EQ(system.strings.size(), 10u);
    EXPECT_EQ(system.strings[0], "MYBBS");  // no identifier: the .INF's name
    EXPECT_EQ(system.strings[1], "Kestrune Wave BBS");
    EXPECT_EQ(system.strings[4], "Jane Sysop");
    EXPECT_EQ(system.strings[5], "Tess Reader");
    std::vector<std::tuple<int, std::string, int>> areas;
    for (const auto& a : system.areas) areas.emplace_back(a.number, a.name, a.count);
    // Areas are numbered from 0 by their place in the .INF, not by their number text: beta is
    // listed first and gets 0, Alpha gets 1. The bulletins take 65535, with a NUL before the name,
    // and stand first. The .MIX record for area "9" matches no area and adds nothing to the
    // counts.
    EXPECT_EQ(areas, (std::vector<std::tuple<int, std::string, int>>{
                         {65535, std::string(1, '\0') + "BULLETINS", 2}, {1, "Alpha", 3}, {0, "beta", 1}}));
    // The aliases: area number text, NUL, echo tag.
    const std::string image = work("SYSTEM.DAT");
    // The explicit lengths, 1 + 1 + 5 = 7 here and 1 + 1 + 8 = 10 below, keep the NUL and the tag
    // in the pattern; without them it would end after the digit.
    EXPECT_NE(image.find(std::string("2\0alpha", 7)), std::string::npos);
    EXPECT_NE(image.find(std::string("1\0BETA_TAG", 10)), std::string::npos);

    // Private flag 1 of the header is stored as 2, CR LF and a lone LF both become CR, the
    // repeated "Re: " leaves the subject, and a text without a line end gets none. The 36-letter
    // name has no NUL in its field, so only the field width stops it from running into the
    // recipient.
    EXPECT_EQ(readAreaFile(work("1.DAT")),
              (std::vector<Stored>{
                  {0, packed(2024, 3, 15), 9 * 64 + 5, "All", "Ada", "Welcome", "First line\rSecond line\r"},
                  {2, packed(2024, 3, 16), 10 * 64 + 10, "Tess Reader", kFull36, "Hello", "Private one\r"},
                  {0, packed(2024, 3, 17), 11 * 64 + 15, "All", "Cal", "Later", "Third \xE3 keeps its bytes"}}));
    // The .MIX sends area "1" to byte 3 * 186 = 558 of the .FTI, the fourth header. The file name
    // is the area's position in hex, hence 0.DAT here and FFFF.DAT for 65535.
    EXPECT_EQ(readAreaFile(work("0.DAT")),
              (std::vector<Stored>{{0, packed(2024, 3, 18), 12 * 64 + 20, "All", "Dee", "Beta one", "Beta text"}}));
    const int now = packed(2024, 6, 15), nowTime = 10 * 64 + 20;
    // The empty slot and the MISSING file in the .INF make no bulletin and use up no number, so
    // the new-files list is number 2. Neither text has a date of its own; both get the time of the
    // load.
    EXPECT_EQ(readAreaFile(work("FFFF.DAT")),
              (std::vector<Stored>{{0, now, nowTime, "", "", "Bulletin 1: ", "Hello there\r"},
                                   {0, now, nowTime, "", "", "Bulletin 2: New File Listing", "FILE.ZIP  A file\r"}}));
    EXPECT_EQ(hostRead(home / "WORK" / "SYSTEMS" / "MYBBS.DAT"), work("SYSTEM.DAT"));
  }
}

TEST_F(BluewaveLoad, APacketWithoutReaderFilesHasNoBulletinArea) {
  Files files = testPacket();
  // Keeps the .INF, .MIX, .FTI and .DAT, so there is no text left to make a bulletin from.
  files.resize(4);
  // An identifier that fills its field without a NUL is still a DOS name.
  files[0].second = infFile("WAVEBBS12", {}, {{"1", "BETA_TAG", "beta"}, {"2", "alpha", "Alpha"}});
  pack(files, "zip", "WAVE.ZIP");
  const ReaderRun run = load("WAVE.ZIP");
  ASSERT_EQ(run.status, 0) << run.output;
  const SystemDat system = readSystemDat(work("SYSTEM.DAT"));
  ASSERT_EQ(system.strings.size(), 10u);
  // The field holds 8 characters: the final 2 of WAVEBBS12 lies outside it.
  EXPECT_EQ(system.strings[0], "WAVEBBS1");
  ASSERT_EQ(system.areas.size(), 2u);
  EXPECT_EQ(system.areas[0].name, "Alpha");
  EXPECT_TRUE(fs::exists(home / "WORK" / "SYSTEMS" / "WAVEBBS1.DAT"));
}

// Damaged records load what they can, say the packet is damaged where
// messages were lost, and write only in the work directory.
TEST_F(BluewaveLoad, DamagedRecordsNeverCrash) {
  const Files good = testPacket();
  const std::string& inf = good[0].second;
  const std::string& mix = good[1].second;
  const std::string& fti = good[2].second;
  const std::string& dat = good[3].second;
  // Each fault sits in a header of its own and the fourth header stays whole. Read as a signed
  // number, 0xFFFFFFF0 is -16.
  std::string badOffsets = fti;
  putWord(badOffsets, 170, 0xFFFFFFF0u, 4);         // text offset negative
  putWord(badOffsets, 186 + 174, 0x7FFFFFFFu, 4);   // text length huge
  putWord(badOffsets, 2 * 186 + 174, 0, 4);         // text length zero
  std::string noSpace = dat;
  noSpace[0] = 'X';
  std::string nulless = inf;
  // With no NUL left, strings run to their full width and the record lengths read 0x5A5A = 23130,
  // far more than the 1390 bytes of the file.
  for (std::size_t i = 0; i < nulless.size(); ++i) nulless[i] = nulless[i] == '\0' ? 'Z' : nulless[i];
  // The damaged mark means messages were lost and the user must be told. The cuts leave something
  // to load: 20 bytes of .MIX are one record of 14 and part of the next, 236 bytes of .FTI one
  // header and 50 bytes more. An .INF of 300 bytes still holds the system name at 235, so it is
  // accepted.
  struct Case {
    const char* what;
    std::string inf, mix, fti, dat;
    bool damaged;
  } cases[] = {
      {"MIX cut short", inf, mix.substr(0, 20), fti, dat, true},
      {"FTI cut short", inf, mix, fti.substr(0, 186 + 50), dat, true},
      {"FTI offset past the file", inf, mixRecord("1", 2, 0x7FFFFFF0u), fti, dat, true},
      {"text offsets and lengths outside the DAT", inf, mix, badOffsets, dat, true},
      {"DAT cut short", inf, mix, fti, dat.substr(0, 10), true},
      {"text without its space", inf, mix, fti, noSpace, false},
      {"INF cut short", inf.substr(0, 300), mix, fti, dat, false},
      {"no NUL anywhere in the INF", nulless, mix, fti, dat, false},
      {"10 000 areas", infFile("BIG", {}, std::vector<Area>(10000, Area{"1", "T", "Title"})), mix, fti, dat, false},
      {"binary files", garbageBytes(3000), garbageBytes(141), garbageBytes(2000), garbageBytes(500), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    pack({{"MYBBS.INF", c.inf}, {"MYBBS.MIX", c.mix}, {"MYBBS.FTI", c.fti}, {"MYBBS.DAT", c.dat}}, "zip", "BAD.ZIP");
    std::string more;
    if (c.damaged) more = kestrune::test::promptExpects({"This packet is damaged!", "Some messages were not processed."}) + "key Enter\n";
    const ReaderRun run = load("BAD.ZIP", more);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(work("SYSTEM.DAT").empty());
    // Beside the packet, only what every start makes and the message archive
    // of the messages stored.
    std::vector<std::string> names = kestrune::test::hostFileNames(home);
    // Whether any message was stored differs between the cases; erasing a name that is absent does
    // nothing.
    std::erase(names, "ARCHIVE.DB");
    EXPECT_EQ(names, (std::vector<std::string>{"BAD.ZIP", "KREADER.LCK", "K_READER.TXT", "SAMPLE.QWK"}));
    for (const auto& e : fs::recursive_directory_iterator(home)) {
      const fs::path rel = fs::relative(e.path(), home);
      // Judges only files directly in WORK; the copies in WORK/SYSTEMS have another parent and are
      // passed over.
      if (rel.parent_path() != "WORK" || !e.is_regular_file()) continue;
      const std::string name = rel.filename().string();
      // The first character that is no hex digit must be the dot of .DAT: for FFFF.DAT both
      // searches give 4, for REPLY.DAT they give 0 and 5.
      EXPECT_TRUE(name == "SYSTEM.DAT" || name.find_first_not_of("0123456789ABCDEF") == name.find(".DAT"))
          << e.path();
    }
  }
}

TEST_F(BluewaveLoad, ATextWithoutItsLeadingSpaceKeepsItsBytes) {
  Files files = testPacket();
  // Overwrites the space before the first text. The header still counts 26 bytes from there, so
  // the X belongs to the text.
  files[3].second[0] = 'X';
  pack(files, "zip", "MYBBS.ZIP");
  ASSERT_EQ(load("MYBBS.ZIP").status, 0);
  const std::vector<Stored> alpha = readAreaFile(work("1.DAT"));
  ASSERT_FALSE(alpha.empty());
  EXPECT_EQ(alpha[0].text, "XFirst line\rSecond line\r");
}

// The reader files and the new-files list are plain text of the PC set: a
// 0xE3 there is a character, no line end.
TEST_F(BluewaveLoad, BulletinsKeepEveryByte) {
  Files files = testPacket();
  files[4].second = "\x1B[1;33m\xE3 Welcome \xE3\r\n";
  files[5].second = "PI.ZIP  \xE3 to 100 places\r\n";
  pack(files, "zip", "MYBBS.ZIP");
  ASSERT_EQ(load("MYBBS.ZIP").status, 0);
  std::vector<std::string> texts;
  for (const Stored& s : readAreaFile(work("FFFF.DAT"))) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"\x1B[1;33m\xE3 Welcome \xE3\r", "PI.ZIP  \xE3 to 100 places\r"}));
}

// A new-files list named NEWFILES.DAT is no message text file, wherever the
// directory lists it: the texts are in the .DAT named like the headers.
TEST_F(BluewaveLoad, ANewFilesDatIsNotTakenForTheMessageTexts) {
  // The names fall on both sides of NEWFILES in the alphabet, ABBS and MYBBS before it, the others
  // after, so neither the first nor the last .DAT is the right pick for all of them.
  for (const std::string id : {"MYBBS", "WAVEBBS", "ZBBS", "ABBS", "OMEGA", "NODE1"}) {
    SCOPED_TRACE(id);
    fs::remove_all(home);
    fs::create_directories(home);
    Files files = testPacket();
    for (auto& [name, bytes] : files) {
      if (name.rfind("MYBBS.", 0) == 0) name = id + name.substr(5);
    }
    // First in the archive too, as a door might pack it.
    files[5].first = "NEWFILES.DAT";
    // Moves entry 5 to the front and keeps the order of the rest.
    std::rotate(files.begin(), files.begin() + 5, files.end());
    pack(files, "zip", "PACKET.ZIP");
    EXPECT_EQ(load("PACKET.ZIP").status, 0);
    std::vector<std::string> texts;
    // The order of the areas sets the order of the expected texts. The list must still arrive as a
    // bulletin although its name ends in .DAT.
    for (const char* area : {"0.DAT", "1.DAT", "FFFF.DAT"}) {
      for (const Stored& s : readAreaFile(work(area))) texts.push_back(s.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Beta text", "First line\rSecond line\r", "Private one\r",
                                               "Third \xE3 keeps its bytes", "Hello there\r", "FILE.ZIP  A file\r"}));
  }
}

TEST_F(BluewaveLoad, AnInfThatNamesNoSystemAndNoAreaIsRefusedAndTheLoadedPacketStays) {
  const Files good = testPacket();
  std::string nameless = infFile("NONAME", {}, {Area{"1", "TAG", "Title"}});
  // Blanks the system name. The identifier NONAME stays, which shows that it alone does not make
  // an .INF acceptable.
  put(nameless, 235, std::string(65, '\0'));
  std::string longRecords = nameless;  // the area record runs past the end of the file
  putWord(longRecords, 978, 65535);
  std::string zeroLengths = infFile("NONAME", {}, {});
  put(zeroLengths, 235, std::string(65, '\0'));
  struct Case {
    const char* what;
    std::string inf;
  } cases[] = {
      {"a zero-byte INF", ""},
      {"an INF of 0xFF bytes", std::string(1400, '\xFF')},
      {"record lengths of 65535 and no name", longRecords},
      {"record lengths of 0, no name and no areas", zeroLengths},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(home);
    // The other three files are sound, so the refusal can come only from the .INF.
    pack({{"MYBBS.INF", c.inf}, good[1], good[2], good[3]}, "zip", "NONAME.ZIP");
    expectRefusedWhileLoadedStays("NONAME.ZIP");
  }
}
