// Stand-ins for the systems database and message base until they land.
#pragma once

#include <cstdint>
#include <string>

#include "packets/textutil.h"
#include "screen/memblock.h"

namespace kestrune {

void loadSystem(int areaListMode);
void saveSystemCopy();
void writeSystemHeader();
void writeSystemImage();
void loadArea();
extern std::int32_t currentArea;
extern std::int32_t currentAreaNumber;
std::int32_t areaListCount();
std::int32_t areaNumberAt(std::int32_t position);

struct MessageHeader {
  std::int32_t status = 0;
  PackedDate date = 0;
  PackedTime time = 0;
  std::string toName, fromName, subject;
};
constexpr int StatusPrivate = 2;
// storeMessage receives just an area number, so the message itself travels through these globals
// and must be filled in before that call.
extern MessageHeader messageHeader;
extern MemBlock messageText;
extern std::int32_t messageTextLast;

void appendArea(const std::string& name, const std::string& alias, std::int32_t number, int flags);
void sortAreas();
// Answers through position and name. The default body sets position to -1 and does not touch name,
// so test position before using name.
void findAreaByNumber(std::int32_t number, std::int32_t& position, std::string& name);
void storeMessage(std::int32_t areaNumber);
void buildAreaList(int mode);

}  // namespace kestrune
