// The whole program: start-up, the main loop and shutdown.
#pragma once

namespace kr {

// Returns the process exit status: 0, or 1 when the window could not open.
int runApplication();

}  // namespace kr
