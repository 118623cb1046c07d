// The one reader home of the tests: a fresh directory of the test's own
// under the temp directory that stands as drive C:, and what the tests do
// with it.
// - PacketSandbox: a mkdtemp directory with C:\WORK\TEMP\ and
//   C:\WORK\SYSTEMS\ and a drive F:, KESTRUNE_HOME and KESTRUNE_DRIVES
//   pointed at it, for the packet routines called directly.
// - ReaderHomeTest: a UI test (the harness of ui_harness.h) whose
//   KESTRUNE_HOME is a home with C:\WORK\SYSTEMS\; MessageBaseTest adds the
//   message base, reset before and after.
// - qwkBlocks: a message of MESSAGES.DAT, header block and text blocks.
// - headerImage, areaImage, messageImage: SYSTEM.DAT and area file images
//   byte by byte; homeWith writes such areas into a home as a loaded packet,
//   with OPTIONS.DAT saying where the reader was reading.
// - PacketLoadTest: a home with today's date fixed, packets packed into it by
//   the real archivers, the sample packet loaded, the real program run on it
//   with a script (runReader of reader_run.h: DISPLAY unset, KESTRUNE_HOME
//   and KESTRUNE_DRIVES set), and work() reading the work files it leaves.
// Each removes only the directory it made itself, never a parent of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/directories.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "tests/reader_run.h"
#include "tests/ui_harness.h"

namespace kestrune::test {

inline void hostWrite(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string hostRead(const std::filesystem::path& path) { return readHostFile(path); }

// Bytes of no format, the same every run.
inline std::string garbageBytes(std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((i * 7919 + 13) & 0xFF);
  return out;
}

// Regular files directly in a directory, by name.
inline std::vector<std::string> hostFileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The ZIP packers of a reader home's C:\TOOLS\ replaced by programs that
// fail. The links to the stand-ins go first, or the writes would go
// through them.
inline void failingPackers(const std::filesystem::path& home) {
  for (const char* name : {"PKZIP.EXE", "WINZIP.EXE", "WINZIP32.EXE"}) {
    const std::filesystem::path tool = home / "TOOLS" / name;
    std::filesystem::remove(tool);
    hostWrite(tool, "#!/bin/sh\nexit 1\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }
}

// The packet routines called directly, in a drive C: of their own.
class PacketSandbox {
 public:
  PacketSandbox() {
    char tmpl[] = "/tmp/kestrune-packets-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    root = tmpl;
    c = root / "c";
    std::filesystem::create_directories(c / "WORK" / "TEMP");
    std::filesystem::create_directories(c / "WORK" / "SYSTEMS");
    environment.emplace();
    environment->set("KESTRUNE_HOME", c.string());
    environment->set("KESTRUNE_DRIVES", "F=" + (root / "f").string());
    std::filesystem::create_directories(root / "f");
    platform::initDrives();
  }
  ~PacketSandbox() {
    environment.reset();
    platform::initDrives();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  PacketSandbox(const PacketSandbox&) = delete;
  PacketSandbox& operator=(const PacketSandbox&) = delete;

  std::filesystem::path root;
  std::filesystem::path c;  // drive C:

 private:
  std::optional<EnvironmentOverride> environment;
};

// A UI test with a reader home of its own as drive C:, WORK\SYSTEMS\ in it;
// the directories are the ones start-up derives, so C:\WORK\ and
// C:\WORK\SYSTEMS\.
class ReaderHomeTest : public UiTest {
 protected:
  explicit ReaderHomeTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    home_ = freshTestDirectory(prefix_);
    fs::create_directories(home_ / "WORK" / "SYSTEMS");
    environment_.emplace();
    environment_->set("KESTRUNE_HOME", home_.string());
    platform::initDrives();
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    resetDirectories();
    environment_.reset();
    platform::initDrives();
    fs::remove_all(home_);
  }

  fs::path home_;
  std::optional<EnvironmentOverride> environment_;

 private:
  std::string prefix_;
};

// A QWK field: cut or blank-padded to its width.
inline std::string qwkField(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// What a test gives a QWK message's header block; the block count follows
// from the text.
struct QwkHeaderFields {
  std::string number, date = "03-15-24", time = "09:05", to = "All", from = "Ada", subject, reference;
  int conference = 0;
};

// A message as MESSAGES.DAT holds it: the header block (active, public) and
// the text, whose lines end in 0xE3, padded with blanks to whole blocks.
inline std::string qwkBlocks(const QwkHeaderFields& h, std::string text) {
  text.resize((text.size() + 127) / 128 * 128, ' ');
  std::string block = " " + qwkField(h.number, 7) + qwkField(h.date, 8) + qwkField(h.time, 5) + qwkField(h.to, 25) +
                      qwkField(h.from, 25) + qwkField(h.subject, 25) + qwkField("", 12) + qwkField(h.reference, 8) +
                      qwkField(std::to_string(text.size() / 128 + 1), 6);
  block += '\xE1';
  block += static_cast<char>(h.conference & 0xFF);
  block += static_cast<char>((h.conference >> 8) & 0xFF);
  block += "   ";
  return block + text;
}

// SYSTEM.DAT and area file images byte by byte as the formats lay them out.
inline std::string le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
inline std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string counted(const std::string& s) { return static_cast<char>(s.size()) + s; }

// A SYSTEM.DAT header with the ten strings given (missing ones empty).
inline std::string headerImage(int kind, int compression, std::uint16_t flags, std::vector<std::string> strings) {
  strings.resize(10);
  std::string body;
  for (const std::string& s : strings) body += counted(s);
  return le32(static_cast<std::int32_t>(8 + body.size())) + static_cast<char>(kind) + static_cast<char>(compression) +
         le16(flags) + body;
}

inline std::string areaImage(const std::string& name, std::int32_t number, std::int32_t count, int flags = 0,
                             const std::optional<std::string>& alias = std::string()) {
  std::string tail = counted(name) + (alias ? counted(*alias) : std::string());
  return static_cast<char>(10 + tail.size()) + std::string(1, static_cast<char>(flags)) + le32(number) + le32(count) +
         tail;
}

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
  void write(const fs::path& path, const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

  std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    AreaRecord r;
    for (std::int32_t i = 0; areaAt(i, r); ++i) names.push_back(r.areaName);
    return names;
  }

};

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

// A reader home for tests that pack a packet with the real archivers and load
// it through the real program, with today's date fixed.
class PacketLoadTest : public ::testing::Test {
 public:
  static std::string loadScript(const std::string& name) { return "key L\ntype " + name + "\nkey Enter\n"; }

 protected:
  void SetUp() override {
    root = freshTestDirectory("kestrune-packetload");
    home = root / "home";
    std::filesystem::create_directories(home);
    env.set("KESTRUNE_CLOCK", "06/15/2024 10:20:30");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Writes the files into a scratch directory, runs the shell command there
  // and moves the archive it must make, "out.pkt", to home/name.
  void packWith(const std::vector<std::pair<std::string, std::string>>& files, const std::string& command,
                const std::string& name) {
    const std::filesystem::path dir = root / ("pack-" + name);
    std::filesystem::create_directories(dir);
    for (const auto& [file, bytes] : files) hostWrite(dir / file, bytes);
    const std::string line = "cd '" + dir.string() + "' && (" + command + ") >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    std::filesystem::rename(dir / "out.pkt", home / name);
    std::filesystem::remove_all(dir);
  }
  // The files zipped by the real zip as home/name.
  void zip(const std::vector<std::pair<std::string, std::string>>& files, const std::string& name) {
    std::string names;
    for (const auto& entry : files) names += " '" + entry.first + "'";
    packWith(files, "zip -q out.pkt" + names, name);
  }
  std::string work(const std::string& name) const { return hostRead(home / "WORK" / name); }
  // The files packed by the real zip ("zip") or jlha ("jlha") as home/name.
  void packAs(const std::vector<std::pair<std::string, std::string>>& files, const std::string& tool,
              const std::string& name) {
    if (tool == "zip") return zip(files, name);
    std::string names;
    for (const auto& entry : files) names += " '" + entry.first + "'";
    packWith(files, "jlha aq out.pkt" + names, name);
  }

  // Loads the sample packet, then the packet of that name in home: it is
  // refused as naming no system and no area, and the sample stays loaded
  // file for file, with nothing left unpacked.
  void expectRefusedWhileLoadedStays(const std::string& name) {
    ASSERT_EQ(runReader(home, "", loadScript("SAMPLE.QWK") + "expect-title Kestrune Reader - Message Viewer\n").status, 0);
    const std::filesystem::path workDir = home / "WORK";
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& file : hostFileNames(workDir)) before.emplace_back(file, work(file));
    const std::string script = "key S\n" + loadScript(name) +
                               deleteQuestion("C:\\SAMPLE.QWK") + "key N\n" +
                               promptExpects({"This packet is damaged!", "It names no system and no area",
                                              "and was not loaded."}) +
                               "key Enter\nexpect-title Kestrune Reader - Message Viewer\n";
    const ReaderRun run = runReader(home, "", script);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& file : hostFileNames(workDir)) after.emplace_back(file, work(file));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hostFileNames(workDir / "TEMP").empty());
    EXPECT_TRUE(std::filesystem::exists(home / name));
  }

  std::filesystem::path root, home;
  EnvironmentOverride env;
};

// Loads home's reply packet name, one of a system the home does not know:
// the reader says a reply packet of that format cannot carry the system and
// goes back to the Systems Menu with SYSTEM.DAT and REPLY.DAT as they were.
// The packet is removed after, for the next case.
inline void expectUnknownSystemRefused(const std::filesystem::path& home, const std::string& name,
                                       const std::string& format) {
  const std::filesystem::path workDir = home / "WORK";
  const std::string system = hostRead(workDir / "SYSTEM.DAT"), replies = hostRead(workDir / "REPLY.DAT");
  const ReaderRun r = runReader(home, "",
                                PacketLoadTest::loadScript(name) +
                                    promptExpects({"The replies in " + name, "belong to an unknown system.", "",
                                                   format + " reply packets do not contain the system information",
                                                   "that is needed to add or modify replies. To obtain this",
                                                   "information, you must first load a message packet from",
                                                   "the desired system."}) +
                                    "key Enter\nexpect-title Kestrune Reader - Systems Menu\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(hostRead(workDir / "SYSTEM.DAT"), system);
  EXPECT_EQ(hostRead(workDir / "REPLY.DAT"), replies);
  std::filesystem::remove(home / name);
}

// What Quit says, and the keys that answer it, when the packer fails; first
// is what comes before the packing (the replies a packet leaves out).
inline std::string failedPackingOnQuit(const std::string& packetPath, const std::string& first = "") {
  return "key Q\n" + first + promptExpects({"Compression was unsuccessful!"}) + "key Enter\n" +
         unsentOnQuit(packetPath);
}

}  // namespace kestrune::test
