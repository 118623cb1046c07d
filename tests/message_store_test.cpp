// Storing messages into area files: the record layout byte for byte, the file
// names, the counts in the system image and the image written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "packets/qwk/messages_dat.h"
#include "packets/systems.h"
#include "reading/message_base.h"
#include "reading/message_notes.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using MessageStoreTest = MessageBaseTest;

// A system of the given areas, as an importer builds it, the list of all.
void importAreas(const std::vector<std::pair<std::string, std::int32_t>>& areas) {
  clearSystemRecord();
  systemRecord.packetId = "TEST";
  ASSERT_TRUE(writeSystemHeader());
  for (const auto& [name, number] : areas) ASSERT_TRUE(appendArea(name, "", number, 0));
  ASSERT_TRUE(sortAreas());
}

void store(std::int32_t number, const MessageHeader& header, AppendStoredText appendText = appendQwkText) {
  std::int32_t position = -1;
  std::string name;
  findAreaByNumber(number, position, name);
  messageBase.currentArea = position;
  ASSERT_TRUE(storeMessage(header, number, appendText));
}

}  // namespace

TEST(AreaFiles, AreNamedByTheHexadecimalAreaNumber) {
  struct Case {
    std::int32_t number;
    const char* name;
  } cases[] = {{0, "0.DAT"}, {26, "1A.DAT"}, {65535, "FFFF.DAT"}, {10, "A.DAT"}, {4096, "1000.DAT"}, {-1, "FFFFFFFF.DAT"}};
  for (const Case& c : cases) EXPECT_EQ(areaFileName(c.number), c.name) << c.number;
}

TEST_F(MessageStoreTest, AnEmptyMessageIsAThirteenByteRecord) {
  importAreas({{"Main", 0}});
  store(0, MessageHeader{});
  ASSERT_TRUE(writeSystemImage());
  EXPECT_EQ(read(work("0.DAT")), std::string("\x0D\0\0\0\0\0\0\0\0\0\0\0\0", 13));
}

TEST_F(MessageStoreTest, RecordsAreAppendedInTheLayoutOfTheAreaFileAndCountedInTheirArea) {
  importAreas({{"Zeta", 26}, {"Alpha", 0}, {kBulletinAreaName, kBulletinAreaNumber}});
  MessageHeader first;
  first.status = StatusPrivate;
  first.date = (2024 - 1980) * 512 + 6 * 32 + 15;
  first.time = 10 * 64 + 20;
  first.toName = "All";
  first.fromName = "Me";
  first.subject = "Hello";
  first.text = "line 1\xE3line 2\xE3";
  store(26, first);
  MessageHeader second;
  second.subject = std::string(300, 's');
  second.text = "x";
  store(26, second);
  store(kBulletinAreaNumber, first);
  ASSERT_TRUE(writeSystemImage());

  EXPECT_EQ(read(work("1A.DAT")),
            messageImage("All", "Me", "Hello", "line 1\rline 2\r", StatusPrivate, first.date, first.time) +
                messageImage("", "", std::string(255, 's'), "x"));
  EXPECT_EQ(read(work("FFFF.DAT")),
            messageImage("All", "Me", "Hello", "line 1\rline 2\r", StatusPrivate, first.date, first.time));
  EXPECT_FALSE(fs::exists(work("0.DAT")));
  // Sorted by name, the bulletins first; counts written back with the image.
  EXPECT_EQ(read(work("SYSTEM.DAT")), headerImage(0, 0, 0, {"TEST"}) + areaImage(kBulletinAreaName, 65535, 1) +
                                          areaImage("Alpha", 0, 0) + areaImage("Zeta", 26, 2));
  loadSystem(AreasWithMessages);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{kBulletinAreaName, "Zeta"}));
}

TEST_F(MessageStoreTest, TextAsGivenKeepsEveryByteAndQwkTextEndsItsLinesInCr) {
  importAreas({{"Main", 0}});
  MessageHeader message;
  message.text = "line 1\xE3line 2\r\xE3";
  store(0, message, appendTextAsGiven);
  store(0, message, appendQwkText);
  ASSERT_TRUE(writeSystemImage());
  EXPECT_EQ(read(work("0.DAT")), messageImage("", "", "", "line 1\xE3line 2\r\xE3") +
                                     messageImage("", "", "", "line 1\rline 2\r\r"));
}

TEST_F(MessageStoreTest, StoringIntoAnAreaFileThatCannotBeWrittenIsSaid) {
  importAreas({{"Main", 0}});
  // A directory where the area file would be.
  fs::create_directories(work("0.DAT"));
  messageBase.currentArea = 0;
  messageBase.header = MessageHeader{};
  EXPECT_FALSE(storeMessage(MessageHeader{}, 0, appendTextAsGiven));
  EXPECT_FALSE(writeSystemImage());
  // The count of the message that was not stored stays 0.
  EXPECT_EQ(read(work("SYSTEM.DAT")), headerImage(0, 0, 0, {"TEST"}) + areaImage("Main", 0, 0));
}

// Records of every size, small and past the store's 64 KB pieces, two areas
// taking turns: each area file holds its records whole and in order.
TEST_F(MessageStoreTest, RecordsOfAnySizeReachTheirFilesWholeAndInOrder) {
  importAreas({{"One", 1}, {"Two", 2}});
  const std::size_t sizes[] = {100, 70000, 3, 200000, 65536 - 13, 1, 140000, 65536, 9};
  std::string expected[3];
  for (std::size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    MessageHeader m;
    m.subject = "Message " + std::to_string(i);
    m.text = std::string(sizes[i], static_cast<char>('a' + i));
    const std::int32_t area = 1 + static_cast<std::int32_t>(i % 2);
    store(area, m);
    expected[area] += messageImage("", "", m.subject, m.text);
  }
  ASSERT_TRUE(writeSystemImage());
  EXPECT_EQ(read(work("1.DAT")), expected[1]);
  EXPECT_EQ(read(work("2.DAT")), expected[2]);
}

// The notes of every area share one file; the first message of each area
// starts at the same offset, and each gets its own note back.
TEST_F(MessageStoreTest, TheNotesOfEveryAreaShareOneFileAndEachMessageFindsItsOwn) {
  importAreas({{"Zeta", 26}, {"Alpha", 0}, {"Plain", 7}});
  MessageHeader m;
  m.text = "x";
  m.number = 101;
  store(26, m);
  m.number = 0;
  m.charset = "UTF-8";
  store(26, m);
  m.number = 202;
  m.charset.clear();
  store(0, m);
  m.number = 0;
  store(7, m);  // nothing to note
  ASSERT_TRUE(writeSystemImage());
  const std::string record = messageImage("", "", "", "x");
  const auto offset = static_cast<std::int32_t>(record.size());
  struct Case {
    std::int32_t area, offset;
    bool found;
    std::int32_t number;
    const char* charset;
  } cases[] = {{26, 0, true, 101, ""}, {26, offset, true, 0, "UTF-8"}, {0, 0, true, 202, ""}, {7, 0, false, 0, ""},
               {0, offset, false, 0, ""}};
  for (const Case& c : cases) {
    MessageNote note;
    EXPECT_EQ(messageNoteAt(c.area, c.offset, note), c.found) << c.area << " " << c.offset;
    EXPECT_EQ(note.number, c.number) << c.area << " " << c.offset;
    EXPECT_EQ(note.charset, c.charset) << c.area << " " << c.offset;
  }
  const std::vector<std::string> files = {"0.DAT", "1A.DAT", "7.DAT", "MESSAGES.NTS", "SYSTEM.DAT"};
  std::vector<std::string> present;
  for (const auto& entry : fs::directory_iterator(work(""))) {
    if (entry.is_regular_file()) present.push_back(entry.path().filename().string());
  }
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, files);
}
