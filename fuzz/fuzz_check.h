// What a fuzz target holds of its input: a promise broken ends the run, so
// that the fuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

namespace kestrune::fuzzing {

inline void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace kestrune::fuzzing
