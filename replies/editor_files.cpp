// "Merge" and "Export" of the reply editor: a text file into the reply at the
// cursor, the reply's display lines out to a text file.
#include <algorithm>

#include "config/options.h"
#include "platform/dosfs.h"
#include "replies/editor_blocks.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"
#include "screen/fileselector.h"
#include "screen/promptbox.h"

namespace kestrune {

namespace {

constexpr std::int32_t kReadPiece = 4096;

std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

// The whole file, or as much of it as the reply could ever hold.
bool readTextFile(const std::string& path, std::string& bytes) {
  platform::FileChannel file;
  if (!file.openInput(path)) return false;
  char piece[kReadPiece];
  std::int32_t got = 0;
  while (bytes.size() < static_cast<std::size_t>(kReplyTextSize) * 2 &&
         (got = file.read(piece, kReadPiece)) > 0) {
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  return true;
}

// The display lines, each without its CR and ended with CR LF.
std::string exportedLines() {
  std::string out;
  for (std::int32_t n = 0; n <= currentReply.lastLine; ++n) {
    std::string line = replyLine(n);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\r\n";
  }
  return out;
}

enum ExistingFile { Overwrite = 1, Append = 2, CancelWrite = 3 };

}  // namespace

void mergeTextFile() {
  std::string directory = options.importDirectory, name;
  int result = 0;
  fileSelector("Locate Text File", directory, name, result, SelectorExistingFile);
  const std::string path = directory + name;
  if (result != 1 || name.empty() || platform::fileLength(path) < 0) return;
  options.importDirectory = directory;
  std::string bytes;
  if (!readTextFile(path, bytes)) return;
  clearSelection();
  insertAtCursor(paragraphsOf(bytes), kMaxGeneratedText - currentReply.textLength);
  saveOptions();
}

void exportTextFile() {
  std::string directory = options.exportDirectory, name;
  int result = 0;
  fileSelector("Save Text File", directory, name, result);
  // Only OK writes: Cancel leaves whatever the field holds unwritten.
  if (result != 1 || name.empty()) return;
  const std::string path = directory + name;
  int choice = Overwrite;
  if (platform::fileLength(path) >= 0) {
    choice = CancelWrite;
    promptBox("File Already Exists!", "", CancelWrite, "Overwrite|Append|Cancel", 0, choice);
    if (choice != Overwrite && choice != Append) return;
  }
  platform::FileChannel file;
  const std::string lines = exportedLines();
  const bool opened = choice == Append ? file.openAppend(path) : file.openOutput(path);
  const bool written = opened && file.write(lines.data(), static_cast<std::int32_t>(lines.size())) && file.close();
  if (!written) {
    promptOk("The text file could not be written!");
    return;
  }
  options.exportDirectory = directoryOf(path);
  saveOptions();
}

}  // namespace kestrune
