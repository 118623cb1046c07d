// The SDL2 window backend. It lives in a module of its own
// (kestrune-window-sdl.so), loaded when a real window opens, so that a run
// without one never maps SDL and the sound and video libraries it pulls in.
#pragma once

#include "platform/window_backend.h"

namespace kestrune::platform {

inline constexpr const char* kSdlWindowModule = "kestrune-window-sdl.so";
// The module's one entry, which gives its table.
inline constexpr const char* kSdlWindowEntry = "kestrune_sdl_window_backend";
using SdlWindowEntry = const WindowBackend* (*)();

}  // namespace kestrune::platform

extern "C" __attribute__((visibility("default"))) const kestrune::platform::WindowBackend* kestrune_sdl_window_backend();
