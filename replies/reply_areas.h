// The message areas as the replies see them: the area a reply goes to, its
// name in the editor's header, and the list of areas switched to every area
// but the bulletins while a reply is written.
#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

// The editor opens: every area but the bulletins; name becomes the name of
// area number (empty when the packet has no such area).
void enterReplyAreas(std::int32_t number, std::string& name);
// The editor ends: the reading list (areas with messages) again.
void leaveReplyAreas();
// The area index, starting at the reply's area; the chosen area becomes
// the reply's (a cancelled choice changes nothing).
void chooseReplyArea(std::int32_t& number, std::string& name);
// The area of a new reply: the current area, the first real area when the
// current one is the bulletins. False when the packet has no area a reply
// can go to.
bool newReplyArea(std::int32_t& number);

}  // namespace kestrune
