#include "packets/reply_packets.h"

#include "replies/reply_store.h"
#include "screen/promptbox.h"

namespace kestrune {

bool storeReadReply(const ReadReplyHeader& header, const std::string& text) {
  currentReply.to = header.to;
  currentReply.from = header.from;
  currentReply.subject = header.subject;
  currentReply.flags = header.isPrivate ? kReplyPrivate : 0;
  currentReply.areaNumber = header.areaNumber;
  setReplyText(text);
  wrapReplyText();
  if (saveReplyStore(ReplyAdd)) return true;
  promptOk("The replies could not be stored:|" + replyFilePath());
  return false;
}

std::string leftOutLabel() { return currentReply.to + " (" + currentReply.subject + ")"; }

std::int32_t repliesLeftOut = 0;

void sayRepliesLeftOut(const std::vector<std::string>& labels) {
  repliesLeftOut = static_cast<std::int32_t>(labels.size());
  if (labels.empty()) return;
  promptOk("These replies belong to no area of this packet|and are not in the reply packet:|" + listedNames(labels) +
           "||They stay with the loaded packet;|deleting the packet deletes them.");
}

}  // namespace kestrune
