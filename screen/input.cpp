#include "screen/input.h"

#include "platform/window.h"
#include "screen/textscreen.h"

namespace kestrune {

InputState input;

void resetInput() { input = InputState{}; }

const int kKeyMapRows = 22;
const KeyMapRow kKeyMap[22] = {
    {37, 75}, {39, 77}, {38, 72}, {40, 80}, {45, 82},  {46, 83},  {36, 71},  {35, 79},
    {33, 73}, {34, 81}, {112, 1}, {113, 2}, {114, 3},  {115, 4},  {116, 5},  {117, 6},
    {118, 7}, {119, 8}, {120, 9}, {121, 10}, {122, 11}, {123, 12},
};

void pollInput(bool keepKey) {
  if (!keepKey) {
    input.keyChar = 0;
    input.keyCode = 0;
  }
  presentWindow();
  platform::Event event;
  if (platform::pollEvent(event)) {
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
        copyRect(screen.drawPage, 0, 0, 0, kPageWidth, kShownHeight);
        presentWindow();
        break;
      case platform::EventType::MouseMove:
        input.mouseX = event.x;
        input.mouseY = event.y;
        break;
      case platform::EventType::MouseDown:
        input.mouseButtons |= event.button == 2 ? 2 : 1;
        input.mouseX = event.x;
        input.mouseY = event.y;
        break;
      case platform::EventType::MouseUp:
        input.mouseButtons &= event.button == 2 ? ~2 : ~1;
        break;
      case platform::EventType::None:
        break;
    }
  } else {
    platform::idle();
  }
  const bool shift = platform::keyIsDown(platform::vk::Shift) || platform::capsLockOn();
  input.shiftFlag = shift ? 1 : 0;
  input.ctrlFlag = platform::keyIsDown(platform::vk::Control) ? 1 : 0;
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
