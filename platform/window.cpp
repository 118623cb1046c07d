#include "platform/window.h"

#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#ifdef KESTRUNE_HAVE_SDL
#include "platform/window_sdl.h"
#endif

namespace kestrune::platform {

namespace {

struct HeadlessState {
  std::deque<Event> queue;
  bool keys[256] = {};
  bool capsLock = false;
  std::uint32_t clock = 0;
  int beeps = 0;
  HeadlessFeeder feeder;
};

Backend backend = Backend::Headless;
bool opened = false;
std::string title;
HeadlessState headless;
std::vector<std::uint8_t> picture(kWindowWidth * kWindowHeight * 3, 0);

}  // namespace

bool openWindow(Backend wanted, const std::string& titleCp437) {
  backend = wanted;
  title = titleCp437;
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) {
    opened = sdl::open(cp437ToUtf8(titleCp437));
    return opened;
  }
#else
  if (backend == Backend::Sdl) return false;
#endif
  opened = true;
  return true;
}

void closeWindow() {
#ifdef KESTRUNE_HAVE_SDL
  if (opened && backend == Backend::Sdl) sdl::close();
#endif
  opened = false;
}

Backend currentBackend() { return backend; }

void setWindowTitle(const std::string& titleCp437) {
  title = titleCp437;
#ifdef KESTRUNE_HAVE_SDL
  if (opened && backend == Backend::Sdl) sdl::setTitle(cp437ToUtf8(titleCp437));
#endif
}

std::string windowTitle() { return title; }

bool pollEvent(Event& event) {
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) return opened && sdl::poll(event);
#endif
  if (headless.queue.empty() && headless.feeder) headless.feeder();
  if (headless.queue.empty()) {
    // Time moves only while the program waits for input, so every run of a
    // script sees the same clock.
    ++headless.clock;
    return false;
  }
  event = headless.queue.front();
  headless.queue.pop_front();
  switch (event.type) {
    case EventType::KeyDown:
      if (event.key >= 0 && event.key < 256) headless.keys[event.key] = true;
      break;
    case EventType::KeyUp:
      if (event.key >= 0 && event.key < 256) headless.keys[event.key] = false;
      break;
    default:
      break;
  }
  return true;
}

bool keyIsDown(int virtualKey) {
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) return sdl::keyIsDown(virtualKey);
#endif
  return virtualKey >= 0 && virtualKey < 256 && headless.keys[virtualKey];
}

bool capsLockOn() {
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) return sdl::capsLockOn();
#endif
  return headless.capsLock;
}

void present(const std::uint8_t* pixels, const std::uint8_t* paletteRgb) {
  for (int i = 0; i < kWindowWidth * kWindowHeight; ++i) {
    const int index = pixels[i] < kPaletteEntries ? pixels[i] : 0;
    picture[static_cast<std::size_t>(i) * 3] = paletteRgb[index * 3];
    picture[static_cast<std::size_t>(i) * 3 + 1] = paletteRgb[index * 3 + 1];
    picture[static_cast<std::size_t>(i) * 3 + 2] = paletteRgb[index * 3 + 2];
  }
#ifdef KESTRUNE_HAVE_SDL
  if (opened && backend == Backend::Sdl) sdl::present(picture.data());
#endif
}

const std::uint8_t* presentedRgb() { return picture.data(); }

std::uint32_t ticks() {
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) return sdl::ticks();
#endif
  return headless.clock;
}

void idle() {
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) sdl::idle();
#endif
}

void beep() {
#ifdef KESTRUNE_HAVE_SDL
  if (backend == Backend::Sdl) {
    sdl::beep();
    return;
  }
#endif
  ++headless.beeps;
}

void setHeadlessFeeder(HeadlessFeeder feeder) { headless.feeder = std::move(feeder); }
void pushEvent(const Event& event) { headless.queue.push_back(event); }
void setKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) headless.keys[virtualKey] = down;
}
void setCapsLock(bool on) { headless.capsLock = on; }
void advanceClock(std::uint32_t ms) { headless.clock += ms; }
int beepCount() { return headless.beeps; }

}  // namespace kestrune::platform
