// The host window, its input events and the millisecond clock.
//
// The program draws into its own indexed pages; this seam only shows a
// 640 x 460 indexed picture through a palette and hands back one input event
// at a time. Two backends stand behind it: "sdl" (a real window) and
// "headless" (an in-memory picture fed by a script or a test).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrune::platform {

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 460;
constexpr int kPaletteEntries = 50;

// Key numbers are the PC virtual-key numbers the program's key map is written
// in: letters 'A'-'Z', digits '0'-'9', and the codes below.
namespace vk {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Alt = 18,
              CapsLock = 20, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35,
              Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46,
              F1 = 112, F12 = 123;
}  // namespace vk

enum class EventType { None, KeyDown, KeyUp, Char, MouseMove, MouseDown, MouseUp, Close, Paint };

struct Event {
  EventType type = EventType::None;
  int key = 0;     // KeyDown/KeyUp: virtual-key number
  int ch = 0;      // Char: one code page 437 byte (1..255)
  int x = 0, y = 0;  // mouse events: client pixels, already unscaled
  int button = 0;  // MouseDown/MouseUp: 1 left, 2 right
};

enum class Backend { Sdl, Headless };

// Opens the window (or the headless picture). Returns false when the backend
// cannot start, e.g. no display for "sdl".
bool openWindow(Backend backend, const std::string& titleCp437);
// Why the last openWindow failed, one line for the user ("no display ...").
std::string windowOpenError();
void closeWindow();
Backend currentBackend();
void setWindowTitle(const std::string& titleCp437);
std::string windowTitle();  // as last set, code page 437

// Takes one pending event without waiting; false when there is none.
bool pollEvent(Event& event);
// The same, asked while the program works (a search through every message)
// rather than waits for the user: the headless clock does not move for it,
// and a feeder called from it sees pollingWhileWorking() true.
bool pollEventWhileWorking(Event& event);
bool pollingWhileWorking();
// Asynchronous key state: is the key held down now?
bool keyIsDown(int virtualKey);
bool capsLockOn();

// Shows the picture: 640 x 460 palette indices, palette of 50 RGB triples.
void present(const std::uint8_t* pixels, const std::uint8_t* paletteRgb);

// Millisecond clock (virtual in headless: it moves only while the program
// waits, so runs are repeatable).
std::uint32_t ticks();
// Gives the processor away briefly inside busy waits (no-op in headless).
void idle();

void beep();

// The desktop's clipboard, as code page 437 text. The desktop ends lines in
// LF alone: CR LF and a lone CR go out as LF; what comes in keeps its own
// line ends. Text is passed as the other programs see it, in UTF-8, so
// characters code page 437 lacks are dropped on the way in. False when the
// clipboard holds no text.
void setClipboardText(const std::string& cp437);
bool clipboardText(std::string& cp437);
// While a drag runs, the mouse reports to the window even outside it.
void captureMouse(bool on);

// ---- headless only ----
// Called by pollEvent when the queue is empty; may push events, advance the
// clock or request the close. Installed by the scripted mode and by tests.
using HeadlessFeeder = std::function<void()>;
void setHeadlessFeeder(HeadlessFeeder feeder);
void pushEvent(const Event& event);
void setKeyDown(int virtualKey, bool down);  // keyboard-state table
void setCapsLock(bool on);
void advanceClock(std::uint32_t ms);
int beepCount();
// The picture as last presented, RGB, 640 x 460 x 3 bytes.
const std::uint8_t* presentedRgb();

// Encodes an RGB picture as PNG and writes it to a host path.
bool writePng(const std::string& hostPath, const std::uint8_t* rgb, int width, int height);

}  // namespace kestrune::platform
