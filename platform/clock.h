// Today's date and time from the system clock, in local time.
#pragma once

#include <string>

namespace kestrune::platform {

// "MM/DD/YYYY" and "HH:MM:SS".
std::string todayDate();
std::string todayTime();

// A fixed "now" for tests and scripted runs: "MM/DD/YYYY HH:MM:SS" (the time
// may be left out). An empty text goes back to the system clock. The
// environment variable KESTRUNE_CLOCK, read on first use, sets the same.
void setClockOverride(const std::string& dateAndTime);

}  // namespace kestrune::platform
