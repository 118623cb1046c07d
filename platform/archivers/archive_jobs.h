// The two jobs the stand-ins do: unpack an archive flat into a directory,
// and pack the files of a directory into a new archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::archivers {

enum class Format { Zip, Lha };

struct SpaceOnDisk {
  std::uint64_t available = 0;  // bytes this user may still fill
  std::uint64_t blockSize = 4096;
};

struct ExtractJob {
  Format format = Format::Zip;
  std::string archive;
  std::string destination;
  std::string excludeMask;  // empty: nothing is left out
  // The room on the file system of a directory; the host's own figures when
  // not set. Nothing known (nullopt): the tools' own limits are the guard.
  std::function<std::optional<SpaceOnDisk>(const std::filesystem::path&)> spaceOnDisk;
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
