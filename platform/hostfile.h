// Whole-file access by host path, for what the user names on the command
// line (scripts, screenshots). The program's own files use DOS paths.
#pragma once

#include <string>

namespace kestrune::platform {

bool readHostFile(const std::string& hostPath, std::string& contents);
bool writeHostFile(const std::string& hostPath, const std::string& contents);

}  // namespace kestrune::platform
