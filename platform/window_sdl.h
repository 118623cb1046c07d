// The SDL2 window backend; platform/window.cpp dispatches to it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace kestrune::platform::sdl {

bool open(const std::string& titleUtf8);
void close();
void setTitle(const std::string& titleUtf8);
bool poll(Event& event);
bool keyIsDown(int virtualKey);
bool capsLockOn();
void present(const std::uint8_t* rgb);  // 640 x 460 x 3
std::uint32_t ticks();
void idle();
void beep();

}  // namespace kestrune::platform::sdl
