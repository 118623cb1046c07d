// A Bluewave reply index (.UPL or .UPI) of arbitrary bytes and a text file
// read into the reply store of a system with the areas ALPHA and beta: never
// a read outside the index or the text buffer, never a loop, only whole
// records with a tag and a bare file name taken, every reply in one of the
// areas or, when its tag names none, in no area, and stored whole, nothing
// written outside the work directory.
//
// Input: one byte (bit 0: 0 .UPL, 1 .UPI), a 32-bit little-endian length of
// the index (cut to what the input holds), the index, then the text of 0.TXT.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/import_home.h"
#include "packets/bluewave/bluewave_replies.h"
#include "packets/file_ops.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "platform/dosfs_names.h"
#include "reading/message_base.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"

using namespace kestrune;

namespace {

constexpr std::int32_t kAlphaArea = 0, kBetaArea = 1;

const char* checkParsed(const std::vector<BluewaveReply>& replies, std::size_t size, bool upl) {
  const std::size_t smallest = upl ? kUplRecordSize : kUpiRecordSize;
  if (replies.size() > size / smallest) return "more replies than whole records";
  for (const BluewaveReply& r : replies) {
    if (r.echoTag.empty() || r.echoTag.size() > static_cast<std::size_t>(kIndexEchoTagWidth)) return "a bad echo tag";
    if (!platform::dosnames::validDosName(r.fileName, false)) return "a file name that is no bare 8.3 name";
    if (r.from.size() > 36 || r.to.size() > 36 || r.subject.size() > 72) return "a text wider than its field";
  }
  return nullptr;
}

const char* checkStored(std::int32_t stored, std::size_t parsed) {
  if (stored < 0 || static_cast<std::size_t>(stored) > parsed || replyStore.count != stored) return "replies lost or doubled";
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    if (!loadReply(i)) return "a stored reply that does not load";
    if (currentReply.textLength < 0 || currentReply.textLength > kReplyTextSize) return "text outside the buffer";
    const std::int32_t area = currentReply.areaNumber;
    if (area != kAlphaArea && area != kBetaArea && area != kNoReplyArea) return "a reply outside the areas";
  }
  return nullptr;
}

// Only the work directory's own files and the two files written here.
const char* checkWrites() {
  namespace fs = std::filesystem;
  for (const auto& e : fs::recursive_directory_iterator(fuzzing::fuzzHome)) {
    const fs::path rel = fs::relative(e.path(), fuzzing::fuzzHome);
    if (rel.begin()->string() != "WORK") return "a file outside the work directory";
  }
  return nullptr;
}

const char* readBack(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return nullptr;
  const bool upl = (data[0] & 1) == 0;
  const std::size_t length = std::min(fuzzing::lengthAt(data + 1), size - 5);
  const std::uint8_t* index = data + 5;
  std::vector<BluewaveReply> replies;
  (upl ? parseUplReplies : parseUpiReplies)(ByteView(index, length), replies);
  if (const char* broken = checkParsed(replies, length, upl)) return broken;
  deleteAllFiles(temporaryDirectory);
  platform::removeFile(replyFilePath());
  fuzzing::writeTemporaryFile(upl ? "FUZZ.UPL" : "FUZZ.UPI", index, length);
  fuzzing::writeTemporaryFile("0.TXT", index + length, size - 5 - length);
  const std::int32_t stored = upl ? readUplReplies() : readUpiReplies();
  if (const char* broken = checkStored(stored, replies.size())) return broken;
  return checkWrites();
}

bool prepare() {
  if (!fuzzing::prepareImportHome()) return false;
  allocEditorBlocks();
  clearSystemRecord();
  systemRecord.packetKind = PacketBluewave;
  systemRecord.packetId = "FUZZ";
  if (!writeSystemHeader()) return false;
  appendArea("Alpha", std::string("1\0ALPHA", 7), kAlphaArea, 0);
  appendArea("Beta", std::string("2\0beta", 6), kBetaArea, 0);
  appendArea(kBulletinAreaName, "", kBulletinAreaNumber, 0);
  return writeSystemImage() && loadSystem(AllAreas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready) return 0;
  fuzzing::stopIfBroken(readBack(data, size));
  return 0;
}
