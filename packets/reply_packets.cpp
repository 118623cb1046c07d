#include "packets/reply_packets.h"

#include <algorithm>

#include "app/directories.h"
#include "packets/archivers.h"
#include "packets/systems.h"
#include "reading/find_menu.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/memblock.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

// About 1.5 seconds (delay steps of 150 ms): long enough to read a path.
constexpr int kReadingDelaySteps = 10;
constexpr std::size_t kStatusTextWidth = 72;

void setCurrentReply(const ReadReplyHeader& header, const std::string& text) {
  currentReply.to = header.to;
  currentReply.from = header.from;
  currentReply.subject = header.subject;
  currentReply.flags = header.isPrivate ? kReplyPrivate : 0;
  currentReply.areaNumber = header.areaNumber;
  setReplyText(text);
  wrapReplyText();
}

// The current reply's text as every packet writer gives it: its display
// lines, each ended by a CR. A packet read back brings soft wraps as line
// ends, so texts are the same when these are.
std::string currentLines() {
  std::string text;
  for (std::int32_t k = 0; k <= currentReply.lastLine; ++k) {
    const std::string line = replyLine(k);
    text += line.empty() || line.back() != '\r' ? line + '\r' : line;
  }
  return text;
}

// The fields as the store keeps them, in the packet's form.
ReadReplyHeader comparedForm(const ReadReplyHeader& header, PacketFieldsForm form) {
  ReadReplyHeader cut = header;
  cut.to = cut.to.substr(0, static_cast<std::size_t>(kMaxReplyString));
  cut.subject = cut.subject.substr(0, static_cast<std::size_t>(kMaxReplyString));
  return form(cut);
}

// A stored reply equal to the one read: the same area, recipient and
// subject in the packet's form, and the same lines. Only records whose
// header fields agree are loaded to compare their texts.
bool alreadyStored(const ReadReplyHeader& header, const std::string& lines, PacketFieldsForm form) {
  const std::int32_t area = header.areaNumber & 0xFFFF;
  const ReadReplyHeader read = comparedForm(header, form);
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    const std::int32_t at = replyStore.offsets[static_cast<std::size_t>(i)];
    if (readWord(replyStore.data, at + kReplyAreaOffset) != area) continue;
    const ReadReplyHeader stored = comparedForm({replyTo(i), "", replySubject(i), false, area}, form);
    if (stored.to != read.to || stored.subject != read.subject) continue;
    if (loadReply(i) && currentLines() == lines) return true;
  }
  return false;
}

}  // namespace

RepliesRead repliesRead;

StoredReply storeReadReply(const ReadReplyHeader& header, const std::string& text, PacketFieldsForm form) {
  setCurrentReply(header, text);
  if (alreadyStored(header, currentLines(), form)) {
    ++repliesRead.alreadyStored;
    return StoredReply::AlreadyStored;
  }
  // The comparison loaded stored replies into the current one.
  setCurrentReply(header, text);
  if (saveReplyStore(ReplyAdd)) {
    ++repliesRead.added;
    return StoredReply::Added;
  }
  repliesRead.failed = true;
  promptOk("The replies could not be stored:|" + replyFilePath());
  return StoredReply::NotStored;
}

void sayRepliesRead(const std::string& fileName) {
  const RepliesRead& r = repliesRead;
  if (r.failed) return;
  if (r.added == 0 && r.alreadyStored == 0) {
    promptOk("The reply packet " + fileName + "|holds no replies.");
  } else if (r.alreadyStored > 0) {
    promptOk("Of the replies in " + fileName + "|" + std::to_string(r.added) + " were new and were added;|" +
             std::to_string(r.alreadyStored) + " were in the reply store already|and were not added again.");
  }
}

void sayReplyPacketWritten(const std::string& path, const std::string& packetId) {
  const std::string title = "Reply packet written to";
  if (!packetId.empty() && replyPacketStem(packetId) != upperText(packetId)) {
    promptOk(title + "|" + path + "||The identifier " + packetId + " is no DOS file name:|" +
             "the packet is named like the system's copy.");
    return;
  }
  sayFileWritten(title, path);
}

void sayFileWritten(const std::string& title, const std::string& path) {
  const std::string shown = path.size() <= kStatusTextWidth ? path : path.substr(path.size() - kStatusTextWidth);
  showStatus(static_cast<int>(std::max(title.size(), shown.size()) + 4), title, shown);
  delay(kReadingDelaySteps);
}

std::string leftOutLabel() { return currentReply.to + " (" + currentReply.subject + ")"; }

std::int32_t repliesLeftOut = 0;

void sayRepliesLeftOut(const std::vector<std::string>& labels) {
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
  deleteAllFiles(workDirectory);
  if (restoreSystem(packetId)) return true;
  promptOk("The system of these replies could not be restored:|" + systemCopyPath(packetId));
  return false;
}

}  // namespace kestrune
