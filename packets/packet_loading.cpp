#include "packets/packet_loading.h"

#include "config/directories.h"
#include "config/options.h"
#include "packets/archive_listing.h"
#include "packets/archivers.h"
#include "packets/bluewave/bluewave_import.h"
#include "packets/bluewave/bluewave_replies.h"
#include "packets/file_ops.h"
#include "packets/packet_life.h"
#include "packets/qwk/qwk_import.h"
#include "packets/qwk/qwk_replies.h"
#include "packets/soup/soup_import.h"
#include "packets/soup/soup_replies.h"
#include "packets/summary_request.h"
#include "packets/systems.h"
#include "packets/textutil.h"
#include "platform/dosfs.h"
#include "reading/find_menu.h"
#include "reading/message_base.h"
#include "screen/buttons.h"
#include "screen/input.h"
#include "screen/promptbox.h"
#include "screen/text.h"
#include "screen/textscreen.h"

namespace kestrune {

namespace {

struct KindTest {
  bool whole;  // true: the name equals the text; false: it contains it
  const char* text;
  int flag;
};
// In the order they are tried; the first that passes gives the bit.
constexpr KindTest kKindTests[] = {
    {true, "CONTROL.DAT", KindControlDat}, {true, "MESSAGES.DAT", KindMessagesDat},
    {true, "AREAS", KindAreas},            {true, "REPLIES", KindReplies},
    {true, "SUMMARY", KindSummary},        {false, ".MSG", KindMsg},
    {false, ".INF", KindInf},              {false, ".FTI", KindFti},
    {false, ".DAT", KindDat},              {false, ".MIX", KindMix},
    {false, ".UPL", KindUpl},              {false, ".UPI", KindUpi},
    {false, ".IDX", KindIdx},              {false, "SUMMARY", KindSummaryName},
};

using PacketHandler = void (*)(const std::string& directory, const std::string& fileName, int compression,
                               int& next);

// A summary stands beside the loaded packet: nothing of that is left or
// changed. Only a SUMMARY this unpack brought is read.
void loadSummaryFile(const std::string& directory, const std::string& fileName, int compression, int&) {
  if (unpackPacket(directory, fileName, compression)) readSummary(compression);
  deleteAllFiles(temporaryDirectory);
}
void loadQwkPacket(const std::string& directory, const std::string& fileName, int compression, int& next) {
  loadMessagePacket(directory, fileName, compression, kQwkFormat, next);
}
void loadSoupPacket(const std::string& directory, const std::string& fileName, int compression, int& next) {
  loadMessagePacket(directory, fileName, compression, kSoupFormat, next);
}
void loadBluewavePacket(const std::string& directory, const std::string& fileName, int compression, int& next) {
  loadMessagePacket(directory, fileName, compression, kBluewaveFormat, next);
}
void refuseFile(const std::string&, const std::string& fileName, int, int&) {
  setDrawPage(1);
  clearPage();
  drawMenuBar();
  promptOk(notAPacketText(fileName));
}

// Indexed by PacketType.
constexpr PacketHandler kHandlers[] = {
    loadSummaryFile, loadQwkPacket,  loadSoupPacket,      loadSoupReplies,
    loadBluewavePacket, loadQwkReplies, loadBluewaveReplies, refuseFile,
};
// packetTypeOf's result indexes the array without a range check, so a type added without a handler
// must fail to compile. The assert compares the count alone; the order has to be kept equal to the
// enum by hand.
static_assert(sizeof kHandlers / sizeof kHandlers[0] == PacketUnknown + 1);

ParseResult noBulletins() { return {}; }

// Looks in the temporary directory, so the answer means something only after unpackPacket has
// filled it.
bool requiredFilesPresent(const MessagePacketFormat& format) {
  for (const std::string& pattern : format.requiredFiles) {
    if (!fileExists(temporaryDirectory + pattern)) return false;
  }
  return true;
}

// A killed import leaves the marker, and the next start says so. A marker
// that cannot be written leaves the import to find the full disk and say it.
void markImportStarted() {
  platform::FileChannel marker;
  if (marker.openOutput(importMarkerPath())) marker.close();
}

// The work directory emptied and the packet imported into it, marked as not
// whole until the import and the system copy are done.
void importPacket(const MessagePacketFormat& format, const std::string& packetPath, int compression) {
  clearSystemRecord();
  systemRecord.packetPath = packetPath;
  systemRecord.compression = compression;
  clearFindResults();
  deleteAllFiles(workDirectory);
  markImportStarted();
  if (!format.statusText.empty()) showStatus(30, format.statusText, "");
  importMessagePacket(format);
  if (!saveSystemCopyOf(systemView())) promptOk("The copy of this system could not be saved:|" + systemCopyPath(systemRecord.packetId));
  platform::removeFile(importMarkerPath());
}

}  // namespace

const DispatchRow kDispatchTable[8] = {
    {KindSummary, 0, PacketSummaryFile},
    {KindControlDat | KindMessagesDat, 0, PacketQwkMessages},
    {KindAreas, KindMsg | KindIdx, PacketSoupMessages},
    {KindReplies | KindMsg, 0, PacketSoupReplies},
    {KindInf | KindFti | KindDat | KindMix, 0, PacketBluewaveMessages},
    // Only Bluewave reply packets hold an upload index; their texts may be
    // named *.MSG, as other readers name them.
    {0, KindUpl | KindUpi, PacketBluewaveReplies},
    {KindMsg, 0, PacketQwkReplies},
    // A name like SUMMARY.TXT is a summary only when nothing else is: a
    // message packet may carry such a file.
    {KindSummaryName, 0, PacketSummaryFile},
};

const MessagePacketFormat kQwkFormat = {{"CONTROL.DAT", "MESSAGES.DAT"},
                                        "Processing System Info...",
                                        qwkPacketDescribed,
                                        readQwkSystem,
                                        readQwkAreas,
                                        ShellSortByName,
                                        importQwkMessages,
                                        importQwkBulletins};
// A packet of index-only areas holds no .MSG file: AREAS is what it needs.
const MessagePacketFormat kSoupFormat = {
    {"AREAS"}, "", soupPacketDescribed, readSoupSystem, readSoupAreas, StableSortByName, importSoupMessages, noBulletins};
const MessagePacketFormat kBluewaveFormat = {{"*.INF", "*.FTI", "*.MIX"},
                                             "",
                                             bluewavePacketDescribed,
                                             readBluewaveSystem,
                                             readBluewaveAreas,
                                             ShellSortByName,
                                             importBluewaveMessages,
                                             importBluewaveBulletins};

void importMessagePacket(const MessagePacketFormat& format) {
  ParseResult damage;
  const auto note = [&damage](const ParseResult& step) {
    if (damage.ok()) damage = step;
  };
  note(format.readSystem());
  // A failure to write is said when the whole image is written at the end.
  startImportedSystem();
  note(format.readAreas());
  sortAreaImage(format.areaSort);
  startImportCounter();
  note(format.importMessages());
  note(format.importBulletins());
  sayPacketDamaged(damage);
  writeImportedSystem();
  buildAreaList(AreasWithMessages);
}

// Each name yields one bit at most, so the whole-name tests must come first: CONTROL.DAT also
// contains .DAT, but returns KindControlDat and never reaches KindDat. The comparison is
// case-sensitive.
int kindFlagOf(const std::string& entryName) {
  for (const KindTest& test : kKindTests) {
    const bool passes = test.whole ? entryName == test.text : entryName.find(test.text) != std::string::npos;
    if (passes) return test.flag;
  }
  return 0;
}

// Bits are joined with OR, so the order of entries and repeated kinds make no difference. An empty
// list gives 0, which no dispatch row accepts.
int kindFlagsOf(const std::vector<std::string>& entries) {
  int flags = 0;
  for (const std::string& name : entries) flags |= kindFlagOf(name);
  return flags;
}

int uncompressedKindFlags(const std::string& directory, const std::string& fileName) {
  // Index files count only when AREAS itself was chosen, while a .MSG file in the directory is
  // enough whatever the chosen name. Both cases return 4 + 16 = 20, the bits the SOUP message row
  // asks for, so packets with index files alone pass too.
  const bool soup = fileExists(directory + "*.MSG") ||
                    (fileExists(directory + "*.IDX") && upperText(fileName) == "AREAS");
  return soup ? KindAreas | KindMsg : 0;
}

PacketType packetTypeOf(int flags) {
  for (const DispatchRow& row : kDispatchTable) {
    // Example: CONTROL.DAT and MESSAGES.DAT give 3, and (3 & 3) == 3 with any 0 picks QWK
    // messages. CONTROL.DAT alone gives 1, which fits no row and ends as PacketUnknown.
    if ((flags & row.all) == row.all && (row.any == 0 || (flags & row.any) != 0)) return row.type;
  }
  return PacketUnknown;
}

std::string importMarkerPath() { return workDirectory + "LOADING.FLG"; }

void sayIncompleteImport() {
  if (fileExists(importMarkerPath())) promptOk("The last packet was not loaded whole.|Load it again.");
}

std::string notAPacketText(const std::string& fileName) {
  return "The file you selected|" + fileName + "|is not a valid packet type.||" + "Valid packets include:||" +
         "QWK Packets (ZIP or LHA Compressed)|" + "Bluewave Packets (ZIP or LHA Compressed)|" +
         "SOUP Packets (Uncompressed, ZIP or LHA Compressed).";
}

void loadPacket(const std::string& directory, const std::string& fileName, int& next) {
  const std::string path = directory + fileName;
  if (!fileExists(path)) return;
  std::vector<std::string> entries;
  int compression = CompressionNone;
  {
    platform::FileChannel channel;
    if (channel.openInput(path)) compression = examinePacketFile(channel, entries);
  }
  const int flags = compression == CompressionNone ? uncompressedKindFlags(directory, fileName) : kindFlagsOf(entries);
  entries.clear();
  const PacketType type = packetTypeOf(flags);
  kHandlers[type](directory, fileName, compression, next);
  // A message packet's load ends by loading the system itself.
  if (type != PacketQwkMessages && type != PacketSoupMessages && type != PacketBluewaveMessages) {
    loadSystem(AreasWithMessages);
  }
}

namespace {

// Whether the chosen file is the packet that is loaded: its file, or for a
// plain SOUP directory any file of that directory chosen as one again.
bool isLoadedPacket(const std::string& directory, const std::string& fileName, int compression) {
  const std::string& loaded = systemRecord.packetPath;
  if (loaded.empty()) return false;
  if (systemRecord.packetKind == PacketSoup && systemRecord.compression == CompressionNone) {
    return compression == CompressionNone && upperText(loaded.substr(0, loaded.rfind('\\') + 1)) == upperText(directory);
  }
  return upperText(loaded) == upperText(directory + fileName);
}

}  // namespace

void loadMessagePacket(const std::string& directory, const std::string& fileName, int compression,
                       const MessagePacketFormat& format, int& next) {
  const Leaving why = isLoadedPacket(directory, fileName, compression) ? LeavingForReload : LeavingForLoad;
  if (!leavePacket(why)) {
    // The replies could not be sent and the user keeps the packet they
    // belong to.
  } else if (!fileExists(directory + fileName)) {
    promptOk("Packet No Longer Exists?");
  } else if (unpackPacket(directory, fileName, compression)) {
    importUnpackedPacket(format, directory + fileName, compression);
  }
  saveOptions();
  loadSystem(AreasWithMessages);
  messageBase.currentArea = 0;
  loadArea();
  if (!messageBase.messageList.empty()) next = MenuMessage;
}

void importUnpackedPacket(const MessagePacketFormat& format, const std::string& packetPath, int compression) {
  // The files are checked before the work directory is emptied: an archive
  // without them must not cost the packet that is loaded now.
  if (!requiredFilesPresent(format)) {
    promptOk("Decompression was unsuccessful!");
  } else if (!format.describesSystem()) {
    promptOk("This packet is damaged!|It names no system and no area|and was not loaded.");
  } else {
    importPacket(format, packetPath, compression);
  }
  // Nothing reads the unpacked files once they are stored; replies are
  // built in the emptied directory.
  deleteAllFiles(temporaryDirectory);
}

}  // namespace kestrune
