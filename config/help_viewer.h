// The help viewer, opened from every screen by F1.
#pragma once

#include <string>

namespace kr {

// Called by every screen once per pass, right after its input poll.
void helpHook(const std::string& topic);

}  // namespace kr
