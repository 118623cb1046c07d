// Unpacking packets and packing replies through the archivers the options
// name (the stand-ins in C:\TOOLS\), the tool search of drive C:, and the
// file utilities the packet formats share.
#include "packets/archivers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/directories.h"
#include "config/options.h"
#include "packets/file_ops.h"
#include "packets/qwk/sample_packet.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "platform/hostcalls.h"
#include "platform/spawn.h"
#include "screen/buttons.h"
#include "screen/fileselector.h"
#include "screen/textscreen.h"
#include "tests/reader_home.h"
#include "tests/ui_harness.h"

namespace fs = std::filesystem;
using namespace kestrune;
using kestrune::test::hostFileNames;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;
using kestrune::test::PacketSandbox;
using kestrune::test::pushChar;
using kestrune::test::pushKey;
using kestrune::test::pushText;

namespace {

const char* const kStandIn = KESTRUNE_BINARY_DIR "/kestrune-archiver";

// ---- a ZIP written here, entries stored ---------------------------------

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, contents

std::string storedZip(const Entries& entries) { return storedZipArchive(entries); }

// A copy is 256 bytes with zero, CR and LF among them, so text handling anywhere on the way would
// alter the contents.
std::string allBytes(int copies) {
  std::string bytes;
  for (int c = 0; c < copies; ++c)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// A program file: only executable files count as tools.
void hostTool(const fs::path& path, const std::string& script = "#!/bin/sh\nexit 0\n") {
  hostWrite(path, script);
  fs::permissions(path, fs::perms::owner_all);
}

// Every entry below a directory: file contents, or "<dir>".
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    all[rel] = e.is_directory() ? "<dir>" : e.is_symlink() ? "<link>" : hostRead(e.path());
  }
  return all;
}

// The files of a directory by their names as DOS sees them: case does not
// count.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const std::string& name : hostFileNames(dir)) {
    std::string upper = name;
    // Folds a to z alone. Two host names that differ just in case share one key here, the later
    // replacing the earlier.
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    all[upper] = hostRead(dir / name);
  }
  return all;
}

class Archivers : public kestrune::test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // options and systemRecord are program-wide, so both are brought to a known state before the
    // directories and tools the tests expect are set up. The archivers are linked into C:\TOOLS\;
    // a test for a missing tool removes that directory.
    resetOptions();
    options.replyPacketPath = "C:\\REPLY\\";
    fs::create_directories(box.c / "REPLY");
    fs::create_directories(box.c / "IN");
    clearSystemRecord();
    platform::installArchiverLinks(kStandIn);
    temp = box.c / "WORK" / "TEMP";
  }
  void TearDown() override {
    UiTest::TearDown();
    resetOptions();
  }
  // True when the window already shows the text as drawn there.
  static bool windowShows(int x, int y, int style, const std::string& text) {
    static std::uint8_t scratch[kShownHeight][kPageWidth];
    std::memcpy(scratch, screen.window, sizeof scratch);
    drawTextOn(scratch, kShownHeight, x, y, style, 0, text);
    return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
  }
  static bool centredLineShown(int y, const std::string& text) {
    // Characters are 8 pixels wide, so half a line is 4 per character: the 31 of "Decompression
    // was unsuccessful!" start at 320 - 124 = 196.
    return windowShows(320 - 4 * static_cast<int>(text.size()), y, Shadow1, text);
  }
  // True when the window shows just this status box over page 1.
  static bool statusShown(int width, const std::string& title, const std::string& text) {
    // Here the box is drawn into the real window, because showStatus() does its own drawing, and
    // the result is compared with the image from before. If the box was already there over page 1,
    // nothing changes. The window and the drawing page are then put back, so the check leaves no
    // trace for the next one.
    static std::uint8_t shown[kShownHeight][kPageWidth];
    std::memcpy(shown, screen.window, sizeof shown);
    const int page = screen.drawPage;
    showStatus(width, title, text);
    const bool same = std::memcmp(shown, screen.window, sizeof shown) == 0;
    std::memcpy(screen.window, shown, sizeof shown);
    setDrawPage(page);
    return same;
  }
  // A window that shows page 1 only.
  static void showPageOne() { copyRect(1, 0, kShownArea); }
  // Answers a one-line message box with Enter once the window shows it,
  // counting how often it came up; a box that never comes is closed with
  // the window after a long while, so no test can hang on it.
  void answerMessages(const std::string& text, int& shown) {
    shown = 0;
    // The feeder is called again and again, and a box can stay up over several calls. answered
    // remembers the previous call, so Enter is pushed and the box counted just when it appears,
    // and a second box is counted anew once the first has gone. shown is held by reference and
    // must outlive the feeder.
    platform::setHeadlessFeeder([text, &shown, polls = 0, answered = false]() mutable {
      const bool showing = centredLineShown(190, text);
      if (showing && !answered) {
        ++shown;
        pushKey(platform::vk::Enter, 13);
      } else if (++polls == 200000) {
        kestrune::test::pushEvent(platform::EventType::Close);
      }
      answered = showing;
    });
  }

  PacketSandbox box;
  fs::path temp;
};

// Covers binary contents of 40 * 256 = 10240 bytes, an index that the switch -x*.ndx leaves out
// although its name is in capitals, and a file in a subdirectory that must land directly in TEMP.
const Entries kPacket = {
    {"CONTROL.DAT", "Kestrune BBS\r\nSomewhere\r\n"},
    {"MESSAGES.DAT", allBytes(40)},
    {"000.NDX", "index"},
    {"sub/DOOR.ID", "DOOR = Test\r\n"},
};

}  // namespace

TEST_F(Archivers, CommandLinesAreExactlyTheArchiversOwn) {
  struct Case {
    // WINZIP in the path, even as a directory, changes -x*.ndx to -j when unpacking; packing uses
    // -a with or without it. The LHA commands have no dash, and without compression there is no
    // command line.
    bool unpack;
    std::string tool, path;
    int compression;
    std::string commandLine;
  } cases[] = {
      {true, "C:\\TOOLS\\PKUNZIP.EXE", "C:\\IN\\PACK.ZIP", CompressionZip,
       "C:\\TOOLS\\PKUNZIP.EXE -e -x*.ndx C:\\IN\\PACK.ZIP C:\\WORK\\TEMP\\"},
      // Only the upper-cased path is asked for WINZIP.
      {true, "C:\\WINZIP\\PKUNZIP.EXE", "C:\\IN\\PACK.ZIP", CompressionZip,
       "C:\\WINZIP\\PKUNZIP.EXE -e -j C:\\IN\\PACK.ZIP C:\\WORK\\TEMP\\"},
      {true, "c:\\tools\\winzip32.exe", "C:\\IN\\PACK.ZIP", CompressionZip,
       "c:\\tools\\winzip32.exe -e -j C:\\IN\\PACK.ZIP C:\\WORK\\TEMP\\"},
      {true, "C:\\TOOLS\\LHA.EXE", "C:\\IN\\PACK.LZH", CompressionLha,
       "C:\\TOOLS\\LHA.EXE e C:\\IN\\PACK.LZH C:\\WORK\\TEMP\\"},
      {true, "C:\\TOOLS\\LHA.EXE", "C:\\IN\\", CompressionNone, ""},
      {false, "C:\\TOOLS\\PKZIP.EXE", "C:\\REPLY\\TEMP_REP.ZIP", CompressionZip,
       "C:\\TOOLS\\PKZIP.EXE -a C:\\REPLY\\TEMP_REP.ZIP C:\\WORK\\TEMP\\*.*"},
      {false, "C:\\TOOLS\\WINZIP.EXE", "C:\\REPLY\\TEMP_REP.ZIP", CompressionZip,
       "C:\\TOOLS\\WINZIP.EXE -a C:\\REPLY\\TEMP_REP.ZIP C:\\WORK\\TEMP\\*.*"},
      {false, "C:\\TOOLS\\LHA.EXE", "C:\\REPLY\\TEMP_REP.LZH", CompressionLha,
       "C:\\TOOLS\\LHA.EXE a C:\\REPLY\\TEMP_REP.LZH C:\\WORK\\TEMP\\*.*"},
  };
  for (const Case& c : cases) {
    const std::string got = c.unpack ? unpackCommandLine(c.tool, c.path, c.compression)
                                     : packCommandLine(c.tool, c.path, c.compression);
    EXPECT_EQ(got, c.commandLine);
  }
}

TEST_F(Archivers, AZipPacketIsUnpackedIntoTempByteForByte) {
  // The name ends in QWK, so it is the compression passed in, not the extension, that tells which
  // archiver to run.
  hostWrite(box.c / "IN" / "KESTRUNE.QWK", storedZip(kPacket));
  hostWrite(temp / "OLD.TXT", "left from before");
  fs::create_directories(temp / "KEEP");
  options.zipDecompressor = "C:\\TOOLS\\PKUNZIP.EXE";

  EXPECT_TRUE(unpackPacket("C:\\IN\\", "KESTRUNE.QWK", CompressionZip));
  const std::map<std::string, std::string> want = {
      {"CONTROL.DAT", kPacket[0].second}, {"MESSAGES.DAT", kPacket[1].second}, {"DOOR.ID", kPacket[3].second}};
  EXPECT_EQ(filesIn(temp), want);  // flat, *.ndx left out, the old file gone
  EXPECT_TRUE(fs::is_directory(temp / "KEEP"));
  // The status box names the packet.
  EXPECT_TRUE(windowShows(320 - 4 * 12, 225, Shadow2, "KESTRUNE.QWK"));
  EXPECT_EQ(options.zipDecompressor, "C:\\TOOLS\\PKUNZIP.EXE");
}

TEST_F(Archivers, TheStatusBoxSaysWhatIsBeingDone) {
  hostWrite(box.c / "IN" / "KESTRUNE.QWK", storedZip(kPacket));
  hostWrite(box.c / "SOUP" / "AREAS", "0000001\tmail\tbn\n");
  hostWrite(box.c / "SOUP" / "0000001.MSG", "message");
  options.zipDecompressor = "C:\\TOOLS\\PKUNZIP.EXE";
  options.zipCompressor = "C:\\TOOLS\\PKZIP.EXE";
  options.lhaCompressor = "C:\\TOOLS\\LHA.EXE";
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and pass the compression through
    // the global systemRecord.
    void (*run)();
    std::string title, text;
  } cases[] = {
      {"unpacking", [] { unpackPacket("C:\\IN\\", "KESTRUNE.QWK", CompressionZip); }, "Decompressing Packet...",
       "KESTRUNE.QWK"},
      {"packing ZIP",
       [] {
         systemRecord.compression = CompressionZip;
         std::string archivePath;
         packReplies(archivePath);
       },
       "Compressing Replies...", ""},
      {"packing LHA",
       [] {
         systemRecord.compression = CompressionLha;
         std::string archivePath;
         packReplies(archivePath);
       },
       "Compressing Replies...", ""},
      {"collecting SOUP files", [] { unpackPacket("C:\\SOUP\\", "", CompressionNone); }, "Copying Files...", ""},
      {"deleting SOUP files", [] { collectSoupDirectory("C:\\SOUP\\", true); }, "Copying Files...", ""},
  };
  // The order matters: deleting the SOUP files comes last, since collecting needs them to be
  // there. showPageOne() wipes the box of the previous case, so a box found afterwards belongs to
  // this one.
  for (const Case& c : cases) {
    showPageOne();
    c.run();
    EXPECT_TRUE(statusShown(30, c.title, c.text)) << c.what;
  }
}

TEST_F(Archivers, RepliesArePackedAndComeBackTheSame) {
  struct Case {
    int compression;
    std::string archive;
    std::string magic;
    // The ZIP signature stands at the very start; an LHA header has its method, such as -lh5-,
    // after two bytes of size and checksum.
    std::size_t magicAt;
  } cases[] = {
      {CompressionZip, "TEMP_REP.ZIP", "PK\x03\x04", 0},
      {CompressionLha, "TEMP_REP.LZH", "-lh", 2},
  };
  const std::map<std::string, std::string> replies = {
      {"KESTRUNE.MSG", allBytes(2)}, {"REPLIES", "0000001\tmail\tbn\n"}, {"R0000001.MSG", "Hello\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    fs::remove_all(temp);
    for (const auto& [name, data] : replies) hostWrite(temp / name, data);
    // Adding to an existing archive would mix old contents with the new replies, so packReplies()
    // has to start without this file.
    hostWrite(box.c / "REPLY" / c.archive, "an old archive that must go");
    options.zipCompressor = "C:\\TOOLS\\PKZIP.EXE";
    options.lhaCompressor = "C:\\TOOLS\\LHA.EXE";
    options.zipDecompressor = "C:\\TOOLS\\PKUNZIP.EXE";
    options.lhaDecompressor = "C:\\TOOLS\\LHA.EXE";
    systemRecord.compression = c.compression;

    std::string archivePath = "unchanged";
    packReplies(archivePath);
    EXPECT_EQ(archivePath, "C:\\REPLY\\" + c.archive);
    const std::string packed = hostRead(box.c / "REPLY" / c.archive);
    ASSERT_GT(packed.size(), c.magicAt + c.magic.size());
    EXPECT_EQ(packed.substr(c.magicAt, c.magic.size()), c.magic);

    // Unpacking empties TEMP first, so the files compared below came out of the archive and are
    // not left over from packing.
    ASSERT_TRUE(unpackPacket("C:\\REPLY\\", c.archive, c.compression));
    EXPECT_EQ(filesIn(temp), replies);
    // Listings show the names as the reply files were spelled.
    EXPECT_EQ(hostFileNames(temp), (std::vector<std::string>{"KESTRUNE.MSG", "R0000001.MSG", "REPLIES"}));
  }
}

TEST_F(Archivers, AMissingToolIsFoundOnDriveCAndStoredInTheSetting) {
  hostWrite(box.c / "IN" / "PACK.ZIP", storedZip({{"A.TXT", "a"}}));
  hostWrite(temp / "B.TXT", "b");
  options.zipDecompressor = "C:\\GONE\\PKUNZIP.EXE";  // configured, but not there
  EXPECT_TRUE(unpackPacket("C:\\IN\\", "PACK.ZIP", CompressionZip));
  // WINZIP.EXE, the second name of the list, lies in C:\TOOLS\ too.
  EXPECT_EQ(options.zipDecompressor, "C:\\TOOLS\\WINZIP.EXE");
  // The drive is walked once for each name: WINZIP32.EXE is nowhere, and WINZIP.EXE is met in the
  // second walk.
  EXPECT_EQ(toolSearchWalks, 2);
  EXPECT_EQ(filesIn(temp), (std::map<std::string, std::string>{{"A.TXT", "a"}}));

  struct Case {
    int compression;
    // Points at the global setting, so that clearing it makes packReplies() search, and the tool
    // it found can be read back.
    std::string* setting;
    std::string found, archive;
  } cases[] = {
      {CompressionZip, &options.zipCompressor, "C:\\TOOLS\\WINZIP.EXE", "TEMP_REP.ZIP"},
      {CompressionLha, &options.lhaCompressor, "C:\\TOOLS\\LHA.EXE", "TEMP_REP.LZH"},
  };
  for (const Case& c : cases) {
    systemRecord.compression = c.compression;
    c.setting->clear();
    std::string archivePath;
    packReplies(archivePath);
    EXPECT_EQ(*c.setting, c.found);
    EXPECT_TRUE(fs::exists(box.c / "REPLY" / c.archive)) << c.archive;
  }
}

TEST_F(Archivers, UncompressedRepliesAreNotPacked) {
  hostWrite(temp / "R.MSG", "r");
  systemRecord.compression = CompressionNone;
  // The caller's path must come back unchanged: there is no archive to name, and the replies stay
  // in TEMP as files.
  std::string archivePath = "C:\\SOUP\\";
  packReplies(archivePath);
  EXPECT_EQ(archivePath, "C:\\SOUP\\");
  EXPECT_TRUE(hostFileNames(box.c / "REPLY").empty());
  EXPECT_EQ(filesIn(temp), (std::map<std::string, std::string>{{"R.MSG", "r"}}));
}

TEST_F(Archivers, HostileNamesNeverReachOutsideTemp) {
  // The packet's host name is full of shell characters; its entries try to
  // climb out of the destination.
  const std::string hostile = "evil pack $(touch PWNED); `touch PWNED` 'x\".qwk";
  hostWrite(box.c / "IN" / hostile, storedZip({{"../OUTSIDE.TXT", "1"},
                                               {"/tmp/ABS.TXT", "2"},
                                               {"C:\\DRIVE.TXT", "3"},
                                               {"..\\BACK.TXT", "4"},
                                               {"sub/../../UP.TXT", "5"},
                                               {"OK.TXT", "6"}}));
  platform::FindState found;
  // The host file is reached through the name findFirst() gives for it, which is then passed on as
  // the packet's name.
  ASSERT_TRUE(platform::findFirst("C:\\IN\\*.*", 0, found));
  options.zipDecompressor = "C:\\TOOLS\\PKUNZIP.EXE";
  // The whole sandbox is recorded before and after, so a file written in it outside TEMP shows as
  // a difference.
  const auto before = snapshot(box.root);
  EXPECT_TRUE(unpackPacket("C:\\IN\\", found.name, CompressionZip));
  auto after = snapshot(box.root);
  for (auto it = after.begin(); it != after.end();) {
    // Files in TEMP are checked to lie directly in it and then taken out. erase() returns the next
    // entry, so the iterator is moved on by hand in the other branch alone.
    if (it->first.rfind("c/WORK/TEMP/", 0) == 0) {
      EXPECT_EQ(fs::path(it->first).parent_path(), fs::path("c/WORK/TEMP")) << it->first;  // flat
      it = after.erase(it);
    } else {
      ++it;
    }
  }
  auto beforeOutsideTemp = before;
  beforeOutsideTemp.erase("c/WORK/TEMP");
  after.erase("c/WORK/TEMP");
  EXPECT_EQ(after, beforeOutsideTemp);
  EXPECT_EQ(hostRead(temp / "OK.TXT"), "6");
  EXPECT_FALSE(fs::exists("PWNED"));
  // A file of that name may belong to something else on the host, so it counts only with the
  // entry's contents, "2".
  EXPECT_FALSE(fs::exists("/tmp/ABS.TXT") && hostRead("/tmp/ABS.TXT") == "2");
}

TEST_F(Archivers, DamagedArchivesAndMissingRealToolsLeaveNoPartialFiles) {
  // An entry holds 64 * 256 = 16384 bytes. Three quarters of the archive is over 24000 bytes and
  // ends in the second entry; 1000 bytes end in the first.
  const std::string whole = storedZip({{"FIRST.DAT", allBytes(64)}, {"SECOND.DAT", allBytes(64)}});
  struct Case {
    const char* what;
    std::string bytes;
    bool hidePath;
  } cases[] = {
      {"cut in the second entry", whole.substr(0, whole.size() * 3 / 4), false},
      {"cut in the first entry", whole.substr(0, 1000), false},
      {"not an archive", "this is not a zip file at all", false},
      {"empty", "", false},
      {"no real unzip to run", whole, true},
  };
  options.zipDecompressor = "C:\\TOOLS\\PKUNZIP.EXE";
  // Copied into a string before setenv() changes the environment, because the pointer from
  // getenv() need not stay valid after that.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  int shown = 0;
  for (const Case& c : cases) {
    hostWrite(box.c / "IN" / "BAD.QWK", c.bytes);
    hostWrite(temp / "OLD.TXT", "old");
    // With PATH leading to a directory that does not exist, the linked archiver finds no unzip
    // program to hand the work to.
    if (c.hidePath) setenv("PATH", (box.root / "no-tools").c_str(), 1);
    answerMessages("Decompression was unsuccessful!", shown);
    EXPECT_FALSE(unpackPacket("C:\\IN\\", "BAD.QWK", CompressionZip)) << c.what;
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(shown, 1) << c.what;
    // OLD.TXT is gone as well: a failed unpack leaves TEMP empty, not as it was before.
    EXPECT_TRUE(hostFileNames(temp).empty()) << c.what;
  }
}

TEST_F(Archivers, APlainDirectoryThatCannotBeCopiedWholeIsNoUnpackedPacket) {
  const fs::path soup = box.c / "SOUP";
  hostWrite(soup / "AREAS", "0000001\tcomp.misc\tun\n0000002\tmail\tbn\n");
  hostWrite(soup / "0000001.MSG", "first");
  hostWrite(soup / "0000002.MSG", "second");
  // The disk fills after the first file: the packet would load without the
  // rest of its messages.
  int writes = 0;
  // The first write goes to the host and later ones fail as on a full disk. The lambda refers to
  // the local counter, so the real calls must be put back before the test returns.
  platform::hostCalls().pwrite = [&writes](int fd, const void* data, std::size_t count, off_t offset) -> ssize_t {
    if (++writes > 1) {
      errno = ENOSPC;
      return -1;
    }
    return platform::realHostCalls().pwrite(fd, data, count, offset);
  };
  int shown = 0;
  answerMessages("Decompression was unsuccessful!", shown);
  // The result is kept and checked after the real host calls are back, so that the checks do not
  // run on a failing disk.
  const bool unpacked = unpackPacket("C:\\SOUP\\", "AREAS", CompressionNone);
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_FALSE(unpacked);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(hostFileNames(temp).empty());
  EXPECT_EQ(hostFileNames(soup), (std::vector<std::string>{"0000001.MSG", "0000002.MSG", "AREAS"}));
}

TEST_F(Archivers, TheToolSearchIsDepthFirstOneWalkPerName) {
  fs::remove_all(box.c / "TOOLS");
  // Whichever of two directories the drive lists first holds the deeper
  // copy: a depth-first walk meets it before the shallow one.
  fs::create_directories(box.c / "ONE");
  fs::create_directories(box.c / "TWO");
  platform::FindState state;
  std::string first;
  // The order in which the drive lists names is not fixed, so the test asks which of the two comes
  // first and builds the trees to suit.
  for (bool f = platform::findFirst("C:\\*.*", platform::AttrDirectory, state); f; f = platform::findNext(state)) {
    if (state.name == "ONE" || state.name == "TWO") {
      first = state.name;
      break;
    }
  }
  ASSERT_FALSE(first.empty());
  const std::string second = first == "ONE" ? "TWO" : "ONE";
  hostTool(box.c / first / "A" / "B" / "PKUNZIP.EXE", "deep");
  hostTool(box.c / second / "PKUNZIP.EXE", "shallow");

  std::string tool = "old";
  locateTool("c:\\", kZipUnpackers, tool);
  EXPECT_EQ(tool, "C:\\" + first + "\\A\\B\\PKUNZIP.EXE");
  EXPECT_EQ(toolSearchWalks, 3);

  // The root's own files come first; an earlier name of the list wins over
  // a nearer file; names match whatever their case on the host.
  struct Case {
    std::vector<std::string> files;
    std::string found;
    // Equals the place in the list of the name that was found: WINZIP32.EXE 1, WINZIP.EXE 2,
    // PKUNZIP.EXE 3. The walk for one name ends before the next begins, so a WINZIP.EXE two levels
    // down beats a PKUNZIP.EXE in the root.
    int walks;
  } cases[] = {
      {{"PKUNZIP.EXE", "ONE/PKUNZIP.EXE"}, "C:\\PKUNZIP.EXE", 3},
      {{"PKUNZIP.EXE", "TWO/X/WINZIP.EXE"}, "C:\\TWO\\X\\WINZIP.EXE", 2},
      {{"ONE/winzip32.exe", "WINZIP.EXE"}, "C:\\ONE\\winzip32.exe", 1},
  };
  for (const Case& c : cases) {
    fs::remove_all(box.c / "ONE");
    fs::remove_all(box.c / "TWO");
    for (const std::string& f : c.files) hostTool(box.c / f);
    locateTool("C:\\", kZipUnpackers, tool);
    EXPECT_EQ(tool, c.found);
    EXPECT_EQ(toolSearchWalks, c.walks);
    // Files in the root have to be removed one by one, as the next turn clears just ONE and TWO.
    for (const std::string& f : c.files) fs::remove(box.c / f);
  }
}

TEST_F(Archivers, TheSearchGoesNineteenLevelsDeep) {
  fs::remove_all(box.c / "TOOLS");
  fs::path deep = box.c;
  // Builds C:\L1\L2 and so on down to L20, so parent_path() is L19, the deepest directory the
  // search still looks into.
  for (int level = 1; level <= 20; ++level) deep /= "L" + std::to_string(level);
  fs::create_directories(deep);
  hostTool(deep.parent_path() / "LHA.EXE", "at level 19");
  std::string tool;
  locateTool("C:\\", kLhaTools, tool);
  std::string want = "C:\\";
  for (int level = 1; level <= 19; ++level) want += "L" + std::to_string(level) + "\\";
  EXPECT_EQ(tool, want + "LHA.EXE");

  fs::remove(deep.parent_path() / "LHA.EXE");
  hostTool(deep / "LHA.EXE", "at level 20");
  // A search that finds nothing ends in a prompt, which the c answers with Cancel.
  feed({[] { pushChar('c'); }});
  locateTool("C:\\", kLhaTools, tool);
  EXPECT_EQ(tool, "");
  EXPECT_EQ(stepsRun(), 1u);  // the prompt came up
}

TEST_F(Archivers, LinksBackToADirectoryAboveAreNotFollowed) {
  fs::remove_all(box.c / "TOOLS");
  // Two links to the root: followed, they would make the walk grow as 2^19.
  fs::create_directory_symlink(box.c, box.c / "LOOPA");
  fs::create_directory_symlink(box.c, box.c / "LOOPB");
  fs::create_directories(box.c / "OTHER" / "DEEP");
  fs::create_directory_symlink(box.c / "OTHER", box.c / "OTHER" / "DEEP" / "UP");
  // A link to a directory beside the walk is followed as DOS would see it.
  hostTool(box.root / "elsewhere" / "LHA.EXE");
  fs::create_directory_symlink(box.root / "elsewhere", box.c / "ZZZZ");
  std::string tool;
  locateTool("C:\\", kLhaTools, tool);
  EXPECT_EQ(tool, "C:\\ZZZZ\\LHA.EXE");

  fs::remove(box.c / "ZZZZ");
  feed({[] { pushChar('c'); }});
  // Nothing matches, so the walk for each of the three names covers the whole drive and the count
  // below is complete.
  locateTool("C:\\", kZipUnpackers, tool);
  EXPECT_EQ(tool, "");
  EXPECT_EQ(toolSearchWalks, 3);
  // Each walk entered the root and every real directory below it once, but
  // for the work directories.
  int directories = 1;
  for (const auto& entry : fs::recursive_directory_iterator(box.c)) {
    const bool work = entry.path().lexically_relative(box.c).begin()->string() == "WORK";
    // is_directory() looks through links, so links have to be ruled out separately.
    if (entry.is_directory() && !entry.is_symlink() && !work) ++directories;
  }
  // The counter adds up over the walks of one search. A loop link that was followed would make it
  // larger.
  EXPECT_EQ(toolSearchDirectories, 3 * directories);
}

TEST_F(Archivers, NoToolIsTakenFromThePacketsDirectoriesNorAFileThatCannotRun) {
  // A packet's WINZIP32.EXE lands in the temporary directory; the options
  // may have moved the work directory anywhere on the drive. The stand-in
  // WINZIP.EXE in C:\TOOLS\ is the tool to find instead.
  struct Case {
    // The planted file has the first name of the list. Had it been taken, the search would have
    // ended in walk 1; finding WINZIP.EXE in walk 2 shows that it was passed over.
    fs::path planted;
    bool executable;
  } cases[] = {
      {temp / "WINZIP32.EXE", true},
      {temp / "winzip32.exe", true},
      {box.c / "WORK" / "WINZIP32.EXE", true},
      {box.c / "WORK" / "SYSTEMS" / "WINZIP32.EXE", true},
      {box.c / "MAIL" / "WINZIP32.EXE", true},  // the work directory the options name
      {box.c / "MAIL" / "DEEPER" / "WINZIP32.EXE", true},
      {box.c / "AAA" / "WINZIP32.EXE", false},
  };
  const std::string savedWork = workDirectory;
  fs::create_directories(box.c / "MAIL");
  workDirectory = "C:\\MAIL\\";
  for (const Case& c : cases) {
    if (c.executable) {
      hostTool(c.planted);
    } else {
      hostWrite(c.planted, "#!/bin/sh\n");
    }
    std::string tool;
    locateTool("C:\\", kZipUnpackers, tool);
    EXPECT_EQ(tool, "C:\\TOOLS\\WINZIP.EXE") << c.planted;
    EXPECT_EQ(toolSearchWalks, 2) << c.planted;
    fs::remove(c.planted);
  }
  workDirectory = savedWork;
}

TEST_F(Archivers, AToolThatFailsFailsTheUnpackAndThePackWhateverItLeft) {
  // A tool that leaves what a packet or a reply archive would hold, then
  // exits with the status given.
  auto tool = [&](int status) {
    // Packing calls the script as -a, archive, files, so $2 is the archive. Unpacking calls it as
    // -e, -x*.ndx, packet, TEMP, so $4 is the destination, which ends in a separator and can be
    // joined to a file name.
    hostTool(box.c / "TOOLS" / "ODDZIP.EXE",
             "#!/bin/sh\n"
             "if [ \"$1\" = -a ]; then echo part > \"$2\"; else echo c > \"$4CONTROL.DAT\"; echo m > \"$4MESSAGES.DAT\"; fi\n"
             "exit " + std::to_string(status) + "\n");
  };
  hostWrite(box.c / "IN" / "PACK.ZIP", storedZip({{"CONTROL.DAT", "c"}}));
  options.zipDecompressor = "C:\\TOOLS\\ODDZIP.EXE";
  options.zipCompressor = "C:\\TOOLS\\ODDZIP.EXE";
  systemRecord.compression = CompressionZip;
  // The exit status alone decides: the script writes its files in each case, and still 1, 2 and 9
  // count as failure.
  for (const int status : {0, 1, 2, 9}) {
    SCOPED_TRACE(status);
    tool(status);
    int shown = 0;
    answerMessages("Decompression was unsuccessful!", shown);
    EXPECT_EQ(unpackPacket("C:\\IN\\", "PACK.ZIP", CompressionZip), status == 0);
    EXPECT_EQ(shown, status == 0 ? 0 : 1);
    EXPECT_EQ(hostFileNames(temp).size(), status == 0 ? 2u : 0u);

    answerMessages("Compression was unsuccessful!", shown);
    std::string archivePath;
    EXPECT_EQ(packReplies(archivePath), status == 0);
    // The path is set even when packing fails, while the partial archive is deleted.
    EXPECT_EQ(archivePath, "C:\\REPLY\\TEMP_REP.ZIP");
    EXPECT_EQ(shown, status == 0 ? 0 : 1);
    EXPECT_EQ(fs::exists(box.c / "REPLY" / "TEMP_REP.ZIP"), status == 0);
    fs::remove(box.c / "REPLY" / "TEMP_REP.ZIP");
  }
}

TEST_F(Archivers, NothingFoundAsksAndCancelLeavesTheSettingEmpty) {
  fs::remove_all(box.c / "TOOLS");
  hostWrite(box.c / "IN" / "PACK.ZIP", storedZip({{"A.TXT", "a"}}));
  hostWrite(temp / "OLD.TXT", "old");
  options.zipDecompressor = "C:\\GONE\\PKUNZIP.EXE";
  bool prompted = false;
  feed({[&] {
    prompted = centredLineShown(150, std::string(kProductName) + " was unable to locate:") &&
               centredLineShown(168, "WINZIP32.EXE") && centredLineShown(186, "WINZIP.EXE") &&
               centredLineShown(204, "PKUNZIP.EXE") && centredLineShown(222, "Do you want to locate it yourself?");
    pushChar('c');
  }});
  EXPECT_FALSE(unpackPacket("C:\\IN\\", "PACK.ZIP", CompressionZip));
  EXPECT_TRUE(prompted);
  // The old path is not kept: a search that finds nothing, followed by Cancel, clears the setting.
  EXPECT_EQ(options.zipDecompressor, "");
  EXPECT_EQ(toolSearchWalks, 3);
  // TEMP is emptied only once there is a tool to run, so cancelling does not cost the files
  // already there.
  EXPECT_EQ(filesIn(temp), (std::map<std::string, std::string>{{"OLD.TXT", "old"}}));  // nothing ran

  // The next load searches and asks again.
  feed({[] { pushChar('c'); }});
  EXPECT_FALSE(unpackPacket("C:\\IN\\", "PACK.ZIP", CompressionZip));
  EXPECT_EQ(stepsRun(), 1u);
  EXPECT_EQ(closes(), 0);
}

TEST_F(Archivers, TheUserCanLocateTheToolWithTheSelector) {
  fs::remove_all(box.c / "TOOLS");
  // A program of another name, which the search does not look for.
  const fs::path record = box.root / "record.txt";
  // Writes its arguments to the record one to a line, so the command line it got can be compared.
  // DOS paths reach it as host paths.
  hostWrite(box.c / "MYUNZIP.EXE", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
  fs::permissions(box.c / "MYUNZIP.EXE", fs::perms::owner_all);
  hostWrite(box.c / "IN" / "PACK.ZIP", "zip");
  hostWrite(temp / "OLD.TXT", "old");
  static std::uint8_t selector[kShownHeight][kPageWidth];
  // The l chooses to locate the tool. The second step keeps an image of the untouched selector for
  // the comparison at the end, before it types a name. The buffer is static so that a step without
  // captures can reach it.
  feed({[] { pushChar('l'); },
        [] {
          std::memcpy(selector, screen.window, sizeof selector);
          pushText("MYUNZIP.EXE");
        },
        [] { pushKey(platform::vk::Enter, 13); }});
  EXPECT_TRUE(unpackPacket("C:\\IN\\", "PACK.ZIP", CompressionZip));
  EXPECT_EQ(options.zipDecompressor, "C:\\MYUNZIP.EXE");
  EXPECT_EQ(stepsRun(), 3u);
  // The chosen program ran with the PKUNZIP switches, after TEMP was emptied.
  EXPECT_EQ(hostRead(record), "-e\n-x*.ndx\n" + (box.c / "IN" / "PACK.ZIP").string() + "\n" + temp.string() + "/\n");
  EXPECT_TRUE(hostFileNames(temp).empty());

  // A name that is not there is not taken: the selector says so and stays
  // until it is cancelled.
  options.zipDecompressor.clear();
  // The steps are: locate, type the name, Enter, Enter again to dismiss the message, then the
  // click on the selector's Cancel.
  feed({[] { pushChar('l'); }, [] { pushText("NOSUCH.EXE"); }, [] { pushKey(platform::vk::Enter, 13); },
        [] { pushKey(platform::vk::Enter, 13); }, [] { kestrune::test::pushClick(410, 362); }});
  EXPECT_FALSE(unpackPacket("C:\\IN\\", "PACK.ZIP", CompressionZip));
  EXPECT_EQ(options.zipDecompressor, "");
  EXPECT_EQ(stepsRun(), 5u);

  // The selector was the one titled with the names searched for, opened on
  // the start of the search with an empty file field.
  bool same = false;
  feed({[&] { same = std::memcmp(selector, screen.window, sizeof selector) == 0; }});
  // Gives the selector page 1 as its background again. The images are compared byte for byte, so
  // the title, the directory and the empty file field are covered together.
  showPageOne();
  std::string directory = "C:\\";
  std::string fileName;
  int chosen = 0;
  fileSelector("Locate WINZIP32.EXE|WINZIP.EXE|PKUNZIP.EXE", directory, fileName, chosen);
  EXPECT_TRUE(same);
}

TEST_F(Archivers, DeleteAllFilesKeepsSubdirectories) {
  hostWrite(temp / "A.TXT", "a");
  // This name and the next are not ones DOS would make; the deletion has to reach dot files and
  // long host names as well.
  hostWrite(temp / ".hidden", "h");
  hostWrite(temp / "long host name.txt", "l");
  hostWrite(temp / "SUB" / "INNER.TXT", "i");
  deleteAllFiles("C:\\WORK\\TEMP\\");
  EXPECT_TRUE(hostFileNames(temp).empty());
  EXPECT_EQ(hostRead(temp / "SUB" / "INNER.TXT"), "i");
  deleteAllFiles("C:\\WORK\\TEMP\\");  // nothing left: nothing happens
  deleteAllFiles("C:\\NO\\SUCH\\");
  EXPECT_TRUE(fs::is_directory(temp / "SUB"));
}

TEST_F(Archivers, FileExistsAndCopyFile) {
  hostWrite(box.c / "IN" / "PACK.ZIP", "zip");
  struct Case {
    // A path exists when it matches something: masks work, a directory counts and case is ignored,
    // while an empty path or a drive that is not there gives false.
    std::string path;
    bool exists;
  } cases[] = {
      {"", false},           {"C:\\IN\\PACK.ZIP", true}, {"c:\\in\\pack.zip", true},
      {"C:\\IN\\*.ZIP", true}, {"C:\\IN\\*.LZH", false}, {"C:\\IN\\NONE.ZIP", false},
      {"C:\\IN", true},        {"Q:\\X", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileExists(c.path), c.exists) << c.path;

  // This makes 400 * 256 + 4 = 102404 bytes. The target already holds 200000, so a copy that
  // merely wrote over it would leave an old tail.
  const std::string big = allBytes(400) + "tail";  // more than one block
  hostWrite(box.c / "IN" / "BIG.DAT", big);
  hostWrite(temp / "BIG.DAT", std::string(200000, 'x'));  // longer: replaced whole
  copyFile("C:\\IN\\BIG.DAT", "C:\\WORK\\TEMP\\BIG.DAT");
  EXPECT_EQ(hostRead(temp / "BIG.DAT"), big);
  // Copying an empty file must still create the target, though there are no bytes to write.
  hostWrite(box.c / "IN" / "EMPTY.DAT", "");
  copyFile("C:\\IN\\EMPTY.DAT", "C:\\WORK\\TEMP\\EMPTY.DAT");
  EXPECT_TRUE(fs::exists(temp / "EMPTY.DAT"));
  EXPECT_EQ(hostRead(temp / "EMPTY.DAT"), "");
  hostWrite(temp / "KEEP.DAT", "keep");
  copyFile("C:\\IN\\MISSING.DAT", "C:\\WORK\\TEMP\\KEEP.DAT");  // no source: nothing
  EXPECT_EQ(hostRead(temp / "KEEP.DAT"), "keep");
}

TEST_F(Archivers, AnUncompressedSoupPacketIsCollectedOrDeleted) {
  const fs::path soup = box.c / "SOUP";
  // A line names an area by the file prefix before its first tab; the text after the second is its
  // type. With the type "in" the IDX file is taken if there is one, otherwise the MSG file. A
  // prefix with a path in it is passed over, and one without files is no error.
  hostWrite(soup / "AREAS",
            "0000001\tcomp.lang.c\tun\n"
            "0000002\tmail\tin\n"            // an index that exists: only it
            "0000003\tnews.misc\tin\r\n"     // an index that is missing: the messages
            "0000004\talt.test\tu\n"         // no third tab
            "  0000005\tbinaries\tbn\tx\n"   // trimmed
            "..\\WORK\\SYSTEMS\\X\tevil\tun\n"
            "NOFILE\tgone\tun\n"
            "0000006\n");                   // no tab: all of it is the prefix
  for (const char* name : {"0000001.MSG", "0000002.MSG", "0000002.IDX", "0000003.MSG", "0000004.MSG",
                           "0000005.MSG", "0000006.MSG", "OTHER.TXT"})
    hostWrite(soup / name, std::string("contents of ") + name);
  hostWrite(box.c / "WORK" / "SYSTEMS" / "X.MSG", "not the packet's");
  hostWrite(temp / "OLD.TXT", "old");

  // What the temporary directory held before goes, as for an archive.
  EXPECT_TRUE(unpackPacket("C:\\SOUP\\", "", CompressionNone));
  EXPECT_EQ(hostFileNames(temp), (std::vector<std::string>{"0000001.MSG", "0000002.IDX", "0000003.MSG", "0000004.MSG",
                                                           "0000005.MSG", "0000006.MSG", "AREAS"}));
  EXPECT_EQ(hostRead(temp / "0000002.IDX"), "contents of 0000002.IDX");
  EXPECT_EQ(hostRead(temp / "AREAS"), hostRead(soup / "AREAS"));

  // Deleting follows the same choice as collecting: the index of the second area goes, while its
  // MSG, which was not collected, stays. AREAS goes too.
  EXPECT_TRUE(collectSoupDirectory("C:\\SOUP\\", true));
  EXPECT_EQ(hostFileNames(soup), (std::vector<std::string>{"0000002.MSG", "OTHER.TXT"}));
  EXPECT_EQ(hostRead(box.c / "WORK" / "SYSTEMS" / "X.MSG"), "not the packet's");

  // With AREAS deleted there is no list to go by, and a directory that does not exist has none
  // either; both calls must simply return.
  collectSoupDirectory("C:\\SOUP\\", false);  // no AREAS any more: nothing
  collectSoupDirectory("C:\\NO\\SUCH\\", true);
}
