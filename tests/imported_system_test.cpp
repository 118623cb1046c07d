// An import whose system file cannot be written says why, as the DOS layer
// recorded it, instead of guessing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "packets/systems.h"
#include "platform/dosfs.h"
#include "platform/hostcalls.h"
#include "reading/message_base.h"
#include "screen/textscreen.h"
#include "tests/reader_home.h"
#include "tests/ui_harness.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

class ImportedSystemTest : public MessageBaseTest {
 protected:
  void SetUp() override {
    MessageBaseTest::SetUp();
    screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(initScreen());
    resetInput();
    // A cleared page is copied over the shown area first, so a message found there later was drawn
    // during the test.
    setDrawPage(1);
    clearPage();
    copyRect(1, 0, kShownArea);
  }
  void TearDown() override {
    // The replaced calls go back first, so that nothing in the rest of the teardown meets a faked
    // failure.
    platform::hostCalls() = platform::realHostCalls();
    platform::setHeadlessFeeder(nullptr);
    platform::Event e;
    // Drains events still queued, so that a leftover Enter or Close cannot answer a prompt in the
    // next test.
    while (platform::pollEvent(e)) {
    }
    resetInput();
    shutdownScreen();
    MessageBaseTest::TearDown();
  }
  static bool centredLineShown(int y, const std::string& text) {
    static std::uint8_t scratch[kShownHeight][kPageWidth];
    std::memcpy(scratch, screen.window, sizeof scratch);
    // Draws the text over a copy of the window: if no pixel changes, it was already there. At 8
    // pixels a character, the 17 of "The disk is full." start at 320 - 68 = 252.
    drawTextOn(scratch, kShownHeight, 320 - 4 * static_cast<int>(text.size()), y, Shadow1, 0, text);
    return std::memcmp(scratch, screen.window, sizeof scratch) == 0;
  }
};

}  // namespace

TEST_F(ImportedSystemTest, AFailedWriteOfTheSystemFileNamesItsReason) {
  struct Case {
    int hostError;
    const char* reason;
  } cases[] = {
      {ENOSPC, "The disk is full."},
      {EDQUOT, "The disk is full."},
      {EACCES, "Access is denied."},
      {EROFS, "Access is denied."},
      {EIO, "The disk could not be written."},
  };
  const std::string old = headerImage(0, 0, 0, {"OLD"}) + areaImage("a", 1, 0);
  for (const Case& c : cases) {
    write(work("SYSTEM.DAT"), old);
    loadSystem(AllAreas);
    const int hostError = c.hostError;
    // Only pwrite fails; opening and renaming still work.
    platform::hostCalls().pwrite = [hostError](int, const void*, std::size_t, off_t) -> ssize_t {
      errno = hostError;
      return -1;
    };
    int shown = 0;
    // Enter is pressed once per appearance, and shown counts the appearances. If the message never
    // comes, Close after 20000 polls ends the wait instead of letting the test hang.
    platform::setHeadlessFeeder([&shown, reason = std::string(c.reason), polls = 0, answered = false]() mutable {
      const bool showing =
          centredLineShown(180, "The packet could not be stored whole!") && centredLineShown(198, reason);
      if (showing && !answered) {
        ++shown;
        pushKey(platform::vk::Enter, 13);
      } else if (++polls == 20000) {
        pushEvent(platform::EventType::Close);
      }
      answered = showing;
    });
    EXPECT_FALSE(writeImportedSystem()) << c.reason;
    platform::setHeadlessFeeder(nullptr);
    platform::hostCalls() = platform::realHostCalls();
    EXPECT_EQ(shown, 1) << c.reason;
    // The failed import must leave the earlier system file whole, byte for byte.
    EXPECT_EQ(read(work("SYSTEM.DAT")), old) << c.reason;
  }
}
