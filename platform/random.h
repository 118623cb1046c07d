// The program's random numbers (the tagline picked at random).
#pragma once

#include <cstdint>

namespace kestrune::platform {

// A number in [0, 1). Seeded from the system at first use, unless the
// environment variable KESTRUNE_RANDOM holds a decimal seed: then every run
// draws the same numbers, for tests and scripted runs.
double randomUnit();

// Starts the numbers again from seed, as KESTRUNE_RANDOM does.
void setRandomSeed(std::uint32_t seed);

}  // namespace kestrune::platform
