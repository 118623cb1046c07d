// The help viewer, opened from every screen by F1.
#pragma once

#include <string>

namespace kestrune {

// Called by every screen once per pass, right after its input poll.
void helpHook(const std::string& topic);

}  // namespace kestrune
