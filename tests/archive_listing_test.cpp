// Telling packets apart: the compression from the first bytes, the entry
// names of archives made by the real zip and jlha (and of damaged ones made
// here), the kind flags and the dispatch table.
#include "packets/archive_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "packets/packet_loading.h"
#include "packets/systems.h"
#include "tests/reader_home.h"
#include "tests/reader_run.h"

namespace fs = std::filesystem;
using namespace kestrune;
using kestrune::test::hostRead;
using kestrune::test::hostWrite;

namespace {

using Names = std::vector<std::string>;

// Any compression other than the two tested leaves the names empty, so a caller passing
// CompressionNone gets an empty list and no error.
Names listBytes(const std::string& bytes, int compression) {
  const ArchiveReader reader = readerOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  Names names;
  if (compression == CompressionZip) listZipArchive(reader, names);
  if (compression == CompressionLha) listLhaArchive(reader, names);
  return names;
}

// The signature buffer starts as zeros and takes at most kSignatureBytes bytes. The true length
// goes along separately, so a short input is judged by its real size and not by the zeros that
// fill up the buffer.
int compressionOfBytes(const std::string& bytes) {
  std::uint8_t first[kSignatureBytes] = {};
  for (std::size_t i = 0; i < bytes.size() && i < kSignatureBytes; ++i) first[i] = static_cast<std::uint8_t>(bytes[i]);
  return compressionOf(first, static_cast<std::int64_t>(bytes.size()));
}

// Files made in a directory of the test's own, then archived there by a
// shell command; the archive's bytes.
std::string archiveOf(const fs::path& dir, const Names& files, const std::string& command) {
  // Callers may pass the same directory again. An out.arc left from the last command has to go
  // first, because zip adds to an archive that already exists and the old entries would show up in
  // the list.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& name : files) hostWrite(dir / name, "contents of " + name + "\r\n");
  // The parentheses keep the silencing apart from the command's own redirection. Without them a
  // command ending in "cat > out.arc" would be followed by a second redirection of the same
  // output, and out.arc would stay empty.
  const std::string line = "cd '" + dir.string() + "' && (" + command + ") >/dev/null 2>&1";
  // This is EXPECT and not ASSERT because an ASSERT cannot return from a function that gives back
  // a value. For a piped command the status is that of its last part.
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  return hostRead(dir / "out.arc");
}

// Puts one space between names and none at either end, so the result serves both as shell
// arguments and as the label of a failed case.
std::string join(const Names& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}

// With 150 bulletins this gives 152 names, BLT-0.1 to BLT-0.150 and then the two packet files.
// CONTROL.DAT comes last, so a listing that stops early misses it.
Names manyBulletinsThenControl(int bulletins) {
  Names names;
  for (int i = 1; i <= bulletins; ++i) names.push_back("BLT-0." + std::to_string(i));
  names.push_back("MESSAGES.DAT");
  names.push_back("CONTROL.DAT");
  return names;
}

}  // namespace

// The length matters as well as the signature: the ZIP mark with 7 more bytes (11 in all) counts,
// with 6 more it does not. For LHA the method name starts at the third byte, and both "LZ4" and
// "lz5" pass while "lx5" does not.
TEST(ArchiveListing, CompressionComesFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    int compression;
  } cases[] = {
      {std::string("PK\x03\x04", 4) + std::string(7, 'x'), CompressionZip},
      {std::string("PK\x03\x04", 4) + std::string(6, 'x'), CompressionNone},  // 10 bytes: too short
      {"!\xe0-lh5-" + std::string(10, '\0'), CompressionLha},
      {"!\xe0-LZ4-" + std::string(10, '\0'), CompressionLha},
      {"!\xe0-lz5-" + std::string(10, '\0'), CompressionLha},
      {"!\xe0-lx5-" + std::string(10, '\0'), CompressionNone},
      {std::string("PK\x05\x06", 4) + std::string(18, '\0'), CompressionNone},  // an empty ZIP has no entry
      {"Kestrune BBS\r\nSomewhere\r\n", CompressionNone},
      {"", CompressionNone},
  };
  for (const Case& c : cases) EXPECT_EQ(compressionOfBytes(c.bytes), c.compression) << c.bytes;
}

// Each case packs real files, then checks the detected compression and the listed names. The
// lower-case control.txt is there to show that names come back in upper case.
TEST(ArchiveListing, RealArchivesListEveryEntryInOrder) {
  const fs::path dir = test::freshTestDirectory("kestrune-listing");
  const Names qwk = {"CONTROL.DAT", "MESSAGES.DAT", "DOOR.ID", "control.txt"};
  const Names many = manyBulletinsThenControl(150);
  struct Case {
    const char* what;
    Names files;
    std::string command;
    int compression;
  } cases[] = {
      {"zip", qwk, "zip -q out.arc CONTROL.DAT MESSAGES.DAT DOOR.ID control.txt", CompressionZip},
      // Streamed: the local headers carry no sizes, only the central directory knows.
      {"zip to a pipe", qwk, "zip -q -fz- - CONTROL.DAT MESSAGES.DAT DOOR.ID control.txt | cat > out.arc",
       CompressionZip},
      {"zip of 152", many, "zip -q out.arc " + join(many), CompressionZip},
      {"jlha level 0", qwk, "jlha a0q out.arc CONTROL.DAT MESSAGES.DAT DOOR.ID control.txt", CompressionLha},
      {"jlha level 1", qwk, "jlha a1q out.arc CONTROL.DAT MESSAGES.DAT DOOR.ID control.txt", CompressionLha},
      {"jlha level 2", qwk, "jlha a2q out.arc CONTROL.DAT MESSAGES.DAT DOOR.ID control.txt", CompressionLha},
      {"jlha of 152", many, "jlha aq out.arc " + join(many), CompressionLha},
  };
  for (const Case& c : cases) {
    const std::string bytes = archiveOf(dir / "work", c.files, c.command);
    EXPECT_EQ(compressionOfBytes(bytes), c.compression) << c.what;
    Names want;
    // The name is taken by value, so raising its case leaves the case's own file list as it was.
    for (std::string name : c.files) {
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF, which a plain char can hold.
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      want.push_back(name);
    }
    EXPECT_EQ(listBytes(bytes, c.compression), want) << c.what;
  }
  fs::remove_all(dir);
}

TEST(ArchiveListing, LhaEndsAtTheZeroByteAndKeepsLongNames) {
  // A level-0 header: size, checksum, method, sizes, time, attribute, level,
  // name, CRC; then the data.
  auto level0 = [](const std::string& name, const std::string& data) {
    // The string starts at the method name. The two bytes before it, size and checksum, are put in
    // front at the end, once the length is known.
    std::string h = "-lh0-";
    // Packed size, original size and time, each as four bytes with the lowest first. The method
    // -lh0- stores data unpacked, so both sizes are the same.
    for (std::uint32_t v : {static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(data.size()), 0u}) {
      for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    h += '\x20';
    h += '\0';
    h += static_cast<char>(name.size());
    h += name;
    h += std::string(2, '\0');
    // The size byte counts what follows the first two bytes: for "control.dat" that is 5 + 12 + 3
    // + 11 + 2 = 33. The checksum is written as zero and not worked out. Adding the character '\0'
    // appends a real byte, where the literal "\0" would append nothing.
    return std::string(1, static_cast<char>(h.size())) + '\0' + h + data;
  };
  const std::string longName = "A_VERY_LONG_BULLETIN_NAME.TXT";  // more than 19 characters
  // The single zero byte stands where the next header's size would be. AFTER.END behind it is a
  // well-formed entry, so its absence from the list shows that the walk stopped at the zero.
  const std::string archive = level0("control.dat", "x") + level0(longName, "yy") + std::string(1, '\0') +
                              level0("AFTER.END", "z");
  EXPECT_EQ(listBytes(archive, CompressionLha), (Names{"CONTROL.DAT", longName}));
}

// Each proper prefix of both archives is listed, from zero bytes to one byte short of the whole. A
// cut may lose names from the end, but must never change one, skip one or invent one.
TEST(ArchiveListing, EveryCutOfAnArchiveListsOnlyWhatItHolds) {
  const fs::path dir = test::freshTestDirectory("kestrune-cuts");
  const Names qwk = {"CONTROL.DAT", "MESSAGES.DAT", "DOOR.ID"};
  const std::string zip = archiveOf(dir / "z", qwk, "zip -q out.arc CONTROL.DAT MESSAGES.DAT DOOR.ID");
  const std::string lha = archiveOf(dir / "l", qwk, "jlha aq out.arc CONTROL.DAT MESSAGES.DAT DOOR.ID");
  for (const auto& [bytes, compression] : {std::pair{zip, CompressionZip}, std::pair{lha, CompressionLha}}) {
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      const Names names = listBytes(bytes.substr(0, cut), compression);
      // This has to be fatal, since the loop below uses the same index into qwk and would run past
      // its end.
      ASSERT_LE(names.size(), qwk.size()) << cut;
      for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], qwk[i]) << cut;
    }
  }
  fs::remove_all(dir);
}

// The order of the tests shows where a name fits more than one: SUMMARY.MSG counts as a message
// file and SUMMARY.DAT as a data file, while SUMMARY.TXT falls through to the looser summary test.
// XCONTROL.DAT is plain data because CONTROL.DAT has to match as the whole name.
TEST(ArchiveListing, KindFlagsTakeTheFirstTestEachNamePasses) {
  struct Case {
    const char* name;
    int flag;
  } cases[] = {
      {"CONTROL.DAT", KindControlDat}, {"MESSAGES.DAT", KindMessagesDat}, {"AREAS", KindAreas},
      {"REPLIES", KindReplies},        {"0000001.MSG", KindMsg},          {"SUMMARY", KindSummary},
      {"MYBBS.INF", KindInf},          {"MYBBS.FTI", KindFti},            {"NEWFILES.DAT", KindDat},
      {"MYBBS.MIX", KindMix},          {"MYBBS.UPL", KindUpl},            {"MYBBS.UPI", KindUpi},
      {"0000001.IDX", KindIdx},        {"DOOR.ID", 0},                    {"SUMMARY.MSG", KindMsg},
      {"XCONTROL.DAT", KindDat},       {"AREAS.BAK", 0},                  {"SUMMARY.TXT", KindSummaryName},
      {"SUMMARY.DAT", KindDat},
  };
  for (const Case& c : cases) EXPECT_EQ(kindFlagOf(c.name), c.flag) << c.name;
  // The plain numbers pin the flag values themselves, which a sum of the named constants would
  // not. The three names give 259.
  EXPECT_EQ(kindFlagsOf({"CONTROL.DAT", "MESSAGES.DAT", "NEWFILES.DAT"}), 1 | 2 | 256);
}

TEST(ArchiveListing, TheDispatchTableTakesTheFirstRowThatMatches) {
  struct Case {
    Names entries;
    PacketType type;
  } cases[] = {
      {{"CONTROL.DAT", "MESSAGES.DAT", "NEWFILES.DAT"}, PacketQwkMessages},
      {{"CONTROL.DAT", "MESSAGES.DAT", "SUMMARY"}, PacketSummaryFile},  // the summary test comes first
      {{"SUMMARY", "AREAS"}, PacketSummaryFile},
      {{"AREAS", "0000001.MSG"}, PacketSoupMessages},
      {{"AREAS", "0000001.IDX"}, PacketSoupMessages},
      {{"REPLIES", "0000001.MSG"}, PacketSoupReplies},
      {{"MYBBS.INF", "MYBBS.FTI", "MYBBS.MIX", "MYBBS.DAT"}, PacketBluewaveMessages},
      {{"MYBBS.INF", "MYBBS.FTI", "MYBBS.MIX"}, PacketUnknown},
      {{"MYBBS.MSG"}, PacketQwkReplies},
      // An upload index is only in Bluewave reply packets, whatever the
      // texts are named.
      {{"BWHELD.UPL", "00000.MSG", "00001.MSG"}, PacketBluewaveReplies},
      {{"00000.MSG", "MYBBS.UPI"}, PacketBluewaveReplies},
      // A name holding SUMMARY is a summary file only when nothing else is.
      {{"CONTROL.DAT", "MESSAGES.DAT", "SUMMARY.TXT"}, PacketQwkMessages},
      {{"MYBBS.INF", "MYBBS.FTI", "MYBBS.MIX", "MYBBS.DAT", "SUMMARY.TXT"}, PacketBluewaveMessages},
      {{"SUMMARY.TXT"}, PacketSummaryFile},
      {{"SUMMARY.TXT", "README"}, PacketSummaryFile},
      {{"MYBBS.UPL"}, PacketBluewaveReplies},
      {{"MYBBS.UPI", "X.TXT"}, PacketBluewaveReplies},
      {{"CONTROL.DAT"}, PacketUnknown},
      {{"AREAS"}, PacketUnknown},
      {{}, PacketUnknown},
  };
  // Names go through both steps, first to the combined flags and then to the table, so a wrong
  // flag can fail here too.
  for (const Case& c : cases) EXPECT_EQ(packetTypeOf(kindFlagsOf(c.entries)), c.type) << join(c.entries);
}

TEST(ArchiveListing, AnUncompressedDirectoryIsSoupByItsFiles) {
  test::PacketSandbox box;
  fs::create_directories(box.c / "A");
  fs::create_directories(box.c / "B");
  fs::create_directories(box.c / "N");
  hostWrite(box.c / "A" / "0000001.MSG", "m");
  hostWrite(box.c / "A" / "README", "r");
  hostWrite(box.c / "B" / "AREAS", "0000001\tnews\tun\n");
  hostWrite(box.c / "B" / "0000001.IDX", "i");
  hostWrite(box.c / "N" / "AREAS", "a");
  // Directory A has no AREAS file, yet a README beside a .MSG file is enough. In B an .IDX file
  // does the same for a lower-case "areas", but asking about the .IDX itself gives 0, and so does
  // AREAS in N with no message file beside it.
  EXPECT_EQ(uncompressedKindFlags("C:\\A\\", "README"), KindAreas | KindMsg);
  EXPECT_EQ(uncompressedKindFlags("C:\\B\\", "areas"), KindAreas | KindMsg);
  EXPECT_EQ(uncompressedKindFlags("C:\\B\\", "0000001.IDX"), 0);
  EXPECT_EQ(uncompressedKindFlags("C:\\N\\", "AREAS"), 0);
}

TEST(ArchiveListing, ALocalHeaderWhoseSizesWrapRoundEndsTheWalk) {
  // No central directory: the local headers are walked. 30 + 1 + 0 +
  // 0xFFFFFFE1 is 2^32, a step of 0 in 32 bits.
  std::string zip("PK\x03\x04", 4);
  // These 14 bytes fill the header from offset 4 to 18, where the compressed size begins. The
  // original size follows at 22 and the two lengths at 26 and 28.
  zip += std::string(14, '\0');
  zip += std::string("\xE1\xFF\xFF\xFF", 4);  // compressed size
  zip += std::string(4, '\0');
  zip += std::string("\x01\x00\x00\x00", 4);  // name length 1, no extra field
  zip += "A";
  zip += std::string(40, 'x');
  // A walk taking the wrapped step would stand still and read the same header again and again. The
  // right answer is one A and then an end.
  EXPECT_EQ(listBytes(zip, CompressionZip), (Names{"A"}));
}
