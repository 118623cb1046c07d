// The names of the stand-ins' scratch directories, which the reader also
// knows: one killed part-way leaves its directory, and the reader's next
// start removes those whose stand-in is gone.
//
// A scratch directory is named PREFIX + process id + "-" + six characters
// mkdtemp chooses, inside the unpack destination or beside the archive
// being packed.
#pragma once

#include <string_view>

namespace kestrune::archivers {

constexpr std::string_view kUnpackScratchPrefix = ".kestrune-unpack-";
constexpr std::string_view kPackScratchPrefix = ".kestrune-pack-";

}  // namespace kestrune::archivers
