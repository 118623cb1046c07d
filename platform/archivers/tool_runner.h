// Finding and running the host's real archivers: argument vectors only,
// never a shell, with the standard streams on /dev/null and no terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::archivers {

// Looks `name` up in the directories of PATH (absolute entries only, so the
// current directory never supplies a tool). When PATH is unset or empty the
// usual system directories "/usr/local/bin:/usr/bin:/bin" are searched.
std::optional<std::filesystem::path> findTool(std::string_view name);

struct ToolRun {
  std::filesystem::path workingDirectory;
  // When set, the tool may create, change or remove files only below this
  // directory (kernel-enforced where Landlock exists; elsewhere it rests on
  // the caller's own checks). Reading stays unrestricted.
  std::filesystem::path writableRoot;
};

struct ToolResult {
  bool started = false;
  int exitStatus = -1;  // 0-255, or 128 + signal number
  std::string problem;  // why it could not be started, when !started
};

// A signal that ends the stand-in while a tool runs ends the tool instead:
// the job then fails as for any failed tool and its scratch directory goes.
// At any other moment the signal ends the stand-in as it would without this.
void passEndingSignalsToTools();

ToolResult runTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                   const ToolRun& how);

}  // namespace kestrune::archivers
