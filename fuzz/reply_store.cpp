// REPLY.DAT of arbitrary bytes: loading it, every reply read into the
// current reply, its display lines, and a save of each mode never read
// outside the image or the text buffer, never loop, and keep every listed
// record whole.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/directories.h"
#include "fuzz/fuzz_home.h"
#include "platform/dosfs.h"
#include "reading/message_files.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"

using namespace kestrune;

namespace {

// Walks the offsets the store lists, not the raw image, so bytes that were never listed as a
// record are not judged. Returns null when every record has at least the minimum length and fits
// in the image from its offset on.
const char* recordsBroken() {
  for (std::int32_t offset : replyStore.offsets) {
    const std::int32_t length = readLong(replyStore.data, offset);
    if (length < kMinReplyRecordLength || !replyStore.data.span(offset, length)) return "a record outside the image";
  }
  return nullptr;
}

// Judges whatever reply was loaded last, so loadReply must have succeeded first.
const char* linesBroken() {
  const CurrentReply& r = currentReply;
  if (r.textLength < 0 || r.textLength > kReplyTextSize) return "text longer than the buffer";
  if (r.lastLine < 0 || r.lastLine > kLastReplyLine) return "lastLine outside the index";
  // Asks for one line past lastLine as well, because the index just after the end must also give a
  // line within the width.
  for (std::int32_t n = 0; n <= r.lastLine + 1; ++n) {
    if (replyLine(n).size() > static_cast<std::size_t>(kReplyLineWidth)) return "a line wider than 80";
  }
  return nullptr;
}

// Reply i read apart from the editor is the one just loaded into it.
const char* storedDiffers(std::int32_t i) {
  // Needs loadReply(i) to have run just before with the same i; otherwise two different replies
  // are compared.
  ReplyRecord stored;
  if (!storedReply(i, stored)) return "a listed reply that cannot be read";
  const CurrentReply& r = currentReply;
  std::vector<std::string> lines;
  for (std::int32_t n = 0; n <= r.lastLine; ++n) lines.push_back(replyLine(n));
  if (stored.lines != lines || stored.text != replyTextBytes(0, r.textLength)) return "stored lines differ";
  if (stored.flags != r.flags || stored.areaNumber != r.areaNumber || stored.date != r.date || stored.time != r.time ||
      stored.to != r.to || stored.from != r.from || stored.subject != r.subject) {
    return "stored fields differ";
  }
  return nullptr;
}

const char* loadReplies(const std::uint8_t* data, std::size_t size) {
  if (!writeWholeFile(replyFilePath(), std::string_view(reinterpret_cast<const char*>(data), size))) {
    return "REPLY.DAT not written";
  }
  loadReplyStore();
  if (const char* broken = recordsBroken()) return broken;
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    if (!loadReply(i)) return "a listed reply that does not load";
    if (const char* broken = linesBroken()) return broken;
    if (const char* broken = storedDiffers(i)) return broken;
  }
  const std::int32_t before = replyStore.count;
  // The input's size picks the reply and the save mode, so no input bytes are spent on them: size
  // 11 with 4 replies gives index 3 and mode 2. An empty store takes index 0, which avoids a
  // modulo by zero.
  replyStore.currentIndex = before > 0 ? static_cast<std::int32_t>(size % static_cast<std::size_t>(before)) : 0;
  const auto mode = static_cast<ReplySaveMode>(size % 3);
  if (!saveReplyStore(mode)) return "REPLY.DAT not saved";
  // With 3 replies the count must become 4 after an add, 3 after a replace and 2 in the remaining
  // mode. From an empty store these are 1, 1 and 0: a replace then adds its reply, and the count
  // never goes below zero.
  const std::int32_t expected = mode == ReplyAdd ? before + 1 : mode == ReplyReplace ? std::max(before, 1) : std::max(before - 1, 0);
  if (replyStore.count != expected) return "a save that lost or doubled a reply";
  // The save changes the store, so its offsets are checked again against the image it left.
  return recordsBroken();
}

bool prepare() {
  if (!fuzzing::makeFuzzHome()) return false;
  platform::makeDirectory("C:\\WORK");
  workDirectory = "C:\\WORK\\";
  allocEditorBlocks();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Set up once per process; if that fails, every input is skipped.
  static const bool ready = prepare();
  if (!ready) return 0;
  fuzzing::stopIfBroken(loadReplies(data, size));
  return 0;
}
