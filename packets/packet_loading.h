// Loading a packet file: what kind of packet it is, from the names of the
// files inside it, and the loader of that kind; the frame every message
// packet loader shares.
#pragma once

#include <string>
#include <vector>

#include "core/byteview.h"
#include "reading/message_base.h"

namespace kestrune {

// Kind flags: one bit per kind of file name found in the packet.
enum KindFlag {
  KindControlDat = 1,     // equals CONTROL.DAT
  KindMessagesDat = 2,    // equals MESSAGES.DAT
  KindAreas = 4,          // equals AREAS
  KindReplies = 8,        // equals REPLIES
  KindMsg = 16,           // contains .MSG
  KindSummary = 32,       // equals SUMMARY
  KindInf = 64,           // contains .INF
  KindFti = 128,          // contains .FTI
  KindDat = 256,          // contains .DAT
  KindMix = 512,          // contains .MIX
  KindUpl = 1024,         // contains .UPL
  KindUpi = 2048,         // contains .UPI
  KindIdx = 4096,         // contains .IDX
  KindSummaryName = 8192,  // contains SUMMARY, and no test above passes
};

// The kind bit of one upper-cased entry name: the first test it passes.
int kindFlagOf(const std::string& entryName);
// The flags of every entry of an archive.
int kindFlagsOf(const std::vector<std::string>& entries);
// The flags of an uncompressed packet: AREAS and .MSG when the directory
// holds a .MSG file, or .IDX files and the chosen file is AREAS.
int uncompressedKindFlags(const std::string& directory, const std::string& fileName);

enum PacketType {
  PacketSummaryFile,
  PacketQwkMessages,
  PacketSoupMessages,
  PacketSoupReplies,
  PacketBluewaveMessages,
  PacketQwkReplies,
  PacketBluewaveReplies,
  PacketUnknown,
};

// One row of the dispatch table: the packet type when the flags hold every
// bit of `all` and, when `any` is not 0, at least one bit of `any`.
struct DispatchRow {
  int all;
  int any;
  PacketType type;
};
extern const DispatchRow kDispatchTable[8];
// The first row that matches, or PacketUnknown.
PacketType packetTypeOf(int flags);

// Examines directory + fileName (directory ends in a backslash) and hands it
// to its loader; nothing when the file does not exist. A loader that leaves
// messages to read sets next to the Message screen.
void loadPacket(const std::string& directory, const std::string& fileName, int& next);

// What a message packet format brings to the common frame. The frame runs
// the steps in this order and does what they share once: the system header
// and the area list built in memory, the sort, the import counter and the
// polling, one damaged-packet message for what any step found, one write
// of SYSTEM.DAT at the end and one loadSystem after it. Each step says what
// it found damaged.
struct MessagePacketFormat {
  // File patterns of which the temporary directory must hold one each.
  std::vector<std::string> requiredFiles;
  // The status box shown before the import, if any.
  std::string statusText;
  // Whether the unpacked files name a system or at least one area; a packet
  // that does not is refused while the loaded packet is still there.
  bool (*describesSystem)();
  // Fills systemRecord (cleared by the frame).
  ParseResult (*readSystem)();
  // Adds the areas to the end of the image (addArea, addNamedArea), in
  // memory; SYSTEM.DAT is written once, when the import ends.
  ParseResult (*readAreas)();
  // How the frame then puts them in name order.
  AreaSort areaSort;
  // Stores the messages; the frame has set importCounter to 0.
  ParseResult (*importMessages)();
  ParseResult (*importBulletins)();
};
extern const MessagePacketFormat kQwkFormat;
extern const MessagePacketFormat kSoupFormat;
extern const MessagePacketFormat kBluewaveFormat;

// Leaves the loaded packet, unpacks this one and imports it when it holds
// the format's files; without them the loaded packet stays.
void loadMessagePacket(const std::string& directory, const std::string& fileName, int compression,
                       const MessagePacketFormat& format, int& next);
// The part of the load after the unpacking: the packet in the temporary
// directory imported when it holds the format's files, then the temporary
// directory emptied.
void importUnpackedPacket(const MessagePacketFormat& format, const std::string& packetPath, int compression);
// The format's steps in the frame, from the temporary directory into an
// empty work directory and a cleared system record: SYSTEM.DAT is written
// once, at the end.
void importMessagePacket(const MessagePacketFormat& format);

// The file in the work directory that marks its message base as not yet
// whole: written before an import stores anything, removed when it has
// ended. Found at start-up, it means an import was cut off.
std::string importMarkerPath();
// Start-up: when the last import was cut off, says so; the loaded packet is
// then to be loaded again.
void sayIncompleteImport();

// The whole text of the prompt for a file of no known kind.
std::string notAPacketText(const std::string& fileName);

}  // namespace kestrune
