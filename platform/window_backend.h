// What a window backend supplies: platform/window.cpp picks one table when
// the window opens and calls through it, so no call asks which backend runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace kestrune::platform {

struct WindowBackend {
  bool (*open)(const std::string& titleCp437);
  void (*close)();
  void (*setTitle)(const std::string& titleCp437);
  bool (*poll)(Event& event);
  bool (*keyIsDown)(int virtualKey);
  bool (*capsLockOn)();
  void (*present)(const std::uint8_t* rgb);  // 640 x 460 x 3
  std::uint32_t (*ticks)();
  void (*idle)();
  void (*beep)();
  std::string (*openError)();  // why the last open failed, one line for the user
  // The desktop's clipboard, UTF-8 text; getClipboard is false when it holds none.
  void (*setClipboard)(const std::string& utf8);
  bool (*getClipboard)(std::string& utf8);
  void (*captureMouse)(bool on);
};

}  // namespace kestrune::platform
