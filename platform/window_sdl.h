// The SDL2 window backend.
#pragma once

#include "platform/window_backend.h"

namespace kestrune::platform {

const WindowBackend& sdlWindowBackend();

}  // namespace kestrune::platform
