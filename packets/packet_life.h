// What happens to a packet when it is left: its replies go into the reply
// packet, then the packet itself may be deleted.
#pragma once

#include <cstddef>
#include <string>

namespace kestrune {

enum Leaving {
  LeavingForQuit,  // the program ends; the loaded packet stays for the next run
  LeavingForLoad,  // another packet takes the work directory
  LeavingForReload,  // the loaded packet is loaded again: its file is not offered for deletion
};
// Writes the loaded system's reply packet, then offers to delete the packet
// file while it still exists. When the replies could not be put in a reply
// packet it says so and asks nothing more: for a load the user may cancel
// it (false: the work directory must stay as it is) or go on; on quitting
// the replies stay in the work directory for the next try. A load asks the
// same when the packet was made but left replies out.
bool leavePacket(Leaving why = LeavingForQuit);
// The prompts of a reply packet that could not be made.
std::string unsentRepliesText(Leaving why, const std::string& packetPath);

// The end of a long path says more than its start.
std::string lastCharacters(const std::string& text, std::size_t count);

}  // namespace kestrune
