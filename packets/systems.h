// The systems database: the loaded system (SYSTEM.DAT in the work directory,
// its layout in reading/system_file.h) and one copy of it per known system in
// the systems directory, which lets a reply packet be loaded without its
// message packet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reading/message_base.h"

namespace kestrune {

// The kind byte of SYSTEM.DAT. Its own byte type holds a damaged file's
// other values as they were: no reply writer takes them, and a rewrite keeps
// the byte.
enum PacketKind : std::uint8_t { PacketQwk = 0, PacketBluewave = 1, PacketBluewaveAlt = 2, PacketSoup = 3 };
enum PacketCompression { CompressionZip = 0, CompressionLha = 1, CompressionNone = 2 };

struct SystemRecord {
  PacketKind packetKind = PacketQwk;
  int compression = CompressionZip;
  int systemFlags = 0;  // written by writeSystemHeader; loadSystem leaves it 0 (read it from the image)
  std::string packetId;
  std::string systemName;
  std::string location;
  std::string phone;
  std::string sysop;
  std::string userName;
  std::string door;
  std::string software;
  std::string controlName;
  std::string packetPath;  // full DOS path of the packet file that was loaded
};

extern SystemRecord systemRecord;

void clearSystemRecord();
// Creates SYSTEM.DAT anew in the work directory holding the header of
// systemRecord and no areas (strings cut at 255 bytes), then loadSystem(0).
// False when the file could not be written (the old one then stays).
bool writeSystemHeader();
// The start of an import: SYSTEM.DAT holds the header alone, so a load cut
// off still names its packet, and the image holds the same, to which the
// import adds its areas in memory. False when the file could not be
// written.
bool startImportedSystem();
// Reads SYSTEM.DAT into the record and the message base's image and builds
// the area list in areaListMode. Without the file the record is cleared and
// the list empty. False when the file is missing or damaged (what was
// damaged is in messageBase.systemDamage; the sound part is loaded).
bool loadSystem(AreaListMode areaListMode);
// The copy of SYSTEM.DAT for a packet identifier in the systems directory.
// An identifier that is a plain DOS name of 1 to 8 letters, digits, "_" or
// "-" and none of the program's own files there names "ID.DAT" (upper case);
// any other gets "~" and hexadecimal digits of a hash of the upper-cased
// identifier, the last digit counting past copies of other identifiers with
// the same hash. Case never matters. For an identifier without a copy, the
// path a new copy takes; "" when none is free.
std::string systemCopyPath(const std::string& packetId);
// The base name (before ".DAT") of systemCopyPath(packetId): the stem every
// file named after the packet identifier takes; "" when there is none.
std::string systemFileStem(const std::string& packetId);
// The base name of the files of a reply packet (ID.REP holding ID.MSG,
// ID.NEW holding ID.UPL): the identifier itself, upper-cased, when it is a
// DOS base name (the board looks for its own name), since those files live
// outside the systems directory and take none of its names; otherwise
// systemFileStem. "" without an identifier.
std::string replyPacketStem(const std::string& packetId);
// The packetId of the known system whose reply packet the stem names
// (its replyPacketStem or its systemFileStem, case ignored); "" for none.
std::string systemOfReplyStem(const std::string& stem);
// The packetId of the copy whose file the stem names, when that copy's own
// identifier gives that file (so a file name finds only its own system);
// "" otherwise.
std::string systemOfFileStem(const std::string& stem);
// The packetKind in the header of packetId's copy; none without a copy (or
// one too short to say).
std::optional<PacketKind> systemCopyKind(const std::string& packetId);
// The side file of packetId's read marks, beside its copy; "" without one.
std::string readMarksPath(const std::string& packetId);
// Copies SYSTEM.DAT byte for byte to systemCopyPath(systemRecord.packetId).
bool saveSystemCopy();
// Writes system, the bytes SYSTEM.DAT holds, as that copy: an import has
// them in memory.
bool saveSystemCopyOf(ByteView system);
// The header of systemRecord as SYSTEM.DAT holds it (strings cut at 255
// bytes); "" when it cannot be built.
std::string systemHeaderBytes();
// The end of every import: the system image and the area files written out,
// and the user told when they did not reach the disk whole (false then).
bool writeImportedSystem();
// When packetId has a copy: SYSTEM.DAT becomes that copy with every area's
// messageCount 0. Then loadSystem(0). False when the copy exists but could
// not be put in place.
bool restoreSystem(const std::string& packetId);

}  // namespace kestrune
