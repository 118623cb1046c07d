// The loaded system: what the packet said about the board it came from.
#pragma once

#include <string>

namespace kestrune {

enum PacketKind { PacketQwk = 0, PacketBluewave = 1, PacketBluewaveAlt = 2, PacketSoup = 3 };
enum PacketCompression { CompressionZip = 0, CompressionLha = 1, CompressionNone = 2 };

struct SystemRecord {
  int packetKind = PacketQwk;
  int compression = CompressionZip;
  int systemFlags = 0;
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

}  // namespace kestrune
