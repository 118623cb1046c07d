#include "config/help_viewer.h"

namespace kestrune {

// There is no help text to show yet; F1 is ignored.
void helpHook(const std::string& topic) {}

}  // namespace kestrune
