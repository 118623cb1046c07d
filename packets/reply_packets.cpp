#include "packets/reply_packets.h"

#include <algorithm>

#include "config/directories.h"
#include "core/memblock.h"
#include "packets/file_ops.h"
#include "packets/systems.h"
#include "reading/archive_sent.h"
#include "reading/find_menu.h"
#include "replies/reply_store.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

// About 1.5 seconds (delay steps of 150 ms): long enough to read a path.
constexpr int kReadingDelaySteps = 10;
constexpr std::size_t kStatusTextWidth = 72;

// A text's display lines as every packet writer gives them, each ended by a
// CR. A packet read back brings soft wraps as line ends, so texts are the
// same when these are.
std::string linesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line.empty() || line.back() != '\r' ? line + '\r' : line;
  return text;
}

// The fields as the store keeps them, in the packet's form.
ReadReplyHeader comparedForm(const ReadReplyHeader& header, PacketFieldsForm form) {
  ReadReplyHeader cut = header;
  cut.to = cut.to.substr(0, static_cast<std::size_t>(kMaxReplyString));
  cut.subject = cut.subject.substr(0, static_cast<std::size_t>(kMaxReplyString));
  return form(cut);
}

// A recipient and subject that, in the packet's form, are those read.
bool sameFields(const ReadReplyHeader& read, const std::string& to, const std::string& subject, PacketFieldsForm form) {
  const ReadReplyHeader stored = comparedForm({to, "", subject, false, read.areaNumber}, form);
  return stored.to == read.to && stored.subject == read.subject;
}

// A reply equal to the one read, stored or read before it: the same area,
// recipient and subject in the packet's form, and the same lines. Only
// stored replies whose header fields agree are read to compare their texts.
bool alreadyStored(const ReadReplyHeader& header, const std::string& lines, PacketFieldsForm form,
                   const std::vector<ReplyRecord>& read) {
  const std::int32_t area = header.areaNumber & 0xFFFF;
  const ReadReplyHeader wanted = comparedForm(header, form);
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    const std::int32_t at = replyStore.offsets[static_cast<std::size_t>(i)];
    if (readWord(replyStore.data, at + kReplyAreaOffset) != area) continue;
    if (!sameFields(wanted, replyTo(i), replySubject(i), form)) continue;
    ReplyRecord stored;
    if (storedReply(i, stored) && linesText(stored.lines) == lines) return true;
  }
  return std::any_of(read.begin(), read.end(), [&](const ReplyRecord& r) {
    return (r.areaNumber & 0xFFFF) == area && sameFields(wanted, r.to, r.subject, form) && linesText(r.lines) == lines;
  });
}

}  // namespace

RepliesRead repliesRead;

StoredReply storeReadReply(const ReadReplyHeader& header, const std::string& text, PacketFieldsForm form,
                           std::vector<ReplyRecord>& read) {
  ReplyRecord reply{header.isPrivate ? kReplyPrivate : 0, header.areaNumber, 0, 0, header.to, header.from,
                    header.subject, text.substr(0, static_cast<std::size_t>(kReplyTextSize)), {}};
  reply.lines = replyLines(reply.text);
  reply.reference = header.reference;
  if (alreadyStored(header, linesText(reply.lines), form, read)) {
    ++repliesRead.alreadyStored;
    return StoredReply::AlreadyStored;
  }
  read.push_back(std::move(reply));
  ++repliesRead.added;
  return StoredReply::Added;
}

bool storeRepliesRead(const std::vector<ReplyRecord>& read) {
  if (read.empty() || addReplies(read)) return true;
  repliesRead.added -= static_cast<std::int32_t>(read.size());
  repliesRead.failed = true;
  promptOk("The replies could not be stored:|" + replyFilePath());
  return false;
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
  // Written, the replies are sent as far as the archive can tell.
  ReplyRecord reply;
  for (std::int32_t n = 0; storedReply(n, reply); ++n) {
    if (reply.areaNumber != kNoReplyArea) archiveSentReply(reply.areaNumber, reply.from, reply.subject, reply.text);
  }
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

std::string leftOutLabel(const ReplyRecord& reply) { return reply.to + " (" + reply.subject + ")"; }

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
