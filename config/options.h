// The user's settings and OPTIONS.DAT, the file that keeps them between runs.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// The settings in the order of their fields in OPTIONS.DAT. Two of the
// fourteen live where the rest of the program reads them: the work directory
// (field 1) is workDirectory and the palette image (field 12) is the first
// 200 bytes of screen.palette.
struct Options {
  std::string zipDecompressor;         // 2: full paths of the archivers
  std::string lhaDecompressor;         // 3
  std::string zipCompressor;           // 4
  std::string lhaCompressor;           // 5
  std::string packetDirectory;         // 6: each of these ends in a backslash
  std::string replyPacketPath;         // 7
  std::string importDirectory;         // 8
  std::string exportDirectory;         // 9
  std::string defaultUserName;         // 10
  std::string taglineSelection;        // 11: "Random", "Manual" or "Disabled"
  std::int32_t currentAreaPosition = 0;     // 13
  std::int32_t currentMessagePosition = 0;  // 14
};

extern Options options;
// Every setting empty or 0, as before the defaults are set.
void resetOptions();

constexpr int kOptionFieldCount = 14;
constexpr int kPaletteFieldSize = 200;
constexpr const char* kOptionsFileName = "OPTIONS.DAT";

// Sets the defaults, then reads OPTIONS.DAT from the systems directory when
// it is there. A field cut off by the end of the file is empty (0 for the
// positions), except the work directory, which is never left empty.
void loadOptions();
// Writes all fourteen fields; false when the file could not be written.
bool saveOptions();
// What a path setting names.
enum class SettingKind {
  File,       // a program: confirming without a file name leaves the setting as it was
  Directory,  // a directory: the chosen directory counts, with or without a file name
};
// Lets the user choose a file for a path setting with the file selector; the
// setting becomes the chosen directory and file name when the user confirms.
void locateSetting(const std::string& title, std::string& setting, SettingKind kind);

}  // namespace kestrune
