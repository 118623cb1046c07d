#include "packets/packet_life.h"

#include <string>

#include "config/directories.h"
#include "packets/archivers.h"
#include "packets/bluewave/bluewave_replies.h"
#include "packets/file_ops.h"
#include "packets/packet_loading.h"
#include "packets/qwk/qwk_replies.h"
#include "packets/reply_packets.h"
#include "packets/soup/soup_replies.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/find_menu.h"
#include "reading/message_base.h"
#include "replies/reply_store.h"
#include "screen/promptbox.h"

namespace kestrune {

std::string lastCharacters(const std::string& text, std::size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

namespace {

// How each packet kind's replies leave: the writer (true when the replies
// are safe) and the path it gives the reply packet.
struct ReplyWriter {
  PacketKind packetKind;
  bool (*write)();
  std::string (*path)();
};
const ReplyWriter kReplyWriters[] = {
    {PacketQwk, writeQwkReplies, qwkReplyPacketPath},
    {PacketSoup, writeSoupReplies, soupReplyPacketPath},
    {PacketBluewave, writeBluewaveReplies, bluewaveReplyPacketPath},
    {PacketBluewaveAlt, writeBluewaveReplies, bluewaveReplyPacketPath},
};

const ReplyWriter* replyWriter() {
  for (const ReplyWriter& writer : kReplyWriters)
    if (writer.packetKind == systemRecord.packetKind) return &writer;
  return nullptr;
}

// A kind no writer knows (a damaged SYSTEM.DAT) has its replies safe only
// when there are none.
bool writeReplyPacket() {
  if (const ReplyWriter* writer = replyWriter()) return writer->write();
  loadReplyStore();
  return replyStore.count == 0;
}

std::string replyPacketPath() {
  const ReplyWriter* writer = replyWriter();
  return writer ? writer->path() : std::string();
}

// An uncompressed SOUP packet is the files in its directory, any other
// packet its one file.
bool plainSoupPacket() {
  return systemRecord.compression == CompressionNone && systemRecord.packetKind == PacketSoup;
}

std::string packetDirectory() {
  const std::string& path = systemRecord.packetPath;
  return path.substr(0, path.rfind('\\') + 1);
}

// Deletes the packet where it lies. False when any of it stays.
bool deletePacketFiles() {
  if (plainSoupPacket()) return collectSoupDirectory(packetDirectory(), true);
  return platform::removeFile(systemRecord.packetPath);
}

// The most of a path the question shows; a longer one loses its start.
constexpr std::size_t kMaxQuestionPath = 40;

std::string shownPath(const std::string& path) {
  return path.size() <= kMaxQuestionPath ? path : "..." + lastCharacters(path, kMaxQuestionPath - 3);
}

// What a Yes deletes, by the DOS path the System screen shows.
std::string packetToDelete() {
  if (plainSoupPacket()) return "AREAS and its message files in " + shownPath(packetDirectory());
  return shownPath(systemRecord.packetPath);
}

const char* const kLeftOutOnLoad =
    "The replies that are not in the reply packet|are only in the loaded packet.|"
    "Loading another packet deletes them unsent.";

// The user's word before a load empties the work directory of replies that
// are in no reply packet; a closing program cancels.
bool loadAnyway(const std::string& text) {
  int answer = 1;
  promptBox(text, "", 1, "Cancel|Load Anyway", 0, answer);
  return answer == 2;
}

}  // namespace

std::string unsentRepliesText(Leaving why, const std::string& packetPath) {
  const std::string head = "The reply packet could not be made:|" + (packetPath.empty() ? "(no system identifier)" : packetPath) +
                           "||";
  if (why != LeavingForQuit)
    return head + "Your replies are still in the loaded packet.|Loading another packet deletes them unsent.";
  return head + "Your replies stay in the loaded packet; the reply|packet is made again when you next quit or load.";
}

bool leavePacket(Leaving why) {
  repliesLeftOut = 0;
  if (!writeReplyPacket()) {
    const std::string packetPath = replyPacketPath();
    // Without an identifier no packet can ever be made; quitting loses
    // nothing, so only a load asks.
    if (why == LeavingForQuit && packetPath.empty()) return true;
    const std::string text = unsentRepliesText(why, packetPath);
    if (why != LeavingForQuit) {
      if (!loadAnyway(text)) return false;
    } else {
      promptOk(text);
      // Deleting the packet would empty the work directory, replies and all.
      return true;
    }
  } else if (why != LeavingForQuit && repliesLeftOut > 0 && !loadAnyway(kLeftOutOnLoad)) {
    // The replies no packet holds are only in the work directory, which
    // the load empties.
    return false;
  }
  if (why == LeavingForReload || !fileExists(systemRecord.packetPath)) return true;
  int answer = 2;
  promptBox("Do you want to delete the current packet?|" + packetToDelete(), "", 2, "Yes|No", 0, answer,
            PromptEscapeAsEnter);
  if (answer != 1) return true;
  if (!deletePacketFiles()) {
    promptOk("The packet could not be deleted:|" + systemRecord.packetPath + "|It is still loaded.");
    return true;
  }
  clearFindResults();
  deleteAllFiles(workDirectory);
  loadSystem(AreasWithMessages);
  return true;
}

}  // namespace kestrune
