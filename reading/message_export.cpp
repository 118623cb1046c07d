/*
 * Writes the current message as text to a file the user picks. exportCurrentMessage turns back on
 * an empty list, asks for the path, asks about an existing file, and only then builds the text and
 * opens the file, so a cancel leaves the target untouched. The text comes from messageBase.header
 * and decodedText, which must both already hold the current message.
 */
#include "reading/message_export.h"

#include "config/options.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_text.h"
#include "screen/fileselector.h"
#include "screen/promptbox.h"

namespace kestrune {

namespace {

constexpr const char* kLineEnd = "\r\n";

enum ExistsAnswer { Overwrite = 1, Append = 2, Cancel = 3 };

// How to open the chosen file: a new file is made, one that exists is
// overwritten or appended to as the user says; false when the user cancels.
bool chooseWriteMode(const std::string& path, bool& append) {
  append = false;
  // A negative length means there is no such file; an empty one, length 0, still brings up the
  // question.
  if (platform::fileLength(path) < 0) return true;
  int answer = Cancel;
  promptBox("File Exists!", "", 0, "Overwrite|Append|Cancel", 0, answer);
  append = answer == Append;
  return answer == Overwrite || answer == Append;
}

bool writeFile(const std::string& path, const std::string& text, bool append) {
  platform::FileChannel file;
  if (!(append ? file.openAppend(path) : file.openOutput(path))) return false;
  const bool written = file.write(text.data(), static_cast<std::int32_t>(text.size()));
  // close stands first so that it runs even after a failed write.
  return file.close() && written;
}

}  // namespace

std::string exportText(const std::string& areaName) {
  const MessageHeader& h = messageBase.header;
  std::string text;
  // Each label fills six characters, so the values line up; the empty string gives the blank line.
  for (const std::string& line : {"Area: " + areaName, "From: " + h.fromName, "  To: " + h.toName,
                                  "Subj: " + h.subject, std::string()}) {
    text += line + kLineEnd;
  }
  for (std::int32_t n = 0; n < decodedText.lineCount; ++n) text += messageLine(n) + kLineEnd;
  return text;
}

bool chooseExportFile(const std::string& title, std::string& path) {
  std::string directory = options.exportDirectory;
  std::string fileName;
  int chosen = 0;
  fileSelector(title, directory, fileName, chosen);
  if (chosen != 1 || fileName.empty()) return false;
  // Kept once a file is chosen, even if the overwrite question is then cancelled.
  options.exportDirectory = directory;
  saveOptions();
  path = directory + fileName;
  return true;
}

void exportCurrentMessage(const std::string& areaName) {
  if (messageBase.messageList.empty()) {
    promptOk("No Message to Export?");
    return;
  }
  std::string path;
  if (!chooseExportFile("Export Message", path)) return;
  bool append = false;
  if (!chooseWriteMode(path, append)) return;
  if (!writeFile(path, exportText(areaName), append)) {
    promptOk("Unable to write the message to|" + path);
  }
}

}  // namespace kestrune
