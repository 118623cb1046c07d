#include "platform/random.h"

#include <cstdlib>
#include <random>

namespace kestrune::platform {

namespace {

struct Source {
  bool seeded = false;
  std::mt19937 engine;
};

Source& source() {
  static Source s;
  if (!s.seeded) {
    s.seeded = true;
    const char* value = std::getenv("KESTRUNE_RANDOM");
    char* end = nullptr;
    const unsigned long seed = value != nullptr ? std::strtoul(value, &end, 10) : 0;
    if (value != nullptr && *value != '\0' && end != nullptr && *end == '\0') {
      s.engine.seed(static_cast<std::uint32_t>(seed));
    } else {
      s.engine.seed(std::random_device{}());
    }
  }
  return s;
}

}  // namespace

double randomUnit() {
  // The engine's 32 bits by hand: the standard's distributions differ
  // between libraries, and a seeded run must draw the same everywhere.
  return static_cast<double>(source().engine()) / 4294967296.0;
}

void setRandomSeed(std::uint32_t seed) {
  Source& s = source();
  s.engine.seed(seed);
}

}  // namespace kestrune::platform
