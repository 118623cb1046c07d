#include "packets/systems.h"

namespace kr {

SystemRecord systemRecord;

void clearSystemRecord() { systemRecord = SystemRecord{}; }

}  // namespace kr
