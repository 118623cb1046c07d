/*
 * Brings replies from a packet into the reply store and reports trouble to the user by prompt. The
 * reply at hand is the shared currentReply: storeReadReply overwrites it and leftOutLabel
 * describes whatever it holds at that moment.
 */
#include "packets/reply_packets.h"

#include "app/directories.h"
#include "packets/archivers.h"
#include "packets/systems.h"
#include "reading/find_menu.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/promptbox.h"
#include "screen/textscreen.h"

namespace kestrune {

bool storeReadReply(const ReadReplyHeader& header, const std::string& text) {
  currentReply.to = header.to;
  currentReply.from = header.from;
  currentReply.subject = header.subject;
  // Assigned rather than added, so no flag of the previous reply survives.
  currentReply.flags = header.isPrivate ? kReplyPrivate : 0;
  currentReply.areaNumber = header.areaNumber;
  // The text is set before it is wrapped, and both come before the save, which is handed no reply
  // and works from shared state.
  setReplyText(text);
  wrapReplyText();
  if (saveReplyStore(ReplyAdd)) return true;
  promptOk("The replies could not be stored:|" + replyFilePath());
  return false;
}

std::string leftOutLabel() { return currentReply.to + " (" + currentReply.subject + ")"; }

std::int32_t repliesLeftOut = 0;

void sayRepliesLeftOut(const std::vector<std::string>& labels) {
  // Set before the early return, so a packet that leaves nothing out puts the count back to 0.
  repliesLeftOut = static_cast<std::int32_t>(labels.size());
  if (labels.empty()) return;
  promptOk("These replies belong to no area of this packet|and are not in the reply packet:|" + listedNames(labels) +
           "||They stay with the loaded packet;|deleting the packet deletes them.");
}

std::string unknownSystemText(const std::string& fileName, const std::string& format) {
  return "The replies in " + fileName + "|" + "belong to an unknown system.||" + format +
         " reply packets do not contain the system information|" +
         "that is needed to add or modify replies. To obtain this|" +
         "information, you must first load a message packet from|" + "the desired system.";
}

void sayUnknownSystem(const std::string& fileName, const std::string& format) {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  promptOk(unknownSystemText(fileName, format));
}

bool restoreReplySystem(const std::string& packetId) {
  clearFindResults();
  // The directory is emptied before the copy comes back, as the reverse order would delete the
  // copy. When the restore fails, the former files are already gone.
  deleteAllFiles(workDirectory);
  if (restoreSystem(packetId)) return true;
  promptOk("The system of these replies could not be restored:|" + systemCopyPath(packetId));
  return false;
}

}  // namespace kestrune
