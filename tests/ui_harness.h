// In-process driving of the widgets on the headless backend: scripted input
// steps fed whenever the program finds the event queue empty, and pixel reads
// in colour components.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/directories.h"
#include "platform/window.h"
#include "screen/input.h"
#include "screen/textscreen.h"

namespace kestrune::test {

// One step runs when the queue is empty; it may push events, look at the
// window, or do both.
using Step = std::function<void()>;

// Events pushed through these helpers so far.
inline int& pushedEvents() {
  static int count = 0;
  return count;
}

inline void pushEvent(platform::EventType type, int key = 0, int ch = 0, int x = 0, int y = 0, int button = 0) {
  platform::Event e;
  e.type = type;
  e.key = key;
  e.ch = ch;
  e.x = x;
  e.y = y;
  e.button = button;
  ++pushedEvents();
  platform::pushEvent(e);
}

// A key as the keyboard gives it: down, its character (if any), up.
inline void pushKey(int vk, int ch = 0) {
  pushEvent(platform::EventType::KeyDown, vk);
  if (ch) pushEvent(platform::EventType::Char, 0, ch);
  pushEvent(platform::EventType::KeyUp, vk);
}

inline void pushChar(char c) {
  const int upper = c >= 'a' && c <= 'z' ? c - 32 : c;
  pushKey(upper, static_cast<unsigned char>(c));
}

inline void pushText(const std::string& text) {
  for (char c : text) pushChar(c);
}

inline void pushClick(int x, int y, int button = 1) {
  pushEvent(platform::EventType::MouseMove, 0, 0, x, y);
  pushEvent(platform::EventType::MouseDown, 0, 0, x, y, button);
  pushEvent(platform::EventType::MouseUp, 0, 0, x, y, button);
}

// The colour component shown at (x, y) in the window, or -2/-1 for the fixed
// black and white entries.
inline int windowComponent(int x, int y) { return screen.window[y][x] - 2; }
inline int pageComponent(int page, int x, int y) { return pageRow(page, y)[x] - 2; }

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screenBackend = platform::Backend::Headless;
    ASSERT_TRUE(initScreen());
    resetDirectories();
    resetInput();
    setDrawPage(1);
    clearPage();
    copyRect(1, 0, kShownArea);
  }
  void TearDown() override {
    platform::setHeadlessFeeder(nullptr);
    for (int vk = 0; vk < 256; ++vk) platform::setKeyDown(vk, false);
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
    resetInput();
    shutdownScreen();
  }

  // Feeds the steps one by one; after the last one the window is closed so
  // that no modal loop can outlive the test. After a step that gave the
  // program input, the next one waits until the program has been idle for a
  // while, as a person would: a key typed during a button's press is lost.
  void feed(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    settled_ = false;  // the first step, too, comes once the program is waiting
    platform::setHeadlessFeeder([this] {
      if (!settled_) {
        settled_ = true;
        readyAt_ = platform::ticks() + kSettleMs;
      }
      if (platform::ticks() < readyAt_) return;
      if (next_ < steps_.size()) {
        const int before = pushedEvents();
        steps_[next_++]();
        settled_ = pushedEvents() == before;
      } else if (!input.quitRequested) {
        ++closes_;
        pushEvent(platform::EventType::Close);
      }
    });
  }
  // Ends feeding and forgets what is left, closing included.
  void stopFeeding() {
    platform::setHeadlessFeeder(nullptr);
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
    resetInput();
  }
  // How many steps ran, and whether the test had to close the window.
  std::size_t stepsRun() const { return next_; }
  int closes() const { return closes_; }

 private:
  static constexpr std::uint32_t kSettleMs = 300;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int closes_ = 0;
  bool settled_ = true;
  std::uint32_t readyAt_ = 0;
};

}  // namespace kestrune::test
