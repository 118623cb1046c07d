// Export: the current message written to a text file the user chooses, its
// header lines, a blank line and every decoded line, each ending in CR LF.
#pragma once

#include <string>

namespace kestrune {

// The file's text for the current message of the area named areaName.
std::string exportText(const std::string& areaName);

// Asks for the file (the file selector, then "File Exists!" for a file that
// is there) and writes it; nothing is written when the user cancels either.
void exportCurrentMessage(const std::string& areaName);
// The file selector in the export directory, titled so; the directory the
// user went to is kept in the options. False when nothing was chosen.
bool chooseExportFile(const std::string& title, std::string& path);

}  // namespace kestrune
