/*
 * Gives empty default bodies and start values for the systems and message base declarations. Each
 * definition is weak, so an ordinary definition of the same symbol elsewhere in the link takes its
 * place without a clash.
 */
#include "packets/pending_base.h"

#define WEAK __attribute__((weak))

namespace kestrune {

WEAK std::int32_t currentArea = 0;
WEAK std::int32_t currentAreaNumber = 0;
WEAK MessageHeader messageHeader;
WEAK MemBlock messageText;
WEAK std::int32_t messageTextLast = -1;
WEAK void loadSystem(int) {}
WEAK void saveSystemCopy() {}
WEAK void writeSystemHeader() {}
WEAK void writeSystemImage() {}
WEAK void loadArea() {}
WEAK std::int32_t areaListCount() { return 0; }
WEAK std::int32_t areaNumberAt(std::int32_t) { return -1; }
WEAK void appendArea(const std::string&, const std::string&, std::int32_t, int) {}
WEAK void sortAreas() {}
// Sets position to -1 and leaves the name as the caller had it.
WEAK void findAreaByNumber(std::int32_t, std::int32_t& position, std::string&) { position = -1; }
WEAK void storeMessage(std::int32_t) {}
WEAK void buildAreaList(int) {}

}  // namespace kestrune
