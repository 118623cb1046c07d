// runSearch against the input that comes while it works: the key that
// started it (still held, repeating) does not stop it, a mouse move does
// not either; a new key press or a click does, after the message it came in.
// And where a message matches: where the viewer would show the text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/window.h"
#include "reading/find_menu.h"
#include "reading/message_text.h"
#include "tests/reader_home.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

constexpr int kMessages = 20;

class FindSearchTest : public MessageBaseTest {
 protected:
  void SetUp() override {
    MessageBaseTest::SetUp();
    std::string area;
    for (int m = 0; m < kMessages; ++m) area += messageImage("ALL", "Bob", "Needle " + std::to_string(100 + m), "text\r");
    write(work("SYSTEM.DAT"), headerImage(0, 0, 0, {"DEMO", "Demo BBS"}) + areaImage("Chat", 1, kMessages));
    write(work("1.DAT"), area);
    ASSERT_TRUE(readSystemImage());
    buildAreaList(AreasWithMessages);
    messageBase.currentArea = 0;
    loadArea();
    findState = FindState{};
    findState.results.searchString = "NEEDLE";
  }
  void TearDown() override {
    findState = FindState{};
    MessageBaseTest::TearDown();
  }
};

}  // namespace

TEST_F(FindSearchTest, OnlyANewPressStopsTheSearch) {
  const struct {
    const char* what;
    std::function<void()> pushAtFifthPoll;
    bool releasesEnter;
    // One poll a message, and the feeder is asked when the queue is empty:
    // with the repeat's two events its fifth call is the ninth poll.
    std::size_t found;
  } cases[] = {
      {"the Enter that started it, repeating", [] {}, false, kMessages},
      {"a mouse move", [] { pushEvent(platform::EventType::MouseMove, 0, 0, 10, 10); }, false, kMessages},
      {"its release", [] { pushEvent(platform::EventType::KeyUp, platform::vk::Enter); }, true, kMessages},
      {"a new key", [] { pushKey('A', 'a'); }, false, 9},
      // Its release comes first, as the move to the place of a click.
      {"Enter let go and pressed again",
       [] {
         pushEvent(platform::EventType::KeyUp, platform::vk::Enter);
         pushKey(platform::vk::Enter, 13);
       },
       true, 10},
      {"a click", [] { pushClick(300, 200); }, false, 10},
      {"closing the window", [] { pushEvent(platform::EventType::Close); }, false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetInput();
    // Enter is down when the search begins, as after the prompt's OK.
    pushEvent(platform::EventType::KeyDown, platform::vk::Enter);
    pollInput(false);
    int workingCalls = 0;
    bool enterHeld = true;
    platform::setHeadlessFeeder([&] {
      if (!platform::pollingWhileWorking()) return;
      if (++workingCalls == 5) {
        c.pushAtFifthPoll();
        enterHeld = !c.releasesEnter;
      }
      // The held Enter repeats with every poll, its character with it.
      if (enterHeld) {
        pushEvent(platform::EventType::KeyDown, platform::vk::Enter);
        pushEvent(platform::EventType::Char, 0, kCharEnter);
      }
    });
    const std::uint32_t clockBefore = platform::ticks();
    runSearch();
    EXPECT_EQ(findState.results.entries.size(), c.found);
    // Working polls are no waits: the clock of the headless window stands.
    EXPECT_EQ(platform::ticks(), clockBefore);
    EXPECT_EQ(read(systems("FIND.DAT")).size(), 70 * (c.found + 1));
    stopFeeding();
  }
}

TEST(FindMatching, AMessageMatchesWhereTheViewerWouldShowTheText) {
  const struct {
    const char* what;
    std::string subject, text;
    std::uint16_t status;
    bool ansi;
    bool matches;
  } cases[] = {
      {"in a line", "Hi", "a Needle here\r", 0, true, true},
      {"nowhere", "Hi", "nothing here\r", 0, true, false},
      {"in the subject only", "NEEDLE", "", 0, true, true},
      {"split by a colour change", "Hi", "nee\x1b[31mdle\r", 0, true, true},
      {"the colour change shown as text without ANSI", "Hi", "nee\x1b[31mdle\r", 0, false, false},
      {"put together by a cursor move", "Hi", "   dle\x1b[6Dnee\r", 0, true, true},
      {"split by a PCBoard colour code", "Hi", "nee@X1Fdle\r", 0, true, true},
      {"after a tab", "Hi", "x\tneedle\r", 0, true, true},
      {"moved to the next line by the word wrap", "Hi", std::string(75, 'x') + " needle\r", 0, true, true},
      {"broken by the hard wrap of a line without blanks", "Hi", std::string(77, 'x') + "needle\r", 0, true, false},
      {"in a header block that cleaning removes", "Hi", "Path: a\rFrom: b\rneedle\r\rbody\r", 0, true, false},
      {"in the text of a summary entry", "Hi", "needle\r", StatusTextNotInPacket, true, false},
      {"in the subject of a summary entry", "Needle", "", StatusTextNotInPacket, true, true},
  };
  const bool ansiBefore = ansiOn;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ansiOn = c.ansi;
    const std::string record = messageImage("ALL", "Bob", c.subject, c.text, c.status);
    EXPECT_EQ(messageMatches(ByteView(record), "NEEDLE"), c.matches);
  }
  ansiOn = ansiBefore;
}
