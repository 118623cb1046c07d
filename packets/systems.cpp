#include "packets/systems.h"

namespace kestrune {

SystemRecord systemRecord;

void clearSystemRecord() { systemRecord = SystemRecord{}; }

}  // namespace kestrune
