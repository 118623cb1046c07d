// A QWK reply file of arbitrary bytes read into the reply store: never a
// read outside the file or the text buffer, never a loop, every reply found
// stored whole once (one equal to an earlier one counted as already stored),
// and block counts of any value passed in bounded steps.
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/directories.h"
#include "fuzz/fuzz_home.h"
#include "packets/qwk/qwk_replies.h"
#include "packets/reply_packets.h"
#include "platform/dosfs.h"
#include "reading/message_base.h"
#include "reading/message_files.h"
#include "replies/reply_editor.h"
#include "replies/reply_store.h"

using namespace kestrune;

namespace {

const char* readBack(const std::uint8_t* data, std::size_t size) {
  std::vector<QwkReply> replies;
  parseQwkReplies(ByteView(data, size), kReplyTextSize, replies);
  // Every reply takes at least its header block after block 0.
  if (!replies.empty() && replies.size() > size / 128) return "more replies than header blocks";
  for (const QwkReply& r : replies) {
    if (r.text.size() > static_cast<std::size_t>(kReplyTextSize)) return "a text longer than the buffer";
    if (r.to.size() > 25 || r.from.size() > 25 || r.subject.size() > 25) return "a name wider than its field";
    if (r.conference < 0 || r.conference > 65535) return "a conference outside 0-65535";
  }
  platform::removeFile(replyFilePath());
  const std::string file = temporaryDirectory + "FUZZ.MSG";
  if (!writeWholeFile(file, std::string_view(reinterpret_cast<const char*>(data), size))) return "FUZZ.MSG not written";
  repliesRead = {};
  const std::int32_t stored = readQwkReplies(file);
  // A reply equal to one stored before it is not stored again.
  if (stored != repliesRead.added || stored + repliesRead.alreadyStored != static_cast<std::int32_t>(replies.size()) ||
      replyStore.count != stored) {
    return "replies lost or doubled";
  }
  for (std::int32_t i = 0; i < replyStore.count; ++i) {
    if (!loadReply(i)) return "a stored reply that does not load";
    if (currentReply.textLength < 0 || currentReply.textLength > kReplyTextSize) return "text outside the buffer";
  }
  return nullptr;
}

bool prepare() {
  if (!fuzzing::makeFuzzHome()) return false;
  platform::makeDirectory("C:\\WORK");
  platform::makeDirectory("C:\\WORK\\TEMP");
  workDirectory = "C:\\WORK\\";
  temporaryDirectory = "C:\\WORK\\TEMP\\";
  initMessageBase();
  allocEditorBlocks();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready) return 0;
  fuzzing::stopIfBroken(readBack(data, size));
  return 0;
}
