// The two jobs the stand-ins do: unpack an archive flat into a directory,
// and pack the files of a directory into a new archive.
#pragma once

#include <string>
#include <string_view>

namespace kestrune::archivers {

enum class Format { Zip, Lha };

struct ExtractJob {
  Format format = Format::Zip;
  std::string archive;
  std::string destination;
  std::string excludeMask;  // empty: nothing is left out
};

struct PackJob {
  Format format = Format::Zip;
  std::string archive;
  std::string sourceMask;  // directory followed by a mask, e.g. "/x/TEMP/*.*"
};

// Both return the exit status for the stand-in; on failure one line that
// starts with `program` has been written to stderr.
int extractArchive(const ExtractJob& job, std::string_view program);
int packArchive(const PackJob& job, std::string_view program);

}  // namespace kestrune::archivers
