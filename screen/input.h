// Keyboard and mouse input: one shared state that every screen loop reads
// after polling once.
#pragma once

#include <cstdint>

namespace kestrune {

enum KeyCode {
  KeyF1 = 1,  // function key n is KeyF1 + n - 1
  KeyF12 = 12,
  KeyHome = 71,
  KeyUp = 72,
  KeyPageUp = 73,
  KeyLeft = 75,
  KeyRight = 77,
  KeyEnd = 79,
  KeyDown = 80,
  KeyPageDown = 81,
  KeyInsert = 82,
  KeyDelete = 83,
};

// Typed characters with a meaning of their own.
constexpr int kCharBackspace = 8;
constexpr int kCharTab = 9;
constexpr int kCharEnter = 13;
constexpr int kCharEscape = 27;
constexpr int kCharSpace = 32;
// Ctrl+C, Ctrl+Enter, Ctrl+V and Ctrl+X.
constexpr int kCharCopy = 3;
constexpr int kCharLineFeed = 10;
constexpr int kCharPaste = 22;
constexpr int kCharCut = 24;

// InputState::mouseButtons bits.
constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;

struct InputState {
  std::int32_t keyChar = 0;  // code page 437 character, 0 when none
  std::int32_t keyCode = 0;  // special key, 0 when none
  std::int32_t mouseX = 0, mouseY = 0;
  std::int32_t mouseButtons = 0;  // kMouseLeft, kMouseRight
  std::int32_t shiftFlag = 0;
  std::int32_t ctrlFlag = 0;
  std::int32_t quitRequested = 0;  // -1 once the user asked to close; never reset
  // New key presses (a key's auto-repeat not counted) and mouse-button
  // presses since start-up: a long job stops when this moves.
  std::int32_t presses = 0;
  std::int32_t lastMessage = 0;    // the raw event of the last poll
  std::int32_t lastParam = 0;
};

extern InputState input;
// Nothing typed, no mouse button down, no close asked for.
void resetInput();

// The special keys: virtual-key number and code, walked in this order.
struct KeyMapRow {
  int virtualKey;
  int code;
};
extern const int kKeyMapRows;
extern const KeyMapRow kKeyMap[22];

void pollInput(bool keepKey);
// One poll while the program works through a long job (a search): not a
// wait for the user, so it neither sleeps nor lets a script go on, and the
// window is shown only now and then.
void pollInputWhileWorking();
void delay(int steps);  // steps x 150 + 35 ms, polling all the time
void waitForRelease();
// Waits ms milliseconds while letting input arrive (keys are kept).
void pause(int ms);

}  // namespace kestrune
