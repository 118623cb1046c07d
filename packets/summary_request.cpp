/*
 * Turns an unpacked SUMMARY into a request file of the user's marks and packs it for sending.
 * readSummary moves the data from the temporary directory through a parsed list and the marking
 * screen to the request file, then calls packSummary, which needs that file alone. Both empty the
 * shared temporary directory, so nothing else may be kept there.
 */
#include "packets/summary_request.h"

#include <string_view>

#include "config/directories.h"
#include "config/options.h"
#include "core/byteview.h"
#include "core/memblock.h"
#include "packets/archivers.h"
#include "packets/file_ops.h"
#include "packets/reply_packets.h"
#include "packets/systems.h"
#include "platform/dosfs.h"
#include "reading/message_files.h"
#include "reading/summary_index.h"
#include "screen/input.h"
#include "screen/promptbox.h"

namespace kestrune {

std::string summaryRequestPath() { return workDirectory + kSummaryFileName; }

void readSummary(int compression) {
  const std::string request = summaryRequestPath();
  // The early returns below then leave no request, and packSummary has no marks of an earlier
  // summary to pack.
  if (fileExists(request)) platform::removeFile(request);
  const std::string source = temporaryDirectory + kSummaryFileName;
  if (!fileExists(source)) {
    deleteAllFiles(temporaryDirectory);
    promptOk("This packet holds no SUMMARY file.");
    return;
  }
  SummaryList list;
  {
    // The raw file is released before the screen runs, so the list must own its text.
    MemBlock image;
    std::int32_t size = 0;
    const bool read = readWholeFile(source, image, size);
    deleteAllFiles(temporaryDirectory);
    if (!read) {
      promptOk("The summary file could not be read.");
      return;
    }
    const ByteView view(image, size);
    list = parseSummary(std::string_view(reinterpret_cast<const char*>(view.data), view.size));
  }
  summaryIndex(list);
  // However the screen ended, the marks as they stand are the request.
  if (!writeWholeFile(request, summaryRequestText(list))) {
    if (!input.quitRequested) promptOk("The request file could not be written:|" + request);
    return;
  }
  packSummary(compression);
}

bool packSummary(int compression) {
  const std::string request = summaryRequestPath();
  if (!fileExists(request)) return false;
  // Kind 2, CompressionNone, returns true here although no archive was made.
  if (compression != CompressionZip && compression != CompressionLha) return true;
  // The archive keeps its name whichever archiver packs it.
  const std::string archive = options.replyPacketPath + kSummaryArchiveName;
  deleteAllFiles(temporaryDirectory);
  // The directory was just emptied, so it holds the request alone when the archiver runs; a failed
  // copy skips the archiver.
  const bool packed = copyFile(request, temporaryDirectory + kSummaryFileName) &&
                      packReplyPacket(archive, compression, "Compressing Summary File...");
  deleteAllFiles(temporaryDirectory);
  if (input.quitRequested) return packed;
  if (packed) {
    sayFileWritten("Summary request written to", archive);
  } else {
    promptOk("The summary request could not be packed:|" + archive + "|It is kept as " + request + ".");
  }
  return packed;
}

}  // namespace kestrune
