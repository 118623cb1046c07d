// A SOUP reply archive of arbitrary REPLIES and message files read into the
// reply store of a SOUP system with a news and a mail area: no crash, no
// hang, every reply stored in an area of the list with a text of at most
// 40000 bytes, and nothing written but SYSTEM.DAT, REPLY.DAT and area files
// in the work directory.
//
// Input: a 32-bit little-endian length of REPLIES (cut to what the input
// holds), REPLIES, then the rest is both R0000001.MSG and R1.MSG, so that
// the names this program writes and short ones read it.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/import_home.h"
#include "packets/file_ops.h"
#include "packets/soup/soup_import.h"
#include "packets/soup/soup_replies.h"
#include "packets/systems.h"
#include "reading/message_files.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"

using namespace kestrune;

using kestrune::fuzzing::check;
using kestrune::fuzzing::lengthAt;

namespace {

// SYSTEM.DAT of the system the replies join, made once.
std::string systemFile;

bool prepare() {
  if (!fuzzing::prepareImportHome()) return false;
  allocEditorBlocks();
  deleteAllFiles(workDirectory);
  clearSystemRecord();
  systemRecord.packetKind = PacketSoup;
  systemRecord.packetId = kSoupPacketId;
  systemRecord.systemName = kSoupSystemName;
  if (!writeSystemHeader() || !insertArea("comp.misc", 0, 0) || !insertArea("Email", 1, AreaMail)) return false;
  MemBlock image;
  std::int32_t size = 0;
  if (!readWholeFile(systemFilePath(), image, size)) return false;
  const ByteView view(image, size);
  systemFile.assign(reinterpret_cast<const char*>(view.data), view.size);
  return true;
}

bool workFileName(const std::string& name) { return name == kReplyFileName || fuzzing::areaFileName(name); }

// Only SYSTEM.DAT, REPLY.DAT and area files in the work directory; the
// archive's files in TEMP; nothing anywhere else.
void checkWrites() {
  namespace fs = std::filesystem;
  for (const auto& e : fs::recursive_directory_iterator(fuzzing::fuzzHome)) {
    const fs::path rel = fs::relative(e.path(), fuzzing::fuzzHome);
    check(rel.begin()->string() == "WORK");
    if (rel.parent_path() == "WORK" && e.is_regular_file()) check(workFileName(rel.filename().string()));
  }
}

bool inAreaList(std::int32_t number) {
  AreaRecord area;
  for (std::int32_t at = 0; areaAt(at, area); ++at) {
    if (area.areaNumber == number) return true;
  }
  return false;
}

void checkStore(std::int32_t stored) {
  loadReplyStore();
  buildAreaList(AllAreas);
  check(stored >= 0 && stored == replyStore.count);
  for (std::int32_t n = 0; n < replyStore.count; ++n) {
    check(loadReply(n));
    check(currentReply.textLength >= 0 && currentReply.textLength <= kMaxSoupReplyText);
    check(inAreaList(currentReply.areaNumber));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready || size < 4) return 0;
  const std::size_t repliesLength = std::min(lengthAt(data), size - 4);
  const std::uint8_t* rest = data + 4 + repliesLength;
  const std::size_t restLength = static_cast<std::size_t>(data + size - rest);
  deleteAllFiles(temporaryDirectory);
  deleteAllFiles(workDirectory);
  check(writeWholeFile(systemFilePath(), systemFile) && loadSystem(AllAreas));
  fuzzing::writeTemporaryFile(kRepliesFileName, data + 4, repliesLength);
  fuzzing::writeTemporaryFile("R0000001.MSG", rest, restLength);
  fuzzing::writeTemporaryFile("R1.MSG", rest, restLength);
  checkStore(readSoupReplies());
  checkWrites();
  return 0;
}
