// The address book through the real program: entries added from the
// viewer's From and To rows, added, edited and deleted on the Address Book
// screen, chosen for a new reply; ADDRESS.DAT checked byte for byte after
// each, damaged files as they load, and windows closed at every question.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/hostcalls.h"
#include "replies/address_book.h"
#include "tests/reader_home.h"
#include "tests/reply_file.h"

using namespace kestrune::test;

namespace {

// Most of these tests write an ADDRESS.DAT image, drive the reader with a script of keys, clicks
// and screen checks, and then compare the stored file with a second image built from the entries
// expected. The small string builders here produce both halves: record and image give file bytes,
// while expectRow, expectRows, expectFields and answer give script lines. AddressBookRun starts
// the reader as a program on a home directory made afresh for the test. AddressBookFaults calls
// the address book's functions in the test's own process instead, where the host's read and write
// calls can be swapped for failing ones and must be put back afterwards.
struct Entry {
  std::string name, address;
};

std::string record(const Entry& e) {
  return le16(static_cast<std::uint16_t>(6 + e.name.size() + e.address.size())) + le16(0) + counted(e.name) +
         counted(e.address);
}

// The file is its records end to end, with no header and no terminator, so an empty list gives an
// empty image.
std::string image(const std::vector<Entry>& entries) {
  std::string bytes;
  for (const Entry& e : entries) bytes += record(e);
  return bytes;
}

// Already in the order the book keeps. A test that stores this and adds nothing can therefore
// expect the same bytes back.
const std::vector<Entry> kAliceAndCarol = {{"Alice", "alice@x.org"}, {"Carol", "carol@y.org"}};

// List row r of the book, selected or not.
std::string expectRow(int r, const std::string& name, bool selected) {
  // Row 0 is drawn at y = 45 and row 1 at y = 61, which is why the tests click at y = 50 and y =
  // 66 to hit them.
  return "expect 132 " + std::to_string(45 + 16 * r) + (selected ? " Block2Inverse " : " Block1 ") + cells(name, 47) +
         "\n";
}

// Rows of the book as shown, from the top, and the selected one.
std::string expectRows(const std::vector<std::string>& names, int selected) {
  // A selected of -1 matches no row, so all the rows are expected unselected; the tests of a book
  // without entries use that. An empty name at the end of the list checks that the row below the
  // last entry is blank.
  std::string script;
  for (std::size_t r = 0; r < names.size(); ++r) script += expectRow(static_cast<int>(r), names[r], static_cast<int>(r) == selected);
  return script;
}

// The two fields of "Add New Address" or "Edit Address" as they open.
std::string expectFields(const std::string& name, const std::string& address) {
  // An empty argument adds no check: it does not prove that the field is blank. Text is compared
  // over its own length alone, so the start of a longer field passes too.
  std::string script;
  if (!name.empty()) script += "expect 154 200 Block1 " + cells(name, name.size()) + "\n";
  if (!address.empty()) script += "expect 154 220 Block1 " + cells(address, address.size()) + "\n";
  return script;
}

// The r key reaches the Reply Menu from another main screen and does nothing harmful on the Reply
// Menu itself, so this can follow the viewer or an earlier kLeaveBook.
const std::string kOpenBook = "key r\nclick 480 375\nexpect-title Kestrune Reader - Address Book\n";
const std::string kLeaveBook = "click 470 405\nexpect-title Kestrune Reader - Reply Menu\n";

// Types a name and an address into the open box and answers OK with Enter
// in the last field; Escape first empties a field that opened filled.
std::string answer(const std::string& name, const std::string& address) {
  // The first Enter moves from the name to the address, the second one answers OK. An empty
  // argument leaves its type line out, and the field stays as Escape left it.
  return "key Escape\n" + (name.empty() ? "" : "type " + name + "\n") + "key Enter\nkey Escape\n" +
         (address.empty() ? "" : "type " + address + "\n") + "key Enter\n";
}

class AddressBookRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message image takes the addressee first and the author second. The author carries a name
    // and an address in "<>", the addressee a bare name, so one message covers both ways the
    // viewer fills the box.
    home_ = homeWith({{"General", 0, 0,
                       {messageImage("Joe User", "Bob Smith <bob@smith.org>", "Meeting", "See you there?\r")}}});
    environment_.set("KESTRUNE_CLOCK", "03/24/1999 14:05:00");
  }
  // The home lies inside a directory of its own, and it is that parent which has to go; removing
  // home_ alone would leave it behind.
  void TearDown() override { fs::remove_all(home_.parent_path()); }

  fs::path addressFile() const { return home_ / "WORK" / "SYSTEMS" / "ADDRESS.DAT"; }
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // a program run starts. Opening it also cuts off whatever an earlier case left in the file.
  void store(const std::string& bytes) const { std::ofstream(addressFile(), std::ios::binary) << bytes; }
  std::string stored() const { return readHostFile(addressFile()); }
  // The closing q quits the reader, so a script given here must end on a screen that takes the
  // menu keys. One that closes the window itself has to call runReader directly.
  ReaderRun run(const std::string& script) { return runReader(home_, "", script + "key q\n"); }

  fs::path home_;
  EnvironmentOverride environment_;
};

}  // namespace

// Of the four boxes opened from the viewer two are stored. The book then has four entries in
// sorted order, with the empty name ahead of Alice and Bob Smith between Alice and Carol.
TEST_F(AddressBookRun, TheViewersFromAndToRowsAddToTheStoredBook) {
  store(image(kAliceAndCarol));
  const ReaderRun result = run(
      "key m\nexpect-title Kestrune Reader - Message Viewer\n"
      // The author: the name before "<" and the whole author as the address.
      "click 100 30\nexpect 260 170 Shadow1 Add New Address\n" +
      expectFields("Bob Smith", "Bob Smith <bob@smith.org>") +
      "key Enter\nkey Enter\nexpect-title Kestrune Reader - Message Viewer\n"
      // The addressee, without "<": no name.
      "click 100 50\n" + expectFields("", "Joe User") +
      "key Enter\nkey Enter\n"
      // Cancelled, and an address of blanks: nothing stored.
      "click 100 30\nclick 370 270\n"
      "click 100 50\n" + answer("Joe", "\\x20\\x20") +
      kOpenBook + expectRows({"", "Alice", "Bob Smith", "Carol"}, 0) + kLeaveBook);
  // A failed expect line in the script shows up as a nonzero status, so this one check covers the
  // screen checks above; the output says which line failed.
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(stored(), image({{"", "Joe User"}, kAliceAndCarol[0], {"Bob Smith", "Bob Smith <bob@smith.org>"},
                             kAliceAndCarol[1]}));
}

// Each case starts from its own file and its own run. The order ignores case and puts an equal
// name after those already there: bob, then BOB, then Carol.
TEST_F(AddressBookRun, AddEditAndDeleteKeepTheBookInOrder) {
  struct Case {
    const char* what;
    std::vector<Entry> before;
    std::string steps;
    std::vector<Entry> after;
    std::vector<std::string> shown;
    // The row selected when the steps are done. After an edit it need not be the edited entry:
    // Alice turned into Zed selects row 1, where Zed now stands, but Carol turned into Bob leaves
    // row 0 selected though Bob is in row 1.
    int selected;
  };
  const std::string add = "click 170 405\nexpect 260 170 Shadow1 Add New Address\n";
  // Unfinished on purpose: the case adds the y of the right click, "50\n" for the first row or
  // "66\n" for the second.
  const std::string edit = "rclick 140 " ;
  const std::vector<Case> cases = {
      {"bob goes between Alice and Carol, a second BOB after it", kAliceAndCarol,
       add + answer("bob", "bob@z.org") + add + answer("BOB", "big@z.org"),
       {kAliceAndCarol[0], {"bob", "bob@z.org"}, {"BOB", "big@z.org"}, kAliceAndCarol[1]},
       {"Alice", "bob", "BOB", "Carol"}, 2},
      {"the first book is made by an add", {}, add + answer("", "anon@x.org"), {{"", "anon@x.org"}}, {""}, 0},
      {"an address of blanks is not added", kAliceAndCarol, add + answer("Dan", "   "), kAliceAndCarol,
       {"Alice", "Carol"}, 0},
      {"Alice edited into Zed moves to the end and is selected", kAliceAndCarol,
       edit + "50\n" + expectFields("Alice", "alice@x.org") + answer("Zed", "zed@x.org"),
       {kAliceAndCarol[1], {"Zed", "zed@x.org"}}, {"Carol", "Zed"}, 1},
      {"Carol edited into Bob selects Alice", kAliceAndCarol, edit + "66\n" + answer("Bob", "carol@y.org"),
       {kAliceAndCarol[0], {"Bob", "carol@y.org"}}, {"Alice", "Bob"}, 0},
      {"Carol edited into Carl selects Alice", kAliceAndCarol, edit + "66\n" + answer("Carl", "carol@y.org"),
       {kAliceAndCarol[0], {"Carl", "carol@y.org"}}, {"Alice", "Carl"}, 0},
      {"an edit to an address of blanks changes nothing", kAliceAndCarol, edit + "50\n" + answer("Alice", " "),
       kAliceAndCarol, {"Alice", "Carol"}, 0},
      {"Delete in the edit box deletes without a question", kAliceAndCarol, edit + "66\nclick 220 270\n",
       {kAliceAndCarol[0]}, {"Alice", ""}, 0},
      {"the Delete key asks; OK deletes", kAliceAndCarol,
       "key Down\nkey Delete\nexpect 140 190 Shadow1 Are you sure you want to delete this address?\nkey Enter\n",
       {kAliceAndCarol[0]}, {"Alice", ""}, 0},
      {"the Delete key asks; Cancel keeps", kAliceAndCarol, "key Delete\nkey c\n", kAliceAndCarol,
       {"Alice", "Carol"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before has left its own ADDRESS.DAT, so a case that starts without a book must
    // delete the file, not merely skip the store.
    if (c.before.empty()) {
      fs::remove(addressFile());
    } else {
      store(image(c.before));
    }
    // The rows are checked while the book is still open, the file after the program has ended, so
    // a change shown but not written, or written but not shown, fails.
    const ReaderRun result = run(kOpenBook + c.steps + expectRows(c.shown, c.selected) + kLeaveBook);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(stored(), image(c.after));
  }
}

// One PageDown from the top. With 60 entries it selects entry 41 with 21 as the first row; with 30
// it stops at the last, 29, with 9 first. Either way the selected entry stands in the bottom row,
// 41 - 21 = 29 - 9 = 20.
TEST_F(AddressBookRun, PagingMovesBySixtyAndThirtyEntries) {
  struct Case {
    int entries;
    int selected, firstShown;
  };
  for (const Case& c : {Case{60, 41, 21}, Case{30, 29, 9}}) {
    std::vector<Entry> entries;
    std::vector<std::string> shown;
    // Counting from 100 gives the names the same number of digits, so their sorted order is also
    // their numeric order. With N2 and N10 the book would sort N10 first and the indices would not
    // match.
    for (int i = 0; i < c.entries; ++i) entries.push_back({"N" + std::to_string(100 + i), "a"});
    // The list shows 21 rows, firstShown to firstShown + 20 inclusive.
    for (int i = c.firstShown; i <= c.firstShown + 20; ++i) shown.push_back(entries[static_cast<std::size_t>(i)].name);
    store(image(entries));
    const ReaderRun result =
        run(kOpenBook + "key PageDown\n" + expectRows(shown, c.selected - c.firstShown) + kLeaveBook);
    ASSERT_EQ(result.status, 0) << c.entries << "\n" << result.output;
  }
}

TEST_F(AddressBookRun, ChoosingAnEntryStartsAReplyAddressedToIt) {
  // Enter right after the book is opened again chooses Alice, although Carol was selected the time
  // before: the selection starts at the first entry on each opening.
  store(image(kAliceAndCarol));
  // A click selects Carol, a second click chooses her; Enter chooses the
  // selected entry.
  const ReaderRun result = run(
      kOpenBook + "click 140 66\n" + expectRows({"Alice", "Carol"}, 1) +
      "click 140 66\nexpect-title Kestrune Reader - Reply Editor\ntype Hi Carol\nclick 520 75\n"
      "expect-title Kestrune Reader - Reply Menu\n" +
      kOpenBook + "key Enter\nexpect-title Kestrune Reader - Reply Editor\ntype Hi Alice\nclick 520 75\n"
      "expect-title Kestrune Reader - Reply Menu\n"
      // Cancel and Escape start nothing.
      + kOpenBook + kLeaveBook + kOpenBook + "key Escape\nexpect-title Kestrune Reader - Reply Menu\n");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::vector<ParsedReply> replies = parseReplies(readHostFile(home_ / "WORK" / "REPLY.DAT"));
  // Two replies from four openings of the book: leaving by Cancel or Escape must not store one.
  ASSERT_EQ(replies.size(), 2u);
  // Alice's reply was written second but stands first in the parsed file.
  EXPECT_EQ(replies[0].to, "alice@x.org");
  EXPECT_EQ(replies[1].to, "carol@y.org");
  for (const ParsedReply& r : replies) {
    EXPECT_EQ(r.from, "JOHN DOE");
    EXPECT_EQ(r.subject, "Miscellaneous");
    EXPECT_EQ(r.area, 0);
  }
  EXPECT_EQ(replies[0].text, "Hi Alice");
  // Choosing an entry reads the book and must not reorder or rewrite it.
  EXPECT_EQ(stored(), image(kAliceAndCarol));
}

// No file is stored first, so the book opens without entries. The keys and clicks must neither
// select a row, open a box that would swallow the following steps, nor create ADDRESS.DAT or
// REPLY.DAT.
TEST_F(AddressBookRun, AnEmptyBookTakesEveryKeyAndClickWithoutAnEntry) {
  const ReaderRun result =
      run(kOpenBook + "key End\nkey Delete\nkey Home\nkey PageDown\nkey PageUp\nkey Up\nkey Down\nkey Enter\n"
                      "click 140 50\nclick 140 50\nrclick 140 50\nclick 300 405\n" +
          expectRows({"", ""}, -1) + kLeaveBook + kOpenBook + "key Enter\nkey Escape\n" +
          "expect-title Kestrune Reader - Reply Menu\n");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(fs::exists(addressFile()));
  EXPECT_FALSE(fs::exists(home_ / "WORK" / "REPLY.DAT"));
}

TEST_F(AddressBookRun, ClosingTheWindowAtAQuestionChangesNothing) {
  // Each script stops with a question still open, two of them with text already typed. In the last
  // one the address is checked by its first nine characters only; the field goes on with the part
  // in "<>".
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"Edit Address", kOpenBook + "rclick 140 50\n" + expectFields("Alice", "alice@x.org") + "type more\n"},
      {"the Delete question", kOpenBook + "key Delete\n"},
      {"Add New Address in the book", kOpenBook + "click 170 405\ntype Zed\nkey Down\ntype zed@x.org\n"},
      {"Add New Address in the viewer", "key m\nclick 100 30\n" + expectFields("Bob Smith", "Bob Smith")},
  };
  for (const auto& [what, steps] : cases) {
    SCOPED_TRACE(what);
    store(image(kAliceAndCarol));
    // Called without the q that run would add, as the program has ended once the window is closed.
    // A status of 0 says that it ended in the ordinary way.
    const ReaderRun result = runReader(home_, "", steps + "close\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(stored(), image(kAliceAndCarol));
  }
}

TEST_F(AddressBookRun, LongNamesOpenCutToTheirFields) {
  // Both are longer than the fields. The record starts out at 6 + 200 + 255 = 461 bytes, a length
  // that needs both of its bytes, and is stored again at 6 + 81 + 81 = 168.
  const std::string name(200, 'n'), address(255, 'a');
  store(image({{name, address}}));
  // The fields hold 81 characters; OK stores what they hold.
  const ReaderRun result = run(kOpenBook + "rclick 140 50\nkey Enter\nkey Enter\n" + kLeaveBook);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(stored(), image({{name.substr(0, 81), address.substr(0, 81)}}));
}

TEST_F(AddressBookRun, ADamagedFileShowsTheEntriesBeforeTheDamageAndAnAddKeepsThem) {
  const fs::path fixtures = fs::path(KESTRUNE_SOURCE_DIR) / "tests" / "fixtures" / "address";
  // Each fixture holds Alice and Carol whole, then damage where the next
  // record starts, or in it.
  struct Case {
    const char* file;
    const char* what;
    // The byte the prompt names. 44 is where the third record starts, after two records of 22; 48
    // is past its four fixed bytes, where the name begins; 53 lies behind the name, where the
    // address begins.
    int damageAt;
  };
  const std::vector<Case> cases = {
      {"ZEROLEN.DAT", "a record of length 0", 44},
      {"SHORTLEN.DAT", "a length below the fixed fields", 44},
      {"PASTEND.DAT", "a length past the end of the file", 44},
      {"NAMEPAST.DAT", "a name that runs past its record", 48},
      {"ADDRPAST.DAT", "an address that runs past its record", 53},
      {"HALFLEN.DAT", "one byte of a length", 44},
  };
  for (const auto& [file, what, damageAt] : cases) {
    SCOPED_TRACE(what);
    const std::string damaged = readHostFile(fixtures / file);
    // Guards the fixtures themselves: without both entries whole at the front, and something after
    // them, the checks below would prove nothing about damage.
    ASSERT_EQ(damaged.substr(0, image(kAliceAndCarol).size()), image(kAliceAndCarol));
    ASSERT_GT(damaged.size(), image(kAliceAndCarol).size());
    store(damaged);
    // Read at the first store, before the book was ever opened; the book
    // rewritten holds what was read.
    const ReaderRun result =
        run("key m\nclick 100 30\nkey Enter\nkey Enter\n" + kOpenBook + expectRows({"Alice", "Bob Smith", "Carol", ""}, 0) +
            kLeaveBook);
    ASSERT_EQ(result.status, 0) << result.output;
    // Adding rewrites the file from the entries that were read, so the damaged tail is gone. That
    // is also why the book opened in the same run shows its rows with no prompt before them.
    EXPECT_EQ(stored(),
              image({kAliceAndCarol[0], {"Bob Smith", "Bob Smith <bob@smith.org>"}, kAliceAndCarol[1]}));
    // Opened as it is, the book says where the damage starts.
    store(damaged);
    const ReaderRun opened = run(kOpenBook +
                                 promptExpects({"The address book is damaged!",
                                                "Only the entries before byte " + std::to_string(damageAt) +
                                                    " could be read."}) +
                                 "key Enter\n" + expectRows({"Alice", "Carol", ""}, 0) + kLeaveBook);
    ASSERT_EQ(opened.status, 0) << opened.output;
    // Looking at a damaged book leaves its bytes as they are, the unreadable tail included; it
    // takes a change to the book to rewrite them.
    EXPECT_EQ(stored(), damaged);
  }
}

TEST_F(AddressBookRun, ABookThatCannotBeReadIsNeverReplaced) {
  // A directory under the file's name is there but cannot be read as a file, whatever rights the
  // user running the tests has.
  fs::create_directories(addressFile());
  const std::string unreadable = promptExpects({"The address book cannot be read!",
                                                "C:\\WORK\\SYSTEMS\\ADDRESS.DAT is left as it is."});
  // The prompt is expected three times: at the add from the viewer, at opening the book, and at
  // the add inside it. The book then shows no entry, and the refused ones do not appear in it.
  const ReaderRun result =
      run("key m\nclick 100 30\nkey Enter\nkey Enter\n" + unreadable + "key Enter\n" + kOpenBook + unreadable +
          "key Enter\nclick 170 405\ntype Zed\nkey Down\ntype zed@x.org\nkey Enter\n" + unreadable + "key Enter\n" +
          expectRows({""}, -1) + kLeaveBook);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(fs::is_directory(addressFile()));
}

// In the program's own process, where the host's reads and writes can fail.
namespace {

// The host calls and the address book are globals of this process. Both are reset around each
// test, so that neither a failing call nor a loaded book reaches the next one.
class AddressBookFaults : public ReaderHomeTest {
 protected:
  AddressBookFaults() : ReaderHomeTest("kr-addressfaults") {}
  void SetUp() override {
    ReaderHomeTest::SetUp();
    kestrune::resetAddressBook();
  }
  void TearDown() override {
    // Put back here as well as in the tests, so that a test left early does not leave its failing
    // call installed.
    kestrune::platform::hostCalls() = kestrune::platform::realHostCalls();
    kestrune::resetAddressBook();
    ReaderHomeTest::TearDown();
  }
  fs::path addressFile() const { return home_ / "WORK" / "SYSTEMS" / "ADDRESS.DAT"; }
};

}  // namespace

TEST_F(AddressBookFaults, AFileThatCannotBeReadIsNotReplacedByTheNewEntry) {
  using namespace kestrune;
  std::ofstream(addressFile(), std::ios::binary) << image(kAliceAndCarol);
  // A lambda without captures, so it converts to a plain function pointer. It fails the way the
  // system call does, with -1 and errno set.
  platform::hostCalls().pread = [](int, void*, std::size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  // Nothing has been loaded since the reset, so the save has to read the file first. That read
  // fails, and the save must refuse rather than write a book holding Bob alone.
  EXPECT_FALSE(saveAddressBook("Bob", "bob@z.org", AddressAdd));
  EXPECT_FALSE(addresses.readable);
  // The real calls are back before the file is compared, so the check itself cannot run into the
  // failing one.
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(readHostFile(addressFile()), image(kAliceAndCarol));
}

TEST_F(AddressBookFaults, AFailedWriteLeavesTheFileAndTheBookAsTheyWere) {
  using namespace kestrune;
  std::ofstream(addressFile(), std::ios::binary) << image(kAliceAndCarol);
  loadAddressBook();
  // Carol is made the current entry, which gives Replace and Delete something to work on and makes
  // a lost selection visible: a reset to 0 would fail below.
  addresses.current = 1;
  platform::hostCalls().pwrite = [](int, const void*, std::size_t, off_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  // The book is not loaded again between the modes, so each starts from what the failed one before
  // it left. The count of 2 and the current entry 1 must survive all three.
  for (int mode : {AddressAdd, AddressReplace, AddressDelete}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(saveAddressBook("Bob", "bob@z.org", mode));
    EXPECT_EQ(addresses.count, 2);
    EXPECT_EQ(addresses.current, 1);
  }
  platform::hostCalls() = platform::realHostCalls();
  EXPECT_EQ(readHostFile(addressFile()), image(kAliceAndCarol));
  // Nothing to replace or delete in an empty book.
  fs::remove(addressFile());
  // With the file gone the load gives an empty book. The real pwrite is back by now, so the two
  // refusals come from the lack of an entry and not from a failed write.
  loadAddressBook();
  EXPECT_FALSE(saveAddressBook("Bob", "bob@z.org", AddressReplace));
  EXPECT_FALSE(saveAddressBook("", "", AddressDelete));
  EXPECT_FALSE(fs::exists(addressFile()));
}
