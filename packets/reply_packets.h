// What the reply packets of every format share: storing a reply read back
// from one, telling the user which replies a packet leaves out, and the
// system a reply packet of another board belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// What a reply packet says of a reply besides its text.
struct ReadReplyHeader {
  std::string to, from, subject;
  bool isPrivate = false;
  std::int32_t areaNumber = 0;
};
// Adds a reply read from a reply packet to the reply store (saving stamps
// it with the current date and time); false when the store could not be
// written (said).
bool storeReadReply(const ReadReplyHeader& header, const std::string& text);

// The current reply as the user is told of it: "to (subject)".
std::string leftOutLabel();
// One message for the replies whose area the packet does not have: they
// are not in the reply packet, never sent to another area. Counts them in
// repliesLeftOut.
void sayRepliesLeftOut(const std::vector<std::string>& labels);
// The replies the reply packet written last left out; leaving a packet
// starts it at 0.
extern std::int32_t repliesLeftOut;

// The unknown-system prompt's text for a reply packet of a format ("QWK",
// "Bluewave").
std::string unknownSystemText(const std::string& fileName, const std::string& format);
// That prompt, over the menu bar as the not-a-packet prompt is.
void sayUnknownSystem(const std::string& fileName, const std::string& format);
// The known system packetId takes the loaded packet's place once that was
// left: the find results and the work directory go, and its copy comes back
// with no messages. False, said, when the copy could not be put in place.
bool restoreReplySystem(const std::string& packetId);

}  // namespace kestrune
