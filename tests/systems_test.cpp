// SYSTEM.DAT and the system copies as written and read back byte for byte,
// the copy names packet identifiers get, and restoring a copy.
#include <gtest/gtest.h>

#include <functional>

#include "packets/systems.h"
#include "reading/message_base.h"
#include "screen/text.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using SystemsTest = MessageBaseTest;

// Sets the global record that writeSystemHeader() writes out. The ten strings all differ, so two
// fields swapped or shifted on the way to the file and back would show.
void fillRecord() {
  clearSystemRecord();
  systemRecord.packetKind = PacketSoup;
  systemRecord.compression = CompressionLha;
  systemRecord.systemFlags = SystemFlagsTmail;
  systemRecord.packetId = "KBBS";
  systemRecord.systemName = "Kestrel BBS";
  systemRecord.location = "Bergen";
  systemRecord.phone = "+47 555";
  systemRecord.sysop = "Sysop";
  systemRecord.userName = "Reader";
  systemRecord.door = "Door 2.0";
  systemRecord.software = "Soft";
  systemRecord.controlName = "CTRL";
  systemRecord.packetPath = "C:\\KBBS.QWK";
}

// The order is that of the strings in SYSTEM.DAT, because the result is also handed to
// headerImage() to build the expected bytes. A change of order here breaks that comparison.
std::vector<std::string> recordStrings() {
  const SystemRecord& r = systemRecord;
  return {r.packetId, r.systemName, r.location, r.phone, r.sysop, r.userName, r.door, r.software, r.controlName,
          r.packetPath};
}

}  // namespace

TEST_F(SystemsTest, AHeaderOfTenEmptyStringsIsEighteenBytes) {
  clearSystemRecord();
  ASSERT_TRUE(writeSystemHeader());
  // 0x12 is 18: 8 fixed bytes, which begin with this length, and one zero length byte for each of
  // the ten strings. The explicit size 8 is needed because the literal holds zero bytes and would
  // otherwise end after the first byte.
  EXPECT_EQ(read(work("SYSTEM.DAT")), std::string("\x12\0\0\0\0\0\0\0", 8) + std::string(10, '\0'));
  EXPECT_EQ(messageBase.systemSize, 18);
  for (AreaListMode mode : {AreasWithMessages, AllAreas, AreasForReplies}) {
    loadSystem(mode);
    EXPECT_EQ(areaCount(), 0) << mode;
  }
}

TEST_F(SystemsTest, TheHeaderIsWrittenInTableOrderAndLoadsBackEveryValue) {
  fillRecord();
  // Kept before the record is cleared below, so that the comparison after loading is against the
  // values that were set.
  const std::vector<std::string> strings = recordStrings();
  ASSERT_TRUE(writeSystemHeader());
  EXPECT_EQ(read(work("SYSTEM.DAT")), headerImage(PacketSoup, CompressionLha, SystemFlagsTmail, strings));
  // Without this the values set by fillRecord() would still be there and the checks would pass
  // whatever was loaded.
  clearSystemRecord();
  EXPECT_TRUE(loadSystem(AllAreas));
  EXPECT_EQ(recordStrings(), strings);
  EXPECT_EQ(systemRecord.packetKind, PacketSoup);
  EXPECT_EQ(systemRecord.compression, CompressionLha);
  // The flags stay in the image only.
  EXPECT_EQ(systemRecord.systemFlags, 0);
  // The flags are the word at byte 6 of the header. Code that needs them after a load has to read
  // them from the image, since the record's own field is 0.
  EXPECT_EQ(readWord(messageBase.systemImage, 6), SystemFlagsTmail);
}

TEST_F(SystemsTest, StringsLongerThan255BytesAreCutBeforeTheyAreWritten) {
  clearSystemRecord();
  systemRecord.systemName = std::string(300, 'n');
  // A string after the cut one shows that the fields behind it are still written whole.
  systemRecord.sysop = "after";
  ASSERT_TRUE(writeSystemHeader());
  // The cut is made in the record as well, so memory and file agree after the write.
  EXPECT_EQ(systemRecord.systemName, std::string(255, 'n'));
  EXPECT_EQ(systemRecord.sysop, "after");
  // 8 fixed bytes, 10 length bytes, 255 for the cut name and 5 for "after" make 278.
  EXPECT_EQ(readLong(messageBase.systemImage, 0), 8 + 10 + 255 + 5);
}

TEST_F(SystemsTest, WithoutSystemDatEverythingIsEmpty) {
  // The record is filled first, so that the empty strings below prove that a failed load clears it
  // and does not leave the old system in place.
  fillRecord();
  EXPECT_FALSE(loadSystem(AreasWithMessages));
  EXPECT_EQ(recordStrings(), std::vector<std::string>(10));
  EXPECT_EQ(systemRecord.packetKind, 0);
  EXPECT_EQ(messageBase.systemSize, 0);
  EXPECT_EQ(areaCount(), 0);
}

TEST_F(SystemsTest, AppendedAreasAreRecordsWithBothNamesAndTheListFollowsTheMode) {
  clearSystemRecord();
  ASSERT_TRUE(writeSystemHeader());
  ASSERT_TRUE(appendArea("General", "", 0, 0));
  ASSERT_TRUE(appendArea(kBulletinAreaName, "", kBulletinAreaNumber, 0));
  ASSERT_TRUE(appendArea("Echo", "ECHO_TAG", 26, AreaMail));
  const std::string header = headerImage(0, 0, 0, {});
  EXPECT_EQ(read(work("SYSTEM.DAT")), header + areaImage("General", 0, 0) +
                                          areaImage(kBulletinAreaName, 65535, 0) +
                                          areaImage("Echo", 26, 0, AreaMail, std::string("ECHO_TAG")));
  loadSystem(AllAreas);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"General", kBulletinAreaName, "Echo"}));
  // All three areas were appended with a count of 0, so this mode lists none of them.
  loadSystem(AreasWithMessages);
  EXPECT_EQ(areaCount(), 0);

  // Counted messages show the areas that have them, bulletins included.
  write(work("SYSTEM.DAT"), header + areaImage("General", 0, 0) + areaImage(kBulletinAreaName, 65535, 2) +
                                areaImage("Echo", 26, 1, AreaMail, std::string("ECHO_TAG")));
  // The counts are now 0, 2 and 1, which drops General from the list.
  loadSystem(AreasWithMessages);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{kBulletinAreaName, "Echo"}));
  // Here the count plays no part: General is listed with 0 messages, and the bulletins are left
  // out although they have 2.
  loadSystem(AreasForReplies);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"General", "Echo"}));
}

// With an alias, 12 of the 255 go to things other than the two texts; without one it is 11. The
// alias is served first and the name gets what is left: 255 - 12 - 3 = 240 beside TAG, nothing
// beside an alias cut to 243, and 255 - 11 = 244 with no alias.
TEST_F(SystemsTest, AreaNamesAreCutSoTheRecordLengthStaysWithinItsByte) {
  clearSystemRecord();
  ASSERT_TRUE(writeSystemHeader());
  ASSERT_TRUE(appendArea(std::string(250, 'a'), "TAG", 1, 0));
  ASSERT_TRUE(appendArea(std::string(100, 'b'), std::string(300, 't'), 2, 0));
  ASSERT_TRUE(insertArea(std::string(250, 'c'), 3, 0));
  loadSystem(AllAreas);
  AreaRecord r;
  ASSERT_TRUE(areaAt(0, r));
  EXPECT_EQ(r.recordLength, 255);
  EXPECT_EQ(r.areaName, std::string(240, 'a'));
  EXPECT_EQ(r.areaAlias, "TAG");
  ASSERT_TRUE(areaAt(1, r));
  EXPECT_EQ(r.recordLength, 255);
  EXPECT_EQ(r.areaName, "");
  EXPECT_EQ(r.areaAlias, std::string(243, 't'));
  ASSERT_TRUE(areaAt(2, r));
  EXPECT_EQ(r.recordLength, 255);
  EXPECT_EQ(r.areaName, std::string(244, 'c'));
  EXPECT_FALSE(r.hasAlias);
}

TEST_F(SystemsTest, CopyNamesStayPlainDosNamesInsideTheSystemsDirectory) {
  // The hashed ones are names the program's own files use, device names, and identifiers that are
  // empty, too long or hold characters such as a dot, colon, blank or backslash. The last literal
  // is split because B and E are hex digits and would otherwise be read as part of the escape.
  struct Case {
    std::string id;
    std::string name;  // "" for a hashed name
  } cases[] = {{"KBBS", "KBBS.DAT"},   {"kbbs", "KBBS.DAT"},   {"SOUP", "SOUP.DAT"},  {"A-B_9", "A-B_9.DAT"},
               {"12345678", "12345678.DAT"}, {"OPTIONS", ""}, {"tagline", ""},        {"Find", ""},
               {"TEMPTAG", ""},    {"ADDRESS", ""},   {"", ""},                {"123456789", ""},
               {"..", ""},         {".", ""},         {"..\\..\\X", ""},        {"C:X", ""},
               {"A.B", ""},        {"CON", ""},       {"lpt1", ""},            {"A B", ""},
               {"\x81" "BER", ""}};
  for (const Case& c : cases) {
    const std::string path = systemCopyPath(c.id);
    ASSERT_EQ(path.rfind("C:\\WORK\\SYSTEMS\\", 0), 0u) << c.id;
    const std::string name = path.substr(std::string("C:\\WORK\\SYSTEMS\\").size());
    if (!c.name.empty()) {
      EXPECT_EQ(name, c.name) << c.id;
    } else {
      // A hashed name is a tilde, seven upper-case hex digits and .DAT, 8 + 4 = 12 characters.
      EXPECT_EQ(name.size(), 12u) << c.id;
      EXPECT_EQ(name[0], '~') << c.id;
      EXPECT_EQ(name.substr(8), ".DAT") << c.id;
      // The first character outside the set has to be the dot at position 8, so the eight before
      // it are all tilde or hex digits.
      EXPECT_EQ(name.find_first_not_of("~0123456789ABCDEF"), 8u) << c.id;
    }
    // The same identifier in another case finds the same copy.
    std::string other = c.id;
    // Swaps the case of ASCII letters by adding or taking 32 and leaves other bytes, such as 0x81,
    // as they are.
    for (char& ch : other) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    EXPECT_EQ(systemCopyPath(other), path) << c.id;
  }
}

TEST_F(SystemsTest, ACopyNeverReplacesTheProgramsOwnFilesAndIsRestoredByItsIdentifier) {
  // These lie in the same directory as the copies, and the first five identifiers below spell
  // their names. A copy named plainly after its identifier would overwrite them.
  const std::vector<std::string> own = {"OPTIONS.DAT", "FIND.DAT", "TAGLINE.DAT", "TEMPTAG.DAT", "ADDRESS.DAT"};
  for (const std::string& file : own) write(systems(file), "keep " + file);
  // Saved under one spelling, restored under another.
  const std::pair<std::string, std::string> ids[] = {{"OPTIONS", "options"}, {"find", "FIND"},  {"TagLine", "tagline"},
                                                     {"TEMPTAG", "Temptag"}, {"address", "ADDRESS"}, {"..", ".."},
                                                     {"A\\B", "a\\b"},       {"", ""}};
  for (const auto& [saved, restored] : ids) {
    clearSystemRecord();
    systemRecord.packetId = saved;
    systemRecord.systemName = "system " + saved;
    ASSERT_TRUE(writeSystemHeader()) << saved;
    ASSERT_TRUE(appendArea("Area", "", 5, 0)) << saved;
    // The eight copies are all saved before the first is restored, so two identifiers sharing one
    // file would show up as a wrong name or a wrong count.
    ASSERT_TRUE(saveSystemCopy()) << saved;
  }
  for (const std::string& file : own) EXPECT_EQ(read(systems(file)), "keep " + file);
  // Only the systems directory holds copies.
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home_)) files += entry.is_regular_file();
  // 5 own files, 8 copies and SYSTEM.DAT make 14. The whole home is walked, so a copy that escaped
  // through ".." to another place in it would be missed in the systems directory but still counted
  // here with its neighbours.
  EXPECT_EQ(files, own.size() + std::size(ids) + 1);  // the copies and SYSTEM.DAT

  for (const auto& [saved, restored] : ids) {
    // With the current file gone, whatever is loaded next can only come from the copy.
    fs::remove(work("SYSTEM.DAT"));
    ASSERT_TRUE(restoreSystem(restored)) << restored;
    // The name carries the spelling used when saving, which shows that the right copy was found
    // from the other spelling.
    EXPECT_EQ(systemRecord.systemName, "system " + saved) << restored;
    loadSystem(AllAreas);
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Area"}) << restored;
  }
}

TEST_F(SystemsTest, AFileStemFindsOnlyTheSystemWhoseCopyItNames) {
  for (const std::string id : {"KBBS", "My.BBS", "OPTIONS", "A\\B"}) {
    SCOPED_TRACE(id);
    clearSystemRecord();
    systemRecord.packetId = id;
    ASSERT_TRUE(writeSystemHeader());
    ASSERT_TRUE(saveSystemCopy());
    const std::string stem = systemFileStem(id);
    // The stem is the copy's own name, a DOS base name.
    EXPECT_EQ("C:\\WORK\\SYSTEMS\\" + stem + ".DAT", systemCopyPath(id));
    EXPECT_EQ(stem.find_first_of(".\\:"), std::string::npos);
    // The identifier comes back in its own spelling, My.BBS for instance, even where the stem is a
    // hash from which it could not be derived.
    EXPECT_EQ(systemOfFileStem(stem), id);
  }
  EXPECT_EQ(systemFileStem("KBBS"), "KBBS");
  EXPECT_EQ(systemOfFileStem("kbbs"), "KBBS");
  // An empty identifier has no stem, although systemCopyPath() does give it a hashed file name.
  EXPECT_EQ(systemFileStem(""), "");
  // No copy, a name that is no DOS name, and a copy filed under a name that
  // is not its identifier's.
  EXPECT_EQ(systemOfFileStem("NOBODY"), "");
  // KBBS.DAT exists at this point, so the empty answer comes from the path in front of the name
  // and not from a missing copy.
  EXPECT_EQ(systemOfFileStem("..\\KBBS"), "");
  EXPECT_EQ(systemOfFileStem(""), "");
  write(systems("OTHER.DAT"), headerImage(1, 0, 0, {"KBBS"}));
  // OTHER.DAT says it belongs to KBBS, whose copy is named KBBS.DAT. The stem does not match the
  // identifier's own, so no system is returned.
  EXPECT_EQ(systemOfFileStem("OTHER"), "");
}

TEST_F(SystemsTest, AReplyPacketCarriesTheIdentifierWhenItIsADosName) {
  // OPTIONS, find and CON are true here although their copies get hashed names: a reply packet
  // does not lie among the program's own files. The last identifier needs its explicit length 3,
  // because it holds a zero byte.
  struct Case {
    std::string id;
    bool itself;  // the stem is the upper-cased identifier; else the copy's name
  } cases[] = {
      {"KBBS", true},      {"find", true},        {"OPTIONS", true},     {"CON", true},  {"LPT1", true},
      {"B&B!#$", true},    {"~X", true},          {"MY.BBS", false},     {"A\\B", false}, {"C:X", false},
      {"..", false},       {"A*B", false},        {"A?", false},         {"A B", false}, {"NINECHARS", false},
      {"A/B", false},      {std::string("A\tB"), false}, {std::string("A\0B", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    clearSystemRecord();
    systemRecord.packetId = c.id;
    ASSERT_TRUE(writeSystemHeader());
    // The copies of earlier cases stay in place, so each identifier is looked up among a growing
    // number of others.
    ASSERT_TRUE(saveSystemCopy());
    const std::string stem = replyPacketStem(c.id);
    EXPECT_EQ(stem, c.itself ? upperText(c.id) : systemFileStem(c.id));
    // For OPTIONS the stem is the identifier while the copy has a hashed name, so the lookup
    // cannot rely on a copy file called after the stem. The answer keeps the saved spelling: FIND
    // gives find.
    EXPECT_EQ(systemOfReplyStem(stem), c.id);
    // The name of the copy still finds it.
    EXPECT_EQ(systemOfReplyStem(systemFileStem(c.id)), c.id);
  }
  EXPECT_EQ(replyPacketStem(""), "");
  EXPECT_EQ(systemOfReplyStem("NOBODY"), "");
}

TEST_F(SystemsTest, IdentifiersWhoseHashesMeetTakeTheNextSlot) {
  // Another identifier's copy already lies where this one's hash points.
  const std::string path = systemCopyPath("OPTIONS");
  write(fs::path(home_ / "WORK" / "SYSTEMS" / path.substr(16)), headerImage(0, 0, 0, {"SOMEONE"}));
  const std::string next = systemCopyPath("OPTIONS");
  EXPECT_NE(next, path);
  // Dropping 5 characters removes .DAT and the last hex digit, so the next slot may differ from
  // the first in that digit alone.
  EXPECT_EQ(next.substr(0, next.size() - 5), path.substr(0, path.size() - 5));
  write(fs::path(home_ / "WORK" / "SYSTEMS" / next.substr(16)), headerImage(0, 0, 0, {"options"}));
  // The search passes over SOMEONE's copy and stops at the one whose identifier matches without
  // regard to case.
  EXPECT_EQ(systemCopyPath("Options"), next);
}

TEST_F(SystemsTest, SavingACopyIsByteForByteAndRestoringClearsEveryCountAndNothingElse) {
  // The four areas cover an alias, no alias and an empty alias, and counts that are small, large,
  // negative and spread over all four bytes. Clearing just a part of a count, or at a wrong place,
  // would leave bytes that differ.
  const std::string header = headerImage(1, 0, 8, {"KBBS", "Kestrel"});
  const std::string areas = areaImage("A", 1, 7, 0, std::string("AA")) + areaImage("B", 2, 99999, AreaMail, std::nullopt) +
                            areaImage(kBulletinAreaName, 65535, -3) + areaImage("D", 4, 0x01020304, 0, std::string(""));
  write(work("SYSTEM.DAT"), header + areas);
  loadSystem(AreasWithMessages);
  ASSERT_TRUE(saveSystemCopy());
  // Loaded with the mode that lists areas with messages, the copy still has to hold the complete
  // file.
  EXPECT_EQ(read(systems("KBBS.DAT")), header + areas);

  fs::remove(work("SYSTEM.DAT"));
  ASSERT_TRUE(restoreSystem("kbbs"));
  const std::string zeroed = areaImage("A", 1, 0, 0, std::string("AA")) + areaImage("B", 2, 0, AreaMail, std::nullopt) +
                             areaImage(kBulletinAreaName, 65535, 0) + areaImage("D", 4, 0, 0, std::string(""));
  EXPECT_EQ(read(work("SYSTEM.DAT")), header + zeroed);
  // The counts are cleared in SYSTEM.DAT and not in the copy, which keeps the ones it was saved
  // with.
  EXPECT_EQ(read(systems("KBBS.DAT")), header + areas);
  EXPECT_EQ(systemRecord.systemName, "Kestrel");
  EXPECT_EQ(areaCount(), 0);  // no messages are loaded with a restored system
}

TEST_F(SystemsTest, RestoringAnUnknownSystemOnlyLoadsWhatIsThere) {
  write(work("SYSTEM.DAT"), headerImage(0, 0, 0, {"HERE"}));
  // True, although there is no such copy: the SYSTEM.DAT already in place is loaded instead. A
  // caller cannot take the result as proof that the system asked for was found, and has to look at
  // packetId.
  EXPECT_TRUE(restoreSystem("ELSEWHERE"));
  EXPECT_EQ(systemRecord.packetId, "HERE");
  EXPECT_FALSE(fs::exists(systems("ELSEWHERE.DAT")));
}

TEST_F(SystemsTest, RestoringADamagedCopyClearsTheSoundRecordsAndKeepsTheRestAsItIs) {
  const std::string header = headerImage(0, 0, 0, {"DMG"});
  // The first byte is a record length of 0, at which a walk over the records could not move on.
  // The explicit size 11 keeps that leading zero from ending the string.
  const std::string tail = std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 11);
  // In the first two cases the sound record A goes from count 5 to 0 and the bytes from the damage
  // on stay. In the third the header claims 900 bytes, more than the file has, so no record can be
  // found and even A keeps its 5.
  struct Case {
    const char* what;
    std::string copy, restored;
  } cases[] = {
      {"recordLength 0", header + areaImage("A", 1, 5) + tail, header + areaImage("A", 1, 0) + tail},
      {"past the end", header + areaImage("A", 1, 5) + areaImage("B", 2, 6).substr(0, 12),
       header + areaImage("A", 1, 0) + areaImage("B", 2, 6).substr(0, 12)},
      {"headerLength outside", le32(900) + header.substr(4) + areaImage("A", 1, 5),
       le32(900) + header.substr(4) + areaImage("A", 1, 5)},
  };
  for (const Case& c : cases) {
    write(systems("DMG.DAT"), c.copy);
    // Damage does not make the restore fail: what can be used is restored, and the result is still
    // true.
    ASSERT_TRUE(restoreSystem("DMG")) << c.what;
    EXPECT_EQ(read(work("SYSTEM.DAT")), c.restored) << c.what;
  }
}

TEST_F(SystemsTest, ARewriteThatCannotReplaceSystemDatSaysSoAndLeavesTheOldFileWhole) {
  // The areas are out of order and b has a message counted, so sorting, inserting or restoring
  // would each have something to change in the file.
  const std::string old = headerImage(0, 0, 0, {"OLD"}) + areaImage("b", 2, 1) + areaImage("a", 1, 0);
  write(systems("OLD.DAT"), old);
  struct Case {
    const char* what;
    std::function<bool()> rewrite;
  } cases[] = {
      {"writeSystemHeader", [] { return writeSystemHeader(); }},
      {"sortAreas", [] { return sortAreas(); }},
      {"insertArea", [] { return insertArea("c", 3, 0); }},
      {"restoreSystem", [] { return restoreSystem("OLD"); }},
      {"writeSystemImage", [] { return writeSystemImage(); }},
  };
  for (const Case& c : cases) {
    // Written and loaded anew for each case, so that what an earlier rewrite did to the image in
    // memory does not reach the next one.
    write(work("SYSTEM.DAT"), old);
    loadSystem(AllAreas);
    fs::permissions(work("SYSTEM.DAT"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(c.rewrite()) << c.what;
    // The old bytes must be complete: a rewrite that emptied the file before finding out that it
    // cannot write would fail here.
    EXPECT_EQ(read(work("SYSTEM.DAT")), old) << c.what;
    // Gives the write permission back, which the next round needs to put the old file in place
    // again.
    fs::permissions(work("SYSTEM.DAT"), fs::perms::owner_all);
  }
}
