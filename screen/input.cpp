#include "screen/input.h"

#include <algorithm>
#include <iterator>

#include "platform/window.h"
#include "screen/textscreen.h"

namespace kestrune {

InputState input;

namespace {

// Keys whose key-down was seen and not their key-up: a further key-down of
// one of them is its auto-repeat, not a new press.
bool keyHeld[256] = {};

}  // namespace

void resetInput() {
  input = InputState{};
  std::fill(std::begin(keyHeld), std::end(keyHeld), false);
}

const int kKeyMapRows = 22;
namespace vk = platform::vk;
// Function key n (1-12): virtual key F1 + n - 1, code n.
constexpr KeyMapRow functionKey(int n) { return {vk::F1 + n - 1, KeyF1 + n - 1}; }

const KeyMapRow kKeyMap[22] = {
    {vk::Left, KeyLeft},     {vk::Right, KeyRight},       {vk::Up, KeyUp},       {vk::Down, KeyDown},
    {vk::Insert, KeyInsert}, {vk::Delete, KeyDelete},     {vk::Home, KeyHome},   {vk::End, KeyEnd},
    {vk::PageUp, KeyPageUp}, {vk::PageDown, KeyPageDown}, functionKey(1),        functionKey(2),
    functionKey(3),          functionKey(4),              functionKey(5),        functionKey(6),
    functionKey(7),          functionKey(8),              functionKey(9),        functionKey(10),
    functionKey(11),         functionKey(12),
};
static_assert(functionKey(12).virtualKey == vk::F12 && functionKey(12).code == KeyF12);

namespace {

// While working, the window is shown at most this often: a search polls
// after every message, and showing the whole window each time would cost
// more than the search.
constexpr std::uint32_t kWorkingPresentMs = 20;
std::uint32_t lastWorkingPresent = 0;

void countPress(const platform::Event& event) {
  const bool known = event.key >= 0 && event.key < 256;
  if (event.type == platform::EventType::MouseDown) ++input.presses;
  if (event.type == platform::EventType::KeyDown && known && !keyHeld[event.key]) ++input.presses;
  if (known && (event.type == platform::EventType::KeyDown || event.type == platform::EventType::KeyUp)) {
    keyHeld[event.key] = event.type == platform::EventType::KeyDown;
  }
}

void applyEvent(const platform::Event& event) {
  countPress(event);
  input.lastMessage = static_cast<std::int32_t>(event.type);
  input.lastParam = event.key ? event.key : event.ch;
  switch (event.type) {
    case platform::EventType::KeyDown:
      // The key map is walked against the live keyboard, not the event's
      // own key: the last held key of the map wins.
      for (int row = 0; row < kKeyMapRows; ++row) {
        if (platform::keyIsDown(kKeyMap[row].virtualKey)) input.keyCode = kKeyMap[row].code;
      }
      break;
    case platform::EventType::KeyUp:
      input.keyChar = 0;
      input.keyCode = 0;
      break;
    case platform::EventType::Char:
      input.keyChar = event.ch & 0xFF;
      break;
    case platform::EventType::Close:
      input.quitRequested = -1;
      break;
    case platform::EventType::Paint:
      realizePalette();
      copyRect(screen.drawPage, 0, kShownArea);
      presentWindow();
      break;
    case platform::EventType::MouseMove:
      input.mouseX = event.x;
      input.mouseY = event.y;
      break;
    case platform::EventType::MouseDown:
      input.mouseButtons |= event.button == 2 ? kMouseRight : kMouseLeft;
      input.mouseX = event.x;
      input.mouseY = event.y;
      break;
    case platform::EventType::MouseUp:
      input.mouseButtons &= event.button == 2 ? ~kMouseRight : ~kMouseLeft;
      break;
    case platform::EventType::None:
      break;
  }
}

void takeEvent(bool working) {
  platform::Event event;
  const bool got = working ? platform::pollEventWhileWorking(event) : platform::pollEvent(event);
  if (got) {
    applyEvent(event);
  } else if (!working) {
    platform::idle();
  }
}

void readModifiers() {
  const bool shift = platform::keyIsDown(platform::vk::Shift) || platform::capsLockOn();
  input.shiftFlag = shift ? 1 : 0;
  input.ctrlFlag = platform::keyIsDown(platform::vk::Control) ? 1 : 0;
}

}  // namespace

void pollInput(bool keepKey) {
  if (!keepKey) {
    input.keyChar = 0;
    input.keyCode = 0;
  }
  presentWindow();
  takeEvent(false);
  readModifiers();
}

void pollInputWhileWorking() {
  input.keyChar = 0;
  input.keyCode = 0;
  const std::uint32_t now = platform::ticks();
  if (now - lastWorkingPresent >= kWorkingPresentMs) {
    lastWorkingPresent = now;
    presentWindow();
  }
  takeEvent(true);
  readModifiers();
}

void pause(int ms) {
  const std::uint32_t start = platform::ticks();
  while (platform::ticks() - start < static_cast<std::uint32_t>(ms)) {
    pollInput(true);
    if (input.quitRequested) return;
  }
}

void delay(int steps) { pause(steps * 150 + 35); }

void waitForRelease() {
  do {
    pollInput(false);
  } while ((input.mouseButtons != 0 || input.keyChar != 0 || input.keyCode != 0) && !input.quitRequested);
}

}  // namespace kestrune
