// A small QWK packet of the reader's own, for a first look before any board
// has sent one: a welcome screen that explains the reader and is the first
// thing a load shows, a few conferences, a thread, ANSI and PCBoard colour,
// bulletins and a private message to the user.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrune {

constexpr const char* kSamplePacketName = "SAMPLE.QWK";

// The packet's files, name and contents, in the order they are archived.
std::vector<std::pair<std::string, std::string>> samplePacketFiles();

// The files as a ZIP archive with stored (uncompressed) entries.
using ArchiveFiles = std::vector<std::pair<std::string, std::string>>;
std::string storedZipArchive(const ArchiveFiles& files);

// Writes the sample packet into the program directory unless a file of its
// name is there; false when it could not be written.
bool placeSamplePacket();

}  // namespace kestrune
